#pragma once

// Building a product from a command script and rebuilding stored products.
//
// A script holds one command per line, recognised by the start of the line
// whatever its case: "SetSystem(id_sys)", "CreateNewIzd(w, h)",
// "Split(x1, y1, x2, y2, contour, filling)" and
// "InsStv(contour, filling, id_tip_furn, id_var, params, n_pl, flag)".
// Any other line (blank, a comment, a command after a blank) is skipped.
// Contours and fillings are numbered from 0; a command naming one the
// product does not have does nothing.

#include <QList>
#include <QString>

#include <chrono>
#include <stdexcept>

class TFrmData;
struct TEventScriptHooks;
class TQXIzd;
class TSpecEngine;

namespace fb {
class Transaction;
}

// A script that cannot run: a number that is not a whole number or a command
// short of arguments. The text names the line (from 1).
class IzdScriptError : public std::runtime_error
{
public:
    IzdScriptError(int line, const QString &text);
    int line;
    QString text;
};

// How long a script's commands may run: scripts also come from outside (the
// web's queue), and one of endless splits must not hold the program.
inline constexpr std::chrono::seconds IzdScriptTimeLimit{10};

// Runs the script over the product. Every line is read first: a bad line
// throws IzdScriptError and leaves the product untouched. A command due
// after the deadline is not run: IzdScriptError names its line.
void RunIzdScript(TQXIzd &izd, const QString &script,
                  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                   IzdScriptTimeLimit);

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
