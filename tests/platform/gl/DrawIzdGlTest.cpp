#include "model/DrawIzd.h"
#include "platform/gl/RealGlApi.h"
#include "tests/model/QXIzdBuild.h"
#include "tests/support/FixtureWindow.h"
#include "tests/platform/gl/GlTestContext.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>
#include <GL/glu.h>

#include <set>
#include <vector>

namespace {

constexpr int Size = 400;
// The model box shown: the product 1500 × 1400 with its dimension bands.
constexpr double Left = -200;
constexpr double Right = 1800;
constexpr double Bottom = -400;
constexpr double Top = 1600;
// Deep enough for the fixture's bars, whose profiles are 6000 thick.
constexpr double Depth = 20000;

// A frame split by an impost at x = 700 with a sash in its right opening,
// recalculated; its fillings are one green glass.
struct Product
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    TQXZapoln *left = nullptr;
    TQXElem *bottom = nullptr;

    Product()
    {
        build::SetUpProduct(izd);
        build::Rect frame = build::Rectangle(izd, 1500, 1400);
        build::Split split = build::SplitByImpost(izd, frame, 700, 1400);
        TQXElem *const around[4] = {frame.e[0], split.impost, frame.e[2], frame.e[3]};
        build::AddSash(izd, *frame.kontur, around, 700, 0, 1500, 1400);
        build::RecalcFrames(izd);
        TQXSpr_Zapoln_Cnt glass;
        glass.vid = 1;
        glass.color.color = 0x00c000;
        for (const auto &k : izd.konturs)
            for (const auto &z : k->zapolns)
                z->layers = {glass};
        left = split.left;
        bottom = frame.e[0];
    }
};

// Window coordinates of a model point.
QPoint Pixel(double x, double y)
{
    return {int((x - Left) / (Right - Left) * Size), int((y - Bottom) / (Top - Bottom) * Size)};
}

void Projection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(Left, Right, Bottom, Top, -Depth, Depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

QImage Frame(TQXIzd &izd)
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    Projection();
    TGlDrawState state;
    state.razmer_mode = RazmerFull;
    state.text_size = 20;
    gl::RealGlApi real;
    DrawGl(izd, real, state);
    glFinish();
    QImage image(Size, Size, QImage::Format_RGBA8888);
    glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored();
}

// The names of every hit of a 3 × 3 pick at a window point.
std::set<quint32> Pick(TQXIzd &izd, QPoint at)
{
    std::vector<GLuint> buffer(4096);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(at.x(), at.y(), 3, 3, viewport);
    glOrtho(Left, Right, Bottom, Top, -Depth, Depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    TGlDrawState state;
    state.razmer_mode = RazmerFull;
    state.text_size = 20;
    state.pick = true;
    gl::RealGlApi real;
    DrawGl(izd, real, state);
    const GLint hits = glRenderMode(GL_RENDER);
    std::set<quint32> names;
    size_t i = 0;
    for (GLint h = 0; h < hits && i < buffer.size(); ++h) {
        const GLuint count = buffer[i];
        for (GLuint n = 0; n < count; ++n)
            names.insert(buffer[i + 3 + n]);
        i += 3 + count;
    }
    return names;
}

class DrawIzdGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GlTestContext::displayAvailable())
            GTEST_SKIP() << "needs a display for a GL context (Xvfb, which scripts/setup.sh installs)";
        QString why;
        ASSERT_TRUE(context.create(Size, &why)) << why.toStdString();
    }

    GlTestContext context;
};

TEST_F(DrawIzdGl, DrawsTheProductAndPicksWhatItDrew)
{
    Product p;
    const QImage image = Frame(p.izd);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const auto colour = [&image](double x, double y) {
        const QPoint px = Pixel(x, y);
        return image.pixelColor(px.x(), Size - 1 - px.y());
    };
    // Outside the product and its dimensioning: the background.
    EXPECT_EQ(colour(1750, 1550), QColor(Qt::white));
    // The left filling's glass: green through the translucent sheets.
    const QColor glass = colour(350, 700);
    EXPECT_GT(glass.green(), glass.red() + 60);
    EXPECT_GT(glass.green(), glass.blue() + 60);
    // The bottom bar is neither background nor glass.
    const QColor bar = colour(350, 30);
    EXPECT_NE(bar, QColor(Qt::white));
    EXPECT_NE(bar, glass);

    EXPECT_TRUE(Pick(p.izd, Pixel(350, 700)).count(quint32(p.left->id)));
    EXPECT_TRUE(Pick(p.izd, Pixel(350, 30)).count(quint32(p.bottom->id)));
    // The first dimension row (0…700) lies 7 text sizes below the product.
    const std::set<quint32> dimension = Pick(p.izd, Pixel(350, -70));
    EXPECT_TRUE(dimension.count(quint32(-1)));
    ASSERT_FALSE(p.izd.razmer_lines.isEmpty());
    EXPECT_EQ(p.izd.razmer_lines.first().razmer, 700);
    EXPECT_TRUE(Pick(p.izd, Pixel(1750, 1550)).empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The fixture window, drawn and picked as the editor does. Set
// ZB_GL_SCREENSHOT to a file name to keep the picture of the frame.
TEST_F(DrawIzdGl, FixtureWindow)
{
    fixturewindow::Books books;
    fixturewindow::Window w = fixturewindow::Build();
    TQXIzd &izd = *w.izd;
    const QImage image = Frame(izd);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    if (qEnvironmentVariableIsSet("ZB_GL_SCREENSHOT"))
        image.save(qEnvironmentVariable("ZB_GL_SCREENSHOT"));

    const QPoint glass = Pixel((w.fixed_glass->x_min + w.fixed_glass->x_max) / 2,
                               (w.fixed_glass->y_min + w.fixed_glass->y_max) / 2);
    EXPECT_TRUE(Pick(izd, glass).count(quint32(w.fixed_glass->id)));
    const QPoint sash_bar = Pixel(w.sash->x_min + 20, (w.sash->y_min + w.sash->y_max) / 2);
    EXPECT_TRUE(Pick(izd, sash_bar).count(quint32(w.sash_bars[1]->id)));
    // The first dimension row, below the accessories that stick out.
    const double first_row = izd.minY - 7 * 20 - AksMargins(izd).mB;
    EXPECT_TRUE(Pick(izd, Pixel(izd.minX + 100, first_row + 70)).count(quint32(-1)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
