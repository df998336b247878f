/*
 * Checks how amounts are put into words: numbers are spelled out, a word form is chosen to agree
 * with a number, and a list of forms is split at its semicolons. The tests are tables of inputs
 * with the exact text expected, spaces included. One test swaps words in the shared message table
 * and puts the defaults back afterwards.
 */
#include "core/AmountWords.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Spelled numbers end in a space, so that a word can follow, but zero does not. Thousands take the
// feminine one and two, while millions and units take the masculine: 21000 gives "двадцать одна
// тысяча ", 21 gives "двадцать один ".
TEST(AmountWords, SpellsNumbers)
{
    const struct
    {
        qint64 n;
        const char *words;
    } cases[] = {
        {0, "ноль"},
        {1, "один "},
        {2, "два "},
        {11, "одиннадцать "},
        {15, "пятнадцать "},
        {19, "девятнадцать "},
        {20, "двадцать "},
        {21, "двадцать один "},
        {100, "сто "},
        {112, "сто двенадцать "},
        {999, "девятьсот девяносто девять "},
        {1000, "одна тысяча "},
        {2000, "две тысячи "},
        {5000, "пять тысяч "},
        {11000, "одиннадцать тысяч "},
        {21000, "двадцать одна тысяча "},
        {22000, "двадцать две тысячи "},
        {1'000'000, "один миллион "},
        {1'002'000, "один миллион две тысячи "},
        {2'000'001, "два миллиона один "},
        {111'000'000, "сто одиннадцать миллионов "},
        {1'234'567, "один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь "},
        {3'000'000'000, "три миллиарда "},
        {1'000'000'000'000, "один триллион "},
        {999'999'999'999'999,
         "девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
         "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
         "девятьсот девяносто девять "},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves it unset fails.
        bool ok = false;
        EXPECT_EQ(NumberToWords(c.n, &ok), QString::fromUtf8(c.words)) << c.n;
        EXPECT_TRUE(ok) << c.n;
    }
}

// Numbers without words give no text and say so, rather than a wrong sum on a document.
TEST(AmountWords, ReportsNumbersOutOfRange)
{
    // The range ends just below 10^15: 999'999'999'999'999 still has words in the table above, one
    // more has none. The smallest qint64 is here because its negation does not fit the type.
    for (qint64 n : {qint64(-1), qint64(-1000), std::numeric_limits<qint64>::min(), qint64(1'000'000'000'000'000),
                     qint64(1'234'000'000'000'000), std::numeric_limits<qint64>::max()}) {
        bool ok = true;
        EXPECT_EQ(NumberToWords(n, &ok), QString()) << n;
        EXPECT_FALSE(ok) << n;
        EXPECT_EQ(NumberToWords(n), QString()) << n;
    }
}

TEST(AmountWords, TakesWordsFromTheMessageTable)
{
    ASSERT_TRUE(Messages::setText(MsgId::WordOneFeminine, QStringLiteral("une ")));
    ASSERT_TRUE(Messages::setText(MsgId::WordThousandOne, QStringLiteral("mille ")));
    // The thousand takes the two replaced words, and the last one is the masculine word, left at
    // its default.
    EXPECT_EQ(NumberToWords(1001), QStringLiteral("une mille один "));
    Messages::setText(MsgId::WordOneFeminine, Messages::defaultText(MsgId::WordOneFeminine));
    Messages::setText(MsgId::WordThousandOne, Messages::defaultText(MsgId::WordThousandOne));
}

TEST(AmountWords, ChoosesWordForm)
{
    const QString forms = QStringLiteral("рубль;рубля;рублей");
    const struct
    {
        qint64 n;
        const char *form;
    } cases[] = {
        {0, "рублей"},   {1, "рубль"},   {2, "рубля"},   {4, "рубля"},  {5, "рублей"},
        {11, "рублей"},  {12, "рублей"}, {14, "рублей"}, {21, "рубль"}, {22, "рубля"},
        {25, "рублей"},  {101, "рубль"}, {111, "рублей"}, {1'000'000'000'001, "рубль"},
    };
    for (const auto &c : cases) {
        QString text = QStringLiteral("Итого ");
        // The form is appended to the text already there, not put in its place.
        WordFormForInt64(forms, c.n, text);
        EXPECT_EQ(text, "Итого " + QString::fromUtf8(c.form)) << c.n;
        // The last row does not fit an int, so only the 64-bit function gets it.
        if (c.n <= std::numeric_limits<int>::max()) {
            QString text32;
            WordFormFor(int(c.n), forms, text32);
            EXPECT_EQ(text32, QString::fromUtf8(c.form)) << c.n;
        }
    }
    QString two;
    WordFormFor(5, QStringLiteral("штука;штуки"), two);
    // 5 needs the third form, which a list of two lacks, so nothing is appended.
    EXPECT_EQ(two, QString());
}

// The result has three parts whatever the input: missing ones are empty, a fourth is dropped, and
// empty ones keep their place, so ";;c" puts c third.
TEST(AmountWords, SplitsWordForms)
{
    const struct
    {
        const char *forms;
        std::array<const char *, 3> parts;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}}, {"a;b", {"a", "b", ""}},     {"a", {"a", "", ""}},
        {"", {"", "", ""}},         {"a;b;c;d", {"a", "b", "c"}}, {";;c", {"", "", "c"}},
    };
    for (const auto &c : cases) {
        const auto parts = SplitWordForms(QString::fromUtf8(c.forms));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(parts[i], QString::fromUtf8(c.parts[i])) << c.forms << " " << i;
    }
}

} // namespace
