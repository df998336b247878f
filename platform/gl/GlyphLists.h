#pragma once

#include <QString>

namespace gl {

class OutlineGlyphs;

// Compiles glyph code c of the glyphs into display list listBase + c of the
// GL context current on this thread, for codes 0 to 255, the way the
// platform's outline-font call builds them in polygon format: the face at
// z 0 facing +z and, when extrusion > 0, a back face at z −extrusion facing
// −z and side walls between them, each with its normal; every list ends with
// a translation to the next glyph's origin. The lists must have been reserved
// (glGenLists). False, with the reason, when no context is current or GL or
// the tessellator reports an error; lists compiled so far are then left for
// the caller to delete with the rest.
bool compileGlyphLists(const OutlineGlyphs &glyphs, unsigned listBase, float extrusion,
                       QString *error = nullptr);

} // namespace gl
