#include "platform/guard/XmlGuard.h"
#include "platform/guard/ZipGuard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
