/*
 * Tests the text measuring that the canvas relies on, and the canvas itself by the bytes it leaves
 * in a WmfWriter. Pens, brushes and fonts are plain fields of the canvas; a drawing call turns
 * their current state into records. The tests therefore look at the order of record functions, at
 * exact record bytes, and at the data staying unchanged after an error.
 */
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfText.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// Functions of the records after the header, up to the end record.
QList<quint16> functions(const QByteArray &bytes)
{
    QList<quint16> out;
    // The header is 18 bytes, and these tests write no placeable header before it.
    qsizetype at = 18;
    while (at + 6 <= bytes.size()) {
        // A record starts with its size as a 32-bit count of 16-bit words, itself included,
        // followed by the function number at byte 4.
        const quint32 words = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint16 function = qFromLittleEndian<quint16>(bytes.constData() + at + 4);
        if (function == wmf::MetaEof)
            break;
        out.append(function);
        at += qsizetype(words) * 2;
    }
    return out;
}

TEST(WmfText, ArialIsMeasuredWithItsMetricTwin)
{
    // The face is matched without regard to case, and the Cyrillic variant shares the substitute;
    // an unlisted face comes back as it was.
    EXPECT_EQ(wmf::substituteFace(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(wmf::substituteFace(QStringLiteral("Arial Cyr")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(wmf::substituteFace(QStringLiteral("Courier New")), QStringLiteral("Courier New"));

    WmfFont font;
    font.faceName = "Arial";
    // Digits of Arial advance 1139 of 2048 em units; its cell is 2288 units.
    font.height = -100;
    // A negative height sets the em: four digits take 4 * 100 * 1139 / 2048 = 222.46 units, and
    // the cell is 111.72 high, taller than the em.
    const wmf::TextExtent em = wmf::measureText(font, QStringLiteral("1400"));
    EXPECT_NEAR(em.width, 4 * 100 * 1139 / 2048.0, 0.01);
    EXPECT_NEAR(em.height, 100 * 2288 / 2048.0, 0.01);
    ASSERT_EQ(em.advances.size(), 4);
    EXPECT_NEAR(em.advances[0], 100 * 1139 / 2048.0, 0.01);
    // A positive height is the cell's.
    font.height = 70;
    // Here 70 units stand for the 2288 of the cell rather than the 2048 of the em, so the width is
    // 139.39.
    const wmf::TextExtent cell = wmf::measureText(font, QStringLiteral("1400"));
    EXPECT_NEAR(cell.height, 70, 0.01);
    EXPECT_NEAR(cell.width, 4 * 70 * 1139 / 2288.0, 0.01);
    // The escapement turns the text, not its extent.
    font.escapement = 900;
    EXPECT_NEAR(wmf::measureText(font, QStringLiteral("1400")).width, cell.width, 1e-9);
}

TEST(WmfCanvas, WritesObjectsWhenTheyAreUsedAndDeletesTheReplaced)
{
    WmfWriter writer;
    WmfCanvas canvas(writer);
    canvas.pen.color = 0x0000FF;
    canvas.pen.color = 0x00FF00; // only the last one is ever written
    canvas.moveTo({0, 0});
    canvas.lineTo({10, 10});
    canvas.lineTo({20, 0});
    canvas.pen.width = 3;
    canvas.polygon({{0, 0}, {5, 5}, {0, 5}});
    canvas.brush.color = 0x00FF00;
    canvas.textOut({1, 2}, QStringLiteral("12"));
    ASSERT_TRUE(canvas.ok()) << canvas.errorString().toStdString();
    // The move needs no pen, so none is written before it, and the second line reuses the first
    // one's. The new pen is selected before the old is deleted, so the deleted one is no longer in
    // use. The green brush set before the text leaves no record, because text does not use it.
    const QList<quint16> expected = {
        wmf::MetaMoveTo,
        wmf::MetaCreatePenIndirect, wmf::MetaSelectObject, wmf::MetaLineTo, wmf::MetaLineTo,
        wmf::MetaCreatePenIndirect, wmf::MetaSelectObject, wmf::MetaDeleteObject,
        wmf::MetaCreateBrushIndirect, wmf::MetaSelectObject, wmf::MetaPolygon,
        wmf::MetaCreateFontIndirect, wmf::MetaSelectObject, wmf::MetaSetBkMode, wmf::MetaSetBkColor,
        wmf::MetaExtTextOut};
    const QByteArray bytes = writer.data();
    // Two pens coexist for a moment; the brush then takes the first pen's slot and the font a
    // third. The count stands at byte 10 of the header.
    EXPECT_EQ(functions(bytes), expected);
    // The replaced pen's slot is free again: three objects at most.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 10), 3);
}

TEST(WmfCanvas, ScaleShrinksCoordinatesWidthsAndFontsButNotMeasures)
{
    WmfWriter plain;
    WmfCanvas one(plain);
    WmfWriter half;
    WmfCanvas scaled(half, 0.5);
    for (WmfCanvas *c : {&one, &scaled}) {
        c->pen.width = 3;
        c->font.height = 70;
        c->lineTo({41, 100});
        c->textOut({10, 10}, QStringLiteral("7"));
    }
    // Text is measured in the caller's units, so layout code gets the same answer at either scale.
    EXPECT_EQ(one.textWidth(QStringLiteral("1400")), scaled.textWidth(QStringLiteral("1400")));
    // (41, 100) → (20, 50), halves to even; pen 3 → 2; font 70 → 35.
    const QByteArray b = half.data();
    // LineTo stores y before x: 0x32 is 50 and 0x14 is 20.
    EXPECT_TRUE(b.contains(QByteArray::fromHex("05000000" "1302" "3200" "1400")));
    EXPECT_TRUE(b.contains(QByteArray::fromHex("08000000" "fa02" "0000" "0200" "0000" "00000000")));
    // The height 0x23 is 35; width, escapement and orientation are zero, and 0x0190 is the weight
    // 400.
    EXPECT_TRUE(b.contains(QByteArray::fromHex("2300" "0000" "0000" "0000" "9001")));
}

TEST(WmfCanvas, FirstRefusedRecordEndsTheDrawing)
{
    WmfWriter writer;
    WmfCanvas canvas(writer);
    canvas.moveTo({0, 0});
    // 40000 exceeds 32767, the largest signed 16-bit coordinate.
    canvas.lineTo({40000, 0});
    EXPECT_FALSE(canvas.ok());
    EXPECT_TRUE(canvas.errorString().contains(QStringLiteral("16-bit"))) << canvas.errorString().toStdString();
    const QByteArray before = writer.data();
    canvas.lineTo({10, 10});
    canvas.textOut({0, 0}, QStringLiteral("x"));
    // Both later calls have valid arguments, yet add nothing: the first error sticks, so a caller
    // can check ok() once at the end.
    EXPECT_EQ(writer.data(), before);
}

} // namespace
