/*
 * Checks the functions that fill combo boxes, radio groups and a check list with captions and the
 * values behind them. Lists with fixed contents are compared with literal items. Lists read from
 * the database run in a transaction of their own for each test, on a schema created once for the
 * suite, so a test inserts the rows it expects to see and they vanish at its end. Combo boxes are
 * read back as ComboItems, which lets one comparison cover order, captions and values together.
 */
#include "core/forms/ValueLists.h"

#include "core/Messages.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/RadioGroup.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include <functional>
#include <memory>

namespace {

// Reads the rows back in their order as pairs of caption and value. A row that was given no data
// yields an invalid QVariant as its value.
ComboItems comboItems(const QComboBox &combo)
{
    ComboItems items;
    for (int i = 0; i < combo.count(); ++i)
        items.append({combo.itemText(i), combo.itemData(i)});
    return items;
}

// Text for failure messages, value before caption: the yes and no list reads "1: Да; 0: Нет".
QString describe(const ComboItems &items)
{
    QStringList parts;
    for (const ComboItem &item : items)
        parts.append(item.value.toString() + QStringLiteral(": ") + item.caption);
    return parts.join(QStringLiteral("; "));
}

// The order of the items is part of what is checked, and so are the values, which do not simply
// count up: the last material kind is 100 after 8.
TEST(ValueLists, FixedListsHoldTheirItems)
{
    const struct
    {
        const char *filler;
        std::function<void(ComboItems &)> fill;
        ComboItems expected;
    } cases[] = {
        {"FillFurnVidRshCombo", FillFurnVidRshCombo, {{QString(), 0}, {QStringLiteral("На створку"), 1}, {QStringLiteral("На раму"), -1}}},
        {"FillEventVidCombo",
         FillEventVidCombo,
         {{QStringLiteral("Изделия. После сохранения изделия"), 101},
          {QStringLiteral("Аксессуары. Добавление комплекта"), 201},
          {QStringLiteral("Счета. Перед рассчетом стоимости"), 301}}},
        {"FillTypIzdCombo",
         FillTypIzdCombo,
         {{QStringLiteral("Для всех"), -1}, {QStringLiteral("Изделия"), 0}, {QStringLiteral("Москитные сетки"), 2}, {QStringLiteral("Заполнения"), 3}}},
        {"FillTipRazmerCombo", FillTipRazmerCombo, {{QStringLiteral("Штуки"), 0}, {QStringLiteral("Длина"), 1}, {QStringLiteral("Площадь"), 2}}},
        {"FillYesNoCombo", FillYesNoCombo, {{QStringLiteral("Да"), 1}, {QStringLiteral("Нет"), 0}}},
        {"FillTipMatCombo",
         FillTipMatCombo,
         {{QStringLiteral("Профиль"), 1},
          {QStringLiteral("Армирование"), 2},
          {QStringLiteral("Листовой материал"), 3},
          {QStringLiteral("Уплотнение"), 4},
          {QStringLiteral("Аксессуар"), 5},
          {QStringLiteral("Крепеж, монтаж"), 6},
          {QStringLiteral("Фурнитура"), 7},
          {QStringLiteral("Работа"), 8},
          {QStringLiteral("Прочее"), 100}}},
    };
    for (const auto &c : cases) {
        // The leftover item shows that a filler replaces the list: one that only appended would
        // leave "old" in front and fail the comparison.
        ComboItems items{{QStringLiteral("old"), 99}};
        c.fill(items);
        EXPECT_EQ(items, c.expected) << c.filler << ": " << qPrintable(describe(items));
    }

    QListWidget list;
    list.addItem(QStringLiteral("old"));
    FillTipMatCheckList(list);
    // Nine rows, as many as FillTipMatCombo gives above; the leftover row is gone here too. The
    // first and the last caption stand for the rest.
    ASSERT_EQ(list.count(), 9);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Профиль"));
    EXPECT_EQ(list.item(8)->text(), QStringLiteral("Прочее"));
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->checkState(), Qt::Unchecked);
}

// Three ways of filling a group are told apart here: replacing captions and values, replacing
// captions while the values stay, and renaming only as many items as the group already has.
TEST(ValueLists, RadioGroupsTakeItemsOrCaptions)
{
    RadioGroup group;
    // The values here are letters, not numbers, so they are compared as strings.
    FillComplOrderRadio(group);
    EXPECT_EQ(group.items(), (ComboItems{{QStringLiteral("Не учитывать"), QStringLiteral("F")},
                                         {QStringLiteral("На заказ"), QStringLiteral("T")},
                                         {QStringLiteral("На изделие"), QStringLiteral("L")}}));
    // The same group is filled again, so the three items with letters must give way completely to
    // the numbered ones.
    FillTipRazmerRadio(group);
    EXPECT_EQ(group.items(), (ComboItems{{QStringLiteral("Штуки"), 0}, {QStringLiteral("Длина"), 1}, {QStringLiteral("Площадь"), 2}}));

    // The data-aware group keeps its values and its choice.
    group.setItems({{QStringLiteral("a"), 10}, {QStringLiteral("b"), 20}});
    // The second item, value 20, is chosen so that the check below can show the choice outliving
    // the new captions.
    group.setItemIndex(1);
    FillTipRazmerDBRadio(group);
    // Three captions meet two values: 10 and 20 stay with the first two items, and the third item,
    // which had no value before, gets an invalid one.
    EXPECT_EQ(group.items(), (ComboItems{{QStringLiteral("Штуки"), 10}, {QStringLiteral("Длина"), 20}, {QStringLiteral("Площадь"), QVariant()}}));
    EXPECT_EQ(group.itemIndex(), 1);

    // Caption setters name the existing items only.
    const auto captions = [](RadioGroup &g) {
        QStringList list;
        for (const ComboItem &item : g.items())
            list.append(item.caption);
        return list;
    };
    // Nine items for a setter with eight captions: the ninth has to keep its "x".
    group.setItems(ComboItems(9, {QStringLiteral("x"), 0}));
    SetVidProfilCaptions(group);
    EXPECT_EQ(captions(group), (QStringList{QStringLiteral("Рама"), QStringLiteral("Створка"), QStringLiteral("Импост"),
                                            QStringLiteral("Штульп"), QStringLiteral("Штапик"), QStringLiteral("Дистанционная рамка"),
                                            QStringLiteral("Москитный профиль"), QStringLiteral("Для раскладки"), QStringLiteral("x")}));
    SetVidAccCaptions(group);
    // The captions set just before are overwritten in place; only the eight that this setter names
    // are compared.
    EXPECT_EQ(captions(group).mid(0, 8),
              (QStringList{QStringLiteral("Подоконник"), QStringLiteral("Отлив"), QStringLiteral("Откос внутренний"),
                           QStringLiteral("Откос наружный"), QStringLiteral("Белая линия"), QStringLiteral("Стартовый профиль"),
                           QStringLiteral("Прочее"), QStringLiteral("Для раскладки")}));
    // Three items for a setter with five captions: it must stop at the third and add none.
    group.setItems(ComboItems(3, {QStringLiteral("x"), 0}));
    SetMatSquareCaptions(group);
    EXPECT_EQ(captions(group), (QStringList{QStringLiteral("Стекло"), QStringLiteral("Сэндвич"), QStringLiteral("Москитная сетка")}));
    // With five items the same setter reaches its last two captions, which had no item to go to
    // above.
    group.setItems(ComboItems(5, {QStringLiteral("x"), 0}));
    SetMatSquareCaptions(group);
    EXPECT_EQ(captions(group).mid(3), (QStringList{QStringLiteral("Тонировочная плёнка"), QStringLiteral("Прочее")}));
}

// The captions are looked up when the list is filled, so a text changed before the call shows up
// in the items.
TEST(ValueLists, CaptionsFollowTheTranslation)
{
    ASSERT_TRUE(Messages::setText(MsgId::Yes, QStringLiteral("Ja")));
    ComboItems items;
    FillYesNoCombo(items);
    // The texts are shared by the whole process, so the default goes back at once; otherwise later
    // tests that expect "Да" would read "Ja".
    Messages::setText(MsgId::Yes, Messages::defaultText(MsgId::Yes));
    EXPECT_EQ(items.at(0), (ComboItem{QStringLiteral("Ja"), 1}));
}

// The lists read from the database: one database created from the program's
// script for the suite, every test's rows rolled back at its end.
class ValueListsDb : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TempDatabase(TempDatabase::basaScript()); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // Each test gets a transaction of its own on the shared connection. Fillers and inserts must
    // both use it, since the rows are never committed.
    void SetUp() override { m_tr = std::make_unique<fb::Transaction>(s_db->connection()); }
    void TearDown() override
    {
        // The rollback keeps the tests apart: priceColours inserts the same ids in four of them,
        // and each has to find the tables without the rows of another. A transaction that has
        // already ended is left alone.
        if (m_tr->isActive())
            m_tr->rollback();
    }

    // Runs one statement in the test's transaction. The values are bound by position to parameters
    // named p0, p1 and so on, so the SQL must use exactly these names.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        fb::Query q(*m_tr, sql);
        for (int i = 0; i < values.size(); ++i)
            q.setParam(QStringLiteral("p%1").arg(i), values.at(i));
        q.execute();
        if (q.isSelect())
            q.next(); // a select runs its functions as it fetches
    }

    // Colours 1 "белый" and 2 "коричневый" priced for material 10 through two
    // price groups (white in both); material 11 priced in white only.
    void priceColours()
    {
        exec(QStringLiteral("insert into spr_color (id_color, name) values (1, 'белый')"));
        exec(QStringLiteral("insert into spr_color (id_color, name) values (2, 'коричневый')"));
        // Golden oak belongs to no price group, so a list built from prices leaves it out; only a
        // system's profiles can bring it in.
        exec(QStringLiteral("insert into spr_color (id_color, name) values (3, 'золотой дуб')"));
        // Price group 1 holds white, price group 2 holds white and brown. Material 10 has a price
        // in both, so a plain join would give the colours 1, 1 and 2, and the fillers have to drop
        // the repeated white.
        exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 1)"));
        exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 2, 1)"));
        exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 2, 2)"));
        // The articles run against the ids, A-2 for 10 and A-1 for 11, so sorting by article and
        // sorting by id give different lists.
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name) values (10, 'A-2', 'Рама')"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name) values (11, 'A-1', 'Створка')"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (10, 1, 1, 100)"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (10, 1, 2, 120)"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (11, 1, 1, 80)"));
    }

    // Names of the special colours, as the data module gives them on connecting.
    void nameSpecialColours()
    {
        // The names are stored under QX_COLOR-1 and QX_COLOR-2. Session variables belong to the
        // connection and not to the transaction, so the rollback after a test does not remove
        // them.
        for (const auto &[id, name] : {std::pair{-1, QStringLiteral("Как цвет изделия изнутри")},
                                       std::pair{-2, QStringLiteral("Как цвет изделия снаружи")}})
            exec(QStringLiteral("select rdb$set_context('USER_SESSION', :p0, :p1) from rdb$database"),
                 {QStringLiteral("QX_COLOR%1").arg(id), name});
    }

    // Owned by the suite: created before its first test, deleted after its last, and null outside
    // that time.
    static TempDatabase *s_db;
    std::unique_ptr<fb::Transaction> m_tr;
};

TempDatabase *ValueListsDb::s_db = nullptr;

// What the three fillers of completion kinds give when the table has no kind to offer.
const ComboItems kFixedCompletionKinds{{QStringLiteral("Монтаж"), 0},
                                       {QStringLiteral("Доставка"), 1},
                                       {QStringLiteral("Самовывоз"), 2},
                                       {QStringLiteral("Прочее"), 3}};

// House types and completion kinds share one table and are told apart by the column vid. Rows with
// 0 or null there leave the fixed kinds in place, while a row with 1 replaces them.
TEST_F(ValueListsDb, CompletionKindsFallBackToTheFixedKinds)
{
    exec(QStringLiteral("insert into spr_tip_doms (id_tip, name, vid) values (1, 'Панельный', 0)"));
    exec(QStringLiteral("insert into spr_tip_doms (id_tip, name, vid) values (2, 'Кирпичный', null)"));
    // The same list goes through three fillers, two for combo boxes and one for plain items, and
    // they have to agree.
    QComboBox image, data;
    ComboItems items;
    FillVidGotImageCombo(*m_tr, image);
    FillVidGotDBCombo(*m_tr, data);
    FillVidGotCombo(*m_tr, items);
    EXPECT_EQ(comboItems(image), kFixedCompletionKinds);
    EXPECT_EQ(comboItems(data), kFixedCompletionKinds);
    EXPECT_EQ(items, kFixedCompletionKinds);

    // A single row is enough to displace all four fixed kinds; its own id, 7, becomes the value.
    // The containers are reused, so the earlier items must be gone as well.
    exec(QStringLiteral("insert into spr_tip_doms (id_tip, name, vid) values (7, 'Монтаж с отделкой', 1)"));
    const ComboItems one{{QStringLiteral("Монтаж с отделкой"), 7}};
    FillVidGotImageCombo(*m_tr, image);
    FillVidGotDBCombo(*m_tr, data);
    FillVidGotCombo(*m_tr, items);
    EXPECT_EQ(comboItems(image), one);
    EXPECT_EQ(comboItems(data), one);
    EXPECT_EQ(items, one);

    // The row with vid 1 must not show up among the houses, while the one with null does. The
    // order is by name: id 2 comes before id 1.
    QComboBox houses;
    FillTipDomaCombo(*m_tr, houses);
    EXPECT_EQ(comboItems(houses), (ComboItems{{QStringLiteral("Кирпичный"), 2}, {QStringLiteral("Панельный"), 1}}));
}

// The rows go in against the order expected of the lists, so a filler that returned them as they
// were inserted would fail.
TEST_F(ValueListsDb, ListsReadTheirTablesInTheirOrder)
{
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (1, 'ООО Ромашка')"));
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (2, 'ИП Акулов')"));
    // The currency list shows the full name, not the short one: "Евро" and not "EUR".
    exec(QStringLiteral("insert into spr_val (id_val, short_name, name) values (1, 'руб.', 'Рубль')"));
    exec(QStringLiteral("insert into spr_val (id_val, short_name, name) values (2, 'EUR', 'Евро')"));
    exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (4, 'Ламинация')"));
    exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (3, 'Белые')"));
    // Statuses follow idx and not the name: "Принят" with idx 1 comes before "Готов" with idx 2,
    // though the alphabet would turn them round.
    exec(QStringLiteral("insert into spr_status (id_status, idx, name) values (5, 2, 'Готов')"));
    exec(QStringLiteral("insert into spr_status (id_status, idx, name) values (6, 1, 'Принят')"));
    exec(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (2, 'Поворотная')"));
    exec(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (1, 'Откидная')"));
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name) values (2, 1, 'Правая')"));
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name) values (2, 2, 'Левая')"));
    // A variant stored under type 0 is what the filler gives when it is asked for a null type.
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name) values (0, 3, 'Без типа')"));
    exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (1, 'Ручка')"));
    exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (2, 'Замок')"));
    exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (1, 1, 'Белая')"));
    exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (2, 1, 'Бронза')"));
    // This value belongs to the other parameter, so it must stay out of the list for parameter 1.
    exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (3, 2, 'Нет')"));

    const struct
    {
        const char *filler;
        std::function<void(QComboBox &)> fill;
        ComboItems expected;
    } cases[] = {
        {"FillPredCombo", [&](QComboBox &c) { FillPredCombo(*m_tr, c); }, {{QStringLiteral("ИП Акулов"), 2}, {QStringLiteral("ООО Ромашка"), 1}}},
        {"FillValCombo", [&](QComboBox &c) { FillValCombo(*m_tr, c); }, {{QStringLiteral("Евро"), 2}, {QStringLiteral("Рубль"), 1}}},
        {"FillColorGroupCombo", [&](QComboBox &c) { FillColorGroupCombo(*m_tr, c); }, {{QStringLiteral("Белые"), 3}, {QStringLiteral("Ламинация"), 4}}},
        {"FillStatusCombo", [&](QComboBox &c) { FillStatusCombo(*m_tr, c, false); }, {{QStringLiteral("Принят"), 6}, {QStringLiteral("Готов"), 5}}},
        {"FillStatusCombo with empty",
         [&](QComboBox &c) { FillStatusCombo(*m_tr, c, true); },
         {{QString(), 0}, {QStringLiteral("Принят"), 6}, {QStringLiteral("Готов"), 5}}},
        {"FillTipFurnCombo", [&](QComboBox &c) { FillTipFurnCombo(*m_tr, c); }, {{QStringLiteral("Откидная"), 1}, {QStringLiteral("Поворотная"), 2}}},
        {"FillFurnVarCombo", [&](QComboBox &c) { FillFurnVarCombo(*m_tr, c, 2); }, {{QStringLiteral("Левая"), 2}, {QStringLiteral("Правая"), 1}}},
        {"FillFurnVarCombo of null", [&](QComboBox &c) { FillFurnVarCombo(*m_tr, c, QVariant()); }, {{QStringLiteral("Без типа"), 3}}},
        {"FillParamNameCombo", [&](QComboBox &c) { FillParamNameCombo(*m_tr, c); }, {{QStringLiteral("Замок"), 2}, {QStringLiteral("Ручка"), 1}}},
        {"FillParamValueCombo", [&](QComboBox &c) { FillParamValueCombo(*m_tr, c, 1); }, {{QStringLiteral("Белая"), 1}, {QStringLiteral("Бронза"), 2}}},
        {"FillParamValueCombo of null", [&](QComboBox &c) { FillParamValueCombo(*m_tr, c, QVariant()); }, {}},
    };
    for (const auto &c : cases) {
        QComboBox combo;
        // The leftover item has to disappear in each case, also where the expected list is empty,
        // as for a null parameter.
        combo.addItem(QStringLiteral("old"), 99);
        c.fill(combo);
        EXPECT_EQ(comboItems(combo), c.expected) << c.filler << ": " << qPrintable(describe(comboItems(combo)));
    }
}

// Covers which item is current after a fill: a real colour is preferred to the empty item, and a
// choice made earlier survives when its value is still listed.
TEST_F(ValueListsDb, MaterialColoursComeOnceAndAColourIsChosen)
{
    priceColours();
    QComboBox combo;
    int chosen = 0;
    // Qt moves the index of an empty combo box to 0 by itself when the first item is added, and
    // reports that. A count of one therefore means that the steps of the filling stay silent and
    // only the final choice is announced.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&chosen] { ++chosen; });
    FillMatColorCombo(*m_tr, 10, combo, true);
    // The empty item, white and brown: white is listed once although two price groups give it.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemData(0), QVariant(0));
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.currentIndex(), 1); // the first colour, not the empty item
    EXPECT_EQ(chosen, 1); // the editor's value changes

    // A value the list still holds stays.
    combo.setCurrentIndex(combo.findData(2));
    // Refilled without the empty item, so the rows move up by one. The choice has to follow the
    // value 2 and not the row number.
    FillMatColorCombo(*m_tr, 10, combo, false);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentData(), QVariant(2));

    // One priced colour with the empty item: the colour.
    QComboBox single;
    FillMatColorCombo(*m_tr, 11, single, true);
    EXPECT_EQ(comboItems(single), (ComboItems{{QString(), 0}, {QStringLiteral("белый"), 1}}));
    EXPECT_EQ(single.currentData(), QVariant(1));
    QComboBox none;
    // Material 99 has no prices, so there is no colour to prefer and the empty item becomes the
    // current one.
    FillMatColorCombo(*m_tr, 99, none, true);
    EXPECT_EQ(none.currentIndex(), 0);
}

// A system lists a material once for each colour it allows, but the combo box offers materials and
// must show each of them once.
TEST_F(ValueListsDb, SystemProfilesShowArticleAndNameOnce)
{
    priceColours();
    // Material 10 comes in two colours and material 11 in one: three rows that have to give two
    // items.
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 1, 10, 1)"));
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 2, 10, 2)"));
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 3, 11, 1)"));
    QComboBox combo;
    FillSysProfilsCombo(*m_tr, 5, combo, true);
    // Captions are the article in brackets and then the name, ordered by article, so material 11
    // with A-1 stands before material 10 with A-2.
    EXPECT_EQ(comboItems(combo), (ComboItems{{QString(), 0}, {QStringLiteral("(A-1) Створка"), 11}, {QStringLiteral("(A-2) Рама"), 10}}));
    // A null system matches nothing, and the items of the previous call are cleared.
    FillSysProfilsCombo(*m_tr, QVariant(), combo, false);
    EXPECT_EQ(combo.count(), 0);
}

// The list has two parts: the colours passed in by id, then those the material is priced in. A
// colour may stand in both.
TEST_F(ValueListsDb, CalculationColoursStartWithTheSpecialOnes)
{
    priceColours();
    nameSpecialColours();
    QComboBox combo;
    // Colour 1 is an ordinary colour passed along with the two special ids. The ids go in as -1,
    // -2, 1 and come out as 1, -1, -2, so the order of the argument does not decide the order of
    // the list.
    FillRshMatColorCombo(*m_tr, combo, 10, {-1, -2, 1});
    const ComboItems items = comboItems(combo);
    // Three colours passed in and two priced ones, white counted in both parts.
    ASSERT_EQ(items.size(), 5) << qPrintable(describe(items));
    EXPECT_EQ(items.mid(0, 3), (ComboItems{{QStringLiteral("белый"), 1},
                                           {QStringLiteral("Как цвет изделия изнутри"), -1},
                                           {QStringLiteral("Как цвет изделия снаружи"), -2}}));
    // Priced colours follow, each once (white through two price groups), the
    // special white again.
    EXPECT_TRUE(items.mid(3).contains(ComboItem{QStringLiteral("белый"), 1}));
    EXPECT_TRUE(items.mid(3).contains(ComboItem{QStringLiteral("коричневый"), 2}));

    // With no ids passed in only the priced colours remain, for material 11 just white, and the
    // five earlier items are gone.
    FillRshMatColorCombo(*m_tr, combo, 11, {});
    EXPECT_EQ(comboItems(combo), (ComboItems{{QStringLiteral("белый"), 1}}));
}

// Unlike the list above, a colour already given in the first part is not repeated in the second,
// and the system's profiles decide which colours follow.
TEST_F(ValueListsDb, SystemColoursComeOnceAndColourZeroBringsAll)
{
    priceColours();
    nameSpecialColours();
    // System 5 allows white and golden oak for the frame; system 6 any colour.
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 1, 10, 3)"));
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 2, 10, 1)"));
    // White is allowed a second time, under another id_sys_str, to show that the repetition does
    // not reach the list.
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 3, 10, 1)"));
    exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (6, 1, 10, 0)"));

    // Fills a fresh combo box for material 10 and returns only the ids, in the order of the rows.
    const auto colours = [&](const QVariant &sys, const QList<int> &special) {
        QComboBox combo;
        FillRshSysMatColorCombo(*m_tr, sys, combo, 10, special);
        QList<int> ids;
        for (const ComboItem &item : comboItems(combo))
            ids.append(item.value.toInt());
        return ids;
    };
    // The system allows 3, 1 and 1 again, and the ids passed in are -1 and 1. The expected list is
    // 1 and -1 first, then 3 alone.
    QList<int> system5 = colours(5, {-1, 1});
    EXPECT_EQ(system5.mid(0, 2), (QList<int>{1, -1}));
    // What is left after the two leading colours is sorted, so the check rests on the contents and
    // not on their order.
    system5 = system5.mid(2);
    std::sort(system5.begin(), system5.end());
    // Golden oak is listed although it has no price: for an explicit colour the system's
    // permission is enough. White is missing here because it already stands in the first part.
    EXPECT_EQ(system5, QList<int>{3});
    // Colour 0 stands for the colours the material takes: the priced ones.
    EXPECT_EQ(colours(6, {}), (QList<int>{1, 2}));
    // A null system works like colour 0: the priced colours 1 and 2 follow the special one, and
    // the unpriced colour 3 stays out.
    EXPECT_EQ(colours(QVariant(), {-2}), (QList<int>{-2, 1, 2}));
}

} // namespace
