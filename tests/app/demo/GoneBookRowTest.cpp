// An order whose products name a reference row that is no longer there: a
// system deleted in its book, or a material, colour, filling type, fittings
// variant, insert, net or parameter value that another workstation or a
// settings import removed. The order's products still open, recalculate and
// print, and no action loses what the user drew or stores a half.

#include "core/Messages.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "model/IzdDocument.h"
#include "model/IzdPicture.h"
#include "model/IzdSplit.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "model/StvInsert.h"
#include "orders/AccIzd.h"
#include "orders/EventScripts.h"
#include "orders/IzdScript.h"
#include "orders/dialogs/CreateIzd.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/FrmIzdSpec.h"
#include "tests/app/demo/DemoSettings.h"
#include "tests/support/FixtureWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QXmlStreamReader>

namespace {

struct GoneRow
{
    const char *what;
    QStringList sql;
};

void PrintTo(const GoneRow &row, std::ostream *out)
{
    *out << row.what;
}

const GoneRow GoneRows[] = {
    // The book's "Удалить" takes the system's own row only.
    {"system", {QStringLiteral("delete from spr_pr_sys where id_sys = 1")}},
    {"frame material",
     {QStringLiteral("delete from spr_mat_zena where id_mat = 101"), QStringLiteral("delete from spr_mat where id_mat = 101")}},
    {"colour", {QStringLiteral("delete from spr_color where id_color = 1")}},
    {"filling type",
     {QStringLiteral("delete from spr_zapoln_cnt where id_zapoln = 1"),
      QStringLiteral("delete from spr_zapoln_zag where id_zapoln = 1")}},
    {"fittings variant",
     {QStringLiteral("delete from spr_sys_furns where id_tip_furn = 1 and id_var = 1"),
      QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 1")}},
    {"fittings kind",
     {QStringLiteral("delete from spr_sys_furns where id_tip_furn = 1"),
      QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = 1"),
      QStringLiteral("delete from rsh_spr_tip_furn where id_tip_furn = 1")}},
    {"insert", {QStringLiteral("delete from spr_pr_sys_vst_zag where id_sys = 1 and id_vst = 2")}},
    {"mounting", {QStringLiteral("delete from spr_rsh_sys_mont where id_sys = 1 and id_mont = 1")}},
    {"net", {QStringLiteral("delete from spr_mosk_cnt where id_mosk = 3"), QStringLiteral("delete from spr_mosk_zag where id_mosk = 3")}},
    {"parameter value", {QStringLiteral("delete from rsh_param_value where id_param_value = 21")}},
    {"parameter", {QStringLiteral("delete from rsh_param_value where id_param_name = 2"),
                   QStringLiteral("delete from rsh_param_name where id_param_name = 2")}},
};

class GoneBookRow : public DemoSettings, public ::testing::WithParamInterface<GoneRow>
{
protected:
    // The order: a window with an impost, a sash on fittings with a net, an
    // insert and a mounting; and a plain window beside it.
    void makeOrder()
    {
        ASSERT_NO_FATAL_FAILURE(addOrder());
        m_idDoc = m_main->Journal->CurrentIdDoc();
        TLastNewIzd memory;
        TFrmCreateIzd wizard(m_data, m_idDoc, memory);
        wizard.EWidth->setText(QStringLiteral("1300"));
        wizard.EHeight->setText(QStringLiteral("1400"));
        ASSERT_GT(wizard.cmbVst->count(), 1);
        wizard.cmbVst->setCurrentIndex(wizard.cmbVst->findData(2));
        ASSERT_GT(wizard.cmbMont->count(), 1);
        wizard.cmbMont->setCurrentIndex(wizard.cmbMont->findData(1));
        ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
        QString why;
        std::unique_ptr<TQXIzd> izd = WindowWithRightSash(wizard.Result(), why);
        ASSERT_TRUE(izd) << why.toStdString();
        TQXKontur &sash = *izd->konturs.back();
        const QList<TFurnRow> rows = FurnRows(izd->sys, sash);
        ASSERT_FALSE(rows.isEmpty());
        ASSERT_TRUE(ApplyFurnRow(*izd, sash, rows.front()));
        sash.id_mosk = 3;
        sash.mosk_params = {QStringLiteral("Москитная сетка=Да")};
        izd->Recalc(false);
        izd->Recalc(false);
        ASSERT_NO_FATAL_FAILURE(store(*izd, QStringLiteral("Окно с фрамугой")));

        wizard.cmbVst->setCurrentIndex(0);
        wizard.cmbMont->setCurrentIndex(0);
        ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
        izd = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
        ASSERT_TRUE(izd) << why.toStdString();
        izd->Recalc(false);
        izd->Recalc(false);
        ASSERT_NO_FATAL_FAILURE(store(*izd, QStringLiteral("Глухое окно")));
        EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    }
    void store(TQXIzd &izd, const QString &name)
    {
        const QByteArray picture = MakeIzdPicture(izd, 0, 50);
        ASSERT_FALSE(picture.isEmpty());
        m_lines << AddIzdToAcc(m_data.IBTransaction1, TEventScriptHooks{}, m_idDoc, izd, SaveIzdDocument(izd), picture,
                               {name, 1, {}});
        m_data.CommitWork();
    }
    // The row gone as another workstation or a settings import leaves it,
    // and the books read again as "Обновить справочники" reads them.
    void removeRow()
    {
        for (const QString &sql : GetParam().sql)
            exec(sql);
        m_main->AInitSpr->trigger();
    }
    QByteArray document(int idStr)
    {
        return scalar(QStringLiteral("select scheme2 from doc_acc_cnt where id_doc = :d and id_str = :s"),
                      {{"d", m_idDoc}, {"s", idStr}})
            .toByteArray();
    }
    double lineSum(int idStr)
    {
        return scalar(QStringLiteral("select syma_exp from doc_acc_cnt where id_doc = :d and id_str = :s"),
                      {{"d", m_idDoc}, {"s", idStr}})
            .toDouble();
    }

    int m_idDoc = 0;
    QList<int> m_lines;
};

// What the user drew, as the document says it whatever the books now hold:
// every contour, element, filling and layer with the reference rows it names.
QStringList Drawing(const QByteArray &document)
{
    static const QMap<QString, QStringList> kept = {
        {QStringLiteral("cons"), {"id", "stv_id_furn", "stv_id_furn_var", "stv_params", "id_mosk", "mosk_params"}},
        {QStringLiteral("elem"), {"id", "id_str", "id_mat", "id_color", "id_sys_profil"}},
        {QStringLiteral("zapoln"), {"id", "id_zapoln"}},
    };
    QStringList out;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto names = kept.constFind(xml.name().toString());
        if (names == kept.cend())
            continue;
        QString line = names.key();
        for (const QString &name : *names)
            line += u' ' + xml.attributes().value(name).toString();
        out << line;
    }
    if (xml.hasError())
        out << xml.errorString();
    return out;
}

// "Пересчет" of each line on the books as they are now: a product whose
// system is gone is not rewritten (its profiles and parameters would be lost
// and its price fall to the few rows left) and the user is told why; any
// other gone row gives the rows the books still price, and the drawing stays.
TEST_P(GoneBookRow, RecalculatingALineKeepsItsDrawing)
{
    ASSERT_NO_FATAL_FAILURE(makeOrder());
    const bool systemGone = QLatin1String(GetParam().what) == QLatin1String("system");
    QList<QByteArray> stored;
    QList<double> sums;
    for (const int idStr : m_lines) {
        stored << document(idStr);
        sums << lineSum(idStr);
    }
    ASSERT_NO_FATAL_FAILURE(removeRow());
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    m_main->Journal->RefreshAccCnt();
    for (int i = 0; i < m_lines.size(); ++i) {
        SCOPED_TRACE(i);
        m_boxes.clear();
        ASSERT_TRUE(m_main->Journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), m_lines[i]));
        ASSERT_TRUE(m_main->ACntRecalc->isEnabled());
        m_main->ACntRecalc->trigger();
        if (systemGone) {
            EXPECT_EQ(m_boxes.texts(), QStringList() << msgFormat(MsgId::RecalcSystemGone, 1));
            EXPECT_EQ(document(m_lines[i]), stored[i]);
            EXPECT_DOUBLE_EQ(lineSum(m_lines[i]), sums[i]);
        } else {
            EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
            EXPECT_EQ(Drawing(document(m_lines[i])), Drawing(stored[i]));
        }
    }
}

// "Чертеж" opens each product with what the user drew, whatever row is
// gone; OK then stores the drawing as it is or refuses with the calculation
// messages; and the line's rows still show in "Специф.".
TEST_P(GoneBookRow, TheEditorOpensTheDrawingAndOkLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeOrder());
    QList<QStringList> drawn;
    for (const int idStr : m_lines)
        drawn << Drawing(document(idStr));
    ASSERT_NO_FATAL_FAILURE(removeRow());
    m_main->Journal->RefreshAccCnt();
    for (int i = 0; i < m_lines.size(); ++i) {
        SCOPED_TRACE(i);
        m_boxes.clear();
        ASSERT_TRUE(m_main->Journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), m_lines[i]));
        bool opened = false;
        NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
            w.FormActivate();
            opened = w.Izd() != nullptr;
            w.AOkExecute();
            if (w.isVisible())
                static_cast<QDialog &>(w).done(QDialog::Rejected);
        });
        ASSERT_TRUE(m_main->AIzdMake->isEnabled());
        m_main->AIzdMake->trigger();
        EXPECT_TRUE(opened);
        EXPECT_EQ(Drawing(document(m_lines[i])), drawn[i]);

        bool specSeen = false;
        NextModal<TFrmIzdSpec> spec([&](TFrmIzdSpec &w) {
            specSeen = true;
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        });
        m_main->AIzdModSpec->trigger();
        EXPECT_TRUE(specSeen);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GoneBookRow, ::testing::ValuesIn(GoneRows), [](const auto &info) {
    std::string name = info.param.what;
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return name;
});

} // namespace
