/*
 * Checks the two cloud task calls, loading the days with their load and reserving a date, first on
 * their own and then through the crew movement dialog. Rows in the test database supply the order,
 * the service's handler turns each SOAP request back into a TBranch tree in m_request, and a
 * prepared tree goes back as the answer. Both calls return before their answer and report through
 * a callback, so a test must let events run until it has come. The client's session supplies the
 * login and is shared by the process, so TearDown clears it.
 */
#include "cloud/TaskScheduling.h"

#include "app/Program.h"
#include "cloud/Cloud2Client.h"
#include "cloud/TasksClient.h"
#include "core/MsgBox.h"
#include "core/forms/ComboValues.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmEDocMovesBrig.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/core/FrmDataFixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A resource of a day in the service's answer.
void resource(TBranch &day, const QString &name, double reserved, double maximum)
{
    // One resource is a child branch named by its number, holding what is taken and the limit. A
    // limit of 0 stands for an undefined load, as the first test shows.
    TBranch &r = day.AddBranch(name);
    r.SetLeaf(QStringLiteral("RESERVED"), reserved);
    r.SetLeaf(QStringLiteral("MAX"), maximum);
}

// Lists the leaves of this branch only, in its own order; child branches such as RESOURCES do not
// appear.
QStringList leafNames(const TBranch &branch)
{
    QStringList names;
    for (const TLeaf &leaf : branch.LeafsArray)
        names << leaf.LeafName;
    return names;
}

// Order 501 of client 3 with lines of 2 x 1.5 m2 and 1 x 2 m2, and the
// movement kind 1 that is the cloud task 7.
class TaskScheduling : public CloudServerFixture<ConnectedDataModuleTest>
{
protected:
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        // These two values end up in each request: the name as LOGIN, and both, joined by a colon,
        // hashed as PASSWORD.
        CloudClient().Session.user_name = QStringLiteral("79001112233");
        CloudClient().Session.pass = QStringLiteral("secret");
        exec("insert into spr_pred (id_pred, name, adres, phone) values (3, 'Петров', 'Лесная, 5', '+7 900 000')");
        exec("insert into doc_acc_zag (id_doc, depno, docnum, docdate, komment, id_pred, sotr_name, kurs, is_fact, "
             "is_pack, prc_mont, s_not_mont) values (501, 2, 17, '2024-06-03', 'второй этаж', 3, 'ivanov', 1, 0, 0, 0, 0)");
        // With the next line this makes the resources 1, 3 and 5 expected in the requests: one
        // order, 2 + 1 = 3 pieces, and 2 x 1.5 + 1 x 2 = 5 m2.
        exec("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, f_sqrt) values (501, 1, 1, 0, 2, 1, 1.5)");
        exec("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, f_sqrt) values (501, 2, 2, 0, 1, 1, 2)");
        exec("insert into spr_brig_moves (id_move, name, cloud_id_task) values (1, 'Замер', 7)");
    }
    void TearDown() override
    {
        CloudClient().Session = {};
        CloudServerFixture::TearDown();
    }
    void exec(const char *sql)
    {
        fb::Query q(m_data.IBTransaction1, QString::fromUtf8(sql));
        q.execute();
        m_data.CommitWork();
    }
    // Answers every call with `response` and keeps the request tree.
    void answer(const TBranch &response)
    {
        // The response is captured by value, since the handler is called after answer has
        // returned. Each call overwrites m_request, so a test sees the latest one only.
        server->setHandler([this, response](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
            m_request = BranchFromSoap(call.request.child(QStringLiteral("vInput")));
            return BranchToSoap(response, QStringLiteral("return"));
        });
    }
    static QList<double> resources(const TBranch &request)
    {
        // A request without the branch gives an empty list, which differs from the three numbers
        // of an order without lines.
        const TBranch *r = request.FindBranch(QStringLiteral("RESOURCES"));
        if (!r)
            return {};
        return {r->LeafValue(QStringLiteral("1")).toDouble(), r->LeafValue(QStringLiteral("2")).toDouble(),
                r->LeafValue(QStringLiteral("3")).toDouble()};
    }

    // The calls as the dialog makes them, waited for here; each returns
    // before its answer.
    std::optional<QList<TCloudTaskDay>> load(int idDoc)
    {
        // The callback writes to these locals by reference, so the helper must not return before
        // it has run.
        bool ended = false;
        std::optional<QList<TCloudTaskDay>> days;
        LoadTaskResourcesAvailability(m_data.IBTransaction1, idDoc, 7, QDate(2024, 6, 9), QDate(2024, 6, 15), nullptr,
                                      [&](const std::optional<QList<TCloudTaskDay>> &answer) {
                                          days = answer;
                                          ended = true;
                                      });
        // Checked before any events are processed: a callback made from inside the call would
        // already have set the flag.
        EXPECT_FALSE(ended) << "the call returns before its answer";
        EXPECT_TRUE(settled([&] { return ended; }));
        return days;
    }
    int reserve(int idDoc, const QDateTime &date)
    {
        bool ended = false;
        // Neither an id nor the 0 of a failed reservation, so an answer that never came cannot be
        // mistaken for either.
        int id = -1;
        ReserveDateForTask(m_data.IBTransaction1, idDoc, 7, date, nullptr, [&](int answer) {
            id = answer;
            ended = true;
        });
        EXPECT_FALSE(ended) << "the call returns before its answer";
        EXPECT_TRUE(settled([&] { return ended; }));
        return id;
    }

    TBranch m_request;
};

TEST_F(TaskScheduling, TheDaysComeWithTheirLoadForTheOrdersResources)
{
    TBranch response(QStringLiteral("GET_TASK_RESOURCES_AVAILABILITY"));
    TBranch &first = response.AddBranch(QStringLiteral("0"));
    first.SetLeaf(QStringLiteral("DATE"), QDateTime(QDate(2024, 6, 10), QTime(0, 0)));
    resource(first, QStringLiteral("1"), 3, 10);
    // A limit of 0 cannot be shown as a share, so the column reads "Не определено" instead of
    // "4/0".
    resource(first, QStringLiteral("2"), 4, 0);
    resource(first, QStringLiteral("3"), 2.5, 12.75);
    resource(first, QStringLiteral("4"), 1, 1); // no column of ours
    TBranch &second = response.AddBranch(QStringLiteral("1"));
    second.SetLeaf(QStringLiteral("DATE"), QDateTime(QDate(2024, 6, 11), QTime(0, 0)));
    // The other two resources are left out for this day, and their columns stay empty.
    resource(second, QStringLiteral("3"), 0, 0.5);
    answer(response);

    const auto days = load(501);
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), 2);
    // The texts follow the locale's decimal sign. With a comma, 2.5 of 12.75 reads "2,5/12,75",
    // and 0 of 0.5 reads "0/,5", without a zero before the sign.
    const QString dp = QLocale().decimalPoint();
    EXPECT_EQ(days->at(0).date, QDate(2024, 6, 10));
    EXPECT_EQ(days->at(0).docsCnt, u"3/10");
    EXPECT_EQ(days->at(0).conCnt, u"Не определено");
    EXPECT_EQ(days->at(0).conSqr, QStringLiteral("2") + dp + QStringLiteral("5/12") + dp + QStringLiteral("75"));
    EXPECT_EQ(days->at(1).date, QDate(2024, 6, 11));
    EXPECT_EQ(days->at(1).docsCnt, QString());
    EXPECT_EQ(days->at(1).conSqr, QStringLiteral("0/") + dp + QStringLiteral("5"));

    // The quotation marks are part of the SOAPAction header's value.
    EXPECT_EQ(server->calls.last().soapAction, u"\"urn:UQXCloudTasksIntf-IQXCloudTasks#GetTaskResourcesAvailability\"");
    EXPECT_EQ(m_request.BranchName, u"GET_TASK_RESOURCES_AVAILABILITY");
    EXPECT_EQ(leafNames(m_request), (QStringList{"EXE_VERSION", "FROM_DATE", "ID_TASK", "LOGIN", "PASSWORD", "TO_DATE"}));
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("LOGIN")).toString(), u"79001112233");
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("PASSWORD")).toString(),
              TasksPasswordHash(QStringLiteral("79001112233:secret")));
    // The leaf types are checked along with the values, because they travel with the tree; the
    // dates go as plain doubles here, not as date leaves.
    EXPECT_EQ(m_request.FindLeaf(QStringLiteral("ID_TASK"))->LeafType, LeafInt32);
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("ID_TASK")).toInt(), 7);
    EXPECT_EQ(m_request.FindLeaf(QStringLiteral("FROM_DATE"))->LeafType, LeafDouble);
    // Days counted from 30.12.1899, so the range asked for, 9 to 15 June, becomes 45452 to 45458.
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("FROM_DATE")).toDouble(), 45452.0); // 09.06.2024
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("TO_DATE")).toDouble(), 45458.0);
    EXPECT_EQ(m_request.FindBranch(QStringLiteral("RESOURCES"))->FindLeaf(QStringLiteral("2"))->LeafType, LeafDouble);
    EXPECT_EQ(resources(m_request), (QList<double>{1, 3, 5}));

    // An order without lines asks for one order and nothing more.
    load(999);
    EXPECT_EQ(resources(m_request), (QList<double>{1, 0, 0}));
}

TEST_F(TaskScheduling, AReservationSendsTheOrderAndItsClient)
{
    TBranch response(QStringLiteral("RESERVE_DATE_FOR_TASK"));
    response.SetLeaf(QStringLiteral("ID_DOC"), 77);
    answer(response);

    EXPECT_EQ(reserve(501, QDateTime(QDate(2024, 6, 12), QTime(9, 30))), 77);
    EXPECT_EQ(m_request.BranchName, u"RESERVE_DATE_FOR_TASK");
    EXPECT_EQ(leafNames(m_request),
              (QStringList{"CLIENT_ADDRESS", "CLIENT_NAME", "CLIENT_PHONE", "COMMENT", "DATE_PLAN", "DEPNO", "DOCDATE",
                           "DOCNUM", "EXE_VERSION", "ID_TASK", "LOGIN", "PASSWORD"}));
    // 12 June is day 45455, and 09:30 is 9.5 of 24 hours, so the time of day is sent as the
    // fraction.
    EXPECT_DOUBLE_EQ(m_request.LeafValue(QStringLiteral("DATE_PLAN")).toDouble(), 45455.0 + 9.5 / 24);
    EXPECT_EQ(m_request.FindLeaf(QStringLiteral("DATE_PLAN"))->LeafType, LeafDouble);
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("DEPNO")).toInt(), 2);
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("DOCNUM")).toInt(), 17);
    // Unlike DATE_PLAN, the order's own date is sent as a date leaf.
    EXPECT_EQ(m_request.FindLeaf(QStringLiteral("DOCDATE"))->LeafType, LeafDate);
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("DOCDATE")).toDateTime(), QDateTime(QDate(2024, 6, 3), QTime(0, 0)));
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("COMMENT")).toString(), u"второй этаж");
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("CLIENT_NAME")).toString(), u"Петров");
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("CLIENT_ADDRESS")).toString(), u"Лесная, 5");
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("CLIENT_PHONE")).toString(), u"+7 900 000");
    EXPECT_EQ(resources(m_request), (QList<double>{1, 3, 5}));

    // An order that is gone goes without its details.
    EXPECT_EQ(reserve(999, QDateTime(QDate(2024, 6, 12), QTime(9, 30))), 77);
    // The reservation still goes out and its id is still returned; only the leaves read from the
    // order and its client are absent.
    EXPECT_EQ(leafNames(m_request), (QStringList{"DATE_PLAN", "EXE_VERSION", "ID_TASK", "LOGIN", "PASSWORD"}));
}

TEST_F(TaskScheduling, FailuresAreShownAndGiveNothing)
{
    TBranch refusal(QStringLiteral("RESERVE_DATE_FOR_TASK"));
    refusal.SetLeaf(QStringLiteral("ERROR_MESSAGE"), QStringLiteral("Нет свободных бригад"));
    // The answer has both an error and an id, and the error wins: the reservation gives 0, not 5.
    refusal.SetLeaf(QStringLiteral("ID_DOC"), 5);
    answer(refusal);
    // Has to exist before the first failing call, as it records the message boxes that the calls
    // show.
    MsgRecorder box;
    EXPECT_EQ(reserve(501, QDateTime::currentDateTime()), 0);
    // Gets the same refusal. The message takes its prefix from the branch name in the answer,
    // which is why it names the reservation for this call too.
    EXPECT_FALSE(load(501));

    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    EXPECT_EQ(reserve(501, QDateTime::currentDateTime()), 0);
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Fault);
    EXPECT_FALSE(load(501));

    // A dropped connection and a SOAP fault end in the same text, so the four calls leave two
    // refusals followed by two of these.
    const QString unreachable = QStringLiteral("Не удалось связаться с облачным сервисом");
    EXPECT_EQ(box.texts(), (QStringList{QStringLiteral("Ошибка сервера: RESERVE_DATE_FOR_TASK.Нет свободных бригад"),
                                        QStringLiteral("Ошибка сервера: RESERVE_DATE_FOR_TASK.Нет свободных бригад"),
                                        unreachable, unreachable}));
    for (const MsgRequest &shown : box.shown()) {
        EXPECT_EQ(shown.caption, u"Ошибка");
        EXPECT_EQ(shown.icon, MsgIcon::Error);
    }
}

TEST_F(TaskScheduling, TheCrewMovementDialogShowsTheDaysAndReservesTheChosenOne)
{
    TProgram program;
    program.AttachDataModule(m_data);
    program.CloudState().Available = true;
    TBranch days(QStringLiteral("GET_TASK_RESOURCES_AVAILABILITY"));
    // The day less 10 is what is taken, so 11 June shows 1/4 and 13 June 3/4.
    for (int d : {11, 13}) {
        TBranch &day = days.AddBranch(QString::number(d));
        day.SetLeaf(QStringLiteral("DATE"), QDateTime(QDate(2024, 6, d), QTime(0, 0)));
        resource(day, QStringLiteral("1"), d - 10, 4);
    }
    answer(days);

    Dataset rows(m_data.IBTransaction1);
    rows.setSelectSql(QStringLiteral("select * from doc_moves_brig where id_doc = :id_doc"));
    rows.setParam(QStringLiteral("id_doc"), 501);
    rows.open();
    rows.append();
    // The dialog asks for three days either side of this date, and its time of day goes into the
    // reservation later.
    rows.setField(QStringLiteral("FDATE"), QDateTime(QDate(2024, 6, 12), QTime(9, 30)));
    TFrmEDocMovesBrig dialog(m_data, program.MainHooks().CloudTasks, rows, 501);
    SelectComboValue(*dialog.cxDBLookupComboBox1, 1);
    // Called by hand after the value is set; the chosen kind has a cloud task, so the button for
    // the dates must be enabled afterwards.
    dialog.cxDBLookupComboBox1CloseUp();
    ASSERT_TRUE(dialog.btnAssignDate->isEnabled());
    dialog.btnAssignDateClick();
    EXPECT_TRUE(server->calls.isEmpty()) << "the click returns before the call reaches the service";
    ASSERT_TRUE(settled([&] { return !dialog.CloudCallRunning(); }));
    ASSERT_EQ(dialog.GrdDates->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.GrdDates->topLevelItem(1)->text(0), u"13.06.2024");
    EXPECT_EQ(dialog.GrdDates->topLevelItem(1)->text(1), u"3/4");
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("FROM_DATE")).toDouble(), 45452.0) << "three days either side";
    EXPECT_EQ(m_request.LeafValue(QStringLiteral("TO_DATE")).toDouble(), 45458.0);
    if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR")) {
        dialog.show();
        dialog.grab().save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(QStringLiteral("crew_move_days.png")));
    }

    // A failed call keeps the days shown.
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    {
        // Lives for this block only, so just the one message of the failed load is counted.
        MsgRecorder box;
        dialog.btnAssignDateClick();
        ASSERT_TRUE(settled([&] { return !dialog.CloudCallRunning(); }));
        EXPECT_EQ(box.texts().size(), 1);
    }
    EXPECT_EQ(dialog.GrdDates->topLevelItemCount(), 2);

    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    // The day to reserve is the current item of the grid, here 13 June.
    dialog.GrdDates->setCurrentItem(dialog.GrdDates->topLevelItem(1));
    TBranch reservation(QStringLiteral("RESERVE_DATE_FOR_TASK"));
    reservation.SetLeaf(QStringLiteral("ID_DOC"), 88);
    // OK and the load pressed again while the reservation is on its way
    // change nothing: the day is reserved once.
    server->setHandler([&](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        m_request = BranchFromSoap(call.request.child(QStringLiteral("vInput")));
        // Pressed from inside the handler, so the reservation is certain to be under way at this
        // moment.
        dialog.accept();
        dialog.btnAssignDateClick();
        return BranchToSoap(reservation, QStringLiteral("return"));
    });
    // Drops the earlier loads, so the count of 1 at the end covers the reservation alone.
    server->calls.clear();
    // Held by the service: the dialog keeps answering, and OK, Cancel and
    // the load meanwhile change nothing.
    server->hold();
    dialog.accept();
    // Waits until the service has the call in hand, so the presses below meet a running
    // reservation and not one still to be sent.
    ASSERT_TRUE(settled([] { return server->held() == 1; }));
    dialog.accept();
    dialog.reject();
    dialog.btnAssignDateClick();
    // Neither the second OK nor the load has started another call, and Cancel has not ended the
    // first.
    EXPECT_EQ(CloudClient().Running(), 1);
    EXPECT_TRUE(dialog.CloudCallRunning());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    server->release();
    ASSERT_TRUE(settled([&] { return !dialog.CloudCallRunning(); }));
    EXPECT_EQ(server->calls.size(), 1);
    // The dialog is accepted by the answer, not by the click: before the release the result was
    // still something else.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_request.BranchName, u"RESERVE_DATE_FOR_TASK");
    // The day comes from the grid and the time from the row: 13 June is 45456, and 09:30 adds 9.5
    // / 24.
    EXPECT_DOUBLE_EQ(m_request.LeafValue(QStringLiteral("DATE_PLAN")).toDouble(), 45456.0 + 9.5 / 24);
    // The id from the answer is kept in the row being edited, which ties the movement to its cloud
    // task.
    EXPECT_EQ(rows.field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 88);
}

} // namespace
