#include "platform/guard/XmlGuard.h"

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes through the three doors of the XML guard (given
// whole, fed in pieces, read from a device) and through Qt's parser alone,
// given the same bytes the same way. Wherever the parser alone would report a
// document type declaration, the guard must have refused it from the bytes,
// before the parser was handed them. The first byte picks the size of the
// pieces.

namespace {

bool sawDtd(QXmlStreamReader &plain)
{
    bool dtd = false;
    while (!plain.atEnd())
        dtd |= plain.readNext() == QXmlStreamReader::DTD;
    return dtd;
}

void readAll(xmlguard::Reader &reader)
{
    while (!reader.atEnd())
        reader.readNext();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray xml(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    constexpr qint64 bound = 1 << 20;

    QXmlStreamReader plainWhole(xml);
    xmlguard::Reader whole(xml, bound);
    if (sawDtd(plainWhole) && whole.refusal() == xmlguard::Refusal::None)
        __builtin_trap();
    readAll(whole);

    QXmlStreamReader plainFed;
    xmlguard::Reader fed(bound);
    for (qsizetype at = 0; at < xml.size(); at += piece) {
        plainFed.addData(xml.mid(at, piece));
        fed.addData(xml.mid(at, piece));
    }
    if (sawDtd(plainFed) && fed.refusal() == xmlguard::Refusal::None)
        __builtin_trap();
    readAll(fed);

    QBuffer plainDevice;
    plainDevice.setData(xml);
    plainDevice.open(QIODevice::ReadOnly);
    QXmlStreamReader plainStreamed(&plainDevice);
    QBuffer device;
    device.setData(xml);
    device.open(QIODevice::ReadOnly);
    xmlguard::Reader streamed(&device, bound);
    readAll(streamed);
    if (sawDtd(plainStreamed) && streamed.refusal() == xmlguard::Refusal::None)
        __builtin_trap();
    return 0;
}
