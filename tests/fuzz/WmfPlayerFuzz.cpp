#include "platform/wmf/WmfPlayer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

// Loads arbitrary bytes as a metafile and plays what loads onto a small
// image. A crash, a sanitizer report, a leak or a hang is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WmfPlayer player;
    if (!player.load(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    player.play(painter, QRectF(0, 0, 64, 64));
    return 0;
}
