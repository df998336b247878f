#include "InspFixture.h"

#include "editor/inspector/InspCalc.h"

#include <QRegularExpression>

using namespace insptest;

namespace {

using InspCalcTest = InspTest;

TEST_F(InspCalcTest, FixtureWindowMessagesAndPrice)
{
    Open();
    // Its reference data leaves two kinds of rows without a colour (each
    // reported once however many rows) and one parameter without a value.
    const QStringList expected{
        "Не удалось подобрать цвет для материала (A15) Армирование",
        "Не удалось подобрать цвет для материала (SH20) Штапик 20",
        "Не задано значание параметра [Сторона открывания] для изделия",
    };
    EXPECT_EQ(J(ctl.Messages()), J(expected));
    QStringList shown;
    for (int i = 0; i < insp->LBMessage->topLevelItemCount(); ++i)
        shown << insp->LBMessage->topLevelItem(i)->text(0);
    EXPECT_EQ(J(shown), J(expected));
    EXPECT_EQ(insp->cxPageControl3->currentIndex(), 1);
    EXPECT_GT(ctl.Price(), 0);
    EXPECT_EQ(insp->Label4->text(), PriceText(ctl.Price(), "руб."));
    EXPECT_EQ(host.windowTitle(), u"Система 60");
    EXPECT_TRUE(QRegularExpression("^Расчет: \\d+\\.\\d{4} сек\\.$").match(insp->L0->text()).hasMatch())
        << insp->L0->text().toStdString();
    QStringList aks;
    for (int i = 0; i < insp->LBAks->count(); ++i)
        aks << insp->LBAks->item(i)->text();
    EXPECT_EQ(J(aks), J(QStringList{"Подоконник 200 Угол: 0 Длина 1400", "Подоконник 200 Угол: 180 Длина 650"}));

    // The parameter given a value, mounting and insert checked but chosen:
    // only the colours remain; the page is left where it was.
    ctl.FIzd->params[1] = "Сторона открывания=Левая";
    ChangeSettings([](TSettings &s) { s.RSH_CHECK_MONT = s.RSH_CHECK_VST = true; });
    insp->cxPageControl3->setCurrentIndex(0);
    ctl.RshIzd();
    EXPECT_EQ(J(ctl.Messages()), J(expected.mid(0, 2)));
    ctl.FIzd->spec_detals.clear();
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &e : k->elems)
            e->spec_detals.clear();

    // Without mounting and insert, reported last while the checks are on.
    ctl.FIzd->mont = GetSysMontZag(ctl.FIzd->sys, 0);
    ctl.FIzd->vst = GetSysVstZag(ctl.FIzd->sys, 0);
    ctl.RshIzd();
    EXPECT_EQ(J(ctl.Messages().mid(2)), J(QStringList{"Не выбран вариант монтажа", "Не выбрана вставка"}));
    ChangeSettings([](TSettings &s) { s.RSH_CHECK_MONT = s.RSH_CHECK_VST = false; });
    ctl.RshIzd();
    EXPECT_EQ(ctl.Messages().size(), 2);
    EXPECT_EQ(insp->LBMessage->topLevelItemCount(), 2);
}

TEST_F(InspCalcTest, GeometryCalculationEmptiesTheMessagesAndKeepsThePrice)
{
    Open();
    const QString label = insp->Label4->text();
    ASSERT_FALSE(ctl.Messages().isEmpty());
    As<TQXAks>(ids.sill).is_del = true;
    ctl.RshIzd2();
    EXPECT_TRUE(ctl.Messages().isEmpty());
    EXPECT_EQ(insp->LBMessage->topLevelItemCount(), 0);
    EXPECT_EQ(insp->Label4->text(), label);
    EXPECT_EQ(insp->LBAks->item(0)->text(), u"-- Подоконник 200 Угол: 0 Длина 1400");
    EXPECT_EQ(recalcs, 0);
}

// Each check on a product whose headers the test takes away after the
// calculation, in the order of the checks.
TEST_F(InspCalcTest, ChecksAndTheirOrder)
{
    Open(true);
    TQXIzd &izd = *ctl.FIzd;
    izd.spec_detals.clear();
    izd.params = {"a=1", "b= ", "c="};
    TQXKontur &sash = As<TQXKontur>(ids.sash);
    sash.furn_ok = false;
    // Four sash corners of one bar pair and angle: one message.
    for (const auto &s : sash.soeds)
        if (s->tip_soed == TQXSoed::TipCorner)
            s->SprRshSoedZag = {};
    TQXZapoln &glass = As<TQXZapoln>(ids.sash_glass);
    glass.rsh_ok = false;
    glass.soeds.front()->SprRshZapolnZag = {};
    glass.soeds.back()->SprRshZapolnZag = {};
    As<TQXElem>(ids.sash_bars[3]).sys_profil = {};
    TQXZapoln &fixed = As<TQXZapoln>(ids.fixed_glass);
    fixed.rskl_elems.front()->sys_profil = {};
    fixed.rskl_soeds.front()->SprRshSoedZag = {};
    As<TQXElem>(ids.frame_bars[3]).sys_profil = {};
    for (const auto &s : izd.soeds)
        if (s->tip_soed == TQXSoed::TipKontur)
            s->SprRshPrilZag = {};
    // A filling's joint to the frame's bar.
    fixed.soeds.back()->SprRshZapolnZag = {};

    QStringList messages;
    ChangeSettings([](TSettings &s) { s.RSH_CHECK_MONT = true; });
    izd.mont = GetSysMontZag(izd.sys, 0);
    AddCalcCheckMessages(izd, {false, true}, messages);
    const QString right_bar = "(R60) Рама 60 Цвет белый, Радиус 0, Угол наклона 270, Длина 1400";
    EXPECT_EQ(J(messages),
              J(QStringList{
                  // The frame: its right glass's joint, its glazing bar and glazing joint, its right bar.
                  "Неправильно настроено прилегание заполнения толщиной 24,00 и профилем (R60) Рама 60",
                  "Не удалось подобрать прилегания для заполнения",
                  "Не удалось вариант расчета элемента раскладки (R60) Рама 60 Цвет белый",
                  "Не удалось вариант расчета соединения раскладки",
                  "Проверьте настройку элемента с материалом " + right_bar,
                  // The sash: fittings, corners, its glass's joints (the filling's
                  // message once), glass, bar.
                  "Неправильно подобрана фурнитура Поворотно-откидная/Левая",
                  "Неправильно настроено соединение элементов (S60) Створка 60 и (S60) Створка 60 Угол 90",
                  "Неправильно настроено прилегание заполнения толщиной 24,00 и профилем (S60) Створка 60",
                  "Не удалось подобрать материал для заполнения",
                  "Проверьте настройку элемента с материалом (S60) Створка 60 Цвет белый, Радиус 0, Угол наклона 270, "
                  "Длина 1296",
                  "Не удалось подобрать прилегание в изделии",
                  "Не задано значание параметра [c] для изделия",
                  "Не выбран вариант монтажа",
              }));

    // The message rule: trimmed, never empty, once, letter case counting.
    QStringList list;
    for (const char *text : {" a ", "a", "", "  ", "A"})
        AddCalcMessage(list, text);
    EXPECT_EQ(list, (QStringList{"a", "A"}));
}

TEST(InspPriceText, GroupedWithTwoDecimalsAndTheCurrency)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(PriceText(1234567.891, "руб."), u"Цена: 1,234,567.89 руб.");
    EXPECT_EQ(PriceText(0, "EUR"), u"Цена: 0.00 EUR");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(PriceText(1234567.891, "EUR"), u"Цена: 1.234.567,89 EUR");
    // The calculation's time reads as the other figures of the interface.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(CalcTimeText(0.25), u"Расчет: 0,2500 сек.");
    EXPECT_EQ(CalcTimeText(1234.5), u"Расчет: 1\u00a0234,5000 сек.");
    QLocale::setDefault(QLocale::system());
}


TEST(SystemCaptionTest, TheWordSystemStandsOnceBeforeTheName)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Система 60", "Система 60"},
        {"система 60", "система 60"},
        {"Профиль 70", "Система Профиль 70"},
        {"Системы оконные", "Система Системы оконные"},
        {"Система", "Система"},
    };
    for (const auto &[name, caption] : cases)
        EXPECT_EQ(SystemCaption(QString::fromUtf8(name)).toStdString(), caption) << name;
}
} // namespace
