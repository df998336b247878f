#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/ParamBooks.h"
#include "tests/refbooks/BookRows.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QObject>

#include <memory>

namespace {

// The parameters book's lists and rules with no window: parameter 1 with
// values 11 and 12 (12 named by a condition), parameter 2 with value 13.
class ParamBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        for (const char *sql : ParamBookRows)
            exec(QString::fromUtf8(sql));
        m_names = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TParamBooks>(m_data, *m_names, &m_owner);
        m_names->Open();
        m_books->Val->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"rsh_param_name", "rsh_param_value", "spr_rsh_param_prim"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    bool add(TRefBook &book, const char *field, const char *text)
    {
        return book.Add([&](Dataset &row) {
            row.setField(QLatin1String(field), QString::fromUtf8(text));
            return true;
        });
    }

    QObject m_owner;
    TRefBook *m_names = nullptr;
    std::unique_ptr<TParamBooks> m_books;
};

} // namespace

// A used parameter or value stays; an unused parameter goes with its values,
// and the next one takes a key above every one that values still hold.
TEST_F(ParamBooks, UsedRowsStayAndADeletedParameterTakesItsValues)
{
    ASSERT_TRUE(m_names->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_names->Delete());
    ASSERT_TRUE(m_books->Val->Locate(12));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_books->Val->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse), msg(MsgId::AskDelete),
                                          msg(MsgId::BookItemInUse)}));

    exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (30, 7, 'Сирота')"));
    ASSERT_TRUE(m_names->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_names->Delete());
    EXPECT_EQ(column(QStringLiteral("select id_param_value from rsh_param_value order by 1")), (QVariantList{11, 12, 30}));
    ASSERT_TRUE(add(*m_names, "NAME", "Петли"));
    EXPECT_EQ(m_names->CurrentKey(), 8);
    EXPECT_EQ(m_books->Val->List.rowCount(), 0);
}

// Value keys run over the whole table and a value belongs to the current
// parameter.
TEST_F(ParamBooks, ValueKeysRunOverTheWholeTable)
{
    ASSERT_TRUE(m_names->Locate(1));
    ASSERT_TRUE(add(*m_books->Val, "FVALUE", "Сверху"));
    ASSERT_TRUE(m_names->Locate(2));
    ASSERT_TRUE(add(*m_books->Val, "FVALUE", "Чёрный"));
    EXPECT_EQ(column(QStringLiteral("select id_param_name || ':' || id_param_value from rsh_param_value "
                                    "where id_param_value > 13 order by id_param_value")),
              (QVariantList{QStringLiteral("1:14"), QStringLiteral("2:15")}));
}

// Another workstation deletes the parameter while a value is being added to
// it here: the value is not stored under the gone parameter, and the user is told.
TEST_F(ParamBooks, AValueIsNotAddedToAParameterDeletedElsewhere)
{
    ASSERT_TRUE(m_names->Locate(2));
    EXPECT_FALSE(m_books->Val->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from rsh_param_name where id_param_name = 2"));
        row.setField(QStringLiteral("FVALUE"), QStringLiteral("Нет"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_param_value where fvalue = 'Нет'")), 0);
    ASSERT_TRUE(m_names->Locate(1));
    EXPECT_TRUE(add(*m_books->Val, "FVALUE", "Нет")) << "a parameter that is there takes values as before";
}
