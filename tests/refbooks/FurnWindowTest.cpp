/*
 * Drives the fittings settings window against a real database and checks both what it shows and
 * what it stores. A test opens the window with open(), acts through its books (Book, Var, Side,
 * Str and the detail lists) or its command methods, and reads the tables back with SQL. Dialogs
 * and message boxes are answered in advance: edit callbacks stand in for dialogs, NextModal
 * handles a modal window, and m_boxes records messages and supplies queued answers. One test goes
 * further and rebuilds a window's sash to see an edit reach the calculation.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/forms/LoginUser.h"
#include "core/forms/RefBook.h"
#include "engine/QXSpecEngine.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/SprCache.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "refbooks/FrmERshFurns.h"
#include "refbooks/FrmERshFurnsDialogs.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FurnModels.h"
#include "refbooks/RefBookWindows.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/OrderOpsFixture.h"
#include "tests/support/FixtureWindow.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The fixture window's books (refdata.sql and window.sql), the program's
// engine and cache reload, and the main window of a user with every right
// with the reference books installed. The fittings: type 1 with variant 1
// "Левая" (4 sides, side parameter 1, left value 11), group 2 "Петли" (row
// 1, side 1, with extra materials, a condition, a kit and applicability on
// side 1) and group 1 "Ручка" (row 2, side 2).
class FurnWindow : public OrderOpsTest
{
protected:
    // Prepares the books in a fixed order: the fixture's rows must be in the database before
    // LoadAllSpr reads them into the cache, and the hook must be set before it is called.
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        // The script is run only if its mounting row is not there yet, because a second run on the
        // same database would insert its rows again.
        if (scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont where name = 'Монтаж стандарт'")).toInt() == 0)
            s_db->runScript(TempDatabase::fixturePath(QStringLiteral("window.sql")));
        // The hook captures this, so it may be called only while the fixture object lives.
        m_data.Hooks.LoadAllSpr = [this] { LoadAllSpr(m_data.IBTransaction1, fixturewindow::RateDate()); };
        m_data.Hooks.LoadAllSpr();
        m_data.Rights.fill(true);
        // With ZB_SHOTS_DIR set, the pictures stay in that directory; otherwise they go to m_temp,
        // which is deleted together with the fixture.
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
    }
    void TearDown() override
    {
        // The window goes first, so it is no longer there when the tables under its lists are
        // emptied and filled again.
        m_window.reset();
        // Back to the fixture's fittings for the next test.
        for (const char *table : {"rsh_spr_tip_furn", "rsh_spr_tip_furn_var", "rsh_spr_tip_furn_elem", "rsh_str_furns",
                                  "rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params",
                                  "rsh_str_furns_prim", "spr_sys_furns"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Must follow the deletes: the statements insert the same keys again, which would clash
        // with rows still in place.
        restoreFittings();
        OrderOpsTest::TearDown();
    }

    // The fittings statements of refdata.sql run again.
    void restoreFittings()
    {
        QFile file(TempDatabase::fixturePath(QStringLiteral("refdata.sql")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The split is at each semicolon, so a fittings statement in refdata.sql must not hold one
        // inside a text value.
        for (const QString &part : QString::fromUtf8(file.readAll()).split(QLatin1Char(';'))) {
            // The three beginnings cover all nine tables emptied in TearDown, since
            // RSH_SPR_TIP_FURN also matches its _VAR and _ELEM tables and RSH_STR_FURNS its detail
            // tables. The match is case-sensitive.
            for (const char *table : {"INSERT INTO RSH_SPR_TIP_FURN", "INSERT INTO RSH_STR_FURNS", "INSERT INTO SPR_SYS_FURNS"}) {
                const qsizetype at = part.indexOf(QLatin1String(table));
                if (at >= 0) {
                    // Running from the match onward drops whatever precedes the statement in this
                    // part, such as a comment. The break then keeps a part from being run twice.
                    exec(part.mid(at));
                    break;
                }
            }
        }
    }

    // The window shown, on type 1 and variant 1.
    TFrmERshFurns &open()
    {
        // Called a second time, this replaces the earlier window, and references returned before
        // are no longer valid. The checks use EXPECT because the ASSERT macros need a function
        // that returns void.
        m_window = std::make_unique<TFrmERshFurns>(m_data, m_materials);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        EXPECT_TRUE(m_window->Book->Locate(1));
        EXPECT_TRUE(m_window->Var->Locate(1));
        return *m_window;
    }
    QVariantList column(const QString &sql)
    {
        QVariantList out;
        for (const QVariantList &row : rows(sql))
            out << row.value(0);
        return out;
    }
    void shot(QWidget &w, const QString &name)
    {
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(name + QStringLiteral(".png"))));
    }
    // The fittings rows of the fixture window's sash as "article:count:bar",
    // the bar as its place in the sash (bottom, left, top, right).
    QStringList sashFittings()
    {
        // The window is built anew on each call, so calls before and after an edit of the book can
        // be compared.
        const fixturewindow::Window w = fixturewindow::Build();
        QStringList rows;
        for (const TQXCadSpecDetals &row : w.sash->spec_detals) {
            // The sash specification holds other rows too; those of the fittings are known by this
            // prefix in vid_name.
            if (!row.vid_name.startsWith(QStringLiteral("Ф: ")))
                continue;
            // Stays -1 if the row's object is none of the sash's four bars, which shows up in the
            // string instead of being hidden. "H10:1:1" is article H10, quantity 1, on the left
            // bar.
            int bar = -1;
            for (int i = 0; i < 4; ++i)
                if (w.sash_bars[i]->id == row.id_obj)
                    bar = i;
            rows << QStringLiteral("%1:%2:%3").arg(row.mat->art).arg(row.kol).arg(bar);
        }
        return rows;
    }

    TMatTreeState m_materials;
    std::unique_ptr<TFrmERshFurns> m_window;
    MsgRecorder m_boxes;
    QTemporaryDir m_temp;
    QString m_shots;
};

} // namespace

TEST_F(FurnWindow, OpensFromTheMainWindowOnEveryPage)
{
    // Goes the whole way a user goes: hooks, data, login, then the menu action. The action is
    // checked for being enabled only after the login has succeeded.
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    InstallRefBookWindows(m_data, mainHooks.Windows);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    main.show();
    QAction *action = main.findChild<QAction *>(QStringLiteral("ASprFurns"));
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->isEnabled());
    bool opened = false;
    // Must exist before the action is triggered, because trigger() does not return until the modal
    // window closes. The callback therefore has to end with reject(), and opened proves that it
    // ran at all.
    NextModal<TFrmERshFurns> answer([&](TFrmERshFurns &w) {
        opened = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Настройки фурнитуры"));
        w.Book->Locate(1);
        w.Var->Locate(1);
        EXPECT_EQ(w.Side->List.rowCount(), 4);
        shot(w, QStringLiteral("furns_sides"));
        w.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(w.StrModel->rowCount(), 2) << "two groups at the top";
        w.Str->Locate(1);
        // Each page is made current and its events are processed before the grab, so that the
        // picture shows the page laid out and painted.
        for (int page = 0; page < 4; ++page) {
            w.PageControl2->setCurrentIndex(page);
            QApplication::processEvents();
            shot(w, QStringLiteral("furns_rows_%1").arg(page));
        }
        EXPECT_EQ(w.Elems->List.rowCount(), 2);
        EXPECT_EQ(w.Kompl->List.field(QStringLiteral("KOMPL_NAME")), QStringLiteral("Комплект петель"));
        w.reject();
    });
    action->trigger();
    EXPECT_TRUE(opened);
    // Where the user left off comes back.
    TFrmERshFurns &again = open();
    again.Book->Locate(1);
    // 1 is the row located in the modal window above. The default of 0 would show that nothing had
    // been stored.
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("Forms\\GridNstrFurns"), QStringLiteral("str"), 0), 1);
}

TEST_F(FurnWindow, AVariantsSidesFollowItsCountAndItsCopyTakesItsContent)
{
    TFrmERshFurns &w = open();
    // The callback changes the record and returns true to have it stored. The side rows must
    // follow without a further call, in the table and in the list on screen.
    ASSERT_TRUE(w.Var->Modify([](Dataset &row) {
        row.setField(QStringLiteral("CNT_STOR"), 6);
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_spr_tip_furn_elem where id_furn = 1 and id_var = 1")), 6);
    EXPECT_EQ(w.Side->List.rowCount(), 6) << "the list shows the new sides";
    // The first argument is the position in the list, counted from 0, so this changes side 2, as
    // the "2:1800" below confirms. Having a value unlike the default shows that the later cut to 3
    // sides keeps existing rows instead of making them again.
    ASSERT_TRUE(w.WriteSide(1, QStringLiteral("W_MAX"), QStringLiteral("1800")));
    ASSERT_TRUE(w.Var->Locate(1));
    ASSERT_TRUE(w.Var->Modify([](Dataset &row) {
        row.setField(QStringLiteral("CNT_STOR"), 3);
        return true;
    }));
    EXPECT_EQ(column(QStringLiteral("select n_stor || ':' || w_max from rsh_spr_tip_furn_elem where id_furn = 1 and "
                                    "id_var = 1 order by n_stor")),
              (QVariantList{QStringLiteral("1:1200"), QStringLiteral("2:1800"), QStringLiteral("3:1200")}));

    // The copy: the source's values in its dialog, its own number, name,
    // sides and content.
    QString proposed;
    // Stands in for the variant dialog. It sees the record as the dialog would, already filled
    // from the source, and returning true means OK. The name is kept in proposed and checked after
    // the call.
    w.VarPane->Edit = [&](Dataset &row, bool isNew) {
        EXPECT_TRUE(isNew);
        proposed = row.field(QStringLiteral("NAME")).toString();
        EXPECT_EQ(row.field(QStringLiteral("CNT_STOR")), 3);
        EXPECT_EQ(row.field(QStringLiteral("ID_PARAM_VALUE_LEFT")), 11);
        return true;
    };
    ASSERT_TRUE(w.Var->Locate(1));
    w.AVarCopyExecute();
    EXPECT_EQ(proposed, QStringLiteral("Левая копия"));
    // The copy takes number 2, the next after variant 1. coalesce is there so that an empty id_tip
    // does not turn the whole string into null.
    EXPECT_EQ(scalar(QStringLiteral("select name || ':' || cnt_stor || ':' || coalesce(id_tip, 0) || ':' || "
                                    "id_param_value_left from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 2")),
              QStringLiteral("Левая копия:3:0:11"));
    EXPECT_EQ(column(QStringLiteral("select n_stor || ':' || w_max from rsh_spr_tip_furn_elem where id_furn = 1 and "
                                    "id_var = 2 order by n_stor")),
              (QVariantList{QStringLiteral("1:1200"), QStringLiteral("2:1800"), QStringLiteral("3:1200")}))
        << "the source's sides, not the defaults";
    // Comparing counts per table, not fixed numbers, keeps this check valid when the fixture's
    // fittings change.
    for (const char *table : {"rsh_str_furns", "rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params",
                              "rsh_str_furns_prim"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id_furn_var = 2").arg(QLatin1String(table))),
                  scalar(QStringLiteral("select count(*) from %1 where id_furn_var = 1").arg(QLatin1String(table))))
            << table;

    // A copy the user cancels leaves nothing.
    w.VarPane->Edit = [](Dataset &, bool) { return false; };
    // The count stays at 2, the original and the first copy: the cancelled copy leaves no variant
    // row.
    w.AVarCopyExecute();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_spr_tip_furn_var")), 2);
}

TEST_F(FurnWindow, UsedTypesAndVariantsStayAndAnUnusedVariantTakesItsRows)
{
    // System 1 offers variant 1.
    TFrmERshFurns &w = open();
    // Both deletes are refused without a question: the recorded texts are just the two refusals,
    // the variant's first and the type's second.
    EXPECT_FALSE(w.Var->Delete());
    EXPECT_FALSE(w.Book->Delete());
    EXPECT_EQ(m_boxes.texts(), (QStringList{msg(MsgId::FittingsKitInUse), msg(MsgId::FittingsInUse)}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_spr_tip_furn_var")), 1);

    // Removes the link from the system to the variant, the reason for the refusal. The delete now
    // asks for confirmation, so the answer has to be queued before the call.
    exec(QStringLiteral("delete from spr_sys_furns"));
    m_boxes.clear();
    m_boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(w.Var->Delete());
    // The fixture has a single variant, so the tables can be counted without a where clause.
    for (const char *table : {"rsh_spr_tip_furn_elem", "rsh_str_furns", "rsh_str_furns_elems", "rsh_str_furns_kompl",
                              "rsh_str_furns_params", "rsh_str_furns_prim"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
    // A variant made later under the same number starts empty.
    w.VarPane->Edit = [](Dataset &, bool) { return true; };
    ASSERT_TRUE(w.Var->Add([&w](Dataset &row) { return w.VarPane->Edit(row, true); }));
    // The new variant gets the freed number 1. Rows left over from the deleted one would carry the
    // same key and show up here as its own.
    EXPECT_EQ(w.Var->CurrentKey(), 1);
    EXPECT_EQ(w.Str->List.rowCount(), 0);
    EXPECT_EQ(w.Side->List.rowCount(), 4) << "default sides for the default count";
}

TEST_F(FurnWindow, RowsJoinTheFocusedGroupAndGroupsAreCopiedAndDeletedWhole)
{
    TFrmERshFurns &w = open();
    w.EditStr = [](Dataset &, bool) { return true; };
    // A new row while the "Петли" header is focused joins that group.
    ASSERT_TRUE(w.Str->Locate(1));
    // The new row gets the next idx, 3, the header's group 2, the header as id_upper and a
    // quantity of 1.
    w.AAddMatInSpec(601);
    EXPECT_EQ(scalar(QStringLiteral("select id_group || ':' || id_upper || ':' || id_mat || ':' || kol from rsh_str_furns "
                                    "where idx = 3")),
              QStringLiteral("2:1:601:1"));
    ASSERT_TRUE(w.Str->Locate(3));
    w.AAddMatInSpec(701);
    // Row 3 is focused, but the new row hangs under header 1 and not under row 3, so the tree
    // stays two levels deep.
    EXPECT_EQ(scalar(QStringLiteral("select id_group || ':' || id_upper from rsh_str_furns where idx = 4")),
              QStringLiteral("2:1"))
        << "a row focused: its group";
    // The parent of the current record in the tree is the "Петли" header, which now has rows 3 and
    // 4 beneath it.
    EXPECT_EQ(w.StrModel->rowCount(w.StrModel->indexOfRecord(w.Str->List.currentRow()).parent()), 2);

    // The copy menu: empty on a plain row, every variant on a header.
    w.BuildCopyMenu();
    EXPECT_TRUE(w.PMCopy->actions().isEmpty());
    ASSERT_TRUE(w.Str->Locate(1));
    w.BuildCopyMenu();
    ASSERT_EQ(w.PMCopy->actions().size(), 1);
    EXPECT_EQ(w.PMCopy->actions().at(0)->text(), QStringLiteral("... в Поворотно-откидная - Левая"));
    w.PMCopy->actions().at(0)->trigger();
    // Group 2 now consists of rows 1, 3 and 4. They become 5, 6 and 7 in group 3, and both plain
    // rows point to the new header 5.
    EXPECT_EQ(column(QStringLiteral("select idx || ':' || id_group || ':' || id_upper from rsh_str_furns where idx > 4 "
                                    "order by idx")),
              (QVariantList{QStringLiteral("5:3:0"), QStringLiteral("6:3:5"), QStringLiteral("7:3:5")}));
    EXPECT_EQ(w.StrModel->rowCount(), 3) << "the copy shows in the variant it went to";

    // A new group: its own number.
    ASSERT_TRUE(w.Str->Locate(2));
    w.ARshAddGroupExecute();
    // Groups 1 to 3 are taken, so the new one is 4, and an id_upper of 0 marks it as a header,
    // although row 2 of another group was focused.
    EXPECT_EQ(scalar(QStringLiteral("select id_group || ':' || id_upper from rsh_str_furns where idx = 8")),
              QStringLiteral("4:0"));

    // Deleting the copied header takes its rows and what hangs on them.
    ASSERT_TRUE(w.Str->Locate(5));
    // One answer is queued for the whole group, not one per row.
    m_boxes.queueAnswer(MsgAnswer::Yes);
    w.ARshDelExecute();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_str_furns where id_group = 3")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_str_furns_elems where idx >= 5")), 0);
    // Header 1 with rows 3 and 4: the source of the copy is complete.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_str_furns where id_group = 2")), 3) << "the source stays";
}

// Another workstation deletes the variant that the copy menu offers before
// the group is copied there: nothing is copied, and the user is told.
TEST_F(FurnWindow, AGroupIsNotCopiedIntoAVariantDeletedElsewhere)
{
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 2, 'Правая', 0)"));
    TFrmERshFurns &w = open();
    ASSERT_TRUE(w.Str->Locate(1));
    // The menu is built while variant 2 still exists, so its entry is out of date by the time it
    // is triggered.
    w.BuildCopyMenu();
    QAction *intoRight = nullptr;
    for (QAction *a : w.PMCopy->actions())
        if (a->text().endsWith(QStringLiteral("Правая")))
            intoRight = a;
    ASSERT_TRUE(intoRight);
    {
        // A separate connection plays the other workstation. Its delete must be committed before
        // the entry is triggered, since uncommitted changes are not visible to other transactions.
        fb::Connection other;
        other.attach(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 2"));
        q.execute();
        tr.commit();
    }
    intoRight->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // Rows written here would belong to a variant that no longer exists.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_str_furns where id_furn = 1 and id_furn_var = 2")), 0);
}

TEST_F(FurnWindow, TheApplicabilityDialogOffersTheSidesAndRefusesATakenOne)
{
    TFrmERshFurns &w = open();
    ASSERT_TRUE(w.Str->Locate(2)); // "Ручка", side 2, no applicability
    // The dialog works on a pending record of the list, so one is appended first and dropped with
    // cancel() afterwards; nothing is stored.
    w.Prim->List.append();
    {
        // Built for type 1, variant 1 and row 2 on side 2. The last argument is -1 for a new entry
        // and the side being changed for an existing one, as in the modify case below.
        TFrmERshFurnsPrim dialog(m_data, w.Prim->List, 1, 1, 2, 2, -1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FrmERshFurnsPrim"));
        ASSERT_EQ(dialog.cmbSide->count(), 4);
        dialog.cmbSide->setCurrentIndex(dialog.cmbSide->findData(2));
        EXPECT_EQ(m_boxes.texts(), QStringList{msg(MsgId::FittingsSideApplicabilityExists)}) << "its own side";
        // accept() can be called without showing the dialog. A refused OK leaves result() at its
        // initial value, which is not Accepted.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "OK is refused";
        m_boxes.clear();
        dialog.cmbSide->setCurrentIndex(dialog.cmbSide->findData(3));
        EXPECT_TRUE(m_boxes.texts().isEmpty());
        // A free side comes with the widest limits as its defaults: 10000, 360 and 10000.
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("W_MAX")), 10000);
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("ALP_MAX")), 360);
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("R_MAX")), 10000);
        shot(dialog, QStringLiteral("furns_prim"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    w.Prim->List.cancel();

    // Row 1 has applicability on side 1: a second one there is refused.
    ASSERT_TRUE(w.Str->Locate(1));
    w.Prim->List.append();
    TFrmERshFurnsPrim taken(m_data, w.Prim->List, 1, 1, 1, 1, -1);
    // Cleared after the dialog is built, so the two messages counted below come from choosing side
    // 1 and from pressing OK.
    m_boxes.clear();
    taken.cmbSide->setCurrentIndex(taken.cmbSide->findData(1));
    taken.accept();
    EXPECT_NE(taken.result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes.texts().size(), 2);
    w.Prim->List.cancel();

    // Modifying keeps the side and its limits.
    w.Prim->List.edit();
    TFrmERshFurnsPrim modify(m_data, w.Prim->List, 1, 1, 1, 1, 1);
    // The side is fixed while an entry is modified, and choosing it again cannot run into the
    // check for a taken side.
    EXPECT_FALSE(modify.cmbSide->isEnabled());
    EXPECT_EQ(modify.EditorValue(QStringLiteral("W_MIN")), 400);
    w.Prim->List.cancel();
}

TEST_F(FurnWindow, TheVariantDialogShowsTheDirectionOnlyForBothOpenings)
{
    TFrmERshFurns &w = open();
    w.Var->List.edit();
    TFrmERshFurnVar dialog(m_data, w.Var->List);
    // The dialog has to be shown, because isVisible() is false for every child of a hidden window.
    dialog.show();
    EXPECT_TRUE(dialog.GBNapr->isVisible());
    EXPECT_EQ(dialog.cmbNaprLeft->currentData(), 11);
    EXPECT_FALSE(dialog.cmbNaprRight->isVisible());
    shot(dialog, QStringLiteral("furns_var"));
    QCheckBox *both = dialog.chkNapr;
    // Unticking hides the group, and ticking it again must bring back 11 and not an empty choice.
    both->setChecked(false);
    EXPECT_FALSE(dialog.GBNapr->isVisible());
    both->setChecked(true);
    EXPECT_TRUE(dialog.GBNapr->isVisible());
    EXPECT_EQ(dialog.cmbNaprLeft->currentData(), 11) << "the stored value again";

    const int before = dialog.cmbNaprLeft->count();
    // Without a second parameter to switch to, the steps below would prove nothing.
    ASSERT_GT(dialog.cmbNaprParam->count(), 1);
    // The left value belongs to a parameter. After the switch to parameter 2 the list is filled
    // with that parameter's values and none is chosen, so 11 cannot stay behind under the wrong
    // parameter.
    dialog.cmbNaprParam->setCurrentIndex(dialog.cmbNaprParam->findData(2));
    EXPECT_EQ(dialog.cmbNaprLeft->currentIndex(), -1) << "emptied";
    EXPECT_NE(dialog.cmbNaprLeft->count(), 0);
    EXPECT_NE(dialog.cmbNaprLeft->itemData(0), 11) << "another parameter's values" << before;
    // OK stores the changed parameter; the empty left value goes in empty.
    dialog.cmbNaprLeft->setCurrentIndex(1);
    // OK writes into the record that is still being edited. The fields are therefore read before
    // cancel() drops the changes.
    dialog.accept();
    EXPECT_EQ(w.Var->List.field(QStringLiteral("ID_PARAM_NAME_SIDE")), 2);
    EXPECT_EQ(w.Var->List.field(QStringLiteral("ID_PARAM_VALUE_LEFT")), dialog.cmbNaprLeft->itemData(1));
    w.Var->List.cancel();

    // The other dialogs over the fixture rows.
    ASSERT_TRUE(w.Str->Locate(2));
    w.Str->List.edit();
    TFrmEStrFurnElem elem(m_data, w.Str->List);
    EXPECT_EQ(elem.EditorValue(QStringLiteral("ID_MAT")), 302);
    EXPECT_EQ(elem.EditorValue(QStringLiteral("ID_COLOR")), 1);
    shot(elem, QStringLiteral("furns_elem"));
    TFrmEStrFurnGroup group(w.Str->List);
    shot(group, QStringLiteral("furns_group"));
    w.Str->List.cancel();
    // The fixture's materials, kit and condition hang on row 1, so the three detail lists have a
    // record to edit only when it is focused.
    ASSERT_TRUE(w.Str->Locate(1));
    for (TRefBook *book : {w.Elems, w.Kompl, w.Params}) {
        book->List.edit();
        std::unique_ptr<QDialog> d;
        if (book == w.Elems)
            d = std::make_unique<TFrmERshFurnsElems>(m_data, book->List);
        else if (book == w.Kompl)
            d = std::make_unique<TFrmERshFurnsKompl>(m_data, book->List);
        else
            d = std::make_unique<TFrmERshFurnsParam>(m_data, book->List);
        // The class name comes from the object itself, so each of the three dialogs gets a picture
        // of its own.
        shot(*d, QStringLiteral("furns_detail_") + d->metaObject()->className());
        book->List.cancel();
    }
}

TEST_F(FurnWindow, TheSashsFittingsFollowAnEditOfTheBook)
{
    // Left opening: the handle group of side 4 goes on side 2 (the left
    // bar, across from the hinges), the hinge group of side 1 stays on the
    // bottom bar.
    const QStringList before = sashFittings();
    EXPECT_EQ(before, (QStringList{QStringLiteral("H10:1:1"), QStringLiteral("P100:2:0"), QStringLiteral("P100:2:0"),
                                   QStringLiteral("C1:1:0"), QStringLiteral("A15:0.5:0")}))
        << before.join(QLatin1Char(' ')).toStdString();

    TFrmERshFurns &w = open();
    ASSERT_TRUE(w.Str->Locate(2));
    ASSERT_TRUE(w.Str->Modify([](Dataset &row) {
        // Quantity and opening are changed in two separate books, and the result must show both:
        // the handle goes from "H10:1:1" to "H10:3:3", three pieces, and from the left bar to the
        // right one.
        row.setField(QStringLiteral("KOL"), 3);
        return true;
    }));
    // One opening only: the sides are counted as they are.
    ASSERT_TRUE(w.Var->Modify([](Dataset &row) {
        row.setField(QStringLiteral("IS_LEFT_RIGHT"), QStringLiteral("F"));
        return true;
    }));
    w.close();
    // The test calls no reload itself, so the edits must have reached the books used by the
    // calculation by the time the window is gone.
    m_window.reset();
    const QStringList after = sashFittings();
    // mid(1) takes the other four rows as they were, so the edit may change neither their values
    // nor their order.
    EXPECT_EQ(after, QStringList({QStringLiteral("H10:3:3")}) + before.mid(1)) << after.join(QLatin1Char(' ')).toStdString();
}

// On a screen 1024 pixels wide the fittings variants keep every command of
// their tool bar in reach, none behind its overflow arrow.
TEST_F(FurnWindow, TheVariantsCommandsAreInReachAt1024)
{
    TFrmERshFurns &w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A little under 1024, which leaves room for the window's frame.
    w.resize(1000, 700);
    // A resize may take effect later, so the width is awaited, and the pending layout requests are
    // then delivered before the buttons are measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == 1000; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QToolBar *tools = w.VarPane->Tools;
    for (QAction *action : tools->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        QWidget *button = tools->widgetForAction(action);
        ASSERT_TRUE(button) << action->text().toStdString();
        // QToolBar hides the buttons that do not fit and offers them behind its arrow, so a hidden
        // button means a command out of reach.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << action->text().toStdString();
        // The button's geometry is given in its parent's coordinates, here the tool bar's, so it
        // can be compared with rect() directly. This also catches a button that is visible but cut
        // off at the edge.
        EXPECT_TRUE(tools->rect().contains(button->geometry())) << action->text().toStdString();
    }
}
