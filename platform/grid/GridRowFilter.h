#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// What a grid's filter row keeps, as a value of its own: for each filtered
// column, the source field, the text its cells show of a value, and the text
// typed. A record is kept when every column's cell text holds what was typed,
// letter case aside. The grid keeps its rows by it; a copy keeps the same rows
// on any thread (the display functions hold no state of the grid), so a
// reader of the same select elsewhere picks exactly the rows the grid shows.
class GridRowFilter
{
public:
    struct Term
    {
        int field = -1;    // column of the grid's source model
        QString fieldName; // that column's name in the source (a dataset's field)
        std::function<QString(const QVariant &value)> text;
        QString typed;
    };

    void add(Term term) { m_terms.push_back(std::move(term)); }
    bool isEmpty() const { return m_terms.empty(); }
    const std::vector<Term> &terms() const { return m_terms; }

    // Whether a cell's text passes a term's typed text.
    static bool holds(const QString &cellText, const QString &typed)
    {
        return cellText.contains(typed, Qt::CaseInsensitive);
    }
    // Whether a record passes: `value(term)` gives the record's value of
    // that term's field.
    template <typename Value>
    bool accepts(Value &&value) const
    {
        for (const Term &t : m_terms)
            if (!holds(t.text(value(t)), t.typed))
                return false;
        return true;
    }

private:
    std::vector<Term> m_terms;
};
