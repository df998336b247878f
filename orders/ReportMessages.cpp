#include "orders/ReportMessages.h"

#include "core/Messages.h"
#include "core/forms/MTranslate.h"
#include "platform/report/ReportTexts.h"

#include <QCoreApplication>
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

// The usable texts of the resource file by report text.
QHash<int, QString> readResources(const QString &fileName)
{
    QHash<QString, report::Text> byName;
    for (const NamedText &t : ReportTextNames)
        byName.insert(QString::fromLatin1(t.name).toUpper(), t.id);
    QHash<int, QString> texts;
    for (const TLangSection &section : ReadLangFile(fileName)) {
        if (section.name != ResourceSection)
            continue;
        for (const TLangEntry &entry : section.entries) {
            const auto found = byName.constFind(entry.key.trimmed().toUpper());
            if (found == byName.constEnd() || texts.contains(int(found.value())))
                continue;
            const QString text = NumberedPlaces(entry.text);
            if (!text.trimmed().isEmpty() && places(text) == places(report::defaultReportText(found.value())))
                texts.insert(int(found.value()), text);
        }
    }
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
