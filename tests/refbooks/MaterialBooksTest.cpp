#include "core/Consts.h"
#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/MaterialBooks.h"
#include "refbooks/PriceListLoad.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QObject>

#include <memory>

namespace {

// The materials book's list and rules with no window: colour group 1 with
// three price groups, 2 with one; material 1 of colour group 1 with two
// prices and a grouping mark.
class MaterialBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        // New materials are numbered as on a new database, whatever
        // materials the suite's earlier tests made and deleted.
        exec(QStringLiteral("set generator gen_id_mat to 0"));
        exec(QStringLiteral("insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб')"));
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (2, 'Алюминий')"));
        for (const char *row : {"(1, 1, 'Белый')", "(1, 2, 'Ламинация')", "(1, 3, 'Окраска')", "(2, 1, 'Серебро')"})
            exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values %1").arg(QString::fromUtf8(row)));
        exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (7, 0, 'Профили', 1)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (1, 'P-100', 'Рама', 1, 7, 1, 'м', 1, 1)"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 1, 10)"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 2, 12)"));
        exec(QStringLiteral("insert into spr_tip_group_mat (id_tip_group, name) values (1, 'Акция')"));
        exec(QStringLiteral("insert into spr_mat_tip (id_mat, id_tip_group) values (1, 1)"));
        m_mats = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TMaterialBooks>(m_data, *m_mats, &m_owner);
        m_books->Group = [] { return 7; };
        m_mats->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"aks_nabor_zag", "spr_mat", "spr_mat_zena", "spr_mat_tip", "spr_mat_group", "spr_tip_group_mat",
                                  "spr_color_group1", "spr_color_group2"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    QStringList prices(int idMat)
    {
        QStringList out;
        for (const QVariant &v : column(QStringLiteral("select id_group_color || '/' || id_group_zena || '=' || "
                                                       "cast(zena as numeric(18, 2)) from spr_mat_zena where id_mat = %1 "
                                                       "order by id_group_color, id_group_zena")
                                            .arg(idMat)))
            out << v.toString();
        return out;
    }
    static std::function<bool(Dataset &)> colorGroup(const QVariant &group, const char *art)
    {
        return [group, art](Dataset &row) {
            row.setField(QStringLiteral("ID_GROUP_COLOR"), group);
            row.setField(QStringLiteral("ART"), QLatin1String(art));
            return true;
        };
    }

    // The base currency of the settings: the rouble.
    const TSettingsScope m_settings{[](TSettings &s) { s.VAL_BASE = 1; }};
    QObject m_owner;
    TRefBook *m_mats = nullptr;
    std::unique_ptr<TMaterialBooks> m_books;
};

} // namespace

// A new material gets the defaults, the group given and a zero price per
// price group of its colour group (none without one).
TEST_F(MaterialBooks, ANewMaterialGetsItsDefaultsAndAZeroPricePerPriceGroup)
{
    struct Case
    {
        QVariant colorGroup;
        QStringList prices;
    };
    const Case cases[] = {{1, {"1/1=0.00", "1/2=0.00", "1/3=0.00"}}, {2, {"2/1=0.00"}}, {QVariant(), {}}};
    int id = 1;
    for (const Case &c : cases) {
        ASSERT_TRUE(m_mats->Add(colorGroup(c.colorGroup, "NEW")));
        ++id;
        EXPECT_EQ(prices(id), c.prices) << "colour group " << c.colorGroup.toInt();
    }
    EXPECT_EQ(scalar(QStringLiteral("select name || '|' || tip_mat || '|' || is_mont || '|' || id_val || '|' || id_group "
                                    "from spr_mat where id_mat = 2"))
                  .toString(),
              msg(MsgId::MaterialsNewObject) + QStringLiteral("|1|L|1|7"));
}

// Prices stay while the colour group does; another one renews them.
TEST_F(MaterialBooks, AnotherColourGroupRenewsThePrices)
{
    ASSERT_TRUE(m_mats->Locate(1));
    m_books->NoteColorGroup(m_mats->List);
    ASSERT_TRUE(m_mats->Modify(colorGroup(1, "P-101")));
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=12.00"}));

    m_books->NoteColorGroup(m_mats->List);
    ASSERT_TRUE(m_mats->Modify(colorGroup(2, "P-101")));
    EXPECT_EQ(prices(1), QStringList{"2/1=0.00"});
}

// A copy takes the marks, the prices while it keeps the colour group, and
// is not taken for a copy once stored.
TEST_F(MaterialBooks, ACopyTakesThePricesOnlyInTheSameColourGroup)
{
    ASSERT_TRUE(m_mats->Locate(1));
    ASSERT_TRUE(m_books->Duplicate([](Dataset &row) {
        EXPECT_EQ(row.field(QStringLiteral("ART")), QStringLiteral("P-100"));
        row.setField(QStringLiteral("ART"), QStringLiteral("P-100/2"));
        return true;
    }));
    EXPECT_EQ(prices(2), (QStringList{"1/1=10.00", "1/2=12.00"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip where id_mat = 2")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from spr_mat where id_mat = 2")), QStringLiteral("Рама"));

    ASSERT_TRUE(m_mats->Locate(1));
    ASSERT_TRUE(m_books->Duplicate(colorGroup(2, "P-100/3")));
    EXPECT_EQ(prices(3), QStringList{"2/1=0.00"});

    ASSERT_TRUE(m_mats->Add(colorGroup(1, "NEW")));
    EXPECT_EQ(scalar(QStringLiteral("select name from spr_mat where id_mat = 4")), msg(MsgId::MaterialsNewObject));
    EXPECT_EQ(prices(4), (QStringList{"1/1=0.00", "1/2=0.00", "1/3=0.00"}));
}

// A price is stored into its row; a material in use stays when the others
// go with their prices and marks.
TEST_F(MaterialBooks, PricesAreSetAndOnlyUnusedMaterialsGo)
{
    exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                        "values (2, 'P-200', 'Створка', 1, 7, 0, 'м', 1, 1)"));
    ASSERT_TRUE(m_mats->Locate(1));
    m_books->Zena->open();
    ASSERT_EQ(m_books->Zena->rowCount(), 2);
    EXPECT_FALSE(m_mats->Changed());
    m_books->SetPrice(1, 14.5);
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=14.50"}));
    EXPECT_EQ(m_books->Zena->currentRow(), 1);
    EXPECT_TRUE(m_mats->Changed());

    exec(QStringLiteral("insert into aks_nabor_zag (id_nabor, id_mat) values (1, 2)"));
    EXPECT_EQ(m_books->Delete({1, 2}), QList<int>{2});
    EXPECT_EQ(column(QStringLiteral("select id_mat from spr_mat")), QVariantList{2});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_zena")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip")), 0);
}

// Two workstations change one price. A price is written only over the price
// the writer's list showed: the one whose list is older is told the price
// stored now, its list shows it, and nothing is written; then it may write
// over it. A price row gone meanwhile is not made again.
TEST_F(MaterialBooks, APriceChangedOnAnotherWorkstationIsNotWrittenOver)
{
    TFrmData other;
    other.Connection = m_data.Connection;
    ASSERT_EQ(other.ConnectBasa(), TFrmData::ConnectOk);
    other.Rights.fill(true);
    QObject otherOwner;
    auto *otherMats = new TRefBook(other, &otherOwner);
    TMaterialBooks otherBooks(other, *otherMats, &otherOwner);
    otherMats->Open();
    for (TMaterialBooks *books : {m_books.get(), &otherBooks}) {
        ASSERT_TRUE(books->Mats.Locate(1));
        books->Zena->open();
        ASSERT_EQ(books->Zena->value(0, QStringLiteral("ZENA")), 10.0) << "both lists show 10";
    }

    using Outcome = TPriceWrite::Outcome;
    EXPECT_EQ(otherBooks.SetPrice(0, 100).outcome, Outcome::Written);
    EXPECT_EQ(prices(1), (QStringList{"1/1=100.00", "1/2=12.00"}));

    const TPriceWrite late = m_books->SetPrice(0, 200);
    EXPECT_EQ(late.outcome, Outcome::Changed);
    EXPECT_EQ(late.stored, 100.0) << "the price stored now";
    EXPECT_EQ(prices(1), (QStringList{"1/1=100.00", "1/2=12.00"})) << "the other's price stays";
    EXPECT_EQ(m_books->Zena->value(0, QStringLiteral("ZENA")), 100.0) << "the list shows the price stored";
    EXPECT_EQ(m_books->Zena->currentRow(), 0);
    EXPECT_FALSE(m_mats->Changed());

    EXPECT_EQ(m_books->SetPrice(0, 200).outcome, Outcome::Written);
    EXPECT_EQ(prices(1), (QStringList{"1/1=200.00", "1/2=12.00"})) << "written over the price it has seen";
    EXPECT_TRUE(m_mats->Changed());
    EXPECT_EQ(otherBooks.SetPrice(0, 300).stored, 200.0);
    EXPECT_EQ(prices(1), (QStringList{"1/1=200.00", "1/2=12.00"}));

    exec(QStringLiteral("delete from spr_mat_zena where id_mat = 1 and id_group_zena = 2"));
    EXPECT_EQ(otherBooks.SetPrice(1, 5).outcome, Outcome::Deleted);
    EXPECT_EQ(prices(1), QStringList{"1/1=200.00"});
    EXPECT_TRUE(boxes.texts().isEmpty()) << "the rules tell the window, which tells the user";
    EXPECT_EQ(otherBooks.Zena->rowCount(), 1);
}

// Another workstation deletes the material group while a new material (or a
// copy) is being added to it here: the material is not stored under the
// gone group, and the user is told. A material of no group needs none.
TEST_F(MaterialBooks, AMaterialIsNotAddedToAGroupDeletedElsewhere)
{
    const QString deleteGroup = QStringLiteral("execute block as begin update spr_mat set id_group = 0 where id_group = 7; "
                                               "delete from spr_mat_group where id_group = 7; end");
    struct Case
    {
        const char *what;
        bool copy;
    };
    for (const Case c : {Case{"a new material", false}, Case{"a copy", true}}) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update or insert into spr_mat_group (id_group, id_upper, name, prc_unit) "
                            "values (7, 0, 'Профили', 1) matching (id_group)"));
        exec(QStringLiteral("update spr_mat set id_group = 7 where id_mat = 1"));
        m_mats->Refresh();
        ASSERT_TRUE(m_mats->Locate(1));
        boxes.clear();
        const auto edit = [&](Dataset &row) {
            otherWorkstation(deleteGroup);
            row.setField(QStringLiteral("ART"), QStringLiteral("N-1"));
            return true;
        };
        EXPECT_FALSE(c.copy ? bool(m_books->Duplicate(edit)) : m_mats->Add(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat")), 1);
    }

    m_books->Group = [] { return 0; };
    boxes.clear();
    EXPECT_TRUE(m_mats->Add([](Dataset &row) {
        row.setField(QStringLiteral("ART"), QStringLiteral("N-2"));
        return true;
    }));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Another workstation deletes the colour group chosen for a new material, or
// for a material that moves to it: the material is not stored with a colour
// group that has no price groups, and the user is told.
TEST_F(MaterialBooks, AMaterialIsNotGivenAColourGroupDeletedElsewhere)
{
    const QString deleteColourGroup = QStringLiteral(
        "execute block as begin delete from spr_color_group2 where id_group = 2; "
        "delete from spr_color_group1 where id_group = 2; end");
    const QString restore = QStringLiteral(
        "execute block as begin insert into spr_color_group1 (id_group, name) values (2, 'Алюминий'); "
        "insert into spr_color_group2 (id_group, id_group_zena, name) values (2, 1, 'Серебро'); end");
    ASSERT_TRUE(m_mats->Locate(1));
    boxes.clear();
    EXPECT_FALSE(m_mats->Add([&](Dataset &row) {
        otherWorkstation(deleteColourGroup);
        return colorGroup(2, "N-1")(row);
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat")), 1);

    exec(restore);
    ASSERT_TRUE(m_mats->Locate(1));
    boxes.clear();
    m_books->NoteColorGroup(m_mats->List);
    EXPECT_FALSE(m_mats->Modify([&](Dataset &row) {
        otherWorkstation(deleteColourGroup);
        row.setField(QStringLiteral("ID_GROUP_COLOR"), 2);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select id_group_color from spr_mat where id_mat = 1")), 1);
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=12.00"})) << "the prices stay";
}

// Another workstation deletes the supplier chosen in a material's dialog:
// the material is not stored with the gone supplier.
TEST_F(MaterialBooks, AMaterialIsNotGivenASupplierDeletedElsewhere)
{
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (7, 'Поставщик')"));
    boxes.clear();
    EXPECT_FALSE(m_mats->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_pred where id_pred = 7"));
        row.setField(QStringLiteral("ID_PRED"), 7);
        return colorGroup(1, "N-1")(row);
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat")), 1);
}

// The same for a currency chosen in the dialog, for a new material and for
// a changed one: the material keeps the currency it had.
TEST_F(MaterialBooks, AMaterialIsNotGivenACurrencyDeletedElsewhere)
{
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "new" : "changed");
        exec(QStringLiteral("update or insert into spr_val (id_val, name, short_name) values (2, 'Евро', 'евро') "
                            "matching (id_val)"));
        ASSERT_TRUE(m_mats->Locate(1));
        boxes.clear();
        auto edit = [this](Dataset &row) {
            otherWorkstation(QStringLiteral("delete from spr_val where id_val = 2"));
            row.setField(QStringLiteral("ID_VAL"), 2);
            return colorGroup(1, "N-1")(row);
        };
        EXPECT_FALSE(add ? m_mats->Add(edit) : m_mats->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(column(QStringLiteral("select id_mat || ':' || id_val from spr_mat")), QVariantList{QStringLiteral("1:1")});
    }
}

// Products stored in orders and typical constructions name their materials
// in their documents, where the usage test before a delete does not look. A
// material made afterwards by any path that numbers materials (the book, a
// copy, the price-list load), after a delete here or on another workstation,
// never takes the deleted number, so the stored product finds no material
// rather than the new one.
TEST_F(MaterialBooks, ANewMaterialNeverTakesTheNumberOfADeletedOne)
{
    QFile file(TempDatabase::fixturePath(QStringLiteral("window.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray product = file.readAll();
    ASSERT_TRUE(product.contains("id_mat=\"203\""));
    enum class Path { Book, Copy, PriceList };
    struct Case
    {
        const char *what;
        Path path;
        bool here;
    };
    const Case cases[] = {
        {"the book, deleted here", Path::Book, true},
        {"the book, deleted on another workstation", Path::Book, false},
        {"a copy, deleted here", Path::Copy, true},
        {"a copy, deleted on another workstation", Path::Copy, false},
        {"the price list, deleted here", Path::PriceList, true},
        {"the price list, deleted on another workstation", Path::PriceList, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_tip_bauart"));
        for (const char *table : {"spr_mat_zena", "spr_mat_tip", "spr_mat"})
            exec(QStringLiteral("delete from %1 where id_mat > 1").arg(QLatin1String(table)));
        for (const int id : {202, 203})
            exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, "
                                "id_val) values (%1, 'A-%1', 'Штапик', 1, 7, 1, 'м', 1, 1)")
                     .arg(id));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, scheme2) values (1, 1, 'Окно', 1, :p)"),
             {{QStringLiteral("p"), product}});
        exec(QStringLiteral("insert into spr_tip_bauart (id_bauart, name, body) values (1, 'Окно', :p)"),
             {{QStringLiteral("p"), product}});
        m_mats->Refresh();
        if (c.here)
            ASSERT_EQ(m_books->Delete({203}), QList<int>{}) << "no row names it";
        else
            otherWorkstation(QStringLiteral("delete from spr_mat where id_mat = 203"));
        m_mats->Refresh();
        switch (c.path) {
        case Path::Book:
            ASSERT_TRUE(m_mats->Add(colorGroup(1, "N-1")));
            break;
        case Path::Copy:
            ASSERT_TRUE(m_mats->Locate(1));
            ASSERT_TRUE(m_books->Duplicate(colorGroup(1, "N-1")));
            break;
        case Path::PriceList: {
            const TPricePlan plan = PlanPriceLoad(
                m_data.IBTransaction1,
                {TQXPriceMat{QStringLiteral("N-1"), QStringLiteral("Штапик"), QStringLiteral("Белый"), QStringLiteral("м"), 1,
                             QStringLiteral("руб"), 5}});
            TPriceLoadOptions options;
            options.loadNew = true;
            options.idGroup = 7;
            options.idGroupColor = 1;
            options.idVal = 1;
            ASSERT_EQ(ApplyPriceLoad(m_data.IBTransaction1, plan.lines, options).created, 1);
            break;
        }
        }
        const QVariantList made = column(QStringLiteral("select id_mat from spr_mat where art = 'N-1'"));
        ASSERT_EQ(made.size(), 1);
        EXPECT_GT(made.first().toInt(), 203);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where id_mat = 203")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("select scheme2 from doc_acc_cnt")).toByteArray(), product);
        EXPECT_EQ(scalar(QStringLiteral("select body from spr_tip_bauart")).toByteArray(), product);
    }
}
