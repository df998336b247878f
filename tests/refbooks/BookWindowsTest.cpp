/*
 * Drives the reference books through the main window's own actions: each test triggers a menu
 * action, works in the modal window that opens and then checks the database, the message boxes or
 * the window itself. The fixture logs a user in and shows the main window; its helpers put a
 * callback in place for the next modal window before triggering the action, because the trigger
 * does not return until that window closes. A table of cases takes ten simple books through the
 * same add, change, refuse and delete steps, while the other tests cover rights, a new database's
 * first order, cache reads and layout. Rows entered with `exec` are what the books show, and tests
 * that loop over cases delete their rows between rounds. Each opened window can be saved as a
 * picture along the way.
 */
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "refbooks/FrmSD_Pred.h"
#include "refbooks/FrmSprSys3.h"
#include "refbooks/FrmSprColor.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprZapoln.h"
#include "refbooks/FrmSprVal.h"
#include "platform/grid/GridView.h"
#include "refbooks/RefBookWindows.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/refbooks/ScopedHook.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace {

// The main window of a logged-in user with every right and the reference
// books installed as the program installs them.
class BookWindows : public RefBookTest
{
protected:
    // The order matters: the login hooks must be in place before LoginWithoutWindow uses them. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_main = std::make_unique<TFrmMainBauart>(m_mainHooks);
        m_main->AttachData(m_data);
        m_main->InstallLoginHooks();
        InstallRefBookWindows(m_data, m_mainHooks.Windows);
        m_main->resize(1100, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        // Pictures go to the directory named by ZB_SHOTS_DIR when it is set; otherwise to the
        // temporary directory, which vanishes with the fixture.
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
    }
    void TearDown() override
    {
        // The window works on `m_data`, so it is destroyed before the base class takes its own
        // set-up down.
        m_main.reset();
        RefBookTest::TearDown();
    }
    // Looks the action up by object name and gives null when there is none, so callers assert the
    // pointer before using it.
    QAction *action(const char *name) const { return m_main->findChild<QAction *>(QLatin1String(name)); }
    // A picture that can't be written fails the test too, for example when the directory in
    // ZB_SHOTS_DIR does not exist.
    void shot(QWidget &w, const QString &name)
    {
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(name + QStringLiteral(".png"))));
    }
    // Opens the book from its action and runs `steps` inside its modal loop;
    // the window is closed afterwards whatever happened.
    void inBook(const char *actionName, const std::function<void(TFrmRefBook &)> &steps)
    {
        // An ASSERT in this helper leaves only the helper: the failure is recorded, but the
        // calling test goes on with its next statement.
        QAction *a = action(actionName);
        ASSERT_TRUE(a) << actionName;
        ASSERT_TRUE(a->isEnabled()) << actionName;
        // Set inside the callback, so an action that is enabled but opens no book is reported
        // instead of passing in silence.
        bool opened = false;
        // Must exist before the trigger below, which blocks in the book's modal loop. An ASSERT
        // that fails inside `steps` returns from `steps` only, so `reject` still closes the book
        // and the loop ends.
        NextModal<TFrmRefBook> answer([&](TFrmRefBook &book) {
            opened = true;
            steps(book);
            book.reject();
        });
        a->trigger();
        EXPECT_TRUE(opened) << actionName;
    }
    // Runs an action of the book whose dialog gets `fill` and OK.
    template <typename Dialog>
    void throughDialog(QAction *a, const std::function<void(Dialog &)> &fill)
    {
        // This handler nests inside the one of the book that is already open. Nothing here notices
        // a dialog that fails to appear; callers see it from the database not having changed.
        NextModal<Dialog> answer([&](Dialog &dialog) {
            fill(dialog);
            dialog.accept();
        });
        a->trigger();
    }

    // Outlives the window.

    TMainWindowHooks m_mainHooks;

    // Declared after the hooks, so even without TearDown the reverse order of destruction removes
    // the window first.
    std::unique_ptr<TFrmMainBauart> m_main;
    QTemporaryDir m_temp;
    QString m_shots;
};

// One book for the common add, change and delete test. The table needs a `name` column, and its
// first fixture row needs the key 1, because the test reads names from the one and locates the
// other. The dialog flag decides between TFrmGetStr and TFrmRefEdit for changing a row as well as
// for adding one.
struct WindowCase
{
    const char *action;
    const char *table;
    // Only orders the query that reads the names back; rows are located through the book, not
    // through this column name.
    const char *key;
    // Rows shown when the book opens, the first of them used by an order
    // (empty: the book checks no use).
    QStringList fixture;
    // One or more statements parted by a semicolon and a blank. The test splits at exactly that
    // pair, so it must not occur inside a quoted value.
    const char *use;
    // Adding goes through the one-line dialog.
    bool lineDialog;
};

// Built on the first call and kept for the run. In each case the use refers to key 1 of the book's
// table, the row whose deletion must be refused; the book of accessory sets is held by another set
// in group 1, the others by order 1.
const QList<WindowCase> &windowCases()
{
    static const QList<WindowCase> cases = {
        {"ASprTipDom", "spr_tip_doms", "id_tip",
         {"insert into spr_tip_doms (id_tip, name, vid) values (1, 'Кирпичный', 0)",
          "insert into spr_tip_doms (id_tip, name, vid) values (2, 'Под ключ', 1)"},
         "insert into doc_acc_zag (id_doc, typ_doma) values (1, 1)", false},
        {"ASprTipPlat", "spr_tip_plat", "id_tip_plat",
         {"insert into spr_tip_plat (id_tip_plat, name) values (1, 'Наличные')",
          "insert into spr_tip_plat (id_tip_plat, name) values (2, 'Безналичные')"},
         "insert into doc_acc_zag (id_doc) values (1); insert into doc_acc_plat (id_doc, id_plat, vid) values (1, 1, 1)", true},
        {"ASprVal", "spr_val", "id_val",
         {"insert into spr_val (id_val, short_name, name) values (1, 'RUB', 'Рубль')",
          "insert into spr_val_kurs (id_val, fdate, kurs) values (1, current_date, 1)"},
         "insert into doc_acc_zag (id_doc, id_val) values (1, 1)", false},
        {"ASprBrig", "spr_brig", "id_brig",
         {"insert into spr_brig (id_brig, name, komment) values (1, 'Монтажники', 'Северный район')"},
         "insert into doc_acc_zag (id_doc) values (1); insert into doc_moves_brig (id_doc, id_move, id_brig) values (1, 1, 1)",
         false},
        {"ASprBrigMoves", "spr_brig_moves", "id_move",
         {"insert into spr_brig_moves (id_move, name, cloud_id_task) values (1, 'Замер', 5)"},
         "insert into doc_acc_zag (id_doc) values (1); insert into doc_moves_brig (id_doc, id_move, id_vid_move) values (1, 1, 1)",
         false},
        {"ASprDep", "spr_deps", "depno",
         {"insert into spr_deps (depno, name, full_name, is_recalc_zena) values (1, 'Офис', 'Главный офис', 'T')"},
         "insert into doc_acc_zag (id_doc, depno) values (1, 1)", false},
        {"ASprDiff", "spr_diff", "id_diff",
         {"insert into spr_diff (id_diff, name, koeff, abbr, idx, typ_izd) values (1, 'Обычная', 1, 'О', 1, -1)",
          "insert into spr_diff (id_diff, name, koeff, abbr, idx, typ_izd) values (2, 'Арка', 1.5, 'А', 0, 0)"},
         "insert into doc_acc_zag (id_doc) values (1); insert into doc_acc_cnt (id_doc, id_str, id_diff) values (1, 1, 1)",
         false},
        {"ASprBlank", "spr_blank", "id_blank",
         {"insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Основной', "
          "'{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\qc\\b\\fs32 \\''ce\\''ce\\''ce \\''ab\\''ce\\''ea\\''ed\\''e0\\''bb\\b0\\par "
          "\\ql\\fs20 \\''e3. \\''cc\\''ee\\''f1\\''ea\\''e2\\''e0\\tab \\''f2\\''e5\\''eb. 123-45-67}')"},
         "insert into doc_acc_zag (id_doc, id_blank) values (1, 1)", false},
        {"ASprAks", "aks_nabor_group", "id_group",
         {"insert into aks_nabor_group (id_group, id_upper, name, razmer) values (1, 0, 'Подоконники', 50)",
          "insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
          "values (1, 1, 'Подоконник 300', 0, 0, 0, 1)",
          "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, vid_rsh, alp_min, alp_max) "
          "values (1, 1, 0, -30, 2, 50, 1, 1, 0, 360)"},
         "insert into aks_nabor_zag (id_nabor, id_group, name) values (9, 1, 'Ещё')", false},
        {"ASprStatus", "spr_status", "id_status",
         {"insert into spr_status (id_status, idx, name, color) values (1, 1, 'Новый', 255)",
          "insert into spr_status (id_status, idx, name, color) values (2, 2, 'В работе', 65280)"},
         "insert into doc_acc_zag (id_doc, status) values (1, 1)", false},
    };
    return cases;
}

} // namespace

// For each case: enter the rows, add a name, change it, fail to delete the row in use, delete the
// changed row, then clean up. The added row stays the subject throughout, so a step that fails
// makes the later ones of the same case fail too.
TEST_F(BookWindows, EveryBookIsAddedToChangedRefusedAndDeletedFromItsWindow)
{
    for (const WindowCase &c : windowCases()) {
        for (const QString &sql : c.fixture)
            exec(sql);
        // Read afresh from the database after each step, so the checks see what was stored and not
        // what the grid shows.
        const QString names = QStringLiteral("select name from %1 order by %2").arg(QLatin1String(c.table), QLatin1String(c.key));
        inBook(c.action, [&](TFrmRefBook &book) {
            TBookPane &pane = *book.Pane;
            EXPECT_TRUE(pane.AAdd->isEnabled()) << c.action;
            shot(book, QLatin1String(c.action) + QStringLiteral("_open"));
            // The one-line dialog gets the name with a blank at each end, while the check below
            // looks for it without them: the book has to trim what was typed.
            if (c.lineDialog)
                throughDialog<TFrmGetStr>(pane.AAdd, [](TFrmGetStr &d) { d.EStr->setText(QStringLiteral(" Добавлено ")); });
            else
                throughDialog<TFrmRefEdit>(pane.AAdd, [](TFrmRefEdit &d) {
                    d.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Добавлено"));
                });
            EXPECT_TRUE(column(names).contains(QStringLiteral("Добавлено"))) << c.action;
            // No row is located first: the change relies on the book standing on the row it has
            // just added.
            if (c.lineDialog)
                throughDialog<TFrmGetStr>(pane.AMod, [](TFrmGetStr &d) { d.EStr->setText(QStringLiteral("Изменено")); });
            else
                throughDialog<TFrmRefEdit>(pane.AMod, [](TFrmRefEdit &d) {
                    d.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Изменено"));
                });
            EXPECT_TRUE(column(names).contains(QStringLiteral("Изменено"))) << c.action;
            // With the new name present and the old one gone, the added row itself was changed; a
            // change that inserted a second row or hit a fixture row would leave the old name
            // behind.
            EXPECT_FALSE(column(names).contains(QStringLiteral("Добавлено"))) << c.action;
            shot(book, QLatin1String(c.action));

            // The fixture's first row is used by an order.
            for (const QString &sql : QString::fromUtf8(c.use).split(QStringLiteral("; ")))
                exec(sql);
            // The book still stands on the changed row, so the used one has to be found first. If
            // that fails, the ASSERT leaves the callback, the book closes and the clean-up below
            // still runs.
            ASSERT_TRUE(book.Book->Locate(1)) << c.action;
            boxes.clear();
            // Queued before the trigger because the question is asked and answered while the
            // trigger runs.
            boxes.queueAnswer(MsgAnswer::Yes);
            pane.ADel->trigger();
            // Both texts in this order: the user is asked first, and only after Yes does the book
            // refuse because the row is in use.
            EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)})) << c.action;

            // The changed row goes.
            ASSERT_TRUE(book.Book->List.locate(QStringLiteral("NAME"), QStringLiteral("Изменено"))) << c.action;
            // Without this the texts of the refused deletion would still be listed and the exact
            // comparison below would fail.
            boxes.clear();
            boxes.queueAnswer(MsgAnswer::Yes);
            pane.ADel->trigger();
            // Exactly one text, the question: a refusal or an error after it would make the list
            // longer.
            EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)}) << c.action;
            EXPECT_FALSE(column(names).contains(QStringLiteral("Изменено"))) << c.action;
        });
        // Rows that refer to the books go before the book's own table. All cases but ASprAks enter
        // order 1 anew, so an order left over from one case would get in the way of the next.
        for (const char *table : {"doc_acc_zag", "spr_val_kurs", "aks_nabor_zag", "aks_nabor_cnt"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        exec(QStringLiteral("delete from %1").arg(QLatin1String(c.table)));
    }
}

// Two separate levels: without the edit right the book opens with its commands disabled, and
// without the opening right its action in the main window is disabled.
TEST_F(BookWindows, WithoutTheEditRightTheBookOnlyShows)
{
    // Switched off before the book is opened, directly in the shared rights, with no user row
    // involved.
    m_data.Rights[Right::HouseTypesEdit] = false;
    inBook("ASprTipDom", [](TFrmRefBook &book) {
        EXPECT_FALSE(book.Pane->AAdd->isEnabled());
        EXPECT_FALSE(book.Pane->ADel->isEnabled());
        EXPECT_FALSE(book.Pane->AMod->isEnabled());
    });
    // A user whose rights string lacks the opening right.
    QString law(100, QLatin1Char('1'));
    // Counted from zero, so this is the 60th of the 100 characters. With the rest left at 1, the
    // house types action must go off while the payment types action stays on, which shows that one
    // character governs one book.
    law[59] = QLatin1Char('0');
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, law) values (1, 'Кассир', :law)"), {{QStringLiteral("law"), law}});
    // The row must exist and the user be set before ApplyUserRights, since the rights to apply are
    // those of this user.
    m_data.UserId = 1;
    m_main->ApplyUserRights();
    EXPECT_FALSE(action("ASprTipDom")->isEnabled());
    EXPECT_TRUE(action("ASprTipPlat")->isEnabled());
}

// Goes the whole way from an empty currency book to a stored order, with the values of one window
// feeding the next: currency, its rate, the counterparty, the order header.
TEST_F(BookWindows, ANewDatabaseTakesItsFirstOrderOnceTheCurrencyBookHasARate)
{
    // The base currency and today's rate, entered as a new user would.
    inBook("ASprVal", [&](TFrmRefBook &book) {
        // An unchecked cast: it holds as long as this action opens TFrmSprVal.
        auto &vals = static_cast<TFrmSprVal &>(book);
        // The currency comes first because the rate added next belongs to the currency the book
        // stands on.
        throughDialog<TFrmESprVal>(vals.Pane->AAdd, [](TFrmESprVal &d) {
            d.SetEditorValue(QStringLiteral("SHORT_NAME"), QStringLiteral("RUB"));
            d.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Рубль"));
        });
        // Accepted untouched, so the dialog's own defaults are what gets stored: today's date and
        // the rate 1, as checked after the book closes.
        throughDialog<TFrmESprValKurs>(vals.KursPane->AAdd, [](TFrmESprValKurs &) {});
        shot(book, QStringLiteral("ASprVal_new_database"));
    });
    // Nobody chose a base currency: adding the first one, which gets the key 1, must also have set
    // the constant.
    EXPECT_EQ(scalar(QStringLiteral("select i_value from spr_const where name = 'VAL_BASE'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select kurs from spr_val_kurs where id_val = 1 and fdate = current_date")), 1.0);

    // The customer comes from the counterparty book in choose mode.
    exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (1, 0, 'Петров')"));
    // Two handlers, one inside the other: the outer waits for the order header, the inner for the
    // counterparty book that the header opens. The inner one is made only when the header is up,
    // just before the action that needs it.
    NextModal<TFrmEDocAccZag> header([&](TFrmEDocAccZag &editor) {
        NextModal<TFrmSD_Pred> choose([](TFrmSD_Pred &book) {
            // The select command being visible is the sign of choose mode. Triggering it takes the
            // current row, here the only counterparty, and must also close the book, since nothing
            // else in the callback does.
            EXPECT_TRUE(book.ASelect->isVisible());
            book.ASelect->trigger();
        });
        editor.ASelectPred->trigger();
        // Leaves only the messages of the OK step in the list, so that a failure below reports why
        // the header was not accepted.
        boxes.clear();
        editor.AOkExecute();
        // A header still visible was refused. It has to be closed by hand, otherwise its modal
        // loop would never end and the test would hang.
        if (editor.isVisible()) {
            ADD_FAILURE() << boxes.texts().join(QLatin1Char('|')).toStdString();
            editor.reject();
        }
    });
    m_main->AAccAdd->trigger();
    // The rate 1 in the order comes from the currency book and the counterparty from the choice,
    // so one count checks both paths.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag where id_val = 1 and kurs = 1 and id_pred = 1")), 1);
}

TEST_F(BookWindows, TypicalConstructionsAreRenamedAndDeletedButNotAdded)
{
    // No profile system with the key 77 is entered, so the row points to nothing; the book must
    // still list it, with an empty system name.
    exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name, komment, id_sys, w, h) values (1, 'Окно', 'двустворчатое', 77, 1300, 1400)"));
    inBook("ASprTipIzd", [&](TFrmRefBook &book) {
        EXPECT_FALSE(book.Pane->AAdd->isVisible());
        EXPECT_TRUE(book.Book->List.field(QStringLiteral("SYS_NAME")).toString().isEmpty()) << "its system is gone";
        throughDialog<TFrmRefEdit>(book.Pane->AMod, [](TFrmRefEdit &d) {
            d.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Окно Т"));
        });
        EXPECT_EQ(scalar(QStringLiteral("select name from spr_tip_bauart")), QStringLiteral("Окно Т"));
        shot(book, QStringLiteral("ASprTipIzd"));
        // The answer is all that is needed here; the texts are not compared, only the table, which
        // must be empty afterwards.
        boxes.queueAnswer(MsgAnswer::Yes);
        book.Pane->ADel->trigger();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_tip_bauart")), 0);
    });
}

// The counterparty book passes if it opens and its picture is saved; its rows, group and requisite
// are there to fill the picture. The staff book must also list its one row.
TEST_F(BookWindows, TheCounterpartyAndStaffBooksOpenFromTheMainWindow)
{
    exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (1, 0, 'Дилеры')"));
    exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name, adres, phone) values (1, 1, 'ООО Окна', 'ул. Садовая, 5', '123')"));
    exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'Директор')"));
    exec(QStringLiteral("insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (1, 1, 'Иванов')"));
    inBook("ASprPred", [&](TFrmRefBook &book) { shot(book, QStringLiteral("ASprPred")); });
    exec(QStringLiteral("insert into spr_sotr (id_sotr, name, full_name, dolj, law) values (1, 'Иванов', 'Иванов И.И.', 'Менеджер', '1')"));
    inBook("ASprSotr", [&](TFrmRefBook &book) {
        EXPECT_EQ(book.Book->List.rowCount(), 1);
        shot(book, QStringLiteral("ASprSotr"));
    });
}

TEST_F(BookWindows, TheProfileSystemBookOpensFromTheMainWindowAndTheCacheIsReadAfterIt)
{
    exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (1, 0, 'ПВХ')"));
    exec(QStringLiteral("insert into spr_pr_sys (id_sys, id_group, name, vid) values (1, 1, 'Система', 0)"));
    int reads = 0;
    // Takes the place of the real cache read with a counter. It is declared after `reads`, so it
    // goes out of scope before the variable it counts in.
    const ScopedHook counted(m_data.Hooks.LoadAllSpr, std::function<void()>([&reads] { ++reads; }));
    QAction *a = action("ASprSys");
    ASSERT_TRUE(a && a->isEnabled());
    bool opened = false;
    NextModal<TFrmSprSys3> answer([&](TFrmSprSys3 &book) {
        // Title and tree are folded into one flag, so a wrong title or a missing group fails the
        // test just as a window that never opened.
        opened = book.windowTitle() == QStringLiteral("Профильные системы") && book.TVSys->topLevelItemCount() == 1;
        shot(book, QStringLiteral("ASprSys"));
        book.reject();
    });
    a->trigger();
    exec(QStringLiteral("delete from spr_pr_sys"));
    exec(QStringLiteral("delete from spr_pr_sys_group"));
    EXPECT_TRUE(opened);
    // Checked after the trigger has returned, because the read follows the closing of the book.
    EXPECT_EQ(reads, 1);
}

// The main window reads the cache after the materials book whether or not it
// changed anything, and a changed book leaves that read to it instead of
// reading the cache a second time itself.
TEST_F(BookWindows, TheMaterialsBookFromTheMainWindowIsFollowedByOneReadOfTheCache)
{
    exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
    exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 1, 'Белый')"));
    exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (1, 0, 'Профили', 1)"));
    exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff) "
                        "values (1, 'P-100', 'Рама', 1, 1, 1, 'м', 1)"));
    exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 1, 10)"));
    // The unchanged round runs first, on the entered price of 10; the second round sets 11.5, and
    // that is the price the check after the loop expects.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a price changed" : "nothing changed");
        int reads = 0;
        const ScopedHook counted(m_data.Hooks.LoadAllSpr, std::function<void()>([&reads] { ++reads; }));
        bool dirty = false;
        NextModal<TFrmSprMat> answer([&](TFrmSprMat &book) {
            // If material 1 is not found, no price is set and the book stays unchanged; the
            // comparison of `dirty` with `change` then fails.
            if (change && book.Book->Locate(1))
                book.SetPrice(0, 11.5);
            // Taken while the book is still open; the window is not available once the trigger has
            // returned.
            dirty = book.Dirty();
            book.reject();
        });
        QAction *a = action("ASprMat");
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        EXPECT_EQ(dirty, change);
        EXPECT_EQ(reads, 1);
    }
    // The book was closed with `reject` and the price is stored all the same: SetPrice writes at
    // once and closing takes nothing back.
    EXPECT_EQ(scalar(QStringLiteral("select zena from spr_mat_zena where id_mat = 1")).toDouble(), 11.5);
    // Prices go before materials and materials before their groups, so no row is left pointing to
    // a deleted one on the way.
    for (const char *table : {"spr_mat_zena", "spr_mat", "spr_mat_group", "spr_color_group2", "spr_color_group1"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
}

// The three blocks build on each other: the later rows use colours and parameter values entered
// for the earlier books, so nothing is deleted until the end.
TEST_F(BookWindows, TheTechnicalBooksOpenFromTheMainWindowWithTheirRows)
{
    for (const char *sql : {"insert into rsh_param_name (id_param_name, name, is_hide) values (1, 'Открывание', 'F')",
                            "insert into rsh_param_name (id_param_name, name, is_hide) values (2, 'Служебный', 'T')",
                            "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (1, 1, 'Левое')",
                            "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (2, 1, 'Правое')"})
        exec(QString::fromUtf8(sql));
    inBook("ASprParams", [&](TFrmRefBook &book) {
        // Two rows although parameter 2 is marked hidden: the book itself lists hidden parameters
        // as well.
        EXPECT_EQ(book.Book->List.rowCount(), 2);
        ASSERT_TRUE(book.Book->Locate(1));
        shot(book, QStringLiteral("ASprParams"));
    });

    // Colour 3 is made of two others, 1 inside and 2 outside, so both must be among the rows.
    // Price group 2 holds colours 2 and 3 with their codes.
    for (const char *sql : {"insert into spr_color (id_color, name, vid, color) values (1, 'Белый', 0, 16777215)",
                            "insert into spr_color (id_color, name, vid, color) values (2, 'Золотой дуб', 0, 2132152)",
                            "insert into spr_color (id_color, name, vid, color, id_color_in, id_color_out) "
                            "values (3, 'Белый / Золотой дуб', 1, 16777215, 1, 2)",
                            "insert into spr_color_group1 (id_group, name) values (1, 'Профиль ПВХ')",
                            "insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 1, 'Белые')",
                            "insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 2, 'Ламинация')",
                            "insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (1, 2, 2, 'GD')",
                            "insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (1, 2, 3, 'W/GD')"})
        exec(QString::fromUtf8(sql));
    inBook("ASprColor", [&](TFrmRefBook &book) {
        EXPECT_EQ(book.Book->List.rowCount(), 3);
        shot(book, QStringLiteral("ASprColor"));
        auto &colors = static_cast<TFrmSprColor &>(book);
        // Page 1 holds the colour groups. Price group 2 is located there because it is the one
        // with colours, so the picture shows them.
        colors.Pages->setCurrentIndex(1);
        ASSERT_TRUE(colors.Group2->Locate(2));
        shot(book, QStringLiteral("ASprColor_groups"));
    });

    // The typical filling 4-16-4 is three rows in `spr_zapoln_cnt`: material 1 (4), material 2
    // (16) and material 1 again, 24 in all. The last row gives the handle set the parameter value
    // 2, entered with the first block.
    for (const char *sql : {
             "insert into spr_mat (id_mat, art, name, l, unit) values (1, 'СП4', 'Стекло 4 мм', 4, 'м2')",
             "insert into spr_mat (id_mat, art, name, l, unit) values (2, 'ДР16', 'Рамка 16', 16, 'м')",
             "insert into spr_mat (id_mat, art, name, unit) values (3, 'МС1', 'Полотно сетки', 'м2')",
             "insert into spr_mat (id_mat, art, name, unit) values (4, 'РУ1', 'Ручка', 'шт')",
             "insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, name, vid, w_min, w_max) "
             "values (1, 1, 0, '4М1', 1, 100, 3000)",
             "insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, name, vid, w_min, w_max) "
             "values (2, 2, 0, '16', 2, 100, 3000)",
             "insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, id_mat, id_color, kol, vid_rsh, razmer, koeff, "
             "step_round, sqrt_min, sqrt_max) values (2, 1, 2, -30, 1, 1, -10, 1, 0, 0.1, 6)",
             "insert into spr_zapoln_zag (id_zapoln, name) values (1, '4-16-4')",
             "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 1, 1, 1, 1)",
             "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 2, 2, 1, 2)",
             "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 3, 1, 1, 1)",
             "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (1, 'Рамочная', -20, -20)",
             "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, "
             "koeff, is_step, delta_step, step_w, step_h) values (1, 1, 3, 1, 1, 0, 3, 0, 100, 1, 'F', 0, 0, 0)",
             "insert into spr_rsh_param_prim values (0, 7, 1, 1, 1, 1, 1)",
             "insert into spr_rsh_kompl_zag (id_kompl, name) values (1, 'Ручка белая')",
             "insert into spr_rsh_kompl_cnt (id_kompl, id_kompl_cnt, id_mat, id_color, norma, vid_rsh) "
             "values (1, 1, 4, 1, 1, 1)",
             "insert into spr_rsh_kompl_cnt_params values (1, 1, 1, 1, 2)"})
        exec(QString::fromUtf8(sql));
    for (const char *name : {"ASprZapoln", "ASprMosk", "ASprKompl"})
        inBook(name, [&](TFrmRefBook &book) {
            EXPECT_FALSE(book.Book->IsEmpty()) << name;
            shot(book, QLatin1String(name));
            // The cast gives null for the other two books, so only the fillings book has its
            // second page opened and pictured.
            if (auto *fillings = qobject_cast<TFrmSprZapoln *>(&book)) {
                fillings->Pages->setCurrentIndex(1);
                shot(book, QStringLiteral("ASprZapoln_typical"));
            }
        });
    for (const char *table : {"rsh_param_name", "rsh_param_value", "spr_color", "spr_color_group1", "spr_color_group2",
                              "spr_color_group3", "spr_mat", "spr_zapoln_elem", "spr_zapoln_elem_spec", "spr_zapoln_zag",
                              "spr_zapoln_cnt", "spr_mosk_zag", "spr_mosk_cnt", "spr_rsh_param_prim", "spr_rsh_kompl_zag",
                              "spr_rsh_kompl_cnt", "spr_rsh_kompl_cnt_params"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
}

// The main window's actions that open the reference books.
constexpr const char *kBookActions[] = {
    "ASprPred", "ASprSotr", "ASprVal", "ASprMat", "ASprTipDom", "ASprTipPlat", "ASprBlank",
    "ASprBrig", "ASprBrigMoves", "ASprDep", "ASprDiff", "ASprStatus", "ASprTipIzd", "ASprAks",
    "ASprSys", "ASprParams", "ASprColor", "ASprZapoln", "ASprMosk", "ASprKompl", "ASprFurns"};

// Each book opens with every column as wide as its caption needs, on every
// page of the window.
TEST_F(BookWindows, EveryColumnOfABookOpensWideEnoughForItsCaption)
{
    // The rights of the logged-in user matter here: a disabled action ignores the trigger, and the
    // check of `opened` then names the book.
    for (const char *name : kBookActions) {
        QAction *a = action(name);
        ASSERT_TRUE(a) << name;
        bool opened = false;
        // Asks for a plain QDialog, so it takes whatever class of window the action opens.
        NextModal<QDialog> answer([&](QDialog &window) {
            opened = true;
            // Finds the grids on pages that are not in front too, so no page has to be turned.
            for (GridView *grid : window.findChildren<GridView *>()) {
                QHeaderView *header = grid->header();
                for (int column = 0; column < header->count(); ++column) {
                    // A hidden column has the width 0 and would fail without need.
                    if (header->isSectionHidden(column))
                        continue;
                    // The caption between the style's margins.
                    const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
                    // The text width in the header's own font plus the style's margin on both
                    // sides: a caption of 60 pixels with a margin of 4 needs 68.
                    const int needs = header->fontMetrics().horizontalAdvance(caption) +
                                      2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                    EXPECT_GE(header->sectionSize(column), needs)
                        << name << " " << grid->objectName().toStdString() << " \"" << caption.toStdString() << "\"";
                }
            }
            window.reject();
        });
        a->trigger();
        EXPECT_TRUE(opened) << name;
    }
}

// Each book opened on a screen 1024 × 768 (the window shrunk to it) fits it,
// and every command of its tool bars is in reach on every page, none behind
// a tool bar's overflow arrow.
TEST_F(BookWindows, EveryBookFitsAScreen1024WideWithEveryCommandInReach)
{
    for (const char *name : kBookActions) {
        QAction *a = action(name);
        ASSERT_TRUE(a) << name;
        bool opened = false;
        NextModal<QDialog> answer([&](QDialog &window) {
            opened = true;
            // The hint is the least width the layout allows; above 1024 the window could not be
            // shrunk to the screen at all.
            EXPECT_LE(window.minimumSizeHint().width(), 1024) << name;
            // Only ever shrinks: 1100 × 700 becomes 1004 × 700, while a smaller window keeps its
            // size. The limits stay 20 pixels below the screen's width and 28 below its height.
            window.resize(std::min(window.width(), 1004), std::min(window.height(), 740));
            const auto commandsInReach = [&] {
                // Layout changes wait in the event queue after a resize or a page turn. Delivering
                // them now makes the button positions read below the current ones.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QStringList hidden;
                for (QToolBar *bar : window.findChildren<QToolBar *>()) {
                    // Bars on pages that are not in front are passed over here and looked at when
                    // their page is turned.
                    if (!bar->isVisible())
                        continue;
                    for (QAction *command : bar->actions()) {
                        // A command is out of reach when it has no widget, when its widget is
                        // hidden, as happens behind the overflow arrow, or when it sticks out of
                        // the bar. The geometry is relative to the bar, so it compares directly
                        // with the bar's rectangle.
                        QWidget *button = bar->widgetForAction(command);
                        if (command->isVisible() && !command->isSeparator() &&
                            (!button || !button->isVisible() || !bar->rect().contains(button->geometry())))
                            hidden << bar->objectName() + u'/' + command->text();
                    }
                }
                return hidden;
            };
            // Every page of the window in turn.
            QList<std::pair<QTabWidget *, int>> pages{{nullptr, 0}};
            // The entry without a tab widget stands for the window as it opened, so a window
            // without tabs is still checked once. One tab widget with three pages gives four
            // rounds.
            for (QTabWidget *tabs : window.findChildren<QTabWidget *>())
                for (int i = 0; i < tabs->count(); ++i)
                    pages.append({tabs, i});
            for (const auto &[tabs, page] : pages) {
                if (tabs)
                    tabs->setCurrentIndex(page);
                // Filled by the wait's condition on each try, for up to two seconds while the
                // layout settles. The result of the wait is dropped because the last list says the
                // same and names the commands still out of reach.
                QStringList hidden;
                (void)QTest::qWaitFor([&] { return (hidden = commandsInReach()).isEmpty(); }, 2000);
                EXPECT_TRUE(hidden.isEmpty()) << name << " page " << page << ": " << hidden.join(u", ").toStdString();
            }
            // Taken after the loop, so the picture shows the last page that was turned to.
            shot(window, QStringLiteral("%1-1024").arg(QLatin1String(name)));
            window.reject();
        });
        a->trigger();
        EXPECT_TRUE(opened) << name;
    }
}
