#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/DbBackup.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/AdminDBBackup.h"
#include "core/forms/AskDBBackup.h"
#include "platform/fb/Query.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDir>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <unistd.h>

namespace {

class AdminDBBackupTest : public ConnectedDataModuleTest
{
protected:

    int orders()
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select count(*) from doc_acc_zag"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    }
    void addOrder(int id)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (:id, :id)"));
        q.setParam(QStringLiteral("id"), id);
        q.execute();
        m_data.CommitWork();
    }

    QTemporaryDir m_dir;
};

// The date and time in the log's form, without blanks, colons or slashes.
TEST(AdminDBBackup, ProposedNameCarriesTheDateAndTime)
{
    EXPECT_EQ(TFrmAdminDBBackup::BackupFileName(QStringLiteral("/home/u/"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("/home/u/04.03.2026_05_06_07.zip"));
}

TEST_F(AdminDBBackupTest, BackupThenRestoreThroughTheWindows)
{
    addOrder(1);
    const QString zip = m_dir.filePath(QStringLiteral("copy.zip"));
    MsgRecorder boxes;
    // The first login's reminder only starts counting: still no backup.
    BackupReminder(m_data, true, {}, QDate::currentDate());
    {
        TFrmAdminDBBackup window(m_data);
        window.show();
        EXPECT_EQ(window.LInfo2->text(), QStringLiteral("---"));
        // A fresh account: the documents folder, made for it.
        const QString offered = window.EFileName->text();
        EXPECT_EQ(QFileInfo(offered).path() + QLatin1Char('/'), GetDocumentsFolder());
        EXPECT_TRUE(QFileInfo(QFileInfo(offered).path()).isDir());
        EXPECT_TRUE(offered.endsWith(QStringLiteral(".zip")));
        window.EFileName->setText(zip);
        window.EPass->setText(QStringLiteral("pw"));
        window.accept();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        window.grab().save(QStringLiteral("/tmp/zb_backup_window.png"));
    }
    EXPECT_TRUE(boxes.texts().contains(msg(MsgId::BackupSaved)));
    EXPECT_TRUE(QFileInfo::exists(zip));
    EXPECT_EQ(GetSprConstDate(m_data.IBTransaction1, QStringLiteral("DATE_LAST_BACKUP")).date(), QDate::currentDate());
    {
        TFrmAdminDBBackup window(m_data);
        window.show();
        EXPECT_EQ(window.LInfo2->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // The folder used last.
        EXPECT_TRUE(window.EFileName->text().startsWith(m_dir.path() + QLatin1Char('/')));
        window.reject();
    }

    addOrder(2);
    ASSERT_EQ(orders(), 2);
    boxes.clear();
    boxes.queueAnswer(MsgAnswer::Yes);
    {
        TFrmAdminDBBackup window(m_data);
        window.BackupMode = false;
        window.show();
        EXPECT_FALSE(window.LInfo2->isVisible());
        window.EFileName->setText(zip);
        window.EPass->setText(QStringLiteral("pw"));
        window.accept();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(boxes.texts().contains(msg(MsgId::BackupRestoredRestart)));
    EXPECT_FALSE(m_data.Connected());
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_EQ(orders(), 1);
}

// Counts the times a widget is drawn.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCount() override { m_widget->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QWidget *m_widget;
    int m_count = 0;
};

// The log holds the service's whole account, some four thousand lines for a
// backup and as many for a restore, from its first line to its last, and is
// drawn in batches of lines: a log drawn anew for every line held the
// engine's work up on each of them (the engine waits while its account is
// not taken), and the window's backup of a nearly empty database took
// seconds.
TEST_F(AdminDBBackupTest, LogHoldsTheWholeAccountDrawnInBatches)
{
    addOrder(1);
    const QString zip = m_dir.filePath(QStringLiteral("copy.zip"));
    MsgRecorder boxes;
    struct Case
    {
        bool backup;
        QString first;
        QString last;
    };
    const Case cases[] = {
        {true, QStringLiteral("gbak:readied database "), QStringLiteral("gbak:closing file, committing, and finishing.")},
        {false, QStringLiteral("gbak:\t\tbackup file is compressed"),
         QStringLiteral("gbak:adjusting the ONLINE and FORCED WRITES flags")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.backup ? "backup" : "restore");
        if (!c.backup)
            boxes.queueAnswer(MsgAnswer::Yes);
        TFrmAdminDBBackup window(m_data);
        window.BackupMode = c.backup;
        window.show();
        QCoreApplication::processEvents();
        const PaintCount paints(window.MemoInfo->viewport());
        window.EFileName->setText(zip);
        window.accept();
        ASSERT_EQ(window.result(), QDialog::Accepted);
        const QStringList log = window.MemoInfo->toPlainText().split(QLatin1Char('\n'));
        EXPECT_GT(log.size(), 1000);
        EXPECT_TRUE(log.constFirst().startsWith(c.first)) << log.constFirst().toStdString();
        EXPECT_TRUE(log.constLast().startsWith(c.last)) << log.constLast().toStdString();
        // A drawing for every line before; now one for each batch and for
        // each step of the progress bar.
        EXPECT_LT(paints.count(), log.size() / 10) << log.size() << " lines";
    }
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_EQ(orders(), 1);
}

// The archive password is shown as stars, whatever the style's own mask.
TEST_F(AdminDBBackupTest, PasswordShowsAsStars)
{
    TFrmAdminDBBackup window(m_data);
    window.EPass->setText(QStringLiteral("pw1"));
    EXPECT_EQ(window.EPass->displayText(), QStringLiteral("***"));
    EXPECT_EQ(window.EPass->text(), QStringLiteral("pw1"));
}

TEST_F(AdminDBBackupTest, WrongPasswordKeepsTheWindowAndTheDatabase)
{
    addOrder(1);
    const QString zip = m_dir.filePath(QStringLiteral("copy.zip"));
    MsgRecorder boxes;
    TFrmAdminDBBackup backup(m_data);
    backup.show();
    backup.EFileName->setText(zip);
    backup.EPass->setText(QStringLiteral("pw"));
    backup.accept();
    addOrder(2);

    boxes.clear();
    boxes.queueAnswer(MsgAnswer::Yes);
    TFrmAdminDBBackup window(m_data);
    window.BackupMode = false;
    window.show();
    window.EFileName->setText(zip);
    window.EPass->setText(QStringLiteral("wrong"));
    window.accept();
    EXPECT_TRUE(window.isVisible());
    // The step's own text heads the box, the cause on the next line.
    EXPECT_EQ(boxes.texts().constLast(), msg(MsgId::BackupUnpackError) + QLatin1Char('\n') + msg(MsgId::BackupWrongPassword));
    ASSERT_TRUE(m_data.Connected());
    EXPECT_EQ(orders(), 2);
    window.reject();
}

// A folder that is missing or cannot be written is named before the backup
// runs; nothing is backed up or recorded.
TEST_F(AdminDBBackupTest, FolderThatCannotBeWrittenIsRefusedBeforeTheBackup)
{
    const QString readOnly = m_dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    MsgRecorder boxes;
    TFrmAdminDBBackup window(m_data);
    window.show();
    for (const QString &folder : {m_dir.filePath(QStringLiteral("missing")), readOnly}) {
        if (folder == readOnly && ::geteuid() == 0)
            continue; // root writes anywhere
        SCOPED_TRACE(folder.toStdString());
        boxes.clear();
        window.EFileName->setText(folder + QStringLiteral("/copy.zip"));
        window.accept();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::BackupFolderNotWritable, folder)});
        EXPECT_TRUE(window.MemoInfo->toPlainText().isEmpty());
    }
    EXPECT_FALSE(GetSprConstDate(m_data.IBTransaction1, QStringLiteral("DATE_LAST_BACKUP")).isValid());
    window.reject();
}

// A cut-short backup is refused in words; the database stays open as it was.
TEST_F(AdminDBBackupTest, CutShortArchiveIsRefusedInWords)
{
    addOrder(1);
    const QString zip = m_dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(BackupConnectionParams(m_data), zip, QString());
    QByteArray gbk;
    {
        QuaZip archive(zip);
        ASSERT_TRUE(archive.open(QuaZip::mdUnzip));
        ASSERT_TRUE(archive.setCurrentFile(QStringLiteral("temp.gbk")));
        QuaZipFile entry(&archive);
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        gbk = entry.readAll();
    }
    const QString half = m_dir.filePath(QStringLiteral("half.zip"));
    {
        QuaZip archive(half);
        ASSERT_TRUE(archive.open(QuaZip::mdCreate));
        QuaZipFile entry(&archive);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("temp.gbk"))));
        entry.write(gbk.left(gbk.size() / 2));
    }
    addOrder(2);

    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    TFrmAdminDBBackup window(m_data);
    window.BackupMode = false;
    window.show();
    window.EFileName->setText(half);
    window.accept();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(boxes.texts().constLast(),
              msg(MsgId::BackupDatabaseCreationError) + QLatin1Char('\n') + msg(MsgId::DbErrorBackupDamaged));
    ASSERT_TRUE(m_data.Connected());
    EXPECT_EQ(orders(), 2);
    window.reject();
}

TEST_F(AdminDBBackupTest, ReminderFollowsTheDateThePeriodAndTheRight)
{
    const QDate today(2026, 5, 20);
    const auto setLast = [&](const QDate &date) {
        SetSprConst(m_data.IBTransaction1, QStringLiteral("DATE_LAST_BACKUP"), QLatin1Char('D'), QString(), 0, 0,
                    QDateTime(date, QTime(0, 0)));
    };
    int backups = 0;
    const auto runBackup = [&] { ++backups; };
    MsgRecorder boxes;

    // The first login only records the date.
    BackupReminder(m_data, true, runBackup, today);
    EXPECT_EQ(GetSprConstDate(m_data.IBTransaction1, QStringLiteral("DATE_LAST_BACKUP")).date(), today);
    setLast(today.addDays(-6));
    BackupReminder(m_data, true, runBackup, today);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Seven days: the window; OK runs the backup.
    setLast(today.addDays(-7));
    {
        NextModal<TFrmAskDBBackup> answer([](TFrmAskDBBackup &w) {
            EXPECT_TRUE(w.LInfo->text().contains(msg(MsgId::AskGoToBackup)));
            w.grab().save(QStringLiteral("/tmp/zb_ask_backup.png"));
            w.accept();
        });
        BackupReminder(m_data, true, runBackup, today);
    }
    EXPECT_EQ(backups, 1);

    // Without the right: a message instead.
    BackupReminder(m_data, false, runBackup, today);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().constFirst().text.contains(msg(MsgId::AskAdministratorForBackup)));

    // "Do not ask again" with Cancel stops every later reminder.
    {
        NextModal<TFrmAskDBBackup> answer([](TFrmAskDBBackup &w) {
            w.chkNotAsk->setChecked(true);
            w.reject();
        });
        BackupReminder(m_data, true, runBackup, today);
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("ADMIN_NOT_ASK_BACKUP")), 1);
    boxes.clear();
    BackupReminder(m_data, false, runBackup, today);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
