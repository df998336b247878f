#include "platform/gl/OutlineGlyphs.h"

#include <gtest/gtest.h>

#include <QFont>

namespace {

QFont windowsFont(const QString &face)
{
    QFont font(face);
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    return font;
}

class OutlineGlyphsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        glyphs = new gl::OutlineGlyphs;
        loaded = glyphs->load(windowsFont(QStringLiteral("Arial Cyr")));
    }
    static void TearDownTestSuite() { delete glyphs; }
    void SetUp() override { ASSERT_TRUE(loaded) << glyphs->errorString().toStdString(); }

    static gl::OutlineGlyphs *glyphs;
    static bool loaded;
};

gl::OutlineGlyphs *OutlineGlyphsTest::glyphs = nullptr;
bool OutlineGlyphsTest::loaded = false;

} // namespace

TEST_F(OutlineGlyphsTest, ArialCyrComesFromLiberationSansNotAGuess)
{
    EXPECT_EQ(glyphs->familyName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(gl::OutlineGlyphs::substituteFamily(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(gl::OutlineGlyphs::substituteFamily(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));

    gl::OutlineGlyphs missing;
    EXPECT_FALSE(missing.load(windowsFont(QStringLiteral("No Such Face Anywhere"))));
    EXPECT_TRUE(missing.errorString().contains(QStringLiteral("No Such Face Anywhere")));
}

// Arial Bold and its metric twin have a 2048-unit em square; the platform
// call reports the same figures divided by it.
TEST_F(OutlineGlyphsTest, MetricsAreInEmUnits)
{
    const gl::GlyphMetrics h = glyphs->glyph('H').metrics;
    EXPECT_FLOAT_EQ(h.cellIncX, 1479.0f / 2048);
    EXPECT_FLOAT_EQ(h.cellIncY, 0);
    EXPECT_FLOAT_EQ(h.originX, 137.0f / 2048);
    EXPECT_FLOAT_EQ(h.originY, 1409.0f / 2048);
    EXPECT_FLOAT_EQ(h.blackBoxX, 1204.0f / 2048);
    EXPECT_FLOAT_EQ(h.blackBoxY, 1409.0f / 2048);
    for (const QPolygonF &contour : glyphs->glyph('H').contours) {
        const QRectF r = contour.boundingRect();
        EXPECT_GE(r.left(), h.originX - 1e-6);
        EXPECT_LE(r.right(), h.originX + h.blackBoxX + 1e-6);
        EXPECT_GE(r.top(), -1e-6) << "y runs up from the baseline";
        EXPECT_LE(r.bottom(), h.originY + 1e-6);
    }

    const gl::GlyphMetrics space = glyphs->glyph(' ').metrics;
    EXPECT_TRUE(glyphs->glyph(' ').contours.isEmpty());
    EXPECT_FLOAT_EQ(space.cellIncX, 569.0f / 2048);
    EXPECT_FLOAT_EQ(space.blackBoxX, 0);
}

TEST_F(OutlineGlyphsTest, CodesFollowWindows1251)
{
    // 0xC0 is the Cyrillic А, drawn like the Latin A. 0xC5 is Е, one contour
    // (Latin-1 would give the ringed Å), and 0xA8 is Ё with its two dots
    // (Latin-1 would give a lone diaeresis).
    EXPECT_EQ(glyphs->glyph(0xC0).metrics.cellIncX, glyphs->glyph('A').metrics.cellIncX);
    EXPECT_EQ(glyphs->glyph(0xC0).contours, glyphs->glyph('A').contours);
    EXPECT_EQ(glyphs->glyph(0xC5).contours.size(), 1);
    EXPECT_EQ(glyphs->glyph(0xA8).contours.size(), 3);
    // 'o' is a ring: an outer contour and a hole.
    EXPECT_EQ(glyphs->glyph('o').contours.size(), 2);
    // No closing duplicates: the edge from the last point back to the first is implied.
    for (const QPolygonF &contour : glyphs->glyph('o').contours)
        EXPECT_NE(contour.first(), contour.last());
}
