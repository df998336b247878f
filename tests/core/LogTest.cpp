/*
 * Runs the log against a temporary home and reads back the files it leaves on disk. The fixture
 * fixes the locale and finds the log folder, while a MsgRecorder collects the messages shown to
 * the user, so a test can tell a silent loss from a reported one. StartLog comes before any write,
 * and the file appears with the first line. The failure tests block the folder, take away its
 * write permission or limit the file size.
 */
#include "core/Log.h"

#include "core/MsgBox.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class Log : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The default locale is shared by the whole process, so the current one is kept before it
        // is replaced and put back in TearDown.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        TempHome::TearDown();
    }

    QString logFolder() const { return appData() + QStringLiteral("/Orvanex/LOG"); }
    QStringList logFiles() const { return QDir(logFolder()).entryList(QDir::Files, QDir::Name); }
    // Opens without QIODevice::Text, so CR LF pairs reach the caller unchanged. A file that cannot
    // be opened gives a null string, which looks like an empty log to the tests.
    QString logText(const QString &name) const
    {
        QFile f(logFolder() + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

private:
    QLocale m_locale;
};

// These match the form alone, such as 05.12.2026 and 06:07:08, since the moment of writing is not
// known to the test.
const QString kDate = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}");
const QString kTime = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");

// Both line formats with the Russian short date and long time whatever the
// locale, every line end CR LF, those inside a message too.
TEST_F(Log, LinesInBothFormatsInUtf8)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MsgRecorder recorder;
    StartLog();
    ASSERT_TRUE(LogOpen());
    WriteLog(QStringLiteral("Попытка подключения к базе "));
    // Holds a lone LF, a CR LF pair and a lone CR. Each must come out as one CR LF, so the pair
    // must not turn into two line ends.
    WriteLogCode(QLatin1Char('E'), QStringLiteral("first line\nsecond line\r\nthird\rfourth"));
    WriteLogCode(QLatin1Char('I'), QStringLiteral("☺ outside Windows-1251"));
    EXPECT_TRUE(recorder.shown().isEmpty());

    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZB4[0-9A-F]+\\.tmp$")).match(files[0]).hasMatch());

    const QRegularExpression expected(
        QStringLiteral("^%1 %2 Попытка подключения к базе \r\n"
                       "%1 :E: %2 first line\r\nsecond line\r\nthird\r\nfourth\r\n"
                       "%1 :I: %2 ☺ outside Windows-1251\r\n$")
            .arg(kDate, kTime));
    const QString text = logText(files[0]);
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
    // Equal counts mean that no LF or CR stands outside a pair; the six line ends expected above
    // give six of each.
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    EXPECT_EQ(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));

    // logText has already decoded the text, so the encoding is checked on the raw bytes.
    QFile raw(logFolder() + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("\xd0\x9f\xd0\xbe\xd0\xbf\xd1\x8b\xd1\x82\xd0\xba\xd0\xb0")); // "Попытка"
}

// Nothing is reserved before there is something to write: a run that writes
// nothing leaves no file, however it ends.
TEST(LogForms, FileNamesAndTheLogShareTheDateForm)
{
    // Single-digit day, hour, minute and second show the padding to two digits: 5 becomes 05.
    const QDateTime when(QDate(2026, 12, 5), QTime(6, 7, 8));
    EXPECT_EQ(LogDateText(when.date()), QStringLiteral("05.12.2026"));
    EXPECT_EQ(LogTimeText(when.time()), QStringLiteral("06:07:08"));
    EXPECT_EQ(FileNameStamp(when), QStringLiteral("05.12.2026_06_07_08"));
}

TEST_F(Log, FileComesWithTheFirstLine)
{
    MsgRecorder recorder;
    StartLog();
    ASSERT_TRUE(LogOpen());
    // A second start with nothing written in between must not leave a file either.
    StartLog();
    EXPECT_TRUE(QFileInfo(logFolder()).isDir());
    EXPECT_TRUE(logFiles().isEmpty());
    WriteLog(QStringLiteral("one"));
    WriteLog(QStringLiteral("two"));
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_EQ(logText(logFiles()[0]).count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(recorder.shown().isEmpty());
}

TEST_F(Log, EveryRunWritesItsOwnFile)
{
    StartLog();
    WriteLog(QStringLiteral("run one"));
    StartLog();
    WriteLog(QStringLiteral("run two"));

    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    const QString a = logText(files[0]), b = logText(files[1]);
    // The files are sorted by name, which need not follow the order of the runs. EXPECT_NE
    // therefore asks that exactly one of the two holds the text, whichever it is.
    EXPECT_NE(a.contains(QStringLiteral("run one")), b.contains(QStringLiteral("run one")));
    EXPECT_NE(a.contains(QStringLiteral("run two")), b.contains(QStringLiteral("run two")));
    EXPECT_EQ(a.count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(b.count(QStringLiteral("\r\n")), 1);
}

// The data folder is in the way as a file: no folder can be made there,
// whoever runs the test.
TEST_F(Log, FoldersThatCannotBeMadeMeanNoLog)
{
    ASSERT_TRUE(QDir().mkpath(appData()));
    QFile blocker(appData() + QStringLiteral("/Orvanex"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MsgRecorder recorder;
    StartLog();
    EXPECT_FALSE(LogOpen());
    WriteLog(QStringLiteral("lost"));
    WriteLogCode(QLatin1Char('E'), QStringLiteral("lost"));
    // One message comes from the failed start; the two writes after it add none.
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Error start log")});
    EXPECT_EQ(blocker.size(), 0);
}

// While it lives, this thread loses the superuser's right to pass over file
// modes, so that a folder's mode binds whoever runs the test.
class ModesBind
{
public:
    ModesBind()
    {
        // A zero pid in the header means the calling thread, and version 3 of the interface fills
        // two data elements. Both capabilities have numbers below 32, so their bits lie in the
        // first. Clearing just the effective set leaves the permitted set whole, which lets the
        // destructor raise them again.
        m_active = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct bound[2] = {m_saved[0], m_saved[1]};
        bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = m_active && ::syscall(SYS_capset, &m_header, bound) == 0;
    }
    ~ModesBind()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the saved capabilities a second time, perhaps while the other object
    // still needs them dropped.
    ModesBind(const ModesBind &) = delete;
    ModesBind &operator=(const ModesBind &) = delete;

    bool active() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

TEST_F(Log, ReadOnlyDataFolderMeansNoLog)
{
    const ModesBind modes;
    ASSERT_TRUE(modes.active()) << std::strerror(errno);
    const QString data = appData() + QStringLiteral("/Orvanex");
    ASSERT_TRUE(QDir().mkpath(data));
    // Read and execute let the test list the folder below, while the missing write permission
    // keeps new entries out.
    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));

    MsgRecorder recorder;
    StartLog();
    EXPECT_FALSE(LogOpen());
    WriteLog(QStringLiteral("lost"));
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Error start log")});
    EXPECT_TRUE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Gives write permission back before the fixture's TearDown.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A full disk, made with the file-size limit: the failing line is reported,
// lost, and the next line is written again.
TEST_F(Log, FailedWriteIsReportedAndLaterLinesAreTried)
{
    StartLog();
    ASSERT_TRUE(LogOpen());
    WriteLog(QStringLiteral("one"));
    const QString name = logFiles().value(0);
    const qint64 size = QFileInfo(logFolder() + QLatin1Char('/') + name).size();

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write past the
    // limit fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old;
    // The limit equals the present size, so not one more byte fits, and the next line would need
    // 25: 10 for the date, 8 for the time, 2 spaces, 3 letters and CR LF. The hard limit stays as
    // it was, so the soft one can be raised again.
    full.rlim_cur = rlim_t(size);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    MsgRecorder recorder;
    WriteLog(QStringLiteral("two"));
    // The limit holds for every file the process writes, so it is lifted before the checks and
    // before the next line.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Ошибка записи log файла!!!")});
    WriteLog(QStringLiteral("three"));
    // Still one message: the line after the failure was written without a new report.
    EXPECT_EQ(recorder.shown().size(), 1);
    const QString text = logText(name);
    EXPECT_TRUE(text.contains(QStringLiteral(" one\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("two")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" three\r\n")));
}

} // namespace
