/*
 * Tests ReportArchives, which packs, lists and unpacks zip files on behalf of report templates and
 * is confined to one work folder. The fixture builds that folder next to a second one named
 * outside, and tests check both the return code and what is left on disk, since a refused call
 * must leave nothing behind. Pack and unpack return 0 on success and -1 on refusal or failure,
 * while listing answers with an empty string. Archives that ZipFilesToArchive would not produce
 * are written by two helpers, one choosing the entry names and the other the declared sizes. The
 * last test reaches the same operations through report expressions.
 */
#include "orders/ReportZip.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

#include <gtest/gtest.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// Gives every test a fresh tree: work holds a.txt, b.txt, c.dat and sub/d.txt, and outside starts
// empty. The two are siblings, so "../outside" leads from one to the other.
class ReportZip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("work/sub")));
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("outside")));
        write(QStringLiteral("a.txt"), "alpha");
        // A run of equal bytes packs to a tiny fraction of its size, yet must still unpack, so the
        // limits on expansion have to leave room for it.
        write(QStringLiteral("b.txt"), QByteArray(100000, 'b'));
        write(QStringLiteral("c.dat"), "gamma");
        write(QStringLiteral("sub/d.txt"), "delta");
    }

    QString work() const { return m_tmp.filePath(QStringLiteral("work")); }
    QString outside() const { return m_tmp.filePath(QStringLiteral("outside")); }
    // The name is relative to work but is not confined to it: the link test passes
    // "../outside/secret.txt" to place a file next door.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(QDir(work()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns "<missing>" for a file that cannot be opened, which tells it apart from an empty
    // one.
    QByteArray read(const QString &name) const
    {
        QFile f(QDir(work()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // An archive written directly, with names no honest archiver writes.
    void hostileArchive(const QString &path, const QStringList &names) const
    {
        QuaZip zip(path);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        for (const QString &name : names) {
            QuaZipFile f(&zip);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            // The content of an entry is its own name, so a test can tell from an unpacked file
            // which entry it came from.
            f.write(name.toUtf8());
            f.close();
        }
        zip.close();
    }

    // An archive of entries stored as they are packed, each declaring the
    // size it is given (which may lie), or its true size when negative.
    struct Entry
    {
        QString name;
        QByteArray content;
        // Any negative value means the true size of content; zero is a declared size like any
        // other.
        qint64 declared = -1;
    };
    void packedArchive(const QString &path, const QList<Entry> &entries) const
    {
        QuaZip zip(path);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        for (const Entry &e : entries) {
            z_stream z{};
            // Negative window bits produce a raw deflate stream without the zlib header and
            // trailer, which is the form a zip entry holds.
            ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
            // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH
            // below can reach Z_STREAM_END without running out of room.
            QByteArray packed(int(deflateBound(&z, uLong(e.content.size()))), '\0');
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(e.content.constData()));
            z.avail_in = uInt(e.content.size());
            z.next_out = reinterpret_cast<Bytef *>(packed.data());
            z.avail_out = uInt(packed.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            // Cuts the buffer to the bytes really produced; the unused tail would otherwise be
            // written into the entry.
            packed.resize(qsizetype(z.total_out));
            deflateEnd(&z);
            QuaZipNewInfo info(e.name);
            info.uncompressedSize = quint64(e.declared < 0 ? e.content.size() : e.declared);
            // Taken over the real content, so in an entry with a false size the checksum is still
            // right and only the size is wrong.
            const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.content.constData()), uInt(e.content.size())));
            QuaZipFile f(&zip);
            // The final true selects raw mode: the bytes are stored as given, and the size and
            // checksum come from info and crc instead of being computed. Without it the packed
            // data would be deflated a second time.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 9, true));
            f.write(packed);
            f.close();
        }
        zip.close();
    }

    QTemporaryDir m_tmp;
};

TEST_F(ReportZip, PackListAndUnpackInsideTheWorkFolder)
{
    const ReportArchives z(work());
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("arch.zip"), QString()), 0);
    // Neither c.dat nor sub/d.txt is listed: the mask filters by name and does not descend into
    // subfolders. Names are joined by CR LF with none at the end.
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("arch.zip")), QStringLiteral("a.txt\r\nb.txt"));
    // The folder part of the mask wins over the directory.
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("sub/*.txt"), QStringLiteral("sub.zip"), QStringLiteral("nowhere")), 0);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("sub.zip")), QStringLiteral("d.txt"));
    // The archive is created in the very folder being packed with "*", and must not end up
    // containing itself: only d.txt is listed.
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*"), QStringLiteral("sub/all.zip"), QStringLiteral("sub")), 0);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("sub/all.zip")), QStringLiteral("d.txt"));
    // An existing archive is replaced.
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("c.dat"), QStringLiteral("arch.zip"), QString()), 0);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("arch.zip")), QStringLiteral("c.dat"));

    // Packed again because arch.zip now holds only c.dat.
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("arch.zip"), QString()), 0);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("b*"), QStringLiteral("arch.zip"), QStringLiteral("sub")), 0);
    EXPECT_EQ(read(QStringLiteral("sub/b.txt")), QByteArray(100000, 'b'));
    EXPECT_EQ(read(QStringLiteral("sub/a.txt")), QByteArray("<missing>"));
    // A blank directory extracts into the work folder.
    QFile::remove(QDir(work()).filePath(QStringLiteral("a.txt")));
    // a.txt was removed first, so finding it afterwards proves it was extracted. b.txt is still in
    // place, so this call also covers writing over an existing file.
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*.*"), QStringLiteral("arch.zip"), QStringLiteral("  ")), 0);
    EXPECT_EQ(read(QStringLiteral("a.txt")), QByteArray("alpha"));
}

TEST_F(ReportZip, NamesLeadingOutOfTheWorkFolderAreRefused)
{
    const ReportArchives z(work());
    ASSERT_TRUE(QFile::link(outside(), QDir(work()).filePath(QStringLiteral("link"))));
    const QString outsideZip = QDir(outside()).filePath(QStringLiteral("x.zip"));
    // Covers the archive path, the directory and the folder part of the mask in turn.
    // "sub/../../outside/x.zip" starts inside but climbs one level too many, "link/x.zip" looks
    // local but leads out through the link, and a drive letter is refused on any platform. The
    // last row stays inside the work folder and fails because its folder does not exist.
    const struct
    {
        const char *mask;
        QString archive;
        const char *directory;
    } refused[] = {
        {"*.txt", outsideZip, ""},
        {"*.txt", "../outside/x.zip", ""},
        {"*.txt", "sub/../../outside/x.zip", ""},
        {"*.txt", "link/x.zip", ""},
        {"*.txt", "C:\\x.zip", ""},
        {"*.txt", "x.zip", "../outside"},
        {"*.txt", "x.zip", "/etc"},
        {"../outside/*", "x.zip", ""},
        {"*.txt", "no/such/folder/x.zip", ""},
    };
    for (const auto &c : refused)
        EXPECT_EQ(z.ZipFilesToArchive(QString::fromUtf8(c.mask), c.archive, QString::fromUtf8(c.directory)), -1)
            << c.mask << " " << c.archive.toStdString() << " " << c.directory;
    EXPECT_TRUE(QDir(outside()).entryList(QDir::Files).isEmpty());

    ASSERT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("ok.zip"), QString()), 0);
    // A valid archive is placed outside by a plain copy, so the calls on it below fail because of
    // where it lies and not because it is absent.
    QFile::copy(QDir(work()).filePath(QStringLiteral("ok.zip")), outsideZip);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), outsideZip, QString()), -1);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("ok.zip"), QStringLiteral("link")), -1);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("ok.zip"), QStringLiteral("../outside")), -1);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("../outside/x.zip")), QString());
    EXPECT_EQ(z.ListArchiveFiles(outsideZip), QString());
    // Only the copy made by the test itself may be there.
    EXPECT_EQ(QDir(outside()).entryList(QDir::Files), QStringList{QStringLiteral("x.zip")});
}

TEST_F(ReportZip, HostileEntryNamesStopTheExtractionBeforeAnythingIsWritten)
{
    const ReportArchives z(work());
    const QString archive = QDir(work()).filePath(QStringLiteral("evil.zip"));
    // Covers climbing with either kind of slash, an absolute path and a drive name without a
    // slash. "sub/../../evil.txt" enters a real subfolder first and still ends above the work
    // folder.
    for (const QString &hostile : {QStringLiteral("../../outside/evil.txt"), QStringLiteral("/tmp/evil.txt"),
                                   QStringLiteral("sub\\..\\..\\evil.txt"), QStringLiteral("C:evil.txt"),
                                   QStringLiteral("sub/../../evil.txt")}) {
        // good.txt comes first, so checking names one by one while extracting would already have
        // written it. Its absence after the refusal shows that the selected names are checked up
        // front.
        hostileArchive(archive, {QStringLiteral("good.txt"), hostile});
        EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*.txt"), QStringLiteral("evil.zip"), QString()), -1)
            << hostile.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(work()).filePath(QStringLiteral("good.txt")))) << hostile.toStdString();
        EXPECT_TRUE(QDir(outside()).entryList(QDir::Files).isEmpty());
        // A mask that leaves the hostile name out extracts the rest.
        EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("good.txt"), QStringLiteral("evil.zip"), QString()), 0);
        EXPECT_EQ(read(QStringLiteral("good.txt")), QByteArray("good.txt"));
        // Removed so that the next round again starts without the file.
        QFile::remove(QDir(work()).filePath(QStringLiteral("good.txt")));
    }
    // Names inside the folder, a folder entry and a "..", that stays inside, are fine.
    hostileArchive(archive, {QStringLiteral("deep/"), QStringLiteral("deep/x.txt"), QStringLiteral("deep/../y.txt")});
    // The folder entry is left out of the listing and names appear as stored. Extraction resolves
    // them, so "deep/../y.txt" lands as y.txt in the work folder.
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("evil.zip")), QStringLiteral("deep/x.txt\r\ndeep/../y.txt"));
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*.txt"), QStringLiteral("evil.zip"), QString()), 0);
    EXPECT_EQ(read(QStringLiteral("deep/x.txt")), QByteArray("deep/x.txt"));
    EXPECT_EQ(read(QStringLiteral("y.txt")), QByteArray("deep/../y.txt"));

    // Starts with the letters of a zip signature but has no archive structure, so opening it has
    // to fail.
    write(QStringLiteral("broken.zip"), "PK no zip at all");
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("broken.zip"), QString()), -1);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("broken.zip")), QString());
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("none.zip")), QString());
}

// An archive that unpacks to far more than it packs is refused: by the sizes
// it declares before anything is written, and by the bytes themselves when
// it declares less than it holds, leaving nothing of the refused file.
TEST_F(ReportZip, ArchivesThatUnpackPastTheirBoundsAreRefused)
{
    const ReportArchives z(work());
    const QDir w(work());
    // 8 << 20 is 8388608 bytes, which deflate shrinks to a few kilobytes.
    const QByteArray zeros(8 << 20, '\0');
    // In the first two cases good.txt comes first and must still not appear, as the declared sizes
    // are judged before writing. The second holds five bytes but declares 2147483648; the cast to
    // qint64 comes before the shift because that value does not fit an int. The third declares 10
    // bytes and yields 8388608, which shows only while unpacking, so the started file has to be
    // removed again.
    const struct
    {
        const char *what;
        QList<Entry> entries;
    } cases[] = {
        {"8 MiB of zeros", {{"good.txt", "good"}, {"zeros.bin", zeros}}},
        {"2 GiB declared", {{"good.txt", "good"}, {"big.bin", "small", qint64(2) << 30}}},
        {"declared smaller than it is", {{"lie.bin", zeros, 10}}},
    };
    for (const auto &c : cases) {
        packedArchive(w.filePath(QStringLiteral("bomb.zip")), c.entries);
        EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("bomb.zip"), QStringLiteral("sub")), -1)
            << c.what;
        // d.txt has been there since SetUp, so any other name would be a leftover of the refused
        // archive.
        EXPECT_EQ(QDir(w.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{QStringLiteral("d.txt")})
            << c.what;
    }
    // The same archive packed honestly and small enough unpacks.
    packedArchive(w.filePath(QStringLiteral("ok.zip")), {{"good.txt", "good"}, {"some.bin", QByteArray(100000, '\0')}});
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("ok.zip"), QStringLiteral("sub")), 0);
    EXPECT_EQ(read(QStringLiteral("sub/some.bin")), QByteArray(100000, '\0'));
}

// Links are never followed nor written through: a folder link, a file link
// among the files to pack and a dangling link each stop the call before it
// makes or opens anything.
TEST_F(ReportZip, LinksAreRefusedBeforeAnythingIsMade)
{
    const ReportArchives z(work());
    const QDir w(work());
    ASSERT_TRUE(QFile::link(outside(), w.filePath(QStringLiteral("flink"))));
    write(QStringLiteral("../outside/secret.txt"), "secret");
    // Lies beside the ordinary d.txt, so packing "*.txt" from sub meets a real file and a link.
    // The whole call must fail instead of skipping the link.
    ASSERT_TRUE(QFile::link(QDir(outside()).filePath(QStringLiteral("secret.txt")), w.filePath(QStringLiteral("sub/pw.txt"))));
    // The targets of this link and the next do not exist. QFile::exists follows links and reports
    // false for them, while opening one for writing would create the file in outside.
    ASSERT_TRUE(QFile::link(QDir(outside()).filePath(QStringLiteral("made.zip")), w.filePath(QStringLiteral("dangle.zip"))));
    ASSERT_TRUE(QFile::link(QDir(outside()).filePath(QStringLiteral("written.txt")), w.filePath(QStringLiteral("e.txt"))));
    hostileArchive(w.filePath(QStringLiteral("in.zip")),
                   {QStringLiteral("flink/new/x.txt"), QStringLiteral("e.txt"), QStringLiteral("flink/y.txt")});

    // Extracting this entry would first have to make the folder "new" behind the link, so the
    // refusal must come before any folder is created.
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("x.txt"), QStringLiteral("in.zip"), QString()), -1);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("e.txt"), QStringLiteral("in.zip"), QString()), -1);
    EXPECT_EQ(z.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("in.zip"), QStringLiteral("flink")), -1);
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("pw.zip"), QStringLiteral("sub")), -1);
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("dangle.zip"), QString()), -1);
    EXPECT_EQ(z.ZipFilesToArchive(QStringLiteral("*.txt"), QStringLiteral("flink/x.zip"), QString()), -1);
    EXPECT_EQ(z.ListArchiveFiles(QStringLiteral("dangle.zip")), QString());

    // Lists folders as well as files, so a "new" folder made through flink would be noticed too.
    EXPECT_EQ(QDir(outside()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("secret.txt")});
    // Looked for in both places, so a partly written archive is found whichever folder the name
    // was resolved against.
    EXPECT_FALSE(QFile::exists(w.filePath(QStringLiteral("pw.zip"))));
    EXPECT_FALSE(QFile::exists(w.filePath(QStringLiteral("sub/pw.zip"))));
}

TEST_F(ReportZip, ReportExpressionsCallTheHelpers)
{
    report::SimpleEvaluator e;
    // Binds the functions to this test's work folder; the expressions can name only paths relative
    // to it.
    RegisterReportArchiveFunctions(e, ReportArchives(work()));
    const struct NullScope : report::Scope
    {
        QVariant field(const QString &, const QString &) const override { return {}; }
        QVariant variable(const QString &) const override { return {}; }
        QVariant aggregate(const report::Expression &, int) const override { return {}; }
    } scope;
    const auto run = [&](const char *text) { return e.compile(QString::fromUtf8(text))->evaluate(scope).toString(); };
    // The directory argument may be left out, which means the work folder. The archive made here
    // is the one the next two expressions read.
    EXPECT_EQ(run("АрхивироватьФайлы('*.txt', 'e.zip')"), "0");
    EXPECT_EQ(run("СписокФайловИзАрхива('e.zip')"), "a.txt\r\nb.txt");
    EXPECT_EQ(run("РазархивироватьФайлы('a.txt', 'e.zip', 'sub')"), "0");
    // The function name is found regardless of case, and a refusal reaches the report as the value
    // -1, not as an error.
    EXPECT_EQ(run("архивироватьфайлы('*.txt', '/tmp/e.zip', '')"), "-1");
    EXPECT_EQ(read(QStringLiteral("sub/a.txt")), QByteArray("alpha"));
}

} // namespace
