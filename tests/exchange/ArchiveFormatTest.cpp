/*
 * Checks the settings archive layer by layer: the table list, the text forms of single values, the
 * XML document made of ArchiveElement rows, and the zip around it. Many tests pass a writer's
 * output straight to its reader and compare, then give the reader bad input and expect an
 * ArchiveError, often with an exact message. sampleDocument() supplies the content for the
 * document and zip tests, zipOf() builds zips with chosen entry names and passwords, and
 * entityBomb() with RepeatedZip makes the oversized input. The tests share no changing state, only
 * the two constant byte strings that open and close a hand-made document.
 */
#include "exchange/SettingsArchive.h"
#include "exchange/SettingsExport.h"

#include "core/Messages.h"

#include "HostileZip.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

using namespace exchange;
using exchangetest::PeakGrowth;
using exchangetest::RepeatedZip;

namespace {

TEST(ArchiveFormat, TablesInFileOrderWithTheirCopies)
{
    const std::vector<ArchiveTable> &tables = ArchiveTables();
    // The size is asserted, not merely expected, because the fixed indexes up to 74 below would
    // otherwise read past the end.
    ASSERT_EQ(tables.size(), 75u);
    // Numbers run from 1 without gaps, so table n stands at index n - 1. The lookups below rely on
    // it: table 51 is &tables[50].
    for (size_t i = 0; i < tables.size(); ++i)
        EXPECT_EQ(tables[i].no, int(i) + 1);
    EXPECT_STREQ(tables[0].element, "rsh_param_name");
    EXPECT_STREQ(tables[74].element, "spr_status");
    // 66 and 67 repeat 51 and 52 and are never read; a lookup finds the originals.
    EXPECT_TRUE(tables[65].isCopy());
    EXPECT_TRUE(tables[66].isCopy());
    EXPECT_STREQ(tables[65].element, "spr_rskl_zag");
    // The pointer is compared, not the name: table 66 has the same element name, so only the
    // address shows that the original was found.
    EXPECT_EQ(FindArchiveTable(u"spr_rskl_zag"), &tables[50]);
    EXPECT_EQ(FindArchiveTable(u"spr_rskl_cnt"), &tables[51]);
    EXPECT_EQ(FindArchiveTable(u"no_such_table"), nullptr);
    // Attribute names are case-sensitive as listed.
    EXPECT_EQ(tables[18].attrIndex(u"TYP_IZD"), 16);
    // An unknown attribute gives -1, so a caller must test the result before using it as a column.
    EXPECT_EQ(tables[18].attrIndex(u"typ_izd"), -1);

    std::vector<int> order;
    for (const ArchiveTable *table : ImportOrder())
        order.push_back(table->no);
    // 75 tables less the two copies leave 73. The order follows the table numbers except that 44
    // comes before 43. At index 64 the number is one ahead (65); the copies 66 and 67 are then
    // skipped, so from index 65 it is three ahead: 65 gives 68 and the last index, 72, gives 75.
    ASSERT_EQ(order.size(), 73u);
    EXPECT_EQ(order[41], 42);
    EXPECT_EQ(order[42], 44);
    EXPECT_EQ(order[43], 43);
    EXPECT_EQ(order[64], 65);
    EXPECT_EQ(order[65], 68);
    EXPECT_EQ(order.back(), 75);
}

TEST(ArchiveFormat, Base64AsTheFormatHasIt)
{
    // Empty data has a form of its own, "A===", where standard Base64 would give an empty text.
    // The empty text is refused on reading, as the list of bad input below shows.
    EXPECT_EQ(StrToBase64({}), QStringLiteral("A==="));
    EXPECT_EQ(Base64ToStr(QStringLiteral("A===")), QByteArray());
    // Lengths one, two and three cover the three padding cases: two signs, one and none. The last
    // value holds a zero byte, so its length has to be passed and the coder must not stop at the
    // zero.
    for (const QByteArray &bytes : {QByteArray("a"), QByteArray("ab"), QByteArray("abc"), QByteArray("\0\xff\x10", 3)})
        EXPECT_EQ(Base64ToStr(StrToBase64(bytes)), bytes);
    EXPECT_EQ(StrToBase64("ab"), QStringLiteral("YWI="));
    // "QQ=" and "QUJDRA" have lengths that are no multiple of four, and "Q@==" and "!!!!" have a
    // right length but signs outside the alphabet.
    for (const char *bad : {"", "QQ=", "QUJDRA", "Q@==", "!!!!"})
        EXPECT_THROW(Base64ToStr(QString::fromLatin1(bad)), ArchiveError) << bad;
    // EXPECT_THROW cannot look at the message, so the empty input is tried again here. It is
    // reported as a wrong length.
    try {
        Base64ToStr(QString());
    } catch (const ArchiveError &e) {
        EXPECT_STREQ(e.what(), "Base64ToStr: illegal input length!");
    }
}

TEST(ArchiveFormat, PicturesSurviveEveryByteAndOlderBareTextStillReads)
{
    // All 256 byte values, among them zero and others that XML text cannot carry as they are.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    EXPECT_TRUE(RawToText(every).startsWith(QLatin1String("base64:")));
    EXPECT_EQ(TextToRaw(RawToText(every)), every);
    // No bytes give an empty text without the prefix, unlike StrToBase64, which has "A===" for
    // them.
    EXPECT_EQ(RawToText({}), QString());
    // An older writer put the bytes in as text of the Windows code page.
    EXPECT_EQ(TextToRaw(QStringLiteral("BMЖ")), QByteArray("BM\xc6"));
    // The prefix decides how the text is read. Once it is there, bad Base64 is an error and is not
    // taken as bare text instead.
    EXPECT_THROW(TextToRaw(QStringLiteral("base64:@@@")), ArchiveError);
}

TEST(ArchiveFormat, DatesInOneFixedFormReadInSeveral)
{
    const QDateTime noon(QDate(2024, 3, 1), QTime(12, 5, 9));
    EXPECT_EQ(DateToText(noon), QStringLiteral("01.03.2024 12:05:09"));
    // A moment at midnight is written without its time. Nothing is lost, since a bare date is read
    // as the start of its day.
    EXPECT_EQ(DateToText(QDate(2024, 3, 1).startOfDay()), QStringLiteral("01.03.2024"));
    EXPECT_EQ(DateToText({}), QString());
    struct Case
    {
        const char *text;
        QDateTime moment;
    };
    // Day and month may have one digit or two, and the ISO forms are read besides the dotted ones.
    // Empty text is no error but gives a null QDateTime, the counterpart of DateToText({}) above.
    const Case cases[] = {
        {"01.03.2024 12:05:09", noon},
        {"1.3.2024 12:05:09", noon},
        {"01.03.2024", QDate(2024, 3, 1).startOfDay()},
        {"2024-03-01T12:05:09", noon},
        {"2024-03-01", QDate(2024, 3, 1).startOfDay()},
        {"", QDateTime()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextToDate(QString::fromLatin1(c.text)), c.moment) << c.text;
    // Text of the right shape but with an impossible day and month is refused like text that is no
    // date at all. Neither turns into a null date.
    EXPECT_THROW(TextToDate(QStringLiteral("32.13.2024")), ArchiveError);
    EXPECT_THROW(TextToDate(QStringLiteral("вчера")), ArchiveError);
}

TEST(ArchiveFormat, NumbersWithEitherSeparator)
{
    EXPECT_EQ(NumberToText(1.1), QStringLiteral("1.1"));
    EXPECT_EQ(NumberToText(0.000001), QStringLiteral("1e-06"));
    EXPECT_EQ(NumberToText(100), QStringLiteral("100"));
    // The comparison is exact, so the text must carry enough digits to restore the same double.
    // 1.0 / 3 has no finite decimal form and would show any rounding to fewer digits.
    for (double value : {0.1, 1.0 / 3, 12345678.875, -0.0004, 1e300})
        EXPECT_EQ(TextToNumber(NumberToText(value)), value);
    EXPECT_EQ(TextToNumber(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(TextToNumber(QStringLiteral("12.5")), 12.5);
    // Empty text reads as zero, for whole numbers below as well, so after reading an empty value
    // and a written 0 can no longer be told apart.
    EXPECT_EQ(TextToNumber(QString()), 0);
    // A space between thousands is refused. Reading only up to it would turn 1000 into 1.
    EXPECT_THROW(TextToNumber(QStringLiteral("1 000")), ArchiveError);
    EXPECT_THROW(TextToNumber(QStringLiteral("abc")), ArchiveError);
    EXPECT_EQ(TextToInteger(QString()), 0);
    EXPECT_EQ(TextToInteger(QStringLiteral("-42")), -42);
    // A fraction is an error for a whole number and is not cut down to 4.
    EXPECT_THROW(TextToInteger(QStringLiteral("4.2")), ArchiveError);
    EXPECT_THROW(TextToInteger(QStringLiteral("x")), ArchiveError);
}

// Three elements for three situations: rsh_param_name with marks that XML must escape and with an
// empty and an absent value, spr_rskl_zag with every attribute set, and spr_status without rows.
// Each call builds a new document, so tests can compare a result with a second call.
SettingsDocument sampleDocument()
{
    SettingsDocument document;
    document.version = QStringLiteral("4.0.0.1");
    ArchiveElement params(*FindArchiveTable(u"rsh_param_name"));
    int row = params.appendRow();
    params.set(row, 0, QStringLiteral("1"));
    params.set(row, 1, QStringLiteral("Сторона \"открывания\" <&>\n"));
    params.set(row, 2, QStringLiteral("F"));
    row = params.appendRow();
    params.set(row, 0, QStringLiteral("2"));
    // set() with a null QString still makes the value present and empty, and it is written as
    // name="". Attribute 2 of this row is never set and stays absent. The tests below depend on
    // that difference.
    params.set(row, 1, QString());
    document.elements.push_back(params);
    ArchiveElement bars(*FindArchiveTable(u"spr_rskl_zag"));
    row = bars.appendRow();
    // Every column gets its own number, column 0 a "1" and so on, so a value that moved to another
    // column would show. It also means that min_w is set, which the check on the copy needs.
    for (int i = 0; i < bars.width(); ++i)
        bars.set(row, i, QString::number(i + 1));
    document.elements.push_back(bars);
    document.elements.push_back(ArchiveElement(*FindArchiveTable(u"spr_status")));
    return document;
}

TEST(ArchiveDocument, WritesAndReadsBack)
{
    const SettingsDocument document = sampleDocument();
    const QByteArray xml = WriteDocument(document);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>"));
    EXPECT_TRUE(xml.contains("<Orvanex-синхронизация_данных_v4.0.0 Версия=\"4.0.0.1\">"));
    // The copies stand in their places with their own attributes (66 without min_w).
    const int first = int(xml.indexOf("<spr_rskl_zag>"));
    // The document holds spr_rskl_zag once, so a second opening tag can only be the copy added by
    // the writer. Searching from first + 1 keeps the first tag from being found again.
    const int copy = int(xml.indexOf("<spr_rskl_zag>", first + 1));
    ASSERT_GT(copy, first);
    EXPECT_LT(xml.indexOf("<spr_rsh_param_prim"), copy);
    // Cuts out the text from the copy's opening tag to its own closing tag, so that a min_w in the
    // original or in another table does not count.
    EXPECT_FALSE(xml.mid(copy, xml.indexOf("</spr_rskl_zag>", copy) - copy).contains("min_w"));
    // Both spellings of an element without content mean the same in XML, so either will do.
    EXPECT_TRUE(xml.contains("<spr_status></spr_status>") || xml.contains("<spr_status/>"));
    // An absent attribute is left out, an empty one written.
    EXPECT_TRUE(xml.contains("<record id_param_name=\"2\" name=\"\"/>"));

    // The text now has spr_rskl_zag twice, yet reading gives the same three elements: the copy
    // does not come back as a fourth.
    const SettingsDocument back = ReadDocument(xml);
    EXPECT_EQ(back.version, document.version);
    ASSERT_EQ(back.elements.size(), document.elements.size());
    for (size_t i = 0; i < back.elements.size(); ++i)
        EXPECT_TRUE(back.elements[i] == document.elements[i]) << back.elements[i].table().element;
    // An attribute that was left out stays absent after reading and does not become an empty
    // value.
    EXPECT_FALSE(back.elements[0].has(1, 2));
}

// Values set, replaced, emptied and left out read back as they were set,
// however the element came to hold them.
TEST(ArchiveDocument, ElementKeepsEveryValueAsSet)
{
    const ArchiveTable &table = *FindArchiveTable(u"rsh_param_name");
    // 3,145,728 letters of two UTF-8 bytes each, more than 6 MB, with an ASCII tail that shows
    // whether the end was kept.
    const QString large = QString(3 << 20, QChar(u'ж')) + QStringLiteral("end");
    struct Case
    {
        const char *what;
        std::vector<QString> writes; // in order; a null string leaves the value out
        bool present;
        QString value;
    };
    const Case cases[] = {
        {"ASCII", {QStringLiteral("12.5")}, true, QStringLiteral("12.5")},
        {"Cyrillic and marks", {QStringLiteral("Сторона \"открывания\" <&>\n")}, true,
         QStringLiteral("Сторона \"открывания\" <&>\n")},
        {"empty", {QStringLiteral("")}, true, QString()},
        {"replaced", {QStringLiteral("first"), QStringLiteral("второй")}, true, QStringLiteral("второй")},
        {"left out", {QStringLiteral("gone"), QString()}, false, QString()},
        {"larger than a block", {QStringLiteral("x"), large}, true, large},
        {"never set", {}, false, QString()},
    };
    // One element goes through every write in order, the other gets only the final value.
    // Comparing them shows that replaced and removed values leave no trace in equality.
    ArchiveElement element(table);
    ArchiveElement direct(table);
    for (const Case &c : cases) {
        const int row = element.appendRow();
        // A row is appended even where no value will follow, so that row numbers match the cases
        // in both elements.
        direct.appendRow();
        for (const QString &value : c.writes) {
            // The test is for null and not for empty: QStringLiteral("") is empty but not null,
            // and isEmpty() would turn the "empty" case into a removal.
            if (value.isNull())
                element.unset(row, 1);
            else
                element.set(row, 1, value);
        }
        if (c.present)
            direct.set(row, 1, c.value);
    }
    // Reading starts only after all rows are written, so a later write that disturbed an earlier
    // row would be noticed.
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case &c = cases[row];
        EXPECT_EQ(element.has(row, 1), c.present) << c.what;
        // An absent value reads as empty text, and QString() equals an empty string here. Only
        // has() tells absent from empty.
        EXPECT_EQ(element.value(row, 1), c.value) << c.what;
        EXPECT_EQ(element.utf8(row, 1), c.value.toUtf8()) << c.what;
        // Column 0 is never written, so a value set in column 1 must not make its neighbour
        // present.
        EXPECT_FALSE(element.has(row, 0)) << c.what;
    }
    // Equal to the element that had each value set once, and after a trip
    // through XML.
    EXPECT_TRUE(element == direct);
    SettingsDocument document;
    document.elements.push_back(element);
    EXPECT_TRUE(ReadDocument(WriteDocument(document)).elements == document.elements);
    // One changed value must end the equality, or the comparisons above would prove nothing.
    direct.set(0, 1, QStringLiteral("12.6"));
    EXPECT_FALSE(element == direct);
}

TEST(ArchiveDocument, ReaderTakesTheFirstElementOfANameAndIgnoresStrangers)
{
    // Holds an element and an attribute that no table lists, and spr_status twice. The second
    // one's record, with ID_STATUS 2, must not be added to the rows of the first.
    const QByteArray xml = "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0 Version=\"9\">"
                           "<unknown><record a=\"1\"/></unknown>"
                           "<spr_status><record ID_STATUS=\"1\" NAME=\"Новый\" extra=\"x\"/></spr_status>"
                           "<spr_status><record ID_STATUS=\"2\"/></spr_status>"
                           "</Orvanex-синхронизация_данных_v4.0.0>";
    const SettingsDocument document = ReadDocument(xml);
    ASSERT_EQ(document.elements.size(), 1u);
    const ArchiveElement &status = document.elements[0];
    ASSERT_EQ(status.rowCount(), 1);
    // Values go to the position their attribute has in the table, not in the text: NAME is second
    // in the record but lands at index 2, and index 1, which the record does not mention, stays
    // absent.
    EXPECT_EQ(status.value(0, 0), QStringLiteral("1"));
    EXPECT_EQ(status.value(0, 2), QStringLiteral("Новый"));
    EXPECT_FALSE(status.has(0, 1));
}

TEST(ArchiveDocument, RefusesWhatIsNoSettingsDocument)
{
    // Empty input, text that is no XML, a foreign root, a document that breaks off, a second root
    // and an undefined entity. All end in the same message, so the user sees no parser detail.
    const char *const cases[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><other/>",
        "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0><spr_status><record ID_STATUS=\"1\"/>",
        "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0/><second/>",
        "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0><spr_status>&undefined;</spr_status>"
        "</Orvanex-синхронизация_данных_v4.0.0>",
    };
    for (const char *text : cases) {
        try {
            ReadDocument(QByteArray(text));
            ADD_FAILURE() << text;
        } catch (const ArchiveError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), NotSettingsFileText()) << text;
        }
    }
    // The loop takes its expected text from the same function, so the wording itself is pinned
    // only here.
    EXPECT_TRUE(NotSettingsFileText().startsWith(
        QStringLiteral("Данный файл не является файлом синхронизации данных Orvanex, \nили выгрузка")));
}

// Empty records cost their whole row: a document is measured by its values,
// not by its bytes, before it can fill the memory.
TEST(ArchiveDocument, RefusesMoreValuesThanItMayHold)
{
    const ArchiveTable &diff = *FindArchiveTable(u"spr_diff");
    // A record counts as this many values even when it has no attributes: the nine bytes of
    // <record/> cost a whole row.
    const qint64 width = qint64(diff.attrs.size());
    auto records = [](int n) {
        QByteArray text = "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0><spr_diff>";
        for (int i = 0; i < n; ++i)
            text += "<record/>";
        return text + "</spr_diff></Orvanex-синхронизация_данных_v4.0.0>";
    };
    // The limit itself is still allowed. Three records use exactly 3 * width values and are read;
    // the fourth would bring the count to 4 * width and is refused.
    EXPECT_EQ(ReadDocument(records(3), 3 * width).elements.at(0).rowCount(), 3);
    try {
        ReadDocument(records(4), 3 * width);
        ADD_FAILURE() << "four records read";
    } catch (const ArchiveError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), msg(MsgId::ExchangeArchiveTooLarge));
    }
}

// Builds a zip in memory with the entries named exactly as given, including names that ReadArchive
// must refuse. A null password leaves the entries unencrypted.
QByteArray zipOf(const QList<QPair<QString, QByteArray>> &entries, const char *password = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), password, 0));
        file.write(data);
        // A zip is written one entry at a time, so each has to be closed before the next is
        // opened.
        file.close();
    }
    // Closing writes the central directory at the end of the buffer. Bytes returned before that
    // would not be a complete zip.
    zip.close();
    return bytes;
}

TEST(ArchiveZip, PacksOneEntryThatUnzipReads)
{
    const QByteArray xml = WriteDocument(sampleDocument());
    const QByteArray zip = PackArchive(xml);
    EXPECT_TRUE(ReadArchive(zip).elements == sampleDocument().elements);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("obmen.zip")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip);
    // The file must be closed before unzip starts, or part of the archive could still be in the
    // buffer.
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z"), QStringLiteral("-v"), file.fileName()});
    // This is also false when the program cannot be started, so the test needs unzip on the search
    // path.
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QString listing = QString::fromLocal8Bit(unzip.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QLatin1String("obmen.xml")));
    // This is unzip's word for the fastest deflate setting, which an entry records in its flags.
    EXPECT_TRUE(listing.contains(QLatin1String("superfast"))) << qPrintable(listing);
    EXPECT_FALSE(listing.contains(QLatin1String("Zip64"))) << qPrintable(listing);
    // Unpacked, the document is the user's alone.
    EXPECT_TRUE(listing.contains(QLatin1String("-rw-------"))) << qPrintable(listing);
    EXPECT_TRUE(listing.contains(QLatin1String("1 entry")) || listing.contains(QLatin1String("zipfile contains 1")))
        << qPrintable(listing);
}

// Only the user may read an archive, a new one or one written over an older
// file; a file that cannot be written leaves nothing behind.
TEST(ArchiveZip, ArchivesAreWrittenForTheUserAlone)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("obmen.zip"));
    const QString older = dir.filePath(QStringLiteral("older.zip"));
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    // The older file starts out readable by group and others, so a save that kept the old
    // permissions would be caught below.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther));
    const QByteArray zip = PackArchive(WriteDocument(sampleDocument()));
    // Every right of anyone but the owner. Masking with it leaves the owner's rights out of the
    // comparison.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &path : {fresh, older}) {
        SaveArchive(path, zip);
        QFile written(path);
        EXPECT_EQ(written.permissions() & others, QFileDevice::Permissions()) << qPrintable(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), zip);
    }
    // The folder "gone" does not exist. The save has to fail with ArchiveError, and it must not
    // create the folder on the way.
    EXPECT_THROW(SaveArchive(dir.filePath(QStringLiteral("gone/obmen.zip")), zip), ArchiveError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

TEST(ArchiveZip, RefusesBrokenArchives)
{
    const QByteArray xml = WriteDocument(sampleDocument());
    const QByteArray good = PackArchive(xml);
    QByteArray flipped = good;
    // The name first occurs in the entry's local header. It has nine characters, so 40 bytes from
    // its start is 31 past its end, clear of the name itself. XOR with a non-zero value is certain
    // to change the byte.
    flipped[int(flipped.indexOf("obmen.xml")) + 40] = char(flipped[int(flipped.indexOf("obmen.xml")) + 40] ^ 0x55);
    struct Case
    {
        const char *what;
        QByteArray zip;
        const char *password;
        QString expected; // a prefix of the message
    };
    const QString damaged = msg(MsgId::ExchangeArchiveDamaged);
    // A zip that is sound but has no obmen.xml counts as no settings file, while a wrong or
    // missing password is reported as damage. One bad name refuses the whole archive: in the
    // "absolute" case obmen.xml comes first and is in order, yet the message names /etc/x.
    const Case cases[] = {
        {"nothing", QByteArray(), nullptr, damaged},
        {"no zip", QByteArray("PK\x03\x04 this is not a zip"), nullptr, damaged},
        {"cut short", good.left(good.size() / 2), nullptr, damaged},
        {"damaged data", flipped, nullptr, damaged},
        {"other entry only", zipOf({{QStringLiteral("readme.txt"), xml}}), nullptr, NotSettingsFileText()},
        {"parent folder", zipOf({{QStringLiteral("../obmen.xml"), xml}}), nullptr,
         msgFormat(MsgId::ExchangeArchiveBadEntry, QStringLiteral("../obmen.xml"))},
        {"absolute", zipOf({{QStringLiteral("obmen.xml"), xml}, {QStringLiteral("/etc/x"), "x"}}), nullptr,
         msgFormat(MsgId::ExchangeArchiveBadEntry, QStringLiteral("/etc/x"))},
        {"backslash", zipOf({{QStringLiteral("a\\obmen.xml"), xml}}), nullptr,
         msgFormat(MsgId::ExchangeArchiveBadEntry, QStringLiteral("a\\obmen.xml"))},
        {"drive", zipOf({{QStringLiteral("C:obmen.xml"), xml}}), nullptr,
         msgFormat(MsgId::ExchangeArchiveBadEntry, QStringLiteral("C:obmen.xml"))},
        {"wrong password", zipOf({{QStringLiteral("obmen.xml"), xml}}, "secret"), "other", damaged},
        {"password missing", zipOf({{QStringLiteral("obmen.xml"), xml}}, "secret"), nullptr, damaged},
    };
    for (const Case &c : cases) {
        try {
            // fromLatin1 turns a null pointer into a null QString, so cases without a password
            // need no branch of their own.
            ReadArchive(c.zip, QString::fromLatin1(c.password));
            ADD_FAILURE() << c.what;
        } catch (const ArchiveError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.expected) << c.what;
        }
    }
    // The right password opens an encrypted archive, and a plain one opens with or without it.
    const SettingsDocument document = sampleDocument();
    EXPECT_TRUE(ReadArchive(zipOf({{QStringLiteral("obmen.xml"), xml}}, "secret"), QStringLiteral("secret")).elements ==
                document.elements);
    EXPECT_TRUE(ReadArchive(good, QStringLiteral("secret")).elements == document.elements);
}

// The root has no version attribute, which ReadDocument accepts. Tests put their own tables
// between this and DocumentEnd.
const QByteArray DocumentStart = "<?xml version=\"1.0\"?><Orvanex-синхронизация_данных_v4.0.0>";
const QByteArray DocumentEnd = "</Orvanex-синхронизация_данных_v4.0.0>";

// Letterheads whose names are an entity of 4,000 characters referenced
// through `levels` entities of a hundred references each.
QByteArray entityBomb(int levels, int records)
{
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE Orvanex-синхронизация_данных_v4.0.0 [<!ENTITY e0 \"" +
                     QByteArray(4000, 'x') + "\">";
    // Each level names the one below a hundred times. With e0 at 4,000 characters, e1 expands to
    // 400,000 and e2 to 40 million, while each definition adds only a few hundred bytes to the
    // document.
    for (int level = 1; level <= levels; ++level)
        xml += "<!ENTITY e" + QByteArray::number(level) + " \"" +
               ("&e" + QByteArray::number(level - 1) + ";").repeated(100) + "\">";
    // A DOCTYPE has to stand between the XML declaration and the root. The declaration is already
    // written above, so only the root tag is taken from DocumentStart.
    xml += "]>" + DocumentStart.mid(DocumentStart.indexOf("<Orvanex")) + "<spr_brig>";
    for (int i = 0; i < records; ++i)
        xml += "<record id_brig=\"" + QByteArray::number(i) + "\" name=\"&e" + QByteArray::number(levels) + ";\"/>";
    return xml + "</spr_brig>" + DocumentEnd;
}

// Archives made to fill the memory or the time of the reader, each refused
// with the memory it takes bounded.
TEST(ArchiveZip, HostileArchivesAreRefusedWithinTheirMemory)
{
    const QString tooLarge = msg(MsgId::ExchangeArchiveTooLarge);
    struct Case
    {
        const char *what;
        QByteArray zip;
        QString refusal;
        // The most that peak memory may grow during the refusal, in bytes: 16 << 20 is 16 MiB.
        qint64 maxGrowth;
    };
    // The loose cases use Z_HUFFMAN_ONLY, which does no string matching: each byte takes at least
    // one bit, so the data shrinks to an eighth at best. Their 200 blocks of 4,500 nine-byte
    // records unpack to 8.1 MB, and the loose name to 48 MiB, which stays within its wider bound
    // of 128 MiB even with a copy of it.
    const Case cases[] = {
        // 10^6 references to 4,000 characters: four billion characters.
        {"entity bomb", PackArchive(entityBomb(2, 100)), NotSettingsFileText(), 16 << 20},
        // 40 million characters from a few hundred bytes.
        {"small entity bomb", PackArchive(entityBomb(1, 100)), NotSettingsFileText(), 16 << 20},
        // A megabyte that unpacks to a gigabyte: one endless name.
        {"inflation bomb",
         RepeatedZip(QStringLiteral("obmen.xml"), DocumentStart + "<spr_brig><record id_brig=\"1\" name=\"", QByteArray(1 << 20, 'x'), 1024,
                     "\"/></spr_brig>" + DocumentEnd),
         tooLarge, 16 << 20},
        // 4.5 million empty records from some 80 KB.
        {"empty records", RepeatedZip(QStringLiteral("obmen.xml"), DocumentStart + "<spr_mat>", QByteArray("<record/>").repeated(4500), 1000,
                                      "</spr_mat>" + DocumentEnd),
         tooLarge, 16 << 20},
        // The same packed loosely enough to pass the unpacker: the records are
        // too many for the bytes they take.
        {"loose empty records", RepeatedZip(QStringLiteral("obmen.xml"), DocumentStart + "<spr_mat>", QByteArray("<record/>").repeated(4500), 200,
                                            "</spr_mat>" + DocumentEnd, Z_HUFFMAN_ONLY),
         tooLarge, 32 << 20},
        {"loose endless name",
         RepeatedZip(QStringLiteral("obmen.xml"), DocumentStart + "<spr_brig><record id_brig=\"1\" name=\"", QByteArray(1 << 20, 'x'), 48,
                     "\"/></spr_brig>" + DocumentEnd, Z_HUFFMAN_ONLY),
         tooLarge, 128 << 20},
    };
    for (const Case &c : cases) {
        // The archives are already built, so only the reading and its refusal run inside the
        // measured function. The exception is caught in there too and does not pass through
        // PeakGrowth.
        const qint64 growth = PeakGrowth([&c] {
            try {
                ReadArchive(c.zip);
                ADD_FAILURE() << c.what << " read";
            } catch (const ArchiveError &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), c.refusal) << c.what;
            }
        });
        EXPECT_LE(growth, c.maxGrowth) << c.what;
    }
}

// A large document is held in about the memory its text takes, not a string
// per value.
TEST(ArchiveDocument, LargeDocumentIsReadWithinItsSize)
{
    QByteArray xml = DocumentStart + "<spr_mat_zena>";
    // Ten records in a row share an id_mat and cover two id_group_color by five id_group_zena, so
    // no combination repeats. For id 17 this gives id_mat 10001, id_group_color 2, id_group_zena 4
    // and zena 17.5.
    for (int id = 0; id < 200000; ++id)
        xml += "<record id_mat=\"" + QByteArray::number(10000 + id / 10) + "\" id_group_color=\"" +
               QByteArray::number(1 + id % 2) + "\" id_group_zena=\"" + QByteArray::number(1 + id % 10 / 2) +
               "\" zena=\"" + QByteArray::number(10.5 + id % 10) + "\"/>";
    xml += "</spr_mat_zena>" + DocumentEnd;
    // The document lives only inside the measured function, so its row count is carried out in
    // this variable.
    int rows = 0;
    const qint64 growth = PeakGrowth([&] {
        const SettingsDocument document = ReadDocument(xml);
        rows = document.elements.empty() ? 0 : document.elements[0].rowCount();
    });
    EXPECT_EQ(rows, 200000);
    // A negative result skips the memory check and leaves the row count as the only one.
    if (growth >= 0) {
        // The bound is one and a half times the XML text, which was built before the measurement
        // began.
        EXPECT_LE(growth, xml.size() * 3 / 2) << xml.size();
    }
}

} // namespace
