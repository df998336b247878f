#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/AccessorySetBooks.h"
#include "refbooks/NaborAksCopy.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QObject>

#include <memory>

namespace {

// The accessory-set book's lists and rules with no window: group 1 with set
// 1 (line 1 with two conditions, line 2 with one) and set 2 (no lines);
// group 2 empty.
class AccessorySetBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        // New sets are numbered as on a new database, whatever sets the
        // suite's earlier tests made and deleted.
        exec(QStringLiteral("set generator gen_id_nabor to 0"));
        for (const char *sql : {
                 "insert into aks_nabor_group (id_group, id_upper, name, razmer) values (1, 0, 'Подоконники', 50)",
                 "insert into aks_nabor_group (id_group, id_upper, name, razmer) values (2, 0, 'Отливы', 0)",
                 "insert into aks_nabor_zag (id_nabor, id_group, name, stor_def, s_not) values (1, 1, 'ПВХ', 0, 0)",
                 "insert into aks_nabor_zag (id_nabor, id_group, name, stor_def, s_not) values (2, 1, 'Камень', 0, 0)",
                 "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, kol, alp_min, alp_max) values (1, 1, 0, 2, 0, 360)",
                 "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, kol, alp_min, alp_max) values (1, 2, 0, 3, 0, 90)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 1, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 1, 2, 1, 12)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 2, 1, 1, 11)"})
            exec(QString::fromUtf8(sql));
        m_groups = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TAccessorySetBooks>(m_data, *m_groups, &m_owner);
        for (TRefBook *b : {m_groups, m_books->Zag, m_books->Cnt})
            b->Open();
        ASSERT_TRUE(m_groups->Locate(1));
    }
    void TearDown() override
    {
        m_books.reset();
        exec(QStringLiteral("delete from spr_rsh_param_prim"));
        RefBookTest::TearDown();
    }
    QObject m_owner;
    TRefBook *m_groups = nullptr;
    std::unique_ptr<TAccessorySetBooks> m_books;
};

} // namespace

// A group that holds sets stays; a deleted line takes its conditions, a
// deleted set its lines and all their conditions.
TEST_F(AccessorySetBooks, DeletionsTakeWhatHangsOnTheRowAndAGroupWithSetsStays)
{
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_groups->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));

    ASSERT_TRUE(m_books->Zag->Locate(1));
    ASSERT_TRUE(m_books->Cnt->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Cnt->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 6")), 2);

    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Zag->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim")), 0);
    EXPECT_EQ(column(QStringLiteral("select id_nabor from aks_nabor_zag")), (QVariantList{2}));
}

// Lines are numbered within their set and start with the book's defaults;
// a new set belongs to the current group.
TEST_F(AccessorySetBooks, NewLinesAreNumberedWithinTheirSet)
{
    ASSERT_TRUE(m_books->Zag->Locate(2));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(m_books->Cnt->Add([](Dataset &row) {
            row.setField(QStringLiteral("ID_MAT"), 0);
            return true;
        }));
    EXPECT_EQ(column(QStringLiteral("select id_str || ':' || kol || ':' || alp_max from aks_nabor_cnt where id_nabor = 2 "
                                    "order by id_str")),
              (QVariantList{QStringLiteral("1:1:360"), QStringLiteral("2:1:360")}));
    ASSERT_TRUE(m_groups->Locate(2));
    ASSERT_TRUE(m_books->Zag->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Оцинковка"));
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select id_nabor || ':' || id_group from aks_nabor_zag where name = 'Оцинковка'")),
              QStringLiteral("3:2"));
}

// Another workstation deletes the set while a line is being added to it here:
// the line is not stored where no set would ever show it, and the user is
// told; while the line is being stored the set stays.
TEST_F(AccessorySetBooks, ALineIsNotAddedToASetDeletedElsewhere)
{
    ASSERT_TRUE(m_books->Zag->Locate(2));
    EXPECT_FALSE(m_books->Cnt->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from aks_nabor_zag where id_nabor = 2"));
        row.setField(QStringLiteral("ID_MAT"), 0);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt where id_nabor = 2")), 0);

    ASSERT_TRUE(m_books->Zag->Locate(1));
    boxes.clear();
    fb::Connection other;
    other.attach(s_db->params());
    ASSERT_TRUE(m_books->Cnt->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), 0);
        return true;
    }));
    fb::Transaction tr(other);
    fb::Query del(tr, QStringLiteral("delete from aks_nabor_zag where id_nabor = 1"));
    EXPECT_NO_THROW(del.execute()) << "the lock ends with the line's commit";
    tr.rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt where id_nabor = 1")), 3);
}

// A product stored in an order names its accessories' sets in its document,
// and a set is deleted without asking whether products use it: a set made
// afterwards, in the book or as a copy, after a delete here or on another
// workstation, never takes that number, so the stored product finds no set
// rather than the new one.
TEST_F(AccessorySetBooks, ANewSetNeverTakesTheNumberOfADeletedOne)
{
    QFile file(TempDatabase::fixturePath(QStringLiteral("window.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray product = file.readAll();
    ASSERT_TRUE(product.contains("id_aksnabor=\"1\""));
    product.replace("id_aksnabor=\"1\"", "id_aksnabor=\"3\"");
    struct Case
    {
        const char *what;
        bool copy;
        bool here;
    };
    const Case cases[] = {{"the book, deleted here", false, true},
                          {"the book, deleted on another workstation", false, false},
                          {"a copy, deleted here", true, true},
                          {"a copy, deleted on another workstation", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from aks_nabor_zag where id_nabor > 2"));
        exec(QStringLiteral("insert into aks_nabor_zag (id_nabor, id_group, name, stor_def, s_not) "
                            "values (3, 1, 'Дерево', 0, 0)"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, scheme2) values (1, 1, 'Окно', 1, :p)"),
             {{QStringLiteral("p"), product}});
        m_books->Zag->Refresh();
        if (c.here) {
            ASSERT_TRUE(m_books->Zag->Locate(3));
            boxes.queueAnswer(MsgAnswer::Yes);
            ASSERT_TRUE(m_books->Zag->Delete());
        } else {
            otherWorkstation(QStringLiteral("delete from aks_nabor_zag where id_nabor = 3"));
        }
        if (c.copy) {
            ASSERT_EQ(CopyNabors(m_data, {2}, 1).size(), 1);
        } else {
            m_books->Zag->Refresh();
            ASSERT_TRUE(m_books->Zag->Add([](Dataset &row) {
                row.setField(QStringLiteral("NAME"), QStringLiteral("Мрамор"));
                return true;
            }));
        }
        const QVariantList made = column(QStringLiteral("select id_nabor from aks_nabor_zag where id_nabor > 2"));
        ASSERT_EQ(made.size(), 1);
        EXPECT_GT(made.first().toInt(), 3);
        EXPECT_EQ(scalar(QStringLiteral("select scheme2 from doc_acc_cnt")).toByteArray(), product);
    }
}
