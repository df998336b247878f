#include "core/Messages.h"
#include "refbooks/FrmSprBlank.h"
#include "refbooks/RtfText.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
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
    // The plain text shows the non-breaking blank as a blank.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ИНН № 5\n[объект]  end"));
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

TEST_F(RefBookTest, LetterheadsShowTheirTextAndWithoutTheRightOnlyShow)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 2, 'Второй', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi \\b Bold\\b0  text}")}});
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name) values (2, 1, 'Первый')"));
    m_data.Rights.fill(true);
    m_data.Rights[55] = false;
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
