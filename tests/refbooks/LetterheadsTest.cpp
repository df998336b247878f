/*
 * Tests the letterheads book, its edit dialog and the RTF they store in spr_blank. A body goes
 * from the database to a reader running beside the window, becomes a text document on screen, and
 * is turned back into RTF when a changed dialog is accepted; the tests compare the stored bytes
 * with what went in. Since the text arrives later than the window, a test has to wait for the read
 * before it looks at or edits the text. Dialogs are driven from the callbacks of Add and Modify,
 * whose return value says whether to store the row. Refusals show up as texts in the fixture's
 * list of message boxes.
 */
#include "platform/text/NumberFormat.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportVariables.h"
#include "platform/rtf/RtfText.h"
#include "refbooks/FrmSprBlank.h"
#include "tests/core/forms/NextModal.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/platform/rtf/RtfSamples.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextImageFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace rtfsamples;

namespace {

// Waits until the window has read its letterhead's text (it reads it on a
// thread of its own).
template <typename W>
bool waitRead(const W &window)
{
    // Keeps the event loop running while it waits, so the finished text can be delivered. It
    // serves the book and the dialog alike, as both have BodyReading, and gives false after a
    // minute, which callers must check.
    return QTest::qWaitFor([&] { return !window.BodyReading(); }, 60000);
}

} // namespace

// Copies a picture between two editors through the clipboard and counts how often the target's own
// picture group is written out, byte for byte.
TEST(RtfText, APictureCopiedFromAnotherLetterheadNeverBecomesOneOfThisOnes)
{
    // The width goes into the header and into the image data, so pictures of different widths
    // differ in their bytes, and equal widths give equal groups.
    const auto picture = [](int width) {
        return "{\\pict\\pngblip\\picw" + QByteArray::number(width) + "\\pich3 " + pngHex(width, 3) + "}";
    };
    const QByteArray own = picture(4);
    struct Case
    {
        QByteArray copied;
        // How many groups identical to the target's own picture the written RTF must hold after
        // the paste.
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
        // A picture takes up one character in the document, the object replacement character.
        // Selecting that one character copies the picture and none of the text around it.
        cursor.setPosition(int(from.toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter))));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        from.setTextCursor(cursor);
        from.copy();
        // Moved to the end so that the paste adds to the text and the target's own picture stays
        // where it was.
        into.moveCursor(QTextCursor::End);
        into.paste();
        // Both cases end with two pictures on screen; only the written bytes tell whether the
        // pasted one was taken for the target's own.
        ASSERT_EQ(imagesOf(*into.document()).size(), 2);
        EXPECT_EQ(keptGroups(DocumentToRtf(*into.document())).count(own), c.ownAfterPaste);
    }
}

// The two rows are inserted against their numbers: key 1 has idx 2 and key 2 has idx 1, so a list
// in key order would fail the first check.
TEST_F(RefBookTest, LetterheadsShowTheirTextAndWithoutTheRightOnlyShow)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 2, 'Второй', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi \\b Bold\\b0  text}")}});
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name) values (2, 1, 'Первый')"));
    m_data.Rights.fill(true);
    // Every other right stays granted, so the disabled controls below can only be due to this one.
    m_data.Rights[Right::LetterheadsEdit] = false;
    TFrmSprBlank book(m_data);
    book.show();
    EXPECT_EQ(book.Book->List.value(0, QStringLiteral("NAME")), QStringLiteral("Первый")) << "listed by number";
    EXPECT_FALSE(book.RichView->isEnabled());
    EXPECT_FALSE(book.Pane->AAdd->isEnabled());
    // Looks up the key, not the position: letterhead 1 is the second row of the list.
    ASSERT_TRUE(book.Book->Locate(1));
    ASSERT_TRUE(waitRead(book));
    EXPECT_EQ(book.RichView->toPlainText(), QStringLiteral("Bold text"));
    book.close();

    exec(QStringLiteral("delete from spr_blank"));
    TFrmSprBlank empty(m_data);
    empty.SetChooseMode(true);
    empty.show();
    // With no letterheads there is nothing to choose, so the action must leave the window open.
    empty.ASelect->trigger();
    EXPECT_TRUE(empty.isVisible()) << "\"ОК\" needs a row";
    empty.close();
}

// Adds a letterhead and reads its text back, then changes the name alone. The stored body must
// then be the very same bytes, not an equivalent RTF written anew.
TEST_F(RefBookTest, ALetterheadsTextIsStoredAsRtfOnlyWhenChanged)
{
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.Book->Open();
    ASSERT_TRUE(book.Book->Add([](Dataset &row) {
        // The dialog is never run modally: its fields are set, accept is called directly, and the
        // result tells whether it went through.
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Основной"));
        dialog.SetEditorValue(QStringLiteral("INN"), QStringLiteral("7701/7701"));
        dialog.Body->setPlainText(QStringLiteral("ООО «Окна»"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    // Kept for the comparison at the end, after the second edit.
    const QByteArray body = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    QTextDocument doc;
    RtfToDocument(body, doc, QString());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ООО «Окна»"));
    EXPECT_EQ(scalar(QStringLiteral("select inn from spr_blank")), QStringLiteral("7701/7701"));

    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Главный"));
        dialog.accept();
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select body from spr_blank")).toByteArray(), body) << "an untouched text stays byte for byte";
}

// Edits one letterhead three times: text added around its contents, the picture deleted, then the
// object doubled. Each round starts from the row the round before has stored.
TEST_F(RefBookTest, EditingALetterheadsTextKeepsItsPicturesObjectsAndLinks)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Фирменный', :body)"),
         {{QStringLiteral("body"), letterhead()}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->Locate(1));
    ASSERT_TRUE(waitRead(book));
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 2) << "the view shows the picture and the object";

    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        EXPECT_EQ(imagesOf(*dialog.Body->document()).size(), 2);
        // A new cursor stands at the start of the document, so the first insertion goes before all
        // the text and the second, after the move, behind it.
        QTextCursor cursor(dialog.Body->document());
        cursor.insertText(QStringLiteral("Правка "));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" и в конце"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray edited = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    // First makes sure that something was written at all; otherwise the equal groups below would
    // prove nothing.
    EXPECT_NE(edited, letterhead());
    EXPECT_EQ(keptGroups(edited), keptGroups(letterhead())) << "picture and object byte for byte";
    EXPECT_EQ(keptGroups(edited).size(), 2);
    // The link must survive as an RTF field with its target, not just as the text it shows.
    EXPECT_TRUE(edited.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt "));
    QTextDocument doc;
    RtfToDocument(edited, doc, QString());
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Правка ООО")));
    EXPECT_TRUE(doc.toPlainText().endsWith(QStringLiteral(" end и в конце")));
    // The open list has to carry the new body as well, without being reopened. The view then reads
    // it again, hence another wait.
    EXPECT_EQ(book.Book->List.field(QStringLiteral("BODY")).toByteArray(), edited);
    ASSERT_TRUE(waitRead(book));
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 2);

    // Deleting the picture in the editor removes it and nothing else.
    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        QTextCursor cursor(dialog.Body->document());
        // Finds the first replacement character, which is the picture; the object comes after it.
        cursor.setPosition(dialog.Body->toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter)));
        cursor.deleteChar();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray without = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    // Group 0 of the sample is the picture and group 1 the object, so only the object's bytes may
    // be left.
    EXPECT_EQ(keptGroups(without), QList<QByteArray>{keptGroups(letterhead()).at(1)});
    EXPECT_FALSE(without.contains("pngblip"));
    EXPECT_TRUE(without.contains("HYPERLINK"));

    // An object copied and pasted in the editor is the same object twice.
    ASSERT_TRUE(book.Book->Modify([](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        QTextCursor cursor(dialog.Body->document());
        // The picture went in the round before, so the first replacement character is now the
        // object.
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
    // Both copies must equal the original group byte for byte.
    EXPECT_EQ(keptGroups(twice), QList<QByteArray>(2, keptGroups(letterhead()).at(1)));
    book.close();
}

// Checks that addresses are marked on screen only, both in the book and while typing in the
// dialog, and that the comma after an address is not taken into it.
TEST_F(RefBookTest, AddressesInALetterheadsTextShowAsLinksWithoutChangingIt)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Адреса', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi see www.okna.example, or mail")}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(waitRead(book));
    // Gathers the marked texts. Extra selections are painted over the text and are no part of the
    // document's formats, so they cannot get into the RTF written from it.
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
        EXPECT_TRUE(waitRead(dialog));
        EXPECT_EQ(marked(dialog.Body), QStringList{QStringLiteral("www.okna.example")});
        QTextCursor cursor(dialog.Body->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" mailto:info@okna.example."));
        // The marks must follow the typed text at once. The full stop that ends the sentence stays
        // outside the address.
        EXPECT_EQ(marked(dialog.Body), (QStringList{QStringLiteral("www.okna.example"), QStringLiteral("mailto:info@okna.example")}));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    const QByteArray body = scalar(QStringLiteral("select body from spr_blank")).toByteArray();
    EXPECT_FALSE(body.contains("\\ul")) << "the marks are only on screen";
    EXPECT_FALSE(body.contains("HYPERLINK"));
    book.close();
}

TEST_F(RefBookTest, ALongLetterheadIsReadWhileTheWindowGoesOn)
{
    // 30,000 runs, one word: the window shows the list at once and the
    // text once it is read, its lines broken anywhere.
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Длинный', :body)"),
         {{QStringLiteral("body"), "{\\rtf1\\ansi " + QByteArray("{\\b a}{\\i b}").repeated(15000) + "}"}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->Locate(1));
    // Has to be checked before the wait below lets events run, since the text is delivered only
    // then. Until that happens the view is empty.
    EXPECT_TRUE(book.BodyReading());
    EXPECT_TRUE(book.RichView->toPlainText().isEmpty());
    ASSERT_TRUE(waitRead(book));
    // Each repeat gives one bold a and one italic b, so 15,000 repeats make 30,000 letters with no
    // space to break a line at.
    EXPECT_EQ(book.RichView->toPlainText(), QStringLiteral("ab").repeated(15000));
    EXPECT_EQ(book.RichView->wordWrapMode(), QTextOption::WrapAnywhere);
    book.close();
}

namespace {

// What another program finds in the text: the sizes of the pictures in the
// PDF that LibreOffice makes of it, or nothing when LibreOffice or
// pdfimages is missing.
std::optional<QList<QSize>> libreOfficePictures(const QByteArray &rtf, const QTemporaryDir &tmp)
{
    // An empty path means that the program is not installed. The caller then skips its check,
    // which is different from an empty list, where the PDF holds no pictures.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (soffice.isEmpty() || pdfimages.isEmpty())
        return std::nullopt;
    QFile file(tmp.filePath(QStringLiteral("letterhead.rtf")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    file.close();
    QProcess convert;
    // A profile of its own, so that tests running side by side do not meet.
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(tmp.filePath(QStringLiteral("lo"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                            QStringLiteral("--outdir"), tmp.path(), file.fileName()});
    // Conversion may take long on a loaded machine, so the limit is five minutes. The PDF lands in
    // the temporary folder under the name of the RTF file, which is where pdfimages looks for it.
    EXPECT_TRUE(convert.waitForFinished(300000)) << "soffice";
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QProcess list;
    list.start(pdfimages, {QStringLiteral("-list"), tmp.filePath(QStringLiteral("letterhead.pdf"))});
    EXPECT_TRUE(list.waitForFinished(60000));
    // page num type width height ...: the lines after the two of the heading.
    QList<QSize> sizes;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        // The columns are padded with varying numbers of spaces; simplified leaves one between
        // cells, so the type is cell 2, the width cell 3 and the height cell 4.
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        // The size check protects the access to cell 4. Rows of other types, such as the masks of
        // transparent pictures, are left out.
        if (cells.size() > 4 && cells.at(2) == QLatin1String("image"))
            sizes << QSize(cells.at(3).toInt(), cells.at(4).toInt());
    }
    return sizes;
}

} // namespace

// Puts in three pictures from files and one from the clipboard, then follows them through
// everything that reads the body: the stored groups, the program's own reader, the book's view, a
// printed report and, where installed, LibreOffice.
TEST_F(RefBookTest, PicturesInsertedAndPastedAreStoredSoThatEveryReaderShowsThem)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Логотип', :body)"),
         {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi \\'d8\\'e0\\'ef\\'ea\\'e0\\par}")}});
    QTemporaryDir tmp;
    struct Picture
    {
        // Null for the picture that is pasted from the clipboard instead of chosen as a file.
        const char *file;
        const char *format;
        QSize size;
        QColor color;
        // The size after fitting to the page width. The 1436 by 574 picture is twice as wide as
        // the page, so it is halved to 718 by 287; the others fit and keep their size.
        QSize stored;
        // The kind of group expected. A JPEG file stays JPEG, while the BMP file and the pasted
        // image are stored as PNG.
        QByteArray blip;
    };
    // The page is 190 mm wide: 718 pixels at 96 dots per inch.
    const Picture pictures[] = {
        {"wide.png", "PNG", {1436, 574}, QColor(230, 20, 20), {718, 287}, "\\pngblip"},
        {"photo.jpg", "JPEG", {300, 150}, QColor(20, 160, 20), {300, 150}, "\\jpegblip"},
        {"logo.bmp", "BMP", {100, 50}, QColor(20, 20, 220), {100, 50}, "\\pngblip"},
        {nullptr, nullptr, {120, 60}, QColor(230, 150, 0), {120, 60}, "\\pngblip"}, // pasted
    };
    for (const Picture &p : pictures) {
        if (!p.file)
            continue;
        QImage image(p.size, QImage::Format_RGB32);
        image.fill(p.color);
        ASSERT_TRUE(image.save(tmp.filePath(QString::fromLatin1(p.file)), p.format));
    }
    // Read back from the file, since the check further down compares the stored group with the
    // very bytes the user chose.
    QFile jpeg(tmp.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = jpeg.readAll();

    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->Locate(1));
    ASSERT_TRUE(book.Book->Modify([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_FALSE(dialog.AInsertPicture->isEnabled()) << "not before the text is there";
        EXPECT_TRUE(waitRead(dialog));
        EXPECT_TRUE(dialog.AInsertPicture->isEnabled());
        dialog.Body->moveCursor(QTextCursor::End);
        // The insertion order matters: the checks after the edit match group i and image i to
        // entry i of the table.
        for (const Picture &p : pictures) {
            if (p.file) {
                // Has to be set up before the action is triggered, as the file dialog is modal and
                // the trigger returns only once it has been closed.
                NextModal<QFileDialog> choose([&](QFileDialog &d) {
                    d.selectFile(tmp.filePath(QString::fromLatin1(p.file)));
                    // QFileDialog makes accept protected, but it is public in QDialog. The call is
                    // virtual, so the file dialog's own accept still runs.
                    static_cast<QDialog &>(d).accept();
                });
                dialog.AInsertPicture->trigger();
            } else {
                QImage image(p.size, QImage::Format_RGB32);
                image.fill(p.color);
                QGuiApplication::clipboard()->setImage(image);
                dialog.Body->paste();
            }
        }
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    // None of the four may raise a message.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QByteArray body = scalar(QStringLiteral("select body from spr_blank")).toByteArray();

    // Stored as picture groups: PNG, the JPEG byte for byte.
    const QList<QByteArray> groups = keptGroups(body);
    ASSERT_EQ(groups.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(groups.at(i).startsWith("{\\pict" + pictures[i].blip)) << i;
        // The goal width is in twips, 1440 to the inch. At 96 pixels to the inch that is 15 a
        // pixel, so 718 pixels give 10770.
        EXPECT_TRUE(groups.at(i).contains("\\picw" + QByteArray::number(pictures[i].stored.width()) + "\\pich" +
                                          QByteArray::number(pictures[i].stored.height()) + "\\picwgoal" +
                                          QByteArray::number(pictures[i].stored.width() * 15)))
            << groups.at(i).left(80).constData();
    }
    // The hex digits may be broken over several lines, so the line breaks are taken out before the
    // search.
    EXPECT_TRUE(QByteArray(groups.at(1)).replace('\n', "").contains(jpegBytes.toHex()));

    // The program's reader draws each at its size and colour.
    QTextDocument doc;
    RtfToDocument(body, doc, QString());
    const QList<QTextImageFormat> images = imagesOf(doc);
    ASSERT_EQ(images.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The document's text holds only names for its pictures; the image itself is a resource
        // found under that name.
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images.at(i).name())).value<QImage>();
        EXPECT_EQ(image.size(), pictures[i].stored) << i;
        // Each picture is a single flat colour, so every pixel has to come out near it. A part
        // left blank or drawn wrongly would lower the count.
        EXPECT_EQ(costlypictures::pixelsNear(image, pictures[i].color), image.width() * image.height()) << i;
    }
    ASSERT_TRUE(waitRead(book));
    EXPECT_EQ(drawnImages(*book.RichView->document()), 4) << "the book shows them";

    // A printed letterhead: the text on a report's page.
    report::Template letterheadReport = report::Template::parse(
        "<report name=\"Бланк\"><dataset name=\"Blank\" sql=\"select BODY from SPR_BLANK where ID_BLANK = 1\"/>"
        "<page name=\"Page1\"><band type=\"masterData\" dataset=\"Blank\" height=\"600\">"
        "<picture x=\"0\" y=\"0\" w=\"718\" h=\"600\" field=\"Blank.BODY\"/></band></page></report>");
    report::SimpleEvaluator evaluator;
    report::Engine engine(letterheadReport, evaluator);
    // The report fetches the body from the database, so it prints what was stored and not what the
    // editor held.
    report::FbDataSource source(m_data.BASA);
    const report::PreparedReport printed = engine.prepare(source, report::Variables());
    ASSERT_EQ(printed.pages.size(), 1);
    // Drawn at one pixel per report unit, so the areas can be compared directly with the stored
    // sizes in pixels.
    const QImage page = report::pageImage(printed.pages.at(0), report::UnitsPerInch);
    // The four colours differ, so each picture can be found on the shared page by its own. Nine
    // tenths of the area is enough: for the widest, about 185,459 of 718 * 287 = 206,066 pixels.
    for (const Picture &p : pictures)
        EXPECT_GE(costlypictures::pixelsNear(page, p.color), 0.9 * p.stored.width() * p.stored.height()) << p.stored.width();

    // And another program's reader.
    const std::optional<QList<QSize>> outside = libreOfficePictures(body, tmp);
    // Skipping ends the test here. All checks that need no outside program stand above, so they
    // run on every machine.
    if (!outside)
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) or pdfimages (poppler-utils) is not installed";
    QList<QSize> expected;
    for (const Picture &p : pictures)
        expected << p.stored;
    EXPECT_EQ(*outside, expected);
    book.close();
}

// Covers the limit on the memory of drawn pictures from both sides: one picture too many while
// editing, and a stored letterhead that is already far above the limit.
TEST_F(RefBookTest, ALetterheadWhosePicturesWouldTakeTooMuchMemoryIsRefused)
{
    // Three pictures of 16 MB drawn: one more of more than 16 MB is too many.
    QImage red(2048, 2048, QImage::Format_RGB32);
    red.fill(Qt::red);
    // 2048 * 2048 pixels of 4 bytes are 16 MB, so the three copies take 48 MB once drawn, however
    // small their packed PNG is.
    const QByteArray hex = png(red).toHex();
    QByteArray three = "{\\rtf1\\ansi ";
    // The goal widths 1500, 1501 and 1502 make the three groups differ although their image data
    // is the same.
    for (int i = 0; i < 3; ++i)
        three += "{\\pict\\pngblip\\picwgoal" + QByteArray::number(1500 + i) + " " + hex + "}";
    three += "}";
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Три', :body)"),
         {{QStringLiteral("body"), three}});
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (2, 2, 'Десять', :body)"),
         {{QStringLiteral("body"), tenLargePictures()}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();

    ASSERT_TRUE(book.Book->Locate(1));
    EXPECT_FALSE(book.Book->Modify([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        dialog.Body->moveCursor(QTextCursor::End);
        // 700 pixels is under the page width of 718, so the picture is not narrowed. It takes 700
        // * 6100 * 4 = 17,080,000 bytes, about 16.3 MB, and 48 + 16.3 gives the 64.3 in the
        // message, just above the limit of 64.0.
        QImage tall(700, 6100, QImage::Format_RGB32);
        tall.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(tall);
        dialog.Body->paste();
        // The refusal comes at the paste itself, before anything is accepted, and the three
        // pictures already there stay.
        EXPECT_EQ(imagesOf(*dialog.Body->document()).size(), 3) << "not put in";
        return false;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::LetterheadPicturesTooLarge, QStringLiteral("64.3"),
                                                   formatFloat(64.0, QStringLiteral("###,##0.0"), QLocale()))});
    boxes.clear();

    // Ten pictures of 5,600 by 5,600 pixels: shown as boxes, and an edit
    // is not stored.
    ASSERT_TRUE(book.Book->Locate(2));
    ASSERT_TRUE(waitRead(book));
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 10);
    // The document still has its ten places for pictures, but none of them is drawn.
    EXPECT_EQ(drawnImages(*book.RichView->document()), 0);
    EXPECT_FALSE(book.Book->Modify([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        // Any change to the text makes the dialog write the body anew, and that is where the limit
        // stops it. The accept then does not go through, so Modify gives false.
        dialog.Body->textCursor().insertText(QStringLiteral("Правка "));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }));
    // Ten times 5600 * 5600 * 4 bytes are 1,254,400,000, which is 1196.3 MB.
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::LetterheadPicturesTooLarge, formatFloat(1196.3, QStringLiteral("###,##0.0"), QLocale()),
                                                   formatFloat(64.0, QStringLiteral("###,##0.0"), QLocale()))});
    // The refused edit must leave the stored body exactly as it was.
    EXPECT_EQ(scalar(QStringLiteral("select body from spr_blank where id_blank = 2")).toByteArray(), tenLargePictures());
    book.close();
}

TEST_F(RefBookTest, ATwoColourPictureWiderThanThePageKeepsItsColours)
{
    // Green on white with a palette of two: narrowed to the page, it stays
    // green and white, never a black-and-white dither.
    QTemporaryDir tmp;
    QImage two(1500, 300, QImage::Format_Mono);
    // Index 0 is white and index 1 green. The image is filled with 1, and the loop below sets the
    // left 200 of 1500 columns to 0, so about 13 percent is white and 87 percent green.
    two.setColorTable({QColor(Qt::white).rgb(), QColor(20, 160, 20).rgb()});
    two.fill(1);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            two.setPixel(x, y, 0);
    for (const char *format : {"PNG", "BMP"}) {
        const QString file = tmp.filePath(QStringLiteral("two.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(two.save(file, format));
        // Each format starts again from a letterhead without pictures, so exactly one is expected
        // afterwards.
        exec(QStringLiteral("delete from spr_blank"));
        exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Два цвета', :body)"),
             {{QStringLiteral("body"), QByteArray("{\\rtf1\\ansi a\\par}")}});
        m_data.Rights.fill(true);
        TFrmSprBlank book(m_data);
        book.show();
        ASSERT_TRUE(book.Book->Locate(1));
        ASSERT_TRUE(book.Book->Modify([&](Dataset &row) {
            TFrmESprBlank dialog(row);
            EXPECT_TRUE(waitRead(dialog));
            dialog.Body->moveCursor(QTextCursor::End);
            NextModal<QFileDialog> choose([&](QFileDialog &d) {
                d.selectFile(file);
                static_cast<QDialog &>(d).accept();
            });
            dialog.AInsertPicture->trigger();
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        }));
        QTextDocument doc;
        RtfToDocument(scalar(QStringLiteral("select body from spr_blank")).toByteArray(), doc, QString());
        const QList<QTextImageFormat> images = imagesOf(doc);
        ASSERT_EQ(images.size(), 1) << format;
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(images.at(0).name())).value<QImage>();
        ASSERT_EQ(image.width(), 718) << format;
        // 300 * 718 / 1500 is 143.6, so the height may be rounded either way.
        ASSERT_NEAR(image.height(), 144, 1) << format;
        const int all = image.width() * image.height();
        // The limits of 0.8 and 0.1 lie a little under the real shares of 0.87 and 0.13, which
        // leaves room for mixed pixels where the two colours meet.
        EXPECT_GE(costlypictures::pixelsNear(image, QColor(20, 160, 20)), 0.8 * all) << format;
        EXPECT_GE(costlypictures::pixelsNear(image, Qt::white), 0.1 * all) << format;
        // A dither to black and white would show up here, since the source has no black at all.
        EXPECT_EQ(costlypictures::pixelsNear(image, Qt::black), 0) << format;
        book.close();
    }
}

TEST_F(RefBookTest, ClosingTheLetterheadsBookNeverWaitsForItsReader)
{
    // A text that takes seconds to read: the window goes at once, its read
    // ends on its own afterwards and frees what it made.
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Длинный', :body)"),
         {{QStringLiteral("body"), "{\\rtf1\\ansi " + QByteArray("{\\b a}{\\i b} ").repeated(100000) + "}"}});
    m_data.Rights.fill(true);
    // The count covers the reads of all windows, so one left over from an earlier test has to end
    // first, or the check for exactly 1 below would be wrong.
    ASSERT_TRUE(QTest::qWaitFor([] { return LetterheadsBeingRead() == 0; }, 60000));
    {
        TFrmSprBlank book(m_data);
        book.show();
        ASSERT_TRUE(book.Book->Locate(1));
        // If the read had already ended, closing the window would prove nothing.
        ASSERT_TRUE(book.BodyReading());
        book.close();
    }
    // Checked right after the block has destroyed the window: the one read still counted has
    // outlived it.
    EXPECT_EQ(LetterheadsBeingRead(), 1) << "the window went before its read ended";
    // Lets the read end inside this test, so that it cannot run on into the next one.
    EXPECT_TRUE(QTest::qWaitFor([] { return LetterheadsBeingRead() == 0; }, 120000));
}

// A photo copied only in part went into the letterhead grey below the cut,
// with the decoder's complaint in stderr: it is refused with a message that
// says the file is cut, and the letterhead keeps no picture.
TEST_F(RefBookTest, APictureFileCutShortIsNotPutIntoALetterhead)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkBlue);
    const QByteArray jpeg = costlypictures::encoded(photo, "jpeg");
    QTemporaryDir tmp;
    QFile file(tmp.filePath(QStringLiteral("логотип фирмы.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Half of the bytes keeps the beginning of the JPEG, so the file is still recognised as one,
    // but its image data breaks off.
    file.write(jpeg.left(jpeg.size() / 2));
    file.close();
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    EXPECT_FALSE(book.Book->Add([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        NextModal<QFileDialog> choose([&](QFileDialog &d) {
            d.selectFile(file.fileName());
            static_cast<QDialog &>(d).accept();
        });
        dialog.AInsertPicture->trigger();
        // Looked at inside the callback, while the dialog and its document still exist.
        EXPECT_TRUE(imagesOf(*dialog.Body->document()).isEmpty()) << "not put in";
        return false;
    }));
    // The message gives the file's name without its folder, and in its own letters, here Cyrillic
    // with a space.
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::LetterheadPictureCut, QStringLiteral("логотип фирмы.jpg"))});
    book.close();
}

// Meets the same costly JPEG in two ways. Stored in a body, it is shown as a box so that the
// letterhead can still be opened; chosen as a new file, it is turned away with a message.
TEST_F(RefBookTest, ALetterheadWithAPictureCostlyToDecodeShowsItAsABox)
{
    // 513 KB of one small scan repeated: refused before it is decoded.
    const QByteArray jpeg = costlypictures::repeatedScanJpeg(3000, 3000, 20000);
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name, body) values (1, 1, 'Скан', :body)"),
         {{QStringLiteral("body"), "{\\rtf1\\ansi a{\\pict\\jpegblip\\picwgoal3000\\pichgoal3000 " + jpeg.toHex() + "}}"}});
    m_data.Rights.fill(true);
    TFrmSprBlank book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->Locate(1));
    ASSERT_TRUE(waitRead(book));
    // The picture keeps its place in the document, so it counts here, while the next line finds
    // nothing drawn.
    EXPECT_EQ(imagesOf(*book.RichView->document()).size(), 1);
    EXPECT_EQ(drawnImages(*book.RichView->document()), 0);

    // Put in from a file, it is refused with a message.
    QTemporaryDir tmp;
    QFile file(tmp.filePath(QStringLiteral("scan.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    EXPECT_FALSE(book.Book->Modify([&](Dataset &row) {
        TFrmESprBlank dialog(row);
        EXPECT_TRUE(waitRead(dialog));
        NextModal<QFileDialog> choose([&](QFileDialog &d) {
            d.selectFile(file.fileName());
            static_cast<QDialog &>(d).accept();
        });
        dialog.AInsertPicture->trigger();
        // The one image is the box from the stored body; the chosen file has added no second one.
        EXPECT_EQ(imagesOf(*dialog.Body->document()).size(), 1) << "not put in";
        return false;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::LetterheadPictureCostly, QStringLiteral("scan.jpg"))});
    book.close();
}
