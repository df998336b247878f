/*
 * Turns metafile bytes into a few countable facts by way of an external program: the bytes go to a
 * temporary file, the tool converts it, and the SVG is scanned for polygons and texts. The files
 * disappear with the temporary directory on return.
 */
#pragma once

// libwmf's wmf2svg, an independent reader of the metafiles we write.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace picture {

struct Svg
{
    // ToSvg adds to both members without clearing them, so pass it a fresh Svg.
    int polygons = 0;
    QStringList texts; // non-blank, in order
};

// Converts with wmf2svg. False with why "skip" when the tool is not
// installed, else with what went wrong.
inline bool ToSvg(const QByteArray &wmf, Svg &svg, QString &why)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    if (tool.isEmpty()) {
        why = QStringLiteral("skip");
        return false;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("picture.wmf"));
    const QString out = dir.filePath(QStringLiteral("picture.svg"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(wmf) != wmf.size()) {
        why = file.errorString();
        return false;
    }
    // Closing flushes the bytes to disk before the tool reads them.
    file.close();
    QProcess process;
    process.start(tool, {QStringLiteral("-o"), out, in});
    // A tool that fails to start or runs past a minute ends here too.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = QStringLiteral("wmf2svg failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const QByteArray errors = process.readAllStandardError();
    // Errors printed by the tool count as failure even when its exit code is 0.
    if (errors.contains("ERROR")) {
        why = QString::fromUtf8(errors);
        return false;
    }
    QFile result(out);
    if (!result.open(QIODevice::ReadOnly)) {
        why = result.errorString();
        return false;
    }
    QXmlStreamReader xml(result.readAll());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"polygon") {
            ++svg.polygons;
        } else if (xml.name() == u"text") {
            const QString text = xml.readElementText().trimmed();
            if (!text.isEmpty())
                svg.texts.append(text);
        }
    }
    // A parse error also ends the loop above, so a broken SVG must be told from a finished one
    // here.
    if (xml.hasError()) {
        why = xml.errorString();
        return false;
    }
    return true;
}

} // namespace picture
