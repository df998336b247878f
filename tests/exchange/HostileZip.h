#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

// Archives made to fill a reader's memory, built without holding what they
// unpack to.
namespace exchangetest {

// A zip whose one entry `name` is prefix, segment repeated count times and
// suffix: the segment is deflated once after a full flush, so that its bytes
// stand for each repetition, and the checksum is combined. Z_HUFFMAN_ONLY
// packs at a ratio that no unpacker refuses.
QByteArray RepeatedZip(const QString &name, const QByteArray &prefix, const QByteArray &segment, qint64 count,
                       const QByteArray &suffix, int strategy = Z_DEFAULT_STRATEGY);

} // namespace exchangetest
