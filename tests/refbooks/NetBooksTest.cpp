#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/NetBooks.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QObject>

#include <memory>

namespace {

// The mosquito-net book's lists and rules with no window: kind 1 with line 1
// (two conditions), kind 2 empty; material 1.
class NetBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : {
                 "insert into spr_mat (id_mat, art, name, unit) values (1, 'P1', 'Полотно', 'м2')",
                 "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (1, 'Рамочная', -20, -20)",
                 "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (2, 'Плиссе', 0, 0)",
                 "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, norma, vid_rash) values (1, 1, 1, 1, 3)",
                 "insert into spr_rsh_param_prim values (0, 7, 1, 1, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (0, 7, 1, 1, 2, 1, 11)"})
            exec(QString::fromUtf8(sql));
        m_kinds = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TNetBooks>(m_data, *m_kinds, &m_owner);
        m_kinds->Open();
        m_books->Cnt->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"spr_mat", "spr_mosk_zag", "spr_mosk_cnt", "spr_rsh_param_prim"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    bool addLine()
    {
        return m_books->Cnt->Add([](Dataset &row) {
            row.setField(QStringLiteral("ID_MAT"), 1);
            return true;
        });
    }

    QObject m_owner;
    TRefBook *m_kinds = nullptr;
    std::unique_ptr<TNetBooks> m_books;
};

} // namespace

// A deleted line takes its conditions and leaves its kind; lines are
// numbered within their kind and start with the book's defaults.
TEST_F(NetBooks, LinesAreNumberedPerKindAndADeletedLineTakesItsConditions)
{
    ASSERT_TRUE(m_kinds->Locate(1));
    ASSERT_TRUE(m_books->Cnt->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Cnt->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 7")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mosk_zag")), 2);

    ASSERT_TRUE(addLine());
    ASSERT_TRUE(m_kinds->Locate(2));
    ASSERT_TRUE(addLine());
    ASSERT_TRUE(addLine());
    EXPECT_EQ(column(QStringLiteral("select id_mosk || ':' || id_mosk_str || ':' || vid_rash from spr_mosk_cnt "
                                    "order by id_mosk, id_mosk_str")),
              (QVariantList{QStringLiteral("1:1:100"), QStringLiteral("2:1:100"), QStringLiteral("2:2:100")}));
}

// A deleted kind takes its lines and their conditions; a new kind takes a key
// above every one that lines still hold, so it inherits none of them.
TEST_F(NetBooks, ADeletedKindTakesItsLinesAndANewKindInheritsNoLines)
{
    exec(QStringLiteral("insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, norma, vid_rash) values (5, 1, 1, 1, 3)"));
    ASSERT_TRUE(m_kinds->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_kinds->Delete());
    EXPECT_EQ(column(QStringLiteral("select id_mosk from spr_mosk_cnt")), (QVariantList{5}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 7")), 0);
    ASSERT_TRUE(m_kinds->Add([](Dataset &) { return true; }));
    // Kinds come from a generator that the suite's other kinds move on.
    EXPECT_GE(m_kinds->CurrentKey().toInt(), 6);
    EXPECT_EQ(m_kinds->List.field(QStringLiteral("NAME")), msg(MsgId::MosquitoNet));
    EXPECT_EQ(m_books->Cnt->List.rowCount(), 0);
}

// Another workstation deletes the net kind while a line is being added to it
// here: the line is not stored under the gone kind, and the user is told.
TEST_F(NetBooks, ALineIsNotAddedToANetKindDeletedElsewhere)
{
    ASSERT_TRUE(m_kinds->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->Cnt->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_mosk_zag where id_mosk = 2"));
        row.setField(QStringLiteral("ID_MAT"), 1);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mosk_cnt where id_mosk = 2")), 0);
}

// A product stored in an order names its net kind in its document, and a
// kind is deleted without asking whether products use it: a kind made
// afterwards, here or on another workstation, never takes that number, so
// the stored product finds no kind rather than the new one.
TEST_F(NetBooks, ANewKindNeverTakesTheNumberOfADeletedOne)
{
    QFile file(TempDatabase::fixturePath(QStringLiteral("window.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray product = file.readAll();
    ASSERT_TRUE(product.contains("id_mosk=\"3\""));
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "deleted here" : "deleted on another workstation");
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_mosk_zag where id_mosk > 2"));
        exec(QStringLiteral("insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (3, 'Откатная', 0, 0)"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, scheme2) values (1, 1, 'Окно', 1, :p)"),
             {{QStringLiteral("p"), product}});
        m_kinds->Refresh();
        if (here) {
            ASSERT_TRUE(m_kinds->Locate(3));
            boxes.queueAnswer(MsgAnswer::Yes);
            ASSERT_TRUE(m_kinds->Delete());
        } else {
            otherWorkstation(QStringLiteral("delete from spr_mosk_zag where id_mosk = 3"));
        }
        ASSERT_TRUE(m_kinds->Add([](Dataset &row) {
            row.setField(QStringLiteral("NAME"), QStringLiteral("Плиссе двойная"));
            return true;
        }));
        EXPECT_GT(m_kinds->CurrentKey().toInt(), 3);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mosk_zag where id_mosk = 3")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select scheme2 from doc_acc_cnt")).toByteArray(), product);
    }
}
