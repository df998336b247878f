/*
 * Builds the selection stipple, writes marker texts into metafiles as Windows-1251 comment
 * records, and steps through near-black outline colours. The colour counter belongs to the caller,
 * so each picture can start its own sequence.
 */
#include "model/QxCadGlShared.h"

#include "platform/text/Cp1251.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfWriter.h"

#include <QByteArray>
#include <QString>

namespace {

constexpr std::array<quint8, 128> makeSelectionStipple()
{
    std::array<quint8, 128> rows{};
    // Four bytes make one row: bytes 4 to 7 are row 1 and hold 2.
    for (int i = 0; i < 128; ++i)
        rows[i] = quint8(1u << ((i / 4) % 8));
    return rows;
}

} // namespace

const std::array<quint8, 128> SelectionStipple = makeSelectionStipple();

bool MetafileComment(WmfWriter &canvas, const QString &text)
{
    bool complete = false;
    const QByteArray bytes = cp1251::encode(text, &complete);
    return complete && canvas.comment(bytes);
}

bool MetafileComment(WmfCanvas &canvas, const QString &text)
{
    bool complete = false;
    const QByteArray bytes = cp1251::encode(text, &complete);
    if (!complete)
        return false;
    canvas.comment(bytes);
    return canvas.ok();
}

quint32 NextOutlineColor(int &handedOut)
{
    ++handedOut;
    if (handedOut > 100)
        handedOut = 100;
    // A count of 4 gives b = 1 and remainder 1, so red, green and blue are 1, 1 and 2.
    const quint32 b = quint32(handedOut / 3);
    quint32 red = b;
    quint32 green = b;
    quint32 blue = b;
    switch (handedOut % 3) {
    case 0:
        red = b + 1;
        break;
    case 1:
        blue = b + 1;
        break;
    default:
        green = b + 1;
        break;
    }
    return red + green * 256 + blue * 65536;
}
