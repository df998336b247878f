/*
 * Tests the GL pixel format request and its check, then the font that GL text is drawn with. The
 * font lives in process-wide state: CreateGlFont fills GlFontListBase and GlGlyphMetrics,
 * GlTextOut draws from them, and FreeGlFont sets the base back to 0. The fixture therefore makes a
 * context current before it creates the font and frees the font while that context still exists.
 * Placement is checked through the model-view matrix, and shapes through pixels read back.
 */
#include "platform/gl/GlShared.h"
#include "platform/gl/RealGlApi.h"
#include "tests/platform/gl/GlTestContext.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <tuple>
#include <vector>

TEST(GlShared, PixelFormatAskedForAndChecked)
{
    // The default format belongs to the whole process, so it is put back before the checks and
    // later tests start from the one they expect.
    const QSurfaceFormat before = QSurfaceFormat::defaultFormat();
    SetGlPixelFormat();
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    QSurfaceFormat::setDefaultFormat(before);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(format.version(), qMakePair(2, 1));
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(format.depthBufferSize(), 24);

    QString reason;
    EXPECT_FALSE(CheckGlPixelFormat(nullptr, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // Not null, but create() was never called on it: a second way for a context to be unusable.
    QOpenGLContext uncreated;
    EXPECT_FALSE(CheckGlPixelFormat(&uncreated, &reason));

    // The checks above need no display, so the skip comes only here and they run on every
    // platform.
    if (!GlTestContext::displayAvailable())
        GTEST_SKIP() << "needs a display for a GL context (Xvfb, which scripts/setup.sh installs)";
    GlTestContext compatible;
    ASSERT_TRUE(compatible.create(8, &reason, format)) << reason.toStdString();
    EXPECT_TRUE(CheckGlPixelFormat(&compatible.context, &reason)) << reason.toStdString();

    // Core profiles exist from OpenGL 3.2 on, so the version has to rise along with the profile.
    QSurfaceFormat coreFormat = format;
    coreFormat.setVersion(3, 3);
    coreFormat.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext core;
    core.setFormat(coreFormat);
    ASSERT_TRUE(core.create());
    // A driver may answer with another profile than the one asked for; then there is nothing to
    // refuse.
    if (core.format().profile() != QSurfaceFormat::CoreProfile)
        GTEST_SKIP() << "the platform gives no core-profile context to refuse";
    EXPECT_FALSE(CheckGlPixelFormat(&core, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("core profile")));
}

namespace {

constexpr int FboSize = 64;

class GlFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GlTestContext::displayAvailable())
            GTEST_SKIP() << "needs a display for a GL context (Xvfb, which scripts/setup.sh installs)";
        QString why;
        ASSERT_TRUE(gl.create(FboSize, &why)) << why.toStdString();
        ASSERT_TRUE(CreateGlFont(&why)) << why.toStdString();
    }

    // Runs even when SetUp skipped or failed, and after a test that freed the font itself, so
    // FreeGlFont gets called with no font present.
    void TearDown() override { FreeGlFont(); }

    // Model-view x translation left by GlTextOut, starting from identity.
    static float shiftAfter(const QString &text)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        GlTextOut(text);
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // GL matrices are stored by columns: element 12 is the x translation.
        return m[12];
    }

    // The cast matters where char is signed: '\xC6' would index at -58 instead of 198.
    static float advance(char c) { return GlGlyphMetrics[quint8(c)].cellIncX; }

    GlTestContext gl;
};

} // namespace

TEST_F(GlFontTest, FontBuildsListsAndEmMetrics)
{
    ASSERT_NE(GlFontListBase, 0u);
    EXPECT_TRUE(glIsList(GlFontListBase));
    // One list for each byte value, so the last of the 256 has to exist too.
    EXPECT_TRUE(glIsList(GlFontListBase + 255));
    const gl::GlyphMetrics &h = GlGlyphMetrics['H'];
    EXPECT_GT(h.cellIncX, 0.5f);
    EXPECT_LT(h.cellIncX, 1.0f);
    EXPECT_GE(h.originX, 0.0f);
    EXPECT_LE(h.originX + h.blackBoxX, h.cellIncX);
    EXPECT_GT(h.blackBoxY, 0.5f);
    EXPECT_LE(h.originY, 1.0f);
    EXPECT_FLOAT_EQ(h.originY, h.blackBoxY) << "H stands on the baseline";

    // Kept aside because FreeGlFont clears the global, and the old number is needed to see that
    // its list is gone.
    const GLuint base = GlFontListBase;
    FreeGlFont();
    EXPECT_EQ(GlFontListBase, 0u);
    EXPECT_FALSE(glIsList(base));
}

TEST_F(GlFontTest, TextIsCentredOnItsFirstAndLastGlyphOrigins)
{
    // Each glyph list moves on by its own advance, so after the text the
    // matrix sits at −w/2 plus all the advances.
    EXPECT_FLOAT_EQ(shiftAfter(QStringLiteral("H")), advance('H')) << "one character: no shift";
    // The centring width leaves out the last glyph's advance. With advances 0.7, 0.9 and 0.8 the
    // text starts at -0.8 and the matrix ends at -0.8 + 2.4 = 1.6.
    EXPECT_FLOAT_EQ(shiftAfter(QStringLiteral("AWM")),
                    -(advance('A') + advance('W')) / 2 + advance('A') + advance('W') + advance('M'));
    // Ж is the single byte 0xC6 in Windows-1251, and its metrics are looked up under that code.
    EXPECT_FLOAT_EQ(shiftAfter(QStringLiteral("Ж1")), -advance('\xC6') / 2 + advance('\xC6') + advance('1'));
    EXPECT_FLOAT_EQ(shiftAfter(QString()), 0.0f);

    // The list base the caller had set survives.
    glListBase(7);
    GlTextOut(QStringLiteral("M"));
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    EXPECT_EQ(listBase, 7);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlFontTest, TextColoursPixelsAlsoThroughTheApi)
{
    gl::RealGlApi real;
    auto render = [&real](const QString &text, bool throughApi = false) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Two units across 64 pixels give 32 pixels to the em, with the baseline 16 pixels above
        // the bottom edge.
        glOrtho(-1, 1, -0.5, 1.5, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 1, 1);
        if (throughApi)
            static_cast<gl::GlApi &>(real).textOut(text);
        else
            GlTextOut(text);
        std::vector<unsigned char> pixels(FboSize * FboSize * 4);
        glReadPixels(0, 0, FboSize, FboSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] > 128;
        return std::make_pair(lit, pixels);
    };
    const auto [litEmpty, empty] = render(QString());
    EXPECT_EQ(litEmpty, 0);
    const auto [litM, m] = render(QStringLiteral("M"));
    EXPECT_GT(litM, 100);
    const auto [litT, t] = render(QStringLiteral("T"));
    EXPECT_GT(litT, 50);
    EXPECT_NE(m, t);
    // Compares the whole picture, not just the number of lit pixels.
    EXPECT_EQ(render(QStringLiteral("M"), true).second, m);
}

TEST(GlShared, CreateGlFontWithoutContextFails)
{
    // A context left current by an earlier test would let the font be created.
    if (QOpenGLContext::currentContext())
        QOpenGLContext::currentContext()->doneCurrent();
    QString reason;
    EXPECT_FALSE(CreateGlFont(&reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(GlFontListBase, 0u);
}
