/*
 * Checks what report templates can refer to: the variables listed for a report kind, the values
 * they take at run time, and the functions that spell out numbers and choose word forms. The tests
 * on the ReportVars fixture go through the database, one of them to prove that a stored template
 * body comes back unchanged. The others work in memory, filling a Variables object or compiling
 * expression text and evaluating it. Expected lists are compared whole, so the order of the names
 * counts as much as the names themselves.
 */
#include "orders/ReportVars.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportVariables.h"
#include "tests/orders/MainWindowFixture.h"

namespace {

using ReportVars = MainWindowTest;

// Flattens the variables into lines in names() order: a category gives its bare name, a variable
// gives name=value. One comparison thus covers grouping, order and listed values.
QStringList listed(const report::Variables &v)
{
    QStringList lines;
    for (const QString &name : v.names())
        lines << (report::Variables::isCategory(name) ? name : name + QLatin1Char('=') + v.listValue(name).toString());
    return lines;
}

TEST_F(ReportVars, CategoriesAndVariablesPerKind)
{
    exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
    // The two rows of form 5 are expected back as 30 before 40, which is not their ID_VAL order.
    // The row of form 6 must stay out of the list.
    exec(QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values (5, 1, 1, 40, 'Стекла')"));
    exec(QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values (5, 2, 1, 30, 'Профили')"));
    exec(QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values (6, 1, 1, 9, 'Чужая')"));

    report::Variables v;
    // Must be gone after the call below: SetReportVars replaces the contents instead of adding to
    // them.
    v.add(QStringLiteral("stale"), 1);
    SetReportVars(1, 5, v, m_data.IBTransaction1);
    EXPECT_EQ(listed(v), (QStringList{" Общие", "Пользователь_Имя=''", "Пользователь_Код=''",
                                      "Пользователь_ПолноеИмя=''", " Контекстные", "Код_Счета=''", "Список_Счетов=''",
                                      " Пользовательские", "Профили=30", "Стекла=40"}));

    // A package report without variables of its own.
    SetReportVars(ReportKindPackages, 7, v, m_data.IBTransaction1);
    // The same object is refilled for another kind: the account variables give way to the package
    // code, and with no rows for form 7 the category of user variables is left out altogether.
    EXPECT_EQ(listed(v), (QStringList{" Общие", "Пользователь_Имя=''", "Пользователь_Код=''",
                                      "Пользователь_ПолноеИмя=''", " Контекстные", "Код_Пакета=''"}));
    exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
}

TEST_F(ReportVars, TemplateBodiesAreKeptByteForByte)
{
    // Characters that Windows-1251 has no place for, and bytes that are no text.
    const QByteArray body = QStringLiteral("<report name=\"€ 😀 中文 Ёё\"/>").toUtf8() + QByteArray("\0\xff\xfe", 3);
    // The body ends in the bytes 00, FF, FE. Their count is passed explicitly above, since a plain
    // literal would end at the zero byte.
    exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, FORM_BODY) values (90, 'x', 1, :body)"),
         {{"body", body}});
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select FORM_BODY from SPR_REP_FORMS where ID_FORM = 90"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), body);
    q.close();
    exec(QStringLiteral("delete from SPR_REP_FORMS where ID_FORM = 90"));
}

TEST(ReportValues, MainWindowValuesByNameWithoutRegardToCase)
{
    report::Variables v;
    // The listed value is only the placeholder; the handler's 77 has to win over it when the value
    // is asked for.
    v.add(QStringLiteral("Код_Счета"), QStringLiteral("''"));
    v.add(QStringLiteral("Своя"), 12);
    ReportContext c;
    c.packageId = 4;
    c.userName = QStringLiteral("petrov");
    c.userFullName = QStringLiteral("Петров П. П.");
    c.userId = 8;
    c.accId = 77;
    SetReportValueHandler(v, c);
    const auto value = [&v](const char *name) {
        QVariant x;
        return v.value(QString::fromUtf8(name), &x) ? x.toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(value("код_пакета"), "4");
    EXPECT_EQ(value("ПОЛЬЗОВАТЕЛЬ_ИМЯ"), "petrov");
    EXPECT_EQ(value("Пользователь_ПолноеИмя"), "Петров П. П.");
    EXPECT_EQ(value("Пользователь_Код"), "8");
    EXPECT_EQ(value("Код_Счета"), "77");
    EXPECT_EQ(value("Список_Счетов"), "0"); // nothing selected
    // The handler does not know this name, so the stored value answers.
    EXPECT_EQ(value("Своя"), "12");
    EXPECT_EQ(value("Другая"), "<none>");
    // The ids must come out in the order given, not sorted, once the handler is set again with the
    // changed context.
    c.selectedAccIds = {5, 3, 9};
    SetReportValueHandler(v, c);
    EXPECT_EQ(value("список_счетов"), "5,3,9");
}

TEST(ReportFunctions, WordsAndWordForms)
{
    report::SimpleEvaluator e;
    RegisterReportFunctions(e);
    // The expressions use literals only, so the scope needs no data and answers with invalid
    // values.
    const struct NullScope : report::Scope
    {
        QVariant field(const QString &, const QString &) const override { return {}; }
        QVariant variable(const QString &) const override { return {}; }
        QVariant aggregate(const report::Expression &, int) const override { return {}; }
    } scope;
    // Turns a report::Error into text, so failing expressions fit in the same table as the
    // successful ones.
    const auto run = [&](const char *text) {
        try {
            return e.compile(QString::fromUtf8(text))->evaluate(scope).toString();
        } catch (const report::Error &err) {
            return QStringLiteral("error: ") + err.message();
        }
    };
    // Fractions are cut, not rounded: 1001.9 is spelled as 1001 and 112.7 counts as 112. The last
    // two digits decide the form, so 21 takes the first, 3 and 22 the second, and 11 and 112 the
    // third despite their last digits. Spelled numbers end in a space, except zero, and a negative
    // one gives an empty string. 5000000000 exceeds 2147483647 and is reported as an error.
    const struct
    {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"Пропись(1001.9)", "Одна тысяча один "},
        {"пропись(21)", "Двадцать один "},
        {"Пропись('7')", "Семь "},
        {"Пропись(0)", "Ноль"},
        {"Пропись(-5)", ""},
        {"Рубль(21, 'рубль;рубля;рублей')", "рубль"},
        {"Рубль(11, 'рубль;рубля;рублей')", "рублей"},
        {"Рубль(3, 'рубль;рубля;рублей')", "рубля"},
        {"Рубль(112.7, 'рубль;рубля;рублей')", "рублей"},
        {"Копейка(22, 'копейка;копейки;копеек')", "копейки"},
        {"Копейка(1, 'копейка;копейки;копеек')", "копейка"},
        {"Копейка(5000000000, 'копейка;копейки;копеек')", "error: Копейка: 5000000000 выходит за пределы 32-разрядного числа"},
        {"Пропись('много')", "error: Пропись: \"много\" не целое число"},
        {"Рубль(5)", "error: Рубль: не хватает аргумента"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.expression), QString::fromUtf8(c.expected)) << c.expression;
}

} // namespace
