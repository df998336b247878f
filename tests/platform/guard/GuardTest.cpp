#include "platform/guard/XmlGuard.h"
#include "platform/guard/ZipGuard.h"

#include <QBuffer>
#include <QXmlStreamReader>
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
    QXmlStreamReader reader(entityBomb());
    xmlguard::Guard guard(1 << 20);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!guard.Check(reader))
            break;
    }
    EXPECT_EQ(guard.refusal(), xmlguard::Refusal::Dtd);
    EXPECT_TRUE(reader.hasError());
    EXPECT_LT(guard.chars(), 100);
    EXPECT_EQ(xmlguard::Scan(entityBomb(), 1 << 20), xmlguard::Refusal::Dtd);
}

TEST(XmlGuard, BoundsTheCharactersOfTextAndAttributes)
{
    const QByteArray text = "<r><v>" + QByteArray(5000, 'x') + "</v></r>";
    const QByteArray attributes = "<r><v a=\"" + QByteArray(5000, 'x') + "\"/></r>";
    for (const QByteArray &xml : {text, attributes}) {
        EXPECT_EQ(xmlguard::Scan(xml, 4000), xmlguard::Refusal::TooLarge);
        EXPECT_EQ(xmlguard::Scan(xml, 6000), xmlguard::Refusal::None);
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
