/*
 * Lets tests draw with fixed-function GL and read the pixels back without showing a window. A test
 * asks displayAvailable first, then calls create once per object; that leaves the context current,
 * the framebuffer bound and the viewport covering it. The surface and context are public, so a
 * test can release the context and make it current again. The destructor frees the GL objects.
 */
#pragma once

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

// A compatibility-profile GL context current on an offscreen surface, drawing
// into a small framebuffer of its own, for tests of display lists and
// immediate-mode drawing. Needs a display: the test script runs GL tests
// under xvfb-run.
class GlTestContext
{
public:
    static bool displayAvailable()
    {
        // Judges by the platform plugin's name alone, so create can still fail after this returns
        // true.
        const QString platform = QGuiApplication::platformName();
        return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    }

    static QSurfaceFormat compatibilityFormat()
    {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setDepthBufferSize(24);
        return format;
    }

    // False, with the reason, when the platform gives no usable context.
    bool create(int size, QString *why, const QSurfaceFormat &format = compatibilityFormat())
    {
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
            *why = QStringLiteral("no GL context on platform %1").arg(QGuiApplication::platformName());
            return false;
        }
        // The function table works on the current context, so it is fetched only after makeCurrent
        // succeeded.
        QOpenGLFunctions *f = context.functions();
        f->glGenFramebuffers(1, &m_fbo);
        f->glGenRenderbuffers(2, m_buffers);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
        f->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
        if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            *why = QStringLiteral("no complete framebuffer");
            // The ids are already set here, so the destructor still deletes the objects; after the
            // earlier failure m_fbo is 0 and it leaves GL alone.
            return false;
        }
        f->glViewport(0, 0, size, size);
        return true;
    }

    ~GlTestContext()
    {
        // The test may have released the context, and deleting needs it current.
        if (m_fbo != 0 && context.makeCurrent(&surface)) {
            QOpenGLFunctions *f = context.functions();
            f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
            f->glDeleteFramebuffers(1, &m_fbo);
            f->glDeleteRenderbuffers(2, m_buffers);
            context.doneCurrent();
        }
    }

    // Declared before the context so that it is destroyed after it.
    QOffscreenSurface surface;
    QOpenGLContext context;

private:
    GLuint m_fbo = 0;
    GLuint m_buffers[2] = {0, 0};
};
