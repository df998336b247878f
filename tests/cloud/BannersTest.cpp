/*
 * Checks how banner pictures are read from a folder, matched to links in the registry, shown in
 * turn, saved and deleted. Tests put generated pictures into the banner folder, call Load and then
 * look at the Splash, Strip and StripPos it leaves. The MD5 of a file's bytes ties the parts
 * together: it is the banner's id and the name of the registry value that holds its link. Load is
 * the one step that brings the lists in line with the disk, so a test that changes files or links
 * calls it again before looking. The last test works without Load and compares how two writers
 * report a failed write.
 */
#include "cloud/forms/FrmCloudSprTipBauart.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/registry/Registry.h"
#include "tests/cloud/BannersFixture.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/support/FullDisk.h"

#include <QLabel>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Each test gets a fresh b, built before SetUp has prepared the home, so the folder is read when a
// test calls Load.
class Banners : public BannersFixture
{
protected:
    TBanners b;
};

TEST_F(Banners, PicturesAreSortedBySizeAndKnownByTheirMd5)
{
    // Size decides the role: 500x353 becomes the splash and 410x53 joins the strip. The 400x300
    // picture fits neither and is left out. strip.jpg has a strip's size but is passed over for
    // its extension, while B.PNG shows that the extension's case does not matter.
    const QByteArray splash = png(500, 353, 0xff0000);
    const QByteArray strip1 = png(410, 53, 0x00ff00);
    const QByteArray strip2 = png(410, 53, 0x0000ff);
    const QString splashFile = put(QStringLiteral("news.png"), splash);
    put(QStringLiteral("a.png"), strip1);
    put(QStringLiteral("B.PNG"), strip2);
    put(QStringLiteral("other.png"), png(400, 300, 0));
    put(QStringLiteral("strip.jpg"), png(410, 53, 0x123456));
    reg::Key::create(QStringLiteral("Banners")).writeString(md5(splash), QStringLiteral("https://example.org/news"));

    b.Load();
    EXPECT_EQ(b.Splash.FileName, splashFile);
    EXPECT_EQ(b.Splash.Id, md5(splash));
    EXPECT_EQ(b.Splash.Id.size(), 32);
    EXPECT_EQ(b.Splash.Link, QStringLiteral("https://example.org/news"));
    ASSERT_EQ(b.Strip.size(), 2);
    // Both id lists are sorted before comparing, because the order in which Load lists the strip
    // is not part of what is checked here.
    QStringList ids{b.Strip[0].Id, b.Strip[1].Id};
    ids.sort();
    QStringList expected{md5(strip1), md5(strip2)};
    expected.sort();
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(b.Strip[0].Link.isEmpty());
    EXPECT_EQ(b.StripPos, 0);

    // A renamed file keeps its id and its link.
    QFile::rename(splashFile, BannersFolder() + QStringLiteral("renamed.png"));
    // The registry value is named by the MD5 of the bytes, so the new file name changes neither
    // the id nor the link found through it.
    b.Load();
    EXPECT_EQ(b.Splash.Id, md5(splash));
    EXPECT_EQ(b.Splash.Link, QStringLiteral("https://example.org/news"));
}

TEST_F(Banners, NoPicturesLeaveEmptyListsAndMakeTheFolder)
{
    // Leftovers of an earlier load are faked here, so the checks below prove that Load resets the
    // three members and does not merely add to them.
    b.Splash.FileName = QStringLiteral("stale");
    b.Strip.append(TQXBannerImgs());
    b.StripPos = 3;
    b.Load();
    EXPECT_TRUE(QDir(BannersFolder()).exists());
    EXPECT_TRUE(b.Splash.FileName.isEmpty());
    EXPECT_TRUE(b.Strip.isEmpty());
    // -1 stands for no current strip; with at least one strip, Load sets 0.
    EXPECT_EQ(b.StripPos, -1);
}

TEST_F(Banners, BrokenPictureEndsTheScanAndIsLogged)
{
    StartLog();
    // The bytes start with a PNG signature but hold no picture behind it, so the file looks right
    // by name and by its first bytes and fails only when it is decoded.
    put(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n not a picture"));
    b.Load();
    EXPECT_TRUE(b.Splash.FileName.isEmpty());
    // StartLog ran before Load, so the failure lands in the single file of the LOG folder; it must
    // carry the error mark and name the picture.
    const QStringList logs = QDir(GetDataFolder() + QStringLiteral("LOG")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(GetDataFolder() + QStringLiteral("LOG/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(":E:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("broken.png"))) << text.toStdString();
}

// Banners come from the cloud and are read at every start: one whose
// decoding costs more than a picture may (here a splash-sized progressive
// JPEG whose last scan stands three hundred times) is not decoded, shown or
// taken for a banner; it ends the scan as a broken one does.
TEST_F(Banners, APictureCostlierToDecodeThanItsSizeWarrantsIsNoBanner)
{
    StartLog();
    // The JPEG is stored under a .png name. The second half of the test accepts such a file as the
    // splash, so neither the name nor the format can be what rejects this one.
    put(QStringLiteral("costly.png"), costlypictures::repeatedScanJpeg(500, 353, 300));
    b.Load();
    EXPECT_TRUE(b.Splash.FileName.isEmpty());
    const QStringList logs = QDir(GetDataFolder() + QStringLiteral("LOG")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(GetDataFolder() + QStringLiteral("LOG/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLocal8Bit(log.readAll()).contains(QStringLiteral("costly.png")));

    // A progressive JPEG as encoders write it is a banner.
    QFile::remove(BannersFolder() + QStringLiteral("costly.png"));
    // Same size and same kind of file, but with 0 in place of 300: only the repeated scans
    // separate it from the refused one.
    put(QStringLiteral("splash.png"), costlypictures::repeatedScanJpeg(500, 353, 0));
    b.Load();
    EXPECT_EQ(b.Splash.FileName, BannersFolder() + QStringLiteral("splash.png"));
}

TEST_F(Banners, TheStripTurnsFromTheSecondAndHidesWithoutBanners)
{
    QLabel image;
    b.ShowNextStrip(&image);
    EXPECT_TRUE(image.isHidden()) << "no banners";

    const QString first = put(QStringLiteral("a.png"), png(410, 53, 0x00ff00));
    const QString second = put(QStringLiteral("b.png"), png(410, 53, 0x0000ff));
    b.Load();
    ASSERT_EQ(b.Strip.size(), 2);
    image.show();
    // ShowNextStrip moves on before it shows. Load left StripPos at 0, so the first call shows
    // index 1 and the second wraps round to 0.
    b.ShowNextStrip(&image);
    EXPECT_EQ(b.StripPos, 1);
    EXPECT_FALSE(image.isHidden());
    EXPECT_EQ(image.pixmap().size(), QSize(410, 53));
    b.ShowNextStrip(&image);
    EXPECT_EQ(b.StripPos, 0);
    EXPECT_EQ(b.StripLink(), QString());
    // The link is stored after the first load, so it takes another Load to reach the list. That
    // also puts StripPos back to 0, and two turns (1, then 0) return to the entry that owns the
    // link.
    reg::Key::create(QStringLiteral("Banners")).writeString(b.Strip[0].Id, QStringLiteral("https://example.org"));
    b.Load();
    b.ShowNextStrip(&image);
    b.ShowNextStrip(&image);
    EXPECT_EQ(b.StripLink(), QStringLiteral("https://example.org"));

    // A file gone since the load hides the picture.
    QFile::remove(first);
    // Both files go, because the next turn shows index 1 and the test does not assume which of the
    // two files that is.
    QFile::remove(second);
    b.ShowNextStrip(&image);
    EXPECT_TRUE(image.isHidden());
}

TEST_F(Banners, SavedBannersAreBareFilesWithTheirLinks)
{
    const QByteArray body = png(410, 53, 0x00ff00);
    // The id passed in names the registry value, so the link must be readable under the MD5 of the
    // body afterwards.
    EXPECT_TRUE(SaveBanner(QStringLiteral("news.png"), body, QStringLiteral("https://example.org"), md5(body)));
    QFile saved(BannersFolder() + QStringLiteral("news.png"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_EQ(reg::Key::open(QStringLiteral("Banners")).readString(md5(body)), QStringLiteral("https://example.org"));

    // Names that leave the folder, and ids that would name a registry key.
    for (const char *name : {"..\\evil.png", "../evil.png", "/tmp/evil.png", "C:evil.png", "sub/evil.png", "", ".."})
        EXPECT_FALSE(SaveBanner(QString::fromLatin1(name), body, {}, QStringLiteral("abc"))) << name;
    // The file name is acceptable here, so the id alone causes the refusal.
    for (const char *id : {"", "a/b", "a\\b"})
        EXPECT_FALSE(SaveBanner(QStringLiteral("ok.png"), body, {}, QString::fromLatin1(id))) << id;
    // The folder still lists news.png alone: the refused saves left no file behind, not even
    // ok.png.
    EXPECT_EQ(QDir(BannersFolder()).entryList(QDir::Files), QStringList{QStringLiteral("news.png")});
    EXPECT_FALSE(QFile::exists(QDir(BannersFolder()).filePath(QStringLiteral("../evil.png"))));
}

TEST_F(Banners, DeletingTheSplashBannerKeepsItUntilTheNextLoad)
{
    const QByteArray splash = png(500, 353, 0xff0000);
    const QByteArray strip = png(410, 53, 0x00ff00);
    const QString splashFile = put(QStringLiteral("splash.png"), splash);
    const QString stripFile = put(QStringLiteral("strip.png"), strip);
    reg::Key::create(QStringLiteral("Banners")).writeString(md5(splash), QStringLiteral("https://example.org"));
    b.Load();

    // A blank id and an id that belongs to no banner must leave both files in place.
    DeleteBanner(b, QStringLiteral("  "));
    DeleteBanner(b, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(QFile::exists(splashFile));
    EXPECT_TRUE(QFile::exists(stripFile));

    // Removes the file and its registry value but leaves b as it was, so until the next Load the
    // splash still names a file that is gone.
    DeleteBanner(b, md5(splash));
    EXPECT_FALSE(QFile::exists(splashFile));
    EXPECT_FALSE(reg::Key::open(QStringLiteral("Banners")).valueExists(md5(splash)));
    EXPECT_EQ(b.Splash.FileName, splashFile) << "the lists change at the next load";
    DeleteBanner(b, md5(strip));
    EXPECT_FALSE(QFile::exists(stripFile));
    b.Load();
    EXPECT_TRUE(b.Splash.FileName.isEmpty());
    EXPECT_TRUE(b.Strip.isEmpty());
}

// A banner or a picture the disk cannot take says the disk's reason, not
// "Unknown error", and leaves nothing under its name: each is larger than
// one buffer's worth.
TEST_F(Banners, AFileTheDiskCannotTakeIsReportedWithTheDisksReason)
{
    // Noise hardly compresses, so the PNG stays near its raw 200 * 200 * 3 = 120000 bytes. The
    // unsigned product wraps, which is well defined and gives the same pixels on each run; the
    // first is 1 * 1664525 + 1013904223 = 1015568748.
    QImage noise(200, 200, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
    TPngImageEdit edit;
    edit.SetImage(noise);
    ASSERT_GT(edit.Value().toByteArray().size(), 100000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MsgRecorder boxes;
    // The expected reason is the system's own wording for EFBIG, so the test holds whatever that
    // text is.
    const QString diskFull = QString::fromLocal8Bit(std::strerror(EFBIG));
    // Each row pairs a writer with the file it must not leave behind and the text it must report.
    // The two texts are built differently: the banner gives the reason and then the path, the
    // picture gives a general message and then the reason.
    const struct
    {
        const char *name;
        QString path;
        std::function<QString()> write;
        QString expected;
    } writers[] = {
        {"banner", BannersFolder() + QStringLiteral("news.png"),
         [] {
             // SaveBanner reports by throwing. If nothing is thrown, the empty string returned
             // below fails the comparison.
             try {
                 SaveBanner(QStringLiteral("news.png"), QByteArray(200000, 'x'), {}, QStringLiteral("abc"));
             } catch (const std::exception &e) {
                 return QString::fromUtf8(e.what());
             }
             return QString();
         },
         diskFull + QStringLiteral(": ") + BannersFolder() + QStringLiteral("news.png")},
        {"picture", dir.filePath(QStringLiteral("picture.png")),
         [&] {
             // SaveFile reports through a message box instead, so its text is taken from the
             // recorder.
             edit.SaveFile(dir.filePath(QStringLiteral("picture.png")));
             return boxes.texts().join(QLatin1Char('\n'));
         },
         msg(MsgId::UiStreamWriteError) + QStringLiteral(": ") + diskFull},
    };
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.name);
        QString text;
        {
            // The inner block ends the full disk before the checks, so they and their output run
            // under normal conditions.
            const ScopedFullDisk full(1000);
            ASSERT_TRUE(full.Set());
            text = writer.write();
        }
        EXPECT_EQ(text.toStdString(), writer.expected.toStdString());
        EXPECT_FALSE(QFile::exists(writer.path));
    }
}

} // namespace
