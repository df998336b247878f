#pragma once

#include "exchange/PackImport.h"

#include <QStringList>

#include <optional>

struct TAccState;
struct TEventScriptHooks;
class TSpecEngine;

// The batch import of package files: every order of every file is listed
// with a decision, the user marks the ones to import, and each is imported
// (replacing an existing order where that was decided) as one unit of work
// in which the decision is taken again right before anything is deleted.
namespace exchange {

struct BatchSettings
{
    bool updateAcc = false;   // IMPORT_UPDATE_ACC
    bool blockGotov = false;  // IMPORT_UPDATE_ACC_BLOCK_GOTOV
    bool blockPlat = false;   // IMPORT_UPDATE_ACC_BLOCK_PLAT
    bool blockMoves = false;  // IMPORT_UPDATE_ACC_BLOCK_MOVES
    QString otherDeps = QStringLiteral("F"); // IMPORT_RECALC_OTHER_DEPS
};
// The program's settings as read at login.
BatchSettings CurrentBatchSettings();

// 0 new, 1 replace, -1 in a package, -2 ready, -3 paid, -4 crew moves,
// -5 replacing not allowed; the first that applies wins.
int DecideBatchOrder(const TAccState &state, const BatchSettings &settings);
QString BatchDecisionText(int decision);

struct BatchFile
{
    QString path;
    PackNode root; // its first document
    std::vector<TPackRec> orders;
};
// The file's first package document and its orders; nothing for an archive
// without a document. Throws PackError.
std::optional<BatchFile> ReadBatchFile(const QString &path);

// The order at the record's place of the file's "paket", imported; the new
// id, 0 when it was skipped. Throws PackError when the order's state no
// longer allows what was decided. The event scripts of the repricing call
// `events`; the products recalculated calculate with `engine`.
int ImportBatchOrder(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine,
                     const BatchFile &file,
                     const TPackRec &order, int decision, const BatchSettings &settings, QStringList &messages);

} // namespace exchange
