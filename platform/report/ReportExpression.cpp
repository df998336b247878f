/*
 * Turns report texts with bracketed expressions into trees and evaluates those trees against a
 * scope. TextTemplate cuts a text into literals and expressions; SimpleEvaluator::compile hands
 * each expression to a recursive descent Parser, which returns the tree and on the way writes the
 * aggregates and the total pages flag into the same CompiledExpression. Syntax, function names and
 * built-in argument counts are settled at that point, while text that is no number and a divisor
 * of zero throw during evaluation. Evaluation takes fields, variables and running aggregates from
 * the Scope, and formatValue turns the results into text.
 */
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTexts.h"

#include "platform/report/ReportTemplate.h"

#include <QDate>
#include <QRegularExpression>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// Decides what counts as a number for arithmetic and display. A non-null value of a type outside
// this list, bool among them, is joined as text by + and has to read as a number for the other
// operators.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Integers are kept apart so that binary() can work on them exactly in 64 bits; a double holds
// every whole number only up to 2^53.
bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A number from a value; null is 0 and text must read as a number.
double toNumber(const QVariant &v, const QString &context)
{
    if (v.isNull())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw Error(reportText(Text::NotANumber).arg(context, v.toString()));
    return d;
}

// Digits past what a double holds change nothing, so they are clamped.
double roundHalfEven(double value, double digits)
{
    // A fraction in digits is cut, so 1.9 counts as 1, and digits that are not finite count as 0.
    // Negative digits round left of the point: ROUND(1234, -2) scales by 0.01, rounds 12.34 to 12
    // and gives 1200.
    const double places = std::isfinite(digits) ? std::clamp(std::trunc(digits), -15.0, 15.0) : 0;
    const double scale = std::pow(10.0, places);
    return std::nearbyint(value * scale) / scale; // the default rounding mode ties to even
}

enum class Builtin { None, Format, Round, Upper, Lower, Trim };

// The parser checks the argument count against these bounds, so eval() can index without looking:
// args.at(1) of FORMAT exists because minArgs is 2, while ROUND has to test for its second
// argument.
struct BuiltinName
{
    const char *name;
    Builtin builtin;
    int minArgs;
    int maxArgs;
};

// Names stand in upper case because the parser upper-cases the name it has read before comparing.
// A new entry also needs a case in eval(), without which the call yields an empty value.
constexpr BuiltinName Builtins[] = {
    {"FORMAT", Builtin::Format, 2, 2}, {"ROUND", Builtin::Round, 1, 2}, {"UPPER", Builtin::Upper, 1, 1},
    {"LOWER", Builtin::Lower, 1, 1},   {"TRIM", Builtin::Trim, 1, 1},
};

struct AggregateName
{
    const char *name;
    Aggregate::Function function;
};

constexpr AggregateName AggregateNames[] = {
    {"SUM", Aggregate::Sum}, {"COUNT", Aggregate::Count}, {"AVG", Aggregate::Avg},
    {"MIN", Aggregate::Min}, {"MAX", Aggregate::Max},
};

// Which members are set depends on kind. Literal is the default, so primary() sets just value for
// numbers and texts. Negate has one child in args, Binary has two in left, right order, and calls
// have their arguments. The argument of an aggregate does not hang in this tree: it is a
// CompiledExpression of its own, and the node keeps the aggregate's index.
struct Node
{
    enum Kind { Literal, Field, Variable, Negate, Binary, Call, BuiltinCall, AggregateRef };
    Kind kind = Literal;
    QVariant value;          // Literal
    QString a;               // Field: dataset; Variable: name; Call: name
    QString b;               // Field: field name
    QChar op;                // Binary
    Builtin builtin = Builtin::None;
    int aggregate = -1;      // AggregateRef
    QList<std::shared_ptr<Node>> args;
    int depth = 1;           // of the tree below and with it
};

// How deep an expression may nest, in parentheses, signs and operations: far
// beyond any report's, and far within what evaluating and freeing the tree
// (both recursive) can take.
constexpr int kMaxDepth = 200;

class CompiledExpression : public Expression
{
public:
    QString source;
    std::shared_ptr<Node> root;
    QList<Aggregate> aggs;
    QStringList fieldDatasets;
    bool totalPages = false;
    QLocale locale;
    // Points at ownFunctions of the same object. A copied object would still point into the first
    // one, so expressions are made in place and shared by pointer.
    const QHash<QString, SimpleEvaluator::Function> *functions = nullptr;
    QHash<QString, SimpleEvaluator::Function> ownFunctions;

    QVariant evaluate(const Scope &scope) const override { return eval(*root, scope); }
    const QList<Aggregate> &aggregates() const override { return aggs; }
    QStringList datasets() const override { return fieldDatasets; }
    bool usesTotalPages() const override { return totalPages; }
    QString text() const override { return source; }

private:
    QVariant eval(const Node &n, const Scope &scope) const;
    QVariant binary(QChar op, const QVariant &l, const QVariant &r) const;
};

// Walks the tree recursively, operands before their operation. Errors raised here quote source,
// which for an aggregate's argument is the whole expression around it.
QVariant CompiledExpression::eval(const Node &n, const Scope &scope) const
{
    switch (n.kind) {
    case Node::Literal:
        return n.value;
    case Node::Field:
        return scope.field(n.a, n.b);
    case Node::Variable:
        return scope.variable(n.a);
    case Node::AggregateRef:
        // The index means something only within this expression's own aggs, so the expression goes
        // along with it.
        return scope.aggregate(*this, n.aggregate);
    case Node::Negate: {
        const QVariant v = eval(*n.args.first(), scope);
        // The smallest integer has no integer negation: it goes on as a real.
        if (isInteger(v) && v.toLongLong() != std::numeric_limits<qint64>::min())
            return -v.toLongLong();
        return -toNumber(v, source);
    }
    case Node::Binary:
        return binary(n.op, eval(*n.args.at(0), scope), eval(*n.args.at(1), scope));
    case Node::BuiltinCall: {
        QVariantList args;
        for (const auto &a : n.args)
            args << eval(*a, scope);
        switch (n.builtin) {
        case Builtin::Format:
            // Uses the locale given to the evaluator, not the one passed to
            // TextTemplate::evaluate. The result is text, so a display format applied to it later
            // leaves it unchanged, and + joins it instead of adding.
            return formatValue(args.at(0), args.at(1).toString(), locale);
        case Builtin::Round:
            return roundHalfEven(toNumber(args.at(0), source),
                                 args.size() > 1 ? toNumber(args.at(1), source) : 0);
        case Builtin::Upper:
            return args.at(0).toString().toUpper();
        case Builtin::Lower:
            return args.at(0).toString().toLower();
        case Builtin::Trim:
            return args.at(0).toString().trimmed();
        case Builtin::None:
            break;
        }
        return {};
    }
    case Node::Call: {
        QVariantList args;
        for (const auto &a : n.args)
            args << eval(*a, scope);
        // The parser has refused names that are not in the table, so a function is found here. The
        // number of arguments is not checked for added functions; they have to look at args.size()
        // themselves.
        return functions->value(n.a)(args);
    }
    }
    return {};
}

QVariant CompiledExpression::binary(QChar op, const QVariant &l, const QVariant &r) const
{
    // One non-null operand that is not a number makes + join: 'No ' + 5 gives "No 5" and '1' + '2'
    // gives "12". The other operators read text as a number, so '5' * 2 gives 10.
    if (op == QLatin1Char('+') && ((!l.isNull() && !isNumber(l)) || (!r.isNull() && !isNumber(r))))
        return l.toString() + r.toString();
    // Division stays out so that 7 / 2 gives 3.5 and not 3. A null beside an integer counts as 0
    // and keeps the result an integer; two nulls go on to the reals below.
    if (op != QLatin1Char('/') && (isInteger(l) || l.isNull()) && (isInteger(r) || r.isNull()) &&
        !(l.isNull() && r.isNull())) {
        const qint64 a = l.toLongLong();
        const qint64 b = r.toLongLong();
        qint64 result = 0;
        const bool overflow = op == QLatin1Char('+')   ? __builtin_add_overflow(a, b, &result)
                              : op == QLatin1Char('-') ? __builtin_sub_overflow(a, b, &result)
                                                       : __builtin_mul_overflow(a, b, &result);
        // An overflow falls through and is computed again in reals: 9223372036854775807 + 1 gives
        // about 9.22e18 instead of wrapping around.
        if (!overflow)
            return result;
    }
    const double a = toNumber(l, source);
    const double b = toNumber(r, source);
    if (op == QLatin1Char('+'))
        return a + b;
    if (op == QLatin1Char('-'))
        return a - b;
    if (op == QLatin1Char('*'))
        return a * b;
    // A null divisor has become 0 by now and throws as well.
    if (b == 0)
        throw Error(reportText(Text::DivisionByZero).arg(source));
    return a / b;
}

// A digit cannot start a name, which is how primary() tells a number from a variable.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Each precedence level has its method: additive() calls term(), term() calls unary(), unary()
// calls primary(), and primary() returns to additive() for parentheses and arguments. So 1 + 2 * 3
// becomes 1 + (2 * 3). A parser reads one text once; after a throw its counter and flag are not
// restored, so it must be dropped.
class Parser
{
public:
    Parser(const QString &text, CompiledExpression &out, const QHash<QString, SimpleEvaluator::Function> &functions)
        : m_text(text), m_out(out), m_functions(functions)
    {
    }

    std::shared_ptr<Node> parse()
    {
        auto n = additive();
        skip();
        // additive() stops at the first character it cannot use, so the rest has to be checked: "1
        // 2" is refused, naming "2", instead of passing as 1.
        if (m_pos < m_text.size())
            fail(reportText(Text::Unexpected).arg(m_text.mid(m_pos)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the expression is
        // not taken for a placeholder.
        throw Error(reportText(Text::ExpressionError).arg(m_text, what));
    }
    void skip()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool take(QChar c)
    {
        // Spaces are skipped even when the character then does not match, so a failed take() may
        // still move m_pos to the next token.
        skip();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    QString name()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    std::shared_ptr<Node> binary(QChar op, std::shared_ptr<Node> l, std::shared_ptr<Node> r)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->op = op;
        n->args = {l, r};
        return measured(n);
    }

    // The node with its depth; refused past the bound.
    std::shared_ptr<Node> measured(std::shared_ptr<Node> n)
    {
        for (const auto &a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        // Needed beside the count in unary(), because a chain of operators grows in a loop without
        // nesting: 1+1+1 has depth 3, a chain of 200 plain terms just passes and one of 201 is
        // refused.
        if (n->depth > kMaxDepth)
            tooDeep();
        return n;
    }

    [[noreturn]] void tooDeep() const
    {
        throw Error(reportText(Text::ExpressionTooDeep)
                        .arg(m_text.size() > 80 ? m_text.left(80) + QStringLiteral("...") : m_text)
                        .arg(kMaxDepth));
    }

    std::shared_ptr<Node> additive()
    {
        auto n = term();
        for (;;) {
            // The tree so far becomes the left operand, so operators of one level group from the
            // left: 10 - 4 - 3 is (10 - 4) - 3, which is 3.
            if (take(QLatin1Char('+')))
                n = binary(QLatin1Char('+'), n, term());
            else if (take(QLatin1Char('-')))
                n = binary(QLatin1Char('-'), n, term());
            else
                return n;
        }
    }

    std::shared_ptr<Node> term()
    {
        auto n = unary();
        for (;;) {
            if (take(QLatin1Char('*')))
                n = binary(QLatin1Char('*'), n, unary());
            else if (take(QLatin1Char('/')))
                n = binary(QLatin1Char('/'), n, unary());
            else
                return n;
        }
    }

    // Every nesting (a sign, parentheses, a function's arguments) passes
    // here, so the parser's own recursion is bounded here too.
    std::shared_ptr<Node> unary()
    {
        // Counts the levels open now, not all those seen: it is lowered again at the end, so terms
        // side by side do not add up.
        if (++m_nesting > kMaxDepth)
            tooDeep();
        std::shared_ptr<Node> n;
        if (take(QLatin1Char('-'))) {
            n = std::make_shared<Node>();
            n->kind = Node::Negate;
            n->args = {unary()};
            n = measured(n);
        } else {
            n = primary();
        }
        --m_nesting;
        return n;
    }

    // Expects the opening parenthesis to be taken already. An empty list is returned for the
    // caller to judge; a trailing comma is an error, since additive() then meets the closing
    // parenthesis.
    QList<std::shared_ptr<Node>> arguments()
    {
        QList<std::shared_ptr<Node>> args;
        if (take(QLatin1Char(')')))
            return args;
        do
            args << additive();
        while (take(QLatin1Char(',')));
        if (!take(QLatin1Char(')')))
            fail(reportText(Text::ParenthesisMissing));
        return args;
    }

    std::shared_ptr<Node> primary()
    {
        skip();
        if (m_pos >= m_text.size())
            fail(reportText(Text::ExpressionEndsEarly));
        auto n = std::make_shared<Node>();
        const QChar c = m_text.at(m_pos);
        if (take(QLatin1Char('('))) {
            n = additive();
            if (!take(QLatin1Char(')')))
                fail(reportText(Text::ParenthesisMissing));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            for (++m_pos;; ++m_pos) {
                if (m_pos >= m_text.size())
                    fail(reportText(Text::QuoteNotClosed));
                if (m_text.at(m_pos) == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote and leaves the text open: 'it''s' gives
                    // it's.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text.at(m_pos);
            }
            n->value = s;
            return n;
        }
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            const QString digits = m_text.mid(start, m_pos - start);
            bool ok = false;
            // Whole numbers stay integers for exact arithmetic. One too large for 64 bits leaves
            // ok false and is read again as a real, like one with a point; 1.2.3 fails there too
            // and is refused.
            if (!digits.contains(QLatin1Char('.')))
                n->value = digits.toLongLong(&ok);
            if (!ok)
                n->value = digits.toDouble(&ok);
            if (!ok)
                fail(reportText(Text::NumberInvalid).arg(digits));
            return n;
        }
        if (!isNameStart(c))
            fail(reportText(Text::Unexpected).arg(m_text.mid(m_pos)));
        const QString first = name();
        // The point must follow the name at once: "Lines .SUMMA" reads Lines as a variable and
        // then fails on ".SUMMA".
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            if (m_pos >= m_text.size() || !isNameStart(m_text.at(m_pos)))
                fail(reportText(Text::FieldNameMissing).arg(first));
            n->kind = Node::Field;
            n->a = first;
            n->b = name();
            // Collected for two readers: aggregate() checks which dataset its argument uses, and
            // compile() keeps those read outside aggregates.
            m_datasets << first;
            return n;
        }
        if (!take(QLatin1Char('('))) {
            n->kind = Node::Variable;
            n->a = first;
            // Set on m_out even inside an aggregate's argument, so that the outer expression
            // reports it.
            if (first.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
                m_out.totalPages = true;
            return n;
        }
        const QString upper = first.toUpper();
        // Aggregates are matched before arguments() runs because their parentheses are read by
        // other rules: COUNT takes a bare dataset name, the others one expression whose datasets
        // are gathered.
        for (const AggregateName &a : AggregateNames)
            if (upper == QLatin1String(a.name))
                return aggregate(a.function);
        n->args = arguments();
        for (const BuiltinName &b : Builtins) {
            if (upper == QLatin1String(b.name)) {
                if (n->args.size() < b.minArgs || n->args.size() > b.maxArgs)
                    fail(reportText(Text::ArgumentCount).arg(upper,
                         b.minArgs == b.maxArgs ? QString::number(b.minArgs)
                                                : reportText(Text::ArgumentRange).arg(b.minArgs).arg(b.maxArgs)));
                n->kind = Node::BuiltinCall;
                n->builtin = b.builtin;
                return measured(n);
            }
        }
        if (!m_functions.contains(upper))
            fail(reportText(Text::NoSuchFunction).arg(first));
        n->kind = Node::Call;
        n->a = upper;
        return measured(n);
    }

    std::shared_ptr<Node> aggregate(Aggregate::Function function)
    {
        // COUNT inside SUM is refused too, so the aggs of an argument stay empty and its
        // evaluation does not ask the scope for an aggregate.
        if (m_inAggregate)
            fail(reportText(Text::NestedSum));
        Aggregate agg;
        agg.function = function;
        skip();
        if (function == Aggregate::Count) {
            if (m_pos < m_text.size() && isNameStart(m_text.at(m_pos)))
                agg.dataset = name();
            if (agg.dataset.isEmpty() || !take(QLatin1Char(')')))
                fail(reportText(Text::CountNeedsDataset));
        } else {
            auto argument = std::make_shared<CompiledExpression>();
            argument->source = m_text;
            argument->locale = m_out.locale;
            argument->ownFunctions = m_functions;
            argument->functions = &argument->ownFunctions;
            // The list is set aside so that the argument's fields are gathered alone and do not
            // appear as read outside: A.X + SUM(B.Y) ends with A in datasets() and B in the
            // aggregate.
            const QStringList outer = m_datasets;
            m_datasets.clear();
            m_inAggregate = true;
            argument->root = additive();
            m_inAggregate = false;
            if (!take(QLatin1Char(')')))
                fail(reportText(Text::ParenthesisMissing));
            m_datasets.removeDuplicates();
            // SUM(L.A * L.B) leaves one name and passes. SUM(5) leaves none and SUM(A.X * B.Y)
            // leaves two, so neither says over which rows to run. Names are compared with regard
            // to case.
            if (m_datasets.size() != 1)
                fail(reportText(Text::SumOverOneDataset));
            agg.dataset = m_datasets.first();
            argument->fieldDatasets = m_datasets;
            agg.argument = argument;
            m_datasets = outer;
        }
        auto n = std::make_shared<Node>();
        n->kind = Node::AggregateRef;
        // Taken before the append, so the first aggregate gets index 0 and matches its place in
        // aggs.
        n->aggregate = int(m_out.aggs.size());
        m_out.aggs << agg;
        return n;
    }

public:
    QStringList m_datasets;

private:
    // The parser keeps references, so the text, the output and the function table must outlive it;
    // in compile() the first two belong to the expression being built.
    const QString &m_text;
    CompiledExpression &m_out;
    const QHash<QString, SimpleEvaluator::Function> &m_functions;
    qsizetype m_pos = 0;
    int m_nesting = 0;
    bool m_inAggregate = false;
};

} // namespace

// Affects expressions compiled afterwards; earlier ones keep the table they copied.
void SimpleEvaluator::addFunction(const QString &name, Function function)
{
    const QString upper = name.toUpper();
    // primary() searches the built-in names first, so a function added under one of them would not
    // be reached. Q_ASSERT checks this in debug builds.
    for (const BuiltinName &b : Builtins)
        Q_ASSERT(upper != QLatin1String(b.name));
    m_functions.insert(upper, std::move(function));
}

std::shared_ptr<const Expression> SimpleEvaluator::compile(const QString &text) const
{
    auto e = std::make_shared<CompiledExpression>();
    e->source = text.trimmed();
    e->locale = m_locale;
    e->functions = &e->ownFunctions;
    // The expression keeps its own copy of the functions, so that it stays
    // valid however long the evaluator lives.
    e->ownFunctions = m_functions;
    if (e->source.isEmpty())
        throw Error(reportText(Text::ExpressionEmpty));
    Parser parser(e->source, *e, m_functions);
    e->root = parser.parse();
    parser.m_datasets.removeDuplicates();
    e->fieldDatasets = parser.m_datasets;
    return e;
}

TextTemplate::TextTemplate(const QString &text, const Evaluator &evaluator)
{
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            continue;
        }
        // Pairs are taken from the left: in "[[[L.S]" the first two brackets give a literal "["
        // and the third opens the expression.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        bool quoted = false;
        // A "]" inside quotes does not end the expression, so [UPPER('a]b')] is read whole. A
        // doubled quote flips the flag twice and changes nothing. An odd quote hides the closing
        // bracket: "[Name's]" ends in the error below.
        while (end < text.size() && (quoted || text.at(end) != QLatin1Char(']'))) {
            if (text.at(end) == QLatin1Char('\''))
                quoted = !quoted;
            ++end;
        }
        if (end >= text.size())
            throw Error(reportText(Text::BracketNotClosed).arg(text));
        if (!literal.isEmpty())
            m_parts << Part{literal, nullptr};
        literal.clear();
        m_parts << Part{QString(), evaluator.compile(text.mid(i + 1, end - i - 1))};
        i = end;
    }
    if (!literal.isEmpty())
        m_parts << Part{literal, nullptr};
}

QString TextTemplate::evaluate(const Scope &scope, const QString &format, const QLocale &locale) const
{
    QString out;
    for (const Part &p : m_parts)
        out += p.expression ? formatValue(p.expression->evaluate(scope), format, locale) : p.literal;
    return out;
}

// Lists the expressions in the order of the text, repeats included; literal parts are skipped by
// their null expression.
QList<std::shared_ptr<const Expression>> TextTemplate::expressions() const
{
    QList<std::shared_ptr<const Expression>> list;
    for (const Part &p : m_parts)
        if (p.expression)
            list << p.expression;
    return list;
}

namespace {

// What a display format is for: a number format holds a digit ('0' or '#'),
// a date and time format one of QLocale's pattern letters (d M y h H m s z
// AP) and no digit; anything else is for no value.
enum class FormatKind { None, Number, DateTime };

FormatKind formatKind(const QString &format)
{
    // Tested before the letters, so a format with both, such as "0.00 m", is a number format.
    if (format.contains(QLatin1Char('#')) || format.contains(QLatin1Char('0')))
        return FormatKind::Number;
    for (QChar c : format)
        if (QStringView(u"dMyhHmszAa").contains(c))
            return FormatKind::DateTime;
    return FormatKind::None;
}

} // namespace

QString formatValue(const QVariant &value, const QString &format, const QLocale &locale)
{
    if (value.isNull())
        return {};
    // A format meets only values of its kind: one text may hold an order's
    // number beside its date under the date's format.
    const FormatKind kind = formatKind(format);
    const bool dateTime = value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime ||
                          value.typeId() == QMetaType::QTime;
    if (format.isEmpty() || (isNumber(value) && kind != FormatKind::Number) ||
        (dateTime && kind != FormatKind::DateTime)) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return locale.toString(value.toDouble(), 'g', 15);
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return value.toString();
    }
    if (isNumber(value))
        return formatFloat(value.toDouble(), format, locale);
    if (value.typeId() == QMetaType::QDate)
        return locale.toString(value.toDate(), format);
    if (value.typeId() == QMetaType::QDateTime)
        return locale.toString(value.toDateTime(), format);
    if (value.typeId() == QMetaType::QTime)
        return locale.toString(value.toTime(), format);
    // Reached by values that are neither numbers nor dates or times; a text stays as it is under
    // whatever format.
    return value.toString();
}

} // namespace report
