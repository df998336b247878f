/*
 * Drives the parameters window against a test database: how names and values are stored, when a
 * row in use may be deleted or renamed, and how the window serves as a chooser. The fixture
 * inserts the rows, builds the window with all rights and opens the parameters before their
 * values. Adds and changes go through the window's accept methods inside the book's edit callback,
 * so a refusal there leaves the table as it was. Values follow the current parameter, so the tests
 * first locate or add the one they mean.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "refbooks/FrmParams.h"
#include "tests/refbooks/BookRows.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>

namespace {

// Parameter 1 "Ручка" with values 11 "Слева" and 12 "Справа"; parameter 2
// "Цвет ручки" with value 13 "Белый"; value 12 is used by a condition of an
// accessory set.
class Params : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : ParamBookRows)
            exec(QString::fromUtf8(sql));
        // Built after the rights are set and the rows inserted, so that it opens on both.
        m_window = std::make_unique<TFrmParams>(m_data);
        m_window->Book->Open();
        m_window->Val->Open();
    }
    void TearDown() override
    {
        // The window goes first, while the tables and the base fixture it works on are still
        // there.
        m_window.reset();
        for (const char *table : {"rsh_param_name", "rsh_param_value", "spr_rsh_param_prim", "spr_pr_sys_params"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Stores a new parameter as if typed in the window. The true passed to AcceptParam marks a new
    // row; the renames below pass false.
    bool addParam(const QString &name, bool hide)
    {
        return m_window->Book->Add([&](Dataset &row) { return m_window->AcceptParam(row, true, name, hide); });
    }
    // The value goes under whichever parameter is current, such as one just added.
    bool addValue(const QString &text)
    {
        return m_window->Val->Add([&](Dataset &row) { return m_window->AcceptValue(row, true, text); });
    }

    std::unique_ptr<TFrmParams> m_window;
};

} // namespace

// The spaces typed around both texts show the difference: a parameter name keeps them, a value
// loses them.
TEST_F(Params, NamesAreStoredAsTypedValuesTrimmedWithIdsOverTheWholeTable)
{
    ASSERT_TRUE(addParam(QStringLiteral(" Петли "), true));
    EXPECT_EQ(scalar(QStringLiteral("select name || '|' || is_hide from rsh_param_name where id_param_name = 3")),
              QStringLiteral(" Петли |T"));
    // The new parameter 3 is current and has no values yet. The key is still 14, one above the
    // table's highest, 13, as keys are not counted per parameter.
    ASSERT_TRUE(addValue(QStringLiteral("  скрытые ")));
    EXPECT_EQ(scalar(QStringLiteral("select id_param_name || '|' || fvalue from rsh_param_value where id_param_value = 14")),
              QStringLiteral("3|скрытые"));
}

TEST_F(Params, UsedParametersAndValuesStayAndAreRenamedOnlyWhenTheUserAgrees)
{
    ASSERT_TRUE(m_window->Book->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_window->Book->Delete());
    ASSERT_TRUE(m_window->Val->Locate(12));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_window->Val->Delete());
    // Parameter 1 is in use through its value 12, so both deletes ask first and are then refused.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse), msg(MsgId::AskDelete),
                                          msg(MsgId::BookItemInUse)}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_param_value")), 3);

    boxes.clear();
    // Value 12 is still current from the refused delete. No makes AcceptValue return false, and
    // Modify stores nothing.
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(m_window->Val->Modify([&](Dataset &row) { return m_window->AcceptValue(row, false, QStringLiteral("Право")); }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ParamsAskRenameUsed)});
    EXPECT_EQ(scalar(QStringLiteral("select fvalue from rsh_param_value where id_param_value = 12")), QStringLiteral("Справа"));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(m_window->Val->Modify([&](Dataset &row) { return m_window->AcceptValue(row, false, QStringLiteral("Право")); }));
    EXPECT_EQ(scalar(QStringLiteral("select fvalue from rsh_param_value where id_param_value = 12")), QStringLiteral("Право"));

    // A value nobody uses is renamed without a question; the hide mark of a
    // used parameter too.
    boxes.clear();
    ASSERT_TRUE(m_window->Val->Locate(11));
    EXPECT_TRUE(m_window->Val->Modify([&](Dataset &row) { return m_window->AcceptValue(row, false, QStringLiteral("Лево")); }));
    // The name is passed unchanged and only the hide mark differs, so no question comes although
    // parameter 1 is in use.
    EXPECT_TRUE(m_window->Book->Modify([&](Dataset &row) { return m_window->AcceptParam(row, false, QStringLiteral("Ручка"), true); }));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Stored parameters of a system count as use too.
    exec(QStringLiteral("insert into spr_pr_sys_params (id_sys, id_str, id_param_name, id_param_value) values (1, 1, 2, 13)"));
    ASSERT_TRUE(m_window->Book->Locate(2));
    EXPECT_FALSE(m_window->Book->Delete());
}

// Checks that a parameter's values go with it, and how the next key is found.
TEST_F(Params, ADeletedParameterTakesItsValuesAndANewOneStartsEmpty)
{
    ASSERT_TRUE(m_window->Book->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Book->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_param_value where id_param_name = 2")), 0);
    ASSERT_TRUE(addParam(QStringLiteral("Петли"), false));
    // Only parameter 1 was left, so the new one gets 1 + 1 = 2.
    EXPECT_EQ(scalar(QStringLiteral("select max(id_param_name) from rsh_param_name")), 2) << "the highest key again";
    EXPECT_EQ(m_window->Val->List.rowCount(), 0);

    // Values an older program left behind keep their key from a new one.
    exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (30, 7, 'Сирота')"));
    ASSERT_TRUE(addParam(QStringLiteral("Замок"), false));
    // The key must pass both the highest parameter, 2, and the highest one named by a value, 7, so
    // it is 8. With 3 a later parameter could reach 7 and take over the orphaned value.
    EXPECT_EQ(scalar(QStringLiteral("select id_param_name from rsh_param_name where name = 'Замок'")), 8);
}

TEST_F(Params, TheChooserRefusesAnExcludedParameterAndAValueNeedsAParameter)
{
    // Parameters the caller already has; choosing one of them is refused with a message.
    m_window->ExcludedParamIds = {1};
    ASSERT_TRUE(m_window->Book->Locate(1));
    m_window->ASelect->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ParamsExists)});
    // A QDialog's result stays 0 until it is closed with another one, so the refused choice has
    // left the chooser open.
    EXPECT_EQ(m_window->result(), 0);
    ASSERT_TRUE(m_window->Book->Locate(2));
    m_window->ASelect->trigger();
    EXPECT_EQ(m_window->result(), int(QDialog::Accepted));
    EXPECT_EQ(m_window->SelectedParam(), 2);
    // Value 13 is the only one of parameter 2 and is current without being located.
    EXPECT_EQ(m_window->SelectedValue(), 13);

    // Plain SQL removes the parameters but leaves their three values, so a count of 3 below means
    // that none was added.
    exec(QStringLiteral("delete from rsh_param_name"));
    m_window->Book->Refresh();
    ASSERT_TRUE(m_window->Book->IsEmpty());
    m_window->ValPane->AAdd->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_param_value")), 3) << "no value without a parameter";
}

TEST_F(Params, WithoutRightTwoOnlyChoosingAndClosingRemain)
{
    m_data.Rights[Right::TechBooksEdit] = false;
    // The fixture's window was built with all rights, so it is dropped and a new one made after
    // the change.
    m_window.reset();
    TFrmParams window(m_data);
    window.show();
    for (QAction *a : {window.Pane->AAdd, window.Pane->ADel, window.Pane->AMod, window.ValPane->AAdd,
                       window.ValPane->ADel, window.ValPane->AMod})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(window.ASelect->isVisible());
    EXPECT_TRUE(window.AClose->isVisible());
    // The callback would accept the row, so the refusal comes from the book itself and not from
    // the hidden action.
    EXPECT_FALSE(window.Book->Add([](Dataset &) { return true; }));
}
