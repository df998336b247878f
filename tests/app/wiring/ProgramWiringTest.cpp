#include "tests/app/wiring/ProgramFixture.h"

#include "cloud/Cloud2Client.h"
#include "cloud/forms/FrmCloudOnline.h"
#include "core/forms/FrmSprConst.h"
#include "core/forms/LoginUser.h"
#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/IzdDocument.h"
#include "orders/EventScripts.h"
#include "orders/FrmEventsScript.h"
#include "orders/FrmMainBauart.h"
#include "orders/FrmReports.h"
#include "orders/SaveIzdSpec.h"
#include "platform/script/ScriptWorker.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/core/forms/NextModal.h"
#include "tests/core/forms/LoginWithoutWindow.h"
#include "tests/support/ChildProcesses.h"

#include <QAction>
#include <QCheckBox>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// The program with its main window's seams.
class ProgramWiring : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        exec(QStringLiteral("delete from SPR_EVENTS"));
        startProgram();
    }

    void logIn()
    {
        ASSERT_EQ(LoginWithoutWindow(m_data, m_program->MainHooks().Login), LoginOk);
        ASSERT_TRUE(m_program->MainWindow().Journal);
    }
};

TEST_F(ProgramWiring, EverySeamIsFilledButThoseOfWindowsTheProgramDoesNotHaveYet)
{
    // Whoever builds one of these fills it in the root and takes it off here.
    const QStringList notYetBuilt{
    };
    EXPECT_EQ(m_program->EmptySeams(), notYetBuilt);
}

// The cloud's calls name the database the data module attached to, each
// time it attaches; filling the session from the workstation keeps it.
TEST_F(ProgramWiring, TheCloudNamesTheDatabaseTheDataModuleAttached)
{
    const auto reset = qScopeGuard([] { CloudClient().Session = {}; });
    CloudClient().Session = {};
    ASSERT_TRUE(m_data.Reconnect(false));
    ASSERT_FALSE(m_data.DatabaseGuid.isEmpty());
    EXPECT_EQ(CloudClient().Session.guid_db, m_data.DatabaseGuid);
    Cloud2UpdateSession();
    EXPECT_EQ(CloudClient().Session.guid_db, m_data.DatabaseGuid);
}

// The conveyor has no other way in than its action on the cloud tool bar,
// and that shows once the settings form sets this workstation to serve the
// web front end.
TEST_F(ProgramWiring, TheConveyorActionShowsOnceTheWorkstationIsSetToServeTheWeb)
{
    logIn();
    TFrmMainBauart &main = m_program->MainWindow();
    EXPECT_TRUE(main.CBCloud->actions().contains(main.ACloudOnline));
    EXPECT_FALSE(main.ACloudOnline->isVisible()) << "off on a new workstation";
    EXPECT_FALSE(main.ACloudOnline->isEnabled());

    ASSERT_TRUE(main.ASprConst->isEnabled());
    {
        NextModal<TFrmSprConst> settings([](TFrmSprConst &form) {
            form.chkNetConveyor->setChecked(true);
            form.BitBtn5->click();
        });
        main.ASprConst->trigger();
    }
    EXPECT_TRUE(main.ACloudOnline->isVisible());
    ASSERT_TRUE(main.ACloudOnline->isEnabled());

    QString title;
    {
        NextModal<TFrmCloudOnline> conveyor([&](TFrmCloudOnline &window) {
            title = window.windowTitle();
            window.reject();
        });
        main.ACloudOnline->trigger();
    }
    EXPECT_EQ(title, u"Конвеер Zelko .NET");
}

// The windows of the libraries above the order code reach the main window
// through the program's table: each action opens its own window.
TEST_F(ProgramWiring, TheMainWindowOpensTheBooksAndThePackageJournalOfTheProgram)
{
    logIn();
    TFrmMainBauart &main = m_program->MainWindow();
    const struct
    {
        const char *action;
        const char *window;
    } cases[] = {
        {"ASprVal", "TFrmSprVal"},
        {"ASprMat", "TFrmSprMat"},
        {"AJurnPackAcc", "TFrmJurnPackAccZag"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto *action = main.findChild<QAction *>(QLatin1String(c.action));
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled());
        QString shown;
        {
            NextModal<QDialog> answer([&](QDialog &window) {
                shown = QLatin1String(window.metaObject()->className());
                window.reject();
            });
            action->trigger();
        }
        EXPECT_EQ(shown, QLatin1String(c.window));
    }
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

// The program hands its engine down: a product opened in the editor from the
// order windows, and a line recalculated by the main window, calculate their
// rows with it. A link that hands none on leaves them without rows.
TEST_F(ProgramWiring, TheEditorAndTheMainWindowsRecalculationCalculateWithTheProgramsEngine)
{
    const fixturewindow::Window w = fixturewindow::Build();
    const double total = w.izd->SpecDetalsTotal();
    ASSERT_GT(total, 0);
    const QByteArray document = SaveIzdDocument(*w.izd);
    // A stored line is recalculated only with every parameter given.
    w.izd->params.replaceInStrings(QStringLiteral("Сторона открывания="), QStringLiteral("Сторона открывания=Левое"));
    order(1, 0, 1, QDate::currentDate().toString(Qt::ISODate));
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, scheme2, spec_is_manual) "
                        "values (1, 10, 1, 0, 1, 1, :doc, 'F')"),
         {{"doc", SaveIzdDocument(*w.izd)}});
    logIn();
    TFrmMainBauart &main = m_program->MainWindow();

    const TSpecEngine *editing = nullptr;
    double shown = 0;
    std::optional<TIzdEditResult> edited;
    {
        NextModal<TFrmEDocAccCnt> answer([&](TFrmEDocAccCnt &editor) {
            // The fixture's books leave a few rows without a colour, which
            // the editor's checks would refuse; this is about the rows.
            editor.ctl.recalc = [](TQXIzd &izd, bool skip_spec) { izd.Recalc(skip_spec); };
            editor.FormActivate();
            editing = editor.Izd() ? editor.Izd()->engine : nullptr;
            shown = editor.ctl.Price();
            editor.AOkExecute();
        });
        edited = main.AccWindows.EditIzd(document, 0, 0);
    }
    EXPECT_NE(editing, nullptr);
    EXPECT_DOUBLE_EQ(shown, total);
    ASSERT_TRUE(edited);
    ASSERT_TRUE(edited->izd);
    EXPECT_EQ(edited->izd->engine, editing);
    EXPECT_DOUBLE_EQ(edited->izd->SpecDetalsTotal(), total);

    ASSERT_EQ(main.Journal->CurrentIdStr(), 10);
    ASSERT_TRUE(main.ACntRecalc->isEnabled());
    main.ACntRecalc->trigger();
    EXPECT_GT(scalar(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = 10")).toInt(), 0)
        << "the recalculated line has rows";
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

TEST_F(ProgramWiring, ASavedWindowKeepsItsFillingsPictures)
{
    const fixturewindow::Window w = fixturewindow::Build();
    order(1, 0, 1, QStringLiteral("2024-06-03"));
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (1, 10, 1, 0, 1, 1)"));
    SaveIzdSpecToAcc(m_data.IBTransaction1, *w.izd, 1, 1, 10);
    const QList<QVariantList> pictures =
        rows(QStringLiteral("select scheme from doc_acc_cnt_elem where id_str = 10 and spr_vid = 2 order by id_elem"));
    ASSERT_EQ(pictures.size(), 2);
    for (const QVariantList &row : pictures) {
        WmfPlayer player;
        ASSERT_TRUE(player.load(row.at(0).toByteArray()));
        EXPECT_FALSE(player.bounds().isEmpty());
    }
}

// The settings menu's windows are opened by the program's main window on the
// data module main() made and the program handed on.
TEST_F(ProgramWiring, TheReportManagerAndTheEventScriptsShowTheProgramsDatabase)
{
    exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, USER_LEVEL) "
                        "values (5, 'Счета.Счет', 1, 1, 0)"));
    exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME) values (3, :vid, 0, 'F', 'line')"),
         {{"vid", EventVidBeforeAccSum}});
    logIn();
    TFrmMainBauart &main = m_program->MainWindow();
    ASSERT_TRUE(main.ASetupReports->isEnabled());
    ASSERT_TRUE(main.ASprEvents->isEnabled());

    int shownReport = 0;
    {
        NextModal<TFrmReports> manager([&](TFrmReports &window) {
            if (window.CurrentRow() >= 0)
                shownReport = m_data.QSprReports.Key(window.CurrentRow());
            window.reject();
        });
        main.ASetupReports->trigger();
    }
    EXPECT_EQ(shownReport, 5);

    QList<int> shownScripts;
    {
        NextModal<TFrmEventsScript> scripts([&](TFrmEventsScript &window) {
            window.SelectVid(0);
            for (const TEventScriptListRow &row : window.Rows())
                shownScripts << row.ID_EVENT;
            window.reject();
        });
        main.ASprEvents->trigger();
    }
    EXPECT_EQ(shownScripts, QList<int>{3});
}

// The program starts its script worker as it starts, so that the first
// script finds it waiting.
TEST_F(ProgramWiring, TheProgramStartsAScriptWorkerBeforeItsFirstScript)
{
    EXPECT_EQ(m_program->MainHooks().EventScripts.Workers().waiting(), 1u);
}

// The script workers end with the program, the one it started as it started
// too, ready or not.
TEST_F(ProgramWiring, NoScriptWorkerOutlivesTheProgram)
{
    m_program.reset();
    EXPECT_TRUE(ChildProcesses(ScriptWorker::program(), true).empty());
}

TEST_F(ProgramWiring, TheScriptRefreshReopensTheMainWindowsLines)
{
    order(1, 0, 1, QDate::currentDate().toString(Qt::ISODate));
    logIn();
    TAccJournal &journal = *m_program->MainWindow().Journal;
    ASSERT_EQ(journal.CurrentIdDoc(), 1);
    ASSERT_EQ(journal.QSpDocAccCnt.rowCount(), 0);

    exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) "
                        "values (1, :vid, 0, 'T', 'line', :body)"),
         {{"vid", EventVidBeforeAccSum},
          {"body", EventBodyBytes(QStringLiteral(
                       "var q = Basa.query(\"insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) "
                       "values (:id, 77, 1, 3, 1, 1)\");\n"
                       "q.setParam('id', id_doc_acc);\n"
                       "q.exec();\n"
                       "ОбновитьСодержимоеСчета();\n"))}});
    RunEventsBeforeAccSum(m_data.IBTransaction1, m_program->MainHooks().EventScripts, 1);
    ASSERT_EQ(journal.QSpDocAccCnt.rowCount(), 1);
    EXPECT_EQ(journal.CurrentIdStr(), 77);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
    // The script's worker went back to the program's workers, renewed for
    // the next script, beside the spare its lease started.
    EXPECT_EQ(m_program->MainHooks().EventScripts.Workers().waiting(), 2u);
}

// A script run by an order action of the main window (pasting a line
// recalculates the order's totals) reaches the window with its refresh
// call: the lines are reopened there and then, showing what the script wrote
// before the call and not yet what it wrote after; the action's own refresh
// follows.
TEST_F(ProgramWiring, AScriptsRefreshFromAnOrderActionReopensTheMainWindowsLines)
{
    order(1, 0, 1, QDate::currentDate().toString(Qt::ISODate));
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (1, 10, 1, 3, 1, 1)"));
    exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) "
                        "values (1, :vid, 0, 'T', 'line', :body)"),
         {{"vid", EventVidBeforeAccSum},
          {"body", EventBodyBytes(QStringLiteral(
                       "function line(id) {\n"
                       "  var q = Basa.query(\"insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) "
                       "values (:doc, :id, 9, 3, 1, 1)\");\n"
                       "  q.setParam('doc', id_doc_acc);\n"
                       "  q.setParam('id', id);\n"
                       "  q.exec();\n"
                       "}\n"
                       "line(77);\n"
                       "ОбновитьСодержимоеСчета();\n"
                       "line(78);\n"))}});
    logIn();
    TFrmMainBauart &main = m_program->MainWindow();
    Dataset &lines = main.Journal->QSpDocAccCnt;
    ASSERT_EQ(main.Journal->CurrentIdDoc(), 1);
    ASSERT_EQ(main.Journal->CurrentIdStr(), 10);

    // The script's lines as each reopening shows them.
    QStringList shown;
    QObject::connect(&lines, &Dataset::reset, &main, [&] {
        if (!lines.isActive())
            return;
        QString seen;
        for (int row = 0; row < lines.rowCount(); ++row) {
            const int id = lines.value(row, QStringLiteral("ID_STR")).toInt();
            if (id == 77 || id == 78)
                seen += QString::number(id);
        }
        shown << seen;
    });
    main.AIzdCopy->trigger();
    main.AIzdPaste->trigger();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("77")) << "the script's refresh";
    EXPECT_EQ(shown.last(), QStringLiteral("7778")) << "the action's own";
    EXPECT_EQ(main.Journal->QSpDocAccCnt.rowCount(), 4) << "the pasted line and the script's two";
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

} // namespace
