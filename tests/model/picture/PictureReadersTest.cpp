// Other readers of our pictures: libwmf's wmf2svg, an independent reader, and
// our own player, whose drawing is compared with a stored image.

#include "PictureFixture.h"
#include "PictureRecords.h"
#include "Wmf2Svg.h"

#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/RazmerChains.h"
#include "platform/wmf/WmfPlayer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>

using picture::Svg;
using picture::ToSvg;

namespace {

using PictureReaders = PictureTest;

TEST_F(PictureReaders, Wmf2SvgReadsTheProductAndTheFillingPictures)
{
    const auto izd = ImpostAndSash();
    SetLevelLine(2);
    QBuffer filling;
    filling.open(QIODevice::WriteOnly);
    const QByteArray product = MakeIzdPicture(*izd, RazmerFull, 10);
    ASSERT_TRUE(izd->konturs[0]->zapolns[0]->SavePictureToStream(filling));
    for (const QByteArray &wmf : {product, filling.data()}) {
        Svg svg;
        QString why;
        if (!ToSvg(wmf, svg, why) && why == u"skip")
            GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        const picture::Picture ours = picture::read(wmf);
        EXPECT_EQ(svg.polygons, ours.of(picture::Drawn::Polygon).size());
        // It writes a text laid out by advances one character at a time and
        // leaves the blanks out.
        EXPECT_EQ(svg.texts.join(QString()), ours.texts().join(QString()).remove(u' '));
    }
}

// The share of pixels of two images of the same size whose colours differ
// by more than a step of anti-aliasing.
double Differing(const QImage &a, const QImage &b)
{
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64
                || std::abs(qBlue(p) - qBlue(q)) > 64)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

TEST_F(PictureReaders, PlayerDrawsOurPictureAsTheStoredImage)
{
    const auto izd = ImpostAndSash();
    izd->konturs[1]->id_mosk = 1;
    SetLevelLine(1);
    WmfPlayer player;
    ASSERT_TRUE(player.load(MakeIzdPicture(*izd, RazmerFull, 10))) << player.errorString().toStdString();
    const QSize size = player.bounds().size() / 3;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        player.play(painter, QRectF(QPointF(0, 0), size));
    }
    // What it drew stays beside the build for a look.
    const QString drawn = QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("izd_picture.png"));
    image.save(drawn);
    const QString storedPath = QDir(qEnvironmentVariable("ZB_SOURCE_DIR"))
                                   .filePath(QStringLiteral("tests/model/picture/izd_picture.png"));
    const QImage stored(storedPath);
    ASSERT_FALSE(stored.isNull()) << "no stored image " << storedPath.toStdString() << "; this run drew "
                                  << drawn.toStdString();
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_LT(Differing(stored.convertToFormat(QImage::Format_RGB32), image), 0.005)
        << "compare " << drawn.toStdString() << " with " << storedPath.toStdString();
}

} // namespace
