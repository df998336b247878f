/*
 * Checks the exchange window: how its controls follow the chosen way, what it keeps in the
 * registry, what it says when it cannot write there, and how it imports a repository's archive
 * unattended. The window writes its fields as it closes, so the tests close one window and then
 * read the key NSTR or open a second window. Three tests pass an empty context, as they move no
 * data; the import gets a transaction and callbacks that stand for the program's data module.
 */
#include "ExchangeFixture.h"

#include "core/MsgBox.h"
#include "core/SecretStore.h"
#include "exchange/FrmObmen_MN.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace exchange;
using namespace exchangetest;

namespace {

class FrmObmen : public ::testing::Test
{
protected:
    // Without a registry of its own a test could not vouch for the values it reads, so it stops
    // here.
    void SetUp() override { ASSERT_TRUE(m_registry.isValid()); }
    // GoogleTest makes a new fixture object for each test, so no test sees the fields another one
    // saved.
    TempRegistry m_registry;
};

TEST_F(FrmObmen, KindsWaysAndFolders)
{
    // Has to exist before the window, which works out its proposed folder from the home folder.
    const ScopedHome home;
    TFrmObmen_MN window({});
    window.show();
    // Without a folder of its own the archive goes to the user's documents.
    EXPECT_EQ(window.EPath->text(), home.path() + QStringLiteral("/Documents/"));
    // The new home starts out empty, so the folder is there only because the window made it.
    EXPECT_TRUE(QFileInfo(window.EPath->text()).isDir());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Полный обмен настройками между базами программы Zelko Bauart. Версия 2"));
    EXPECT_EQ(window.cmbVidObmen->itemText(0), QStringLiteral("Через файл obmen.zip"));
    EXPECT_TRUE(window.ChkPredMat->isChecked() && window.ChkReports->isChecked() && window.ChkBlank->isChecked());
    // The page control only for the Internet; the cloud loads only in its own mode.
    EXPECT_FALSE(window.PageControl1->isVisible());
    window.cmbVidObmen->setCurrentIndex(1);
    EXPECT_TRUE(window.PageControl1->isVisible());
    EXPECT_TRUE(window.BtnNSTRImport->isEnabled());
    window.cmbVidObmen->setCurrentIndex(2);
    EXPECT_FALSE(window.BtnNSTRImport->isEnabled());
    EXPECT_TRUE(window.BtnNSTRExport->isEnabled());
    // Back to the Internet way first: isVisible is false for a panel while the page control around
    // it is hidden.
    window.cmbVidObmen->setCurrentIndex(1);
    // HTTP and FTP panels swap with the way.
    EXPECT_TRUE(window.PnlOutHttp->isVisible());
    EXPECT_FALSE(window.PnlOutFtp->isVisible());
    // A click goes the way of a user's choice, so the handler that swaps the panels runs as it
    // would in the program.
    window.RGVidOut->button(1)->click();
    EXPECT_FALSE(window.PnlOutHttp->isVisible());
    EXPECT_TRUE(window.PnlOutFtp->isVisible());
    // A picture of the window for a person to look at.
    QTemporaryDir temp;
    const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.grab().toImage().save(QDir(shots).filePath(QStringLiteral("obmen-window.png"))));
    // A separator is added only where none stands, so applying the function twice does no harm.
    EXPECT_EQ(TFrmObmen_MN::FolderWithSeparator(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x/"));
    EXPECT_EQ(TFrmObmen_MN::FolderWithSeparator(QStringLiteral("/tmp/x/")), QStringLiteral("/tmp/x/"));
    window.close();
}

TEST_F(FrmObmen, FieldsStayInTheRegistryWithSealedPasswords)
{
    {
        TFrmObmen_MN window({});
        window.show();
        window.EPath->setText(QStringLiteral("/srv/obmen/"));
        window.cmbVidObmen->setCurrentIndex(1);
        window.RGVidOut->button(1)->click();
        // The blanks show which fields are trimmed: those of the outgoing FTP place lose them,
        // while the upload server below keeps them.
        window.EOut_Ftp_Server->setText(QStringLiteral(" ftp.example.ru "));
        window.EOut_Ftp_Dir->setText(QStringLiteral(" /obmen "));
        window.EOut_Ftp_User->setText(QStringLiteral(" dealer "));
        window.EOut_Ftp_Pass->setText(QStringLiteral(" secret "));
        window.EFTPServer->setText(QStringLiteral(" up.example.ru "));
        window.EFTPPass->setText(QStringLiteral("upload-pass"));
        window.ChkBlank->setChecked(false);
        window.close();
    }
    const reg::Key key = reg::Key::open(QStringLiteral("NSTR"));
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.readString(QStringLiteral("local_path")), QStringLiteral("/srv/obmen/"));
    EXPECT_EQ(key.readInteger(QStringLiteral("vid_obmen")), 1);
    EXPECT_EQ(key.readInteger(QStringLiteral("out_vid")), 1);
    EXPECT_EQ(key.readString(QStringLiteral("out_ftp_server")), QStringLiteral("ftp.example.ru"));
    EXPECT_EQ(key.readString(QStringLiteral("out_ftp_dir")), QStringLiteral("/obmen"));
    EXPECT_EQ(key.readString(QStringLiteral("ftp_server")), QStringLiteral(" up.example.ru "));
    // The default passed is true, so false can only come from a stored value and not from a
    // missing one.
    EXPECT_FALSE(key.readBool(QStringLiteral("move_blank"), true));
    // Passwords never in the clear.
    for (const char *name : {"out_ftp_pass", "ftp_pass"}) {
        const QString stored = key.readString(QLatin1String(name));
        EXPECT_TRUE(IsSealedSecret(stored)) << name;
        EXPECT_FALSE(stored.contains(QLatin1String("secret")) || stored.contains(QLatin1String("upload-pass")));
    }
    // The blanks typed around the password are gone after unsealing, so it was trimmed before it
    // was sealed.
    EXPECT_EQ(UnsealSecret(key.readString(QStringLiteral("out_ftp_pass"))), QStringLiteral("secret"));

    // A second window on the same registry shows the way back: the passwords appear unsealed in
    // their fields.
    TFrmObmen_MN window({});
    window.show();
    EXPECT_EQ(window.EPath->text(), QStringLiteral("/srv/obmen/"));
    EXPECT_EQ(window.EOut_Ftp_Pass->text(), QStringLiteral("secret"));
    EXPECT_EQ(window.EFTPPass->text(), QStringLiteral("upload-pass"));
    EXPECT_EQ(window.RGVidOut->checkedId(), 1);
    // The switches are on whenever the window opens.
    EXPECT_TRUE(window.ChkBlank->isChecked());
    window.close();
}

// A settings file that may not be written: the window says so as it closes,
// and the file keeps what it held.
TEST_F(FrmObmen, ASettingsFileThatCannotBeWrittenIsReported)
{
    // The old value has to be stored before the file becomes read-only.
    ASSERT_TRUE(reg::Key::create(QStringLiteral("NSTR")).writeString(QStringLiteral("local_path"), QStringLiteral("/srv/obmen/")));
    ASSERT_TRUE(QFile::setPermissions(reg::fileName(), QFileDevice::ReadOwner));
    // File permissions do not hold root back, so the test goes on as another user; where that
    // switch is impossible it is skipped, since the write would succeed.
    OtherUser user({QFileInfo(reg::fileName()).path(), reg::fileName()});
    if (!user.ok())
        GTEST_SKIP() << "no switch to a user who is not root here";
    MsgRecorder boxes;
    {
        TFrmObmen_MN window({});
        window.show();
        // Differs from the stored folder, so a write that got through would show in the last
        // check.
        window.EPath->setText(QStringLiteral("/srv/other/"));
        window.close();
    }
    // The whole list is compared: one message for the window, not one for each field that failed.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ExchangeWriteError)});
    EXPECT_EQ(reg::Key::open(QStringLiteral("NSTR")).readString(QStringLiteral("local_path")), QStringLiteral("/srv/obmen/"));
}

// The repository mode loads the repository's archive without a question,
// closes by itself and leaves the user's exchange fields alone.
TEST_F(FrmObmen, RepositoryModeImportsAndCloses)
{
    // The archive is made by the exchange code itself, from a filled database, and loaded into an
    // empty one, so the rows found at the end can only have come from it.
    auto source = SourceDatabase();
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("repository.zip"));
    SaveArchive(archive, PackArchive(WriteDocument(ExportAll(*source))));
    // A folder the import has no reason to use; the last check finds it unchanged.
    reg::Key::create(QStringLiteral("NSTR")).writeString(QStringLiteral("local_path"), QStringLiteral("/mine/"));

    auto target = EmptyDatabase();
    fb::Transaction transaction(target->connection());
    int reloads = 0;
    ObmenContext context;
    context.transaction = &transaction;
    // As the program's data module ends its work: only a transaction that runs.
    context.commitWork = [&] {
        // The window may call this when no transaction is running. A retaining commit stores the
        // work and leaves the transaction open for what follows.
        if (transaction.isActive())
            transaction.commitRetaining();
    };
    context.afterImport = [&] { ++reloads; };
    // The archive installed with the program: no question, the event scripts as they were.
    context.trustedArchive = archive;
    // The context is complete before it is handed over, and the mode and address are set before
    // exec, which starts the import without a click.
    TFrmObmen_MN window(context);
    window.ObmenMode = 1;
    window.RepositoryAddress = archive;
    MsgRecorder boxes;
    // Returns only when the window closes. No answer is queued and no button pressed, so the
    // window has to end by itself.
    window.exec();
    EXPECT_TRUE(window.ImportOk) << qPrintable(boxes.texts().join(QLatin1Char('|')));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(window.BitBtn1->isEnabled());
    EXPECT_FALSE(window.cmbVidObmen->isEnabled());
    // A repository that is a file is read where it lies, and the window says so.
    EXPECT_EQ(window.cmbVidObmen->currentText(), QStringLiteral("Через файл obmen.zip"));
    EXPECT_EQ(window.EPath->text(), folder.path() + QLatin1Char('/'));
    // isHidden and not isVisible: once the window is closed nothing in it is visible, while
    // isHidden still tells whether the control itself was hidden.
    EXPECT_TRUE(window.PageControl1->isHidden());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Операция завершена")});
    // The retaining commit may have left the transaction running, so it is ended before the tables
    // are read.
    if (transaction.isActive())
        transaction.commit();
    EXPECT_EQ(Scalar(*target, QStringLiteral("select IS_ACT from SPR_EVENTS")).toString(), QStringLiteral("T"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_REP_FORMS")).toInt(), 1);
    // Compared with the source instead of a fixed number, so the fixture's materials can change
    // without touching this test.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_MAT")).toInt(),
              Scalar(*source, QStringLiteral("select count(*) from SPR_MAT")).toInt());
    EXPECT_EQ(reg::Key::open(QStringLiteral("NSTR")).readString(QStringLiteral("local_path")), QStringLiteral("/mine/"));
}

} // namespace
