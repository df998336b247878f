#include "tests/app/wiring/ProgramFixture.h"

#include "cloud/Cloud2Client.h"
#include "cloud/forms/FrmCloudOnline.h"
#include "core/forms/FrmSprConst.h"
#include "core/forms/LoginUser.h"
#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"
#include "orders/EventScripts.h"
#include "orders/FrmMainBauart.h"
#include "orders/SaveIzdSpec.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/core/forms/NextModal.h"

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
        ASSERT_EQ(LoginUser(m_data, m_program->MainHooks().Login, true,
                            [](const QStringList &, int, bool) { return TEnterPassAnswer(); }),
                  LoginOk);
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

TEST_F(ProgramWiring, AProductMadeBeforeTheProgramCalculatesWithItsEngine)
{
    m_program.reset();
    ASSERT_EQ(InstalledSpecEngine(), nullptr);
    const fixturewindow::Window early = fixturewindow::Build();
    ASSERT_EQ(early.izd->engine, nullptr);
    m_program = std::make_unique<TProgram>();
    early.izd->Recalc(false);
    EXPECT_EQ(early.izd->Engine(), InstalledSpecEngine());
    EXPECT_FALSE(early.sash_glass->spec_detals.isEmpty()) << "calculated to no rows";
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
    RunEventsBeforeAccSum(m_data.IBTransaction1, 1);
    ASSERT_EQ(journal.QSpDocAccCnt.rowCount(), 1);
    EXPECT_EQ(journal.CurrentIdStr(), 77);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

} // namespace
