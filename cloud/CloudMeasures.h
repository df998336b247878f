#pragma once

// The measurements crews finished on site, as the requests window fetches
// them from the tasks service and takes them into orders. Each routine
// shows its own messages and leaves the database as it was when it fails.

#include "cloud/Branch.h"
#include "cloud/CloudTransport.h"
#include "cloud/MemTableStream.h"

#include <QList>

#include <functional>

#include <optional>
#include <stdexcept>

class QObject;
class QProgressBar;
class TCloudClient;
class TFrmData;

namespace fb {
class Transaction;
}

// The calls below return at once; their end comes back through `done` on
// the client's thread (with the client's stored login), unless `context` is
// gone by then.

// Calls a tasks operation with the request tree. Nothing after the message
// when the call failed ("Не удалось связаться с облачным сервисом") or the
// response reports an error ("Ошибка сервера: <branch>.<text>").
void TasksCallReported(TCloudClient &client, const QString &operation, const TBranch &request, QObject *context,
                       std::function<void(std::optional<TBranch>)> done, const CloudProgress &progress = {});

struct TCloudMeasures
{
    TBranch info;        // the whole response, for the file lists
    TMemTable measures;  // its leaf "DOC_ACC_ZAG"; empty without one
};
// "RECEIVE_MEASUREMENTS_INFO"; nothing after the message when the call fails
// or the list cannot be read.
void ReceiveCloudMeasures(TCloudClient &client, QObject *context,
                          std::function<void(std::optional<TCloudMeasures>)> done);

// The file list of a measurement from the response; empty when the response
// has none for it or it cannot be read.
TMemTable CloudMeasureFiles(const TBranch &info, int idDoc);

// What became of one measurement taken into the database.
struct TCloudMeasureTaken
{
    int order = 0; // the order it went into
    // Accepted before into `order` of that number and department: nothing
    // is then written.
    bool acceptedBefore = false;
    int docnum = 0, depno = 0;
};
// Takes one measurement of the "LOAD_MEASUREMENTS" response into the order
// of its crew movement, or into a new order with its customer, attaching its
// files, in `transaction`. Throws TWordedError when another workstation is
// taking the same measurement, or adding the same customer, and has not
// published it yet; the caller undoes what was written.
// `holdOrder`, when given, is asked before an existing order is changed; its
// false turns the acceptance away (TCloudOrderInUse) after its own message.
TCloudMeasureTaken TakeCloudMeasure(fb::Transaction &transaction, int cloudId, const TBranch &measure,
                                    const std::function<bool(int order)> &holdOrder = {});

// The order a measurement would change is open elsewhere; the user was told.
class TCloudOrderInUse : public std::runtime_error
{
public:
    TCloudOrderInUse() : std::runtime_error("order in use elsewhere") {}
};

struct TCloudMeasuresLoaded
{
    bool done = false;
    int lastOrder = 0; // the last order made or updated
};
// Loads the measurements (the bar shows the download) and takes each into
// the order of its crew movement, or into a new order with its customer,
// attaching its files, in the data module's transaction; then confirms the
// ones taken. A crew's order is locked for the session until the acceptance
// ends; one another session has open stops it, after the lock's message. A measurement the
// service reports an error for is named and left out. Nothing is published
// unless the service has confirmed.
void LoadCloudMeasures(TCloudClient &client, TFrmData &data, const QList<int> &ids, QProgressBar *bar,
                       QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done);
