#include "core/Messages.h"
#include "core/forms/FrmRefBook.h"
#include "core/forms/RefBook.h"
#include "refbooks/ColorBooks.h"
#include "tests/refbooks/BookRows.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QObject>

#include <functional>
#include <memory>

namespace {

// The colour book's lists and rules with no window: colours 1 to 3; colour
// group 1 with three materials and price groups 1 (code of colour 1) and 2
// (code of colour 2), each pricing every material; colour group 2 empty.
class ColorBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        fill();
    }
    void TearDown() override
    {
        m_books.reset();
        m_owner.reset();
        empty();
        RefBookTest::TearDown();
    }
    void empty()
    {
        for (const char *table : {"spr_color", "spr_color_group1", "spr_color_group2", "spr_color_group3", "spr_mat",
                                  "spr_mat_zena"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }
    // The rows above, and the four lists opened on them at colour group 1.
    void fill()
    {
        for (const char *sql : ColorBookRows)
            exec(QString::fromUtf8(sql));
        m_books.reset();
        m_owner = std::make_unique<QObject>();
        m_colors = new TRefBook(m_data, m_owner.get());
        m_books = std::make_unique<TColorBooks>(m_data, *m_colors, m_owner.get());
        for (TRefBook *b : {m_colors, m_books->Group1, m_books->Group2, m_books->Kod})
            b->Open();
        ASSERT_TRUE(m_books->Group1->Locate(1));
    }
    // Rows of the colour tables as "<table>:<count>", in a fixed order.
    QStringList counts()
    {
        QStringList out;
        for (const char *table : {"spr_color", "spr_color_group1", "spr_color_group2", "spr_color_group3", "spr_mat_zena"})
            out << QStringLiteral("%1:%2").arg(QLatin1String(table), scalar(QStringLiteral("select count(*) from %1")
                                                                                .arg(QLatin1String(table)))
                                                                         .toString());
        return out;
    }

    std::unique_ptr<QObject> m_owner;
    TRefBook *m_colors = nullptr;
    std::unique_ptr<TColorBooks> m_books;
};

} // namespace

// What each deletion takes with it, and nothing more.
TEST_F(ColorBooks, EachDeletionTakesExactlyWhatHangsOnTheDeletedRow)
{
    struct Case
    {
        const char *what;
        std::function<TRefBook *(TColorBooks &, TRefBook &colors)> locate;
        QStringList after;
    };
    const QList<Case> cases = {
        {"a coded colour: its code",
         [](TColorBooks &, TRefBook &colors) { return colors.Locate(2) ? &colors : nullptr; },
         {"spr_color:2", "spr_color_group1:2", "spr_color_group2:2", "spr_color_group3:1", "spr_mat_zena:6"}},
        {"a price group: its prices and codes",
         [](TColorBooks &books, TRefBook &) { return books.Group2->Locate(2) ? books.Group2 : nullptr; },
         {"spr_color:3", "spr_color_group1:2", "spr_color_group2:1", "spr_color_group3:1", "spr_mat_zena:3"}},
        {"an empty colour group: nothing else",
         [](TColorBooks &books, TRefBook &) { return books.Group1->Locate(2) ? books.Group1 : nullptr; },
         {"spr_color:3", "spr_color_group1:1", "spr_color_group2:2", "spr_color_group3:2", "spr_mat_zena:6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        empty();
        fill();
        TRefBook *book = c.locate(*m_books, *m_colors);
        ASSERT_TRUE(book);
        boxes.queueAnswer(MsgAnswer::Yes);
        ASSERT_TRUE(book->Delete());
        EXPECT_EQ(counts(), c.after);
    }
}

// A colour group that materials use stays; once free it goes with its price
// groups, codes and prices, and the next group takes a key above every one
// still held elsewhere.
TEST_F(ColorBooks, AColourGroupGoesOnlyWhenNoMaterialUsesItAndTakesItsPrices)
{
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_books->Group1->Delete());
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::BookItemInUse));
    exec(QStringLiteral("update spr_mat set id_group_color = 0"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Group1->Delete());
    EXPECT_EQ(counts(), (QStringList{"spr_color:3", "spr_color_group1:1", "spr_color_group2:0", "spr_color_group3:0",
                                     "spr_mat_zena:0"}));
    ASSERT_TRUE(m_books->Group1->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Дерево"));
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select id_group from spr_color_group1 where name = 'Дерево'")), 3);
}

// A new price group prices every material of its colour group at zero and
// counts them; in a colour group without materials it prices nothing.
TEST_F(ColorBooks, ANewPriceGroupPricesTheMaterialsOfItsColourGroup)
{
    const auto named = [](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Покраска"));
        return true;
    };
    ASSERT_TRUE(m_books->AddPriceGroup(named));
    EXPECT_EQ(m_books->PricedMaterials(), 3);
    EXPECT_EQ(column(QStringLiteral("select id_mat || ':' || zena from spr_mat_zena where id_group_zena = 3 "
                                    "order by id_mat")),
              (QVariantList{QStringLiteral("1:0.000000000000000"), QStringLiteral("2:0.000000000000000"),
                            QStringLiteral("3:0.000000000000000")}));
    ASSERT_TRUE(m_books->Group1->Locate(2));
    ASSERT_TRUE(m_books->AddPriceGroup(named));
    EXPECT_EQ(m_books->PricedMaterials(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select id_group_zena from spr_color_group2 where id_group = 2")), 1);
}

// Another workstation deletes the empty colour group while a price group is
// being added to it here: nothing is stored under the gone group, and the user is told.
TEST_F(ColorBooks, APriceGroupIsNotAddedToAColourGroupDeletedElsewhere)
{
    ASSERT_TRUE(m_books->Group1->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->Group2->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_color_group1 where id_group = 2"));
        row.setField(QStringLiteral("NAME"), QStringLiteral("Дуб"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color_group2 where id_group = 2")), 0);
}

// Another workstation deletes the price group while a colour code is being
// added to it here: the code is not stored under the gone price group.
TEST_F(ColorBooks, ACodeIsNotAddedToAPriceGroupDeletedElsewhere)
{
    ASSERT_TRUE(m_books->Group2->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->Kod->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_color_group2 where id_group = 1 and id_group_zena = 2"));
        row.setField(QStringLiteral("ID_COLOR"), 3);
        row.setField(QStringLiteral("KOD"), QStringLiteral("RAL"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color_group3 where id_group_zena = 2 and id_color = 3")), 0);
}

// Another workstation deletes the colour while a code is being added with it
// or a code is being changed to it: no code names the gone colour, and a
// changed code keeps the colour it had.
TEST_F(ColorBooks, NoCodeNamesAColourDeletedElsewhere)
{
    struct Case {
        const char *name;
        bool add;
    };
    for (const Case &c : {Case{"a new code", true}, Case{"a changed code", false}}) {
        SCOPED_TRACE(c.name);
        empty();
        fill();
        ASSERT_TRUE(m_books->Group2->Locate(2));
        boxes.clear();
        auto edit = [this](Dataset &row) {
            otherWorkstation(QStringLiteral("delete from spr_color where id_color = 3"));
            row.setField(QStringLiteral("ID_COLOR"), 3);
            row.setField(QStringLiteral("KOD"), QStringLiteral("RAL"));
            return true;
        };
        EXPECT_FALSE(c.add ? m_books->Kod->Add(edit) : m_books->Kod->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color_group3 where id_color = 3")), 0);
        EXPECT_EQ(column(QStringLiteral("select id_color || ':' || kod from spr_color_group3 where id_group_zena = 2")),
                  QVariantList{QStringLiteral("2:D")});
    }
}

// Another workstation deletes a simple colour while a compound colour is
// being made of it or changed to it: no colour is stored made of the gone
// one, and the user is told.
TEST_F(ColorBooks, NoCompoundColourIsMadeOfAColourDeletedElsewhere)
{
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "new" : "changed");
        empty();
        fill();
        exec(QStringLiteral("insert into spr_color (id_color, name, vid, color, id_color_in, id_color_out) "
                            "values (4, 'Белый/Дуб', 1, 0, 1, 2)"));
        m_colors->Refresh();
        ASSERT_TRUE(m_colors->Locate(4));
        boxes.clear();
        auto edit = [this](Dataset &row) {
            otherWorkstation(QStringLiteral("delete from spr_color where id_color = 3"));
            row.setField(QStringLiteral("NAME"), QStringLiteral("Белый/Орех"));
            row.setField(QStringLiteral("VID"), 1);
            row.setField(QStringLiteral("ID_COLOR_IN"), 1);
            row.setField(QStringLiteral("ID_COLOR_OUT"), 3);
            return true;
        };
        EXPECT_FALSE(add ? m_colors->Add(edit) : m_colors->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color where id_color_out = 3")), 0);
    }
}

// Through the list's pane, the code's dialog opens again with what was
// chosen and typed when the colour was deleted elsewhere meanwhile, so that
// another colour can be chosen; cancelling it stores nothing.
TEST_F(ColorBooks, TheCodeDialogOpensAgainWithItsInputWhenItsColourIsGone)
{
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "new" : "changed");
        empty();
        fill();
        ASSERT_TRUE(m_books->Group2->Locate(2));
        TBookPane pane(*m_books->Kod, QStringLiteral("Kod"), false, nullptr);
        pane.EnableActions();
        QList<QVariantMap> shown;
        pane.Edit = [&](Dataset &row, bool isNew) {
            shown << QVariantMap{{QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR"))},
                                 {QStringLiteral("KOD"), row.field(QStringLiteral("KOD"))},
                                 {QStringLiteral("new"), isNew}};
            if (shown.size() > 1)
                return false;
            otherWorkstation(QStringLiteral("delete from spr_color where id_color = 3"));
            row.setField(QStringLiteral("ID_COLOR"), 3);
            row.setField(QStringLiteral("KOD"), QStringLiteral("RAL"));
            return true;
        };
        boxes.clear();
        (add ? pane.AAdd : pane.AMod)->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.at(1).value(QStringLiteral("ID_COLOR")).toInt(), 3);
        EXPECT_EQ(shown.at(1).value(QStringLiteral("KOD")).toString(), QStringLiteral("RAL"));
        EXPECT_EQ(shown.at(1).value(QStringLiteral("new")).toBool(), add);
        EXPECT_EQ(column(QStringLiteral("select id_color || ':' || kod from spr_color_group3 where id_group_zena = 2")),
                  QVariantList{QStringLiteral("2:D")});
    }
}

// A colour's number stays with the rows that name it: an order's line, its
// accessory and a typical filling's layer keep naming the colour after it is deleted
// (deleting a colour asks no usage), here or on another workstation, and a
// colour made afterwards never takes that number, so those rows find no
// colour rather than the new one.
TEST_F(ColorBooks, ANewColourNeverTakesTheNumberOfADeletedOne)
{
    struct Case
    {
        const char *where;
        bool here;
    };
    for (const Case &c : {Case{"deleted here", true}, Case{"deleted on another workstation", false}}) {
        SCOPED_TRACE(c.where);
        empty();
        exec(QStringLiteral("delete from spr_zapoln_cnt"));
        exec(QStringLiteral("delete from doc_acc_zag"));
        fill();
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, id_color) values (1, 1, 'Окно', 1, 3)"));
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_mat, id_color, kol) values (1, 1, 1, 3, 2)"));
        exec(QStringLiteral("insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 1, 2, 3, 1)"));
        if (c.here) {
            ASSERT_TRUE(m_colors->Locate(3));
            boxes.queueAnswer(MsgAnswer::Yes);
            ASSERT_TRUE(m_colors->Delete());
        } else {
            otherWorkstation(QStringLiteral("delete from spr_color where id_color = 3"));
        }
        ASSERT_TRUE(m_colors->Add([](Dataset &row) {
            row.setField(QStringLiteral("NAME"), QStringLiteral("Венге"));
            return true;
        }));
        EXPECT_GT(scalar(QStringLiteral("select id_color from spr_color where name = 'Венге'")).toInt(), 3);
        for (const char *table : {"doc_acc_cnt", "doc_acc_cnt_aks", "spr_zapoln_cnt"})
            EXPECT_EQ(QVariant(column(QStringLiteral("select coalesce(c.name, '-') from %1 r "
                                                     "left join spr_color c on c.id_color = r.id_color")
                                          .arg(QLatin1String(table))))
                          .toStringList(),
                      QStringList{QStringLiteral("-")})
                << table;
    }
    exec(QStringLiteral("delete from spr_zapoln_cnt"));
}
