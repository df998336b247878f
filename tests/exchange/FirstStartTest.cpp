/*
 * Takes a new user's path from an empty database to a previewed order report: the offer to load
 * settings, the wait for other attachments, the load, then one priced window. MsgRecorder holds
 * the answers to message boxes in the order they will be asked, and NextModal handlers act inside
 * modal windows, so both are set up before the call that opens anything. The tests of one suite
 * share its database, and a load fills it; the test that needs it empty therefore stands before
 * the one that loads.
 */
#include "app/Program.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/FirstStart.h"
#include "core/forms/LoginUser.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/SprCache.h"
#include "orders/FrmMainBauart.h"
#include "orders/FrmReportPreview.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "platform/fb/Connection.h"
#include "platform/grid/ParamGrid.h"
#include "platform/registry/Registry.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

// The program on a database just created: the first-start offer loads the
// demonstration settings, on which a newcomer designs a window, prices it
// and previews the order's report.
class FirstStart : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The program's own attachment is the only one, as on a workstation.
        if (s_db->connection().isAttached())
            s_db->connection().detach();
        // With ZB_BINARY_DIR unset the path becomes relative, and the check below stops the test
        // before anything is loaded.
        m_demo = QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("app/demo/obmen.zip"));
        ASSERT_TRUE(QFile::exists(m_demo)) << "the build makes the demonstration archive";
        // The registry value makes a local file the repository, so the load runs without a
        // network. It has to be written before the offer reads the address.
        reg::Key::create(QStringLiteral("Install")).writeString(QStringLiteral("SettingsRepository"), m_demo);
        // Pictures outlive the run only when ZB_SHOTS_DIR names a folder; otherwise they go with
        // the temporary one.
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
    }
    void TearDown() override
    {
        // Cleared before the base fixture takes its data down, so that the current cache does not
        // outlast the test.
        SprCache::makeCurrent(nullptr);
        MainWindowTest::TearDown();
    }
    void shot(QWidget &w, const char *name)
    {
        // A picture that cannot be saved fails the test but lets it run on, as the pictures are
        // only a by-product.
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(QLatin1String(name))));
    }

    QString m_demo;
    QTemporaryDir m_temp;
    QString m_shots;
};

// The hook only counts its calls and loads nothing, so the database stays empty and the offer can
// be made three times in a row. A true result means that the offer was made, not that settings
// were loaded: refusing and cancelling return true as well.
TEST_F(FirstStart, TheOfferIsMadeOnlyOnAnEmptyDatabaseAndWaitsForOtherUsers)
{
    int runs = 0;
    TFirstStartHooks hooks;
    hooks.LoadRepositorySettings = [&] { ++runs; };
    {
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::No);
        EXPECT_TRUE(AskLoadSystemSettings(m_data, hooks));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Требуется подтверждение"));
        // With only the load hook set the question mentions the Internet, although the registry
        // names a file. With the program's own hooks, in the last test, that line is absent.
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Обнаружен запуск программы с пустой базой данных.\n"
                                                        "Загрузить настройки из репозитария системы Zelko?\n"
                                                        "(необходимо подключение к интернет)"));
        EXPECT_EQ(runs, 0);
    }
    {
        // Another attachment: the error box until it leaves or the user cancels.
        auto other = std::make_unique<fb::Connection>(s_db->params());
        MsgRecorder boxes;
        // Yes leads to the check for other attachments, Retry repeats it while the other one is
        // still there, and Cancel gives up: one question and two equal error boxes make the three
        // counted below.
        boxes.queueAnswer(MsgAnswer::Yes);
        boxes.queueAnswer(MsgAnswer::Retry);
        boxes.queueAnswer(MsgAnswer::Cancel);
        EXPECT_TRUE(AskLoadSystemSettings(m_data, hooks));
        ASSERT_EQ(boxes.shown().size(), 3);
        EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("Операция отменена"));
        EXPECT_EQ(boxes.shown()[1].text, boxes.shown()[2].text);
        EXPECT_TRUE(boxes.shown()[1].text.startsWith(QStringLiteral("Для использования данной функции")));
        EXPECT_EQ(runs, 0);
    }
    // The other connection was destroyed with its block, so a single Yes now reaches the hook.
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(AskLoadSystemSettings(m_data, hooks));
    EXPECT_EQ(runs, 1);
}

// The settings load on an empty database needs the database to itself: an
// attachment of the program's own (the journal's totals, summed beside the
// window) is no other workstation, another attachment is. A suite of its
// own: a database of its own, which the load fills.
class FirstStartBesideReaders : public FirstStart
{
};

// The same load is tried beside two kinds of extra attachment. The first is opened directly and
// blocks it; the second is opened through the data module, which can then tell it from a foreign
// one.
TEST_F(FirstStartBesideReaders, TheProgramsOwnReaderDoesNotStopTheLoadAnotherAttachmentDoes)
{
    TProgram program;
    program.AttachDataModule(m_data);
    ASSERT_EQ(LoginWithoutWindow(m_data, program.MainHooks().Login), LoginOk);
    fb::Connection reader;
    // Attached with the same parameters as the program's own reader below, so the only difference
    // is that the data module was not told of it.
    reader.attach(m_data.OpenConnectionParams());
    {
        // Not the program's: the load waits for the database to itself.
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::Yes);
        boxes.queueAnswer(MsgAnswer::Cancel);
        // True although the load was cancelled: the question was asked. The database is still
        // empty, which the second half relies on.
        ASSERT_TRUE(AskLoadSystemSettings(m_data, program.MainHooks().FirstStart));
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.texts()[1].startsWith(msg(MsgId::FirstStartExclusiveAccessNeeded)));
    }
    reader.detach();
    fb::Connection own;
    m_data.AttachOwnReader(own, m_data.OpenConnectionParams());
    // Declared after the connection, so it runs before the connection is destroyed, also when an
    // ASSERT leaves the test early.
    const auto detached = qScopeGuard([&] { m_data.DetachOwnReader(own); });
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    // The second Yes confirms the report template in the archive; the third box only announces the
    // end.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(AskLoadSystemSettings(m_data, program.MainHooks().FirstStart));
    ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.texts()[2], QStringLiteral("Операция завершена"));
    // False means that no offer was made, because the database is no longer empty. No answer is
    // queued for this call.
    EXPECT_FALSE(AskLoadSystemSettings(m_data, program.MainHooks().FirstStart)) << "loaded";
}

// The steps build on each other: the load fills the menus and reference data, the order gives the
// window a document to belong to, and the report prints that order. Hence the ASSERTs between
// them, which stop the test where a later step would have nothing to work on.
TEST_F(FirstStart, TheDemonstrationSettingsMakeAPricedWindowAndItsOrderReport)
{
    TProgram program;
    program.AttachDataModule(m_data);
    TFrmMainBauart &main = program.MainWindow();
    main.resize(1200, 700);
    ASSERT_EQ(LoginWithoutWindow(m_data, program.MainHooks().Login), LoginOk);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Makes sure that the load below takes the archive of the build and not some other address.
    EXPECT_EQ(SettingsRepository(), m_demo);

    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    // The archive is not beside this test program, so it is no installed one
    // and its report template is offered for confirmation.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(AskLoadSystemSettings(m_data, program.MainHooks().FirstStart));
    ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join(QLatin1Char('|')).toStdString();
    // The repository is a file here: no connection is asked for.
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Обнаружен запуск программы с пустой базой данных.\n"
                                               "Загрузить настройки из репозитария системы Zelko?"));
    EXPECT_TRUE(boxes.texts()[1].startsWith(QStringLiteral("Архив настроек содержит шаблоны отчетов (1): \"Заказ\"")));
    EXPECT_EQ(boxes.texts()[2], QStringLiteral("Операция завершена"));
    boxes.clear();
    // Loaded once: the next start asks nothing.
    EXPECT_FALSE(AskLoadSystemSettings(m_data, program.MainHooks().FirstStart));
    EXPECT_TRUE(boxes.texts().isEmpty());
    ASSERT_TRUE(main.AObmenAll->isEnabled());
    ASSERT_FALSE(main.PMPrintAcc->actions().isEmpty()) << "the order report is in the print menu";

    // An order, as a newcomer makes it.
    NextModal<TFrmEDocAccZag> header([&](TFrmEDocAccZag &editor) {
        // Runs while the order's dialog is open, inside the trigger below. If OK is refused the
        // dialog stays visible, and it is rejected here because the trigger would otherwise not
        // return.
        editor.cxDBTextEdit2->setText(QStringLiteral("первый заказ"));
        editor.AOkExecute();
        if (editor.isVisible())
            static_cast<QDialog &>(editor).done(QDialog::Rejected);
    });
    // Triggering a disabled action does nothing in Qt, so this check tells a disabled action apart
    // from a dialog that failed.
    ASSERT_TRUE(main.AAccAdd->isEnabled());
    main.AAccAdd->trigger();
    // A positive number shows that the journal stands on a stored order; the queries further down
    // use it.
    ASSERT_TRUE(main.Journal && main.Journal->CurrentIdDoc() > 0) << boxes.texts().join(QLatin1Char('|')).toStdString();
    const int idDoc = main.Journal->CurrentIdDoc();

    // One window of the demonstration system through the wizard and the editor.
    bool wizardSeen = false;
    // Adding a window opens the wizard and then the editor within one trigger, so the handlers of
    // both are in place before it.
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        wizardSeen = true;
        const QList<QTreeWidgetItem *> found =
            w.TVSys->findItems(QStringLiteral("Система 60"), Qt::MatchExactly | Qt::MatchRecursive);
        // With no match or several the fields stay untouched, and the wizard is reported as left
        // open below.
        if (found.size() == 1) {
            w.TVSys->setCurrentItem(found.first());
            const int white = w.CMBZapoln->findText(QStringLiteral("4-16-4 белый"));
            if (white >= 0)
                w.CMBZapoln->setCurrentIndex(white);
            w.EWidth->setText(QStringLiteral("1300"));
            w.EHeight->setText(QStringLiteral("1400"));
            w.EKol->setText(QStringLiteral("1"));
            w.EName->setText(QStringLiteral("Окно"));
            // Parameters that already have a value are kept, as are rows that open no list. In the
            // others the first entry is taken, through the activated signal, which Qt sends for a
            // user's choice but not for an index set from code.
            for (int row = 0; row < w.GrdParams->paramCount(); ++row) {
                if (!w.GrdParams->paramValue(row).isEmpty() || !w.GrdParams->openValueList(row))
                    continue;
                if (QComboBox *list = w.GrdParams->valueList(); list && list->count() > 0)
                    emit list->activated(0);
            }
            shot(w, "firststart-wizard.png");
            w.BitBtn1Click();
        }
        if (w.isVisible()) {
            // Reported and then rejected, so that a wizard that refuses its input fails the test
            // instead of blocking it.
            ADD_FAILURE() << "the wizard stayed open: " << boxes.texts().join(QLatin1Char('|')).toStdString();
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        }
    });
    double price = 0;
    QStringList messages;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Messages and price are copied out while the editor exists; the checks run after the
        // trigger has returned.
        messages = w.ctl.Messages();
        price = w.ctl.Price();
        shot(w, "firststart-editor.png");
        w.AOkExecute();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    ASSERT_TRUE(main.AIzdAdd->isEnabled());
    main.AIzdAdd->trigger();
    ASSERT_TRUE(wizardSeen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(price, 0);
    // Reads the order back from the database: one row with a positive sum shows that the price was
    // stored and not just displayed.
    fb::Query saved(m_data.IBTransaction1, QStringLiteral("select count(*), sum(syma_exp) from doc_acc_cnt where id_doc = :d"));
    saved.setParam(QStringLiteral("d"), idDoc);
    saved.execute();
    ASSERT_TRUE(saved.next());
    EXPECT_EQ(saved.value(0).toInt(), 1);
    EXPECT_GT(saved.value(1).toDouble(), 0);
    shot(main, "firststart-order.png");

    // The order's report, previewed, with the order's sum in words under its
    // total: the roubles in words and the kopecks of the stored sum.
    fb::Query total(m_data.IBTransaction1, QStringLiteral("select syma from doc_acc_zag where id_doc = :d"));
    total.setParam(QStringLiteral("d"), idDoc);
    total.execute();
    ASSERT_TRUE(total.next());
    // Rounded before the remainder is taken, since a sum times 100 may fall just below a whole
    // number as a double. For 12345.67 this gives 1234567, and the remainder is 67.
    const qint64 kopecks = std::llround(total.value(0).toDouble() * 100) % 100;
    bool previewSeen = false;
    NextModal<TFrmReportPreview> preview([&](TFrmReportPreview &w) {
        previewSeen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Stays empty when the report has no such line, and the pattern below then fails.
        QString inWords;
        for (const report::PreparedPage &page : w.Report().pages)
            for (const report::PreparedBand &band : page.bands)
                for (const report::PreparedObject &object : band.objects)
                    if (object.text.startsWith(QStringLiteral("Сумма прописью: ")))
                        inWords = object.text;
        // The kopecks must have two digits: a remainder of 5 is printed as "05", which the
        // comparison reads back as 5.
        static const QRegularExpression words(
            QStringLiteral("^Сумма прописью: [А-Я][а-я ]+ (рубль|рубля|рублей) (\\d\\d) (копейка|копейки|копеек)$"));
        const QRegularExpressionMatch match = words.match(inWords);
        EXPECT_TRUE(match.hasMatch()) << inWords.toStdString();
        EXPECT_EQ(match.captured(2).toLongLong(), kopecks) << inWords.toStdString();
        shot(w, "firststart-report.png");
        static_cast<QDialog &>(w).done(QDialog::Accepted);
    });
    // Returns only after the handler has closed the preview, so the flag checked next is final.
    main.PMPrintAcc->actions().first()->trigger();
    EXPECT_TRUE(previewSeen) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
