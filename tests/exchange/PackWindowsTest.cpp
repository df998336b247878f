/*
 * Drives the package windows as a user would, by setting their fields and calling their button
 * handlers, and checks the outcome in the message boxes, files, registry keys and tables. The
 * fixture gives each test one order, number 15 of department 3, lying in package 1. Export tests
 * send that package out; the batch and inbox tests build small archives by hand and import them.
 * Modal windows block their caller, so the journal test queues its clicks before it opens the
 * window.
 */
#include "core/Consts.h"
#include "core/MsgBox.h"
#include "exchange/FrmActLoadPackMulti.h"
#include "exchange/FrmMailObmen.h"
#include "exchange/FrmPackExport.h"
#include "exchange/FrmPackJournal.h"
#include "exchange/Inbox.h"
#include "exchange/PackArchive.h"
#include "exchange/PackBatch.h"
#include "exchange/PackWindows.h"
#include "orders/AccOperations.h"
#include "orders/ProgramWindows.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/exchange/ExchangeFixture.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

using namespace exchange;

namespace {

// Holds what the window tests share: the order with ID_DOC 90000 inside package 1, a temporary
// folder and the recorder of message boxes. GoogleTest makes a new object for each test, so the
// folder and the recorded messages start empty every time.
class PackWindows : public MainWindowTest
{
protected:
    // The base class comes first, as m_data and the database behind exec belong to it. The row in
    // DOC_PACK_CNT is inserted last because it names both the package and the order.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // With every right granted, no window can refuse an action for want of a right.
        m_data.Rights.fill(true);
        exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, KURS, SYMA) values "
                            "(90000, 3, 15, '2026-03-01', 1, 100)"));
        exec(QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCDATE, VID_SEND) values (1, '2026-03-10', 0)"));
        exec(QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (1, 1, 90000)"));
    }
    // The rows go while the base fixture still stands, since exec needs its database. SetUp uses
    // fixed ids, so rows left behind would collide with the next insert.
    void TearDown() override
    {
        for (const char *table : {"doc_pack_zag", "doc_acc_zag", "mail_inbox", "spr_pred"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        MainWindowTest::TearDown();
    }
    // Saves a picture of the window and returns its path. Without ZB_SHOTS_DIR the picture lands
    // in m_temp and disappears with the fixture; set the variable to keep it.
    QString shot(QWidget &window, const char *name)
    {
        const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
        const QString path = QDir(folder).filePath(QLatin1String(name));
        window.grab().save(path);
        return path;
    }
    QTemporaryDir m_temp;
    const TEventScriptHooks noWindow;
    // Collects the texts in the order shown. Tests compare the whole list, so an unexpected extra
    // message fails them too; clear() starts a new stretch.
    MsgRecorder boxes;
};

// Lists the names inside an archive without unpacking it, one per line, with the system's unzip,
// which has to be installed. Names can be read without the password, so this also works on a
// protected archive. If the program cannot start, the list is empty and the comparison in the test
// fails.
QStringList unzipList(const QString &zip)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(PackWindows, ExportToAFileRemembersItsChoicesAndAsksBeforeReplacing)
{
    reg::Key defaults = reg::Key::create(QStringLiteral("export_default"));
    // Fills eleven remembered addresses, r0 in slot 0 up to r10 in slot 10, so that a new one has
    // to push one out.
    for (int i = 0; i <= 10; ++i)
        defaults.writeString(QStringLiteral("export_mail_%1").arg(i), QStringLiteral("r%1@example.org").arg(i));
    // The two dots are deliberate: the entry inside is named by the part before the first one, so
    // a.b.zip holds a.xml.
    const QString target = m_temp.filePath(QStringLiteral("a.b.zip"));
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, target}, nullptr);
    window.show();
    EXPECT_EQ(window.cmbMailRec->count(), 11);
    EXPECT_FALSE(window.cmbMailRec->isEnabled());
    // The box is disabled for a user here, but code can still set its text, and the export
    // remembers it.
    window.cmbMailRec->setEditText(QStringLiteral("new@example.org"));
    shot(window, "pack_export.png");
    window.BtnSendClick();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Выгрузка успешно завершена")});
    EXPECT_EQ(unzipList(target), QStringList{QStringLiteral("a.xml")});
    const reg::Key back = reg::Key::open(QStringLiteral("export_default"));
    EXPECT_EQ(back.readString(QStringLiteral("export_mail_0")), QStringLiteral("new@example.org"));
    // The new address took slot 0 and the others moved down by one: r9 went from slot 9 to slot
    // 10, and r10 dropped out.
    EXPECT_EQ(back.readString(QStringLiteral("export_mail_10")), QStringLiteral("r9@example.org"));
    EXPECT_EQ(reg::Key::open(QStringLiteral("Export_Pack")).readString(QStringLiteral("LastPath")),
              m_temp.path() + QLatin1Char('/'));

    // Again into the same file, answering No: nothing is written, the window stays.
    boxes.clear();
    // Three bytes are far too short for an archive, so any rewriting would show in the size.
    QFile::resize(target, 3);
    TFrmExportPack2 again(m_data, {1, QDate(2026, 3, 10), 3, target}, nullptr);
    again.show();
    again.BtnSendClick();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Файл существует. Перезаписать?")});
    EXPECT_EQ(QFileInfo(target).size(), 3);
    EXPECT_TRUE(again.isVisible());
}

// The journal's sending proposes the user's documents folder and the
// package's name; the package written there is the user's alone.
TEST_F(PackWindows, TheJournalProposesThePackageInTheDocumentsFolder)
{
    const exchangetest::ScopedHome home;
    TProgramWindows windows;
    InstallPackWindows(m_data, windows, noWindow, nullptr);
    QString proposed;
    // JurnPackAcc returns only when the journal closes, so the clicks are queued first and run
    // inside the journal's own event loop.
    QTimer::singleShot(0, [&proposed] {
        auto *journal = qobject_cast<TFrmJurnPackAccZag *>(QApplication::activeModalWidget());
        if (!journal)
            return;
        // Queued before the action is triggered, because trigger() does not return while the
        // export window is open. The journal is closed even if no export window came up; proposed
        // then stays empty and the test fails on it.
        QTimer::singleShot(0, journal, [&proposed, journal] {
            if (auto *exporter = qobject_cast<TFrmJurnPackExport *>(QApplication::activeModalWidget())) {
                proposed = exporter->EPath->text();
                exporter->BtnExportClick();
            }
            journal->reject();
        });
        journal->ASavePack->trigger();
    });
    // A window that does not turn up in time is closed, so that the test fails instead of waiting.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        // Closes nested windows from the innermost outwards, until no modal one is left.
        while (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(20000);
    windows.JurnPackAcc(nullptr, QDate(2026, 1, 1), QDate(2026, 12, 31));
    // Named as the window names the package, "Пакет № <id> Отдел <department>".
    const QString expected = home.path() + QStringLiteral("/Documents/Пакет № 1 Отдел %1.zip")
                                               .arg(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("DEPNO")));
    EXPECT_EQ(proposed, expected);
    ASSERT_TRUE(QFileInfo::exists(expected)) << qPrintable(boxes.texts().join(QLatin1Char('|')));
    // Removes the owner's read and write bits and expects nothing to remain. Qt reports the
    // current user's rights separately from the owner's, so both pairs are masked. Mode 0600
    // leaves nothing, while 0644 would leave ReadGroup and ReadOther.
    EXPECT_EQ(QFile::permissions(expected) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

// Both sending windows show the file name they propose whole at their own size.
TEST_F(PackWindows, ProposedFileNameShowsWhole)
{
    const QString target = QStringLiteral("/home/worker/Documents/Пакет № 2 Отдел 4.zip");
    TFrmExportPack2 toSend(m_data, {2, QDate(2026, 3, 10), 4, target}, nullptr);
    TFrmJurnPackExport toFile(m_data, {2, QDate(2026, 3, 10), 4, target}, false);
    for (QWidget *window : std::initializer_list<QWidget *>{&toSend, &toFile}) {
        // The width is only meaningful once the window is shown and its layout has run.
        window->show();
        auto *path = window->findChild<QLineEdit *>(QStringLiteral("EPath"));
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->text(), target);
        const int frame = path->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, path);
        // The frame and two more pixels are taken off on each side: with a frame of 1 the text has
        // the field's width less 6 pixels.
        EXPECT_GE(path->width() - 2 * (frame + 2), path->fontMetrics().horizontalAdvance(target))
            << qPrintable(window->windowTitle());
    }
}

// The mail password is masked with stars.
TEST_F(PackWindows, MailPasswordShowsAsStars)
{
    TFrmNstrMail settings;
    auto *pass = settings.findChild<QLineEdit *>(QStringLiteral("EMailPass"));
    ASSERT_NE(pass, nullptr);
    pass->setText(QStringLiteral("secret"));
    // displayText() gives what is seen on screen, whereas text() would return the password itself.
    // The usual mask character depends on the style, so the star has to come from the window.
    EXPECT_EQ(pass->displayText(), QStringLiteral("******"));
}

TEST_F(PackWindows, MailAndCloudThatCannotGoLeaveTheWindowOpen)
{
    const QString target = m_temp.filePath(QStringLiteral("p.zip"));
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, target}, nullptr);
    window.show();
    // Index 2 sends to the cloud and index 1 by mail; the messages below come in that order.
    window.cmbVidExport->setCurrentIndex(2);
    window.BtnSendClick();
    window.cmbVidExport->setCurrentIndex(1);
    window.BtnSendClick();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Выгрузка в \"Облако Orvanex\" не возможна т.к. нет соединения с "
                                                         "облаком.\n\rНастройте соединение в главной панели облака"),
                                          QStringLiteral("Почта не настроена")}));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(window.isVisible());

    // The password-protected file is written, and the letter that did not go is no mail sending.
    TFrmJurnPackExport file(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QStringLiteral("q.r.zip"))}, true, nullptr);
    file.show();
    file.EPass->setText(QStringLiteral("secret"));
    file.EMailRec->setText(QStringLiteral("factory@example.org"));
    file.BtnExportClick();
    EXPECT_FALSE(file.Mailed());
    EXPECT_EQ(unzipList(m_temp.filePath(QStringLiteral("q.zip"))), QStringList{QStringLiteral("q.xml")});
    QFile written(m_temp.filePath(QStringLiteral("q.zip")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray archive = written.readAll();
    // The same bytes are read twice: without the password they must be refused, with it they must
    // open.
    EXPECT_THROW(UnpackPackXml(archive), PackError);
    EXPECT_EQ(UnpackPackXml(archive, QStringLiteral("secret")).size(), 1u);
    // The recipient is remembered although the letter did not go.
    EXPECT_EQ(reg::Key::open(QStringLiteral("Export_Pack")).readString(QStringLiteral("mail_rec")),
              QStringLiteral("factory@example.org"));
}

TEST_F(PackWindows, BatchDecisionsFollowTheOrdersStateFirstMatchWinning)
{
    // All four switches are on, so each check takes part and the order of the checks alone
    // decides.
    const BatchSettings all{true, true, true, true, QStringLiteral("F")};
    // The flags are positional, the first saying that the order exists. The states overlap on
    // purpose: packedReadyPaid meets several conditions at once and must give the earliest, -1.
    TAccState none, plain{true}, packedReadyPaid{true, true, true, true, true}, readyPaid{true, true, true},
        moved{true, false, false, false, true};
    EXPECT_EQ(DecideBatchOrder(none, all), 0);
    EXPECT_EQ(DecideBatchOrder(plain, BatchSettings{}), -5);
    EXPECT_EQ(DecideBatchOrder(packedReadyPaid, all), -1);
    EXPECT_EQ(DecideBatchOrder(readyPaid, all), -2);
    // Only the second switch is off, which drops the check for ready; the same order then falls
    // through from -2 to -3.
    EXPECT_EQ(DecideBatchOrder(readyPaid, {true, false, true, true, {}}), -3);
    EXPECT_EQ(DecideBatchOrder(moved, all), -4);
    // With the fourth switch off the check behind -4 no longer applies, and the order may be
    // replaced.
    EXPECT_EQ(DecideBatchOrder(moved, {true, true, true, false, {}}), 1);
    EXPECT_EQ(BatchDecisionText(-2), QStringLiteral("Счет со статусом \"Готов\""));
}

TEST_F(PackWindows, BatchImportsTheMarkedOrdersAndReplacesWhereDecided)
{
    // Order 15 of department 3 is already in the database from SetUp, and order 16 is not, so one
    // file covers both replacing and adding.
    const QString xml = QStringLiteral("<Orvanex-barter_4><paket id_doc=\"9\" docdate=\"01.03.2026\" depno=\"3\" version=\"\">"
                                       "<materials/><zakaz docnum=\"15\" depno=\"3\" docdate=\"01.03.2026\" kurs=\"1\" "
                                       "komment=\"новый\"/><zakaz docnum=\"16\" depno=\"3\" docdate=\"02.03.2026\" kurs=\"1\"/>"
                                       "</paket></Orvanex-barter_4>");
    const QString path = m_temp.filePath(QStringLiteral("one.zip"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PackZip(QStringLiteral("one"), xml.toUtf8()));
    f.close();
    const QString broken = m_temp.filePath(QStringLiteral("broken.zip"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip entry but has no archive behind it, so the failure comes
    // from reading the contents.
    b.write("PK\x03\x04 nothing");
    b.close();
    // SetUp put order 90000 into a package; the package is removed so that the order can come up
    // for replacement.
    exec(QStringLiteral("delete from DOC_PACK_ZAG"));
    // The setting is changed only while the window is being constructed. The scope ends before
    // show() and the import, so the window has to work with what it read in its constructor.
    std::optional<TSettingsScope> update(std::in_place, [](TSettings &s) { s.IMPORT_UPDATE_ACC = true; });
    TFrmActLoadPackMulti batch(m_data, noWindow, nullptr, {path, broken}, nullptr);
    update.reset();
    batch.show();
    // The unreadable file is reported by name and skipped; the orders of the good one are still
    // listed.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка чтения файла пакета broken.zip")});
    ASSERT_EQ(batch.Model->rowCount(), 2);
    EXPECT_EQ(batch.Model->item(0, TFrmActLoadPackMulti::ColResult)->text(), QStringLiteral("Заместить счет"));
    EXPECT_EQ(batch.Model->item(1, TFrmActLoadPackMulti::ColResult)->text(), QStringLiteral("Новый счет"));
    shot(batch, "pack_batch.png");
    batch.BtnLoadClick();
    EXPECT_EQ(batch.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select KOMMENT from DOC_ACC_ZAG where DOCNUM = 15")).toString(), QStringLiteral("новый"))
        << "replaced";
    // Two and not three: order 15 took the place of the old one, and order 16 was added.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_ZAG")).toInt(), 2);
}

// Another workstation works with the order the import would replace (its
// product open in the construction editor holds the order's lock): the
// order is not deleted under it; the lock's holder is named and the import
// stops there, the window staying open.
TEST_F(PackWindows, BatchDoesNotReplaceAnOrderAnotherWorkstationWorksWith)
{
    const QString xml = QStringLiteral("<Orvanex-barter_4><paket id_doc=\"9\" docdate=\"01.03.2026\" depno=\"3\" version=\"\">"
                                       "<materials/><zakaz docnum=\"15\" depno=\"3\" docdate=\"01.03.2026\" kurs=\"1\" "
                                       "komment=\"новый\"/></paket></Orvanex-barter_4>");
    const QString path = m_temp.filePath(QStringLiteral("one.zip"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PackZip(QStringLiteral("one"), xml.toUtf8()));
    f.close();
    exec(QStringLiteral("delete from DOC_PACK_ZAG"));
    // Gives the order a line, so that the test can see whether its contents survive along with its
    // header.
    exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, ORDNO, KOL) values (90000, 1, 1, 2)"));
    std::optional<TSettingsScope> update(std::in_place, [](TSettings &s) { s.IMPORT_UPDATE_ACC = true; });
    TFrmActLoadPackMulti batch(m_data, noWindow, nullptr, {path}, nullptr);
    update.reset();
    batch.show();
    ASSERT_EQ(batch.Model->rowCount(), 1);
    // Replacement must be the decision before the lock is set, or the refusal below would prove
    // nothing.
    ASSERT_EQ(batch.Model->item(0, TFrmActLoadPackMulti::ColResult)->text(), QStringLiteral("Заместить счет"));

    // A second attachment plays the other workstation; it stays open because the lock is recorded
    // under its connection id.
    fb::Connection other(s_db->params());
    qint64 otherId = 0;
    {
        fb::Transaction tr(other);
        fb::Query(tr, QStringLiteral("execute procedure SP_LOCK_SET(1, 90000, 'Мастер', '10:15:00')")).execute();
        // Read in the same attachment that set the lock, for comparison with ATT_ID further down.
        fb::Query id(tr, QStringLiteral("select current_connection from rdb$database"));
        id.execute();
        id.next();
        otherId = id.value(0).toLongLong();
        // The lock is visible to the window's connection only after this commit.
        tr.commit();
    }
    boxes.clear();
    batch.BtnLoadClick();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("С этим документом работает пользователь\nМастер с 10:15:00")});
    EXPECT_NE(batch.result(), QDialog::Accepted);
    // SetUp left KOMMENT null and the archive carries a text, so a null proves that this is still
    // the old row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_ZAG where ID_DOC = 90000 and KOMMENT is null")).toInt(), 1)
        << "the order stays as it is";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_CNT where ID_DOC = 90000")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_ZAG")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select ATT_ID from LOCK_RECORDS where TIP_RECORD = 1 and ID_RECORD = 90000"))
                  .toLongLong(),
              otherId)
        << "the other's lock stays";

    // Once the other is done the order is replaced.
    {
        // Released through the same attachment that took it.
        fb::Transaction tr(other);
        fb::Query(tr, QStringLiteral("execute procedure SP_LOCK_UNSET(1, 90000)")).execute();
        tr.commit();
    }
    boxes.clear();
    // The same window is tried again without being rebuilt, so a stopped import must leave it fit
    // for another run.
    batch.BtnLoadClick();
    EXPECT_EQ(batch.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select KOMMENT from DOC_ACC_ZAG where DOCNUM = 15")).toString(), QStringLiteral("новый"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LOCK_RECORDS")).toInt(), 0) << "this one's lock is released";
}

TEST_F(PackWindows, InboxDescribesAndImportsARow)
{
    // The package has no materials element, and its order is number 7 of department 4, which the
    // database does not hold yet.
    const QByteArray zip = PackZip(QStringLiteral("p"), QByteArray("<Orvanex-barter_4><paket id_doc=\"9\" docdate=\"01.03.2026\" "
                                                                    "depno=\"4\" version=\"\"><zakaz docnum=\"7\" depno=\"4\" "
                                                                    "docdate=\"01.03.2026\" kurs=\"1\"/></paket></Orvanex-barter_4>"));
    exec(QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, DEPNO, BODY, FILE_NAME, IS_OK) values (1, '2026-03-11', 4, "
                        ":b, 'p.zip', 'F')"),
         {{"b", zip}});
    TFrmMailObmen inbox(m_data, noWindow, nullptr, nullptr);
    inbox.resize(900, 400);
    inbox.show();
    EXPECT_FALSE(inbox.ACloudLoad->isEnabled()) << "no cloud carrier";
    // Analysis comes first and only describes the letter in the memo; the orders are written by
    // ALoadExecute.
    inbox.AAnalizExecute();
    EXPECT_TRUE(inbox.MemoList->toPlainText().contains(QStringLiteral("Заказ № 7/4 от 01.03.2026")));
    shot(inbox, "pack_inbox.png");
    inbox.ALoadExecute();
    // Only the last message and its beginning are compared, which leaves room for earlier boxes
    // and for further text after the order's line.
    EXPECT_TRUE(boxes.texts().last().startsWith(QStringLiteral("Результат импорта:\nПакет № 9 от 01.03.2026 отдел 4\n"
                                                               "Счет № 7 отдел 4 добавлен!")))
        << boxes.texts().join('|').toStdString();
    // The insert above did not set IS_LOAD, so the T comes from the import.
    EXPECT_EQ(scalar(QStringLiteral("select IS_LOAD from MAIL_INBOX")).toString(), QStringLiteral("T"));
}

} // namespace
