/*
 * Sets and checks the surface format that the drawing needs, and keeps one outline font as global
 * state for drawing text. CreateGlFont loads the outlines, compiles them into a block of display
 * lists and publishes the metrics and the list base; GlTextOut reads both, and FreeGlFont gives
 * the lists back. The font functions work on whichever context is current, so creation, drawing
 * and release belong to the same one.
 */
#include "platform/gl/GlShared.h"

#include "platform/gl/GlyphLists.h"
#include "platform/text/Cp1251.h"

#include <QByteArray>
#include <QFont>
#include <QOpenGLContext>
#include <QString>
#include <QSurfaceFormat>

#include <GL/gl.h>

quint32 GlFontListBase = 0;
std::array<gl::GlyphMetrics, 256> GlGlyphMetrics;

namespace {

constexpr int GlyphCount = 256;
constexpr float FontExtrusion = 0.2f;

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

void SetGlPixelFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

bool CheckGlPixelFormat(const QOpenGLContext *context, QString *reason)
{
    if (!context || !context->isValid())
        return fail(reason, QStringLiteral("No OpenGL context could be created"));
    if (context->isOpenGLES())
        return fail(reason, QStringLiteral("The OpenGL context is OpenGL ES, not desktop OpenGL"));
    const QSurfaceFormat format = context->format();
    // Pairs compare by major version first: 3.0 passes, while 2.0 and 1.5 are refused.
    if (format.version() < qMakePair(2, 1))
        return fail(reason, QStringLiteral("OpenGL %1.%2 is older than 2.1")
                                .arg(format.majorVersion()).arg(format.minorVersion()));
    if (format.profile() == QSurfaceFormat::CoreProfile)
        return fail(reason, QStringLiteral("The OpenGL context has the core profile, without immediate mode"));
    return true;
}

bool CreateGlFont(QString *reason)
{
    // The old base is only forgotten here, not deleted, so an earlier font has to go through
    // FreeGlFont first.
    GlFontListBase = 0;
    GlGlyphMetrics = {};
    if (!QOpenGLContext::currentContext())
        return fail(reason, QStringLiteral("No OpenGL context is current"));

    QFont font(QStringLiteral("Arial Cyr"));
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    gl::OutlineGlyphs glyphs;
    if (!glyphs.load(font))
        return fail(reason, glyphs.errorString());

    const GLuint base = glGenLists(GlyphCount);
    if (base == 0)
        return fail(reason, QStringLiteral("No display lists are free for the outline font"));
    QString error;
    if (!gl::compileGlyphLists(glyphs, base, FontExtrusion, &error)) {
        glDeleteLists(base, GlyphCount);
        return fail(reason, error);
    }
    for (int code = 0; code < GlyphCount; ++code)
        GlGlyphMetrics[code] = glyphs.glyph(code).metrics;
    // Published last, so a nonzero base means that the lists and the metrics are both complete.
    GlFontListBase = base;
    return true;
}

void FreeGlFont()
{
    if (GlFontListBase != 0)
        glDeleteLists(GlFontListBase, GlyphCount);
    GlFontListBase = 0;
}

void GlTextOut(const QString &text)
{
    if (text.isEmpty())
        return;
    // The font's lists are numbered by Windows-1251 code.
    const QByteArray bytes = cp1251::encode(text);
    // From the first glyph's origin to the last one's.
    float w = 0;
    // The last advance is left out: with steps of 0.5 and 0.6 before a third character, w is 1.1
    // and drawing starts 0.55 to the left. A single character is not shifted.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        w += GlGlyphMetrics[quint8(bytes.at(i))].cellIncX;
    glTranslatef(-w / 2, 0, 0);
    // Saves the caller's list base only; the matrix is not part of the attribute stack, so the
    // lists' own translations remain.
    glPushAttrib(GL_LIST_BIT);
    glListBase(GlFontListBase);
    // Bytes must be read as unsigned: code 200 then calls list base + 200 instead of a negative
    // offset.
    glCallLists(GLsizei(bytes.size()), GL_UNSIGNED_BYTE, bytes.constData());
    glPopAttrib();
}
