#include "platform/gl/RealGlApi.h"

#include "platform/gl/GlShared.h"

namespace gl {

void RealGlApi::textOut(const QString &text)
{
    GlTextOut(text);
}

} // namespace gl
