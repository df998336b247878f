#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/FillingBooks.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QObject>

#include <functional>
#include <memory>

namespace {

// The fillings book's lists and rules with no window: element 2 with one
// line; typical filling 1 with two layers, filling 2 without.
class FillingBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : {
                 "insert into spr_mat (id_mat, art, name) values (1, 'G4', 'Стекло 4')",
                 "insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, name, vid, w_min, w_max) "
                 "values (2, 1, 0, 'Стекло', 1, 0, 10000)",
                 "insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, id_mat, id_color, kol) values (2, 1, 1, 0, 1)",
                 "insert into spr_zapoln_zag (id_zapoln, name) values (1, '4-16-4')",
                 "insert into spr_zapoln_zag (id_zapoln, name) values (2, '4-10-4')",
                 "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 1, 1, 0, 1)",
                 "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 2, 1, 0, 1)"})
            exec(QString::fromUtf8(sql));
        m_elems = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TFillingBooks>(m_data, *m_elems, &m_owner);
        for (TRefBook *b : {m_elems, m_books->ElemCnt, m_books->Zag, m_books->Cnt})
            b->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"spr_mat", "spr_zapoln_elem", "spr_zapoln_elem_spec", "spr_zapoln_zag",
                                  "spr_zapoln_cnt", "spr_pr_sys", "spr_color"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    bool addMaterial(TRefBook &book)
    {
        return book.Add([](Dataset &row) {
            row.setField(QStringLiteral("ID_MAT"), 1);
            row.setField(QStringLiteral("ID_COLOR"), 0);
            return true;
        });
    }

    QObject m_owner;
    TRefBook *m_elems = nullptr;
    std::unique_ptr<TFillingBooks> m_books;
};

} // namespace

// A typical filling that a profile system names stays; otherwise it goes
// with its layers, and layers are numbered within their filling.
TEST_F(FillingBooks, ATypicalFillingGoesOnlyUnusedAndTakesItsLayers)
{
    ASSERT_TRUE(m_books->Zag->Locate(2));
    ASSERT_TRUE(addMaterial(*m_books->Cnt));
    EXPECT_EQ(column(QStringLiteral("select id_zapoln || ':' || id_str from spr_zapoln_cnt order by 1")),
              (QVariantList{QStringLiteral("1:1"), QStringLiteral("1:2"), QStringLiteral("2:1")}));

    exec(QStringLiteral("insert into spr_pr_sys (id_sys, name, id_zapoln) values (1, 'Система', 1)"));
    ASSERT_TRUE(m_books->Zag->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_books->Zag->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));
    exec(QStringLiteral("update spr_pr_sys set id_zapoln = 5"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Zag->Delete());
    EXPECT_EQ(column(QStringLiteral("select id_zapoln || ':' || id_str from spr_zapoln_cnt order by 1")),
              (QVariantList{QStringLiteral("2:1")}));
    ASSERT_TRUE(m_books->Zag->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("4-12-4"));
        return true;
    }));
    // Fillings come from a generator that the suite's other fillings move on.
    EXPECT_GE(m_books->Zag->CurrentKey().toInt(), 6) << "above the key the system still holds";
}

// A deleted element takes the materials it brings along; a new one takes a
// key above every one that element lines still hold.
TEST_F(FillingBooks, ADeletedElementTakesItsLinesAndANewOneInheritsNone)
{
    exec(QStringLiteral("insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, id_mat, id_color, kol) "
                        "values (4, 1, 1, 0, 1)"));
    ASSERT_TRUE(m_elems->Locate(2));
    ASSERT_TRUE(addMaterial(*m_books->ElemCnt));
    EXPECT_EQ(scalar(QStringLiteral("select max(id_str) from spr_zapoln_elem_spec where id_zapoln_elem = 2")), 2);
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_elems->Delete());
    EXPECT_EQ(column(QStringLiteral("select id_zapoln_elem from spr_zapoln_elem_spec")), (QVariantList{4}));
    ASSERT_TRUE(addMaterial(*m_elems));
    EXPECT_EQ(m_elems->CurrentKey(), 5);
    EXPECT_EQ(m_books->ElemCnt->List.rowCount(), 0);
}

// Another workstation deletes the typical filling while a layer is being added
// to it here: the layer is not stored under the gone filling, and the user is told.
TEST_F(FillingBooks, ALayerIsNotAddedToAFillingDeletedElsewhere)
{
    ASSERT_TRUE(m_books->Zag->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->Cnt->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_zapoln_zag where id_zapoln = 2"));
        row.setField(QStringLiteral("ID_MAT"), 1);
        row.setField(QStringLiteral("ID_COLOR"), 0);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_zapoln_cnt where id_zapoln = 2")), 0);
    ASSERT_TRUE(m_books->Zag->Locate(1));
    EXPECT_TRUE(addMaterial(*m_books->Cnt)) << "a filling that is there takes layers as before";
}

// Another workstation deletes the filling element while a line is being
// added to it here: the line is not stored under the gone element.
TEST_F(FillingBooks, AnElementLineIsNotAddedToAnElementDeletedElsewhere)
{
    ASSERT_TRUE(m_elems->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->ElemCnt->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_zapoln_elem where id_zapoln_elem = 2"));
        row.setField(QStringLiteral("ID_MAT"), 1);
        row.setField(QStringLiteral("ID_COLOR"), 0);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_zapoln_elem_spec where id_zapoln_elem = 2")), 1);
}

// Another workstation deletes the material or the colour while an element,
// an element's line or a layer is being stored with it: no row names the
// gone one, a changed row keeps what it had, and the user is told.
TEST_F(FillingBooks, NoRowNamesAMaterialOrColourDeletedElsewhere)
{
    struct Case {
        const char *what;
        std::function<TRefBook &()> book;
        int key; // the row changed; 0: a new row
        int mat;
        int color;
        const char *elsewhere;
        const char *stored;
    };
    const char *matGone = "delete from spr_mat where id_mat = 3";
    const char *colorGone = "delete from spr_color where id_color = 5";
    const QList<Case> cases{
        {"a new element", [this]() -> TRefBook & { return *m_elems; }, 0, 3, 0, matGone,
         "select count(*) from spr_zapoln_elem where id_mat = 3"},
        {"a changed element", [this]() -> TRefBook & { return *m_elems; }, 2, 1, 5, colorGone,
         "select count(*) from spr_zapoln_elem where id_color = 5"},
        {"a new element line", [this]() -> TRefBook & { return *m_books->ElemCnt; }, 0, 3, 0, matGone,
         "select count(*) from spr_zapoln_elem_spec where id_mat = 3"},
        {"a new layer", [this]() -> TRefBook & { return *m_books->Cnt; }, 0, 1, 5, colorGone,
         "select count(*) from spr_zapoln_cnt where id_color = 5"},
        {"a changed layer", [this]() -> TRefBook & { return *m_books->Cnt; }, 2, 3, 0, matGone,
         "select count(*) from spr_zapoln_cnt where id_mat = 3"},
    };
    ASSERT_TRUE(m_elems->Locate(2));
    ASSERT_TRUE(m_books->Zag->Locate(1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update or insert into spr_mat (id_mat, art, name) values (3, 'G6', 'Стекло 6') matching (id_mat)"));
        exec(QStringLiteral("update or insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0) matching (id_color)"));
        TRefBook &book = c.book();
        if (c.key != 0) {
            ASSERT_TRUE(book.Locate(c.key));
        }
        boxes.clear();
        auto edit = [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            row.setField(QStringLiteral("ID_MAT"), c.mat);
            row.setField(QStringLiteral("ID_COLOR"), c.color);
            return true;
        };
        EXPECT_FALSE(c.key != 0 ? book.Modify(edit) : book.Add(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}

// An order names a typical filling in its filling lines and in the products
// it stores, and a filling no system names is deleted without looking there:
// a filling made afterwards, here or on another workstation, never takes that
// number, so the order finds no filling rather than the new one.
TEST_F(FillingBooks, ANewFillingNeverTakesTheNumberOfADeletedOne)
{
    QFile file(TempDatabase::fixturePath(QStringLiteral("window.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray product = file.readAll();
    ASSERT_TRUE(product.contains("id_zapoln=\"2\""));
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "deleted here" : "deleted on another workstation");
        // Every case starts from a generator that no earlier filling moved.
        exec(QStringLiteral("set generator gen_id_zapoln to 0"));
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_zapoln_zag where id_zapoln > 1"));
        exec(QStringLiteral("insert into spr_zapoln_zag (id_zapoln, name) values (2, '4-10-4')"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, typ_izd, name, kol, scheme2) "
                            "values (1, 1, 0, 'Окно', 1, :p)"),
             {{QStringLiteral("p"), product}});
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, typ_izd, name, kol, id_sys) "
                            "values (1, 2, 3, '4-10-4', 1, 2)"));
        m_books->Zag->Refresh();
        if (here) {
            ASSERT_TRUE(m_books->Zag->Locate(2));
            boxes.queueAnswer(MsgAnswer::Yes);
            ASSERT_TRUE(m_books->Zag->Delete());
        } else {
            otherWorkstation(QStringLiteral("delete from spr_zapoln_zag where id_zapoln = 2"));
        }
        ASSERT_TRUE(m_books->Zag->Add([](Dataset &row) {
            row.setField(QStringLiteral("NAME"), QStringLiteral("4-14-4"));
            return true;
        }));
        EXPECT_GT(m_books->Zag->CurrentKey().toInt(), 2);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt c join spr_zapoln_zag z "
                                        "on z.id_zapoln = c.id_sys where c.typ_izd = 3")),
                  0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_zapoln_zag where id_zapoln = 2")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select scheme2 from doc_acc_cnt where id_str = 1")).toByteArray(), product);
    }
}
