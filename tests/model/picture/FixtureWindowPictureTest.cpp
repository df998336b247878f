// The picture of the fixture window, built from the reference books and
// recalculated as the editor leaves it.

#include "tests/support/FixtureWindow.h"
#include "PictureFixture.h"
#include "PictureRecords.h"
#include "Wmf2Svg.h"

#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "model/RazmerChains.h"
#include "platform/wmf/WmfPlayer.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <memory>

using picture::Drawn;
using picture::Svg;
using picture::ToSvg;

namespace {

// The window calculates with the program's engine that the books install.
class FixtureWindowPicture : public PictureGlobals
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    static std::unique_ptr<fixturewindow::Books> books_;
};

std::unique_ptr<fixturewindow::Books> FixtureWindowPicture::books_;

TEST_F(FixtureWindowPicture, MarkersSizeAndSketchTexts)
{
    fixturewindow::Window w = fixturewindow::Build();
    SetLevelLine(1);
    QString error;
    const QByteArray bytes = MakeIzdPicture(*w.izd, RazmerFull, 10, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    EXPECT_EQ(bytes, MakeIzdPicture(*w.izd, RazmerFull, 10));
    const picture::Picture p = picture::read(bytes);
    // The frame holds the right opening's glass and four bars and the
    // impost; the sash its glass and four bars.
    EXPECT_EQ(p.comments().join(u' ').toStdString(),
              "IB CB0 ZB0 ZE0 EB4 EE4 EB3 EE3 EB2 EE2 EB1 EE1 EB0 EE0 CE0 "
              "CB1 ZB0 ZE0 EB3 EE3 EB2 EE2 EB1 EE1 EB0 EE0 CE1 IE");
    // 1300 × 1400 with two vertical and three horizontal rows of F 70, the
    // level lines' (F + 20) + 2F and the margin of 50.
    EXPECT_EQ(w.izd->rows_v, 2);
    EXPECT_EQ(w.izd->rows_h, 3);
    EXPECT_EQ(p.bounds, QRect(0, 0, 1300 + 2 * 70 + 90 + 140 + 50, 1400 + 3 * 70 + 90 + 140 + 50));
    EXPECT_EQ(p.windowExt, p.bounds.size());
    // The blanks of the two fillings, the sash's net, the absolute level
    // marks (the height, the impost and the width), then the chains.
    EXPECT_EQ(p.texts().join(u'|').toStdString(),
              "   |   |M|1400|650|1300|650|650|566|1 300|1 296|1 400");

    // What our player draws, to look at beside the build.
    WmfPlayer player;
    ASSERT_TRUE(player.load(bytes)) << player.errorString().toStdString();
    QImage image(player.bounds().size() / 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    player.play(painter, QRectF(QPointF(0, 0), image.size()));
    painter.end();
    image.save(QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("fixture_window_picture.png")));

    Svg svg;
    QString why;
    if (!ToSvg(bytes, svg, why) && why == u"skip")
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_EQ(svg.polygons, p.of(Drawn::Polygon).size());
    EXPECT_EQ(svg.texts.join(QString()), p.texts().join(QString()).remove(u' '));

}

} // namespace
