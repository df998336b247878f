/*
 * Drives the accessory-set window against a test database and checks the stored rows with direct
 * SQL. The window's books form a chain, from groups (Book) to sets (Zag), lines (Cnt) and
 * conditions (Prim), and the current row of one decides what the next lists, so tests locate from
 * the top down. Answers to message boxes are queued in boxes before the action that asks, and the
 * texts shown are compared afterwards. Many tests change the database as another workstation
 * between the user's choice and the store, then expect one message and no partial result.
 */
#include "core/Messages.h"
#include "orders/ProgramWindows.h"
#include "refbooks/FrameSprSys.h"
#include "refbooks/FrmNaborAks.h"
#include "refbooks/FrmSprSys3.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "refbooks/NaborAksCopy.h"
#include "refbooks/ParamConditions.h"
#include "refbooks/RefBookWindows.h"
#include "refbooks/SpecRowsActions.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QComboBox>

namespace {

// Group 1 with set 1 (two lines, the first with two conditions) and set 2
// (no lines); group 2 empty. Parameter 1 has the values 11 and 12,
// parameter 2 none.
class AccessorySets : public RefBookTest
{
protected:
    // The rows are inserted before the window's books open, so their first load already shows
    // them.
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
                 "insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
                 "values (1, 1, 'Подоконник 300', 0, 0, 0, 1)",
                 "insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
                 "values (2, 1, 'Пустой', 0, 0, 1, 0)",
                 "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, kol, alp_min, alp_max) values (1, 1, 0, 2, 0, 360)",
                 "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, kol, alp_min, alp_max) values (1, 2, 0, 3, 0, 90)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 1, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 1, 2, 1, 12)",
                 "insert into spr_rsh_param_prim values (0, 6, 1, 2, 1, 1, 11)",
                 "insert into rsh_param_name (id_param_name, name) values (1, 'Ширина')",
                 "insert into rsh_param_name (id_param_name, name) values (2, 'Высота')",
                 "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, '100')",
                 "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (12, 1, '200')"})
            exec(QString::fromUtf8(sql));
        m_window = std::make_unique<TFrmNaborAks>(m_data);
        // The books open from the groups down. Prim is cast because a braced list in a loop needs
        // elements of one type. By name 'Отливы' comes before 'Подоконники', so the first group
        // listed is the empty group 2, and group 1 has to be located for its sets to show.
        for (TRefBook *b : {m_window->Book, m_window->Zag, m_window->Cnt, static_cast<TRefBook *>(m_window->Prim)})
            b->Open();
        // The groups are listed by name.
        ASSERT_TRUE(m_window->Book->Locate(1));
    }
    void TearDown() override
    {
        // The window goes first, so no open book is left over the tables being emptied.
        m_window.reset();
        // These are the tables that SetUp and the tests fill; spr_mat and spr_color get rows just
        // in the material and colour test. What stayed here would collide with the fixed numbers
        // inserted by the next SetUp.
        for (const char *table : {"aks_nabor_group", "aks_nabor_zag", "aks_nabor_cnt", "spr_rsh_param_prim",
                                  "rsh_param_name", "rsh_param_value", "spr_mat", "spr_color"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }

    std::unique_ptr<TFrmNaborAks> m_window;
};

} // namespace

TEST_F(AccessorySets, LinesAreNumberedPerSetWithTheirDefaultsAndConditionsPerLine)
{
    // Set 2 has no lines while set 1 has two, so a first line numbered 1 shows that the count runs
    // within the set and not over the table.
    ASSERT_TRUE(m_window->Zag->Locate(2));
    QVariantMap proposed;
    // The callback sees the new row after its defaults are filled in and before it is stored. It
    // keeps a copy and returns true without changes, so the line is stored with the defaults
    // alone.
    ASSERT_TRUE(m_window->Cnt->Add([&](Dataset &row) {
        proposed = RowValues(row);
        return true;
    }));
    EXPECT_EQ(proposed.value(QStringLiteral("KOL")), 1);
    EXPECT_EQ(proposed.value(QStringLiteral("KOEFF")), 1.0);
    EXPECT_EQ(proposed.value(QStringLiteral("ALP_MIN")), 0);
    EXPECT_EQ(proposed.value(QStringLiteral("ALP_MAX")), 360);
    EXPECT_EQ(scalar(QStringLiteral("select id_str from aks_nabor_cnt where id_nabor = 2")), 1) << "numbers restart in a set";

    ASSERT_TRUE(m_window->Zag->Locate(1));
    ASSERT_TRUE(m_window->Cnt->Locate(1));
    ASSERT_TRUE(m_window->Prim->Add([](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 12);
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select max(id_str) from spr_rsh_param_prim where id_obj_zag = 1 and id_obj_cnt = 1")), 3);
    EXPECT_EQ(m_window->Prim->List.field(QStringLiteral("PARAM_VALUE")), QStringLiteral("200")) << "read back with its names";
}

TEST_F(AccessorySets, DeletingKeepsNoOrphansAndAGroupWithSetsStays)
{
    ASSERT_TRUE(m_window->Cnt->Locate(2));
    // Delete asks its question inside the call, so the answer must be waiting beforehand, one for
    // each deletion.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Cnt->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_cnt = 2")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_cnt = 1")), 2)
        << "the other line's conditions stay";

    // Forgetting the earlier question leaves exactly the two texts of this attempt: the question,
    // answered with Yes, and then the refusal because group 1 still has sets.
    boxes.clear();
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_window->Book->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));

    ASSERT_TRUE(m_window->Zag->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Zag->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt where id_nabor = 1")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_zag = 1")), 0);
}

// Another workstation deletes the line while a condition is being added to
// it here: the condition is not stored under the gone line, and the user is
// told.
TEST_F(AccessorySets, AConditionIsNotAddedToALineDeletedElsewhere)
{
    ASSERT_TRUE(m_window->Zag->Locate(1));
    ASSERT_TRUE(m_window->Cnt->Locate(2));
    // The callback runs while the new condition is still being filled in, so the line disappears
    // after the user began and before anything is stored.
    EXPECT_FALSE(m_window->Prim->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from aks_nabor_cnt where id_nabor = 1 and id_str = 2"));
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 12);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // The other workstation's plain delete removes the line alone, so its old condition 1 remains
    // in the table. What counts is that no condition 2 has joined it.
    EXPECT_EQ(column(QStringLiteral("select id_str from spr_rsh_param_prim where id_obj_zag = 1 and id_obj_cnt = 2")),
              (QVariantList{1}));
}

TEST_F(AccessorySets, SetsDroppedOnAGroupAreCopiedWithLinesConditionsAndMark)
{
    // Selection goes by position in the list, not by number: rows 0 and 1 are sets 1 and 2.
    m_window->Zag->List.setSelectedRows({0, 1});
    m_window->DropSets(2);
    // Sets 1 and 2 were inserted with fixed numbers and the copies follow as 3 and 4, in the order
    // of the selection. The last part is s_not, 1 for the first set and 0 for the second, and each
    // copy must carry its source's value.
    EXPECT_EQ(column(QStringLiteral("select id_nabor || ':' || id_group || ':' || name || ':' || s_not from aks_nabor_zag "
                                    "order by id_nabor")),
              (QVariantList{QStringLiteral("1:1:Подоконник 300:1"), QStringLiteral("2:1:Пустой:0"),
                            QStringLiteral("3:2:Подоконник 300:1"), QStringLiteral("4:2:Пустой:0")}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt where id_nabor = 3")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_zag = 3")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt where id_nabor = 1")), 2) << "the source stays";

    // Onto their own group: the shown list has the copies.
    m_window->Zag->List.setSelectedRows({1});
    // Group 1 is still current, so its list grows from two sets to three. The copies made in group
    // 2 are not in it.
    m_window->DropSets(1);
    EXPECT_EQ(m_window->Zag->List.rowCount(), 3);
}

// Another workstation deletes the group the sets are dropped on: no set is
// copied where no group would ever show it, and the user is told.
TEST_F(AccessorySets, SetsAreNotCopiedIntoAGroupDeletedElsewhere)
{
    // The sets are selected before the group goes, so the window acts on a choice made when the
    // group still existed.
    m_window->Zag->List.setSelectedRows({0, 1});
    otherWorkstation(QStringLiteral("delete from aks_nabor_group where id_group = 2"));
    boxes.clear();
    m_window->DropSets(2);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_zag")), 2);
    // The line count shows that the copy left nothing behind: the two lines are the ones SetUp
    // inserted for set 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aks_nabor_cnt")), 2);
}

TEST_F(AccessorySets, CopiedLinesArePastedIntoEverySelectedSet)
{
    ASSERT_TRUE(m_window->Zag->Locate(1));
    m_window->Cnt->List.setSelectedRows({0});
    m_window->Spec->ASpecCopyExecute();
    EXPECT_TRUE(m_window->Spec->ASpecPaste->isEnabled());
    m_window->Zag->List.setSelectedRows({0, 1});
    m_window->Spec->ASpecPasteExecute();
    EXPECT_EQ(column(QStringLiteral("select id_nabor || '/' || id_str || '/' || kol from aks_nabor_cnt order by 1")),
              (QVariantList{QStringLiteral("1/1/2"), QStringLiteral("1/2/3"), QStringLiteral("1/3/2"), QStringLiteral("2/1/2")}));
    // The conditions follow the line under its new set and line number, not the numbers they were
    // copied with.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_zag = 2 and id_obj_cnt = 1")), 2);
}

// Another workstation deletes one of the selected sets before the lines are
// pasted here: no set gets the lines, and the user is told.
TEST_F(AccessorySets, NothingIsPastedWhenASelectedSetIsDeletedElsewhere)
{
    ASSERT_TRUE(m_window->Zag->Locate(1));
    m_window->Cnt->List.setSelectedRows({0});
    m_window->Spec->ASpecCopyExecute();
    // The third set puts the deleted one in the middle of the selection. A paste that stored set
    // by set would already have added a line to set 1 before it reached the missing set 2.
    exec(QStringLiteral("insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
                        "values (3, 1, 'Третий', 0, 0, 0, 0)"));
    // The insert went past the window, so the list must be read again before row 2 can be
    // selected.
    m_window->Zag->Refresh();
    m_window->Zag->List.setSelectedRows({0, 1, 2});
    otherWorkstation(QStringLiteral("delete from aks_nabor_zag where id_nabor = 2"));
    boxes.clear();
    m_window->Spec->ASpecPasteExecute();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // Set 1 has just its original two lines, and the three conditions are those from SetUp.
    EXPECT_EQ(column(QStringLiteral("select id_nabor || '/' || id_str from aks_nabor_cnt order by 1")),
              (QVariantList{QStringLiteral("1/1"), QStringLiteral("1/2")}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim")), 3);
}

TEST_F(AccessorySets, TheProgramsBooksShareCopiedLinesFromOneOpeningToTheNext)
{
    TProgramWindows windows;
    InstallRefBookWindows(m_data, windows);
    // Opens the program's book, notes whether pasting is enabled and closes it again. The window
    // is modal, so the callback must be in place before SprAks is called, and reject() is what
    // lets that call return.
    const auto pasteOffered = [&windows] {
        bool offered = false;
        NextModal<TFrmNaborAks> look([&offered](TFrmNaborAks &book) {
            offered = book.Spec->ASpecPaste->isEnabled();
            book.reject();
        });
        windows.SprAks(nullptr);
        return offered;
    };
    EXPECT_FALSE(pasteOffered());

    NextModal<TFrmNaborAks> copy([](TFrmNaborAks &book) {
        // The results are gathered in a flag because an ASSERT would leave the callback at once,
        // skipping the reject() that closes the modal window.
        const bool located = book.Book->Locate(1) && book.Zag->Locate(1);
        EXPECT_TRUE(located);
        if (located) {
            book.Cnt->List.setSelectedRows({0});
            book.Spec->ASpecCopyExecute();
            EXPECT_TRUE(book.Spec->ASpecPaste->isEnabled());
        }
        book.reject();
    });
    windows.SprAks(nullptr);
    // This opening builds a new window, so the copied line can only have come from the buffer
    // shared through windows.
    EXPECT_TRUE(pasteOffered());
    EXPECT_FALSE(m_window->Spec->ASpecPaste->isEnabled()) << "a book opened on its own has a buffer of its own";

    bool offeredInSystems = false;
    // The systems book is asked on its Soed tab. If the current frame were of another type, the
    // flag would stay false and the check below would fail.
    NextModal<TFrmSprSys3> systems([&offeredInSystems](TFrmSprSys3 &book) {
        book.ShowTab(TFrmSprSys3::Soed);
        if (auto *tab = dynamic_cast<TFrameSprSysSettings *>(book.CurFrame))
            offeredInSystems = tab->ASpecPaste->isEnabled();
        book.reject();
    });
    windows.SprSys(nullptr);
    EXPECT_TRUE(offeredInSystems);
}

TEST_F(AccessorySets, ThePickerNeedsAParameterAndOneOfItsValues)
{
    ASSERT_TRUE(m_window->Cnt->Locate(1));
    // The picker writes its choice into the list's current row, so a new, unsaved row is prepared
    // for it.
    m_window->Prim->List.append();
    {
        // The block ends the picker's life before cancel() drops the row it was given.
        TFrmSprSysSelectParam picker(m_data, m_window->Prim->List);
        picker.accept();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SelectParamNone)});
        // Parameters are found by the identifier stored with each entry, so the order of the names
        // does not matter. Parameter 2 has no values, which leaves the second box empty and makes
        // accept() stop with the other message.
        picker.cmbParamName->setCurrentIndex(picker.cmbParamName->findData(2));
        EXPECT_EQ(picker.cmbParamValue->count(), 0);
        boxes.clear();
        picker.accept();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SelectParamNoValue)});
        EXPECT_TRUE(m_window->Prim->List.field(QStringLiteral("ID_PARAM_NAME")).isNull()) << "nothing written";
    }
    m_window->Prim->List.cancel();

    // Changing a condition shows both; another parameter clears the value.
    ASSERT_TRUE(m_window->Prim->Locate(2));
    m_window->Prim->List.edit();
    TFrmSprSysSelectParam picker(m_data, m_window->Prim->List);
    EXPECT_EQ(picker.cmbParamName->currentText(), QStringLiteral("Ширина"));
    EXPECT_EQ(picker.cmbParamValue->currentText(), QStringLiteral("200"));
    // Going to parameter 2 and back to 1 fills the value box again, but with nothing selected: the
    // earlier '200' must not return by itself.
    picker.cmbParamName->setCurrentIndex(picker.cmbParamName->findData(2));
    picker.cmbParamName->setCurrentIndex(picker.cmbParamName->findData(1));
    EXPECT_EQ(picker.cmbParamValue->currentIndex(), -1);
    m_window->Prim->List.cancel();
}

// Another workstation deletes the value, or the whole parameter, while a
// condition is being added with it or changed to it: no condition names the
// gone row, a changed one keeps what it had, and the user is told.
TEST_F(AccessorySets, NoConditionNamesAParameterOrValueDeletedElsewhere)
{
    struct Case {
        const char *what;
        bool add;
        const char *elsewhere;
    };
    // The second case removes the values before their parameter, both inside one block, so that
    // otherWorkstation gets a single statement.
    const Case cases[] = {
        {"a new condition, value gone", true, "delete from rsh_param_value where id_param_value = 12"},
        {"a new condition, parameter gone", true,
         "execute block as begin delete from rsh_param_value where id_param_name = 1; "
         "delete from rsh_param_name where id_param_name = 1; end"},
        {"a changed condition, value gone", false, "delete from rsh_param_value where id_param_value = 12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case deletes some of these rows, so both tables are rebuilt every time round. The
        // conditions need no repair, because a case that passes stores nothing.
        exec(QStringLiteral("delete from rsh_param_value"));
        exec(QStringLiteral("delete from rsh_param_name"));
        exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (1, 'Ширина')"));
        exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, '100')"));
        exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (12, 1, '200')"));
        ASSERT_TRUE(m_window->Zag->Locate(1));
        ASSERT_TRUE(m_window->Cnt->Locate(2));
        m_window->Prim->Refresh();
        boxes.clear();
        // The rows vanish before the fields are set, so the edit names a value that was there when
        // it began and is gone when it is stored.
        auto edit = [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
            row.setField(QStringLiteral("ID_PARAM_VALUE"), 12);
            return true;
        };
        EXPECT_FALSE(c.add ? m_window->Prim->Add(edit) : m_window->Prim->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // One result serves all cases: a wrongly added condition would appear as a second entry,
        // and a wrongly changed one would read 1:12.
        EXPECT_EQ(column(QStringLiteral("select id_str || ':' || id_param_value from spr_rsh_param_prim "
                                        "where id_obj_zag = 1 and id_obj_cnt = 2")),
                  QVariantList{QStringLiteral("1:11")});
    }
}

// Another workstation deletes one of the selected sets before they are
// dropped on a group: no set is copied, not even the one still there, and
// the user is told.
TEST_F(AccessorySets, NoSetIsCopiedWhenASelectedSetIsDeletedElsewhere)
{
    m_window->Zag->List.setSelectedRows({0, 1});
    // The set is removed together with its lines and conditions. The window's list still holds the
    // row selected above, so the drop asks for a set that no longer exists.
    otherWorkstation(QStringLiteral("execute block as begin delete from aks_nabor_zag where id_nabor = 1; "
                                    "delete from aks_nabor_cnt where id_nabor = 1; "
                                    "delete from spr_rsh_param_prim where id_obj_zag = 1; end"));
    boxes.clear();
    m_window->DropSets(2);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // Set 2 could have been copied, but a number above 2 here would mean that half of the
    // selection had been stored.
    EXPECT_EQ(column(QStringLiteral("select id_nabor from aks_nabor_zag")), QVariantList{2});
}

// Another workstation deletes the material or colour while a set or a line
// is being stored with it: no row names the gone one, a changed row keeps
// what it had, and the user is told.
TEST_F(AccessorySets, NoSetOrLineNamesAMaterialOrColourDeletedElsewhere)
{
    struct Case {
        const char *what;
        bool set; // else a line
        bool add;
        QVariantMap values;
        const char *elsewhere;
        const char *stored;
    };
    const char *matGone = "delete from spr_mat where id_mat = 3";
    const char *colorGone = "delete from spr_color where id_color = 5";
    // In the two colour cases material 3 is still present, so the missing colour alone must cause
    // the refusal. Each stored query counts the rows that name the deleted item.
    const QList<Case> cases{
        {"a new set, material gone", true, true, {{"NAME", "Новый"}, {"ID_MAT", 3}}, matGone,
         "select count(*) from aks_nabor_zag where id_mat = 3"},
        {"a changed set, colour gone", true, false, {{"ID_MAT", 3}, {"ID_COLOR", 5}}, colorGone,
         "select count(*) from aks_nabor_zag where id_color = 5"},
        {"a new line, material gone", false, true, {{"ID_MAT", 3}}, matGone,
         "select count(*) from aks_nabor_cnt where id_mat = 3"},
        {"a changed line, colour gone", false, false, {{"ID_MAT", 3}, {"ID_COLOR", 5}}, colorGone,
         "select count(*) from aks_nabor_cnt where id_color = 5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A case deletes either the material or the colour. This statement puts back the missing
        // one and overwrites the one still there, with no duplicate.
        exec(QStringLiteral("update or insert into spr_mat (id_mat, art, name) values (3, 'S3', 'Подоконник') matching (id_mat)"));
        exec(QStringLiteral("update or insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0) matching (id_color)"));
        ASSERT_TRUE(m_window->Zag->Locate(1));
        ASSERT_TRUE(m_window->Cnt->Locate(1));
        TRefBook &book = c.set ? *m_window->Zag : *m_window->Cnt;
        boxes.clear();
        auto edit = [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            SetFields(row, c.values);
            return true;
        };
        EXPECT_FALSE(c.add ? book.Add(edit) : book.Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}
