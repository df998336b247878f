#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "refbooks/FrmSprBlank.h"
#include "refbooks/RtfText.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTextImageFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QTextCharFormat charAt(const QTextDocument &doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position + 1);
    return c.charFormat();
}

QList<QTextImageFormat> imagesOf(const QTextDocument &doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    out.append(it.fragment().charFormat().toImageFormat());
    return out;
}

// The picture, object and shape groups of an RTF text in order, each with
// its bytes (a shape picture together with its fallback picture).
QList<QByteArray> keptGroups(const QByteArray &rtf)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < rtf.size(); ++at) {
        if (rtf.at(at) != '{')
            continue;
        const QByteArray head = rtf.mid(at, 14);
        if (!(head.startsWith("{\\pict") || head.startsWith("{\\object") || head.startsWith("{\\*\\shppict") ||
              head.startsWith("{\\nonshppict")))
            continue;
        int depth = 0;
        qsizetype end = at;
        for (; end < rtf.size(); ++end) {
            if (rtf.at(end) == '\\') {
                // Binary data is skipped whole.
                if (rtf.mid(end + 1, 3) == "bin") {
                    qsizetype digits = end + 4;
                    while (digits < rtf.size() && isdigit(uchar(rtf.at(digits))))
                        ++digits;
                    end = digits - 1 + rtf.mid(end + 4, digits - end - 4).toLongLong();
                }
                ++end;
                continue;
            }
            if (rtf.at(end) == '{')
                ++depth;
            else if (rtf.at(end) == '}' && --depth == 0)
                break;
        }
        out.append(rtf.mid(at, end + 1 - at));
        at = end;
    }
    return out;
}

QByteArray pngHex(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// A letterhead as a word processor writes it: a picture, an embedded object
// (shown by a metafile), a link, and text around them.
QByteArray letterhead()
{
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
           "{\\colortbl ;\\red0\\green0\\blue255;}\n"
           "\\pard\\qc\\f0\\fs24 \\'ce\\'ce\\'ce {\\pict\\pngblip\\picw4\\pich3\\picwgoal900\\pichgoal675\n" +
           pngHex(4, 3) +
           "\n} \\'ce\\'ea\\'ed\\'e0\\par\n"
           "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw600\\objh300{\\*\\objdata 01050000\n"
           "020000000f000000}{\\result{\\pict\\wmetafile8\\picw10\\pich10\\picwgoal600\\pichgoal300 0100090000}}}"
           " \\'f2\\'e5\\'eb.\\par\n"
           "{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt{\\ul\\cf1 okna.example}}} end\n}";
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
    c.insertText(QStringLiteral("ООО «Окна» {№ 1}\\"), title);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    c.insertBlock(left);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    plain.setFontItalic(true);
    plain.setFontUnderline(true);
    plain.setForeground(QColor(200, 10, 20));
    c.insertText(QStringLiteral("тел.\t123") + QChar(QChar::LineSeparator) + QStringLiteral("Ω ok"), plain);

    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_FALSE(rtf.contains(QStringLiteral("Окна").toUtf8())) << "text leaves as code-page escapes";

    QTextDocument back;
    RtfToDocument(rtf, back, QStringLiteral("[объект]"));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat t = charAt(back, 0);
    EXPECT_EQ(t.fontWeight(), QFont::Bold);
    EXPECT_EQ(t.fontPointSize(), 16);
    EXPECT_EQ(t.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Serif")});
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
    EXPECT_TRUE(doc.toRawText().contains(QChar(0x00A0)));
    EXPECT_EQ(charAt(doc, 0).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(charAt(doc, 0).fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(RtfText, BrokenInputReadsWhatItCanAndNeverFails)
{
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
        EXPECT_LE(doc.toPlainText().size(), rtf.size()) << rtf.left(40).toStdString();
    }
    QTextDocument deep;
    RtfToDocument(QByteArray(100000, '{') + "deep" + QByteArray(100000, '}'), deep, QString());
    EXPECT_EQ(deep.toPlainText(), QStringLiteral("deep"));
}

TEST(RtfText, APictureCopiedFromAnotherLetterheadNeverBecomesOneOfThisOnes)
{
    const auto picture = [](int width) {
        return "{\\pict\\pngblip\\picw" + QByteArray::number(width) + "\\pich3 " + pngHex(width, 3) + "}";
    };
    const QByteArray own = picture(4);
    struct Case
    {
        QByteArray copied;
        qsizetype ownAfterPaste;
    };
    const Case cases[] = {
        {picture(5), 1}, // another picture: this letterhead's own stays once
        {own, 2},        // the same picture: pasted, it is written again
    };
    for (const Case &c : cases) {
        QTextEdit from;
        RtfToDocument("{\\rtf1 a " + c.copied + " b}", *from.document(), QString());
        QTextEdit into;
        RtfToDocument("{\\rtf1 c " + own + " d}", *into.document(), QString());
        QTextCursor cursor(from.document());
        cursor.setPosition(int(from.toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter))));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        from.setTextCursor(cursor);
        from.copy();
        into.moveCursor(QTextCursor::End);
        into.paste();
        ASSERT_EQ(imagesOf(*into.document()).size(), 2);
        EXPECT_EQ(keptGroups(DocumentToRtf(*into.document())).count(own), c.ownAfterPaste);
    }
}

TEST_F(RefBookTest, LetterheadsShowTheirTextAndWithoutTheRightOnlyShow)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 2, 'Второй', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi \\b Bold\\b0  text}")}});
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name) values (2, 1, 'Первый')"));
    m_data.Rights.fill(true);
    m_data.Rights[Right::LetterheadsEdit] = false;
    TFrmSprBlank book(m_data);
    book.show();
    EXPECT_EQ(book.Book->List.value(0, QStringLiteral("NAME")), QStringLiteral("Первый")) << "listed by number";
    EXPECT_FALSE(book.RichView->isEnabled());
    EXPECT_FALSE(book.Pane->AAdd->isEnabled());
    ASSERT_TRUE(book.Book->Locate(1));
    EXPECT_EQ(book.RichView->toPlainText(), QStringLiteral("Bold text"));
    book.close();

    exec(QStringLiteral("delete from spr_blank"));
    TFrmSprBlank empty(m_data);
    empty.SetChooseMode(true);
    empty.show();
    empty.ASelect->trigger();
    EXPECT_TRUE(empty.isVisible()) << "\"ОК\" needs a row";
    empty.close();
}

TEST_F(RefBookTest, ALetterheadsTextIsStoredAsRtfOnlyWhenChanged)
{
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.Book->Open();
    ASSERT_TRUE(book.Book->Add([](Dataset &row) {
        TFrmESprBlank dialog(row);
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Основной"));
        dialog.SetEditorValue(QStringLiteral("INN"), QStringLiteral("7701/7701"));
        dialog.Body->setPlainText(QStringLiteral("ООО «Окна»"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray body = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    QTextDocument doc;
    RtfToDocument(body, doc, QString());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ООО «Окна»"));
    EXPECT_EQ(scalar(QStringLiteral("select inn from spr_blank")), QStringLiteral("7701/7701"));

    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Главный"));
        dialog.accept();
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select body from spr_blank")).toByteArray(), body) << "an untouched text stays byte for byte";
}

TEST(RtfText, PicturesObjectsAndLinksComeBackAsTheyWere)
{
    const QByteArray png = pngHex(2, 2);
    struct Case
    {
        const char *what;
        QByteArray rtf;
        int images;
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
        EXPECT_EQ(keptGroups(written), keptGroups(c.rtf));
        EXPECT_FALSE(keptGroups(c.rtf).isEmpty());
    }

    // What is drawn is the picture at its meant size (twips at 96 dpi).
    QTextDocument doc;
    RtfToDocument(letterhead(), doc, QStringLiteral("[объект]"));
    const QTextImageFormat picture = imagesOf(doc).at(0);
    EXPECT_EQ(picture.width(), 60);
    EXPECT_EQ(picture.height(), 45);
    EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>().size(), QSize(4, 3));

    // The link's text shows as a link and goes back as the same field.
    const int at = doc.toPlainText().indexOf(QStringLiteral("okna.example"));
    ASSERT_GE(at, 0);
    const QTextCharFormat link = charAt(doc, at);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("http://okna.example/kontakty"));
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(charAt(doc, doc.toPlainText().indexOf(QStringLiteral(" end"))).isAnchor());
    EXPECT_TRUE(DocumentToRtf(doc).contains("{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt "));
}

TEST(RtfText, ALinksAddressIsReadFromItsInstruction)
{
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
        EXPECT_EQ(charAt(back, 0).property(rtftext::FieldInstruction), charAt(doc, 0).property(rtftext::FieldInstruction));
        EXPECT_FALSE(charAt(back, 6).hasProperty(rtftext::FieldInstruction));
    }
}

TEST(RtfText, HostilePicturesAreKeptWithoutBeingDrawn)
{
    // A PNG that claims to be 100000 x 100000 pixels.
    QByteArray png = QByteArray::fromHex(pngHex(1, 1));
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, 100000);
    put32(20, 100000);
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= uchar(png.at(i));
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);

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
        EXPECT_EQ(written.count('{'), written.count('}'));
    }
}

TEST_F(RefBookTest, EditingALetterheadsTextKeepsItsPicturesObjectsAndLinks)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Фирменный', :body)"),
         {{QStringLiteral("body"), letterhead()}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->Locate(1));
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 2) << "the view shows the picture and the object";

    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_EQ(imagesOf(*dialog.Body->document()).size(), 2);
        QTextCursor cursor(dialog.Body->document());
        cursor.insertText(QStringLiteral("Правка "));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" и в конце"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray edited = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    EXPECT_NE(edited, letterhead());
    EXPECT_EQ(keptGroups(edited), keptGroups(letterhead())) << "picture and object byte for byte";
    EXPECT_EQ(keptGroups(edited).size(), 2);
    EXPECT_TRUE(edited.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt "));
    QTextDocument doc;
    RtfToDocument(edited, doc, QString());
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Правка ООО")));
    EXPECT_TRUE(doc.toPlainText().endsWith(QStringLiteral(" end и в конце")));
    EXPECT_EQ(book.Book->List.field(QStringLiteral("BODY")).toByteArray(), edited);
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 2);

    // Deleting the picture in the editor removes it and nothing else.
    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        QTextCursor cursor(dialog.Body->document());
        cursor.setPosition(dialog.Body->toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter)));
        cursor.deleteChar();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray without = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    EXPECT_EQ(keptGroups(without), QList<QByteArray>{keptGroups(letterhead()).at(1)});
    EXPECT_FALSE(without.contains("pngblip"));
    EXPECT_TRUE(without.contains("HYPERLINK"));

    // An object copied and pasted in the editor is the same object twice.
    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        QTextCursor cursor(dialog.Body->document());
        cursor.setPosition(dialog.Body->toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter)));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        dialog.Body->setTextCursor(cursor);
        dialog.Body->copy();
        dialog.Body->moveCursor(QTextCursor::End);
        dialog.Body->paste();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray twice = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    EXPECT_EQ(keptGroups(twice), QList<QByteArray>(2, keptGroups(letterhead()).at(1)));
    book.close();
}

TEST_F(RefBookTest, AddressesInALetterheadsTextShowAsLinksWithoutChangingIt)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Адреса', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi see www.okna.example, or mail")}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    const auto marked = [](const QTextEdit *edit) {
        QStringList out;
        for (const QTextEdit::ExtraSelection &mark : edit->extraSelections()) {
            EXPECT_TRUE(mark.format.fontUnderline());
            out << mark.cursor.selectedText();
        }
        return out;
    };
    EXPECT_EQ(marked(book.RichView), QStringList{QStringLiteral("www.okna.example")});
    ASSERT_TRUE(book.Book->Modify([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_EQ(marked(dialog.Body), QStringList{QStringLiteral("www.okna.example")});
        QTextCursor cursor(dialog.Body->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" mailto:info@okna.example."));
        EXPECT_EQ(marked(dialog.Body), (QStringList{QStringLiteral("www.okna.example"), QStringLiteral("mailto:info@okna.example")}));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray body = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    EXPECT_FALSE(body.contains("\\ul")) << "the marks are only on screen";
    EXPECT_FALSE(body.contains("HYPERLINK"));
    book.close();
}
