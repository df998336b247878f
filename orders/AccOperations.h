#pragma once

// Routines on whole orders that the main window, the order dialogs, the
// cloud and package imports and the report functions call: a new order
// header, its number, attached files, an order found by its number and
// accessory sets put into an order line. Each writer is one unit of work
// (TUnitOfWork): on its own it publishes its rows, inside a caller's unit it
// becomes part of it; a failure part-way leaves nothing of it behind.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// The next document number of the department in the year of the date: one
// above the highest of the year's orders, 1 in a year without orders. A
// number shown to the user; writers take theirs with TakeAccDocNum.
int NextAccDocNum(fb::Transaction &transaction, int depno, const QDate &date);

// Takes the next number of the department and year for an order that the
// caller inserts in the same unit of work, and holds it in DOCNUM_LOCK until
// that unit is published or undone: two workstations never take the same
// number, nor one reserved by a header editor that is still open. The
// caller calls ReleaseTakenAccDocNum after inserting the header.
int TakeAccDocNum(fb::Transaction &transaction, int depno, int year);
void ReleaseTakenAccDocNum(fb::Transaction &transaction, int depno, int docnum);

// A new order header (the cloud's order import): id from GEN_ID_DOC, number
// of the department and the date's year (handed back in docnum), the base
// currency at today's rate, created now by kind 3, no discounts. Cloud id
// and status, status, letterhead and counterparty are NULL where not above 0
// (the cloud status also while there is no cloud id). Returns the id.
int NewAccZag(fb::Transaction &transaction, const QString &komment, const std::optional<QString> &prim,
              const QDateTime &docdate, int cloudIdDoc, int cloudStatus, int idStatus, int depno, int idBlank,
              int idPred, int &docnum);

// Attaches a file to an order under the next file number of the order; the
// extension is stored upper-cased, the preview is a JPEG (quality 80) of the
// file's picture fitted into PREVIEW_SIZE, NULL when the file is no picture.
bool AddAccFile(fb::Transaction &transaction, int idDoc, const std::optional<QString> &fileGuid,
                const QString &fileName, const QString &fileExt, const std::optional<QString> &komment,
                const QByteArray &body);

// The preview of a picture: scaled down to fit within `size` pixels (a
// smaller picture keeps its size), as a JPEG of quality 80; empty when the
// bytes are no picture.
QByteArray AccFilePreview(const QByteArray &body, int size);

// What the package import learns of an order it is given by number.
struct TAccState
{
    bool exists = false;
    bool ready = false;
    bool hasPayments = false;
    bool inPackage = false;
    bool hasMoves = false;
    int idDoc = 0; // the order found
};
void GetAccStateByNumber(fb::Transaction &transaction, int docnum, int depno, int year, TAccState &state);

// Side angles of an accessory set.
enum TAksNaborSide { AksSideTop = 0, AksSideLeft = 90, AksSideBottom = 180, AksSideRight = 270 };

// Puts an accessory set into an order line: the set's lines for the side
// angle whose parameter conditions the list meets, in the chosen colour,
// `count` sets wide `width` (and `height` for area materials). A line whose
// material has no price in its colour refuses the whole set with one message
// per such line and writes nothing. The event scripts of kind 201 run for
// the order and the line in every case. notCounted -1 takes the set's own
// flag.
void AddAksNaborToAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr, int idNabor,
                      int count, double width, double height, const QString &isCad, int sideAngle,
                      const QStringList &params, int idColor, double kurs, int notCounted);
