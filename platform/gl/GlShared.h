#pragma once

// The GL state the program's views share: the surface format and the outline
// font of the construction view. GUI thread only.

#include "platform/gl/OutlineGlyphs.h"

#include <QtGlobal>

#include <array>

class QOpenGLContext;
class QString;

// First of the 256 display lists of the outline font, one per Windows-1251
// code; 0 while there is no font.
extern quint32 GlFontListBase;
// Placement of each code's glyph, in the font's em units (the em is 1.0).
extern std::array<gl::GlyphMetrics, 256> GlGlyphMetrics;

// Makes the editor view's format the default of every GL surface:
// double-buffered RGBA, depth 24, compatibility profile 2.1 so immediate-mode
// GL and GLU work. Call before the QApplication exists.
void SetGlPixelFormat();
// Whether the context the platform made for a view can draw the model:
// valid desktop GL, version 2.1 at least, with the compatibility functions.
// False, with the reason, otherwise, so that a failed GL setup is reported
// instead of drawing nothing.
bool CheckGlPixelFormat(const QOpenGLContext *context, QString *reason = nullptr);

// Builds the outline font ("Arial Cyr" bold, extruded 0.2) into 256 new
// display lists of the current context and fills GlGlyphMetrics. False, with
// the reason, when there is no current context or the font cannot be built;
// GlFontListBase is then 0 and no lists are left behind.
bool CreateGlFont(QString *reason = nullptr);
// Deletes the font's display lists; the context they were built in must be current.
void FreeGlFont();
// Draws the text with the outline font at the current model-view position,
// centred on the glyph origins of its first and last character. The
// translation stays on the matrix: callers push and pop around the call.
// Characters outside Windows-1251 draw the font's missing-glyph shape.
void GlTextOut(const QString &text);
