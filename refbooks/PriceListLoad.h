#pragma once

// What a price list does to the materials: the rows a list of materials
// writes out, and the plan of a read price list (one result row per file
// row, load lines for the writes) applied as one unit of work.

#include "refbooks/MatPrices.h"
#include "refbooks/PriceListXls.h"

#include <QList>
#include <QString>

namespace fb {
class Transaction;
}

// A material of the book's list, as the price list writes it.
struct TPricePlan;

struct TPriceSource
{
    int idMat = 0;
    QString art;
    QString name;
    QString unit;
    double koeff = 0;
    QString valName;
    double prcUnit = 1; // the group's markup
};

// One row per price row of each material, in the list's order; with
// `cost` the price is multiplied by the markup and `koeff`.
TQXPriceMatArr CollectPriceRows(fb::Transaction &tr, const QList<TPriceSource> &materials, bool cost, double koeff);

// The operation a file row plans.
enum class TPriceOp { NewMaterial = 1, NoColor = 2, UpdatePrice = 3 };

// A file row as the result window shows it.
struct TPriceResultRow
{
    TQXPriceMat row;
    TPriceOp op = TPriceOp::UpdatePrice;
    QString komment;
};

// What a plan says of each file row, in the file's order: the rows
// themselves are the read rows (shared, not copied), each with its
// operation, the row that first named its article and colour, and the
// price it replaces; a row's comment is made when it is asked for.
class TPriceResults
{
public:
    qsizetype size() const { return m_marks.size(); }
    bool isEmpty() const { return m_marks.isEmpty(); }
    TPriceResultRow at(qsizetype i) const;
    const TQXPriceMat &row(qsizetype i) const { return m_rows.at(i); }
    TPriceOp op(qsizetype i) const { return m_marks.at(i).op; }
    QString komment(qsizetype i) const;

private:
    friend TPricePlan PlanPriceLoad(fb::Transaction &tr, const TQXPriceMatArr &rows);
    struct Mark
    {
        TPriceOp op = TPriceOp::UpdatePrice;
        int first = 0; // the row (from 1) that named the article and colour before, or 0
        double oldPrice = 0;
    };
    TQXPriceMatArr m_rows;
    QList<Mark> m_marks;
};

// A write of the plan: keys and the file row it takes its values from.
struct TPriceLoadLine
{
    TPriceOp kind = TPriceOp::UpdatePrice;
    int idMat = 0;
    int idGroupColor = 0;
    int idGroupZena = 0;
    int source = 0; // the file row, from 0
    std::optional<double> seen; // the price the plan read (UpdatePrice; empty: no price)
};

// The writes of a plan, in the file's order, with the rows they take
// their values from (shared with the read rows).
class TPriceLoadLines
{
public:
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const TPriceLoadLine &first() const { return m_lines.first(); }
    const TPriceLoadLine &at(qsizetype i) const { return m_lines.at(i); }
    auto begin() const { return m_lines.cbegin(); }
    auto end() const { return m_lines.cend(); }
    const TQXPriceMat &row(const TPriceLoadLine &line) const { return m_rows.at(line.source); }

private:
    friend TPricePlan PlanPriceLoad(fb::Transaction &tr, const TQXPriceMatArr &rows);
    TQXPriceMatArr m_rows;
    QList<TPriceLoadLine> m_lines;
};

struct TPricePlan
{
    TPriceResults results;
    TPriceLoadLines lines;
};

// Matches each row's article to a material (the one with the lowest key
// when several have it) and its colour to a price group of that material's
// prices by name. Consecutive rows of one unknown article plan one new
// material. A row that repeats an earlier row's article and colour says so
// in its comment; when it would update a price, the earlier row's price is
// the one loaded.
TPricePlan PlanPriceLoad(fb::Transaction &tr, const TQXPriceMatArr &rows);

struct TPriceLoadOptions
{
    double koeff = 1;        // "Коэффициент цены"
    bool loadNew = false;    // "Загружать новые материалы"
    int idPred = 0;          // for new materials
    int idGroup = 0;
    int idGroupColor = 0;
    int idVal = 0;           // the base currency
};

// A price the load left as it was: another workstation changed or deleted
// it after the plan read it.
struct TPriceSkip
{
    int source = 0; // the file row, from 0
    TPriceWrite write;
};

struct TPriceLoadCount
{
    int updated = 0;
    int created = 0;
    QList<TPriceSkip> skipped; // in file order
};

// Writes the plan: updated prices and, when asked, new materials with one
// price per price group of the chosen colour group. All of it or nothing,
// except the prices changed meanwhile, which are skipped and named.
TPriceLoadCount ApplyPriceLoad(fb::Transaction &tr, const TPriceLoadLines &lines, const TPriceLoadOptions &options);

// The caption of an operation: "Новый материал", "Обновить материал",
// "Обновить материал и цену".
QString PriceOpCaption(TPriceOp op);
