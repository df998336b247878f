#pragma once

// What the requests window does with the requests dealers place on the web:
// fetches and grades them, makes orders of them through the order code and
// confirms them, or rejects them. Each routine shows its own messages (the
// message-box service) and leaves the database as it was when it fails.

#include "cloud/OrdersPayloadDocs.h"

#include <QList>

#include <functional>

#include <optional>
#include <vector>

class QObject;
class TCloudClient;
struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// A request's error level: the highest of its lines'. Only requests without
// an error are accepted.
enum TCloudDocLevel : int {
    CloudDocNoError = 0,
    CloudDocBadSizes = 1,  // a line's width, height or count is not above 0
    CloudDocNoVariant = 2, // a line's variant names no filling type
};

// Finds each line's filling type by its name and sets each request's level.
void GradeCloudDocs(fb::Transaction &transaction, std::vector<TCloudDoc> &docs);

// The calls below return at once; their end comes back through `done` on
// the client's thread (with the client's stored login), unless `context` is
// gone by then.

// The new requests of the stored cloud login, graded; nothing when the
// service failed or sent a document that cannot be read (after the message).
void ReceiveCloudDocs(TCloudClient &client, fb::Transaction &transaction, QObject *context,
                      std::function<void(std::optional<std::vector<TCloudDoc>>)> done);

struct TCloudDocsAccepted
{
    bool done = false;
    int orders = 0;    // orders made
    int lastOrder = 0; // the last of them
};
// Makes an order of every request without an error, in list order: its
// lines are fillings priced by the workshop's own calculation. The orders
// are published only when the service has confirmed them with their prices;
// a refused confirmation, any error or a context gone before the answer
// leaves no order behind. The event scripts of the pricing call `events`
// before this returns.
void AcceptCloudDocs(TCloudClient &client, fb::Transaction &transaction, const TEventScriptHooks &events,
                     const std::vector<TCloudDoc> &docs, QObject *context,
                     std::function<void(const TCloudDocsAccepted &)> done);

// Tells the service that the requests are rejected; false after the message.
void RejectCloudDocs(TCloudClient &client, const QList<int> &ids, QObject *context, std::function<void(bool)> done);

// Sets the order's cloud status when it came from the cloud (has a cloud
// id); false when the order is missing or has none.
bool SetOrderCloudStatus(fb::Transaction &transaction, int idDoc, int status);
// The customer of that name and address, added (group 0) when there is
// none; 0 on an error. Throws TWordedError when another workstation is
// adding the same customer and has not published it yet: the adding is held
// until the transaction ends, so the same customer is never added twice.
int FindOrAddCounterparty(fb::Transaction &transaction, const QString &name, const QString &adres,
                          const QString &phone);
// The order whose crew movement carries the cloud id; -1 when none does.
int FindMovesOrder(fb::Transaction &transaction, int cloudIdDoc);

// "text [code]": a message with the service's result code.
QString CloudCodeText(const QString &text, int code);
