/*
 * Runs order packages through the whole exchange: orders are exported from one database to XML and
 * a zip archive, unpacked, read into a PackNode tree and imported into another database, where
 * rows, messages and refusals are checked. The source database is built once for the suite, while
 * each test that imports makes its own target. ImportPackXml works inside the caller's
 * transaction, so the test decides when to commit. Some tests open a second connection to the
 * target to play another workstation. The last one feeds in damaged archives and documents and
 * compares digests of the tables before and after.
 */
#include "PackFixture.h"

#include "HostileZip.h"
#include "PeakMemory.h"

#include "cloud/CloudDocOps.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/StoredNumber.h"
#include "core/Versions.h"
#include "exchange/PackArchive.h"
#include "exchange/PackFormat.h"
#include "exchange/PackImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/TableDigest.h"
#include "tests/support/FixtureWindow.h"
#include "orders/EventScripts.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>

using namespace exchange;
using namespace packtest;

namespace {

// Holds what the tests have in common: the window fixture and the source database, made once for
// the suite, and a recorder of message boxes that belongs to one test. The static pointers own
// their objects from SetUpTestSuite to TearDownTestSuite.
class PackExchange : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The books come first and the database second; TearDownTestSuite deletes them in the
        // reverse order, so the books exist for the database's whole life.
        s_books = new fixturewindow::Books;
        s_source = SourceDatabase().release();
    }
    static void TearDownTestSuite()
    {
        delete s_source;
        delete s_books;
    }
    static TempDatabase &source() { return *s_source; }

    // Imports the archive into the database; the refusal's text, empty on success.
    static QString importArchive(TempDatabase &db, const QByteArray &zip, QStringList &messages,
                                 const QString &password = {})
    {
        // One transaction covers all the entries of the archive. Unpacking and parsing are inside
        // the try too, so a refusal at any of the three stages comes back as text. On a refusal
        // the transaction goes out of scope without a commit, and the tests then expect nothing of
        // the package in the tables. An exception that is not a PackError passes through and fails
        // the test.
        try {
            fb::Transaction tr(db.connection());
            for (const PackXmlEntry &entry : UnpackPackXml(zip, password))
                ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(entry.xml), messages);
            tr.commit();
            return {};
        } catch (const PackError &e) {
            return e.text();
        }
    }

    // googletest makes a new fixture object for each test, so the recorded texts begin empty every
    // time and a test can check the whole list.
    MsgRecorder boxes;

private:
    static fixturewindow::Books *s_books;
    static TempDatabase *s_source;
};
fixturewindow::Books *PackExchange::s_books = nullptr;
TempDatabase *PackExchange::s_source = nullptr;

TEST_F(PackExchange, ExportThenImportCarriesEveryOrderRowToTheOtherDatabase)
{
    const QStringList sent = CarriedRows(source());
    // These three checks keep the comparison below from passing on nothing: two lists without
    // details, accessories or payments would also be equal.
    ASSERT_GT(sent.filter(QStringLiteral("detal|")).size(), 20);
    ASSERT_EQ(sent.filter(QStringLiteral("aks|")).size(), 1);
    ASSERT_EQ(sent.filter(QStringLiteral("plat|")).size(), 3);

    auto target = BooksDatabase();
    // The sending department keeps its prices, so every value arrives as sent.
    Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (3, 'Дилер', 'F')"));
    QStringList messages;
    ASSERT_EQ(importArchive(*target, ExportArchive(source()), messages), QString());
    const QStringList arrived = CarriedRows(*target);
    // The sizes are asserted, not just expected, because the loop reads both lists by the same
    // index and would run past the end of a shorter one.
    ASSERT_EQ(arrived.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(arrived[i].toStdString(), sent[i].toStdString());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Пакет № 1 от 10.03.2026 отдел 3"),
                                     QStringLiteral("Счет № 15 отдел 3 добавлен!"),
                                     QStringLiteral("Счет № 16 отдел 3 добавлен!")}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    // New keys of the receiver, the order's own accessory on no line, the header's fixed values.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where VID_CREATE = 1 and IS_FACT = 0 "
                                             "and IS_PACK = 0 and DATE_CREATE is not null")).toInt(), 2);
    // An accessory is counted when it belongs to no line (ID_STR = 0) or when its line exists in
    // the same order. One accessory was sent, so a count of 1 shows that the new keys have not
    // tied it to a line that is not there.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_CNT_AKS a where ID_STR = 0 or exists "
                                             "(select 1 from DOC_ACC_CNT c where c.ID_DOC = a.ID_DOC and "
                                             "c.ID_STR = a.ID_STR)")).toInt(), 1);

    // The same package again: every order is already there.
    messages.clear();
    ASSERT_EQ(importArchive(*target, ExportArchive(source()), messages), QString());
    // The package's own line is reported again on the second import. mid(1) leaves it out, and
    // what remains is one line for each skipped order.
    EXPECT_EQ(messages.mid(1), (QStringList{QStringLiteral("Счет № 15 отдел 3 уже есть и будет пропущен!"),
                                            QStringLiteral("Счет № 16 отдел 3 уже есть и будет пропущен!")}));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toInt(), 1) << "customer matched";
}

// The unzip program serves as an independent reader of what PackZip writes, once without and once
// with a password. It has to be installed and found on the path for this test to pass.
TEST_F(PackExchange, ArchiveOpensWithUnzipAndHoldsOneEntryNamedAfterTheTarget)
{
    QTemporaryDir dir;
    const QString xml = QString::fromUtf8(WritePackXml(ExportPackage(source())));
    for (const QString &password : {QString(), QStringLiteral("kodname1")}) {
        // The base name ends at the first dot, not the last: a.b.zip gives a, so the file becomes
        // a.zip and its entry a.xml.
        const QString target = dir.filePath(QStringLiteral("a.b.zip"));
        QFile file(dir.filePath(PackBaseName(target) + QStringLiteral(".zip")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PackZip(PackBaseName(target), xml.toUtf8(), password));
        // The file is closed before unzip starts, so that the bytes still buffered here are on
        // disk for the other process.
        file.close();
        QProcess unzip;
        // -Z1 prints the entry names alone, one to a line. Comparing the whole output therefore
        // checks the name and also that there is exactly one entry.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file.fileName()});
        ASSERT_TRUE(unzip.waitForFinished());
        EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("a.xml\n"));
        // -p sends the entry's content to standard output with nothing added, so it can be
        // compared with the XML as a whole. -P is added just for the round with a password.
        QStringList args{QStringLiteral("-p")};
        if (!password.isEmpty())
            args << QStringLiteral("-P") << password;
        unzip.start(QStringLiteral("unzip"), args << file.fileName() << QStringLiteral("a.xml"));
        ASSERT_TRUE(unzip.waitForFinished());
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()), xml);
    }
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\"?><Orvanex-barter_4><paket id_doc=\"1\" "
                                              "docdate=\"10.03.2026\" depno=\"3\" version=\"")));
    // The same value is written under both spellings, inn and INN, next to each other and in this
    // order.
    EXPECT_TRUE(xml.contains(QStringLiteral("inn=\"770100\" INN=\"770100\" passport=")));
    EXPECT_FALSE(xml.contains(QStringLiteral("more180")));
    // The export writes a decimal point; the comma is a form that only the reading side has to
    // accept.
    EXPECT_TRUE(xml.contains(QStringLiteral("prc_mont=\"12.5\"")));
}

TEST_F(PackExchange, ReceiverPricesAndCustomersFollowTheDepartmentsSettings)
{
    // The same tree is imported twice into one target under different department settings. With no
    // SPR_DEPS row for department 3 the accessory's price of 12.5 is not kept; with IS_RECALC_ZENA
    // = 'F' it is.
    PackNode root = ExportPackage(source());
    auto target = BooksDatabase();
    QStringList messages;
    {
        // No department row: the receiver's prices and a recalculated order.
        fb::Transaction tr(target->connection());
        ImportPackXml(tr, TEventScriptHooks{}, root, messages);
        tr.commit();
    }
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_CNT_AKS where ZENA_EXP = 12.5")).toInt(), 0);
    // Without a department row the customer is taken over, so order 15 has a key here. The second
    // import, with IS_IGNORE_PRED = 1, must leave that column null.
    EXPECT_NE(Scalar(*target, QStringLiteral("select ID_PRED from DOC_ACC_ZAG where DOCNUM = 15")), QVariant());

    // A department that ignores customers, and the same numbers a year later.
    Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA, IS_IGNORE_PRED) values (3, 'Д', 'F', 1)"));
    // A new year makes these new orders: 02.03.2026 becomes 02.03.2027. With the old dates the
    // import would find both numbers there and skip them. The loops go by reference, so root
    // itself is changed; value returns a text that is edited and then stored back with set.
    for (PackNode &paket : root.children)
        for (PackNode &zakaz : paket.children)
            if (zakaz.name == QLatin1String("zakaz"))
                zakaz.set(QStringLiteral("docdate"), zakaz.value(u"docdate").replace(QStringLiteral("2026"), QStringLiteral("2027")));
    fb::Transaction tr(target->connection());
    ImportPackXml(tr, TEventScriptHooks{}, root, messages);
    tr.commit();
    // The year limits the count to the second import, since the orders of the first one are in
    // 2026.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where DOCYEAR = 2027 and ID_PRED is null")).toInt(), 2);
    // The first import left no accessory at 12.5, as checked above, so this one row comes from the
    // second.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_CNT_AKS where ZENA_EXP = 12.5")).toInt(), 1);
}

TEST_F(PackExchange, LegacyOrderUnderTheRootAndEitherDecimalSeparatorAreRead)
{
    auto target = BooksDatabase();
    // The order stands directly under the root with no paket around it, which is why the messages
    // hold the order's line and no package line. The header's sum has a comma and the payment's a
    // point. The payment's date "0:00:00" stands for no date and arrives as null, and so does the
    // komment it does not have.
    const QByteArray xml = QStringLiteral("<Orvanex-barter_4><Заказ docnum=\"5\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\" "
                                          "syma=\"12,5\"><plat><record docnum=\"1\" syma=\"12.5\" docdate=\"0:00:00\"/>"
                                          "</plat></Заказ></Orvanex-barter_4>")
                               .toUtf8();
    QStringList messages;
    fb::Transaction tr(target->connection());
    ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages);
    tr.commit();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Счет № 5 отдел 9 добавлен!")});
    EXPECT_TRUE(boxes.texts().isEmpty()) << "no version warning without a package";
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_PLAT p join DOC_ACC_ZAG z on z.ID_DOC = p.ID_DOC "
                                             "where p.SYMA = 12.5 and p.DOCDATE is null and p.KOMMENT is null")).toInt(), 1);
}

// A package's prices, rates and quantities follow the rule of every import:
// a number out of its column's range is refused naming the table, the order's
// record and the column, and nothing of the package is written; sums,
// discounts and surcharges may be negative.
TEST_F(PackExchange, NumbersOutsideTheirColumnsRangeAreRefusedAndNothingIsWritten)
{
    auto target = BooksDatabase();
    Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (9, 'Дилер', 'F')"));
    // The digest is taken after the department row is added, so any difference found later comes
    // from an import.
    const auto before = DigestTables(target->connection());
    struct Case
    {
        const char *attr;
        const char *value;
        const char *table; // refused in it; null: taken
        const char *column;
        // The record's place in its own list, counted from 1, as the refusal names it: zena_seb is
        // varied in the second job line, syma in the only payment. It is 0 where the value is
        // taken and no refusal is expected.
        int record;
    };
    const Case cases[] = {
        {"zena_seb", "NaN", "DOC_ACC_JOB", "ZENA_SEB", 2},
        {"zena_seb", "inf", "DOC_ACC_JOB", "ZENA_SEB", 2},
        {"zena_seb", "1e308", "DOC_ACC_JOB", "ZENA_SEB", 2},
        {"zena_seb", "-1000000000001", "DOC_ACC_JOB", "ZENA_SEB", 2},
        {"syma", "2e12", "DOC_ACC_PLAT", "SYMA", 1},
        // The order's windows take negative prices, quantities and rates.
        {"zena_seb", "-500", nullptr, nullptr, 0},
        {"kol", "-1", nullptr, nullptr, 0},
        {"kurs", "-1", nullptr, nullptr, 0},
        {"syma", "-150,5", nullptr, nullptr, 0},
        {"s_acc_prc", "-10", nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " = " + c.value);
        // The order's header, its second job line and its payment.
        QHash<QString, QString> values{{QStringLiteral("kurs"), QStringLiteral("1")},
                                       {QStringLiteral("s_acc_prc"), QStringLiteral("5")},
                                       {QStringLiteral("kol"), QStringLiteral("2")},
                                       {QStringLiteral("zena_seb"), QStringLiteral("20")},
                                       {QStringLiteral("syma"), QStringLiteral("100")}};
        // One value is replaced and the other four keep ordinary ones, so a refusal can be traced
        // to this attribute. The first job line stays at zena_seb 10 whatever the case, which
        // makes the refusal prove that it names record 2 and not merely the first one.
        values[QLatin1String(c.attr)] = QLatin1String(c.value);
        const QString text =
            QStringLiteral("<Orvanex-barter_4><Заказ docnum=\"8\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"%1\" "
                           "s_acc_prc=\"%2\"><job><record id_oper=\"1\" id_mat=\"0\" kol=\"1\" zena_seb=\"10\"/>"
                           "<record id_oper=\"2\" id_mat=\"0\" kol=\"%3\" zena_seb=\"%4\"/></job><plat>"
                           "<record docnum=\"1\" syma=\"%5\" docdate=\"0:00:00\"/></plat></Заказ></Orvanex-barter_4>")
                .arg(values[QStringLiteral("kurs")], values[QStringLiteral("s_acc_prc")], values[QStringLiteral("kol")],
                     values[QStringLiteral("zena_seb")], values[QStringLiteral("syma")]);
        QStringList messages;
        QString refusal;
        // The transaction lives inside the try block, so after a refusal it has ended without a
        // commit before the digest below is taken on the same connection.
        try {
            fb::Transaction tr(target->connection());
            ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(text.toUtf8()), messages);
            tr.commit();
        } catch (const PackError &e) {
            refusal = e.text();
        }
        if (!c.table) {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where DOCNUM = 8")).toInt(), 1);
            // Order 8 has to go before the next case: the import would otherwise find the same
            // number, department and date, skip the order and never look at the new value, while
            // the count above would still be 1.
            Exec(*target, QStringLiteral("delete from DOC_ACC_ZAG where DOCNUM = 8"));
            continue;
        }
        // NaN and the infinities are no numbers the format writes.
        if (QByteArray(c.value) == "NaN" || QByteArray(c.value) == "inf")
            EXPECT_EQ(refusal, msgFormat(MsgId::PackBadValue, QLatin1String(c.attr), QStringLiteral("record"),
                                         QLatin1String(c.value)));
        else
            EXPECT_EQ(refusal, NumberRefusal(QLatin1String(c.table), OrderRecordText(8, 9, c.record),
                                             QLatin1String(c.column), QLatin1String(c.value),
                                             ColumnSign(QLatin1String(c.table), QLatin1String(c.column))));
        // A refused import must not report a line for the order it did not store.
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(DigestTables(target->connection()) == before);
    }
}

// Every negative number the order's windows take (a job or an accessory at
// -500, a negative quantity, rate or mounting share) travels in a package
// and arrives as it was written. The lines carry the order's rate, as the
// program writes them.
TEST_F(PackExchange, NegativeNumbersTheWindowsTakeArriveAsSent)
{
    // This test has a sender of its own, because the updates below would otherwise change the
    // database the whole suite exports from.
    auto sender = SourceDatabase();
    for (const char *sql : {
             "update DOC_ACC_ZAG set KURS = -1.5, PRC_MONT = -3",
             "update DOC_ACC_CNT set ZENA_EXP = -500, ZENA_SEB = -400, ZENA_MONT = -20, KURS = -1.5",
             "update DOC_ACC_CNT_AKS set ZENA_SEB = -500, ZENA_EXP = -500, KOL = -2.5, KURS = -1.5",
             "update DOC_ACC_CNT_DETALS set KOL = -1.25",
             "update DOC_ACC_JOB set ZENA_SEB = -500, ZENA_EXP = -500, KOL = -2, KURS = -1.5",
             "update DOC_ACC_PLAT set SYMA = -150.5",
         })
        Exec(*sender, QString::fromLatin1(sql));
    const QStringList sent = CarriedRows(*sender);
    // Shows that the updates reached the rows being compared. Without it the test could pass on
    // prices that were never changed.
    ASSERT_TRUE(sent.join(u'\n').contains(QStringLiteral("-500")));

    auto target = BooksDatabase();
    // Department 3 is the sender. IS_RECALC_ZENA = 'F' makes the import keep its prices, without
    // which -500 would not be expected to arrive unchanged.
    Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (3, 'Дилер', 'F')"));
    QStringList messages;
    ASSERT_EQ(importArchive(*target, ExportArchive(*sender), messages), QString());
    const QStringList arrived = CarriedRows(*target);
    ASSERT_EQ(arrived.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(arrived[i].toStdString(), sent[i].toStdString());
}

// A customer is known by its name: one without it is not taken over, and the
// import's messages say so before the order's own line.
TEST_F(PackExchange, CustomerWithoutANameIsSaidAndTheOrderComesWithoutOne)
{
    auto target = BooksDatabase();
    // Two ways of having no name: the attribute is missing although address and passport are
    // given, or it holds nothing but spaces. Both must give the same messages and leave SPR_PRED
    // empty.
    for (const char *pred : {"<pred adres=\"ул. Садовая, 1\" passport=\"4500 123456\"/>", "<pred name=\"  \"/>"}) {
        const QByteArray xml = "<Orvanex-barter_4><Заказ docnum=\"7\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\">" +
                               QByteArray(pred) + "</Заказ></Orvanex-barter_4>";
        QStringList messages;
        fb::Transaction tr(target->connection());
        ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages);
        tr.commit();
        EXPECT_EQ(messages, (QStringList{QStringLiteral("Счет № 7 отдел 9: покупатель без наименования не перенесен, "
                                                        "счет загружен без покупателя"),
                                         QStringLiteral("Счет № 7 отдел 9 добавлен!")}))
            << pred;
        EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where DOCNUM = 7 and ID_PRED is null"))
                      .toInt(),
                  1)
            << pred;
        EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toInt(), 0) << pred;
        // The second round sends order 7 again, and it would be skipped as already there if the
        // first one stayed.
        Exec(*target, QStringLiteral("delete from DOC_ACC_ZAG where DOCNUM = 7"));
    }
}

// Another workstation stores a customer under the key the import would take
// next, while a package is being imported (here: while the second package's
// version warning is shown, after the first order's new customer took its
// key), and has committed it or not yet. The import goes through: its next
// customer takes a key above the other's, which stays as it was.
TEST_F(PackExchange, ACustomerStoredElsewhereDuringTheImportKeepsItsKey)
{
    // The order under the root is imported first and stores its customer. The package after it has
    // no version attribute, which brings up the warning in the middle of the import, before the
    // second customer gets a key.
    const QByteArray xml =
        "<Orvanex-barter_4>"
        "<Заказ docnum=\"7\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\"><pred name=\"Первый\"/></Заказ>"
        "<paket id_doc=\"4\" docdate=\"01.02.2026\" depno=\"9\">"
        "<zakaz docnum=\"8\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\"><pred name=\"Второй\"/></zakaz>"
        "</paket></Orvanex-barter_4>";
    for (const bool committed : {true, false}) {
        auto target = BooksDatabase();
        // A second connection with its own transaction plays the other workstation on the same
        // database.
        fb::Connection other(target->params());
        fb::Transaction otherTr(other);
        int warnings = 0;
        // Called from inside ImportPackXml whenever it shows a box. The row is inserted at the
        // first warning only; later ones are just answered, since a second insert of key 2 would
        // fail.
        const MsgHandlerScope elsewhere([&](const MsgRequest &) {
            if (++warnings == 1) {
                // The table was empty, so the first customer has taken key 1 and 2 is the one the
                // import would use next.
                fb::Query(otherTr, QStringLiteral("insert into SPR_PRED (ID_PRED, ID_GROUP, NAME) values (2, 0, 'Чужой')"))
                    .execute();
                if (committed)
                    otherTr.commit();
            }
            return MsgAnswer::Ok;
        });
        QStringList messages;
        fb::Transaction tr(target->connection());
        // When the other side has not committed, its row cannot be seen from this transaction, yet
        // the import has to get past key 2 all the same and store its second customer under 3.
        ASSERT_NO_THROW(ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages)) << committed;
        tr.commit();
        // The other's row is published now at the latest, so that the query below sees all three
        // customers in both rounds.
        if (!committed)
            otherTr.commit();
        // If no warning were shown, the handler would never have run and there would have been no
        // other customer to avoid.
        EXPECT_GT(warnings, 0);
        EXPECT_EQ(messages.filter(QStringLiteral("добавлен")).size(), 2) << messages.join('|').toStdString();
        EXPECT_EQ(Scalar(*target, QStringLiteral("select list(ID_PRED || ' ' || NAME, '|') from "
                                                 "(select ID_PRED, NAME from SPR_PRED order by ID_PRED)"))
                      .toString(),
                  QStringLiteral("1 Первый|2 Чужой|3 Второй"))
            << committed;
        // "and" binds more tightly than "or" in SQL, so this counts order 7 with its own customer
        // and order 8 with its own: 2 when neither order points at the other workstation's
        // customer.
        EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG z join SPR_PRED p on p.ID_PRED = "
                                                 "z.ID_PRED where z.DOCNUM = 7 and p.NAME = 'Первый' or z.DOCNUM = 8 "
                                                 "and p.NAME = 'Второй'"))
                      .toInt(),
                  2)
            << committed;
    }
}

// Two workstations import the same package at the same moment (both pressed
// "Загрузить" on the row that came in). The second does not store the order
// a second time: while the first has not committed it, the second is refused
// as a change by another user and stores nothing; tried again, it finds the
// order there and skips it.
TEST_F(PackExchange, TwoWorkstationsImportingTheSameOrderStoreItOnce)
{
    const QByteArray xml = "<Orvanex-barter_4><Заказ docnum=\"7\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\">"
                           "<pred name=\"Первый\"/></Заказ></Orvanex-barter_4>";
    auto target = BooksDatabase();
    fb::Connection other(target->params());
    fb::Transaction otherTr(other);
    // Held in a unit of the other's, not yet committed.
    std::optional<TUnitOfWork> otherUnit(std::in_place, otherTr);
    QStringList otherMessages;
    ImportPackXml(otherTr, TEventScriptHooks{}, ReadPackXml(xml), otherMessages);
    {
        QStringList messages;
        fb::Transaction tr(target->connection());
        try {
            ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages);
            tr.commit();
            ADD_FAILURE() << "imported beside the other's import";
        } catch (const std::exception &e) {
            // Whatever the exception's type, it is the text shown to the user that counts: a
            // change by another user, not a database error in its raw form.
            EXPECT_EQ(ErrorTextForUser(e), msg(MsgId::DbErrorLockConflict));
        }
    }
    // The order of these steps matters: the unit is committed and destroyed first, and then the
    // transaction it belongs to is committed. From here on other connections can see the order.
    otherUnit->Commit();
    otherUnit.reset();
    otherTr.commit();
    QStringList messages;
    fb::Transaction tr(target->connection());
    ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages);
    tr.commit();
    // The document has no paket, so the line about the skipped order is the whole list.
    EXPECT_EQ(messages, QStringList{msgFormat(MsgId::PackOrderSkipped, 7, 9)});
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where DOCNUM = 7")).toInt(), 1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toInt(), 1);
    // Neither the import that succeeded nor the one that was refused may leave a reserved number
    // behind.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOCNUM_LOCK")).toInt(), 0);

    // A number reserved by a new order elsewhere stays reserved; the order comes in.
    Exec(*target, QStringLiteral("insert into DOCNUM_LOCK (DEPNO, DOCNUM, ATT_ID) values (9, 8, 1)"));
    QStringList more;
    fb::Transaction again(target->connection());
    ImportPackXml(again, TEventScriptHooks{},
                  ReadPackXml("<Orvanex-barter_4><Заказ docnum=\"8\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\"/>"
                              "</Orvanex-barter_4>"),
                  more);
    again.commit();
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG where DOCNUM = 8")).toInt(), 1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select list(DEPNO || ':' || DOCNUM) from DOCNUM_LOCK")).toString(),
              QStringLiteral("9:8"));
}

// Two workstations import two different packages that carry the same new
// customer at the same moment. Customers may share a name, so nothing in the
// table keeps the second from adding it again: while the first has not
// committed, the second is refused as a change by another user and keeps
// nothing of its package (not even an order before that customer's); tried
// again, it finds the customer the first published, or adds it when the
// first gave up. Another address or another name is another customer and
// never waits.
TEST_F(PackExchange, TwoWorkstationsImportingTheSameNewCustomerAddItOnce)
{
    // Each side's first order brings a customer of its own.
    const auto package = [](int docnum, const QByteArray &first, const QByteArray &pred) {
        // Builds a package of two orders, docnum and docnum + 1; the second one carries the
        // customer under test. The version is that of the running program, so the import has no
        // difference of versions to warn about.
        return "<Orvanex-barter_4><paket id_doc=\"4\" docdate=\"01.02.2026\" depno=\"9\" version=\"" +
               ProgramVersion.toUtf8() + "\"><zakaz docnum=\"" + QByteArray::number(docnum) +
               "\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\"><pred name=\"" + first + "\"/></zakaz><zakaz docnum=\"" +
               QByteArray::number(docnum + 1) + "\" depno=\"9\" docdate=\"01.02.2026\" kurs=\"1\">" + pred +
               "</zakaz></paket></Orvanex-barter_4>";
    };
    // Their orders are 7 and 8, ours are 20 and 21, and the first customers differ as well. The
    // customer Петров is then the one thing both sides may want to add.
    const QByteArray theirs = package(7, "Кузнецов", "<pred name=\"Петров\" adres=\"ул. Лесная, 1\" phone=\"+7 900 1\"/>");
    const struct
    {
        const char *what;
        QByteArray pred;
        // Whether our import is turned away while the other side has not committed yet. Trailing
        // spaces in name or address do not make another customer, so that case is refused too.
        bool refused;
        int petrovs; // customers named so in the end, when the other publishes
    } cases[] = {
        {"the same customer", "<pred name=\"Петров\" adres=\"ул. Лесная, 1\"/>", true, 1},
        {"the same customer, trailing spaces", "<pred name=\"Петров \" adres=\"ул. Лесная, 1 \"/>", true, 1},
        {"another address", "<pred name=\"Петров\" adres=\"ул. Лесная, 2\"/>", false, 2},
        {"another name", "<pred name=\"Сидоров\" adres=\"ул. Лесная, 1\"/>", false, 1},
    };
    auto target = BooksDatabase();
    Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (9, 'Дилер', 'F')"));
    // Unlike importArchive, this commits after a failure too. Rows that a failed import had left
    // behind would then be published and counted, so the zero counts below prove that
    // ImportPackXml takes back its own work and does not rely on the caller's rollback.
    const auto import = [&](fb::Connection &connection, const QByteArray &xml, QStringList &messages) {
        fb::Transaction tr(connection);
        try {
            ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml(xml), messages);
        } catch (const std::exception &e) {
            // The program's transaction goes on: what was kept of the package is published with it.
            tr.commit();
            return ErrorTextForUser(e);
        }
        tr.commit();
        return QString();
    };
    const QString count = QStringLiteral("select count(*) from SPR_PRED where NAME = '%1'");
    // The other workstation adds the customer by its own package import or
    // by taking a cloud measurement that brings it.
    for (const bool byCloud : {false, true}) {
        for (const bool otherPublishes : {true, false}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(c.what);
                SCOPED_TRACE(otherPublishes);
                SCOPED_TRACE(byCloud ? "cloud" : "package");
                fb::Connection other(target->params());
                fb::Transaction otherTr(other);
                // Keeps the other's customer unpublished while our import makes its first attempt.
                // It is ended further down, with or without a commit.
                std::optional<TUnitOfWork> otherUnit(std::in_place, otherTr);
                int theirId = 0;
                if (byCloud) {
                    // Same name and address as in their package, so the cases expect the same
                    // results whichever way the customer was added.
                    theirId = FindOrAddCounterparty(otherTr, QStringLiteral("Петров"), QStringLiteral("ул. Лесная, 1"),
                                                    QStringLiteral("+7 900 1"));
                } else {
                    QStringList otherMessages;
                    ImportPackXml(otherTr, TEventScriptHooks{}, ReadPackXml(theirs), otherMessages);
                    // Order 8 is the second one of their package, the one with Петров. It is read
                    // through their own transaction, as nobody else can see it yet.
                    fb::Query q(otherTr, QStringLiteral("select ID_PRED from DOC_ACC_ZAG where DOCNUM = 8"));
                    q.execute();
                    ASSERT_TRUE(q.next());
                    theirId = q.toInt(0);
                }
                ASSERT_GT(theirId, 0);

                QStringList messages;
                const QString refusal = import(target->connection(), package(20, "Иванов", c.pred), messages);
                if (c.refused) {
                    EXPECT_EQ(refusal, msg(MsgId::DbErrorLockConflict));
                    // Our order 20 with Иванов came before the order in conflict and has to be
                    // gone as well. The other's rows are not committed, so they do not add to
                    // these counts.
                    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG")).toInt(), 0);
                    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toInt(), 0);
                } else {
                    EXPECT_EQ(refusal, QString());
                }
                if (otherPublishes)
                    otherUnit->Commit();
                // When the other side gives up, its unit is destroyed without Commit and its
                // transaction rolled back, so its customer never appears. The unit goes first
                // because it was built on that transaction.
                otherUnit.reset();
                if (otherPublishes)
                    otherTr.commit();
                else
                    otherTr.rollback();
                if (c.refused) {
                    // The list is emptied so that the two lines counted below come from the second
                    // attempt alone. In the cases that were not refused they come from the first.
                    messages.clear();
                    EXPECT_EQ(import(target->connection(), package(20, "Иванов", c.pred), messages), QString());
                }
                EXPECT_EQ(messages.filter(QStringLiteral("добавлен")).size(), 2) << messages.join('|').toStdString();
                // If the other side publishes, the count is the case's own: 2 for another address,
                // theirs and ours. If it gives up, only our customer is left: 1 - 0 = 1 where ours
                // is called Петров, and 1 - 1 = 0 where ours is Сидоров.
                EXPECT_EQ(Scalar(*target, count.arg(QStringLiteral("Петров"))).toInt(),
                          otherPublishes ? c.petrovs : 1 - (c.pred.contains("Сидоров") ? 1 : 0));
                EXPECT_EQ(Scalar(*target, count.arg(QStringLiteral("Иванов"))).toInt(), 1);
                // Our second order's customer is the one of its name and address.
                EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG z join SPR_PRED p on "
                                                         "p.ID_PRED = z.ID_PRED where z.DOCNUM = 21"))
                              .toInt(),
                          1);
                // After the retry our order must point at the very row the other side added, not
                // at a second one with the same name and address.
                if (otherPublishes && c.refused) {
                    EXPECT_EQ(Scalar(*target, QStringLiteral("select ID_PRED from DOC_ACC_ZAG where DOCNUM = 21")).toInt(),
                              theirId);
                }
                // One database serves all 16 rounds (2 ways of adding, 2 endings, 4 cases), and
                // each counts from empty tables. The orders are deleted before the customers they
                // refer to, and the lock rows go too so that they do not reach the next round.
                for (const char *sql : {"delete from DOC_ACC_ZAG", "delete from SPR_PRED", "delete from SPR_PRED_LOCKS",
                                        "delete from DOCNUM_LOCK"})
                    Exec(*target, QLatin1String(sql));
            }
        }
    }
}

// A package without a version gives two boxes in a fixed order: first that it comes from an old
// version, then that the versions differ.
TEST_F(PackExchange, OldPackageIsReadAfterBothWarnings)
{
    auto target = BooksDatabase();
    QStringList messages;
    fb::Transaction tr(target->connection());
    ImportPackXml(tr, TEventScriptHooks{}, ReadPackXml("<Orvanex-barter_4><paket id_doc=\"4\" docdate=\"01.01.2026\" depno=\"2\"/></Orvanex-barter_4>"),
                  messages);
    tr.commit();
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Пакет создан в старой версии, загрузка может быть не корректной"));
    // The package names no version, so nothing stands between the words about it and the line
    // break.
    EXPECT_EQ(boxes.texts()[1], QStringLiteral("Версия программы в которой создан пакет \n\rТекущая версия программы ") +
                                    ProgramVersion +
                                    QStringLiteral("\n\rВерсии различны, поэтому загрузка может быть не корректной!"));
    // The warnings do not stop the import: the package has no orders and still leaves its own line
    // in the messages.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Пакет № 4 от 01.01.2026 отдел 2")});
}

// --- Refusals -------------------------------------------------------------

QByteArray zipOf(const QList<QPair<QString, QByteArray>> &entries, quint32 externalAttr = 0)
{
    // The archive is built in memory and the entry names are passed to QuaZip as given, so a test
    // can ask for names with "..", a leading slash or a backslash.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(name);
        // For archives made on Unix the upper 16 bits of this field hold the file's mode. With 0
        // the value QuaZip sets by itself is left alone.
        if (externalAttr)
            info.externalAttr = externalAttr;
        file.open(QIODevice::WriteOnly, info);
        file.write(data);
        file.close();
    }
    // Closing writes the zip's central directory, so bytes is a complete archive only after this
    // line.
    zip.close();
    return bytes;
}

// Each case is one archive and the beginning of the refusal it must get. The cases go from names
// and sizes in the archive, through broken or oversized XML, to values and references that fail
// only during the import, when rows may already have been written.
TEST_F(PackExchange, BrokenOrHostilePackagesAreRefusedAndTheDatabaseStaysAsItWas)
{
    const QByteArray good = WritePackXml(ExportPackage(source()));
    const QString xmlText = QString::fromUtf8(good);
    // Changes the valid document in one respect and packs it, replacing every occurrence of the
    // text. If the text did not occur, the package would stay valid and the case would fail for
    // want of a refusal.
    const auto edited = [&](const QString &from, const QString &to) {
        return zipOf({{QStringLiteral("p.xml"), QString(xmlText).replace(from, to).toUtf8()}});
    };
    QList<QPair<QString, QByteArray>> many;
    for (int i = 0; i < 65; ++i)
        many.append({QStringLiteral("p%1.xml").arg(i), QByteArray("<a/>")});
    // One real archive serves three cases: packed inside another under a zip name, packed under an
    // xml name, and cut in half.
    const QByteArray archive = ExportArchive(source());
    // Expanded, b would be 4 times 10 letters, 40 in all, which is far from large. The expected
    // refusal names DOCTYPE, so it is the declaration that is turned down and not the size of the
    // result.
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                "<Orvanex-barter_4><paket id_doc=\"&b;\"/></Orvanex-barter_4>";
    const QString firstDetalMat = QStringLiteral("spr_vid=\"");
    // An element with 250 short attributes of its own names (the XML guard
    // takes no more than 256 on one element), each far shorter than any the
    // writer writes.
    QByteArray manyAttributes("<a");
    // Base 36 keeps the names short and still different: 0 gives a0 and 249 gives a6x. The case
    // below repeats this element 3960 times, which makes 990000 attributes.
    for (int i = 0; i < 250; ++i)
        manyAttributes += " a" + QByteArray::number(i, 36) + "=\"\"";
    manyAttributes += "/>";
    struct Case
    {
        const char *what;
        QByteArray zip;
        QString refusal; // how the text starts
        QString password = {};
        // What a hostile package may make the reader hold besides its bytes; -1: not measured.
        qint64 maxGrowth = -1;
    };
    // The link case has an ordinary name; 0120777 is the Unix mode of a symbolic link, shifted
    // into the upper 16 bits. The bomb is 8 MiB of spaces, and reading it may add no more than 16
    // MiB. Z_HUFFMAN_ONLY turns off the search for repeated strings, so the repeated elements pack
    // weakly. The last two edits put digits in front of each id instead of replacing it: an id_mat
    // of 5 becomes 775, which is why refusals are matched by their beginning.
    const Case cases[] = {
        {"zip slip", zipOf({{QStringLiteral("../../evil.xml"), good}}),
         QStringLiteral("Архив пакета заказов содержит недопустимое имя файла: ../../evil.xml")},
        {"absolute name", zipOf({{QStringLiteral("/tmp/evil.xml"), good}}),
         QStringLiteral("Архив пакета заказов содержит недопустимое имя файла: /tmp/evil.xml")},
        {"backslash name", zipOf({{QStringLiteral("..\\evil.xml"), good}}),
         QStringLiteral("Архив пакета заказов содержит недопустимое имя файла: ..\\evil.xml")},
        {"link", zipOf({{QStringLiteral("p.xml"), QByteArray("/etc/passwd")}}, quint32(0120777) << 16),
         QStringLiteral("Архив пакета заказов содержит недопустимое имя файла: p.xml")},
        {"nested archive", zipOf({{QStringLiteral("inner.zip"), archive}}),
         QStringLiteral("Архив пакета заказов содержит вложенный архив: inner.zip")},
        {"archive inside an xml name", zipOf({{QStringLiteral("p.xml"), archive}}),
         QStringLiteral("Архив пакета заказов содержит вложенный архив: p.xml")},
        {"bomb", zipOf({{QStringLiteral("p.xml"), QByteArray(8 << 20, ' ')}}),
         QStringLiteral("Архив пакета заказов слишком велик или сжат подозрительно сильно"), {}, 16 << 20},
        {"too many entries", zipOf(many), QStringLiteral("Архив пакета заказов содержит слишком много файлов")},
        {"truncated", archive.left(archive.size() / 2), QStringLiteral("Архив пакета заказов повреждён или пароль к нему неверен")},
        {"wrong password", ExportArchive(source(), QStringLiteral("secret")),
         QStringLiteral("Архив пакета заказов повреждён или пароль к нему неверен"), QStringLiteral("other")},
        // Cut or broken XML is told in words of the message table, not Qt's.
        {"cut xml", zipOf({{QStringLiteral("p.xml"), QByteArray("<Orvanex-barter_4><paket>")}}),
         msgFormat(MsgId::PackXmlCut, 1)},
        {"cut in half", zipOf({{QStringLiteral("p.xml"), good.left(good.size() / 2)}}),
         QStringLiteral("Документ пакета заказов обрывается на строке ")},
        {"broken xml", zipOf({{QStringLiteral("p.xml"), QByteArray("<Orvanex-barter_4>\n<paket></pak>")}}),
         msgFormat(MsgId::PackXmlMalformed, 2)},
        {"entities", zipOf({{QStringLiteral("p.xml"), entities}}),
         QStringLiteral("Документ пакета заказов повреждён (DOCTYPE, строка 1)"), {}, 16 << 20},
        // A million empty elements packed loosely enough to pass the unpacker:
        // refused once they outnumber the bytes read.
        {"empty elements",
         exchangetest::RepeatedZip(QStringLiteral("p.xml"), "<Orvanex-barter_4><paket>", QByteArray("<a/>").repeated(1000),
                                   1000, "</paket></Orvanex-barter_4>", Z_HUFFMAN_ONLY),
         QStringLiteral("Документ пакета заказов повреждён (elements > 65536"), {}, 32 << 20},
        // A million attributes in 7 MB, each held as a pair of texts: refused
        // once they outnumber the bytes read.
        {"empty attributes",
         exchangetest::RepeatedZip(QStringLiteral("p.xml"), "<Orvanex-barter_4><paket>", manyAttributes, 3960,
                                   "</paket></Orvanex-barter_4>", Z_HUFFMAN_ONLY),
         QStringLiteral("Документ пакета заказов повреждён (attributes > "), {}, 24 << 20},
        {"another root", edited(QStringLiteral("Orvanex-barter_4"), QStringLiteral("obmen")),
         QStringLiteral("Файл не является пакетом заказов")},
        {"no package", zipOf({{QStringLiteral("p.xml"), QByteArray("<Orvanex-barter_4><x/></Orvanex-barter_4>")}}),
         QStringLiteral("Файл не является пакетом заказов")},
        {"order without number", edited(QStringLiteral("<zakaz docnum=\"16\""), QStringLiteral("<zakaz")),
         QStringLiteral("В элементе zakaz пакета нет обязательного атрибута docnum")},
        {"bad order date", edited(QStringLiteral("docdate=\"02.03.2026\""), QStringLiteral("docdate=\"2.3.2026\"")),
         QStringLiteral("Неверное значение атрибута docdate элемента zakaz пакета: \"2.3.2026\"")},
        {"bad number", edited(QStringLiteral("syma=\"1000.5\""), QStringLiteral("syma=\"1000.5.1x\"")),
         QStringLiteral("Неверное значение атрибута syma элемента record пакета: \"1000.5.1x\"")},
        {"unknown system", edited(QStringLiteral("id_sys=\""), QStringLiteral("id_sys=\"9")),
         QStringLiteral("Пакет ссылается на изделие вида 0, которого нет в базе: 9")},
        {"unknown material", edited(QStringLiteral("id_mat=\""), QStringLiteral("id_mat=\"77")),
         QStringLiteral("Пакет ссылается на материал, которого нет в базе: 77")},
    };
    auto target = BooksDatabase();
    Exec(*target, QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, KURS) values (90000, 5, 1, '2026-01-01', 1)"));
    // The order inserted above gives the digest something to lose: a refusal that changed or
    // removed existing rows would show, not just one that left new ones.
    const auto before = DigestTables(target->connection());
    for (const Case &c : cases) {
        // The list already holds a line from earlier work. A refused import must leave it exactly
        // so, neither adding its own lines nor clearing it.
        QStringList messages{QStringLiteral("earlier")};
        QString refusal;
        // The measured part is unpacking, parsing and import together. The archive itself was
        // built with the table of cases, so it is not part of the growth.
        const qint64 growth = exchangetest::PeakGrowth([&] { refusal = importArchive(*target, c.zip, messages, c.password); });
        if (c.maxGrowth >= 0) {
            EXPECT_LE(growth, c.maxGrowth) << c.what;
        }
        // The XML reader's own words depend on the translation loaded; the rest is ours.
        EXPECT_TRUE(refusal.startsWith(c.refusal)) << c.what << ": " << refusal.toStdString();
        EXPECT_EQ(messages, QStringList{QStringLiteral("earlier")}) << c.what;
        // All cases share this target and this one digest, so rows left by one refusal would make
        // the later cases fail as well; the first that fails is the one to look at.
        EXPECT_TRUE(DigestTables(target->connection()) == before) << c.what;
    }
}

} // namespace
