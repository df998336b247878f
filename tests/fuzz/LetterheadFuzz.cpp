#include "platform/rtf/PictureDecode.h"
#include "platform/rtf/RtfText.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a letterhead's text, as the book and a printed
// report do, weighs its pictures as the settings import does, lays it out
// and draws it, writes it back and reads that again: the text written must
// read back as the same text. A crash, a sanitizer report, a leak, a hang, a
// text that changes or memory past the caps is a fault. Bytes that are no
// RTF are decoded as a picture is, within its bounds (the seeds hold a
// progressive JPEG with a scan repeated and an interlaced PNG, alone and in
// a letterhead): a picture that takes long or much memory is a fault too.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!rtf.startsWith("{\\rtf")) {
        picture::Decode(rtf, {}, {}, 300);
        return 0;
    }
    RtfPictureBytes(rtf);
    QTextDocument document;
    RtfToDocument(rtf, document, QStringLiteral("[объект]"));
    document.setTextWidth(300);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(0, 0, 64, 64));
    painter.end();

    QTextDocument again;
    RtfToDocument(DocumentToRtf(document), again, QStringLiteral("[объект]"));
    if (again.toRawText() != document.toRawText())
        __builtin_trap();
    return 0;
}
