/*
 * Checks drawing helpers by their output: the colours handed out for outlines, the bit pattern of
 * the selection stipple, and the bytes of metafile comments. Each is called directly and compared
 * as plain numbers or raw bytes.
 */
#include "model/QxCadGlShared.h"
#include "platform/wmf/WmfWriter.h"

#include <gtest/gtest.h>


#include <set>
#include <tuple>
#include <vector>

namespace {

// Red is the lowest byte, so 65536 comes out as (0, 0, 1).
std::tuple<int, int, int> rgb(quint32 colour)
{
    return {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
}

// The records between the header and the end-of-file record.
QByteArray records(const WmfWriter &w)
{
    // The metafile header takes 18 bytes and the closing record 6, so a file with nothing between
    // them gives an empty array.
    const QByteArray bytes = w.data();
    return bytes.mid(18, bytes.size() - 18 - 6);
}

} // namespace

TEST(QxCadGlShared, OutlineColoursAreDistinctNearBlackUpToACapOf100)
{
    int handedOut = 0;
    EXPECT_EQ(rgb(NextOutlineColor(handedOut)), std::make_tuple(0, 0, 1));
    EXPECT_EQ(rgb(NextOutlineColor(handedOut)), std::make_tuple(0, 1, 0));
    EXPECT_EQ(rgb(NextOutlineColor(handedOut)), std::make_tuple(2, 1, 1));
    EXPECT_EQ(handedOut, 3);

    handedOut = 0;
    std::set<quint32> seen;
    for (int i = 1; i <= 100; ++i)
        seen.insert(NextOutlineColor(handedOut));
    EXPECT_EQ(seen.size(), 100u);
    // The counter stays at 100 from here on, which freezes the colour at (33, 33, 34).
    const quint32 capped = 33 + 33 * 256 + 34 * 65536;
    for (int i = 101; i <= 103; ++i) {
        EXPECT_EQ(NextOutlineColor(handedOut), capped) << "call " << i;
        EXPECT_EQ(handedOut, 100);
    }
}

TEST(QxCadGlShared, SelectionStippleRows)
{
    for (int row = 0; row < 32; ++row)
        for (int byte = 0; byte < 4; ++byte)
            EXPECT_EQ(SelectionStipple[row * 4 + byte], 1 << (row % 8)) << "row " << row;
}

TEST(QxCadGlShared, MetafileCommentWritesTheTextsWindows1251Bytes)
{
    struct Case
    {
        QString text;
        QByteArray record;
    };
    // The leading number counts 16-bit words. For CB0, 4 + 2 + 2 + 2 + 3 bytes and one padding
    // byte make 14 bytes, or 7 words.
    const Case cases[] = {
        {QStringLiteral("CB0"), QByteArray::fromHex("07000000" "2606" "0f00" "0300" "434230" "00")},
        {QString(), QByteArray::fromHex("05000000" "2606" "0f00" "0000")},
        {QStringLiteral("ZE12"), QByteArray::fromHex("07000000" "2606" "0f00" "0400" "5a453132")},
        {QStringLiteral("Ж№"), QByteArray::fromHex("06000000" "2606" "0f00" "0200" "c6b9")},
    };
    for (const Case &c : cases) {
        WmfWriter w;
        EXPECT_TRUE(MetafileComment(w, c.text));
        EXPECT_EQ(records(w), c.record) << c.text.toStdString();
    }

    WmfWriter w;
    // One character outside Windows-1251 refuses the whole text, and no partial record is left
    // behind.
    EXPECT_FALSE(MetafileComment(w, QStringLiteral("ZB中")));
    EXPECT_TRUE(records(w).isEmpty());
}
