#pragma once

#include "exchange/PackDocument.h"

#include <QDate>
#include <QStringList>

#include <vector>

struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// The import of order packages into the order tables: orders that are
// already there (number, department and year) are skipped, customers are
// matched by name and address or added, rows get the receiver's keys, and
// where the sending department is priced by the receiver (no department row,
// or IS_RECALC_ZENA "T") the rows take the receiver's current prices and the
// order is recalculated by the order code.
//
// A document is imported as one unit of work: it goes in whole or, at the
// first refusal (a missing or unreadable key value, an id of a system or
// material the books do not hold) or database error, not at all, and the
// messages are then left as they were.
namespace exchange {

// One order of a package, as the batch import lists it.
struct TPackRec
{
    int docnum = 0;
    int depno = 0;
    QDate docdate;
    int index = 0; // the "zakaz"'s position among all children of "paket"
};

// The root's "paket" elements and legacy "Заказ" orders. Shows the version
// warnings of each package and appends the import's lines to `messages`.
// Throws PackError (or fb::Error) with nothing written. The event scripts of
// the repricing call `events`.
void ImportPackXml(fb::Transaction &transaction, const TEventScriptHooks &events, const PackNode &root,
                   QStringList &messages);

// One order (the batch import's step) as one unit of work: the new order's
// id, 0 when an order of that number, department and year exists.
int ImportPackZakaz(fb::Transaction &transaction, const TEventScriptHooks &events, const PackNode &zakaz,
                    QStringList &messages);

// Throws PackError when the document is no order package: another root, or
// neither a "paket" nor an order in it.
void CheckPackRoot(const PackNode &root);

// On the element and every descendant that carries the attribute.
void SetXmlAttrDeep(PackNode &node, const QString &attr, const QString &value);

// One record per "zakaz" child of "paket".
std::vector<TPackRec> ListPackZakaz(const PackNode &paket);

// What the inbox shows of a document: per package a line with its number,
// date, department and version, and per order a line with its number.
QString DescribePackXml(const PackNode &root);

} // namespace exchange
