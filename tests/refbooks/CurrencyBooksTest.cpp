#include "core/Consts.h"
#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/CurrencyBooks.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QObject>

#include <memory>

namespace {

// The currency book's lists and rules with no window, on a database without
// currencies.
class CurrencyBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        m_currencies = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TCurrencyBooks>(m_data, *m_currencies, &m_owner);
        m_currencies->Open();
        m_books->Kurs->Open();
    }
    void TearDown() override
    {
        m_books.reset();
        exec(QStringLiteral("delete from spr_const where name = 'VAL_BASE'"));
        RefBookTest::TearDown();
    }
    bool add(const char *code)
    {
        return m_currencies->Add([code](Dataset &row) {
            row.setField(QStringLiteral("SHORT_NAME"), QLatin1String(code));
            row.setField(QStringLiteral("NAME"), QLatin1String(code));
            return true;
        });
    }

    // The settings the books change, as they were before the test.
    const TSettingsScope m_settings;
    QObject m_owner;
    TRefBook *m_currencies = nullptr;
    std::unique_ptr<TCurrencyBooks> m_books;
};

} // namespace

// The first currency stored becomes the base; one that an order uses stays,
// another goes with its rates.
TEST_F(CurrencyBooks, TheFirstCurrencyIsTheBaseAndAUsedOneStays)
{
    ASSERT_TRUE(add("RUB"));
    ASSERT_TRUE(add("EUR"));
    EXPECT_EQ(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("VAL_BASE")), 1);
    EXPECT_EQ(Settings().VAL_BASE, 1);

    ASSERT_TRUE(m_currencies->Locate(2));
    ASSERT_TRUE(m_books->Kurs->Add([](Dataset &) { return true; }));
    EXPECT_EQ(column(QStringLiteral("select id_val || ':' || kurs from spr_val_kurs")),
              (QVariantList{QStringLiteral("2:1.000000000000000")}));
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, id_val) values (1, 1)"));
    ASSERT_TRUE(m_currencies->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_currencies->Delete());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));
    ASSERT_TRUE(m_currencies->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_currencies->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_val_kurs")), 0);
    EXPECT_EQ(column(QStringLiteral("select short_name from spr_val")), (QVariantList{QStringLiteral("RUB")}));
}

// Another workstation deletes the currency while a rate is being added to it
// here: the rate is not stored under the gone currency, and the user is told.
TEST_F(CurrencyBooks, ARateIsNotAddedToACurrencyDeletedElsewhere)
{
    ASSERT_TRUE(add("RUB"));
    ASSERT_TRUE(add("EUR"));
    ASSERT_TRUE(m_currencies->Locate(2));
    boxes.clear();
    EXPECT_FALSE(m_books->Kurs->Add([this](Dataset &) {
        otherWorkstation(QStringLiteral("delete from spr_val where id_val = 2"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_val_kurs")), 0);
    ASSERT_TRUE(m_currencies->Locate(1));
    EXPECT_TRUE(m_books->Kurs->Add([](Dataset &) { return true; })) << "a currency that is there takes rates as before";
}
