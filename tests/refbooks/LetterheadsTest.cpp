#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "platform/rtf/RtfText.h"
#include "refbooks/FrmSprBlank.h"
#include "tests/platform/rtf/RtfSamples.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QTextImageFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace rtfsamples;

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
