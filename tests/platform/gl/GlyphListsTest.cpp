/*
 * Tests the display lists compiled from glyph outlines: their filled shapes, their advance to the
 * next glyph and their extruded sides. The fixture loads a font, reserves 256 lists and compiles
 * one per character code, so a glyph is drawn by calling base plus its code. Shapes are judged
 * from pixels read back, advances from the model-view matrix, and the extrusion from GL feedback,
 * which yields polygon corners instead of pixels. All of this, the cleanup included, needs the
 * fixture's context to be current.
 */
#include "platform/gl/GlyphLists.h"
#include "platform/gl/OutlineGlyphs.h"
#include "tests/platform/gl/GlTestContext.h"

#include <gtest/gtest.h>

#include <QFont>

#include <GL/gl.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr int FboSize = 64;

class GlyphListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GlTestContext::displayAvailable())
            GTEST_SKIP() << "needs a display for a GL context (Xvfb, which scripts/setup.sh installs)";
        QString why;
        ASSERT_TRUE(gl.create(FboSize, &why)) << why.toStdString();
        QFont font(QStringLiteral("Arial Cyr"));
        font.setPixelSize(24);
        font.setWeight(QFont::Bold);
        ASSERT_TRUE(glyphs.load(font)) << glyphs.errorString().toStdString();
        base = glGenLists(256);
        // glGenLists returns 0 when it can't reserve the lists, and TearDown takes 0 to mean there
        // are none.
        ASSERT_NE(base, 0u);
        ASSERT_TRUE(gl::compileGlyphLists(glyphs, base, 0.2f, &why)) << why.toStdString();
    }

    void TearDown() override
    {
        // Still 0 when SetUp stopped early, perhaps without any context to call GL in.
        if (base != 0)
            glDeleteLists(base, 256);
    }

    // Draws one glyph white on black so that its black box fills the framebuffer.
    std::vector<unsigned char> render(int code)
    {
        const gl::GlyphMetrics &m = glyphs.glyph(code).metrics;
        glViewport(0, 0, FboSize, FboSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // originY is the top of the black box and blackBoxY reaches down from it. For H both are
        // about 0.688, so the view starts at the baseline. The glyph needs a black box: a space
        // has zero width, which glOrtho rejects.
        glOrtho(m.originX, m.originX + m.blackBoxX, m.originY - m.blackBoxY, m.originY, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 1, 1);
        glCallList(base + code);
        std::vector<unsigned char> pixels(FboSize * FboSize * 4);
        glReadPixels(0, 0, FboSize, FboSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static bool lit(const std::vector<unsigned char> &pixels, int x, int y)
    {
        // Rows run from the bottom up, four bytes to a pixel; red alone is enough for white on
        // black.
        return pixels[(y * FboSize + x) * 4] > 128;
    }

    GlTestContext gl;
    gl::OutlineGlyphs glyphs;
    GLuint base = 0;
};

} // namespace

TEST_F(GlyphListsTest, GlyphsFillWithHolesAndDiffer)
{
    const std::vector<unsigned char> o = render('O');
    // The ring is filled, its inside is a hole.
    EXPECT_TRUE(lit(o, 2, FboSize / 2));
    EXPECT_FALSE(lit(o, FboSize / 2, FboSize / 2));
    const std::vector<unsigned char> h = render('H');
    int litCount = 0;
    for (int y = 0; y < FboSize; ++y)
        for (int x = 0; x < FboSize; ++x)
            litCount += lit(h, x, y);
    EXPECT_GT(litCount, FboSize * FboSize / 4);
    EXPECT_TRUE(lit(h, FboSize / 2, FboSize / 2)) << "the crossbar";
    EXPECT_NE(o, h);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlyphListsTest, EachListMovesToTheNextGlyph)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCallList(base + 'H');
    // A space draws nothing but must still advance. In this font H moves 1479/2048 and the space
    // 569/2048, together exactly 1 em.
    glCallList(base + ' ');
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], glyphs.glyph('H').metrics.cellIncX + glyphs.glyph(' ').metrics.cellIncX);
    EXPECT_FLOAT_EQ(m[13], 0);
    EXPECT_FLOAT_EQ(m[14], 0);
}

namespace {

// Sorts a list's polygons by the depths of their corners. A wall is recognised by touching both
// faces, and a corner shared by several walls is kept once.
struct Polygons
{
    int front = 0;  // all corners at depth 0.5
    int back = 0;   // all at 0.6
    std::set<std::pair<int, int>> wallCorners;  // pixel positions of polygons spanning both
};

} // namespace

// Feedback mode hands back the polygons a list draws in window coordinates;
// with an orthographic depth range of −1 … 1, z 0 lands at depth 0.5 and
// z −0.2 at 0.6.
TEST_F(GlyphListsTest, ExtrusionAddsBackFaceAndSideWalls)
{
    auto depthsOfPolygons = [this](GLuint list) {
        std::vector<GLfloat> buffer(1 << 18);
        // The buffer has to be set before feedback mode is entered. Should it overflow,
        // glRenderMode returns a negative count, the loop below reads nothing and the check for
        // front polygons fails.
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        // Larger than the framebuffer, which is harmless because feedback rasterises nothing; the
        // scale keeps different corners apart after rounding.
        glViewport(0, 0, 1000, 1000);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, -0.3, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCallList(list);
        const GLint count = glRenderMode(GL_RENDER);
        Polygons polygons;
        for (GLint i = 0; i < count;) {
            // A record is the token, the corner count, then x, y and z for each corner, so a
            // triangle takes 2 + 9 = 11 values. Another kind of token would throw the reading out
            // of step.
            const GLfloat token = buffer[i++];
            EXPECT_EQ(token, GLfloat(GL_POLYGON_TOKEN));
            const int n = int(buffer[i++]);
            bool front = false;
            bool back = false;
            std::vector<std::pair<int, int>> corners;
            for (int v = 0; v < n; ++v, i += 3) {
                corners.emplace_back(std::lround(buffer[i]), std::lround(buffer[i + 1]));
                const GLfloat z = buffer[i + 2];
                front |= std::abs(z - 0.5f) < 1e-4f;
                back |= std::abs(z - 0.6f) < 1e-4f;
                EXPECT_TRUE(std::abs(z - 0.5f) < 1e-4f || std::abs(z - 0.6f) < 1e-4f) << z;
            }
            if (front && back)
                polygons.wallCorners.insert(corners.begin(), corners.end());
            else
                ++(back ? polygons.back : polygons.front);
        }
        return polygons;
    };

    const Polygons solid = depthsOfPolygons(base + 'H');
    EXPECT_GT(solid.front, 0);
    EXPECT_EQ(solid.back, solid.front) << "the back face mirrors the front";
    // An H has 12 corners. Seen straight on, the front and back ends of a wall edge fall on the
    // same pixel, and neighbouring walls share it, so the set holds 12 entries however the walls
    // are divided.
    EXPECT_EQ(solid.wallCorners.size(), 12u) << "walls along every edge of the H";

    // Compiling into the same numbers replaces the lists; with depth 0 only the front face should
    // remain.
    ASSERT_TRUE(gl::compileGlyphLists(glyphs, base, 0, nullptr));
    const Polygons flat = depthsOfPolygons(base + 'H');
    EXPECT_EQ(flat.front, solid.front);
    EXPECT_EQ(flat.back, 0);
    EXPECT_TRUE(flat.wallCorners.empty());
}

TEST_F(GlyphListsTest, NoCurrentContextIsReported)
{
    gl.context.doneCurrent();
    QString why;
    EXPECT_FALSE(gl::compileGlyphLists(glyphs, base, 0.2f, &why));
    EXPECT_FALSE(why.isEmpty());
    // TearDown deletes the lists and needs the context current again.
    ASSERT_TRUE(gl.context.makeCurrent(&gl.surface));
}
