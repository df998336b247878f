#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "refbooks/PriceListXls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char kFakes[] = "ZB_XLSX_WRITER_FAKES";

// In the child: the save fails with the message naming the writer, nothing
// is left where the file was to go, and the log has the loader's reason.
void saveWithoutTheWriter()
{
    StartLog();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("prices.xlsx"));
    const TQXPriceMatArr rows{{QStringLiteral("P-100"), QStringLiteral("Рама"), QStringLiteral("Белый"),
                               QStringLiteral("м"), 1, QStringLiteral("руб"), 10}};
    try {
        SavePriceListXls(rows, file);
        ADD_FAILURE() << "saved without the writer";
    } catch (const TWorkbookError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), msg(MsgId::PriceListNoXlsxWriter));
    }
    EXPECT_FALSE(QFile::exists(file));

    const QDir folder(GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex/LOG"));
    const QStringList logs = folder.entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder.filePath(logs.front()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(log.readAll());
    const QString fakes = qEnvironmentVariable(kFakes);
    EXPECT_TRUE(text.contains(msgFormat(MsgId::LibraryNotLoaded, QStringLiteral("libxlsxwriter.so.4")) +
                              QStringLiteral(": ") + fakes + QStringLiteral("/libxlsxwriter.so.4: ")))
        << text.toStdString();
}

// libxlsxwriter is opened by the loader of every late library: a broken one
// fails the save with "Не найдена библиотека libxlsxwriter" and the log says
// why. Run in a child process whose library path finds, under the writer's
// names, files that are no libraries.
TEST(XlsxWriterLoad, ABrokenWriterIsToldAndTheLogSaysWhy)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no xlsx writer under the sanitizers";
#endif
    if (qEnvironmentVariableIsSet(kFakes)) {
        saveWithoutTheWriter();
        return;
    }
    QTemporaryDir fakes, home;
    ASSERT_TRUE(fakes.isValid() && home.isValid());
    for (const char *name : {"libxlsxwriter.so.4", "libxlsxwriter.so"}) {
        QFile noLibrary(fakes.filePath(QLatin1String(name)));
        ASSERT_TRUE(noLibrary.open(QIODevice::WriteOnly));
        noLibrary.write("no library\n");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kFakes), fakes.path());
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       fakes.path() + QLatin1Char(':') + environment.value(QStringLiteral("LD_LIBRARY_PATH")));
    environment.insert(QStringLiteral("HOME"), home.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=XlsxWriterLoad.ABrokenWriterIsToldAndTheLogSaysWhy")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
