#pragma once

#include <QString>

namespace gl {

// What drawing code that must not see GL itself (the model's drawing rules)
// asks of the view's GL context. It includes no GL header, so a library can
// draw through it without linking GL; RealGlApi is the one that calls GL.
class GlApi
{
public:
    virtual ~GlApi() = default;

    // Draws the text with the view's outline font at the current position,
    // centred on the glyph origins of its first and last character.
    virtual void textOut(const QString &text) = 0;
};

} // namespace gl
