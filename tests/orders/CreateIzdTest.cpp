/*
 * Tests the wizard that creates a construction for an order, and the way back, where an existing
 * line is saved as a typical construction. The wizard has four pages: 0 a new construction, 1 a
 * typical one, 2 a net, 3 a filling. BitBtn1Click checks the input of the current page, and only
 * after it has accepted does Result() hold the choices, from which BuildNewIzdDocument makes the
 * XML. Two stores outlive a window: the Default_New_Izd settings key with the last sizes and
 * materials, and a TLastNewIzd with the last choices for one order and system. Most of the tests
 * turn on which of these, or the system's own defaults, fills the form.
 */
#include "orders/dialogs/CreateIzd.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "orders/SaveLineIzd.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/registry/Registry.h"
#include "tests/orders/OrderDlgFixture.h"
#include "tests/support/OtherUser.h"
#include "orders/EventScripts.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Draws the tree as text, two blanks for each level, with the children right after their parent.
// Only nodes of kind 1, the systems, carry their id, so system 1 two levels down reads "
// Система 70 #1" and a group shows its bare name.
QString dump(const QList<TSysTreeNode> &nodes, int depth = 0)
{
    QString out;
    for (const TSysTreeNode &n : nodes)
        out += QString(depth * 2, QLatin1Char(' ')) + n.name + (n.kind == 1 ? QStringLiteral(" #%1").arg(n.id) : QString()) +
               QLatin1Char('\n') + dump(n.children, depth + 1);
    return out;
}

// Each test gets a new fixture object, so the memory of the last choices starts empty and is
// shared only by the wizards opened within one test.
class CreateIzd : public OrderDlgTest
{
protected:
    // The checks of the settings, as they were before the test.
    const TSettingsScope m_settings;
    // Opens the wizard, lets the callback fill it and then presses OK. A refused OK ends the
    // dialog as rejected, so a callback must leave the form in a state that passes the checks of
    // its page if the test wants a result. The callback may press OK itself before that to see a
    // refusal.
    std::optional<TIzdWizardResult> run(int idDoc, const std::function<void(TFrmCreateIzd &)> &fill)
    {
        return RunCreateIzd(m_data, idDoc, m_memory, nullptr, [&](TFrmCreateIzd &w) {
            fill(w);
            return w.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    // Handed to every wizard the test opens. A successful run writes the order and the choices
    // into it, and the next wizard for the same order and system reads them back.
    TLastNewIzd m_memory;
};

TEST_F(CreateIzd, TheTreeShowsGroupsWithVisibleSystemsUpToTenLevelsDown)
{
    const TSysTree tree = BuildSysTree(m_data.IBTransaction1);
    // Siblings come sorted by name, groups and systems mixed: system 6 has no group and stands
    // between two groups under the root. System 5 is reached through five nested groups.
    EXPECT_EQ(dump(tree.topLevel), QStringLiteral("Профильные системы\n"
                                                  "  Алюминий\n"
                                                  "    Уровень 1\n"
                                                  "      Уровень 2\n"
                                                  "        Уровень 3\n"
                                                  "          Уровень 4\n"
                                                  "            Уровень 5\n"
                                                  "              Алю 5 #5\n"
                                                  "  Без группы #6\n"
                                                  "  ПВХ\n"
                                                  "    Система 70 #1\n"));
    // The fallback is system 1, although system 5 comes first in the drawn tree; it does not
    // follow from the display order.
    EXPECT_EQ(tree.fallbackSys, 1);
    EXPECT_FALSE(SysTreeHasSystem(tree, 2)) << "hidden";
    EXPECT_FALSE(SysTreeHasSystem(tree, 3)) << "another kind";
}

// Defaults the settings file does not take are said to be lost, and the
// wizard's caller tells the user.
TEST_F(CreateIzd, DefaultsTheSettingsFileRefusesAreToldNotStored)
{
    TNewIzdDefaults d = ReadNewIzdDefaults(1);
    // A first write that succeeds gives the file known values, against which the refused write can
    // be compared.
    ASSERT_TRUE(WriteNewIzdDefaults(d, 1400, 900, QRect(10, 20, 700, 500)));
    const QString file = reg::fileName();
    {
        // Root may write to a file marked read-only, so the refusal can only be provoked as an
        // ordinary user. Where no switch is possible the test is skipped rather than passed.
        OtherUser user({QFileInfo(file).path(), file});
        if (!user.ok())
            GTEST_SKIP() << "no switch to a user who is not root here";
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        EXPECT_FALSE(WriteNewIzdDefaults(d, 1200, 800, QRect(10, 20, 700, 500)));
        // The write permission has to come back, or the last write of the test would be refused
        // too.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // Still 1400 and not 1200: a refused write leaves the earlier defaults in place.
    EXPECT_EQ(ReadNewIzdDefaults(1).width, QStringLiteral("1400"));
    EXPECT_TRUE(WriteNewIzdDefaults(d, 1200, 800, QRect(10, 20, 700, 500)));
}

TEST_F(CreateIzd, DefaultsAreReadInOrderUntilAValueIsMissing)
{
    // With nothing stored yet, the system is the one passed as the argument and the size is 1000 x
    // 1000.
    TNewIzdDefaults d = ReadNewIzdDefaults(1);
    EXPECT_EQ(d.id_sys, 1);
    EXPECT_EQ(d.width, QStringLiteral("1000"));
    EXPECT_EQ(d.height, QStringLiteral("1000"));

    d.id_sys = 5;
    d.id_mat_rama[2] = 77;
    d.id_zapoln = 3;
    d.id_color = 2;
    // The sizes and the window's rectangle are passed apart from the structure; the rectangle's
    // width 700 ends up as Form_Width.
    WriteNewIzdDefaults(d, 1400, 900, QRect(10, 20, 700, 500));
    const TNewIzdDefaults read = ReadNewIzdDefaults(1);
    EXPECT_EQ(read.id_sys, 5);
    EXPECT_EQ(read.id_mat_rama[2], 77);
    EXPECT_EQ(read.width, QStringLiteral("1400"));
    EXPECT_EQ(read.height, QStringLiteral("900"));
    EXPECT_EQ(read.id_color, 2);
    EXPECT_EQ(reg::Key::open(QStringLiteral("Default_New_Izd")).readInteger(QStringLiteral("Form_Width")), 700);

    // Without "Width" the reading ends there: what came before stays, the
    // system is the first one again.
    reg::Key::open(QStringLiteral("Default_New_Izd")).deleteValue(QStringLiteral("Width"));
    // Filling 3 is read before the width and survives. Colour 2 comes after it and falls back to
    // 0, and the stored system 5 gives way to the argument 1. The order of the reads therefore
    // decides what a damaged key still yields, so moving one changes this result.
    const TNewIzdDefaults cut = ReadNewIzdDefaults(1);
    EXPECT_EQ(cut.id_sys, 1);
    EXPECT_EQ(cut.id_zapoln, 3);
    EXPECT_EQ(cut.width, QStringLiteral("1000"));
    EXPECT_EQ(cut.id_color, 0);
}

TEST_F(CreateIzd, ANewConstructionTakesItsSystemsDefaultsAndGivesAKindZeroDocument)
{
    const std::optional<TIzdWizardResult> result = run(501, [&](TFrmCreateIzd &w) {
        EXPECT_EQ(w.TVSys->currentItem()->text(0), QStringLiteral("Система 70"));
        const auto captions = [](const QComboBox *c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
            return out;
        };
        EXPECT_EQ(captions(w.CMBZapoln), (QStringList{QStringLiteral("4-16-4"), QStringLiteral("4-24-4")}));
        EXPECT_EQ(w.CMBZapoln->currentText(), QStringLiteral("4-16-4"));
        EXPECT_EQ(w.CMBColor->currentText(), QStringLiteral("белый"));
        EXPECT_EQ(captions(w.cmbVst), (QStringList{QStringLiteral("Без вставки"), QStringLiteral("Расширитель"),
                                                   QStringLiteral("Подставочный")}));
        EXPECT_EQ(w.cmbVst->currentText(), QStringLiteral("Расширитель"));
        EXPECT_EQ(w.cmbMont->currentText(), QStringLiteral("Без монтажа"));
        EXPECT_EQ(w.GrdParams->horizontalHeaderItem(1)->text(), QStringLiteral("Значение")) << "refreshed last";
        // System 1 brings a value for the first parameter and none for the second. Every wizard
        // opened on it with an empty memory starts like this, so OK on page 0 is refused until row
        // 1 is filled.
        EXPECT_EQ(w.GrdParams->params(),
                  (QList<ParamRow>{{QStringLiteral("Подоконник"), QStringLiteral("Да")}, {QStringLiteral("Откос"), {}}}));
        // Nothing differs from the system's defaults yet, so there is nothing to set back.
        EXPECT_FALSE(w.BtnSetDefault->isEnabled());

        // This recorder takes the refusal of the first press. run() presses OK once more after the
        // callback, and by then the parameter is filled.
        MsgRecorder box;
        EXPECT_FALSE(w.BitBtn1Click()) << "a parameter without a value";
        EXPECT_EQ(box.texts(), QStringList{msgFormat(MsgId::CreateProductParamMissing, QStringLiteral("Откос"))});
        w.GrdParams->setParamValue(1, QStringLiteral("200"));
        SelectComboValue(*w.CMBColor, 3);
        SelectComboValue(*w.cmbVst, 0);
        SelectComboValue(*w.cmbMont, 1);
        w.EWidth->setText(QStringLiteral("1300"));
        w.EHeight->setText(QStringLiteral("1400"));
        w.EKol->setText(QStringLiteral("2"));
        // The blanks around the name are kept as typed, as the check of line.name shows.
        w.EName->setText(QStringLiteral(" Окно "));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->page, 0);
    EXPECT_EQ(result->line.kol, 2);
    EXPECT_EQ(result->line.name, QStringLiteral(" Окно "));

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(BuildNewIzdDocument(*result)));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("Orvanex_4"));
    const QDomElement izd = doc.documentElement().firstChildElement(QStringLiteral("izd"));
    // Frame and sash materials 901 to 909 are not touched by the callback; they are the system's
    // defaults passing through to the document. The values chosen in the form, such as colour 3
    // and insert 0, replace the defaults.
    const QStringList expected = {
        "vid=0", "id_sys=1", "w=1300", "h=1400", "id_color=3", "id_mat_rama1=901", "id_mat_rama4=904",
        "id_mat_stv1=905", "id_mat_stv4=908", "id_mat_imp=909", "id_zapoln=1", "id_vst=0", "id_mont=1",
        "params=Подоконник=Да\nОткос=200"};
    for (const QString &pair : expected) {
        // Only the first "=" splits name from value, because the parameters contain more of them:
        // "params=Подоконник=Да\nОткос=200" checks the attribute params against both assignments,
        // including the line break between them.
        const int eq = pair.indexOf(QLatin1Char('='));
        EXPECT_EQ(izd.attribute(pair.left(eq)), pair.mid(eq + 1)) << pair.toStdString();
    }
    // A successful OK also stores the choices as the defaults for the next construction, whatever
    // the order.
    const reg::Key key = reg::Key::open(QStringLiteral("Default_New_Izd"));
    EXPECT_EQ(key.readInteger(QStringLiteral("id_sys")), 1);
    EXPECT_EQ(key.readInteger(QStringLiteral("Width")), 1300);
    EXPECT_EQ(key.readInteger(QStringLiteral("id_mat_stv2")), 906);
}

TEST_F(CreateIzd, TheSameOrderAndSystemGetTheLastChoicesBackUntilDefaultIsPressed)
{
    // The callback changes a parameter, the colour and the insert and leaves the filling alone.
    // These are the differences the second wizard has to show.
    ASSERT_TRUE(run(501, [](TFrmCreateIzd &w) {
        w.GrdParams->setParamValue(1, QStringLiteral("200"));
        SelectComboValue(*w.CMBColor, 3);
        SelectComboValue(*w.cmbVst, 0);
    }));
    EXPECT_EQ(m_memory.idDoc, 501);

    TFrmCreateIzd again(m_data, 501, m_memory);
    EXPECT_EQ(again.CMBColor->currentText(), QStringLiteral("антрацит"));
    EXPECT_EQ(again.cmbVst->currentText(), QStringLiteral("Без вставки"));
    EXPECT_EQ(again.GrdParams->paramValue(1), QStringLiteral("200"));
    // A braced list needs one element type, hence the casts. Green marks each value that departs
    // from the system's own default.
    for (QWidget *changed : {static_cast<QWidget *>(again.LColor), static_cast<QWidget *>(again.LVst),
                             static_cast<QWidget *>(again.PnlParamsInfo)})
        EXPECT_EQ(changed->styleSheet(), QStringLiteral("color: green")) << changed->objectName().toStdString();
    EXPECT_EQ(again.LZapoln->styleSheet(), QString()) << "the filling is the system's own";
    EXPECT_TRUE(again.BtnSetDefault->isEnabled());

    // Sets the form back to the system's defaults without touching the memory, so a wizard opened
    // later for this order could still offer the old choices.
    again.BtnSetDefaultClick();
    // The caption tells which way of filling the grid ran last: "Значение" after opening the
    // wizard, "Наименование" after going back to the defaults.
    EXPECT_EQ(again.GrdParams->horizontalHeaderItem(1)->text(), QStringLiteral("Наименование"));
    EXPECT_EQ(again.CMBColor->currentText(), QStringLiteral("белый"));
    EXPECT_EQ(again.GrdParams->paramValue(1), QString());
    EXPECT_EQ(again.LColor->styleSheet(), QString());
    EXPECT_FALSE(again.BtnSetDefault->isEnabled());
    EXPECT_EQ(m_memory.idColor, 3) << "the memory itself stays";

    // The memory still holds order 501. For order 502 it does not apply, so the system's white
    // comes up instead of the remembered colour 3.
    TFrmCreateIzd other(m_data, 502, m_memory);
    EXPECT_EQ(other.CMBColor->currentText(), QStringLiteral("белый"));
    EXPECT_FALSE(other.BtnSetDefault->isEnabled());
}

TEST_F(CreateIzd, ChecksOfOkInTheirOrder)
{
    // Sizes that are no integers.
    {
        // One wizard goes through all the refusals. Each step repairs the last fault before making
        // the next, so every message can be put down to one cause.
        TFrmCreateIzd w(m_data, 501, m_memory);
        w.GrdParams->setParamValue(1, QStringLiteral("100"));
        w.EWidth->setText(QStringLiteral("12a"));
        MsgRecorder box;
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts(), QStringList{msg(MsgId::CreateProductBadParamsExcl)});
        // A refused OK stores no defaults; the key comes into being only once the input has
        // passed.
        EXPECT_FALSE(reg::keyExists(QStringLiteral("Default_New_Izd")));
        w.EWidth->setText(QStringLiteral("1200"));
        // A quantity that is no integer has a message of its own, different from that for the
        // sizes.
        w.EKol->setText(QStringLiteral("x"));
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts().last(), msg(MsgId::CreateProductBadParams));

        // Without an insert while the setting asks for one; without mounting.
        w.EKol->setText(QStringLiteral("1"));
        SelectComboValue(*w.cmbVst, 0);
        // Value 0 is the entry "Без вставки". It is refused only while the setting asks for an
        // insert.
        ChangeSettings([](TSettings &s) { s.RSH_CHECK_VST = true; });
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts().last(), msg(MsgId::NoInsertChosen));
        // The insert check is switched off again because the insert is still 0; left on, it would
        // answer first and the check of the mounting would not be reached.
        ChangeSettings([](TSettings &s) {
            s.RSH_CHECK_VST = false;
            s.RSH_CHECK_MONT = true;
        });
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts().last(), msg(MsgId::NoMountingChosen));
        SelectComboValue(*w.cmbMont, 1);
        // Index -1 leaves the combo with no choice at all, which is what counts as no filling.
        w.CMBZapoln->setCurrentIndex(-1);
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts().last(), msg(MsgId::CreateProductNoFilling));
        w.CMBZapoln->setCurrentIndex(1);

        // A parameter without a value is named, and the cursor stands on it.
        const QString name = w.GrdParams->paramName(1);
        w.GrdParams->setParamValue(1, QStringLiteral(" "));
        // The cursor is moved away first, so that finding it at row 1, column 1 afterwards proves
        // that OK put it there.
        w.GrdParams->setCurrentCell(0, 0);
        EXPECT_FALSE(w.BitBtn1Click());
        EXPECT_EQ(box.texts().last(), msgFormat(MsgId::CreateProductParamMissing, name));
        EXPECT_EQ(w.GrdParams->currentRow(), 1);
        EXPECT_EQ(w.GrdParams->currentColumn(), 1);
        // focusWidget() names the child that last asked for the focus, so this works although the
        // window is not shown.
        EXPECT_EQ(w.focusWidget(), w.GrdParams);
        w.GrdParams->setParamValue(1, QStringLiteral("100"));
        EXPECT_TRUE(w.BitBtn1Click());
        EXPECT_EQ(w.Result().id_zapoln, 3);
    }

    // A filling's sizes against its type's limits.
    struct Case
    {
        int wMin, wMax;
        const char *w, *h;
        bool ok;
    };
    // The limits apply to both sides and include their ends: 200 is under 300 and 2100 over 2000,
    // while 300 x 2000 passes. Limits of 0 and 0 mean none, so 10 x 5000 passes too.
    const Case cases[] = {{300, 2000, "200", "1000", false}, {300, 2000, "500", "2100", false},
                          {300, 2000, "300", "2000", true},  {0, 0, "10", "5000", true}};
    for (const Case &c : cases) {
        TNewIzdInput input;
        input.page = 3;
        input.width = QLatin1String(c.w);
        input.height = QLatin1String(c.h);
        input.kol = QStringLiteral("1");
        input.zapolnChosen = true;
        input.zapolnMin = c.wMin;
        input.zapolnMax = c.wMax;
        MsgRecorder box;
        // Starts at 0, a valid row, so that the -1 expected below can only have been set by the
        // check itself.
        int emptyParam = 0;
        EXPECT_EQ(CheckNewIzdInput(input, emptyParam), c.ok) << c.w << " x " << c.h;
        EXPECT_EQ(emptyParam, -1);
        EXPECT_EQ(box.texts(), c.ok ? QStringList() : QStringList{msg(MsgId::CreateProductBadFillingSizes)});
    }
}

TEST_F(CreateIzd, NetsFillingsAndTypicalConstructions)
{
    TFrmCreateIzd w(m_data, 501, m_memory);
    // The first net by name has no parameters; the standard one has one.
    EXPECT_EQ(w.GrdMosk->currentItem()->text(0), QStringLiteral("Антикошка"));
    EXPECT_TRUE(w.GrdMoskParams->isHidden());
    w.GrdMosk->setCurrentItem(w.GrdMosk->topLevelItem(1));
    EXPECT_TRUE(w.GrdMoskParams->isHidden()) << "moving by keyboard reloads nothing";
    // The parameters of a net are loaded by this call, not by a change of the current row, so code
    // that moves the selection must call it as well.
    w.GetMoskParams();
    EXPECT_FALSE(w.GrdMoskParams->isHidden());
    EXPECT_EQ(w.GrdMoskParams->params(), (QList<ParamRow>{{QStringLiteral("Заглушки"), QStringLiteral("Белые")}}));

    // Replaces the list with known values, so that the checks below can name the choice made for a
    // big net (1) and a big filling (2).
    FillCombo(*w.CmbDiff, {{msg(MsgId::MainNoDifficulty), 0}, {QStringLiteral("Большая сетка"), 1},
                           {QStringLiteral("Большое заполнение"), 2}},
              0);
    w.EWidth->setText(QStringLiteral("1200"));
    EXPECT_EQ(CurrentComboValue(*w.CmbDiff).toInt(), 0) << "no automatic difficulty on page 0";
    // Switching the page works the difficulty out again from the sizes already typed, 1200 by the
    // default 1000; no field has to change for that.
    w.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(CurrentComboValue(*w.CmbDiff).toInt(), 1);
    w.EHeight->setText(QStringLiteral("1x"));
    EXPECT_EQ(CurrentComboValue(*w.CmbDiff).toInt(), 1) << "a size with letters changes nothing";
    w.EHeight->setText(QStringLiteral("1000"));
    // The empty parameter of page 0 does not matter here: OK checks only what belongs to the page
    // in front.
    ASSERT_TRUE(w.BitBtn1Click());
    TIzdWizardResult r = w.Result();
    EXPECT_EQ(r.id_mosk, 1);
    EXPECT_EQ(r.mosk_params, QStringList{QStringLiteral("Заглушки=Белые")});
    EXPECT_EQ(r.id_diff, 1);

    w.PageControl1->setCurrentIndex(3);
    EXPECT_EQ(CurrentComboValue(*w.CmbDiff).toInt(), 2);
    // The list on this page is longer than the combo of page 0, which offers two fillings for
    // system 1.
    w.GrdZapoln->setCurrentItem(w.GrdZapoln->topLevelItem(2));
    ASSERT_TRUE(w.BitBtn1Click());
    EXPECT_EQ(w.Result().id_zapoln, 3) << "4-24-4, last by name";

    // No typical construction: OK does nothing.
    w.PageControl1->setCurrentIndex(1);
    // The table of typical constructions is empty, so the page has no row to take. The refusal
    // comes without a message.
    MsgRecorder box;
    EXPECT_FALSE(w.BitBtn1Click());
    EXPECT_TRUE(box.texts().isEmpty());
}

TEST_F(CreateIzd, ATypicalConstructionGivesItsDocumentAndSizes)
{
    // The height is 0 on purpose: it has to reach the result as it stands, not replaced by a
    // default.
    exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name, id_sys, body, w, h) values (1, 'Окно', 1, :b, 1000, 0)"),
         {{"b", QByteArray("<Orvanex_4/>")}});
    const std::optional<TIzdWizardResult> result = run(501, [](TFrmCreateIzd &w) {
        // The first row is current as soon as the page opens, so the callback need not choose one.
        w.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(w.GrdTipBauart->currentItem()->text(1), QStringLiteral("Система 70"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->page, 1);
    EXPECT_EQ(result->typical_body, QByteArray("<Orvanex_4/>"));
    EXPECT_EQ(result->typical_w, 1000);
    EXPECT_EQ(result->typical_h, 0);
}

TEST_F(CreateIzd, ARememberedSystemThatIsHiddenNowLeavesTheFirstSystemChosen)
{
    TNewIzdDefaults d;
    // System 2 is hidden and so not in the tree, yet the settings may still name it from an
    // earlier time.
    d.id_sys = 2;
    WriteNewIzdDefaults(d, 1000, 1000, QRect());
    TFrmCreateIzd w(m_data, 501, m_memory);
    EXPECT_EQ(w.id_sys, 1);
    ASSERT_TRUE(w.TVSys->currentItem());
    EXPECT_EQ(w.TVSys->currentItem()->text(0), QStringLiteral("Система 70"));
    // Every group above the chosen system has to be open, or the user would not see which one is
    // selected.
    for (QTreeWidgetItem *up = w.TVSys->currentItem()->parent(); up; up = up->parent())
        EXPECT_TRUE(up->isExpanded()) << up->text(0).toStdString();
    MsgRecorder box;
    // Choosing another system reloads the lists that depend on it. The filling combo is left
    // empty, and OK is then refused for the missing filling.
    ASSERT_TRUE(w.SelectSys(5));
    EXPECT_EQ(w.CMBColor->currentText(), QStringLiteral("коричневый"));
    EXPECT_EQ(w.CMBZapoln->count(), 0) << "the aluminium system takes no filling";
    EXPECT_FALSE(w.BitBtn1Click());
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::CreateProductNoFilling)});
}

TEST_F(CreateIzd, PicturesOfThePages)
{
    exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name, komment, id_sys, w, h, shema) values "
                        "(1, 'Окно 1300 x 1400', 'двустворчатое', 1, 1300, 1400, :p)"),
         {{"p", LineIzdPicture(3, 1300, 1400, 0xF0E0C0)}});
    QTemporaryDir folder;
    // With ZB_SHOTS_DIR set the pictures stay there for looking at; otherwise they go into a
    // temporary folder that is removed with the test.
    const QString dir = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : folder.path();
    // Called directly and not through run(), because the callback closes the window as rejected
    // without pressing OK.
    RunCreateIzd(m_data, 501, m_memory, nullptr, [&](TFrmCreateIzd &w) {
        w.EName->setText(QStringLiteral("Окно в кухню"));
        w.resize(760, 560);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        for (int page = 0; page < 4; ++page) {
            w.PageControl1->setCurrentIndex(page);
            // The first net has no parameters, so the second is taken to get the parameter grid
            // into the picture.
            if (page == 2) {
                w.GrdMosk->setCurrentItem(w.GrdMosk->topLevelItem(1));
                w.GetMoskParams();
            }
            const QImage picture = w.grab().toImage();
            // A grabbed picture is measured in device pixels, the widget in logical ones; on a
            // screen scaled by 2 the picture is twice as wide and high.
            EXPECT_EQ(picture.size(), w.size() * w.devicePixelRatio());
            EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("wizard-page%1.png").arg(page))));
        }
        EXPECT_EQ(w.CmbDiff->currentText(), QStringLiteral("Большое заполнение")) << "1 m2 of filling";
        w.close();
        return int(QDialog::Rejected);
    });
}

} // namespace

#include "orders/AccJournal.h"
#include "orders/dialogs/FrmESprTipBauart.h"

namespace {

TEST_F(CreateIzd, AConstructedLineBecomesATypicalConstruction)
{
    line(50, 1, 0, 1, 1);
    line(51, 2, 2, 1, 1);
    // The columns are told apart by content: scheme2 holds the document that becomes the body,
    // scheme the picture. The bytes "WMF" only need to arrive unchanged.
    exec(QStringLiteral("update doc_acc_cnt set scheme2 = :d, scheme = :p where id_str = 50"),
         {{"d", QByteArray("<Orvanex_4><izd vid=\"1\"/></Orvanex_4>")}, {"p", QByteArray("WMF")}});
    exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name) values (4, 'Старая')"));
    const TEventScriptHooks noWindow;
    // The action saves the journal's current line, so a period has to be opened and the line
    // located before each call.
    TAccJournal journal(m_data, noWindow);
    journal.SetUser(true, QStringLiteral("ivanov"));
    journal.OpenPeriod(QDate(2024, 6, 1), QDate(2024, 6, 30));

    ASSERT_TRUE(journal.QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 51));
    MsgRecorder box;
    bool shown = false;
    EXPECT_FALSE(ASaveAsTipBauartExecute(m_data, journal, nullptr, [&](TFrmESprTipBauart &) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::MainTypicalOnlyCad)});

    ASSERT_TRUE(journal.QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 50));
    // Cancelling returns false and takes no key, as the new row still gets 5, right after the
    // existing 4.
    EXPECT_FALSE(ASaveAsTipBauartExecute(m_data, journal, nullptr, [](TFrmESprTipBauart &) { return int(QDialog::Rejected); }));
    ASSERT_TRUE(ASaveAsTipBauartExecute(m_data, journal, nullptr, [](TFrmESprTipBauart &d) {
        d.EName->setText(QStringLiteral("Окно"));
        d.EKomment->setText(QStringLiteral("кухня"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(published(QStringLiteral("select id_bauart || ' ' || name || ' ' || komment || ' ' || id_sys || ' ' || w || "
                                       "' ' || h from spr_tip_bauart where name = 'Окно'"))
                  .toString(),
              QStringLiteral("5 Окно кухня 1 1000.000000000000 1000.000000000000"));
    EXPECT_EQ(published(QStringLiteral("select body from spr_tip_bauart where id_bauart = 5")).toByteArray(),
              QByteArray("<Orvanex_4><izd vid=\"1\"/></Orvanex_4>"));
    EXPECT_EQ(published(QStringLiteral("select shema from spr_tip_bauart where id_bauart = 5")).toByteArray(),
              QByteArray("WMF"));
}

// Two workstations save a typical construction at the same moment: both are
// stored, each under its own key, instead of the second ending in a database
// error that loses its name and comment.
TEST_F(CreateIzd, TypicalConstructionsSavedOnTwoWorkstationsAtOnceAreBothStored)
{
    line(50, 1, 0, 1, 1);
    exec(QStringLiteral("update doc_acc_cnt set scheme2 = :d where id_str = 50"), {{"d", QByteArray("<Orvanex_4/>")}});
    exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name) values (4, 'Старая')"));
    const TEventScriptHooks noWindow;
    TAccJournal journal(m_data, noWindow);
    journal.SetUser(true, QStringLiteral("ivanov"));
    journal.OpenPeriod(QDate(2024, 6, 1), QDate(2024, 6, 30));
    ASSERT_TRUE(journal.QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 50));
    // The two passes differ in what this side can see when it saves: a row already committed under
    // the key, or one still pending in the other transaction and not yet visible to a query.
    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "stored there" : "being stored there");
        // The clash needs a second connection with its own transaction, as a second workstation
        // would have.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        // The other takes the key this one reads as the next free one.
        const int next = value(QStringLiteral("select max(id_bauart) + 1 from spr_tip_bauart")).toInt();
        fb::Query insert(tr, QStringLiteral("insert into spr_tip_bauart (id_bauart, name) values (:id, 'Там')"));
        insert.setParam(QStringLiteral("id"), next);
        ASSERT_TRUE(ASaveAsTipBauartExecute(m_data, journal, nullptr, [&](TFrmESprTipBauart &d) {
            // Runs while the dialog is open, so the key is taken between the opening of the window
            // and the save.
            insert.execute();
            if (committed)
                tr.commit();
            d.EName->setText(QStringLiteral("Здесь"));
            return int(QDialog::Accepted);
        }));
        // The pending row is committed only after the action has returned. An action that waited
        // for the other transaction to end would therefore hang here.
        if (!committed)
            tr.commit();
        EXPECT_EQ(published(QStringLiteral("select count(*) from spr_tip_bauart where id_bauart = %1 and name = 'Там'").arg(next)).toInt(), 1);
        // The other row kept the key it took, so this one must have moved on to a higher key, with
        // the typed name intact.
        EXPECT_EQ(published(QStringLiteral("select count(*) from spr_tip_bauart where id_bauart > %1 and name = 'Здесь'").arg(next)).toInt(), 1);
        // Back to the single row 4, so that the second pass starts from the same next key 5.
        exec(QStringLiteral("delete from spr_tip_bauart where id_bauart > 4"));
    }
}

} // namespace
