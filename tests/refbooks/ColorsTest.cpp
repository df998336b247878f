/*
 * Drives the colour window's linked lists against stored rows, then reads the tables with SQL, so
 * that both the messages and what was really stored are checked. Colour groups hold price groups,
 * and price groups hold prices and colour codes. The current row of an upper list decides what the
 * lower one works on, so Locate goes from the top down before an edit. Edits arrive as callbacks
 * that fill a row and return true to have it stored. The answer to a question box has to be queued
 * before the call that asks it.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrmSprColor.h"
#include "tests/refbooks/BookRows.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>

namespace {

// Colours 1 "Белый", 2 "Дуб", 3 "Орех"; colour group 1 "ПВХ" with three
// materials and price groups 1 "Белые" (code of colour 1) and 2 "Ламинация"
// (code of colour 2), each with a price for every material; colour group 2
// "Алюминий" without materials or price groups.
class Colors : public RefBookTest
{
protected:
    // The rows go in before the lists open, since Open reads them. Leaving colour group 1 current
    // lets the tests start from a group that has materials and price groups.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : ColorBookRows)
            exec(QString::fromUtf8(sql));
        m_window = std::make_unique<TFrmSprColor>(m_data);
        for (TRefBook *b : {m_window->Book, m_window->Group1, m_window->Group2, m_window->Kod})
            b->Open();
        ASSERT_TRUE(m_window->Group1->Locate(1));
    }
    // The window goes first because its lists work on these tables and on the base fixture's data.
    // The tables are then emptied, as the next SetUp inserts the same keys again.
    void TearDown() override
    {
        m_window.reset();
        for (const char *table : {"spr_color", "spr_color_group1", "spr_color_group2", "spr_color_group3", "spr_mat",
                                  "spr_mat_zena"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Fills in the name alone and leaves the key and the other columns to the book; the result is
    // that of Add.
    bool addName(TRefBook *book, const QString &name)
    {
        return book->Add([&](Dataset &row) {
            row.setField(QStringLiteral("NAME"), name);
            return true;
        });
    }
    // Returns the messages the code dialog shows when accepted with this colour; an empty list
    // means the colour was allowed. It works under the current price group when isNew, otherwise
    // on the current code, and cancels at the end, so the same rows serve the next call.
    QStringList codeRefusals(bool isNew, const QVariant &color)
    {
        boxes.clear();
        if (isNew)
            m_window->Kod->List.append();
        else
            m_window->Kod->List.edit();
        {
            // The row was appended straight to the list and not through Add, so its two group keys
            // are copied here from the current price group.
            if (isNew) {
                m_window->Kod->List.setField(QStringLiteral("ID_GROUP"), m_window->Group2->List.field(QStringLiteral("ID_GROUP")));
                m_window->Kod->List.setField(QStringLiteral("ID_GROUP_ZENA"),
                                             m_window->Group2->List.field(QStringLiteral("ID_GROUP_ZENA")));
            }
            TFrmESprColorGroup3 dialog(m_data, m_window->Kod->List, isNew);
            dialog.SetEditorValue(QStringLiteral("ID_COLOR"), color);
            dialog.accept();
        }
        // The dialog was destroyed at the end of its block, so it no longer uses the row dropped
        // here.
        m_window->Kod->List.cancel();
        return boxes.texts();
    }

    std::unique_ptr<TFrmSprColor> m_window;
};

} // namespace

TEST_F(Colors, ANewPriceGroupPricesEveryMaterialOfItsColourGroupAtZero)
{
    // Takes the place of the name dialog for both adds of this test.
    m_window->Group2Pane->Edit = [](Dataset &row, bool) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Покраска"));
        return true;
    };
    m_window->Group2Pane->AAdd->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::ColorMaterialsUpdated, 3)});
    // Price groups 1 and 2 exist, so the new one is 3. The zeros are compared as text, with all
    // fifteen decimals.
    EXPECT_EQ(column(QStringLiteral("select id_mat || ':' || zena from spr_mat_zena where id_group_color = 1 "
                                    "and id_group_zena = 3 order by id_mat")),
              (QVariantList{QStringLiteral("1:0.000000000000000"), QStringLiteral("2:0.000000000000000"),
                            QStringLiteral("3:0.000000000000000")}));

    // A colour group without materials: the group, no prices, no message.
    boxes.clear();
    ASSERT_TRUE(m_window->Group1->Locate(2));
    m_window->Group2Pane->AAdd->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select id_group_zena from spr_color_group2 where id_group = 2")), 1)
        << "the first price group of a colour group";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_zena where id_group_color = 2")), 0);
}

TEST_F(Colors, ADeletedPriceGroupTakesExactlyItsPricesAndCodesAndNeedsThePriceRight)
{
    ASSERT_TRUE(m_window->Group2->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Group2->Delete());
    // Both price groups had prices and one code each, so a single 1 in either result shows that
    // group 2's rows went and group 1's stayed.
    EXPECT_EQ(column(QStringLiteral("select distinct id_group_zena from spr_mat_zena")), (QVariantList{1}));
    EXPECT_EQ(column(QStringLiteral("select id_color from spr_color_group3")), (QVariantList{1}));

    // The highest price group made again starts with zero prices and no codes.
    ASSERT_TRUE(addName(m_window->Group2, QStringLiteral("Ламинация")));
    // With 1 the highest left, the new price group gets number 2 again, so a price or code left
    // behind by the old one would become its own.
    EXPECT_EQ(scalar(QStringLiteral("select sum(zena) from spr_mat_zena where id_group_zena = 2")), 0.0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color_group3 where id_group_zena = 2")), 0);

    // The right is withdrawn before show(); deleting is then disabled while adding is not.
    m_data.Rights[Right::MaterialsEditPrices] = false;
    m_window->show();
    EXPECT_FALSE(m_window->Group2Pane->ADel->isEnabled());
    EXPECT_TRUE(m_window->Group2Pane->AAdd->isEnabled());
}

TEST_F(Colors, DeletedColoursAndColourGroupsLeaveNothingToTheirSuccessors)
{
    // The highest colour, coded in a price group, deleted and made again.
    exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (1, 2, 3, 'O')"));
    ASSERT_TRUE(m_window->Book->Locate(3));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Book->Delete());
    // Copied inside the callback to catch the values a new row starts with, before it is stored.
    QVariantMap made;
    ASSERT_TRUE(m_window->Book->Add([&](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Венге"));
        made = RowValues(row);
        return true;
    }));
    EXPECT_EQ(made.value(QStringLiteral("COLOR")), 16777215) << "new colours start white";
    // Colours 1 and 2 remain, so a key of highest plus one would be 3 again and fail here.
    EXPECT_GT(scalar(QStringLiteral("select id_color from spr_color where name = 'Венге'")).toInt(), 3)
        << "a deleted colour's number is not given again";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_color_group3 where id_color = 3")), 0);

    // A colour group of materials stays; an empty one goes with everything under it.
    boxes.queueAnswer(MsgAnswer::Yes);
    // Refused although a Yes is queued, because three materials still name the group. Setting
    // their group to 0 below frees it.
    EXPECT_FALSE(m_window->Group1->Delete());
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::BookItemInUse));
    exec(QStringLiteral("update spr_mat set id_group_color = 0"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Group1->Delete());
    for (const char *sql : {"select count(*) from spr_color_group2 where id_group = 1",
                            "select count(*) from spr_color_group3 where id_group = 1",
                            "select count(*) from spr_mat_zena where id_group_color = 1"})
        EXPECT_EQ(scalar(QString::fromUtf8(sql)), 0) << sql;
    ASSERT_TRUE(addName(m_window->Group1, QStringLiteral("Дерево")));
    EXPECT_EQ(scalar(QStringLiteral("select id_group || name from spr_color_group1 where name = 'Дерево'")),
              QStringLiteral("3Дерево"))
        << "above the remaining group";
}

TEST_F(Colors, ACodeNeedsAColourThatNoOtherPriceGroupOfItsColourGroupHolds)
{
    ASSERT_TRUE(m_window->Group2->Locate(1));
    // An empty QVariant stands for a dialog accepted with nothing chosen.
    EXPECT_EQ(codeRefusals(true, QVariant()), QStringList{msg(MsgId::NoColorChosen)});
    // Colour 0 gets a real row, so its refusal cannot come from the colour being absent.
    exec(QStringLiteral("insert into spr_color (id_color, name, vid) values (0, 'Нет', 0)"));
    m_window->Kod->List.reopen();
    EXPECT_EQ(codeRefusals(true, 0), QStringList{msg(MsgId::ColorGroupBadColor)});
    EXPECT_EQ(codeRefusals(true, 2), QStringList{msg(MsgId::ColorGroupColorNotAllowed)}) << "coded in the other price group";
    EXPECT_TRUE(codeRefusals(true, 3).isEmpty());
    // The current code is that of colour 1 in price group 1. Keeping 1 does not clash with itself,
    // while 2 is held by price group 2.
    EXPECT_TRUE(codeRefusals(false, 1).isEmpty()) << "its own colour kept";
    EXPECT_EQ(codeRefusals(false, 2), QStringList{msg(MsgId::ColorGroupColorNotAllowed)}) << "moved onto a coded colour";

    // Another colour group may code the same colour.
    ASSERT_TRUE(m_window->Group1->Locate(2));
    ASSERT_TRUE(addName(m_window->Group2, QStringLiteral("Анодирование")));
    // Colour 2 is coded in colour group 1, but the check stays within the colour group of the new
    // code, which is 2 here.
    EXPECT_TRUE(codeRefusals(true, 2).isEmpty());
}
