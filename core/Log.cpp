#include "core/Log.h"

#include "platform/file/PrivateFile.h"
#include "core/Folders.h"
#include "core/MsgBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <memory>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

namespace {

// The log of this run. Its file is made with the first line, so that a
// start with nothing to tell (a second copy turned away, too) leaves no
// empty file behind, however it ends.
struct RunLog
{
    QString folder; // empty while there is no log
    std::unique_ptr<QFile> file;
};

RunLog &runLog()
{
    static RunLog log;
    return log;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("Cannot create %1").arg(path).toStdString());
}

} // namespace

QString LongTimeFormat(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result.append(c);
    }
    return result.simplified();
}

namespace {

// Unbuffered: a line that fails is not written again with the next one.
std::unique_ptr<QFile> openLogFile(const QString &folder)
{
    const QString name = CreateUniqueTempFile(folder, QStringLiteral("ZB4"));
    if (name.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(name);
    if (!privatefile::Open(*file, QIODevice::Append | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

void writeLine(const QString &line)
{
    // The program's own readers beside its thread log too.
    static std::mutex mutex;
    // The system's own encoding, which on Linux is UTF-8.
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    bool written = false;
    {
        const std::lock_guard lock(mutex);
        RunLog &log = runLog();
        if (!log.file)
            log.file = openLogFile(log.folder);
        written = log.file && log.file->write(bytes) == bytes.size() && log.file->flush();
    }
    const QCoreApplication *app = QCoreApplication::instance();
    if (!written && (!app || QThread::currentThread() == app->thread()))
        ShowMessage(QStringLiteral("Ошибка записи log файла!!!"));
}

QString stamp(const QDateTime &now, const QString &code)
{
    return LogDateText(now.date()) + code + QLatin1Char(' ') + LogTimeText(now.time()) + QLatin1Char(' ');
}

// Every line of the file ends with CR LF, those inside a message too.
QString withCrLf(QString message)
{
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

void StartLog()
{
    runLog() = RunLog();
    try {
        const QString dataFolder = GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex");
        makeFolder(dataFolder);
        const QString logFolder = dataFolder + QStringLiteral("/LOG");
        makeFolder(logFolder);
        if (::access(QFile::encodeName(logFolder).constData(), W_OK | X_OK) != 0)
            throw std::runtime_error(QStringLiteral("Cannot write to %1").arg(logFolder).toStdString());
        runLog().folder = logFolder;
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error start log"));
    }
}

void WriteLog(const QString &message)
{
    if (!LogOpen())
        return;
    writeLine(stamp(QDateTime::currentDateTime(), QString()) + withCrLf(message));
}

void WriteLogCode(QChar code, const QString &message)
{
    if (!LogOpen())
        return;
    writeLine(stamp(QDateTime::currentDateTime(), QStringLiteral(" :%1:").arg(code)) + withCrLf(message));
}

QString LogDateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString LogTimeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString FileNameStamp(const QDateTime &when)
{
    return LogDateText(when.date()) + QLatin1Char('_') + LogTimeText(when.time()).replace(QLatin1Char(':'), QLatin1Char('_'));
}

bool LogOpen()
{
    return !runLog().folder.isEmpty();
}
