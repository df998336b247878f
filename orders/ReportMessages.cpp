#include "orders/ReportMessages.h"

#include "core/Log.h"
#include "core/Messages.h"
#include "core/forms/MTranslate.h"
#include "platform/report/ReportTexts.h"
#include "platform/text/Cp1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

MsgId messageOf(report::Text id)
{
    switch (id) {
#define REPORT_TEXT(id, text)                                                                                          \
    case report::Text::id:                                                                                             \
        return MsgId::Report##id;
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
    }
    return MsgId::ReportDatasetFailed;
}

struct NamedText
{
    const char *name;
    report::Text id;
};

constexpr NamedText ReportTextNames[] = {
#define REPORT_TEXT(id, text) {#id, report::Text::id},
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
};

const QString ResourceSection = QStringLiteral("REPORT");

// The numbered places a text fills, each once, in order of their numbers.
QStringList places(const QString &text)
{
    static const QRegularExpression place(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto it = place.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The resource file holds a few kilobytes of texts; one past this bound is
// no resource file and is not read (it would be read at every start).
constexpr qint64 MaxResourceBytes = qint64(4) << 20;

// The resource file's bytes, none when there is no file or it is refused:
// past the bound (at most the bound and one byte are read to tell) or
// holding a NUL, which no text has.
QByteArray resourceBytes(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MaxResourceBytes + 1);
    if (bytes.size() > MaxResourceBytes) {
        WriteLog(msgFormat(MsgId::ReportResourceTooLarge, fileName, MaxResourceBytes));
        return {};
    }
    if (bytes.contains('\0')) {
        WriteLog(msgFormat(MsgId::ReportResourceHasNul, fileName));
        return {};
    }
    return bytes;
}

// The usable texts of the resource file by report text. The file has the
// translation file's form, and only the lines of the section "REPORT" count,
// in file order.
QHash<int, QString> readResources(const QString &fileName)
{
    QHash<QString, report::Text> byName;
    for (const NamedText &t : ReportTextNames)
        byName.insert(QString::fromLatin1(t.name).toUpper(), t.id);
    QHash<int, QString> texts;
    const QString content = cp1251::decode(resourceBytes(fileName));
    const auto line = [&](QStringView text) {
        // section|key|text, the text running to the line's end, further bars and all
        const qsizetype bar = text.indexOf(u'|');
        const qsizetype bar2 = bar < 0 ? -1 : text.indexOf(u'|', bar + 1);
        if (bar2 < 0 || text.left(bar) != ResourceSection)
            return;
        const auto found = byName.constFind(text.mid(bar + 1, bar2 - bar - 1).trimmed().toString().toUpper());
        if (found == byName.constEnd() || texts.contains(int(found.value())))
            return;
        const QString entry = NumberedPlaces(text.mid(bar2 + 1).toString());
        if (!entry.trimmed().isEmpty() && places(entry) == places(report::defaultReportText(found.value())))
            texts.insert(int(found.value()), entry);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        line(QStringView(content).mid(start, i - start));
        if (c == u'\r' && i + 1 < content.size() && content.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < content.size())
        line(QStringView(content).mid(start));
    return texts;
}

} // namespace

QString ReportResourceFileName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return QCoreApplication::applicationDirPath() + u'/' + program.completeBaseName() + QStringLiteral(".frc");
}

QString NumberedPlaces(const QString &message)
{
    QString out;
    out.reserve(message.size() + 8);
    int place = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar next = i + 1 < message.size() ? message.at(i + 1) : QChar();
        if (message.at(i) == QLatin1Char('%') && (next == QLatin1Char('s') || next == QLatin1Char('d'))) {
            out += QLatin1Char('%') + QString::number(++place);
            ++i;
        } else {
            out += message.at(i);
        }
    }
    return out;
}

void InstallReportTexts(const QString &resourceFile)
{
    const QHash<int, QString> resources = CaptureMode() ? QHash<int, QString>() : readResources(resourceFile);
    // The message table is read at each use: the translation may change it after this.
    report::setReportTexts([resources](report::Text id) {
        const auto found = resources.constFind(int(id));
        return found != resources.constEnd() ? found.value() : NumberedPlaces(msg(messageOf(id)));
    });
}
