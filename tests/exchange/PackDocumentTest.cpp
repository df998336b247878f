/*
 * Checks the package's XML tree, PackNode, against Qt's own XML reader and writer, and the
 * conversion of attribute texts to typed values. For reading, a tree is flattened to a list of
 * element names and "name=value" texts and compared with the list QXmlStreamReader gives for the
 * same bytes. For writing, the bytes of WritePackXml are compared with those QXmlStreamWriter
 * makes from the same tree. The other tests edit one node directly and run PackReadValue over a
 * table of texts.
 */
#include "exchange/PackDocument.h"
#include "exchange/PackFormat.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>

using namespace exchange;

namespace {

// Every element's name and attributes in document order, "name=value".
QStringList flatten(const PackNode &node)
{
    // The name goes in even when the element has no attributes, so a lost or extra empty element
    // still shows up as a difference.
    QStringList out{node.name};
    // pos is the cursor that nextAttr moves on. It starts at 0 and must not be touched between the
    // calls, since it is what remembers the next attribute.
    qsizetype pos = 0;
    QByteArrayView name, value;
    while (node.nextAttr(pos, name, value))
        out << QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(value);
    for (const PackNode &child : node.children)
        out << flatten(child);
    return out;
}

// The same as Qt's own reader gives it.
QStringList flattenWithQt(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    // Start tags come in document order, a parent before its children, which is also the order
    // flatten's recursion gives. Text, comments, instructions and CDATA sections are passed over,
    // so markup inside them must not turn up in the other list either.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            out << reader.name().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                out << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
        }
    // A document that is not well formed ends the loop early with a short list. This check tells a
    // mistake in the test's own XML from a real difference between the readers.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

// The node as Qt's own writer writes it.
void writeWithQt(QXmlStreamWriter &xml, const PackNode &node)
{
    xml.writeStartElement(node.name);
    qsizetype pos = 0;
    QByteArrayView name, value;
    // Attributes have to be written before the first child is started: QXmlStreamWriter takes them
    // only while the start tag is still open.
    while (node.nextAttr(pos, name, value))
        xml.writeAttribute(QString::fromUtf8(name), QString::fromUtf8(value));
    for (const PackNode &child : node.children)
        writeWithQt(xml, child);
    xml.writeEndElement();
}

QByteArray writtenWithQt(const PackNode &root)
{
    // The declaration is put in by hand, as writeStartDocument is not called. The buffer is opened
    // with Append so that the elements follow it; otherwise writing would begin at offset 0 and
    // the declaration would be lost.
    QByteArray out("<?xml version=\"1.0\"?>");
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buffer);
    writeWithQt(xml, root);
    xml.writeEndDocument();
    return out;
}

} // namespace

// Each document is checked twice: the tree read from the source bytes against Qt's list, then the
// tree read back from WritePackXml against the first one. The second pass catches a value that is
// read correctly but escaped wrongly when written.
TEST(PackDocument, ReadsEveryAttributeAsQtsReaderDoes)
{
    // Letters of two bytes make the count of characters differ from the count of bytes: 70 letters
    // and 20000 x's are 20070 characters but 20140 bytes in UTF-8. With the values of 127 and 128
    // bytes below, this one covers the third size of length.
    const QByteArray longValue = QByteArray("д").repeated(70) + QByteArray("x").repeated(20000);
    const QByteArray documents[] = {
        // Names of the format, names it does not have, names close to its own, and their cases.
        "<r><zakaz docnum=\"15\" na=\"1\" namex=\"2\" INN=\"3\" inn=\"4\" Заказ=\"6\"/></r>",
        // Escapes, character references and white space inside values, either quote.
        "<r><a prim=\"a&amp;b &lt;c&gt; &quot;d&quot; &#13;&#10;e&#x41;\" komment='one \"two\"' name=\"t\tab\nline\r\nend\"/></r>",
        // Comments, instructions and sections between elements; empty values and elements.
        "<?xml version=\"1.0\"?><!-- <x a=\"1\"/> --><r><?pi <b c=\"2\"?><![CDATA[<d e=\"3\"/>]]><a kol=\"\"/>"
        "<b/>text &amp; more<c w=\"1\" h=\"2\"></c></r>",
        // Values of every length the block's lengths take: one, two and three bytes of length.
        "<r><a params=\"" + QByteArray("p").repeated(127) + "\" scheme=\"" + QByteArray("q").repeated(128) +
            "\" name=\"" + longValue + "\"/></r>",
        // A document in another encoding.
        QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r name=\"\xc7\xe0\xea\xe0\xe7\"/>"),
    };
    for (const QByteArray &xml : documents) {
        const PackNode root = ReadPackXml(xml);
        const QStringList read = flatten(root);
        EXPECT_EQ(read, flattenWithQt(xml)) << xml.left(80).toStdString();
        // And the same once written and read again.
        EXPECT_EQ(flatten(ReadPackXml(WritePackXml(root))), read) << xml.left(80).toStdString();
    }
}

// Both sides work from the same tree, so the comparison covers escaping, the order of attributes
// and the form of empty elements, byte by byte.
TEST(PackDocument, WritesWhatQtsWriterWrites)
{
    // Holds U+0000 to U+007F, control characters that XML does not allow among them. The expected
    // bytes come from Qt's writer, so whatever it does with such characters is the rule here.
    QString everyCharacter;
    for (char16_t c = 0; c < 0x80; ++c)
        everyCharacter += QChar(c);
    const QString values[] = {
        everyCharacter,
        QStringLiteral("первая строка\r\nвторая <&\"> строка\t'"),
        QString(),
        QStringLiteral("не символы XML: ") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral(" и \u00A0, \u2028, \U0001F600"),
        QString(200, QLatin1Char('&')),
    };
    PackNode root(PackRootName());
    PackNode &paket = root.add(QStringLiteral("paket"));
    paket.append(QLatin1String("id_doc"), QStringLiteral("7"));
    for (const QString &value : values) {
        // Each record is filled before the next one is added to paket, so the reference is not
        // used after its siblings' container has changed.
        PackNode &record = paket.add(QStringLiteral("record"));
        // The same value is stored under an ASCII name given as QLatin1String and under a Cyrillic
        // name given as QString.
        record.append(QLatin1String("komment"), value);
        record.append(QStringLiteral("своё"), value);
        record.add(QStringLiteral("пусто"));
    }
    paket.add(QStringLiteral("materials"));
    EXPECT_EQ(WritePackXml(root), writtenWithQt(root));
}

// A missing attribute is told from an empty one by null against empty: raw for prim is null, raw
// for komment is empty but not null. The copy is taken before the edits and must still flatten to
// the old values after them.
TEST(PackDocument, NodeKeepsItsAttributesInOrderAndCopiesApart)
{
    PackNode node(QStringLiteral("zakaz"));
    node.append(QLatin1String("docnum"), QStringLiteral("15"));
    node.append(QStringLiteral("своё"), QStringLiteral("значение"));
    node.append(QLatin1String("komment"), QString());
    node.append(QLatin1String("depno"), QByteArrayView("3"));
    EXPECT_EQ(node.attrCount(), 4);
    EXPECT_TRUE(node.raw(u"komment").isEmpty());
    EXPECT_FALSE(node.raw(u"komment").isNull()) << "an empty value is there";
    EXPECT_TRUE(node.raw(u"prim").isNull());
    EXPECT_FALSE(node.has(u"prim"));
    EXPECT_EQ(node.value(QStringLiteral("своё")), QStringLiteral("значение"));

    const PackNode copy = node;
    // Replacing keeps the place, also when the value's length takes more bytes.
    node.set(u"docnum", QString(300, QLatin1Char('9')));
    node.set(QStringLiteral("своё"), QStringLiteral("другое"));
    // The node has no prim yet, so set adds it at the end, after depno, while the two names
    // replaced above stay first and second.
    node.set(u"prim", QStringLiteral("новое"));
    EXPECT_EQ(flatten(node), (QStringList{QStringLiteral("zakaz"), QStringLiteral("docnum=") + QString(300, QLatin1Char('9')),
                                          QStringLiteral("своё=другое"), QStringLiteral("komment="),
                                          QStringLiteral("depno=3"), QStringLiteral("prim=новое")}));
    EXPECT_EQ(flatten(copy), (QStringList{QStringLiteral("zakaz"), QStringLiteral("docnum=15"), QStringLiteral("своё=значение"),
                                          QStringLiteral("komment="), QStringLiteral("depno=3")}));
}

// The import's readers of attribute texts: what the format's tolerant rules
// make of each text, ordinary or not.
TEST(PackDocument, ValuesAreReadByTheirKind)
{
    struct Case
    {
        PackKind kind;
        const char *text; // null: the attribute is missing
        // The type and the null state count as well as the value: an int 0 and a null int are
        // different results, so "x" and " " differ for IntText.
        QVariant expected;
        bool refused = false;
    };
    // Int turns a text it cannot read into 0: 2147483648 is one above the largest int and gives 0,
    // as "12.5" does. GeomInt takes empty text as 0 but refuses "4x". Float takes a comma for the
    // decimal point, so " 12,5 " is 12.5, yet refuses "1,234.5" with both signs. A date needs two
    // digits for day and month and a day that exists: 29.02.2024 passes, 29.02.2026 does not.
    const Case cases[] = {
        {PackKind::Int, "12", 12},
        {PackKind::Int, " -7\t", -7},
        {PackKind::Int, "+5", 5},
        {PackKind::Int, "0012", 12},
        {PackKind::Int, "2147483647", 2147483647},
        {PackKind::Int, "2147483648", 0},
        {PackKind::Int, "12.5", 0},
        {PackKind::Int, "\u00a012\u00a0", 12},
        {PackKind::Int, "", 0},
        {PackKind::Int, nullptr, 0},
        {PackKind::GeomInt, "-40", -40},
        {PackKind::GeomInt, "", 0},
        {PackKind::GeomInt, "4x", {}, true},
        {PackKind::Float, "1000.5", 1000.5},
        {PackKind::Float, " 12,5 ", 12.5},
        {PackKind::Float, "-0.1", -0.1},
        {PackKind::Float, "0.1000000000000000055511151231257827", 0.1},
        {PackKind::Float, "1e3", 1000.0},
        {PackKind::Float, ".5", 0.5},
        {PackKind::Float, "5.", 5.0},
        {PackKind::Float, "1,234.5", {}, true},
        {PackKind::Float, "1000.5.1x", {}, true},
        {PackKind::Float, "inf", {}, true},
        {PackKind::Float, "-", {}, true},
        {PackKind::Float, nullptr, 0.0},
        {PackKind::Date, "29.02.2024", QDate(2024, 2, 29)},
        {PackKind::Date, "29.02.2026", {}, true},
        {PackKind::Date, "2.3.2026", {}, true},
        {PackKind::Date, "02.03.0000", {}, true},
        {PackKind::Date, "", {}, true},
        {PackKind::OptDate, "0:00:00", QVariant(QMetaType(QMetaType::QDate))},
        {PackKind::OptDate, "01.12.1999", QDate(1999, 12, 1)},
        {PackKind::IntText, " ", QVariant(QMetaType(QMetaType::Int))},
        {PackKind::IntText, "x", 0},
        {PackKind::IntText, "42", 42},
        {PackKind::Text, "слово", QStringLiteral("слово")},
        {PackKind::Text, nullptr, QVariant(QMetaType(QMetaType::QString))},
        {PackKind::TextOrEmpty, nullptr, QStringLiteral("")},
        {PackKind::Flag, nullptr, QStringLiteral("F")},
        {PackKind::Blob, "AQID", QByteArray("\x01\x02\x03")},
        {PackKind::Blob, nullptr, QByteArray("")},
        {PackKind::OptBlob, "AQI", {}, true},
    };
    for (const Case &c : cases) {
        PackNode node(QStringLiteral("record"));
        if (c.text)
            node.append(QLatin1String("v"), QString::fromUtf8(c.text));
        const PackField field{"v", "V", c.kind};
        const std::string what = std::to_string(int(c.kind)) + " \"" + (c.text ? c.text : "(none)") + "\"";
        if (c.refused) {
            EXPECT_THROW(PackReadValue(node, field), PackError) << what;
            continue;
        }
        const QVariant v = PackReadValue(node, field);
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << what;
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << what;
        // Doubles are compared exactly: the long text beginning 0.10000000000000000555 has to give
        // the very double that 0.1 is, not one close to it.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << what;
        else
            EXPECT_EQ(v, c.expected) << what;
    }
}
