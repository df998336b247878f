#include "exchange/PackArchive.h"
#include "exchange/PackDocument.h"
#include "exchange/PackFormat.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads arbitrary bytes as an order package archive, or, when they are no
// zip, as its document, and reads every attribute of every element by the
// kind the import reads it with. A refusal is a PackError; a crash, a
// sanitizer report, a leak, a hang or any other exception is a fault. So is
// a document read otherwise than Qt's own reader reads it, or one that does
// not read back the same once written.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

namespace {

using namespace exchange;

std::span<const PackField> fieldsOf(const QString &element, const QString &parent)
{
    if (element == QLatin1String("zakaz"))
        return ZakazFields();
    if (element == QLatin1String("izd"))
        return IzdFields();
    if (element == QLatin1String("pred"))
        return PredFields();
    if (element != QLatin1String("record"))
        return {};
    if (parent == QLatin1String("cons"))
        return ConsFields();
    if (parent == QLatin1String("elem"))
        return ElemFields();
    if (parent == QLatin1String("detals"))
        return DetalFields();
    if (parent == QLatin1String("aks"))
        return AksFields();
    if (parent == QLatin1String("job"))
        return JobFields();
    if (parent == QLatin1String("plat"))
        return PlatFields();
    return {};
}

void readAll(const PackNode &node, const QString &parent)
{
    for (const PackField &field : fieldsOf(node.name, parent)) {
        try {
            PackReadValue(node, field);
        } catch (const PackError &) {
        }
    }
    for (const PackNode &child : node.children)
        readAll(child, node.name);
}

// Every element's name and attributes, in document order, as text.
void flatten(const PackNode &node, QStringList &out)
{
    out << node.name;
    qsizetype pos = 0;
    QByteArrayView name, value;
    while (node.nextAttr(pos, name, value))
        out << QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(value);
    for (const PackNode &child : node.children)
        flatten(child, out);
}

// The same as Qt's reader gives it, for a document the package reader took.
// The package keeps its texts in UTF-8, where a lone surrogate of a UTF-16
// document becomes the replacement character.
QStringList flattenWithQt(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    const auto kept = [](QStringView text) { return QString::fromUtf8(text.toUtf8()); };
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            out << kept(reader.name());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                out << kept(a.qualifiedName()) + QLatin1Char('=') + kept(a.value());
        }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        std::vector<PackXmlEntry> entries;
        if (bytes.startsWith("PK"))
            entries = UnpackPackXml(bytes, QStringLiteral("kodname1"));
        else
            entries.push_back({QStringLiteral("p.xml"), bytes});
        for (const PackXmlEntry &entry : entries) {
            PackNode root = ReadPackXml(entry.xml);
            readAll(root, {});
            QStringList read;
            flatten(root, read);
            if (read != flattenWithQt(entry.xml))
                __builtin_trap();
            // What a written document reads back as must be what was read.
            QStringList again;
            flatten(ReadPackXml(WritePackXml(root)), again);
            if (again != read)
                __builtin_trap();
        }
    } catch (const PackError &) {
    }
    return 0;
}
