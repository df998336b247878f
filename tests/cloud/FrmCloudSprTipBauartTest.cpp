/*
 * Takes a reference book form and its row dialog through adding, changing and deleting, and checks
 * the outcome over a second database connection. A row passes from the book into a callback and
 * through the dialog's editors, and the callback's result tells the book whether to keep it. The
 * steps of the first test build on one another, so their order matters: the rows it adds are the
 * ones it later changes and deletes. The second test uses no database and has the picture editor
 * load, refuse and save files.
 */
#include "cloud/forms/FrmCloudSprTipBauart.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

class CloudSprTipBauart : public MainWindowTest
{
protected:
    void TearDown() override
    {
        // The rows are deleted first, while what the base fixture set up is still there to run the
        // statement.
        exec(QStringLiteral("delete from net_tip_bauart"));
        MainWindowTest::TearDown();
    }

    // The stored rows as another workstation reads them.
    QStringList stored()
    {
        // Another connection sees committed rows alone, so a match also proves that the book has
        // committed its change.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("select id_bauart, idx, name, is_act, script_body, komment, img "
                                       "from net_tip_bauart order by id_bauart"));
        q.execute();
        QStringList rows;
        while (q.next()) {
            // Empty or non-PNG bytes give a null image, shown as "-"; a picture of 40 by 30 shows
            // as "40x30".
            const QImage img = QImage::fromData(q.value(6).toByteArray(), "PNG");
            // The last three texts go in through one arg call, which fills %5 to %7 in a single
            // pass, so a "%1" inside a script would not be taken for a placeholder.
            rows << QStringLiteral("%1 %2 %3 %4 [%5] [%6] %7")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toString())
                        .arg(q.value(3).toInt())
                        .arg(q.value(4).toString(), q.value(5).toString(),
                             img.isNull() ? QStringLiteral("-") : QStringLiteral("%1x%2").arg(img.width()).arg(img.height()));
        }
        return rows;
    }
};

TEST_F(CloudSprTipBauart, RowsAreAddedChangedAndDeletedWithPictureAndScriptAndPublishedAtOnce)
{
    MsgRecorder boxes;
    TFrmCloudSprTipBauart book(m_data);
    book.show();
    ASSERT_TRUE(book.Book->List.isActive());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString script = QStringLiteral("SetSystem(1)\nCreateNewIzd(1000,1400)");

    const auto add = [&](const QString &name, bool ok) {
        return book.Book->Add([&](Dataset &row) {
            EXPECT_EQ(row.field(QStringLiteral("IDX")), QVariant(0));
            EXPECT_EQ(row.field(QStringLiteral("IS_ACT")), QVariant(0));
            TFrmECloudSprTipBauart dialog(row);
            dialog.SetEditorValue(QStringLiteral("IDX"), 5);
            dialog.SetEditorValue(QStringLiteral("NAME"), name);
            dialog.SetEditorValue(QStringLiteral("IS_ACT"), 1);
            dialog.SetEditorValue(QStringLiteral("SCRIPT_BODY"), script);
            dialog.Img->SetImage(red);
            if (ok)
                dialog.accept();
            else
                dialog.reject();
            // The rejected dialog makes Add return false. Its row is not stored and uses up no
            // key, as the row added after it gets 2.
            return dialog.result() == QDialog::Accepted;
        });
    };
    ASSERT_TRUE(add(QStringLiteral("Окно"), true));
    EXPECT_FALSE(add(QStringLiteral("Отменено"), false));
    ASSERT_TRUE(add(QStringLiteral("Дверь"), true));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1 5 Окно 1 [") + script + QStringLiteral("] [] 40x30"),
                                     QStringLiteral("2 5 Дверь 1 [") + script + QStringLiteral("] [] 40x30")}));

    // Without the picture, inactive, commented, first in the list.
    ASSERT_TRUE(book.Book->Locate(1));
    ASSERT_TRUE(book.Book->Modify([&](Dataset &row) {
        TFrmECloudSprTipBauart dialog(row);
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("NAME")), QVariant(QStringLiteral("Окно")));
        // Opening the dialog must not encode the picture anew: its value is still the stored
        // bytes.
        EXPECT_EQ(dialog.Img->Value(), row.field(QStringLiteral("IMG")));
        dialog.SetEditorValue(QStringLiteral("IDX"), 1);
        dialog.SetEditorValue(QStringLiteral("IS_ACT"), 0);
        dialog.SetEditorValue(QStringLiteral("KOMMENT"), QStringLiteral("для сайта"));
        dialog.Img->SetValue(QVariant());
        dialog.accept();
        return true;
    }));
    EXPECT_EQ(stored().first(), QStringLiteral("1 1 Окно 0 [") + script + QStringLiteral("] [для сайта] -"));

    ASSERT_TRUE(book.Book->Locate(2));
    // Delete asks its question during the call, so the answer has to be queued beforehand.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(book.Book->Delete());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Удалить?")});
    EXPECT_EQ(stored().size(), 1);
    book.close();
}

TEST(PngImageEdit, AFileOfAnyPictureIsKeptAsPngAndOtherFilesAreRefused)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("p.jpg"));
    QImage blue(20, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(jpeg, "JPEG"));
    // The name says PNG but the content is text, so the refusal has to come from the content.
    const QString text = dir.filePath(QStringLiteral("p.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    MsgRecorder boxes;
    TPngImageEdit edit;
    ASSERT_TRUE(edit.LoadFile(jpeg));
    const QByteArray png = edit.Value().toByteArray();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // JPEG is lossy, so the size is compared and not the pixels.
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(20, 10));

    EXPECT_FALSE(edit.LoadFile(text));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::UiIllegalFileFormat)});
    // A refused file leaves the picture loaded before it in place.
    EXPECT_EQ(edit.Value().toByteArray(), png);

    const QString saved = dir.filePath(QStringLiteral("saved.png"));
    ASSERT_TRUE(edit.SaveFile(saved));
    QFile back(saved);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), png);
}

} // namespace
