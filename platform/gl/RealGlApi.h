#pragma once

#include "platform/gl/GlApi.h"

namespace gl {

// Draws into the GL context current on this thread, with the outline font of
// GlShared.h (built by CreateGlFont in that context).
class RealGlApi : public GlApi
{
public:
    void textOut(const QString &text) override;
};

} // namespace gl
