#include "core/Log.h"

#include "core/Folders.h"
#include "core/MsgBox.h"
#include "platform/text/Cp1251.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<QFile> &logFile()
{
    static std::unique_ptr<QFile> file;
    return file;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("Cannot create %1").arg(path).toStdString());
}

// The locale's long time format without its time zone, which the log never
// showed.
QString longTimeFormat(const QLocale &locale)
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

QByteArray toCp1251(const QString &text)
{
    QByteArray bytes = cp1251::encode(text);
    // Characters outside the code page come out as SUB; '?' reads better.
    bytes.replace('\x1a', '?');
    return bytes;
}

void writeLine(const QString &line)
{
    QFile &file = *logFile();
    const QByteArray bytes = toCp1251(line) + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        ShowMessage(QStringLiteral("Ошибка записи log файла!!!"));
}

QString stamp(const QDateTime &now, const QLocale &locale, const QString &code)
{
    return locale.toString(now.date(), QLocale::ShortFormat) + code + QLatin1Char(' ') +
           locale.toString(now.time(), longTimeFormat(locale)) + QLatin1Char(' ');
}

} // namespace

void StartLog()
{
    logFile().reset();
    try {
        const QString dataFolder = GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex");
        makeFolder(dataFolder);
        const QString logFolder = dataFolder + QStringLiteral("/LOG");
        makeFolder(logFolder);
        const QString name = CreateUniqueTempFile(logFolder, QStringLiteral("ZB4"));
        if (name.isEmpty())
            throw std::runtime_error("Cannot create a log file");
        // Unbuffered: a line that fails is not written again with the next one.
        auto file = std::make_unique<QFile>(name);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            throw std::runtime_error(file->errorString().toStdString());
        logFile() = std::move(file);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Error start log"));
    }
}

void WriteLog(const QString &message)
{
    if (!LogOpen())
        return;
    const QLocale locale;
    writeLine(stamp(QDateTime::currentDateTime(), locale, QString()) + message);
}

void WriteLogCode(QChar code, const QString &message)
{
    if (!LogOpen())
        return;
    const QLocale locale;
    writeLine(stamp(QDateTime::currentDateTime(), locale, QStringLiteral(" :%1:").arg(code)) + message);
}

bool LogOpen()
{
    return logFile() != nullptr;
}
