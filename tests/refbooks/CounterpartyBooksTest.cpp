#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/CounterpartyBooks.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QObject>

#include <memory>

namespace {

// The counterparties book's lists and rules with no window: groups 1 "Юр.
// лица" with sub-group 3 "Дилеры", and 2 "Частные"; one counterparty in each,
// the first with a requisite value.
class CounterpartyBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (1, 0, 'Юр. лица')"));
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (2, 0, 'Частные')"));
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (3, 1, 'Дилеры')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (1, 1, 'ООО Окна')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (2, 2, 'Петров')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (3, 3, 'Дилер')"));
        exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'Директор')"));
        exec(QStringLiteral("insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (1, 1, 'Иванов')"));
        m_preds = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TCounterpartyBooks>(m_data, *m_preds, &m_owner);
        m_preds->Open();
        m_books->Rekv->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        RefBookTest::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < m_preds->List.rowCount(); ++row)
            out << m_preds->List.value(row, QStringLiteral("NAME")).toString();
        return out;
    }
    QStringList groups() const
    {
        QStringList out;
        for (const TPredGroupRow &g : m_books->Groups())
            out << QStringLiteral("%1<%2:%3").arg(g.id_group).arg(g.id_upper).arg(g.name);
        return out;
    }

    QObject m_owner;
    TRefBook *m_preds = nullptr;
    std::unique_ptr<TCounterpartyBooks> m_books;
};

} // namespace

// The group shown chooses the list (its own counterparties, all for the
// root) and the group of a new counterparty.
TEST_F(CounterpartyBooks, TheGroupShownChoosesTheListAndTheNewRowsGroup)
{
    struct Case
    {
        int group;
        QStringList names;
    };
    for (const Case &c : {Case{1, {QStringLiteral("ООО Окна")}}, Case{3, {QStringLiteral("Дилер")}},
                          Case{0, {QStringLiteral("Дилер"), QStringLiteral("ООО Окна"), QStringLiteral("Петров")}}}) {
        m_books->ShowGroup(c.group);
        EXPECT_EQ(m_books->ShownGroup(), c.group);
        EXPECT_EQ(names(), c.names) << "group " << c.group;
    }

    m_books->ShowGroup(2);
    ASSERT_TRUE(m_preds->Add([](Dataset &) { return true; }));
    EXPECT_EQ(scalar(QStringLiteral("select name || '/' || id_group from spr_pred where id_pred = 4")).toString(),
              msg(MsgId::CounterpartyNew) + QStringLiteral("/2"));
    EXPECT_EQ(scalar(QStringLiteral("select s_acc_prc + s_izd_prc + s_aks_prc + s_job_prc from spr_pred where id_pred = 4")),
              0.0);
    EXPECT_EQ(names().size(), 2);
}

// One that an order names stays; a deleted one takes its requisite values,
// the requisite name stays for the others.
TEST_F(CounterpartyBooks, AnOrdersCustomerStaysAndADeletedOneTakesItsValues)
{
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, id_pred) values (1, 1)"));
    ASSERT_TRUE(m_preds->Locate(1));
    EXPECT_FALSE(m_preds->Delete());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::BookItemInUse)});
    exec(QStringLiteral("delete from doc_acc_zag"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_preds->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_value")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_name")), 1);

    // Deleting a requisite takes its name and every value.
    exec(QStringLiteral("insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (2, 1, 'Петрова')"));
    ASSERT_TRUE(m_preds->Locate(2));
    ASSERT_EQ(m_books->Rekv->List.rowCount(), 1);
    m_books->DeleteRequisite();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_name")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_value")), 0);
    EXPECT_EQ(m_books->Rekv->List.rowCount(), 0);
}

// Groups are stored under their parent; a deleted group's sub-groups and
// counterparties move a level up; a group already gone is reported.
TEST_F(CounterpartyBooks, ADeletedGroupsContentsMoveUpALevel)
{
    EXPECT_EQ(m_books->AddGroup(3, QStringLiteral("Опт")), 4);
    m_books->RenameGroup(2, QStringLiteral("Физ. лица"));
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1<0:Юр. лица"), QStringLiteral("2<0:Физ. лица"),
                                     QStringLiteral("3<1:Дилеры"), QStringLiteral("4<3:Опт")}));

    EXPECT_TRUE(m_books->DeleteGroup(3));
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("1<0:Юр. лица"), QStringLiteral("2<0:Физ. лица"),
                                     QStringLiteral("4<1:Опт")}));
    EXPECT_EQ(scalar(QStringLiteral("select id_group from spr_pred where id_pred = 3")), 1);

    otherWorkstation(QStringLiteral("delete from spr_pred_group where id_group = 2"));
    EXPECT_FALSE(m_books->DeleteGroup(2));
    EXPECT_EQ(m_books->AddGroup(0, QStringLiteral("Архив")), 5) << "keys are not given again while in the tree";
}

// Moved out of the group shown, a counterparty leaves the list; shown among
// all, it stays.
TEST_F(CounterpartyBooks, AMovedCounterpartyLeavesTheGroupShown)
{
    ASSERT_TRUE(m_preds->Locate(2));
    EXPECT_TRUE(m_books->MovePred(1));
    EXPECT_EQ(names().size(), 3);
    m_books->ShowGroup(1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("ООО Окна"), QStringLiteral("Петров")}));
    ASSERT_TRUE(m_preds->Locate(2));
    EXPECT_TRUE(m_books->MovePred(3));
    EXPECT_EQ(names(), QStringList{QStringLiteral("ООО Окна")});
    EXPECT_EQ(m_preds->CurrentKey(), 1);
    EXPECT_EQ(column(QStringLiteral("select id_pred || ':' || id_group from spr_pred order by id_pred")),
              (QVariantList{QStringLiteral("1:1"), QStringLiteral("2:3"), QStringLiteral("3:3")}));
}

// Another workstation deletes the counterparty, or the requisite, while a
// requisite is being added or its value changed here: no value is stored
// for a counterparty or a requisite that is gone, and the user is told.
TEST_F(CounterpartyBooks, NoRequisiteValueIsStoredForARowDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        int pred;
        bool add;
        const char *elsewhere;
        const char *stored;
    };
    const QList<Case> cases{
        {"a new requisite of a counterparty", 2, true, "delete from spr_pred where id_pred = 2",
         "select (select count(*) from spr_pred_rekv_value where id_pred = 2) + "
         "(select count(*) from spr_pred_rekv_name where name = 'Телефон') from rdb$database"},
        {"a value of a counterparty", 3, false, "delete from spr_pred where id_pred = 3",
         "select count(*) from spr_pred_rekv_value where id_pred = 3"},
        {"a value of a requisite", 1, false,
         "execute block as begin delete from spr_pred_rekv_value where id_rekv_name = 1; "
         "delete from spr_pred_rekv_name where id_rekv = 1; end",
         "select count(*) from spr_pred_rekv_value where fvalue = 'Сидоров'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_preds->Locate(c.pred));
        boxes.clear();
        const auto edit = [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            if (c.add)
                row.setField(QStringLiteral("NAME"), QStringLiteral("Телефон"));
            row.setField(QStringLiteral("FVALUE"), QStringLiteral("Сидоров"));
            return true;
        };
        EXPECT_FALSE(c.add ? m_books->Rekv->Add(edit) : m_books->Rekv->Locate(1) && m_books->Rekv->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}

// A requisite renamed at another workstation while its value is being
// changed here: nothing is written over the other's name, the user is told,
// and the list shows the name stored.
TEST_F(CounterpartyBooks, ARequisiteRenamedElsewhereIsNotRenamedBack)
{
    ASSERT_TRUE(m_preds->Locate(1));
    ASSERT_TRUE(m_books->Rekv->Locate(1));
    boxes.clear();
    EXPECT_FALSE(m_books->Rekv->Modify([this](Dataset &row) {
        otherWorkstation(QStringLiteral("update spr_pred_rekv_name set name = 'Руководитель' where id_rekv = 1"));
        row.setField(QStringLiteral("FVALUE"), QStringLiteral("Сидоров"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorLockConflict)});
    EXPECT_EQ(scalar(QStringLiteral("select name || ':' || fvalue from spr_pred_rekv_name n join spr_pred_rekv_value v "
                                    "on v.id_rekv_name = n.id_rekv where v.id_pred = 1")),
              QStringLiteral("Руководитель:Иванов"));
    m_books->Rekv->List.reopen();
    ASSERT_TRUE(m_books->Rekv->Locate(1));
    EXPECT_EQ(m_books->Rekv->List.field(QStringLiteral("NAME")).toString().trimmed(), QStringLiteral("Руководитель"));
}

// Another workstation deletes a group (or is deleting it) while a
// counterparty is being moved into it or added to it as the group shown: no
// counterparty names the gone group, and the user is told.
TEST_F(CounterpartyBooks, NoCounterpartyIsStoredInAGroupDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        bool add;
        bool committed;
        MsgId message;
    };
    const QList<Case> cases{
        {"moved into a deleted group", false, true, MsgId::MainRowNotFound},
        {"moved into a group being deleted", false, false, MsgId::DbErrorLockConflict},
        {"added to the deleted group shown", true, true, MsgId::MainRowNotFound},
        {"added to the group shown being deleted", true, false, MsgId::DbErrorLockConflict},
    };
    const QString rows = QStringLiteral("select id_pred || ':' || id_group from spr_pred order by id_pred");
    const QVariantList before = column(rows);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_books->ShowGroup(c.add ? 2 : 0);
        ASSERT_TRUE(m_preds->Locate(c.add ? 2 : 1));
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query(tr, QStringLiteral("delete from spr_pred_group where id_group = 2")).execute();
        if (c.committed)
            tr.commit();
        boxes.clear();
        EXPECT_FALSE(c.add ? m_preds->Add([](Dataset &) { return true; }) : m_books->MovePred(2));
        EXPECT_EQ(boxes.texts(), QStringList{msg(c.message)});
        if (!c.committed)
            tr.rollback();
        EXPECT_EQ(column(rows), before);
        exec(QStringLiteral("update or insert into spr_pred_group (id_group, id_upper, name) values (2, 0, 'Частные') "
                            "matching (id_group)"));
    }
}

// A group is not added under a group another workstation deleted (or is
// deleting) meanwhile, nor is one it deleted renamed: the user is told and
// the groups stay as they are.
TEST_F(CounterpartyBooks, NoGroupIsAddedUnderOrRenamedAfterAGroupDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        bool rename;
        bool committed;
        MsgId message;
    };
    const QList<Case> cases{
        {"added under a deleted group", false, true, MsgId::MainRowNotFound},
        {"added under a group being deleted", false, false, MsgId::DbErrorLockConflict},
        {"a deleted group renamed", true, true, MsgId::MainRowNotFound},
        {"a group being deleted renamed", true, false, MsgId::DbErrorLockConflict},
    };
    const QStringList before = groups();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query(tr, QStringLiteral("delete from spr_pred_group where id_group = 2")).execute();
        if (c.committed)
            tr.commit();
        boxes.clear();
        EXPECT_FALSE(RunBookWrite([&] {
            if (c.rename)
                m_books->RenameGroup(2, QStringLiteral("Физ. лица"));
            else
                m_books->AddGroup(2, QStringLiteral("Опт"));
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(c.message)});
        if (!c.committed)
            tr.rollback();
        exec(QStringLiteral("update or insert into spr_pred_group (id_group, id_upper, name) values (2, 0, 'Частные') "
                            "matching (id_group)"));
        EXPECT_EQ(groups(), before);
    }
}
