/*
 * Tests the rules of the kits book straight against the database, with no window open. Three books
 * form a chain: the kits, the lines of the current kit and the conditions of the current line, so
 * Locate on an upper book decides where Add on a lower one stores its row. Each test moves through
 * that chain, fills new rows in callbacks that stand in for the edit dialog, and then compares the
 * tables and the message boxes with what is expected. Changes by another workstation are run
 * inside those callbacks, which puts them between the start of an Add and its storing.
 */
#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/KitBooks.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QObject>

#include <memory>
#include <tuple>

namespace {

// The kits book's lists and rules with no window: kit 1 with line 1 (one
// condition), kit 2 empty; material 1; parameter 1 with value 11.
class KitBooks : public RefBookTest
{
protected:
    // Runs before each test, so keys 1 and 2 mean the same kits everywhere. The last insert names
    // no columns, so its five values depend on the column order of the table.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : {
                 "insert into spr_mat (id_mat, art, name, unit) values (1, 'U2', 'Уголок', 'шт')",
                 "insert into rsh_param_name (id_param_name, name) values (1, 'Сетка')",
                 "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, 'Да')",
                 "insert into spr_rsh_kompl_zag (id_kompl, name) values (1, 'Ручка')",
                 "insert into spr_rsh_kompl_zag (id_kompl, name) values (2, 'Петли')",
                 "insert into spr_rsh_kompl_cnt (id_kompl, id_kompl_cnt, id_mat, norma, vid_rsh) values (1, 1, 1, 1, 1)",
                 "insert into spr_rsh_kompl_cnt_params values (1, 1, 1, 1, 11)"})
            exec(QString::fromUtf8(sql));
        m_kits = new TRefBook(m_data, &m_owner);
        // Takes the kits book by reference, so that book has to be made first.
        m_books = std::make_unique<TKitBooks>(m_data, *m_kits, &m_owner);
        // Opened from the top of the chain down: kits, then lines, then conditions, as each lower
        // book shows rows of the current row above it.
        for (TRefBook *b : {m_kits, m_books->Cnt, m_books->Params})
            b->Open();
    }
    // Drops the dependent books while the kits book they refer to still exists, then empties the
    // tables so that the next SetUp can insert the same keys again. The list also covers tables
    // that only single tests fill, such as spr_color.
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"spr_mat", "rsh_param_name", "rsh_param_value", "spr_rsh_kompl_zag", "spr_rsh_kompl_cnt",
                                  "spr_rsh_kompl_cnt_params", "rsh_str_furns_kompl", "spr_color"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Adds a line to whichever kit is current. Only the material is filled in; the keys, a norma
    // of 1 and a vid_rsh of 1 come from the book, as the first test checks.
    bool addLine()
    {
        return m_books->Cnt->Add([](Dataset &row) {
            row.setField(QStringLiteral("ID_MAT"), 1);
            return true;
        });
    }
    // Adds a condition to the current line of the current kit. Value 11 belongs to parameter 1, so
    // the pair is a valid one as long as SetUp's rows are there.
    bool addCondition()
    {
        return m_books->Params->Add([](Dataset &row) {
            row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
            row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
            return true;
        });
    }

    // Given as owner to the books; declared before m_books, so it outlives them.
    QObject m_owner;
    TRefBook *m_kits = nullptr;
    std::unique_ptr<TKitBooks> m_books;
};

} // namespace

// Lines are numbered within their kit and conditions within their line; a
// deleted line takes its conditions only.
TEST_F(KitBooks, LinesAndConditionsAreNumberedWithinTheirOwnerAndGoWithIt)
{
    ASSERT_TRUE(m_kits->Locate(2));
    ASSERT_TRUE(addLine());
    ASSERT_TRUE(addCondition());
    ASSERT_TRUE(addCondition());
    ASSERT_TRUE(m_kits->Locate(1));
    ASSERT_TRUE(addLine());
    EXPECT_EQ(column(QStringLiteral("select id_kompl || ':' || id_kompl_cnt || ':' || norma || ':' || vid_rsh "
                                    "from spr_rsh_kompl_cnt order by id_kompl, id_kompl_cnt")),
              (QVariantList{QStringLiteral("1:1:1.000000000000000:1"), QStringLiteral("1:2:1.000000000000000:1"),
                            QStringLiteral("2:1:1.000000000000000:1")}));
    EXPECT_EQ(column(QStringLiteral("select id_kompl || ':' || id_kompl_cnt || ':' || id_kompl_str "
                                    "from spr_rsh_kompl_cnt_params order by 1")),
              (QVariantList{QStringLiteral("1:1:1"), QStringLiteral("2:1:1"), QStringLiteral("2:1:2")}));

    ASSERT_TRUE(m_books->Cnt->Locate(1));
    // The answer is queued beforehand because Delete asks its question before it returns.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Cnt->Delete());
    EXPECT_EQ(column(QStringLiteral("select id_kompl || ':' || id_kompl_cnt from spr_rsh_kompl_cnt_params order by 1")),
              (QVariantList{QStringLiteral("2:1"), QStringLiteral("2:1")}));
}

// A kit that a fittings line brings in stays; otherwise it goes with its
// lines and conditions, and a new kit takes a key above every one still held.
TEST_F(KitBooks, AKitGoesOnlyUnusedAndANewKitInheritsNothing)
{
    exec(QStringLiteral("insert into rsh_str_furns_kompl (id_furn, id_furn_var, idx, id, id_kompl, kol) values (1, 1, 1, 1, 1, 1)"));
    ASSERT_TRUE(m_kits->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    // The question comes first and the refusal after it, so a Yes is needed even though nothing is
    // deleted.
    EXPECT_FALSE(m_kits->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));
    // Frees kit 1 and leaves a reference to key 7, which no kit has. The new kit must therefore
    // get 7 + 1 = 8; counting on from the highest remaining kit, 2, would give 3.
    exec(QStringLiteral("update rsh_str_furns_kompl set id_kompl = 7"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_kits->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt_params")), 0);
    ASSERT_TRUE(m_kits->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Замки"));
        return true;
    }));
    EXPECT_EQ(m_kits->CurrentKey(), 8);
    // The lines book has followed to the new kit, which starts with no lines.
    EXPECT_EQ(m_books->Cnt->List.rowCount(), 0);
}

// Another workstation deletes the kit while a line is being added to it here:
// the line is not stored where no kit would ever show it, and the user is told.
TEST_F(KitBooks, ALineIsNotAddedToAKitDeletedElsewhere)
{
    ASSERT_TRUE(m_kits->Locate(2));
    // The callback returns true, as an accepted dialog would, so the refusal has to come from Add
    // itself.
    EXPECT_FALSE(m_books->Cnt->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_rsh_kompl_zag where id_kompl = 2"));
        row.setField(QStringLiteral("ID_MAT"), 1);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt where id_kompl = 2")), 0);
    ASSERT_TRUE(m_kits->Locate(1));
    EXPECT_TRUE(addLine()) << "a kit that is there takes lines as before";
}

// The same for a condition added to a line that another workstation deleted.
TEST_F(KitBooks, AConditionIsNotAddedToALineDeletedElsewhere)
{
    ASSERT_TRUE(m_kits->Locate(1));
    // The other workstation removes the line alone. Its old condition stays in the table, which is
    // why the count below is 1 and not 0.
    EXPECT_FALSE(m_books->Params->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_rsh_kompl_cnt where id_kompl = 1 and id_kompl_cnt = 1"));
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt_params")), 1) << "only the old condition";
}

// The same for a condition whose value or parameter another workstation
// deleted while its dialog was open.
TEST_F(KitBooks, NoConditionNamesAParameterOrValueDeletedElsewhere)
{
    // The first case removes just the value, the second the parameter too. The block makes its two
    // deletes one statement, the values going before the parameter they belong to.
    for (const char *elsewhere : {"delete from rsh_param_value where id_param_value = 11",
                                  "execute block as begin delete from rsh_param_value where id_param_name = 1; "
                                  "delete from rsh_param_name where id_param_name = 1; end"}) {
        SCOPED_TRACE(elsewhere);
        // The round before has deleted these rows, so both tables are rebuilt to give each case
        // the same start.
        exec(QStringLiteral("delete from rsh_param_value"));
        exec(QStringLiteral("delete from rsh_param_name"));
        exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (1, 'Сетка')"));
        exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, 'Да')"));
        ASSERT_TRUE(m_kits->Locate(1));
        // Messages pile up over the rounds; without this the second round would also see the first
        // one's.
        boxes.clear();
        EXPECT_FALSE(m_books->Params->Add([&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(elsewhere));
            row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
            row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt_params")), 1) << "only the old condition";
    }
}

// The same for a kit line whose material or colour another workstation
// deleted while its dialog was open.
TEST_F(KitBooks, NoLineNamesAMaterialOrColourDeletedElsewhere)
{
    exec(QStringLiteral("insert into spr_mat (id_mat, art, name, unit) values (2, 'U3', 'Уголок 3', 'шт')"));
    exec(QStringLiteral("insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0)"));
    ASSERT_TRUE(m_kits->Locate(1));
    // Each case takes away one thing. In the second, material 1 still exists, so the refusal can
    // only be due to colour 5.
    for (const auto &[mat, color, elsewhere] :
         {std::tuple{2, 0, "delete from spr_mat where id_mat = 2"}, std::tuple{1, 5, "delete from spr_color where id_color = 5"}}) {
        SCOPED_TRACE(elsewhere);
        boxes.clear();
        EXPECT_FALSE(m_books->Cnt->Add([&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(elsewhere));
            row.setField(QStringLiteral("ID_MAT"), mat);
            row.setField(QStringLiteral("ID_COLOR"), color);
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // Counts over all kits: the line from SetUp is the one row left after each round.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt")), 1) << "only the old line";
    }
}
