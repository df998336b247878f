#include "cloud/Banners.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "platform/registry/Registry.h"
#include "tests/core/TempHome.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

class Banners : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ASSERT_TRUE(m_registry.isValid());
    }

    // A PNG of that size; the colour makes files of one size differ.
    static QByteArray png(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QString put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(BannersFolder());
        QFile file(BannersFolder() + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    static QString md5(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    TempRegistry m_registry;
};

TEST_F(Banners, PicturesAreSortedBySizeAndKnownByTheirMd5)
{
    const QByteArray splash = png(500, 353, 0xff0000);
    const QByteArray strip1 = png(410, 53, 0x00ff00);
    const QByteArray strip2 = png(410, 53, 0x0000ff);
    const QString splashFile = put(QStringLiteral("news.png"), splash);
    put(QStringLiteral("a.png"), strip1);
    put(QStringLiteral("B.PNG"), strip2);
    put(QStringLiteral("other.png"), png(400, 300, 0));
    put(QStringLiteral("strip.jpg"), png(410, 53, 0x123456));
    reg::Key::create(QStringLiteral("Banners")).writeString(md5(splash), QStringLiteral("https://example.org/news"));

    LoadBanners();
    EXPECT_EQ(SplashBanner.FileName, splashFile);
    EXPECT_EQ(SplashBanner.Id, md5(splash));
    EXPECT_EQ(SplashBanner.Id.size(), 32);
    EXPECT_EQ(SplashBanner.Link, QStringLiteral("https://example.org/news"));
    ASSERT_EQ(StripBanners.size(), 2);
    QStringList ids{StripBanners[0].Id, StripBanners[1].Id};
    ids.sort();
    QStringList expected{md5(strip1), md5(strip2)};
    expected.sort();
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(StripBanners[0].Link.isEmpty());
    EXPECT_EQ(StripPos, 0);

    // A renamed file keeps its id and its link.
    QFile::rename(splashFile, BannersFolder() + QStringLiteral("renamed.png"));
    LoadBanners();
    EXPECT_EQ(SplashBanner.Id, md5(splash));
    EXPECT_EQ(SplashBanner.Link, QStringLiteral("https://example.org/news"));
}

TEST_F(Banners, NoPicturesLeaveEmptyListsAndMakeTheFolder)
{
    SplashBanner.FileName = QStringLiteral("stale");
    StripBanners.append(TQXBannerImgs());
    StripPos = 3;
    LoadBanners();
    EXPECT_TRUE(QDir(BannersFolder()).exists());
    EXPECT_TRUE(SplashBanner.FileName.isEmpty());
    EXPECT_TRUE(StripBanners.isEmpty());
    EXPECT_EQ(StripPos, -1);
}

TEST_F(Banners, BrokenPictureEndsTheScanAndIsLogged)
{
    StartLog();
    put(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n not a picture"));
    LoadBanners();
    EXPECT_TRUE(SplashBanner.FileName.isEmpty());
    const QStringList logs = QDir(GetDataFolder() + QStringLiteral("LOG")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(GetDataFolder() + QStringLiteral("LOG/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(":E:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("broken.png"))) << text.toStdString();
}

} // namespace
