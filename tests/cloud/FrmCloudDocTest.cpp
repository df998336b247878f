/*
 * Runs the window that turns cloud requests and measurements into orders, against a test database
 * and a server that answers from the FakeCloud held by the fixture. A test fills m_cloud, opens
 * the window, which fetches its lists at once, selects records, queues an answer for the question
 * box and triggers an action; settle() has to come before the checks. Results are read from the
 * message boxes, from the requests the server recorded and from the database, seen both from the
 * program's side and through a second connection. An order is made, then confirmed to the service
 * and committed last, so several tests break that chain at some point and check that nothing stays
 * behind.
 */
#include "cloud/Cloud2Client.h"
#include "cloud/CloudDocOps.h"
#include "cloud/CloudMeasures.h"
#include "cloud/MemTableModel.h"
#include "cloud/OrdersPayloadDocs.h"
#include "cloud/TasksClient.h"
#include "cloud/forms/FrmCloudDoc.h"
#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "orders/AccOperations.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "platform/grid/GridView.h"
#include "tests/app/wiring/ProgramFixture.h"
#include "tests/cloud/CloudServerTest.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

namespace {

// What the loopback services hold and what they were sent.
struct FakeCloud
{
    QByteArray newDocs;     // the document "ReceiveNewDocs" answers with
    bool confirm = true;    // the answer to "AcceptNewDocs"
    // The decoded documents sent by the window, one entry for each call in the order they came in.
    QList<QByteArray> accepted, cancelled;
    TBranch info;           // the answer to "RECEIVE_MEASUREMENTS_INFO"
    TBranch loaded;         // the answer to "LOAD_MEASUREMENTS"
    QString acceptError;    // "ERROR_MESSAGE" of "AcceptMeasurements"
    // Takes the inputs of both "LoadMeasurements" and "AcceptMeasurements". A completed load
    // therefore leaves two entries: index 0 asks for the measurements, index 1 confirms them.
    QList<TBranch> measureRequests;
    // May be empty; the handler checks before calling it. It runs before the reply goes out, so
    // the window is still waiting for its confirmation at that moment.
    std::function<void()> onAcceptMeasurements; // as "AcceptMeasurements" comes in
};

// Builds the stream value the service answers with: the content in Storage and its length in Size,
// counted on the bytes as given. Empty bytes give a stream of size 0, which the handler uses for
// lists that have nothing in them.
SoapValue container(const char *name, const QByteArray &bytes)
{
    return {QString::fromLatin1(name), QStringLiteral("NS2:TStreamContainer"), {}, {},
            {SoapValue::bytes(QStringLiteral("Storage"), bytes), SoapValue::integer(QStringLiteral("Size"), bytes.size())},
            false};
}

// The way back from container() for a call that came in: takes the text of Storage inside
// DocsStream and undoes its base64, so the tests can compare the document itself.
QByteArray storage(const CloudTestServer::Call &call)
{
    return QByteArray::fromBase64(call.request.child(QStringLiteral("DocsStream")).child(QStringLiteral("Storage")).text.toLatin1());
}

QByteArray request(int id, const char *lines, const char *extra = "")
{
    return QStringLiteral("<DOC_ACC_ZAG id_doc=\"%1\" company_sender=\"Дилер %1\" depno=\"2\" docdate=\"05.03.2026 10:00:00\" "
                          "komment=\"заявка %1\" cnt_izd=\"1\" %3>%2</DOC_ACC_ZAG>")
        .arg(id)
        .arg(QString::fromUtf8(lines), QString::fromUtf8(extra))
        .toUtf8();
}

QByteArray line(int idStr, const char *form, int w, int h, int cnt)
{
    return QStringLiteral("<DOC_ACC_CNT id_str=\"%1\" form_name=\"%2\" width=\"%3\" height=\"%4\" cnt=\"%5\" komment=\"л%1\"/>")
        .arg(idStr)
        .arg(QString::fromUtf8(form))
        .arg(w)
        .arg(h)
        .arg(cnt)
        .toUtf8();
}

// An empty list gives a well-formed document without requests. That is different from the empty
// bytes newDocs starts with, which are no document at all.
QByteArray docs(const QList<QByteArray> &requests)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QXCloud2>" + requests.join() + "</QXCloud2>";
}

// A record lists its nine values in the order of the nine fields, so a new field needs its value
// at the same position. The id is worked into the name, address, phone and comment: 702 gives
// "Петров 702" at "ул. Лесная, 702", which makes a mix-up between records visible.
TMemTable measuresTable(const QList<int> &ids)
{
    TMemTable t;
    t.fields = {{QStringLiteral("id_doc"), LeafInt32},       {QStringLiteral("datetime_finish"), LeafDate},
                {QStringLiteral("company_sender"), LeafText}, {QStringLiteral("pred_name"), LeafText},
                {QStringLiteral("pred_adres"), LeafText},     {QStringLiteral("pred_phone"), LeafText},
                {QStringLiteral("x"), LeafDouble},            {QStringLiteral("y"), LeafDouble},
                {QStringLiteral("komment"), LeafText}};
    for (int id : ids)
        t.records.push_back({id, QDateTime(QDate(2026, 3, 4), QTime(16, 20)), QStringLiteral("Бригада 1"),
                             QStringLiteral("Петров %1").arg(id), QStringLiteral("ул. Лесная, %1").arg(id),
                             QStringLiteral("+7 900 %1").arg(id), 0.0, 0.0, QStringLiteral("замер %1").arg(id)});
    return t;
}

// Two records, so that a measurement with this table shows 2 files and one without it shows 0.
TMemTable filesTable()
{
    TMemTable t;
    t.fields = {{QStringLiteral("id_file"), LeafInt32}, {QStringLiteral("file_size_str"), LeafText},
                {QStringLiteral("ext"), LeafText}, {QStringLiteral("komment"), LeafText}};
    t.records = {{1, QStringLiteral("12 КБ"), QStringLiteral("jpg"), QStringLiteral("фасад")},
                 {2, QStringLiteral("3 КБ"), QStringLiteral("pdf"), QStringLiteral("эскиз")}};
    return t;
}

// A measurement as "LOAD_MEASUREMENTS" answers it, with one file.
void loadedMeasure(TBranch &response, int id, int depno)
{
    // The branch is named after the measurement's number. The number is not repeated inside, so
    // this name is what ties the answer to the measurement asked for.
    TBranch &m = response.AddBranch(QString::number(id));
    m.SetLeaf(QStringLiteral("KOMMENT"), QStringLiteral("замер %1").arg(id));
    m.SetLeaf(QStringLiteral("DEPNO"), depno);
    m.SetLeaf(QStringLiteral("PRED_NAME"), QStringLiteral("Петров %1").arg(id));
    m.SetLeaf(QStringLiteral("PRED_ADRES"), QStringLiteral("ул. Лесная, %1").arg(id));
    m.SetLeaf(QStringLiteral("PRED_PHONE"), QStringLiteral("+7 900 %1").arg(id));
    // The 41 seconds are there to be dropped: the note in the new order gives the time as 16:20.
    m.SetLeaf(QStringLiteral("DATETIME_FINISH"), QDateTime(QDate(2026, 3, 4), QTime(16, 20, 41)));
    // Files lie two levels down, one branch for each file below DOC_ACC_FILES. ID_FILE 1 with EXT
    // "pdf" is expected in the database as the name "1.pdf" and the extension "PDF".
    TBranch &file = m.AddBranch(QStringLiteral("DOC_ACC_FILES")).AddBranch(QStringLiteral("1"));
    file.SetLeaf(QStringLiteral("ID_FILE"), 1);
    file.SetLeaf(QStringLiteral("KOMMENT"), QStringLiteral("эскиз"));
    file.SetLeaf(QStringLiteral("EXT"), QStringLiteral("pdf"));
    file.SetLeaf(QStringLiteral("BODY"), QByteArray("%PDF-1.4 замер"));
}

// Joins the running program to the test server. The server's handler reads m_cloud at each call,
// so a test can change the answers while its window is open and have them take effect at the next
// fetch.
class CloudDocWindow : public CloudServerFixture<ProgramTest>
{
protected:
    void SetUp() override
    {
        CloudServerFixture<ProgramTest>::SetUp();
        // The rows of the books are changed before startProgram(), because the program works from
        // the books it loaded at its start and would not see a later change.
        exec(QStringLiteral("update or insert into spr_const (name, i_value) values ('VAL_BASE', 1) matching (name)"));
        // The glass unit's rows in white, which has prices.
        exec(QStringLiteral("update spr_zapoln_elem_spec set id_color = 1 where id_zapoln_elem = 1"));
        exec(QStringLiteral("update spr_zapoln_cnt set id_color = 1 where id_zapoln = 1"));
        startProgram();
        endpoint(20); // the program's own points at a closed port
        // The session is filled in before SaveCloud2Login(), which is given no login of its own to
        // store.
        CloudClient().Session.user_name = QStringLiteral("+7(900)111-2233");
        CloudClient().Session.pass = QStringLiteral("пароль");
        // The window takes the stored login before its calls.
        ASSERT_TRUE(SaveCloud2Login());
        // A tree with the right name and nothing in it stands for a service that has no
        // measurements waiting.
        m_cloud.info = TBranch(QStringLiteral("RECEIVE_MEASUREMENTS_INFO"));
        // Plays the part of all the services. The operations with typed parameters are answered
        // one by one and return early; what is left is treated as a call that carries a tree in
        // vInput and gets a tree of the same name back. That is why an error of
        // "AcceptMeasurements" is reported as LOAD_MEASUREMENTS: its input bears that name.
        server->setHandler([this](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
            const QString op = call.request.name;
            if (op == u"ReceiveNewDocs")
                return {SoapValue::boolean({}, true), {container("DocsStream", m_cloud.newDocs)}};
            if (op == u"AcceptNewDocs") {
                // Recorded before the reply is chosen, so a confirmation that gets refused is
                // counted too.
                m_cloud.accepted.append(storage(call));
                return SoapValue::boolean({}, m_cloud.confirm);
            }
            // The publishing tabs' lists: nothing published yet.
            if (op == u"ReceiveSprConsts" || op == u"ReceiveSprBlanks" || op == u"ReceiveDeps")
                return {SoapValue::boolean({}, true),
                        {container("ConstStream", {}), container("SprStream", {}), container("DepsStream", {})}};
            if (op == u"SendCancelled") {
                m_cloud.cancelled.append(storage(call));
                return SoapValue::boolean({}, true);
            }
            const TBranch input = BranchFromSoap(call.request.child(QStringLiteral("vInput")));
            TBranch answer(input.BranchName);
            if (op == u"ReceiveMeasurementsInfo")
                answer = m_cloud.info;
            if (op == u"LoadMeasurements") {
                m_cloud.measureRequests.append(input);
                answer = m_cloud.loaded;
            }
            if (op == u"AcceptMeasurements") {
                m_cloud.measureRequests.append(input);
                if (m_cloud.onAcceptMeasurements)
                    m_cloud.onAcceptMeasurements();
                if (!m_cloud.acceptError.isEmpty())
                    answer.SetLeaf(QStringLiteral("ERROR_MESSAGE"), m_cloud.acceptError);
            }
            return BranchToSoap(answer, QStringLiteral("return"));
        });
    }
    void TearDown() override
    {
        // TearDown() also runs after a failed ASSERT, so the book rows added by SetUp() and by
        // single tests are removed here and not at the end of a test body. It is done before the
        // base class takes its part down.
        exec(QStringLiteral("delete from spr_zapoln_zag where id_zapoln = 90"));
        exec(QStringLiteral("delete from spr_const where name in ('VAL_BASE', 'DEPNO')"));
        CloudServerFixture<ProgramTest>::TearDown();
    }

    std::unique_ptr<TFrmCloudDoc> open()
    {
        // The hooks just record what the window reports. They hold the fixture by pointer, which
        // is sound as long as the window belongs to the test body and goes before the fixture
        // does.
        TCloudDocHooks hooks;
        hooks.ShowCloudDocCounts = [this](int measurements, int requests) { m_counts.append({measurements, requests}); };
        hooks.JournalChanged = [this](int idDoc) { m_journal.append(idDoc); };
        auto window = std::make_unique<TFrmCloudDoc>(m_data, m_events, std::move(hooks));
        // The window fetches its lists as it is made.
        settle(*window);
        return window;
    }
    // The calls the window started have come back.
    static void settle(TFrmCloudDoc &window)
    {
        // A wait that runs out is noted as a failure but does not stop the test, so the checks
        // that follow still run and show what state the window was in.
        EXPECT_TRUE(settled([&window] { return !window.Busy(); }));
    }
    // Replaces the selection with whole rows, named by their record numbers in the table. The
    // current record is not moved, so the detail grids keep showing what they showed.
    static void select(GridView *grid, const QList<int> &records)
    {
        grid->clearSelection();
        for (int record : records)
            grid->selectionModel()->select(grid->indexOfRecord(record),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The orders in the database as another workstation sees them: only
    // what was published.
    QList<QVariantList> published(const QString &sql)
    {
        // A connection of its own cannot see what the program has not committed. rows() looks from
        // the program's side and does see it, so the two together tell an order that was made from
        // one that was published.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        return allRows(q);
    }
    QString shot(QWidget &window, const char *name)
    {
        // The pictures go to the folder named in ZB_SHOTS_DIR when that is set. Otherwise they
        // land in the temporary folder, which is removed along with the fixture.
        const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
        const QString path = QDir(folder).filePath(QLatin1String(name));
        window.grab().save(path);
        return path;
    }

    // The settings the tests change, as they were before the test.
    const TSettingsScope m_settings;
    FakeCloud m_cloud;
    // Pairs of measurements and requests, in that order, one for each report of the window. The
    // tests look at the last one, since a refresh adds another.
    QList<std::pair<int, int>> m_counts;
    QList<int> m_journal;
    const TEventScriptHooks m_events;
    QTemporaryDir m_temp;
};

TEST_F(CloudDocWindow, RequestsAreGradedByTheirLinesAndTheWindowOpensOnThem)
{
    // 501 has two good lines, 502 a zero width and a form name that matches nothing, and 503 a
    // count of zero. The grades expected are 0, 2 and 1: in 502 the missing form outweighs the
    // wrong size, and a count of zero is reported as a wrong size as well.
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 2) + line(2, "4-16-4", 700, 900, 1)),
                            request(502, line(1, "4-16-4", 0, 800, 1) + line(2, "Триплекс", 500, 500, 1)),
                            request(503, line(1, "4-16-4", 600, 800, 0))});
    const auto window = open();
    ASSERT_EQ(window->MemDocs->rowCount(), 3);
    QList<int> levels;
    for (int r = 0; r < 3; ++r)
        levels << window->MemDocs->table().value(r, QStringLiteral("VidError")).toInt();
    EXPECT_EQ(levels, (QList<int>{0, 2, 1}));
    EXPECT_EQ(window->GrdDocs->gridModel()->cellText(1, 0), u"Не подобран вариант");
    EXPECT_EQ(window->GrdDocs->gridModel()->cellText(2, 0), u"Не корректные размеры");
    // The lines of the three requests lie in one list, 2 + 2 + 1 = 5, in the order they arrived.
    // Index 3 is thus the second line of 502, whose form found no match and so has the id 0.
    EXPECT_EQ(window->CloudDocLines.size(), 5u);
    EXPECT_EQ(window->CloudDocLines[3].id_zapoln, 0);
    EXPECT_EQ(window->CloudDocLines[0].id_zapoln, 1);
    // The lines of the current request.
    EXPECT_EQ(window->MemDocCnt->rowCount(), 2);
    // 501 and 502 both have two lines, so the row count alone would not show that the lines were
    // exchanged; the form name in the second row does.
    window->GrdDocs->setCurrentIndex(window->GrdDocs->indexOfRecord(1));
    ASSERT_EQ(window->MemDocCnt->rowCount(), 2);
    EXPECT_EQ(window->MemDocCnt->table().value(1, QStringLiteral("form_name")).toString(), u"Триплекс");
    EXPECT_EQ(m_counts.last(), std::make_pair(0, 3));

    // A refresh keeps the request in focus.
    m_cloud.newDocs = docs({request(499, line(1, "4-16-4", 600, 800, 1)), request(502, line(1, "4-16-4", 600, 800, 1))});
    window->ADocRefresh->trigger();
    settle(*window);
    EXPECT_EQ(window->MemDocs->table().value(window->GrdDocs->currentRecord(), QStringLiteral("id_doc")), 502);
    EXPECT_EQ(m_counts.last(), std::make_pair(0, 2));

    window->show();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabDocs);
    shot(*window, "cloud_doc_requests.png");
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

TEST_F(CloudDocWindow, AcceptedRequestsBecomePricedOrdersConfirmedWithTheirPrices)
{
    // 502 has a zero width. It is selected with the others but left out of the load, so three
    // selected requests become two orders. 501 carries id_blank 0, which has to reach the database
    // as null.
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 2) + line(2, "4-16-4", 700, 900, 1), "id_blank=\"0\""),
                            request(502, line(1, "4-16-4", 0, 800, 1)),
                            request(503, line(1, "4-16-4", 1000, 500, 3))});
    const auto window = open();
    select(window->GrdDocs, {0, 1, 2});
    m_boxes.queueAnswer(MsgAnswer::Yes);
    window->ADocLoad->trigger();
    settle(*window);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Загрузить выбранные документы?")});

    // Published: another workstation sees both orders.
    const QList<QVariantList> orders = published(QStringLiteral(
        "select id_doc, docnum, depno, docdate, komment, prim, cloud_id_doc, cloud_status, id_blank, syma "
        "from doc_acc_zag order by id_doc"));
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0][2], 2);
    EXPECT_EQ(orders[0][3].toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(orders[0][4].toString(), u"заявка 501");
    EXPECT_EQ(orders[0][5], msg(MsgId::CloudDocFromGlassRequest));
    EXPECT_EQ(orders[0][6], 501);
    EXPECT_EQ(orders[0][7], 1);
    EXPECT_TRUE(orders[0][8].isNull());
    EXPECT_EQ(orders[1][6], 503);
    // Sorted by order and line, so indexes 0 and 1 are the lines of 501 and index 2 is the line of
    // 503. The sums and prices below count on this.
    const QList<QVariantList> lines = rows(QStringLiteral(
        "select id_doc, kol, w, h, komment, zena_exp, syma_exp from doc_acc_cnt order by id_doc, id_str"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0][1], 2);
    EXPECT_EQ(lines[0][2].toDouble(), 600);
    EXPECT_EQ(lines[0][3].toDouble(), 800);
    EXPECT_EQ(lines[0][4].toString(), u"л1");
    for (const QVariantList &l : lines)
        EXPECT_GT(l[5].toDouble(), 0) << "priced by the workshop's calculation";

    // The confirmation names each order with its prices and total.
    ASSERT_EQ(m_cloud.accepted.size(), 1);
    // Writes an amount the way the confirmation does. The expected text is thus built from the
    // prices in the database and does not depend on what the price list says.
    const auto zena = [&](int i) { return PayloadNumber(lines[i][5].toDouble()); };
    // Both ends are included: summ(0, 1) adds the two lines of 501, summ(2, 2) takes the single
    // line of 503.
    const auto summ = [&](int from, int to) {
        double s = 0;
        for (int i = from; i <= to; ++i)
            s += lines[i][6].toDouble();
        return PayloadNumber(s);
    };
    const QString expected =
        QStringLiteral("<QXCloud2><DOC_ACC_ZAG id_doc=\"501\" docnum=\"%1\" summ=\"%2\"><DOC_ACC_CNT id_str=\"1\" zena=\"%3\"/>"
                       "<DOC_ACC_CNT id_str=\"2\" zena=\"%4\"/></DOC_ACC_ZAG><DOC_ACC_ZAG id_doc=\"503\" docnum=\"%5\" "
                       "summ=\"%6\"><DOC_ACC_CNT id_str=\"1\" zena=\"%7\"/></DOC_ACC_ZAG></QXCloud2>")
            .arg(orders[0][1].toString(), summ(0, 1), zena(0), zena(1), orders[1][1].toString(), summ(2, 2), zena(2));
    // The expected text runs from the opening to the closing root tag, so an entry for the skipped
    // 502 or any other addition would break the match.
    EXPECT_TRUE(QString::fromUtf8(m_cloud.accepted[0]).contains(expected)) << m_cloud.accepted[0].toStdString();
    // Two orders were made, but the journal is told of one number, that of the later order.
    EXPECT_EQ(m_journal, QList<int>{orders[1][0].toInt()});
    EXPECT_EQ(server->calls.last().request.child(QStringLiteral("Login")).text, u"+7(900)111-2233");
    // The call carries the login as plain text, while the password must not be readable anywhere
    // in its envelope.
    EXPECT_FALSE(server->calls.last().envelope.contains(QStringLiteral("пароль")));
}

TEST_F(CloudDocWindow, AnAcceptThatFailsAnywhereLeavesNoOrder)
{
    // Added once SetUp() has started the program, which is what puts this type in the table but
    // not in the loaded books.
    exec(QStringLiteral("insert into spr_zapoln_zag (id_zapoln, name) values (90, 'Ушёл из книг')"));
    const struct
    {
        const char *what;
        QByteArray docs;
        bool confirm;
        CloudTestServer::Misbehaviour misbehaviour;
        QString message;
        // How many confirmations the handler recorded. The refused one arrived, the dropped one
        // did not get as far as the handler, and in the third case the failure comes before a
        // confirmation is sent.
        int confirmations;
    } cases[] = {
        {"refused", docs({request(501, line(1, "4-16-4", 600, 800, 1))}), false, CloudTestServer::Misbehaviour::None,
         QStringLiteral("Ошибка подтверждения принятия заказов из облака [101]"), 1},
        {"dropped", docs({request(501, line(1, "4-16-4", 600, 800, 1))}), true, CloudTestServer::Misbehaviour::Drop,
         QStringLiteral("Ошибка подтверждения принятия заказов из облака [102]"), 0},
        // The second request's filling type is in the table but not in the
        // books the program loaded: its line cannot be made.
        {"second request", docs({request(501, line(1, "4-16-4", 600, 800, 1)), request(502, line(1, "Ушёл из книг", 600, 800, 1))}),
         true, CloudTestServer::Misbehaviour::None,
         QStringLiteral("Во время выполнения операции произошла ошибка: Нет вида заполнения \"Ушёл из книг\""), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_cloud.newDocs = c.docs;
        m_cloud.confirm = c.confirm;
        m_cloud.accepted.clear();
        const auto window = open();
        select(window->GrdDocs, {0, 1});
        m_boxes.clear();
        m_boxes.queueAnswer(MsgAnswer::Yes);
        // Set after open() has fetched its lists and before the load starts, so that the
        // confirmation is what gets hit and not the first fetch.
        server->setMisbehaviour(c.misbehaviour);
        // The refresh after the run finds the server behaving again.
        QTimer::singleShot(0, [] {});
        window->ADocLoad->trigger();
        settle(*window);
        server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
        // Box 0 is the question and box 1 the failure. More may follow, because the lists are
        // fetched again after the run, so the number is a lower bound.
        ASSERT_GE(m_boxes.texts().size(), 2);
        EXPECT_EQ(m_boxes.texts()[1], c.message);
        EXPECT_EQ(m_cloud.accepted.size(), c.confirmations);
        // rows() would also show an order that was made and merely not committed, so a zero here
        // means the work was undone. In the last case that includes the order of 501, which comes
        // before the request that fails.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt"))[0][0], 0);
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);
        EXPECT_TRUE(m_journal.isEmpty());
    }
}

TEST_F(CloudDocWindow, AWindowClosedBeforeTheConfirmationComesLeavesNoOrder)
{
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 1))});
    auto window = open();
    select(window->GrdDocs, {0});
    m_boxes.queueAnswer(MsgAnswer::Yes);
    // The confirmation is on its way when the window goes.
    bool confirming = false;
    // A server that does not answer holds the window between making the order and publishing it,
    // which is the moment this test needs.
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    window->ADocLoad->trigger();
    // Waiting for Busy() to end would not help here, as the call stays open. The recorded calls
    // are searched instead until the confirmation has come in.
    ASSERT_TRUE(settled([&] {
        for (const CloudTestServer::Call &call : server->calls)
            confirming = confirming || call.request.name == u"AcceptNewDocs";
        return confirming;
    }));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 1) << "made, not yet published";
    // Destroying the window has to undo the order it made, because no reply will reach it any
    // more.
    window.reset();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    // The calls belong to the shared client, which outlives the window, so the test waits until
    // none of them is running.
    EXPECT_TRUE(settled([] { return CloudClient().Running() == 0; }));
    // Objects released with deleteLater() go when their event is delivered. Doing that here puts
    // their destruction before the checks on the database.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);
    EXPECT_TRUE(m_journal.isEmpty());
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Загрузить выбранные документы?")});
}

// Another workstation accepts the same request at the same moment: its order
// is made and waits, unpublished, for its own confirmation. This workstation
// makes no second order and says why. Tried again, it finds the request
// accepted once the other has published its order, or accepts it itself when
// the other gave up.
TEST_F(CloudDocWindow, ARequestAnotherWorkstationIsAcceptingBecomesOneOrder)
{
    const struct
    {
        const char *what;
        bool otherPublishes;
    } cases[] = {{"the other publishes", true}, {"the other gives up", false}};
    // 501 is the contested request and 503 is free in both cases. In the first attempt the
    // conflict over 501 holds up 503 as well; in the second 503 is always taken.
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 1)), request(503, line(1, "4-16-4", 1000, 500, 3))});
    const QString ask = QStringLiteral("Загрузить выбранные документы?");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The connection and the transaction are declared before the unit of work, so C++ destroys
        // them after it, also when an ASSERT leaves the loop early.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        // Its order stays unpublished until its confirmation comes back.
        auto waiting = std::make_unique<TUnitOfWork>(tr);
        int otherDocnum = 0;
        // The other workstation's order carries the cloud number 501, and this is where the two
        // collide. Its document number comes back in otherDocnum for the message checked after the
        // second attempt.
        NewAccZag(tr, QStringLiteral("заявка 501"), msg(MsgId::CloudDocFromGlassRequest), QDateTime::currentDateTime(),
                  501, 1, 0, 2, 0, 0, otherDocnum);
        m_cloud.accepted.clear();
        const auto window = open();
        select(window->GrdDocs, {0, 1});
        m_boxes.clear();
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->ADocLoad->trigger();
        settle(*window);
        EXPECT_EQ(m_boxes.texts(), (QStringList{ask, msgFormat(MsgId::CloudDocBeingAccepted, 501)}));
        EXPECT_TRUE(m_cloud.accepted.isEmpty());
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);

        if (c.otherPublishes)
            waiting->Commit();
        // Ends the other's work in both cases. After Commit() the order stays; without it,
        // dropping the unit of work undoes the order and frees the request.
        waiting.reset();
        // The same window tries again, so the failed attempt must have left both requests in the
        // list.
        select(window->GrdDocs, {0, 1});
        m_boxes.clear();
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->ADocLoad->trigger();
        settle(*window);
        // If the other has published, one more box names its order and the load goes on with 503.
        // If it gave up, both requests are taken and the question is the sole box.
        QStringList told{ask};
        if (c.otherPublishes)
            told << msgFormat(MsgId::CloudDocAlreadyAccepted, 501, otherDocnum);
        EXPECT_EQ(m_boxes.texts(), told);
        ASSERT_EQ(m_cloud.accepted.size(), 1);
        EXPECT_EQ(m_cloud.accepted[0].contains("id_doc=\"501\""), !c.otherPublishes) << m_cloud.accepted[0].toStdString();
        EXPECT_TRUE(m_cloud.accepted[0].contains("id_doc=\"503\"")) << m_cloud.accepted[0].toStdString();
        EXPECT_EQ(published(QStringLiteral("select cloud_id_doc, count(*) from doc_acc_zag group by cloud_id_doc")),
                  (QList<QVariantList>{{501, 1}, {503, 1}}));
        // Clears the orders and commits, because the next case expects to count 0 after its first
        // attempt.
        exec(QStringLiteral("delete from doc_acc_zag"));
        m_data.CommitWork();
    }
}

// Another workstation takes a measurement into its order at the same moment
// and waits, unpublished, for its confirmation. This workstation undoes all it
// did (the measurement before it too), says why and confirms nothing. Tried
// again, it finds the measurement accepted once the other has published its
// order and confirms only the rest, or takes it itself when the other gave up.
// A measurement goes into one order, whether new or its crew's.
TEST_F(CloudDocWindow, AMeasurementAnotherWorkstationIsAcceptingBecomesOneOrder)
{
    order(900, 1, 77, QStringLiteral("2026-02-01"));
    // The crew's move in order 900 names measurement 703, so 703 goes into that order. 702 and 705
    // appear in no move and each get a new one.
    exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move, cloud_id_doc, komment) values (900, 1, 703, 'выезд')"));
    // The other workstation works through a connection of its own and has to find order 900 and
    // its move there.
    m_data.CommitWork();
    m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), WriteMemTable(measuresTable({705, 702})));
    const struct
    {
        const char *what;
        int other;          // the measurement the other takes
        bool otherPublishes;
    } cases[] = {{"a new order, the other publishes", 702, true},
                 {"a new order, the other gives up", 702, false},
                 {"the crew's order, the other publishes", 703, true},
                 {"the crew's order, the other gives up", 703, false}};
    const QString ask = QStringLiteral("Загрузить выбранные документы?");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_cloud.loaded = TBranch(QStringLiteral("LOAD_MEASUREMENTS"));
        loadedMeasure(m_cloud.loaded, 705, 2);
        loadedMeasure(m_cloud.loaded, c.other, 2);
        // 705 stands before the contested measurement, so it has been dealt with by the time the
        // conflict is met and its undoing is tested too.
        m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), WriteMemTable(measuresTable({705, c.other})));
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        auto waiting = std::make_unique<TUnitOfWork>(tr);
        // The other workstation takes the measurement with TakeCloudMeasure() in its own
        // transaction, so the conflict arises in the database itself. The order number it returns
        // is used later to look up what the message must say.
        const int otherOrder =
            TakeCloudMeasure(tr, c.other, *m_cloud.loaded.FindBranch(QString::number(c.other))).order;
        const auto window = open();
        select(window->GrdMeasures, {0, 1});
        m_cloud.measureRequests.clear();
        m_boxes.clear();
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->AMeasureLoad->trigger();
        settle(*window);
        EXPECT_EQ(m_boxes.texts(), (QStringList{ask, QStringLiteral("Ошибка загрузки документа №%1: ").arg(c.other) +
                                                             msg(MsgId::DbErrorLockConflict)}));
        ASSERT_EQ(m_cloud.measureRequests.size(), 1) << "nothing confirmed";
        // The one order left is 900, which was there before the attempt. The order, customer and
        // file of 705 are gone again.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 1);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_files"))[0][0], 0);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from spr_pred"))[0][0], 0);
        EXPECT_TRUE(m_journal.isEmpty());

        if (c.otherPublishes)
            waiting->Commit();
        waiting.reset();
        // The number and department can be read from outside only when the other has published.
        // The zeros of the other branch just fill the place, as the message that uses them is not
        // expected then.
        const QVariantList otherNumber =
            c.otherPublishes
                ? published(QStringLiteral("select docnum, depno from doc_acc_zag where id_doc = %1").arg(otherOrder))[0]
                : QVariantList{0, 0};
        select(window->GrdMeasures, {0, 1});
        m_cloud.measureRequests.clear();
        m_boxes.clear();
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->AMeasureLoad->trigger();
        settle(*window);
        QStringList told{ask};
        if (c.otherPublishes)
            told << QStringLiteral("Ошибка загрузки документа №%1: ").arg(c.other) +
                        msgFormat(MsgId::PackOrderSkipped, otherNumber[0].toInt(), otherNumber[1].toInt());
        told << QStringLiteral("Документы успешно загружены");
        EXPECT_EQ(m_boxes.texts(), told);
        ASSERT_EQ(m_cloud.measureRequests.size(), 2);
        QStringList confirmed;
        for (const TBranch &b : m_cloud.measureRequests[1].BranchesArray)
            confirmed << b.BranchName;
        // The order of the confirmed branches is not what is tested. Sorted, 702 or 703 comes
        // before 705, as in the expected list.
        confirmed.sort();
        EXPECT_EQ(confirmed, c.otherPublishes ? QStringList{"705"} : (QStringList{QString::number(c.other), "705"}));
        // One order of each new measurement, one customer each; the crew's
        // order is kept, with one copy of the file of each measurement.
        EXPECT_EQ(published(QStringLiteral("select p.name, count(*) from doc_acc_zag z join spr_pred p on p.id_pred = z.id_pred "
                                           "group by p.name")),
                  c.other == 702 ? (QList<QVariantList>{{QStringLiteral("Петров 702"), 1}, {QStringLiteral("Петров 705"), 1}})
                                 : (QList<QVariantList>{{QStringLiteral("Петров 705"), 1}}));
        // 702 brings a customer of its own besides that of 705, which makes 2. 703 goes into the
        // crew's order and adds no customer, which leaves 1.
        EXPECT_EQ(published(QStringLiteral("select count(*) from spr_pred"))[0][0], c.other == 702 ? 2 : 1);
        // Two files in two different orders: neither measurement lost its file and neither had it
        // stored twice.
        EXPECT_EQ(published(QStringLiteral("select count(*), count(distinct id_doc) from doc_acc_files")),
                  (QList<QVariantList>{{2, 2}}));
        // Order 900 and its move are kept for the next case. What the measurements added is
        // cleared, including the journal entries, which the next case expects to be empty after
        // its first attempt.
        exec(QStringLiteral("delete from doc_acc_zag where id_doc <> 900"));
        exec(QStringLiteral("delete from doc_acc_files"));
        exec(QStringLiteral("delete from doc_acc_measures"));
        exec(QStringLiteral("delete from spr_pred"));
        m_data.CommitWork();
        m_journal.clear();
    }
}

// A measurement changes its crew's order only while nobody else has it open:
// another workstation's user holding the order's lock turns the acceptance
// away with the lock's own words, and nothing is written. The acceptance
// holds the lock itself until it ends, so nobody opens the order meanwhile;
// a lock this session held before (the user's own open order) stays held.
TEST_F(CloudDocWindow, AMeasurementLeavesACrewsOrderSomeoneHasOpenAndHoldsItWhileAccepting)
{
    order(900, 1, 77, QStringLiteral("2026-02-01"));
    exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move, cloud_id_doc, komment) values (900, 1, 701, 'выезд')"));
    m_data.CommitWork();
    m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), WriteMemTable(measuresTable({702, 701})));
    m_cloud.loaded = TBranch(QStringLiteral("LOAD_MEASUREMENTS"));
    loadedMeasure(m_cloud.loaded, 702, 2);
    loadedMeasure(m_cloud.loaded, 701, 2);
    const QString ask = QStringLiteral("Загрузить выбранные документы?");
    // Asks for the lock on order 900 over the given connection and returns the procedure's status:
    // 0 when the lock was obtained, -1 when someone else holds it. The transaction is committed,
    // yet the lock stays until it is released.
    const auto lockSet = [](fb::Connection &c, const QString &user) {
        fb::Transaction tr(c);
        fb::Query q(tr, QStringLiteral("execute procedure sp_lock_set(1, 900, :u, '10:00:00')"));
        q.setParam(QStringLiteral("u"), user);
        q.execute();
        const int status = q.toInt(0);
        q.close();
        tr.commit();
        return status;
    };
    const auto lockUnset = [](fb::Connection &c) {
        fb::Transaction tr(c);
        fb::Query q(tr, QStringLiteral("execute procedure sp_lock_unset(1, 900)"));
        q.execute();
        q.close();
        tr.commit();
    };
    // One window serves the three attempts, and the server offers the same two measurements after
    // each, so the selection of records 0 and 1 stays valid.
    const auto window = open();
    {
        SCOPED_TRACE("open elsewhere");
        fb::Connection other(s_db->params());
        ASSERT_EQ(lockSet(other, QStringLiteral("Сидоров")), 0);
        select(window->GrdMeasures, {0, 1});
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->AMeasureLoad->trigger();
        settle(*window);
        // The name and the time in the second line are the ones lockSet() was given, so the user
        // learns who has the order and since when.
        EXPECT_EQ(m_boxes.texts(), (QStringList{ask, msg(MsgId::MainDocumentInUse) + QStringLiteral("\nСидоров с 10:00:00")}));
        ASSERT_EQ(m_cloud.measureRequests.size(), 1) << "nothing confirmed";
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 1);
        EXPECT_TRUE(rows(QStringLiteral("select komment from doc_acc_zag where id_doc = 900"))[0][0].isNull());
        EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_files"))[0][0], 0);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from spr_pred"))[0][0], 0);
        lockUnset(other);
    }
    for (bool openHere : {false, true}) {
        SCOPED_TRACE(openHere ? "open here" : "open nowhere");
        if (openHere) {
            // Taken through the program's own data module, as when the user has the order open
            // here. The acceptance then meets a lock of its own session and must neither be
            // stopped by it nor give it up.
            ASSERT_EQ(m_data.SpLockSet(1, 900, m_data.UserName, QStringLiteral("09:00:00")).id_status, 0);
        }
        fb::Connection other(s_db->params());
        // Starts at 0, the status of a lock obtained, so the check for -1 also fails if the hook
        // is not run at all.
        int whileAccepting = 0;
        // Tries for the lock from the other connection while the confirmation is being handled,
        // which is after the order was changed and before the change is published.
        m_cloud.onAcceptMeasurements = [&] { whileAccepting = lockSet(other, QStringLiteral("Сидоров")); };
        m_cloud.measureRequests.clear();
        m_boxes.clear();
        select(window->GrdMeasures, {0, 1});
        m_boxes.queueAnswer(MsgAnswer::Yes);
        window->AMeasureLoad->trigger();
        settle(*window);
        // The hook refers to variables of this pass of the loop, so it has to be removed before
        // they go out of scope.
        m_cloud.onAcceptMeasurements = nullptr;
        EXPECT_EQ(m_boxes.texts(), (QStringList{ask, QStringLiteral("Документы успешно загружены")}));
        EXPECT_EQ(whileAccepting, -1) << "the order is held while the acceptance waits";
        EXPECT_EQ(published(QStringLiteral("select komment from doc_acc_zag where id_doc = 900"))[0][0].toString(),
                  u"замер 701");
        // Free once it has ended, or still this session's.
        EXPECT_EQ(lockSet(other, QStringLiteral("Сидоров")), openHere ? -1 : 0);
        // With the order open nowhere, the check above has just given the lock to the other
        // connection, and it must be returned. The line after it releases the lock this session
        // took in the second pass.
        lockUnset(other);
        m_data.SpLockUnset(1, 900);
        exec(QStringLiteral("delete from doc_acc_zag where id_doc <> 900"));
        exec(QStringLiteral("delete from doc_acc_files"));
        exec(QStringLiteral("delete from doc_acc_measures"));
        exec(QStringLiteral("delete from spr_pred"));
        m_data.CommitWork();
    }
}

// A customer is added once however many workstations find it missing at the
// same moment: while another adds it, unpublished, the find-or-add is
// refused in words; once the other has published it, it is found; when the
// other gave up, it is added. Equal names at other addresses, and other
// names at one address, are other customers and never wait.
TEST_F(CloudDocWindow, ACustomerTwoWorkstationsAddAtOnceIsAddedOnce)
{
    const QString name = QStringLiteral("Петров"), adres = QStringLiteral("ул. Лесная, 1");
    // The first two cases name the customer the other workstation is adding; spaces around the
    // name and address do not make a different one. The last two share just the address or just
    // the name, so they are customers in their own right.
    const struct
    {
        const char *what;
        QString name, adres;
        bool refused;
    } cases[] = {{"the same customer", name, adres, true},
                 {"the same customer, written with spaces around", u' ' + name + u' ', adres + u' ', true},
                 {"another address", name, QStringLiteral("ул. Лесная, 2"), false},
                 {"another name", QStringLiteral("Сидоров"), adres, false}};
    for (bool otherPublishes : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(otherPublishes);
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            auto waiting = std::make_unique<TUnitOfWork>(tr);
            // Not committed yet, so the new customer exists for the other workstation alone until
            // it publishes or gives up.
            const int theirs = FindOrAddCounterparty(tr, name, adres, QStringLiteral("+7 900 1"));
            ASSERT_GT(theirs, 0);
            if (c.refused) {
                try {
                    FindOrAddCounterparty(m_data.IBTransaction1, c.name, c.adres, QString());
                    ADD_FAILURE() << "not refused";
                } catch (const TWordedError &e) {
                    EXPECT_EQ(e.words(), msg(MsgId::DbErrorLockConflict));
                }
                EXPECT_EQ(rows(QStringLiteral("select count(*) from spr_pred"))[0][0], 0);
                if (otherPublishes)
                    waiting->Commit();
                waiting.reset();
                // The phone is empty here and "+7 900 1" there, and the published customer is
                // still found: name and address decide.
                const int mine = FindOrAddCounterparty(m_data.IBTransaction1, c.name, c.adres, QString());
                EXPECT_GT(mine, 0);
                if (otherPublishes) {
                    EXPECT_EQ(mine, theirs);
                }
            } else {
                // Called while the other's row is still unpublished. That it returns a number at
                // all shows that a different customer does not wait.
                const int mine = FindOrAddCounterparty(m_data.IBTransaction1, c.name, c.adres, QString());
                EXPECT_GT(mine, 0);
                EXPECT_NE(mine, theirs);
                if (otherPublishes)
                    waiting->Commit();
                waiting.reset();
            }
            m_data.CommitWork();
            // The same customer, published by the other, is found again and stays 1. Two different
            // customers, both published, make 2. When the other gave up, the one added here
            // remains, which is 1 in any case.
            EXPECT_EQ(published(QStringLiteral("select count(*) from spr_pred"))[0][0], otherPublishes && c.refused ? 1 : otherPublishes ? 2 : 1);
            exec(QStringLiteral("delete from spr_pred"));
            m_data.CommitWork();
        }
    }
}

TEST_F(CloudDocWindow, RejectingSendsTheSelectedRequestsAndWantsASelection)
{
    // 502 and 503 have no lines, which does not keep a request from being rejected.
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 1)), request(502, ""), request(503, "")});
    const auto window = open();
    window->GrdDocs->clearSelection();
    window->ADocReject->trigger();
    settle(*window);
    window->ADocLoad->trigger();
    settle(*window);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("Для отклонения документов необхоимо выделить их в списке"),
                                            QStringLiteral("Для загрузки документов необхоимо выделить их в списке")}));
    EXPECT_EQ(m_boxes.shown()[0].caption, u"Обратите внимание");
    EXPECT_TRUE(m_cloud.cancelled.isEmpty());

    // Selected as record 2 and then 0, but the document sent names 501 before 503: the order of
    // the list counts, not that of the selection.
    select(window->GrdDocs, {2, 0});
    m_boxes.queueAnswer(MsgAnswer::No);
    window->ADocReject->trigger();
    settle(*window);
    EXPECT_TRUE(m_cloud.cancelled.isEmpty());
    m_boxes.queueAnswer(MsgAnswer::Yes);
    window->ADocReject->trigger();
    settle(*window);
    ASSERT_EQ(m_cloud.cancelled.size(), 1);
    EXPECT_TRUE(m_cloud.cancelled[0].endsWith(
        "<QXCloud2><DOC_ACC_ZAG id_doc=\"501\"/><DOC_ACC_ZAG id_doc=\"503\"/></QXCloud2>\n"));
}

TEST_F(CloudDocWindow, MalformedAnswersGiveAMessageAndChangeNothing)
{
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 1))});
    m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), WriteMemTable(measuresTable({701})));
    const auto window = open();
    ASSERT_EQ(window->MemDocs->rowCount(), 1);
    ASSERT_EQ(window->MemMeasures->rowCount(), 1);
    // The good bytes are made by writing the loaded table out again. The cases cut them short, add
    // to them or pass them unchanged.
    const QByteArray goodList = window->MemMeasures->table().recordCount() ? WriteMemTable(window->MemMeasures->table()) : QByteArray();
    const struct
    {
        const char *what;
        QByteArray newDocs;
        QByteArray measures;
    } cases[] = {
        {"no XML", "\x01\x02garbage", goodList},
        {"another root", "<Orvanex/>", goodList},
        {"a measurement list cut short", docs({}), goodList.left(goodList.size() - 3)},
        {"a measurement list with bytes after its end", docs({}), goodList + "\x07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        // A case spoils one of the two lists. Where the measurement bytes are the good ones, the
        // request document is the bad one, and that decides which list is refreshed.
        const bool docsBad = c.measures == goodList;
        m_cloud.newDocs = c.newDocs;
        m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), c.measures);
        if (docsBad)
            window->ADocRefresh->trigger();
        else
            window->AMeasureRefresh->trigger();
        settle(*window);
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Ответ облачного сервиса не удалось прочитать")});
        // Both tables keep the row of the first fetch: an answer that cannot be read must not
        // empty the list it was meant for.
        EXPECT_EQ(window->MemDocs->rowCount(), 1);
        EXPECT_EQ(window->MemMeasures->rowCount(), 1);
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 0);
}

TEST_F(CloudDocWindow, MeasurementsGoIntoTheirCrewsOrdersOrNewOnesWithTheirFiles)
{
    ChangeSettings([](TSettings &s) { s.NEW_MEASURE_STATUS = 4; });
    // Department 5 is the default for a measurement that comes with DEPNO 0, as 702 does, so the
    // new order is expected in department 5.
    SetSprConst(m_data.IBTransaction1, QStringLiteral("DEPNO"), u'I', {}, 5, 0, {});
    order(900, 1, 77, QStringLiteral("2026-02-01"));
    exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move, cloud_id_doc, komment) values (900, 1, 701, 'выезд')"));
    m_cloud.info.SetLeaf(QStringLiteral("DOC_ACC_ZAG"), WriteMemTable(measuresTable({701, 702, 704})));
    TBranch &files = m_cloud.info.AddBranch(QStringLiteral("DOC_ACC_FILES"));
    // The list of files is filed under the measurement's number. 702 has no such entry, so its
    // file grid is empty. The size beside it matches the two files: 12 + 3 = 15 KB, and 15 * 1024
    // = 15360.
    files.SetLeaf(QStringLiteral("701"), WriteMemTable(filesTable()));
    files.SetLeaf(QStringLiteral("701_FILES_SIZE"), 15360);
    m_cloud.loaded = TBranch(QStringLiteral("LOAD_MEASUREMENTS"));
    loadedMeasure(m_cloud.loaded, 701, 3);
    loadedMeasure(m_cloud.loaded, 702, 0);
    loadedMeasure(m_cloud.loaded, 703, 0); // not asked for
    // 704 comes back with an error in place of its data. It is reported and left out, and does not
    // stop the other two.
    m_cloud.loaded.AddBranch(QStringLiteral("704")).SetLeaf(QStringLiteral("ERROR_MESSAGE"), QStringLiteral("занят"));

    const auto window = open();
    ASSERT_EQ(window->MemMeasures->rowCount(), 3);
    EXPECT_EQ(m_counts.last(), std::make_pair(3, 0));
    EXPECT_EQ(window->MemFiles->rowCount(), 2) << "the files of the first measurement";
    EXPECT_EQ(window->GrdFiles->gridModel()->cellText(0, 1), u"12 КБ");
    window->GrdMeasures->setCurrentIndex(window->GrdMeasures->indexOfRecord(1));
    EXPECT_EQ(window->MemFiles->rowCount(), 0);
    window->show();
    EXPECT_EQ(window->PageControl->currentWidget(), window->TabMeasures);
    window->PageControl->setCurrentWidget(window->TabMeasures);
    shot(*window, "cloud_doc_measures.png");

    // The refused confirmation first: nothing stays.
    select(window->GrdMeasures, {0, 1, 2});
    // The refusal comes in reply to the confirmation, when 701 and 702 have already been written,
    // so this attempt tests that both are undone.
    m_cloud.acceptError = QStringLiteral("занято");
    m_boxes.queueAnswer(MsgAnswer::Yes);
    window->AMeasureLoad->trigger();
    settle(*window);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("Загрузить выбранные документы?"),
                                            QStringLiteral("Ошибка загрузки документа №704: занят"),
                                            QStringLiteral("Ошибка сервера: LOAD_MEASUREMENTS.занято")}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_zag"))[0][0], 1);
    const QVariantList untouched = rows(QStringLiteral("select komment, status from doc_acc_zag where id_doc = 900"))[0];
    // Order 900 was changed during the attempt. Its comment and status being null again shows that
    // a change to an old order is undone just as a new order is.
    EXPECT_TRUE(untouched[0].isNull());
    EXPECT_TRUE(untouched[1].isNull());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_files"))[0][0], 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from spr_pred"))[0][0], 0);

    m_cloud.acceptError.clear();
    m_cloud.measureRequests.clear();
    m_boxes.clear();
    select(window->GrdMeasures, {0, 1, 2});
    m_boxes.queueAnswer(MsgAnswer::Yes);
    window->AMeasureLoad->trigger();
    settle(*window);
    EXPECT_EQ(m_boxes.texts(), (QStringList{QStringLiteral("Загрузить выбранные документы?"),
                                            QStringLiteral("Ошибка загрузки документа №704: занят"),
                                            QStringLiteral("Документы успешно загружены")}));
    EXPECT_EQ(m_boxes.shown().last().caption, u"Операция завершена");
    // The request named the three; the confirmation the two taken.
    ASSERT_EQ(m_cloud.measureRequests.size(), 2);
    EXPECT_EQ(m_cloud.measureRequests[0].BranchCount(), 3);
    EXPECT_EQ(m_cloud.measureRequests[1].BranchName, u"LOAD_MEASUREMENTS");
    QStringList confirmed;
    for (const TBranch &b : m_cloud.measureRequests[1].BranchesArray)
        confirmed << b.BranchName;
    EXPECT_EQ(confirmed, (QStringList{"701", "702"}));
    EXPECT_EQ(m_cloud.measureRequests[1].LeafValue(QStringLiteral("LOGIN")), CloudClient().Session.user_name);

    // The crew's order: comment and status.
    EXPECT_EQ(published(QStringLiteral("select komment, status from doc_acc_zag where id_doc = 900"))[0],
              (QVariantList{QStringLiteral("замер 701"), 4}));
    // A new order for the customer, in the default department.
    const QList<QVariantList> made = published(QStringLiteral(
        "select z.id_doc, z.depno, z.komment, z.prim, z.status, z.cloud_id_doc, p.name, p.adres, p.phone, p.id_group "
        "from doc_acc_zag z join spr_pred p on p.id_pred = z.id_pred where z.id_doc <> 900"));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0][1], 5);
    EXPECT_EQ(made[0][2].toString(), u"замер 702");
    EXPECT_EQ(made[0][3].toString(), u"Документ получен из облака. Создан на основании замера от 04.03.2026 16:20");
    EXPECT_EQ(made[0][4], 4);
    EXPECT_TRUE(made[0][5].isNull());
    EXPECT_EQ(made[0][6].toString(), u"Петров 702");
    EXPECT_EQ(made[0][7].toString(), u"ул. Лесная, 702");
    EXPECT_EQ(made[0][8].toString(), u"+7 900 702");
    EXPECT_EQ(made[0][9], 0);
    EXPECT_EQ(published(QStringLiteral("select id_doc, id_file, file_name, file_ext, komment, body from doc_acc_files "
                                       "order by id_doc")),
              (QList<QVariantList>{{900, 1, QStringLiteral("1.pdf"), QStringLiteral("PDF"), QStringLiteral("эскиз"),
                                    QByteArray("%PDF-1.4 замер")},
                                   {made[0][0], 1, QStringLiteral("1.pdf"), QStringLiteral("PDF"), QStringLiteral("эскиз"),
                                    QByteArray("%PDF-1.4 замер")}}));
    // The journal hears of the new order alone; order 900 was changed by the same load but is not
    // in the list.
    EXPECT_EQ(m_journal, QList<int>{made[0][0].toInt()});
    EXPECT_EQ(window->ProgressBar->value(), 0);

    // The same customer again is found, not added.
    EXPECT_EQ(FindOrAddCounterparty(m_data.IBTransaction1, QStringLiteral("Петров 702"), QStringLiteral("ул. Лесная, 702"),
                                    QString()),
              rows(QStringLiteral("select id_pred from spr_pred"))[0][0].toInt());
}

TEST_F(CloudDocWindow, TheMainWindowOpensItThroughItsSeam)
{
    m_cloud.newDocs = docs({request(501, line(1, "4-16-4", 600, 800, 1))});
    // The program has to have filled in this hook, since it is the way the main window reaches the
    // cloud window.
    ASSERT_TRUE(m_program->MainHooks().Windows.CloudDoc);
    // The window fetches its lists as it opens; it is looked at once it
    // shows them.
    bool seen = false;
    // A limit of 20 seconds: a window that is still busy by then is closed all the same, so the
    // test comes to an end.
    QElapsedTimer deadline;
    deadline.start();
    QTimer poll;
    poll.setInterval(10);
    // ACloudDocExecute() comes back once the window has closed, so the window can be looked at
    // only from within its event loop. The timer searches the top-level windows for it, checks it
    // and closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TFrmCloudDoc *>(w);
                window && ((window->isVisible() && !window->Busy()) || deadline.hasExpired(20000))) {
                seen = window->isVisible() && window->MemDocs->rowCount() == 1 &&
                       window->PageControl->currentWidget() == window->TabDocs;
                shot(*window, "cloud_doc_from_main.png");
                window->reject();
                poll.stop();
            }
    });
    poll.start();
    TFrmMainBauart &main = m_program->MainWindow();
    main.ACloudDocExecute();
    EXPECT_TRUE(seen);
    // The counts went to the main window's "Заявки".
    EXPECT_EQ(main.ACloudDoc->toolTip(), u"Заявок на стеклопакеты: 1");
}

TEST_F(CloudDocWindow, WithNothingWaitingItOpensOnTheDepartments)
{
    // m_cloud is left as it starts, with empty bytes for the requests and an empty tree for the
    // measurements. The window must take this as nothing waiting and not as an answer it cannot
    // read, so no box appears.
    const auto window = open();
    EXPECT_EQ(m_counts.last(), std::make_pair(0, 0));
    window->show();
    EXPECT_EQ(window->PageControl->currentWidget(), window->Publish.deps);
    EXPECT_EQ(window->PageControl->count(), 5);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

} // namespace
