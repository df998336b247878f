#include "platform/guard/XmlGuard.h"
#include "platform/guard/ZipGuard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// The classic entity bomb, small enough to write and large once expanded.
QByteArray entityBomb()
{
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><r>";
    for (int i = 0; i < 1000; ++i)
        xml += "<v a=\"&e;\"/>";
    return xml + "</r>";
}

QByteArray zipOf(const QByteArray &content, const char *password = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    QuaZipFile entry(&zip);
    EXPECT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo("a.xml"), password, 0, Z_DEFLATED, 9));
    entry.write(content);
    entry.close();
    zip.close();
    return bytes;
}

zipguard::Result unzip(QByteArray zipBytes, const zipguard::Limits &limits, QByteArray &out,
                       const QByteArray &password = {})
{
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !zip.goToFirstFile())
        return zipguard::Result::Damaged;
    return zipguard::ReadCurrent(zip, password, limits, out);
}

QByteArray deflated(const QByteArray &plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
              uLong(plain.size()), 9);
    out.resize(int(size));
    return out;
}

} // namespace

TEST(XmlGuard, RefusesADtdBeforeAnEntityIsExpanded)
{
    xmlguard::Reader reader(entityBomb(), 1 << 20);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_EQ(reader.refusal(), xmlguard::Refusal::Dtd);
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(reader.tokenType(), xmlguard::Reader::Invalid);
    EXPECT_LT(reader.chars(), 100);
    EXPECT_EQ(xmlguard::Scan(entityBomb(), 1 << 20), xmlguard::Refusal::Dtd);
}

TEST(XmlGuard, BoundsTheCharactersOfTextAttributesCommentsAndInstructions)
{
    const QByteArray x(5000, 'x');
    for (const QByteArray &xml : {"<r><v>" + x + "</v></r>", "<r><v a=\"" + x + "\"/></r>",
                                  "<r><!--" + x + "--></r>", "<r><?pi " + x + "?></r>"}) {
        SCOPED_TRACE(xml.left(10).toStdString());
        // Streamed, the bound counts what the document holds, not its length:
        // blanks inside a tag are longer than any bound here and hold nothing.
        QByteArray padded = xml;
        padded.replace("<r>", "<r" + QByteArray(7000, ' ') + ">");
        for (const qint64 bound : {4000, 6000}) {
            QBuffer device;
            device.setData(padded);
            device.open(QIODevice::ReadOnly);
            xmlguard::Reader streamed(&device, bound);
            xmlguard::Reader fed(bound);
            fed.addData(padded);
            for (xmlguard::Reader *reader : {&streamed, &fed}) {
                while (!reader->atEnd())
                    reader->readNext();
                EXPECT_EQ(reader->refusal(), bound == 4000 ? xmlguard::Refusal::TooLarge : xmlguard::Refusal::None);
            }
        }
        EXPECT_EQ(xmlguard::Scan(xml, 4000), xmlguard::Refusal::TooLarge);
        EXPECT_EQ(xmlguard::Scan(xml, 6000), xmlguard::Refusal::None);
    }
}

// A document handed over whole is refused by its length before the parser
// sees a byte of it; the walks built on readNext() stop at a refusal too.
TEST(XmlGuard, ADocumentGivenWholePastTheBoundIsRefusedAtOnce)
{
    const QByteArray xml = "<r>" + QByteArray("<a/>").repeated(1000) + "</r>";
    xmlguard::Reader bytes(xml, xml.size() - 1);
    xmlguard::Reader text(QString::fromLatin1(xml), xml.size() - 1);
    for (xmlguard::Reader *reader : {&bytes, &text}) {
        EXPECT_FALSE(reader->readNextStartElement());
        EXPECT_EQ(reader->refusal(), xmlguard::Refusal::TooLarge);
        EXPECT_EQ(reader->chars(), 0);
    }
    xmlguard::Reader exact(xml, xml.size());
    ASSERT_TRUE(exact.readNextStartElement());
    int children = 0;
    while (exact.readNextStartElement()) {
        ++children;
        exact.skipCurrentElement();
    }
    EXPECT_EQ(children, 1000);
    EXPECT_FALSE(exact.hasError());

    xmlguard::Reader skipped(50);
    skipped.addData("<r><a><b>" + QByteArray(100, 'x') + "</b></a></r>");
    ASSERT_TRUE(skipped.readNextStartElement());
    ASSERT_TRUE(skipped.readNextStartElement());
    skipped.skipCurrentElement();
    EXPECT_EQ(skipped.refusal(), xmlguard::Refusal::TooLarge);
    EXPECT_FALSE(skipped.readNextStartElement());
}

namespace {

// A device that counts what the reader took from it.
class CountingBuffer : public QBuffer
{
public:
    qint64 taken = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        taken += qMax<qint64>(n, 0);
        return n;
    }
};

QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return encoder(text);
}

} // namespace

// The declaration is refused from the bytes, before the parser reads its
// internal subset: whole input at construction, fed input at the chunk that
// holds it, a device at the first chunk, whatever encoding the reader
// would decode the document in.
TEST(XmlGuard, RefusesADtdBeforeTheParserReadsIt)
{
    const QByteArray subset = "<!ENTITY big \"" + QByteArray(4 << 20, 'x') + "\">";
    const QString doc = QStringLiteral("<!DOCTYPE r [") + QString::fromLatin1(subset) + QStringLiteral("]><r/>");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    std::vector<Case> cases{
        {"utf-8", doc.toUtf8()},
        {"utf-8 bom", "\xEF\xBB\xBF" + doc.toUtf8()},
        {"declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doc.toUtf8()},
        {"after comments and instructions",
         "<?xml version='1.0'?><!-- <r/> - -> --><?pi <r/> ?>\n<!---->" + doc.toUtf8()},
        {"windows-1251",
         encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><!-- Заказ -->") + doc,
                 "windows-1251")},
        {"utf-16le bom", encoded(QChar(0xFEFF) + doc, "UTF-16LE")},
        {"utf-16be bom", encoded(QChar(0xFEFF) + doc, "UTF-16BE")},
        {"utf-16le", encoded(doc, "UTF-16LE")},
        {"utf-16be", encoded(doc, "UTF-16BE")},
        {"utf-32le", encoded(doc, "UTF-32LE")},
        {"utf-32be bom", encoded(QChar(0xFEFF) + doc, "UTF-32BE")},
    };
    // Where Qt decodes a declared encoding in which '<' is not its ASCII byte,
    // the guard reads the document as Qt would.
    if (QStringDecoder("UTF-7").isValid())
        cases.push_back({"utf-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-!DOCTYPE r +AFs-" + subset +
                                      "+AF0APgA8-r/+AD4-"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        xmlguard::Reader whole(c.bytes, 64 << 20);
        EXPECT_EQ(whole.refusal(), xmlguard::Refusal::Dtd);
        EXPECT_EQ(whole.readNext(), xmlguard::Reader::Invalid);

        CountingBuffer device;
        device.setData(c.bytes);
        device.open(QIODevice::ReadOnly);
        xmlguard::Reader streamed(&device, 64 << 20);
        while (!streamed.atEnd())
            streamed.readNext();
        EXPECT_EQ(streamed.refusal(), xmlguard::Refusal::Dtd);
        EXPECT_LE(device.taken, 64 * 1024);

        // Fed in small pieces, the declaration split anywhere.
        xmlguard::Reader fed(64 << 20);
        qsizetype at = 0;
        for (; at < c.bytes.size() && fed.refusal() == xmlguard::Refusal::None; at += 3) {
            fed.addData(c.bytes.mid(at, 3));
            fed.readNext();
        }
        EXPECT_EQ(fed.refusal(), xmlguard::Refusal::Dtd);
        EXPECT_LT(at, 400);
    }
}

// Only a declaration in the prolog is one: the same words in a comment, in
// text, in an attribute or in a CDATA section are the document's content.
TEST(XmlGuard, ReadsTheWordsOfADtdWhereTheyAreContent)
{
    const QByteArray dtd = "<!DOCTYPE r [<!ENTITY e 'x'>]>";
    for (const QByteArray &xml :
         {"<?xml version=\"1.0\"?><!-- " + dtd + " --><r/>", "<?pi " + dtd + "?><r/>",
          "<r a=\"" + QByteArray(dtd).replace('<', ' ') + "\"><![CDATA[" + dtd + "]]></r>",
          "<r><!-- " + dtd + " --><![CDATA[" + dtd + "]]>text</r>"}) {
        SCOPED_TRACE(xml.toStdString());
        for (qsizetype piece : {1, 2, 5, 4096}) {
            xmlguard::Reader fed(1 << 20);
            for (qsizetype at = 0; at < xml.size(); at += piece)
                fed.addData(xml.mid(at, piece));
            while (!fed.atEnd())
                fed.readNext();
            EXPECT_EQ(fed.refusal(), xmlguard::Refusal::None);
            EXPECT_FALSE(fed.hasError()) << fed.errorString().toStdString();
        }
        EXPECT_EQ(xmlguard::Scan(xml, 1 << 20), xmlguard::Refusal::None);
    }
}

namespace {

// The program's sources: every folder of the tree but the tests, the
// benchmarks, build folders and hidden ones.
QStringList programSources()
{
    const QDir root(qEnvironmentVariable("ZB_SOURCE_DIR"));
    QStringList files;
    QStringList folders{root.absolutePath()};
    while (!folders.isEmpty()) {
        const QDir dir(folders.takeLast());
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString relative = root.relativeFilePath(entry.absoluteFilePath());
            if (entry.isDir()) {
                if (relative != u"tests" && relative != u"bench" && !entry.fileName().startsWith(u'.') &&
                    !QFileInfo::exists(entry.absoluteFilePath() + QStringLiteral("/CMakeCache.txt")))
                    folders << entry.absoluteFilePath();
            } else if (QStringList{"cpp", "h", "cc", "hpp"}.contains(entry.suffix())) {
                files << relative;
            }
        }
    }
    files.sort();
    return files;
}

} // namespace

// No code of the program reads XML but through the door: a reader that
// would parse without it (Qt's stream reader, a DOM parse, the old SAX
// classes) fails this test with its file's name.
TEST(XmlGuard, EveryReaderOfXmlGoesThroughTheDoor)
{
    static const QRegularExpression bypass(
        QStringLiteral("\\bQXmlStreamReader\\b|\\bsetContent\\s*\\(|\\bQXmlSimpleReader\\b|\\bQXmlInputSource\\b"));
    const QStringList door{QStringLiteral("platform/guard/XmlGuard.h"), QStringLiteral("platform/guard/XmlGuard.cpp")};
    const QStringList sources = programSources();
    QStringList throughTheDoor;
    QStringList bypassing;
    for (const QString &relative : sources) {
        QFile file(qEnvironmentVariable("ZB_SOURCE_DIR") + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        if (door.contains(relative))
            continue;
        if (const QRegularExpressionMatch m = bypass.match(text); m.hasMatch())
            bypassing << relative + QStringLiteral(": ") + m.captured();
        if (text.contains(u"xmlguard::Reader"))
            throughTheDoor << relative;
    }
    EXPECT_TRUE(bypassing.isEmpty()) << "XML read outside xmlguard::Reader:\n  "
                                     << bypassing.join(QStringLiteral("\n  ")).toStdString();
    // The scan saw the tree: the readers of outside XML are among what it read.
    for (const char *reader : {"model/IzdDocument.cpp", "cloud/OrdersPayloadDocs.cpp", "cloud/Soap.cpp",
                               "exchange/SettingsArchive.cpp", "exchange/PackDocument.cpp",
                               "platform/report/ReportTemplate.cpp", "refbooks/PriceListSheets.cpp"})
        EXPECT_TRUE(throughTheDoor.contains(QLatin1String(reader))) << reader;
}

namespace {

// An element with `count` attributes, the first `declared` of them namespace
// declarations; values hold what a counter must not take for markup.
QByteArray element(const char *name, int count, int declared, bool closed)
{
    QByteArray tag = QByteArray("<") + name;
    for (int i = 0; i < count; ++i)
        tag += i < declared ? QByteArray(" xmlns:") + name + QByteArray::number(i) + "='urn:x'"
                            : " a" + QByteArray::number(i) + "=\"=>'x='\"";
    return tag + (closed ? "/>" : ">");
}

xmlguard::Refusal readAll(xmlguard::Reader &reader)
{
    while (!reader.atEnd())
        reader.readNext();
    return reader.refusal();
}

} // namespace

// The parser compares each attribute of an element with every one before
// it, and looks each name up through every namespace declared in scope: an
// element of very many attributes, or many declarations kept in scope, cost
// by their square; and it keeps more for each open element than "<a>" takes.
// Past the bounds the document is refused before the parser sees the
// element, however it comes; declarations and elements that ended count no
// more, and '=' in values, text, comments, instructions and character data
// counts for nothing.
TEST(XmlGuard, RefusesAnElementOfMoreAttributesNamespacesOrDepthThanItsBounds)
{
    const int attrs = xmlguard::MaxAttributes;
    const int spaces = xmlguard::MaxNamespaces;
    const int depth = xmlguard::MaxDepth;
    const QByteArray noise = "<!-- a=1 b=2 --><?pi a=1 b=2?>text = = =<![CDATA[<x a=1 b=2>]]>";
    struct Case {
        const char *name;
        QByteArray xml;
        xmlguard::Refusal refusal;
    };
    QByteArray siblings = "<r>";
    for (int i = 0; i < 4; ++i)
        siblings += element("s", spaces, spaces, false) + "</s>" + element("t", spaces, spaces, true);
    siblings += "</r>";
    const QByteArray half = element("h", spaces / 2, spaces / 2, false);
    const Case cases[] = {
        {"attributes at the bound", "<r>" + noise.repeated(attrs) + element("e", attrs, 0, true) + "</r>",
         xmlguard::Refusal::None},
        {"one attribute more", "<r>" + element("e", attrs + 1, 0, true) + "</r>", xmlguard::Refusal::TooLarge},
        {"attributes of the root", element("r", attrs + 1, 0, true), xmlguard::Refusal::TooLarge},
        {"namespaces in scope at the bound", "<r>" + half + half + "<e/></h></h></r>", xmlguard::Refusal::None},
        {"one namespace more in scope",
         "<r>" + half + half + element("x", 1, 1, true) + "</h></h></r>", xmlguard::Refusal::TooLarge},
        {"namespaces out of scope again", siblings, xmlguard::Refusal::None},
        {"elements open at the bound", QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth),
         xmlguard::Refusal::None},
        {"one element deeper", QByteArray("<a>").repeated(depth + 1) + QByteArray("</a>").repeated(depth + 1),
         xmlguard::Refusal::TooLarge},
        {"as deep again and again", (QByteArray("<a>").repeated(depth - 1) + QByteArray("</a>").repeated(depth - 1) +
                                     "<b/>").repeated(3).prepend("<r>") + "</r>",
         xmlguard::Refusal::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromLatin1(c.xml);
        xmlguard::Reader whole(c.xml, 64 << 20);
        xmlguard::Reader asText(text, 64 << 20);
        xmlguard::Reader wide(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text), 64 << 20);
        QBuffer device;
        device.setData(c.xml);
        device.open(QIODevice::ReadOnly);
        xmlguard::Reader streamed(&device, 64 << 20);
        for (xmlguard::Reader *reader : {&whole, &asText, &wide, &streamed}) {
            EXPECT_EQ(readAll(*reader), c.refusal);
            if (c.refusal == xmlguard::Refusal::None) {
                EXPECT_FALSE(reader->hasError()) << reader->errorString().toStdString();
            }
        }
        for (const qsizetype piece : {1, 7}) {
            xmlguard::Reader fed(64 << 20);
            for (qsizetype at = 0; at < c.xml.size() && fed.refusal() == xmlguard::Refusal::None; at += piece) {
                fed.addData(c.xml.mid(at, piece));
                fed.readNext();
            }
            EXPECT_EQ(readAll(fed), c.refusal);
        }
        EXPECT_EQ(xmlguard::Scan(c.xml, 64 << 20), c.refusal);
    }
}

TEST(ZipGuard, ReadsAnEntryWithinItsLimits)
{
    const QByteArray content = "<r>" + QByteArray(10000, 'y') + "</r>";
    QByteArray out;
    EXPECT_EQ(unzip(zipOf(content), {1 << 20}, out), zipguard::Result::Ok);
    EXPECT_EQ(out, content);
    EXPECT_EQ(unzip(zipOf(content, "pw"), {1 << 20}, out, "pw"), zipguard::Result::Ok);
    EXPECT_EQ(out, content);
    EXPECT_EQ(unzip(zipOf(content, "pw"), {1 << 20}, out, "wrong"), zipguard::Result::Damaged);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ZipGuard, RefusesAnEntryPastItsSizeOrRatio)
{
    // 8 MB of one byte packs to a few kilobytes: far past a ratio of 250.
    const QByteArray bomb(8 << 20, 'z');
    QByteArray out;
    EXPECT_EQ(unzip(zipOf(bomb), {64 << 20}, out), zipguard::Result::TooLarge);
    EXPECT_EQ(unzip(zipOf(bomb), {64 << 20, 1 << 20}, out), zipguard::Result::Ok);
    EXPECT_EQ(unzip(zipOf(bomb), {1 << 20, 1 << 20}, out), zipguard::Result::TooLarge);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ZipGuard, InflatesWithinBoundsAndRefusesDamageAndBombs)
{
    const QByteArray plain = QByteArray("Заказ ").repeated(1000);
    QByteArray out;
    bool tooLarge = true;
    EXPECT_TRUE(zipguard::Inflate(deflated(plain), {1 << 20}, out, &tooLarge));
    EXPECT_EQ(out, plain);
    EXPECT_FALSE(tooLarge);

    const QByteArray bomb = deflated(QByteArray(16 << 20, '\0'));
    EXPECT_FALSE(zipguard::Inflate(bomb, {64 << 20}, out, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(out.isEmpty());

    QByteArray cut = deflated(plain);
    cut.chop(4);
    EXPECT_FALSE(zipguard::Inflate(cut, {1 << 20}, out, &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_FALSE(zipguard::Inflate("not zlib at all", {1 << 20}, out, &tooLarge));
}
