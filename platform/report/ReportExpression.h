#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include "platform/text/NumberFormat.h"

#include <functional>
#include <memory>

// Expressions inside report texts: "Sum: [Lines.SUMMA * 2]". The report
// engine compiles them through an Evaluator, so that another language (a
// script host) can take the place of the built-in one without the engine
// changing.
namespace report {

class Expression;

// What an expression reads while a band is printed.
class Scope
{
public:
    virtual ~Scope() = default;
    // The field of the dataset's current row; throws report::Error when there is none.
    virtual QVariant field(const QString &dataset, const QString &field) const = 0;
    // A variable or one of the page numbers (Page, TotalPages); throws when unknown.
    virtual QVariant variable(const QString &name) const = 0;
    // The running value of the expression's aggregate number index.
    virtual QVariant aggregate(const Expression &expression, int index) const = 0;
};

// A sum, count, average, minimum or maximum over the rows of one dataset; the
// engine runs it over the rows that the band holding it covers.
struct Aggregate
{
    enum Function { Sum, Count, Avg, Min, Max };
    Function function = Sum;
    QString dataset;
    std::shared_ptr<const Expression> argument; // null for Count
};

class Expression
{
public:
    virtual ~Expression() = default;
    // Throws report::Error naming the expression and what went wrong.
    virtual QVariant evaluate(const Scope &scope) const = 0;
    virtual const QList<Aggregate> &aggregates() const = 0;
    // The datasets whose fields it reads outside aggregates.
    virtual QStringList datasets() const = 0;
    virtual bool usesTotalPages() const = 0;
    virtual QString text() const = 0;
};

class Evaluator
{
public:
    virtual ~Evaluator() = default;
    // Throws report::Error saying what is wrong with the text.
    virtual std::shared_ptr<const Expression> compile(const QString &text) const = 0;
};

// The built-in language: numbers, 'texts', variables, Dataset.FIELD, + - * /,
// parentheses, SUM/AVG/MIN/MAX(expression over one dataset's fields),
// COUNT(Dataset), FORMAT(value, 'display format'), ROUND(value[, digits])
// (half to even), UPPER, LOWER, TRIM, and the functions added by the caller.
// It reads only what the scope and the added functions give it.
class SimpleEvaluator : public Evaluator
{
public:
    using Function = std::function<QVariant(const QVariantList &args)>;

    explicit SimpleEvaluator(const QLocale &locale = QLocale::c()) : m_locale(locale) {}

    // Expressions call it by name without regard to case; it replaces a
    // function of that name added before, and may not take a built-in name.
    void addFunction(const QString &name, Function function);

    std::shared_ptr<const Expression> compile(const QString &text) const override;

private:
    QLocale m_locale;
    QHash<QString, Function> m_functions; // upper-cased names
};

// A text with [expressions] in it. "[[" stands for a literal "[".
class TextTemplate
{
public:
    TextTemplate() = default;
    // Throws report::Error for an unterminated bracket or a broken expression.
    TextTemplate(const QString &text, const Evaluator &evaluator);

    // The text with each expression's value put in, numbers and dates shown
    // in the display format when one is given.
    QString evaluate(const Scope &scope, const QString &format, const QLocale &locale) const;
    QList<std::shared_ptr<const Expression>> expressions() const;

private:
    struct Part
    {
        QString literal;
        std::shared_ptr<const Expression> expression;
    };
    QList<Part> m_parts;
};

using ::formatFloat;
// Numbers through formatFloat, dates and times through QLocale's patterns
// ("dd.MM.yyyy"), each only by a format of its kind (a number format holds
// '0' or '#', a date format pattern letters and neither); everything else,
// and a value under a format of another kind, as its plain text.
QString formatValue(const QVariant &value, const QString &format, const QLocale &locale);

} // namespace report
