#pragma once

// Product lines of an order as the main window's product actions change
// them. Each routine is one unit of work: the line, its rows, the line's
// prices and the order's totals are published together, or nothing of them
// is (a failure part-way, a database error or a script's, leaves the order as
// it was and reaches the caller). The event scripts that the recalculation
// runs call back into the given table.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TQXIzd;
struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// What the new-product wizard gives a new constructed line.
struct TNewIzdLine
{
    QString name;
    int kol = 1;
    QString komment;
};

// What the new-product wizard hands back: the kind of line (page 0 a new
// construction, 1 a typical one) and what the product is made of.
struct TIzdWizardResult
{
    int page = 0; // 2 a net, 3 a filling, written without the editor
    TNewIzdLine line;
    int id_diff = 0; // the chosen difficulty; constructed lines take the automatic one
    // Page 0: the new construction's reference ids and sizes.
    int id_sys = 0;
    double w = 0;
    double h = 0;
    int id_color = 0;
    int id_mat_rama[4] = {};
    int id_mat_stv[4] = {};
    int id_mat_imp = 0;
    int id_zapoln = 0;
    int id_vst = 0;
    int id_mont = 0;
    QStringList params; // lines name=value
    // Page 2: the net and its parameters (name=value); page 3 takes id_zapoln.
    int id_mosk = 0;
    QStringList mosk_params;
    // Page 1: the typical construction's document and its sizes.
    QByteArray typical_body;
    double typical_w = 0;
    double typical_h = 0;
};

// The product document of a new construction (kind 0): the "izd" node with
// the wizard's ids, sizes and parameters.
QByteArray BuildNewIzdDocument(const TIzdWizardResult &wizard);

// What the construction editor hands back on OK: the recalculated product,
// its document and its picture.
struct TIzdEditResult
{
    std::shared_ptr<TQXIzd> izd;
    QByteArray document;
    QByteArray picture;
};

// Appends a constructed product (line kind 0) with its document and picture,
// writes its rows and recomputes the line and the order. Returns the new
// line's id_str.
int AddIzdToAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, const TQXIzd &izd,
                const QByteArray &document, const QByteArray &picture, const TNewIzdLine &line);
// Stores a redrawn product into its existing line (its name, count and
// comment stay) and recomputes the line and the order.
void StoreIzdInAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr,
                   const TQXIzd &izd, const QByteArray &document, const QByteArray &picture);

// Deletes a line with its accessory rows, numbers the remaining lines 1..n
// in id_str order and recomputes the order.
void DeleteAccCnt(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr);

// Scales the line's accessory rows from oldKol to newKol products: counts
// and quantities, with counts rounded to whole pieces.
void RescaleAccCntAks(fb::Transaction &transaction, int idDoc, int idStr, int oldKol, int newKol);

// The order's rate; 0 when the order is missing.
double GetAccKurs(fb::Transaction &transaction, int idDoc);
