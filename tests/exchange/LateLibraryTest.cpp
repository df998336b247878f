#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "exchange/LateLibraryNames.h"
#include "exchange/Mail.h"
#include "exchange/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

using namespace exchange;

namespace {

// The file names of the libraries the process has loaded.
QStringList loadedLibraries()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            static_cast<QStringList *>(out)->append(QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName());
            return 0;
        },
        &names);
    return names;
}

// What the process does without the libraries: each transfer and letter
// fails with the message naming its library, the second time as the first,
// and the log says once for each library why it could not be used.
void runWithoutTheLibraries()
{
    for (const QString &name : loadedLibraries()) {
        EXPECT_FALSE(name.startsWith(QLatin1String("libcurl")) || name.startsWith(QLatin1String("libgmime")))
            << name.toStdString() << " is loaded before any transfer";
    }
    StartLog();
    const QString curlMissing = msgFormat(MsgId::LibraryNotLoaded, QString::fromUtf8(CurlLibraryName));
    const QString mimeMissing = msgFormat(MsgId::LibraryNotLoaded, QString::fromUtf8(MimeLibraryName));
    MailAccount account;
    account.login = account.password = QStringLiteral("dealer@example.org");
    account.smtpHost = QStringLiteral("127.0.0.1");
    const FtpPlace place{QStringLiteral("127.0.0.1:1"), {}, {}, {}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ParseRecipients(QStringLiteral("a@example.org"));
            ADD_FAILURE() << "the recipients were read without GMime";
        } catch (const MailError &e) {
            EXPECT_EQ(e.text(), mimeMissing);
        }
        // A letter goes out on a thread of its own.
        MailRun run;
        try {
            RunOffThread(run, [&] { SendLetter(account, {QStringLiteral("a@example.org")}, "letter", run); });
            ADD_FAILURE() << "a letter was sent without libcurl";
        } catch (const MailError &e) {
            EXPECT_EQ(e.text(), curlMissing);
        }
        try {
            FtpDownload(place);
            ADD_FAILURE() << "a file came without libcurl";
        } catch (const TransferError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), msgFormat(MsgId::ExchangeTransferError, curlMissing));
            EXPECT_FALSE(e.notConnected());
        }
    }

    QCoreApplication::processEvents();
    const QDir folder(GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex/LOG"));
    const QStringList logs = folder.entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile file(folder.filePath(logs.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(file.readAll());
    EXPECT_EQ(log.count(curlMissing + QStringLiteral(": ")), 1) << log.toStdString();
    EXPECT_EQ(log.count(mimeMissing + QStringLiteral(": ")), 1) << log.toStdString();
    // The system's reasons: the file that is no library, the function that is missing.
    EXPECT_TRUE(log.contains(QString::fromLocal8Bit(qgetenv("ZB_LATE_LIBRARIES_FAKES")) + QLatin1Char('/') +
                             QString::fromUtf8(MimeLibraryName) + QStringLiteral(": ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("curl_global_init"))) << log.toStdString();
}

// libcurl and GMime are opened at the first transfer or letter. Where one
// cannot be opened or lacks a function, the transfer or letter fails with a
// message naming it and the program goes on. Run in a child process whose
// library path finds, under the libraries' names, a file that is no library
// for GMime and the C library, which has none of libcurl's functions, for
// libcurl.
TEST(LateLibraries, ABrokenLibraryFailsEachTransferWithItsNameAndTheProgramGoesOn)
{
    if (qEnvironmentVariableIsSet("ZB_LATE_LIBRARIES_FAKES")) {
        runWithoutTheLibraries();
        return;
    }
    QTemporaryDir fakes;
    QTemporaryDir home;
    ASSERT_TRUE(fakes.isValid() && home.isValid());
    QFile noLibrary(fakes.filePath(QString::fromUtf8(MimeLibraryName)));
    ASSERT_TRUE(noLibrary.open(QIODevice::WriteOnly));
    noLibrary.write("no library\n");
    noLibrary.close();
    Dl_info c{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&std::printf), &c), 0);
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(c.dli_fname), fakes.filePath(QString::fromUtf8(CurlLibraryName))));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZB_LATE_LIBRARIES_FAKES"), fakes.path());
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       fakes.path() + QLatin1Char(':') + environment.value(QStringLiteral("LD_LIBRARY_PATH")));
    environment.insert(QStringLiteral("HOME"), home.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LateLibraries."
                                "ABrokenLibraryFailsEachTransferWithItsNameAndTheProgramGoesOn")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
