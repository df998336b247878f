/*
 * Reads RTF into a QTextDocument with RtfToDocument, writes it back with DocumentToRtf and
 * compares text, formats and the raw bytes of picture and object groups. An inline image with a
 * tooltip is a box standing for something not drawn, one without is a drawn picture, and the
 * counts rest on that difference. Further tests hold the reader to limits on layout work, blocks,
 * pictures shown and image memory, and check that what is not shown is still written back.
 */
#include "platform/rtf/RtfText.h"
#include "tests/platform/rtf/RtfSamples.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

using namespace rtfsamples;

namespace {

// A cursor reports the format of the character before it, so the cursor is set one past the
// position asked for. The cast is needed because QTextCursor takes a non-const document; nothing
// is changed through it.
QTextCharFormat charAt(const QTextDocument &doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position + 1);
    return c.charFormat();
}

// A layout that lays nothing out and counts what a layout would do: each
// change of the document has the blocks it touches laid out again, whole,
// and so does each question about a block's place.
class CountingLayout : public QAbstractTextDocumentLayout
{
public:
    explicit CountingLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document) {}

    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    // Counts the whole block, since a real layout would have to lay it out before it could answer.
    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        work += block.length();
        return {};
    }

    // Characters laid out so far. It is mutable because the const blockBoundingRect adds to it.
    mutable qint64 work = 0;

protected:
    // Walks from the block holding the first changed position to the last block starting no later
    // than the end of the added text. Whole block lengths are added, so inserting one character
    // into a block of 1,000 costs about 1,000; appending run by run to a long block thus shows up
    // as quadratic work.
    void documentChanged(int from, int, int charsAdded) override
    {
        for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= from + charsAdded; b = b.next())
            work += b.length();
    }
};

// The memory the document's images hold, each image once however many
// times it stands there.
qint64 heldBytes(const QTextDocument &doc)
{
    // Images are told apart by cacheKey, not by resource name, so two names sharing one image
    // count once. A name without a resource gives a null image, which adds 0 bytes.
    qint64 held = 0;
    QSet<qint64> seen;
    for (const QTextImageFormat &format : imagesOf(doc)) {
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        if (!seen.contains(image.cacheKey())) {
            seen.insert(image.cacheKey());
            held += image.sizeInBytes();
        }
    }
    return held;
}

} // namespace

TEST(RtfText, WhatItWritesItReadsBackWithItsFormatting)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(16);
    title.setFontFamilies({QStringLiteral("Liberation Serif")});
    // The braces and the backslash are RTF syntax and must come back as plain text, which they do
    // only if the writer escapes them.
    c.insertText(QStringLiteral("ООО «Окна» {№ 1}\\"), title);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    c.insertBlock(left);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    plain.setFontItalic(true);
    plain.setFontUnderline(true);
    plain.setForeground(QColor(200, 10, 20));
    // The tab and the line separator must stay inside the paragraph, and Ω is not in code page
    // 1251, so it cannot leave as a one-byte escape.
    c.insertText(QStringLiteral("тел.\t123") + QChar(QChar::LineSeparator) + QStringLiteral("Ω ok"), plain);

    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_FALSE(rtf.contains(QStringLiteral("Окна").toUtf8())) << "text leaves as code-page escapes";

    QTextDocument back;
    RtfToDocument(rtf, back, QStringLiteral("[объект]"));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    ASSERT_EQ(back.blockCount(), 2);
    // The mask drops vertical flags, which would otherwise make the comparison fail.
    EXPECT_EQ(back.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat t = charAt(back, 0);
    EXPECT_EQ(t.fontWeight(), QFont::Bold);
    EXPECT_EQ(t.fontPointSize(), 16);
    EXPECT_EQ(t.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
    // The last block's position is that of its first character, here the start of the second
    // paragraph's only run.
    const QTextCharFormat p = charAt(back, back.lastBlock().position());
    EXPECT_TRUE(p.fontItalic());
    EXPECT_TRUE(p.fontUnderline());
    EXPECT_EQ(p.foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(p.fontPointSize(), 10);
}

TEST(RtfText, AWordProcessorsFileShowsItsTextAndObjectsAsPlaceholders)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}{\\f1 Arial}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\*\\generator Writer;}"
        "{\\info{\\title \\'c1\\'eb\\'e0\\'ed\\'ea}}\\uc1\\pard\\qr\\f1\\cf1 \\'c8\\'cd\\'cd \\u8470\\'b9 5\\par"
        "{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0105000002000000}{\\result{\\pict\\wmetafile8 0100}}}"
        " \\~end}";
    QTextDocument doc;
    RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
    // The plain text shows the non-breaking blank as a blank; the object is
    // one inline image captioned with the placeholder.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ИНН № 5\n") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("  end"));
    const QList<QTextImageFormat> images = imagesOf(doc);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.at(0).toolTip(), QStringLiteral("[объект]"));
    // toPlainText turns the non-breaking blank into an ordinary one, so only the raw text can show
    // that it was kept.
    EXPECT_TRUE(doc.toRawText().contains(QChar(0x00A0)));
    EXPECT_EQ(charAt(doc, 0).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(charAt(doc, 0).fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(RtfText, BrokenInputReadsWhatItCanAndNeverFails)
{
    // Truncated escapes, unbalanced braces, numbers out of range and groups nested 100,000 deep. A
    // reader that called itself for each group could run out of stack on the last of these.
    const QByteArray cases[] = {
        "",
        "plain text, no rtf",
        "{\\rtf1 unbalanced {{{ text",
        "{\\rtf1 close }}}}} more}",
        QByteArray(100000, '{') + "deep" + QByteArray(100000, '}'),
        "{\\rtf1 cut escape \\'",
        "{\\rtf1 cut unicode \\u",
        "{\\rtf1 \\u-4000000000? big \\fs999999999 \\uc99999 x}",
        "{\\rtf1 \\" + QByteArray(5000, 'a') + " word}",
        "{\\rtf1{\\fonttbl{\\f0 never closed",
    };
    for (const QByteArray &rtf : cases) {
        QTextDocument doc;
        RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
        // The text may not be longer than its source: broken input must not make the reader invent
        // or repeat characters.
        EXPECT_LE(doc.toPlainText().size(), rtf.size()) << rtf.left(40).toStdString();
    }
    // Input without an RTF header is still read by its groups: the braces vanish and the word
    // between them stays.
    QTextDocument deep;
    RtfToDocument(QByteArray(100000, '{') + "deep" + QByteArray(100000, '}'), deep, QString());
    EXPECT_EQ(deep.toPlainText(), QStringLiteral("deep"));
}

TEST(RtfText, PicturesObjectsAndLinksComeBackAsTheyWere)
{
    // This is hex text, two digits a byte, so the binary case below gives \bin half its size and
    // the decoded bytes.
    const QByteArray png = pngHex(2, 2);
    struct Case
    {
        const char *what;
        QByteArray rtf;
        // How many inline images the text makes, boxes included; a shape picture and its fallback
        // make one.
        int images;
        // How many of those are shown as pictures, that is, have no tooltip.
        int drawn;
    };
    const Case cases[] = {
        {"letterhead", letterhead(), 2, 1},
        {"shape picture with its fallback",
         "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025}\\pngblip\\picw2\\pich2 " + png +
             "}}\n{\\nonshppict{\\pict\\wmetafile8\\picw2\\pich2 0100}}b}",
         1, 1},
        {"binary picture", "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size() / 2) + " " + QByteArray::fromHex(png) + "}b}", 1, 1},
        {"metafile and an unknown kind", "{\\rtf1 {\\pict\\wmetafile8 0100}{\\pict\\emfblip 0200}}", 2, 0},
        {"bad picture data", "{\\rtf1 {\\pict\\pngblip 89504e47ffff}{\\pict\\jpegblip zz}}", 2, 0},
        {"two pictures side by side", "{\\rtf1 {\\pict\\pngblip " + png + "}{\\pict\\pngblip " + png + "}}", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        RtfToDocument(c.rtf, doc, QStringLiteral("[объект]"));
        const QList<QTextImageFormat> images = imagesOf(doc);
        EXPECT_EQ(images.size(), c.images);
        int drawn = 0;
        for (const QTextImageFormat &image : images)
            drawn += image.toolTip().isEmpty() ? 1 : 0;
        EXPECT_EQ(drawn, c.drawn);
        const QByteArray written = DocumentToRtf(doc);
        // Groups must match byte for byte and in order, including those shown only as a box.
        EXPECT_EQ(keptGroups(written), keptGroups(c.rtf));
        // Without this, two empty lists would pass the comparison above.
        EXPECT_FALSE(keptGroups(c.rtf).isEmpty());
    }

    // What is drawn is the picture at its meant size (twips at 96 dpi).
    QTextDocument doc;
    RtfToDocument(letterhead(), doc, QStringLiteral("[объект]"));
    const QTextImageFormat picture = imagesOf(doc).at(0);
    // A pixel at 96 dpi is 15 twips, so the goal of 900 by 675 twips gives 60 by 45. The stored
    // image keeps its own 4 by 3 pixels; only the format carries the shown size.
    EXPECT_EQ(picture.width(), 60);
    EXPECT_EQ(picture.height(), 45);
    EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>().size(), QSize(4, 3));

    // The link's text shows as a link and goes back as the same field.
    const int at = doc.toPlainText().indexOf(QStringLiteral("okna.example"));
    // Stops here if the text is missing, since the position is used for a lookup next.
    ASSERT_GE(at, 0);
    const QTextCharFormat link = charAt(doc, at);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("http://okna.example/kontakty"));
    EXPECT_TRUE(link.fontUnderline());
    // The link must end with its field and not run on into the text after it.
    EXPECT_FALSE(charAt(doc, doc.toPlainText().indexOf(QStringLiteral(" end"))).isAnchor());
    EXPECT_TRUE(DocumentToRtf(doc).contains("{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt "));
}

TEST(RtfText, ALinksAddressIsReadFromItsInstruction)
{
    // The address may stand in a nested group behind formatting words, be followed by a switch
    // with its own quoted text, or have no quotes. An \l switch names a place in the document and
    // becomes "#part". PAGE is a field but no link, so its address is empty.
    const std::pair<QByteArray, QString> cases[] = {
        {"{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}", QStringLiteral("http://a.example/")},
        {"{\\*\\fldinst {\\rtlch\\fcs1 \\insrsid1  HYPERLINK \"mailto:b@a.example\" \\\\o \"tip\"}}", QStringLiteral("mailto:b@a.example")},
        {"{\\*\\fldinst HYPERLINK  \\\\l \"part\"}", QStringLiteral("#part")},
        {"{\\*\\fldinst HYPERLINK www.a.example}", QStringLiteral("www.a.example")},
        {"{\\*\\fldinst PAGE}", QString()},
    };
    for (const auto &[instruction, href] : cases) {
        SCOPED_TRACE(instruction.toStdString());
        const QByteArray rtf = "{\\rtf1 {\\field" + instruction + "{\\fldrslt shown}} after}";
        QTextDocument doc;
        RtfToDocument(rtf, doc, QString());
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("shown after"));
        EXPECT_EQ(charAt(doc, 0).anchorHref(), href);
        EXPECT_EQ(charAt(doc, 0).isAnchor(), !href.isEmpty());
        // Every field, a link or not, is written back as a field.
        QTextDocument back;
        RtfToDocument(DocumentToRtf(doc), back, QString());
        EXPECT_EQ(back.toPlainText(), doc.toPlainText());
        // The instruction is compared rather than the address, so that PAGE, which has no address,
        // is checked too.
        EXPECT_EQ(charAt(back, 0).property(rtftext::FieldInstruction), charAt(doc, 0).property(rtftext::FieldInstruction));
        // "shown" takes positions 0 to 4 and the blank 5, so 6 is the first letter of "after",
        // outside the field.
        EXPECT_FALSE(charAt(back, 6).hasProperty(rtftext::FieldInstruction));
    }
}

TEST(RtfText, HostilePicturesAreKeptWithoutBeingDrawn)
{
    // A PNG that claims to be 100000 x 100000 pixels.
    QByteArray png = QByteArray::fromHex(pngHex(1, 1));
    // Writes a number big-endian, as PNG stores it: 100000 is 0x000186A0 and becomes 00 01 86 A0.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    // After the 8-byte signature and the header chunk's 4-byte length and 4-byte type, the width
    // starts at byte 16 and the height at 20.
    put32(16, 100000);
    put32(20, 100000);
    // The header's checksum covers its type and 13 data bytes, 12 to 28, and stands at 29. It is
    // computed anew so that the picture is turned down for its size and not for a wrong checksum.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= uchar(png.at(i));
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);

    // Besides the huge PNG: data that is no picture, \bin lengths that are negative or far past
    // the end, groups never closed, and very deep or very many nested and repeated words, which
    // would be slow if each one scanned the rest of the text again.
    const QByteArray cases[] = {
        "{\\rtf1 {\\pict\\pngblip " + png.toHex() + "}}",
        "{\\rtf1 {\\pict\\pngblip " + QByteArray(8 << 20, 'a') + "}}",
        "{\\rtf1 {\\pict\\pngblip" + QByteArray(50000, '{') + QByteArray(50000, '}') + "}}",
        "{\\rtf1 {\\pict\\pngblip\\bin999999999999 ab}}",
        "{\\rtf1 {\\pict\\pngblip\\bin-5 ab}}",
        "{\\rtf1 {\\object{\\result{\\pict\\jpegblip " + QByteArray(1 << 20, 'f') + "}}}}",
        "{\\rtf1 {\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict",
        "{\\rtf1 {\\pict\\pngblip never closed " + QByteArray(1000, '0'),
        "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"" + QByteArray(200000, 'x') + "\"}}{\\fldrslt a}}}",
        "{\\rtf1 " + QByteArray(200, '{') + "{\\pict\\pngblip 00}" + QByteArray(200, '}') + "}",
        // Shapes that never end, one inside the other.
        "{\\rtf1 " + QByteArray("{\\shp ").repeated(100000),
        "{\\rtf1 {\\object" + QByteArray("{\\pict\\jpegblip ").repeated(50000) + QByteArray(50001, '}') + "}",
        "{\\rtf1 " + QByteArray(1 << 18, 'x') + QByteArray("\\pict\\fldinst ").repeated(50000) + "}",
    };
    for (const QByteArray &rtf : cases) {
        SCOPED_TRACE(rtf.left(40).toStdString());
        QTextDocument doc;
        RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
        for (const QTextImageFormat &image : imagesOf(doc))
            EXPECT_FALSE(image.toolTip().isEmpty()) << "nothing here is drawn";
        const QByteArray written = DocumentToRtf(doc);
        // Even for input that never closes its groups, what is written has as many closing braces
        // as opening ones.
        EXPECT_EQ(written.count('{'), written.count('}'));
    }
}

TEST(RtfText, ReadingGrowsWithTheTextNotWithItsSquare)
{
    struct Case
    {
        const char *what;
        QByteArray piece;
    };
    const Case cases[] = {
        {"bold and italic runs", "{\\b bold}{\\i ital}"},
        {"paragraphs", "\\par line "},
        {"runs of a link", "{\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}{\\fldrslt{\\b a}{\\i b}}}"},
        {"pictures", "{\\pict\\pngblip " + pngHex(1, 1) + "}text"},
    };
    // Each character is laid out a few times at most (a text of one long
    // word twice: once more for its lines broken anywhere), however many
    // runs there are.
    const auto work = [](const QByteArray &piece, int times) {
        // The document takes ownership of the layout, so the layout lives only as long as this
        // call and its count is returned by value. It is set before reading so that the reader's
        // changes are counted.
        QTextDocument doc;
        auto *layout = new CountingLayout(&doc);
        doc.setDocumentLayout(layout);
        RtfToDocument("{\\rtf1\\ansi " + piece.repeated(times) + "}", doc, QString());
        // Guards against a reader that drops the text and so passes with little work.
        EXPECT_GT(doc.characterCount(), times);
        EXPECT_LE(layout->work, 3 * doc.characterCount());
        return layout->work;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Four times the text should cost about four times the work; five leaves some slack, while
        // quadratic growth would give about sixteen.
        EXPECT_LE(work(c.piece, 4000), 5 * work(c.piece, 1000));
    }
}

// A document block costs some 550 bytes laid out: a text of very many
// paragraphs keeps all but its first ones as lines of fewer blocks, and
// writes every one back as the paragraph it read.
TEST(RtfText, ATextOfVeryManyParagraphsTakesFewBlocksAndWritesThemBack)
{
    // The program's own: 100,000 empty paragraphs, 14 bytes each.
    QTextDocument own;
    {
        QTextCursor c(&own);
        c.beginEditBlock();
        // Starts at 1 because a new document already has one block: 99,999 insertions make 100,000
        // paragraphs.
        for (int i = 1; i < 100000; ++i)
            c.insertBlock();
        c.endEditBlock();
    }
    const QByteArray empty = DocumentToRtf(own);
    // One such separator stands between each two paragraphs, hence one fewer than the paragraphs.
    ASSERT_EQ(empty.count("\\par\n\\pard\\ql "), 99999);
    // Alignments that change from paragraph to paragraph (before and after
    // the paragraph's first run), runs, a field and a line break inside
    // paragraphs.
    QByteArray mixed = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\f0 ";
    // Picked by i % 7 % 4, which runs 0, 1, 2, 3, 0, 1, 2 and starts over: paragraph 5 gets \qc.
    // Neighbours thus differ, except where a round ends with 2 and the next begins with 0, which
    // differ as well.
    const char *const alignments[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    for (int i = 0; i < 30000; ++i)
        mixed += (i % 3 ? "\\pard" + QByteArray(alignments[i % 7 % 4]) + " {\\b a}"
                        : "\\pard {\\b a}" + QByteArray(alignments[i % 7 % 4]) + " ") +
                 QByteArray::number(i) +
                 (i % 5 ? "" : "{\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}{\\fldrslt b}}\\line c") + "\\par ";
    mixed += "}";
    const struct
    {
        const char *name;
        QByteArray rtf;
        // Paragraphs in the source. The mixed text ends with \par, so an empty one follows its
        // 30,000.
        int paragraphs;
        int lineBreaks = 0;
    } cases[] = {
        {"the program's own empty paragraphs", empty, 100000},
        {"mixed paragraphs", mixed, 30001},
        // A block of 600,000 lines takes Qt's layout minutes.
        {"line breaks in one paragraph", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\f0 a" + QByteArray("\\line b").repeated(20000) + "}", 1, 20000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument read;
        RtfToDocument(c.rtf, read, QString());
        // Holds for the single paragraph of 20,001 lines too, so neither many paragraphs nor many
        // line breaks may end up as one block each.
        EXPECT_LT(read.blockCount(), 10000);
        // The opposite limit: blocks must not be saved by packing too many lines into one, since a
        // block of very many lines is slow to lay out.
        for (QTextBlock block = read.begin(); block.isValid(); block = block.next())
            ASSERT_LE(block.text().count(QChar::LineSeparator), rtftext::ParagraphsPerBlock);
        const QByteArray written = DocumentToRtf(read);
        // Where the reader split one paragraph over several blocks, no \par may appear: the last
        // case expects 0.
        EXPECT_EQ(written.count("\\par\n"), c.paragraphs - 1);
        // In the mixed text every fifth of the 30,000 paragraphs has a line break, which makes
        // 6,000. Paragraphs held as lines of a block must not be counted among them.
        EXPECT_EQ(written.count("\\line "), c.lineBreaks + (c.rtf == mixed ? 6000 : 0));
        QTextDocument again;
        RtfToDocument(written, again, QString());
        EXPECT_EQ(again.toPlainText(), read.toPlainText());
        // Writing what was read back gives the same bytes, so repeated saving does not change the
        // text.
        EXPECT_EQ(DocumentToRtf(again), written);
        if (c.rtf == empty) {
            EXPECT_EQ(written, empty);
        }
    }
    // Each paragraph keeps its alignment in what is written.
    QTextDocument read;
    RtfToDocument(mixed, read, QString());
    const QByteArray written = DocumentToRtf(read);
    // Takes paragraphs from the start, which stay blocks of their own, and from the end, which are
    // held as lines. 0, 3 and 29997 are multiples of 3, where the alignment comes after the first
    // run.
    for (int i : {0, 1, 2, 3, 29997, 29998, 29999}) {
        SCOPED_TRACE(i);
        // The source gives no size, so the runs are written with RTF's default of 24 half-points.
        // The alignment stands right after \pard, wherever it stood in the source.
        const QByteArray opening =
            "\\pard" + QByteArray(alignments[i % 7 % 4]) + " {\\f0\\fs24\\b a}{\\f0\\fs24 " + QByteArray::number(i) + "}";
        EXPECT_TRUE(written.contains(opening));
    }
}

// Each distinct picture shown costs a decoding, a resource and a box (some
// 1.4 KB, and 400,000 took 19 s to read): a text of thousands shows the
// first ones, sized, and keeps every one to write back.
TEST(RtfText, ATextOfThousandsOfDistinctPicturesShowsTheFirstAndKeepsEveryOne)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    // Each group holds two bytes of its own, from 1000 to 1bb7 in hex, so no two are the same
    // picture. They are no readable PNG; the limit is on what is shown, boxes included.
    for (int i = 0; i < 3000; ++i)
        rtf += "{\\pict\\pngblip " + QByteArray::number(i + 0x1000, 16) + "}";
    rtf += "}";
    QTextDocument doc;
    RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
    int images = 0;
    int shown = 0;
    // The text has no \par, so the first block is expected to hold all the images, and the count
    // of 3000 below confirms it.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (!f.isImageFormat())
            continue;
        // Neighbouring images of one format share a fragment, so its length is the number of
        // images.
        images += int(it.fragment().length());
        const QTextImageFormat image = f.toImageFormat();
        // A place past the limit has a name but no resource behind it; its width must still be
        // set, so that it takes up room.
        if (doc.resource(QTextDocument::ImageResource, QUrl(image.name())).isValid())
            ++shown;
        else
            EXPECT_GT(image.width(), 0);
    }
    EXPECT_EQ(images, 3000);
    EXPECT_EQ(shown, 1024);
    const QByteArray written = DocumentToRtf(doc);
    // 1023 and 1024 lie on either side of the limit of 1,024 shown; both must be written back.
    for (int i : {0, 1023, 1024, 2999})
        EXPECT_TRUE(written.contains("{\\pict\\pngblip " + QByteArray::number(i + 0x1000, 16) + "}")) << i;
}

TEST(RtfText, AllPicturesOfATextShareOneBudget)
{
    // 2,048 by 2,048 pixels take 16 MB drawn: four of them fill the budget.
    QImage image(2048, 2048, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray hex = png(image).toHex();
    const qint64 one = qint64(2048) * 2048 * 4;
    // The counts below hold only for a budget of exactly four such pictures, 64 MB, so a changed
    // budget stops the test here.
    ASSERT_EQ(rtftext::PictureBudget, 4 * one);
    // A different goal width makes a different group of the same pixels, so six goals count as six
    // pictures.
    const auto picture = [&](int goal) { return "{\\pict\\pngblip\\picwgoal" + QByteArray::number(goal) + " " + hex + "}"; };

    QByteArray six = "{\\rtf1 ";
    for (int i = 0; i < 6; ++i)
        six += picture(1500 + i);
    six += "}";
    // The weight covers all the pictures, also those past the budget, so it can exceed what
    // reading will draw.
    EXPECT_EQ(RtfPictureBytes(six), 6 * one);
    QTextDocument doc;
    RtfToDocument(six, doc, QStringLiteral("[объект]"));
    EXPECT_EQ(imagesOf(doc).size(), 6);
    EXPECT_EQ(drawnImages(doc), 4);
    // The extra megabyte is for the boxes that stand in for the two pictures not drawn.
    EXPECT_LE(heldBytes(doc), rtftext::PictureBudget + (1 << 20));
    EXPECT_EQ(keptGroups(DocumentToRtf(doc)), keptGroups(six)) << "the pictures not drawn are kept all the same";

    // The same picture six times is drawn once and counts once.
    const QByteArray same = "{\\rtf1 " + picture(1500).repeated(6) + "}";
    EXPECT_EQ(RtfPictureBytes(same), one);
    // Reads into the document used above: the new text replaces the old, so six images are found
    // and not twelve.
    RtfToDocument(same, doc, QStringLiteral("[объект]"));
    EXPECT_EQ(drawnImages(doc), 6);
    EXPECT_LE(heldBytes(doc), one);
}

// A 97 KB text of one object meant to be shown at its largest, standing a
// thousand times, took 35 seconds to lay out: its box was converted at each
// place. The places after the first share a budget; past it a place keeps
// its group, sized, under a name of no picture.
TEST(RtfText, RepeatedPlacesOfAPictureShareABudgetAndKeepTheirGroup)
{
    // The goals are the largest 32-bit signed number, about 143 million pixels a side at 15 twips
    // each, so the box has to be capped and the arithmetic must not overflow.
    const QByteArray group = "{\\pict\\wmetafile8\\picwgoal2147483647\\pichgoal2147483647 0100090000}";
    const QByteArray rtf = "{\\rtf1\\ansi " + group.repeated(1000) + "}";
    QTextDocument doc;
    RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
    const QList<QTextImageFormat> images = imagesOf(doc);
    ASSERT_EQ(images.size(), 1000);
    qint64 converted = 0; // what a layout converts, place by place
    qint64 largest = 0;
    for (const QTextImageFormat &image : images) {
        const QImage picture = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        // A place past the budget has no image, and only the size in its format keeps its room in
        // the text.
        if (picture.isNull()) {
            EXPECT_GT(image.width(), 0);
            EXPECT_GT(image.height(), 0);
        }
        // Adds up place by place, unlike heldBytes, because the cost in question arises again at
        // each place even when the image is shared.
        converted += picture.sizeInBytes();
        largest = qMax(largest, picture.sizeInBytes());
    }
    EXPECT_GE(largest, qint64(2000) * 2000 * 4) << "the first place shows the box at its largest";
    // The first place is outside the shared budget, so its size is allowed on top.
    EXPECT_LE(converted, largest + rtftext::RepeatedPictureBudget);
    EXPECT_EQ(keptGroups(DocumentToRtf(doc)), keptGroups(rtf));
}

TEST(RtfText, TenLargePicturesAreOverTheBudgetAndNoneIsDrawn)
{
    const QByteArray rtf = tenLargePictures();
    // The file is greyscale, but a picture weighs 4 bytes a pixel: 5600 * 5600 * 4 is 125,440,000
    // bytes. One alone is past the 64 MB budget, which is why not even the first is drawn.
    EXPECT_EQ(RtfPictureBytes(rtf), 10 * qint64(5600) * 5600 * 4);
    EXPECT_GT(RtfPictureBytes(rtf), rtftext::PictureBudget);
    QTextDocument doc;
    RtfToDocument(rtf, doc, QStringLiteral("[объект]"));
    EXPECT_EQ(imagesOf(doc).size(), 10);
    EXPECT_EQ(drawnImages(doc), 0);
    EXPECT_LE(heldBytes(doc), 1 << 20);
    EXPECT_EQ(keptGroups(DocumentToRtf(doc)), keptGroups(rtf));
}

TEST(RtfText, CharactersOutsideTheCodePageInALinkComeBack)
{
    // A link the program writes.
    const QString address = QStringLiteral("http://straße.example/ĉu?ü=Ω");
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat link;
    // Only the instruction is set, without an anchor: the writer works from this property, and the
    // address is found again on reading.
    link.setProperty(rtftext::FieldInstruction, QStringLiteral("HYPERLINK \"%1\"").arg(address));
    c.insertText(QStringLiteral("Ĉu ŝi"), link);
    c.insertText(QStringLiteral(" после"), QTextCharFormat());
    const QByteArray written = DocumentToRtf(doc);
    // 223 is ß, which code page 1251 lacks; the question mark is the one character for readers
    // without Unicode.
    EXPECT_TRUE(written.contains("\\u223?")) << written.constData();
    QTextDocument back;
    RtfToDocument(written, back, QString());
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(charAt(back, 0).property(rtftext::FieldInstruction), link.property(rtftext::FieldInstruction));
    EXPECT_EQ(charAt(back, 0).anchorHref(), address);

    // A link another program wrote, with two characters for readers without
    // Unicode after each, written back and read again.
    const QByteArray outside =
        "{\\rtf1\\ansi\\uc2 {\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\\u252\\'fc\\'fcb\"}}{\\fldrslt x\\u265??y}}}";
    QTextDocument first;
    RtfToDocument(outside, first, QString());
    EXPECT_EQ(first.toPlainText(), QStringLiteral("xĉy"));
    EXPECT_EQ(charAt(first, 0).anchorHref(), QStringLiteral("http://a.example/üb"));
    QTextDocument again;
    RtfToDocument(DocumentToRtf(first), again, QString());
    EXPECT_EQ(again.toPlainText(), QStringLiteral("xĉy"));
    EXPECT_EQ(charAt(again, 0).anchorHref(), QStringLiteral("http://a.example/üb"));
}

TEST(RtfText, AWordLongerThanAnyLineHasTheLinesBrokenAnywhere)
{
    // The first text is one word of 1,200 letters over as many runs, so a word's length has to be
    // counted across runs. In the other two a blank or a paragraph's end closes each word after
    // two letters, and the usual wrapping stays.
    const std::pair<QByteArray, QTextOption::WrapMode> cases[] = {
        {QByteArray("{\\b a}{\\i b}").repeated(600), QTextOption::WrapAnywhere},
        {QByteArray("{\\b a}{\\i b} ").repeated(600), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QByteArray("ab\\par ").repeated(600), QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto &[text, wrap] : cases) {
        QTextDocument doc;
        RtfToDocument("{\\rtf1 " + text + "}", doc, QString());
        EXPECT_EQ(doc.defaultTextOption().wrapMode(), wrap) << text.left(20).constData();
    }
}

TEST(RtfText, AShapeAndAPictureThatCameApartStayApart)
{
    // Apart, the picture for readers without shapes is no longer the
    // shape's: with the text between them deleted, both are written back.
    const QByteArray rtf = "{\\rtf1 {\\*\\shppict{\\pict\\pngblip " + pngHex(2, 2) +
                           "}}x{\\nonshppict{\\pict\\wmetafile8 0100}}}";
    QTextDocument doc;
    RtfToDocument(rtf, doc, QString());
    // The x between them keeps the shape's picture and the fallback from being taken as one image.
    ASSERT_EQ(imagesOf(doc).size(), 2);
    QTextCursor x(&doc);
    // An image is one character in the plain text as in the document, so the index serves as a
    // cursor position.
    x.setPosition(int(doc.toPlainText().indexOf(QLatin1Char('x'))));
    x.deleteChar();
    QTextDocument back;
    RtfToDocument(DocumentToRtf(doc), back, QString());
    // With the x gone the groups are neighbours, yet they must be read back as two images and not
    // joined into one.
    EXPECT_EQ(back.toRawText(), doc.toRawText());
    EXPECT_EQ(keptGroups(DocumentToRtf(back)), keptGroups(rtf));
}

TEST(RtfText, BlanksBeforeAGroupsWordGoWithTheGroup)
{
    const QByteArray rtf = "{\\rtf1 a{ \\*\\shp{\\pict\\pngblip " + pngHex(2, 2) + "}}b}";
    QTextDocument doc;
    RtfToDocument(rtf, doc, QString());
    // The blank after the opening brace must not turn up as text between "a" and the picture.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("b"));
    QTextDocument back;
    RtfToDocument(DocumentToRtf(doc), back, QString());
    EXPECT_EQ(back.toRawText(), doc.toRawText());
}
