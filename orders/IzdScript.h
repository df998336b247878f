#pragma once

// Building a product from a command script (model/IzdScriptRun.h) and
// rebuilding stored products.

#include "model/IzdScriptRun.h"

#include <QList>
#include <QString>

class TFrmData;
struct TEventScriptHooks;
class TQXIzd;
class TSpecEngine;

namespace fb {
class Transaction;
}

// Builds the product of the script, calculating with `engine`, recalculates
// it twice, draws its picture (dimension texts sized from the product's own
// extent) and stores it as
// the order's line idStr (0: a new line id), replacing a line of that id:
// line kind 0, numbered after the order's last line unless it replaces one,
// count 1 for a new line and the replaced line's count otherwise, the order's
// rate, its rows, prices and the order's totals (whose event scripts call
// back into `events`). One unit of work in the given transaction; no checks.
// Returns the line's id_str.
int StoreIzdByScript(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                     int idStr, const QString &script);

// StoreIzdByScript as an order action of the session's user: the may-edit
// test, the order's record lock, the work published at once. A refusal or a
// failure shows its message and answers false, leaving the order as it was.
bool CreateIzdByScript(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc, int idStr,
                       const QString &script);

// Results of RecalcAccIzd.
constexpr int RecalcIzdDone = 0;
constexpr int RecalcIzdFailed = -1;     // no line, no product, or a parameter without a value
constexpr int RecalcIzdManualSpec = -2; // rows edited by hand: left as they are
constexpr int RecalcIzdSystemGone = -3;  // its system is no longer in the books: left as it is

// Rebuilds the line's product, calculating with `engine`, from its stored
// document against the current books (its parameter list brought up to its
// system first), recalculates it
// twice and rewrites the line with its new document and picture, its rows,
// prices and the order's totals; the line keeps its count and rate. A line
// whose rows were edited by hand is not touched, nor is one whose system is
// gone from the books: without it the product would lose its profiles and
// parameters and be priced by the few rows left. One unit of work inside the caller's; the caller publishes.
int RecalcAccIzd(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                 int idStr);

// RecalcAccIzd for every line of the order; a line that fails is left as it
// was and the next one goes on. The lines left for their hand-edited rows go
// into `manual` when given. Answers 0.
int RecalcAccIzds(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                  QList<int> *manual = nullptr);
