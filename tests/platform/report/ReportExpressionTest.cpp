/*
 * Checks the report expression language from source text to printed result: how numbers and dates
 * are formatted, how bracketed expressions inside a text are evaluated, and which expressions are
 * refused. A SimpleEvaluator compiles the text, and the result is then evaluated against a
 * FixedScope, whose constant values let the expected strings be worked out by hand. Syntax errors
 * and excessive nesting must surface while compiling, before a scope is involved. The aggregate
 * test evaluates nothing and only inspects what compiling collected.
 */
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace report;

namespace {

// Variables a, b, t, n (null), d (a date) and the fields of D from fixed values.
class FixedScope : public Scope
{
public:
    QVariant field(const QString &dataset, const QString &field) const override
    {
        // The match is exact and case-sensitive; a field other than D.PRICE gives null instead of
        // an error.
        return dataset == QLatin1String("D") && field == QLatin1String("PRICE") ? QVariant(1234.5) : QVariant();
    }
    QVariant variable(const QString &name) const override
    {
        if (name == QLatin1String("a"))
            return 7;
        if (name == QLatin1String("b"))
            return 2;
        if (name == QLatin1String("t"))
            return QStringLiteral("x");
        // A known variable without a value gives null, which is a different case from the unknown
        // name that throws below.
        if (name == QLatin1String("n"))
            return QVariant();
        if (name == QLatin1String("d"))
            return QDate(2026, 12, 15);
        throw Error(QStringLiteral("no ") + name);
    }
    // A constant is enough, since no expression evaluated against this scope contains an
    // aggregate.
    QVariant aggregate(const Expression &, int) const override { return 0; }
};

TEST(ReportExpression, DisplayFormats)
{
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // The rows pin rounding, grouping and sign. -0.001 rounds to zero at two decimals and must
    // lose its minus, and -0.4 under "###" must still print one digit, "0". Text around the digit
    // pattern is kept, with the minus placed at the number and not before the text.
    const struct
    {
        double value;
        const char *format;
        // A reference is enough because c and ru are declared before the table and outlive it.
        const QLocale &locale;
        QString expected;
    } cases[] = {
        {1234567.891, "###,###,##0.00", c, "1,234,567.89"},
        {-1234.5, "###,###,##0.00", c, "-1,234.50"},
        {0, "###,###,##0.00", c, "0.00"},
        {-0.001, "###,###,##0.00", c, "0.00"},
        {12.5, "##0.###", c, "12.5"},
        {0.25, "##0.###", c, "0.25"},
        {3, "##0.###", c, "3"},
        {1234.56, "###,##0.#", c, "1,234.6"},
        {7, "000", c, "007"},
        {99.5, "0.00 руб.", c, "99.50 руб."},
        {1234567.5, "###,###,##0.00", ru, QStringLiteral("1\u00A0234\u00A0567,50")},
        {0.4, "###", c, "0"},
        {-0.4, "###", c, "0"},
        {-1234.5, "Итого: ###,##0.### кг", ru, QStringLiteral("Итого: -1\u00A0234,5 кг")},
    };
    for (const auto &t : cases)
        EXPECT_EQ(formatFloat(t.value, QString::fromUtf8(t.format), t.locale), t.expected) << t.format << " " << t.value;
    EXPECT_EQ(formatValue(QDate(2026, 3, 5), QStringLiteral("dd.MM.yyyy"), c), QStringLiteral("05.03.2026"));
    // An empty format still prints a date as day, month and year, so the result equals that of the
    // explicit format above.
    EXPECT_EQ(formatValue(QDate(2026, 3, 5), QString(), c), QStringLiteral("05.03.2026"));
    EXPECT_EQ(formatValue(QStringLiteral("text"), QStringLiteral("0.00"), c), QStringLiteral("text"));
    EXPECT_EQ(formatValue(QVariant(), QStringLiteral("0.00"), c), QString());
}

// A display format reaches only values of its kind: a number keeps its plain
// text under a date format, a date under a number format, and a format of no
// kind changes nothing.
TEST(ReportExpression, AFormatAppliesOnlyToValuesOfItsKind)
{
    const QLocale c = QLocale::c();
    const QDate date(2026, 3, 5);
    // Each kind of value meets a format of its own kind and one of another kind; "руб." has
    // neither digit nor date placeholders and so belongs to no kind.
    const struct
    {
        QVariant value;
        const char *format;
        const char *expected;
    } cases[] = {
        {1, "dd.MM.yyyy", "1"},
        {qint64(42), "hh:mm", "42"},
        {12.5, "dd.MM.yyyy", "12.5"},
        {date, "dd.MM.yyyy", "05.03.2026"},
        {date, "#,##0.00", "05.03.2026"},
        {QDateTime(date, QTime(9, 7)), "dd.MM.yyyy hh:mm", "05.03.2026 09:07"},
        {QTime(9, 7), "hh:mm", "09:07"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234.5, "руб.", "1234.5"},
        {date, "руб.", "05.03.2026"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(formatValue(t.value, QString::fromUtf8(t.format), c).toStdString(), t.expected)
            << t.format << " " << t.value.toString().toStdString();

    const SimpleEvaluator evaluator;
    // One format is handed to the whole text, yet only the date takes it: a stays "7". The next
    // check reverses this with a number format, which changes the price and leaves the date in its
    // default form.
    EXPECT_EQ(TextTemplate(QStringLiteral("Заказ № [a] от [d]"), evaluator)
                  .evaluate(FixedScope(), QStringLiteral("dd.MM.yyyy"), c),
              QStringLiteral("Заказ № 7 от 15.12.2026"));
    EXPECT_EQ(TextTemplate(QStringLiteral("[D.PRICE] на [d]"), evaluator)
                  .evaluate(FixedScope(), QStringLiteral("#,##0.00"), c),
              QStringLiteral("1,234.50 на 15.12.2026"));
}

TEST(ReportExpression, OperatorsFunctionsAndTexts)
{
    SimpleEvaluator evaluator;
    // Registered with a capital letter and called below as "двойное", so the name lookup must
    // ignore case for Cyrillic letters too.
    evaluator.addFunction(QStringLiteral("Двойное"), [](const QVariantList &args) { return args.at(0).toInt() * 2; });
    const FixedScope scope;
    // With a = 7 and b = 2, a + b * 3 is 13, (a + b) * 3 is 27, and a / b is 3.5 because dividing
    // integers does not truncate. A null counts as nothing: n + 1 is 1 and n + t is "x". ROUND
    // sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and digit counts far
    // outside a double's range must neither fail nor wrap.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Итого: [a + b * 3]", "Итого: 13"},
        {"[(a + b) * 3] [a - -b] [a / b]", "27 9 3.5"},
        {"[t + a] ['it''s'] [[literal]", "x7 it's [literal]"},
        {"[n + 1] [n + t]", "1 x"},
        {"[FORMAT(D.PRICE, '#,##0.0')] [D.PRICE]", "1,234.5 1234.5"},
        {"[ROUND(2.5)] [ROUND(3.5)] [round(1.005 * 100, 0)] [ROUND(D.PRICE, -2)]", "2 4 100 1200"},
        {"[ROUND(2.25, 9223372036854775807)] [ROUND(2.5, 0 - 99999999999)] [ROUND(2.5, 1.9)]", "2.25 0 2.5"},
        {"[UPPER('ab')][lower('CD')][TRIM('  e ')]", "ABcde"},
        {"[двойное(a)]", "14"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(TextTemplate(QString::fromUtf8(t.text), evaluator).evaluate(scope, QString(), QLocale::c()).toStdString(),
                  t.expected)
            << t.text;
    // The object's display format applies to each value.
    EXPECT_EQ(TextTemplate(QStringLiteral("[D.PRICE] / [a]"), evaluator).evaluate(scope, QStringLiteral("0.00"), QLocale::c()),
              QStringLiteral("1234.50 / 7.00"));

    // Each of these must fail in compile itself. Besides plain syntax errors there are misused
    // aggregates: one nested in another, a COUNT of a number, and a SUM over a variable that names
    // no dataset.
    const char *broken[] = {"a +", "(a", "'open", "1.2.3", "a b", "FORMAT(a)", "SUM(SUM(D.A))", "COUNT(1)", "SUM(a)", "D.", "#"};
    for (const char *text : broken)
        EXPECT_THROW(evaluator.compile(QString::fromUtf8(text)), Error) << text;
}

// Nesting is bounded where the parser and the evaluator would recurse past
// the stack, and integers that do not fit go on as reals, never wrapping.
TEST(ReportExpression, DeepNestingIsRefusedAndIntegersNeverOverflow)
{
    SimpleEvaluator evaluator;
    const FixedScope scope;
    // Four ways to build a deep tree: parentheses, unary minus, a long chain of additions and
    // nested calls. The chain has no brackets at all, so counting open parentheses would not catch
    // it.
    const QString deep[] = {
        QString(10000, QLatin1Char('(')) + QLatin1Char('1') + QString(10000, QLatin1Char(')')),
        QString(10000, QLatin1Char('-')) + QLatin1Char('1'),
        QStringLiteral("1") + QStringLiteral("+1").repeated(100000),
        QStringLiteral("UPPER(").repeated(5000) + QStringLiteral("'a'") + QString(5000, QLatin1Char(')')),
    };
    for (const QString &text : deep) {
        // The message is checked too, which EXPECT_THROW cannot do; an unrelated syntax error
        // would otherwise pass for the depth limit.
        try {
            evaluator.compile(text);
            ADD_FAILURE() << text.left(20).toStdString() << " compiled";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("nests deeper than"))) << e.message().toStdString();
        }
    }
    // The limit must leave room for reasonable input: 100 levels still compile, and the result
    // stays an integer.
    EXPECT_EQ(evaluator.compile(QString(100, QLatin1Char('(')) + QLatin1Char('1') + QString(100, QLatin1Char(')')))
                  ->evaluate(scope),
              QVariant(qint64(1)));

    // 9223372036854775807 is the largest qint64. In the first row the bracket gives the smallest
    // qint64, which still fits, and only its negation does not; in the last row 2^62 * 2 gives
    // 2^63, one too many.
    const struct
    {
        const char *text;
        double expected;
    } wide[] = {
        {"-(0-9223372036854775807-1)", 9223372036854775808.0},
        {"9223372036854775807 + 1", 9223372036854775808.0},
        {"0 - 9223372036854775807 - 2", -9223372036854775809.0},
        {"4611686018427387904 * 2", 9223372036854775808.0},
    };
    for (const auto &c : wide) {
        const QVariant value = evaluator.compile(QString::fromLatin1(c.text))->evaluate(scope);
        // The type needs its own check: an integer clamped to the largest qint64 converts to the
        // same double as 2^63 and would pass the comparison below.
        EXPECT_EQ(value.typeId(), QMetaType::Double) << c.text;
        EXPECT_DOUBLE_EQ(value.toDouble(), c.expected) << c.text;
    }
}

TEST(ReportExpression, AggregatesNameTheirDataset)
{
    SimpleEvaluator evaluator;
    const auto e = evaluator.compile(QStringLiteral("SUM(L.Q * L.P) / COUNT(L) + M.X + TotalPages"));
    // An assertion, because the lines below index both entries. They are expected in the order
    // they appear in the text.
    ASSERT_EQ(e->aggregates().size(), 2);
    EXPECT_EQ(e->aggregates()[0].function, Aggregate::Sum);
    EXPECT_EQ(e->aggregates()[0].dataset, QStringLiteral("L"));
    EXPECT_EQ(e->aggregates()[1].function, Aggregate::Count);
    // COUNT takes a bare dataset name, so there is no argument expression to hold.
    EXPECT_EQ(e->aggregates()[1].argument, nullptr);
    // Only datasets read outside an aggregate are listed: L occurs solely inside SUM and COUNT and
    // is left out, while M.X is a direct field.
    EXPECT_EQ(e->datasets(), QStringList{QStringLiteral("M")});
    EXPECT_TRUE(e->usesTotalPages());
}

} // namespace
