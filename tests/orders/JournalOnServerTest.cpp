/*
 * Checks that the order journal shows and finds the same over a server connection as when it reads
 * the database file embedded. One database of 100,000 orders is built for the whole suite and
 * copied twice, once for the server and once for local reading. Each test then connects both
 * sides, opens the same period in two journals and compares their rows, searches and seek results.
 * If no server is available, nothing is built and the tests are skipped.
 */
#include "core/MsgBox.h"
#include "orders/AccJournal.h"
#include "orders/AccJournalSeeker.h"
#include "orders/AccSearch.h"
#include "orders/EventScripts.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kOrders = 100000;
// The longest wait for one answer of the seeker, in milliseconds.
constexpr int kWaitMs = 20000;
// The period has to cover the dates made in fillOrders, which run from 1 January to 28 February,
// so that no order falls outside it.
const QDate kBeg(2026, 1, 1);
const QDate kEnd(2026, 2, 28);

// 100,000 orders of January and February as a workshop has them: 500
// customers, a comment, contract and delivery address each, a note on every
// tenth, one to three lines. Made once on this computer and handed to the
// server, which is quicker than filling it over the connection; the same
// file stays here to be read embedded.
void fillOrders(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    // Customers get the keys 1 to 500, the same range that mod(i, 500) + 1 gives for the orders
    // below.
    fb::Query(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 500) do begin "
                                 "insert into spr_pred (id_pred, name, adres, phone) values (:i, 'Заказчик ' || :i, "
                                 "'г. Город, ул. Садовая, д. ' || :i, '+7 900 000 ' || :i); i = i + 1; end end"))
        .execute();
    // The key doubles as the order number, and the rest is derived from it, so a test can work out
    // what an order holds. Order 61234 is past 50000 and so in February: mod 28 is 26, giving the
    // 27th. Its department is mod 3 = 1, its customer 235, and it has two lines, since k runs from
    // 0 to 1.
    fb::Query(tr, QStringLiteral(
                      "execute block as declare i integer = 1; declare d date; declare k integer; "
                      "begin while (i <= %1) do begin "
                      "d = iif(i <= 50000, dateadd(mod(:i, 31) day to date '2026-01-01'), "
                      "dateadd(mod(:i, 28) day to date '2026-02-01')); "
                      "insert into doc_acc_zag (id_doc, depno, docnum, docdate, id_pred, dog_no, fin_vid, findate, "
                      "is_fact, kurs, sotr_name, komment, prim, adres_dest, syma, syma_dolg, date_create) "
                      "values (:i, mod(:i, 3), :i, :d, mod(:i, 500) + 1, 'Д-' || :i, mod(:i, 4), dateadd(14 day to :d), "
                      "iif(mod(:i, 3) = 0, 1, 0), 1, 'admin', 'Окна в кухню и зал №' || :i, "
                      "iif(mod(:i, 10) = 0, 'Позвонить за день', null), 'ул. Лесная, д. ' || mod(:i, 200), "
                      "1000 + mod(:i, 50000) / 7.0, iif(mod(:i, 2) = 0, 0, 500.25), "
                      "dateadd(28800 + mod(:i * 7919, 36000) second to cast(:d as timestamp))); "
                      "k = 0; while (k <= mod(i, 3)) do begin "
                      "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                      "values (:i, :k + 1, :k + 1, 0, 1 + :k, 1.5 - 0.25 * :k, 5 + :k); k = k + 1; end "
                      "i = i + 1; end end")
                  .arg(kOrders))
        .execute();
    // Committed before the caller detaches and copies the file, otherwise the copies would lack
    // the orders.
    tr.commit();
}

// The journal of the same 100,000 orders read by one workstation over a
// server and by another embedded: what each shows and finds is the same.
class JournalOnServer : public DataModuleTest
{
protected:
    static void SetUpTestSuite()
    {
        // Leaves the static pointers null, so SetUp has to ask for the same reason before it
        // touches the server.
        if (!FbServer::unavailableReason().isEmpty())
            return;
        s_server = new FbServer;
        s_local = new QTemporaryDir;
        TempDatabase made(TempDatabase::basaScript());
        fillOrders(made.connection());
        // The file is copied only after the connection has let go of it, so that no page is still
        // waiting to be written.
        made.connection().detach();
        // A failed copy is only noted here; SetUp turns it into a failure of the test that needs
        // the file.
        if (!QFile::copy(made.path(), s_server->serverPath(QStringLiteral("orders.fdb"))) ||
            !QFile::copy(made.path(), s_local->filePath(QStringLiteral("orders.fdb"))))
            s_copied = false;
    }
    static void TearDownTestSuite()
    {
        // After a skipped suite these are null, and deleting a null pointer does nothing.
        delete s_server;
        s_server = nullptr;
        delete s_local;
        s_local = nullptr;
    }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Comes before any use of s_server, which is null in this case. TearDown still runs after
        // a skip, with journals that were never made.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(s_server->isRunning()) << s_server->errorString().toStdString();
        ASSERT_TRUE(s_copied);
        remote.Connection = {s_server->databaseUrl(QStringLiteral("orders.fdb")), s_server->user(), s_server->password()};
        local.Connection = {s_local->filePath(QStringLiteral("orders.fdb")), QStringLiteral("SYSDBA"), QString()};
        for (TFrmData *data : {&remote, &local}) {
            ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
            data->UserName = QStringLiteral("admin");
            // Both sides get the same user and the same full rights, so a difference in the rows
            // can come only from how they were read.
            data->Rights.fill(true);
        }
        remoteJournal = std::make_unique<TAccJournal>(remote, noWindow);
        localJournal = std::make_unique<TAccJournal>(local, noWindow);
        for (TAccJournal *journal : {remoteJournal.get(), localJournal.get()}) {
            journal->SetUser(true, QStringLiteral("admin"));
            journal->OpenPeriod(kBeg, kEnd);
        }
    }
    void TearDown() override
    {
        // The journals go first because they work on the two connections closed next.
        remoteJournal.reset();
        localJournal.reset();
        remote.CloseBasa(true);
        local.CloseBasa(true);
        DataModuleTest::TearDown();
    }

    // The rows the journal has read, every field as text.
    static QStringList shown(Dataset &zag)
    {
        QStringList rows;
        // Only rows already read are listed, so the comparison also covers how many each side has
        // fetched. The field name is part of the text, so a different set or order of fields shows
        // up too. A null and an empty string look alike here.
        for (int row = 0; row < zag.rowCount(); ++row) {
            QStringList values;
            for (int field = 0; field < zag.fieldCount(); ++field)
                values << zag.fieldName(field) + QLatin1Char('=') + zag.value(row, field).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The seeker's answer for the typed text in the field.
    static int seek(TFrmData &data, Dataset &zag, const QString &field, const QString &typed, int from)
    {
        TAccJournalSeeker seeker(data, zag);
        // A value that differs from kUnknown, so that kUnknown itself can be told apart from no
        // answer yet.
        int position = GridSeeker::kUnknown - 1;
        seeker.seek({field, [](const QVariant &v) { return v.toString(); }, typed, {}, from},
                    [&](int p) { position = p; });
        // The answer may come later through the event loop, so events are processed until the
        // callback has changed the position or the time is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return position != GridSeeker::kUnknown - 1; }, kWaitMs));
        return position;
    }

    static FbServer *s_server;
    static QTemporaryDir *s_local;
    // Stays true unless a copy fails in SetUpTestSuite.
    static bool s_copied;
    MsgRecorder boxes;
    TFrmData remote;
    TFrmData local;
    const TEventScriptHooks noWindow;
    std::unique_ptr<TAccJournal> remoteJournal;
    std::unique_ptr<TAccJournal> localJournal;
};

FbServer *JournalOnServer::s_server = nullptr;
QTemporaryDir *JournalOnServer::s_local = nullptr;
bool JournalOnServer::s_copied = true;

TEST_F(JournalOnServer, TheFirstScreenIsTheSameAsEmbedded)
{
    Dataset &remoteZag = remoteJournal->QSpDocAccZag;
    Dataset &localZag = localJournal->QSpDocAccZag;
    ASSERT_GT(localZag.rowCount(), 0);
    // Both limits matter: two empty journals would compare equal, and reading the whole period
    // would hide whether the block sizes agree.
    EXPECT_LT(localZag.rowCount(), kOrders) << "the first screen reads a block, not the period";
    EXPECT_EQ(shown(remoteZag), shown(localZag));
    // The lines belong to the order each journal stands on, so this also compares the starting
    // position.
    EXPECT_EQ(shown(remoteJournal->QSpDocAccCnt), shown(localJournal->QSpDocAccCnt));
    EXPECT_EQ(remoteZag.field(QStringLiteral("PRIM")), localZag.field(QStringLiteral("PRIM")));
}

TEST_F(JournalOnServer, SearchesFindTheSameOrdersAsEmbedded)
{
    // The number search ("Найти счет") moves to an order far past the first screen.
    for (const auto &[depno, docnum] : {std::pair{2, 99998}, std::pair{1, 61234}, std::pair{0, 3}}) {
        SCOPED_TRACE(docnum);
        TAccSearchJournal r{remoteJournal.get(), kBeg, kEnd, {}};
        TAccSearchJournal l{localJournal.get(), kBeg, kEnd, {}};
        ASSERT_TRUE(AccSearchFind(remote, r, depno, docnum, 2026)) << boxes.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(AccSearchFind(local, l, depno, docnum, 2026));
        // The key can be compared with the number searched for because fillOrders gives both the
        // same value.
        EXPECT_EQ(remoteJournal->CurrentIdDoc(), docnum);
        EXPECT_EQ(shown(remoteJournal->QSpDocAccCnt), shown(localJournal->QSpDocAccCnt));
    }
    // A number no order has.
    TAccSearchJournal r{remoteJournal.get(), kBeg, kEnd, {}};
    // Numbers end at 100,000, so the next one cannot be found. The single message belongs to this
    // search, which also shows that the successful ones above gave none.
    EXPECT_FALSE(AccSearchFind(remote, r, 0, kOrders + 1, 2026));
    EXPECT_EQ(boxes.texts().size(), 1);

    // The grid's search beside the window, over the orders not read yet.
    struct Case
    {
        const char *field;
        QString typed;
        // The position to start from. Values well past the first rows make the search cover orders
        // not read yet.
        int from;
    };
    // The comment is typed in lower case although it is stored with a capital, so case must not
    // matter. The last case types a letter for a number, which no order can match; there the two
    // answers only have to agree.
    const Case cases[] = {
        {"DOCNUM", QStringLiteral("99999"), 0},
        {"KOMMENT", QStringLiteral("окна в кухню и зал №7777"), 100},
        {"PRED_NAME", QStringLiteral("Заказчик 499"), 1000},
        {"DOG_NO", QStringLiteral("Д-5000"), 40000},
        {"DOCNUM", QStringLiteral("x"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        // The embedded answer is the reference for the server's.
        const int found = seek(local, localJournal->QSpDocAccZag, QLatin1String(c.field), c.typed, c.from);
        EXPECT_EQ(seek(remote, remoteJournal->QSpDocAccZag, QLatin1String(c.field), c.typed, c.from), found);
        if (c.typed != QLatin1String("x")) {
            // Agreement alone would also hold if both sides found nothing, so a real hit at or
            // after the starting position is required.
            EXPECT_GE(found, c.from);
        }
    }
}

} // namespace
