/*
 * Runs the order journal against a live server and checks that texts, blobs and pictures come back
 * unchanged. The journal tests create a header with NewAccZag, commit, open March 2026 and locate
 * the order, because AIzdAddExecute and ARotateExecute take no order id and need a current row.
 * Lambdas placed in Windows answer for the wizard and the editor. Results are read through a fresh
 * journal or a second connection, so they come from the database and not from memory. The last
 * test leaves the journal's actions aside and compares two connection character sets.
 */
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccCopy.h"
#include "orders/AccIzd.h"
#include "orders/AccJournal.h"
#include "orders/AccOperations.h"
#include "orders/AccSide.h"
#include "orders/EventScripts.h"

#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/model/LargestProductDocument.h"
#include "tests/support/CyrillicText.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The seed is fixed, so equal sizes give equal bytes on each run. The buffer is filled in 4-byte
// words: 300 * 1024 bytes take 76800 of them. The size must be a multiple of 4, or the last one to
// three bytes stay uninitialized.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// An order written and read back by the program over a server connection:
// texts at their columns' full length, blobs far past a segment and 64 KB.
class OrderOnServer : public ServerDataModuleTest
{
protected:
    void SetUp() override
    {
        ServerDataModuleTest::SetUp();
        // A skip in the base SetUp ends that function but not this one, so without this return the
        // journal would be built with no server behind it.
        if (IsSkipped())
            return;
        m_data.UserName = QStringLiteral("ivanov");
        m_data.Rights.fill(true);
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        m_journal->SetUser(true, QStringLiteral("ivanov"));
    }
    void TearDown() override
    {
        // The journal was built on m_data, so it is destroyed before the base class starts its own
        // teardown.
        m_journal.reset();
        ServerDataModuleTest::TearDown();
    }

    // Declared before m_journal, and so destroyed after it: the journal is constructed with this
    // object.
    const TEventScriptHooks noWindow;
    std::unique_ptr<TAccJournal> m_journal;
};

TEST_F(OrderOnServer, TextsAtTheirLimitAndLargeBlobsComeBackWhole)
{
    const QString komment = cyrillic(250);
    const QString prim = cyrillic(70000);
    const QString lineName = cyrillic(100);
    const QString fileName = cyrillic(250);
    const QByteArray document = LargestProductDocument();
    // Guards the test's own premise: with a smaller document the checks below would pass without
    // trying a large blob.
    ASSERT_GT(document.size(), 10 * 1024 * 1024);
    const QByteArray picture = randomBytes(300 * 1024);
    const QByteArray attachment = randomBytes(10 * 1024 * 1024);

    int docnum = 0;
    const int idDoc = NewAccZag(m_data.IBTransaction1, komment, prim, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), 0, 0, 0,
                                0, 0, 0, docnum);
    ASSERT_TRUE(AddAccFile(m_data.IBTransaction1, idDoc, std::nullopt, fileName, QStringLiteral("bin"), komment, attachment));
    m_data.CommitWork();

    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), idDoc));
    // Answers for the wizard dialog with a finished result. The line's name and comment are at the
    // lengths under test, and the 1000 by 1400 size matches the rectangle the editor returns.
    m_journal->Windows.CreateIzd = [&](int) {
        TIzdWizardResult w;
        w.line = {lineName, 1, komment};
        w.w = 1000;
        w.h = 1400;
        return std::optional<TIzdWizardResult>(w);
    };
    QByteArray handed;
    bool first = true;
    // Plays two parts, told apart by `first`. The first call returns a product with the large
    // document and picture, to be saved. Later calls keep the bytes they were given in `handed`
    // and return nullopt, as a cancelled editor would. It captures locals by reference, so it must
    // not be called after this test body ends.
    const auto editor = [&](const QByteArray &given, double, double) -> std::optional<TIzdEditResult> {
        if (!first) {
            handed = given;
            return std::nullopt;
        }
        first = false;
        auto izd = std::make_shared<TQXIzd>(nullptr);
        izd->MakeRectangle(1000, 1400);
        izd->maxX = 1000;
        izd->maxY = 1400;
        return TIzdEditResult{izd, document, picture};
    };
    m_journal->Windows.EditIzd = editor;
    // Collects the message boxes raised from here on, and their texts explain a failed add.
    MsgRecorder boxes;
    ASSERT_TRUE(m_journal->AIzdAddExecute()) << boxes.texts().join(QLatin1Char('|')).toStdString();

    // A journal of its own reads it all again from the server.
    m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
    m_journal->SetUser(true, QStringLiteral("ivanov"));
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), idDoc));
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("KOMMENT")).toString(), komment);
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("PRIM")).toString(), prim);
    ASSERT_EQ(m_journal->QSpDocAccCnt.rowCount(), 1);
    EXPECT_EQ(m_journal->QSpDocAccCnt.field(QStringLiteral("NAME")).toString(), lineName);
    EXPECT_EQ(m_journal->QSpDocAccCnt.field(QStringLiteral("KOMMENT")).toString(), komment);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 300 KB of bytes into the log.
    EXPECT_TRUE(m_journal->QSpDocAccCnt.field(QStringLiteral("SCHEME")).toByteArray() == picture);
    // The hooks belonged to the old journal, so the new one needs the editor again. `first` is
    // already false, so this call records the document.
    m_journal->Windows.EditIzd = editor;
    // False is the expected answer, because the editor returns nullopt and there is nothing to
    // save.
    EXPECT_FALSE(m_journal->AIzdMakeExecute());
    EXPECT_EQ(handed.size(), document.size());
    EXPECT_TRUE(handed == document) << "the editor gets the stored document byte for byte";

    TAccSidePages pages(m_data, *m_journal);
    pages.Open();
    ASSERT_EQ(pages.QSpDocAccFiles.rowCount(), 1);
    EXPECT_EQ(pages.QSpDocAccFiles.field(QStringLiteral("FILE_NAME")).toString(), fileName);
    EXPECT_EQ(pages.QSpDocAccFiles.field(QStringLiteral("KOMMENT")).toString(), komment);
    const QByteArray body = pages.QSpDocAccFiles.field(QStringLiteral("BODY")).toByteArray();
    EXPECT_EQ(body.size(), attachment.size());
    EXPECT_TRUE(body == attachment);
    pages.Close();

    // Its copy ("Копировать") carries the texts and the document whole.
    const int copy = CopyAcc(m_data.IBTransaction1, idDoc, QDate(2026, 3, 3));
    // The copy is checked over another connection, which cannot see it before this commit.
    m_data.CommitWork();
    fb::Connection other(ServerParams());
    fb::Transaction tr(other);
    // The header has one line, so the join gives one row. The product document is kept in scheme2
    // and its picture in scheme.
    fb::Query q(tr, QStringLiteral("select z.komment, z.prim, c.name, c.komment, c.scheme2, c.scheme from doc_acc_zag z "
                                   "join doc_acc_cnt c on c.id_doc = z.id_doc where z.id_doc = :id"));
    q.setParam(QStringLiteral("id"), copy);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), komment);
    EXPECT_EQ(q.value(1).toString(), prim);
    EXPECT_EQ(q.value(2).toString(), lineName);
    EXPECT_EQ(q.value(3).toString(), komment);
    EXPECT_TRUE(q.value(4).toByteArray() == document);
    EXPECT_TRUE(q.value(5).toByteArray() == picture);
}

// The server goes down while the editor is open: saving the product fails
// in the message table's words, and once the server is back the order has no
// half-written line.
TEST_F(OrderOnServer, AProductSavedWhileTheServerIsDownIsRefusedInWordsAndWritesNothing)
{
    int docnum = 0;
    const int idDoc = NewAccZag(m_data.IBTransaction1, QStringLiteral("Окна"), std::nullopt,
                                QDateTime(QDate(2026, 3, 2), QTime(10, 0)), 0, 0, 0, 0, 0, 0, docnum);
    m_data.CommitWork();
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), idDoc));
    m_journal->Windows.CreateIzd = [&](int) {
        TIzdWizardResult w;
        w.line = {QStringLiteral("Окно"), 1, QString()};
        w.w = 1000;
        w.h = 1400;
        return std::optional<TIzdWizardResult>(w);
    };
    m_journal->Windows.EditIzd = [&](const QByteArray &, double, double) -> std::optional<TIzdEditResult> {
        // Stopping the server inside the hook places the failure in the middle of AIzdAddExecute:
        // the order has been read, and the product is not yet saved.
        m_server->stop();
        auto izd = std::make_shared<TQXIzd>(nullptr);
        izd->MakeRectangle(1000, 1400);
        izd->maxX = 1000;
        izd->maxY = 1400;
        return TIzdEditResult{izd, LargestProductDocument(), randomBytes(300 * 1024)};
    };
    MsgRecorder boxes;
    EXPECT_FALSE(m_journal->AIzdAddExecute());
    ASSERT_FALSE(boxes.texts().isEmpty());
    // The first box is the one compared; later ones are tolerated and appear in the failure text.
    EXPECT_EQ(boxes.texts().first(), msg(MsgId::DbErrorConnectionLost)) << boxes.texts().join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(m_server->restart()) << m_server->errorString().toStdString();
    // The stop cut the program's own connection, so the count goes over one opened after the
    // restart. It covers the whole table and relies on no other lines being there.
    fb::Connection other(ServerParams());
    fb::Transaction tr(other);
    fb::Query q(tr, QStringLiteral("select count(*) from doc_acc_cnt"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// A photograph of several megabytes attached to an order is turned on the
// side page: its new body and preview are written back over the server whole.
TEST_F(OrderOnServer, ALargePhotographIsTurnedAndWrittenBackWhole)
{
    // RGB32 takes four bytes a pixel, so a row of 3000 pixels is filled by exactly 3000 random
    // words. Noise compresses badly, which keeps the JPEG above the 2 MB asserted below.
    QImage photo(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator noise(11);
    for (int y = 0; y < photo.height(); ++y)
        noise.fillRange(reinterpret_cast<quint32 *>(photo.scanLine(y)), photo.width());
    // A red block in the top left corner marks the orientation, as noise alone would look the same
    // whichever way it was turned.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 750; ++x)
            photo.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG", 90));
    ASSERT_GT(jpeg.size(), 2 * 1024 * 1024);

    int docnum = 0;
    const int idDoc = NewAccZag(m_data.IBTransaction1, QStringLiteral("Замер"), std::nullopt,
                                QDateTime(QDate(2026, 3, 2), QTime(10, 0)), 0, 0, 0, 0, 0, 0, docnum);
    ASSERT_TRUE(AddAccFile(m_data.IBTransaction1, idDoc, std::nullopt, QStringLiteral("замер"), QStringLiteral("jpg"),
                           std::nullopt, jpeg));
    m_data.CommitWork();
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), idDoc));
    TAccSidePages pages(m_data, *m_journal);
    pages.Open();
    ASSERT_EQ(pages.QSpDocAccFiles.rowCount(), 1);
    ASSERT_TRUE(pages.ARotateExecute(true));
    pages.Close();

    fb::Connection other(ServerParams());
    fb::Transaction tr(other);
    // There is no where clause: the query relies on the photograph being the one attached file.
    fb::Query q(tr, QStringLiteral("select body, preview from doc_acc_files"));
    q.execute();
    ASSERT_TRUE(q.next());
    QImage turned;
    ASSERT_TRUE(turned.loadFromData(q.value(0).toByteArray(), "JPG"));
    EXPECT_EQ(turned.size(), QSize(2000, 3000));
    // A clockwise turn moves (x, y) to (1999 - y, x), so this pixel comes from (100, 99), well
    // inside the red block. A turn the other way would put noise here. The loose limits of 200 and
    // 80 allow for JPEG losses.
    const QRgb corner = turned.pixel(1900, 100);
    EXPECT_TRUE(qRed(corner) > 200 && qGreen(corner) < 80 && qBlue(corner) < 80) << "the top left corner goes to the top right";
    QImage preview;
    ASSERT_TRUE(preview.loadFromData(q.value(1).toByteArray(), "JPG"));
    // An upright preview shows that it was made from the turned picture and not kept from the old
    // one.
    EXPECT_LT(preview.width(), preview.height());
}

// The columns hold Windows-1251 text: over a UTF-8 connection (the
// connection layer's default) each letter takes two bytes, and a text
// at the column's limit goes in and comes out whole, both ways round.
TEST_F(OrderOnServer, TwoByteLettersAtTheColumnsLimitCrossBothConnectionSets)
{
    // `length` is the column's limit in characters, not in bytes.
    struct Column
    {
        const char *table;
        const char *column;
        int length;
    };
    const Column columns[] = {
        {"DOC_ACC_ZAG", "KOMMENT", 250}, {"DOC_ACC_ZAG", "SOTR_NAME", 100}, {"DOC_ACC_ZAG", "DOG_NO", 50},
        {"DOC_ACC_ZAG", "ADRES_DEST", 250}, {"SPR_PRED", "NAME", 250},
    };
    fb::Connection utf8(ServerParams());
    ASSERT_EQ(utf8.codec().charset(), fb::TextCodec::Utf8);
    {
        fb::Transaction tr(utf8);
        // One row in each table is enough, since the updates and selects below have no where
        // clause and act on that row.
        fb::Query(tr, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) values (1, 0, 1, '2026-03-02', 1)"))
            .execute();
        fb::Query(tr, QStringLiteral("insert into spr_pred (id_pred) values (1)")).execute();
        tr.commit();
    }
    for (const Column &c : columns) {
        const QString text = cyrillic(c.length).right(c.length);
        const QString update = QStringLiteral("update %1 set %2 = :v").arg(QLatin1String(c.table), QLatin1String(c.column));
        // The markers are swapped, not the arguments: %1 is still the table and %2 the column.
        const QString select = QStringLiteral("select %2 from %1").arg(QLatin1String(c.table), QLatin1String(c.column));
        // Written over UTF-8, read by the program's Windows-1251 connection.
        {
            // The inner block ends this transaction before the program reads, so the read finds a
            // committed value.
            fb::Transaction tr(utf8);
            fb::Query q(tr, update);
            q.setParam(QStringLiteral("v"), text);
            q.execute();
            tr.commit();
        }
        {
            fb::Query q(m_data.IBTransaction1, select);
            q.execute();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), text) << c.table << '.' << c.column;
            m_data.CommitWork();
        }
        // Written by the program, read over UTF-8.
        const QString other = text.toLower();
        {
            fb::Query q(m_data.IBTransaction1, update);
            // Lower case keeps the length but changes the letters, so the read below cannot pass
            // on the value written before.
            q.setParam(QStringLiteral("v"), other);
            q.execute();
            // Without this commit the UTF-8 connection would still read the earlier text.
            m_data.CommitWork();
        }
        fb::Transaction tr(utf8);
        fb::Query q(tr, select);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), other) << c.table << '.' << c.column;
        // One letter more is refused, over either connection, and nothing changes.
        fb::Query longer(tr, update);
        // For DOG_NO this makes 51 letters against a limit of 50. The full 50 letters, 100 bytes
        // in UTF-8, were accepted above, so the limit counts letters.
        longer.setParam(QStringLiteral("v"), text + QStringLiteral("Я"));
        EXPECT_THROW(longer.execute(), fb::Error) << c.table << '.' << c.column;
    }

    // A note past 64 KB whose letters and signs take two and three bytes in
    // UTF-8, so that the pieces it travels in end inside a letter.
    const QString note = cyrillic(70001);
    {
        fb::Transaction tr(utf8);
        fb::Query q(tr, QStringLiteral("update doc_acc_zag set prim = :v"));
        q.setParam(QStringLiteral("v"), note);
        q.execute();
        tr.commit();
    }
    // Each connection decodes the same stored note from its own character set, and both must give
    // the same string. BASA gets a transaction of its own here, apart from IBTransaction1.
    for (fb::Connection *reader : {&utf8, &m_data.BASA}) {
        fb::Transaction tr(*reader);
        fb::Query q(tr, QStringLiteral("select prim from doc_acc_zag"));
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), note) << reader->codec().name().toStdString();
    }
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("update doc_acc_zag set prim = :v"));
        // Changed to lower case again, so the last read proves this write and not the one made
        // over UTF-8.
        q.setParam(QStringLiteral("v"), note.toLower());
        q.execute();
        m_data.CommitWork();
    }
    fb::Transaction tr(utf8);
    fb::Query q(tr, QStringLiteral("select prim from doc_acc_zag"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), note.toLower());
}

} // namespace
