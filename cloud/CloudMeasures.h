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

class QObject;
class QProgressBar;
class TCloudClient;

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

struct TCloudMeasuresLoaded
{
    bool done = false;
    int lastOrder = 0; // the last order made or updated
};
// Loads the measurements (the bar shows the download) and takes each into
// the order of its crew movement, or into a new order with its customer,
// attaching its files; then confirms the ones taken. A measurement the
// service reports an error for is named and left out. Nothing is published
// unless the service has confirmed.
void LoadCloudMeasures(TCloudClient &client, fb::Transaction &transaction, const QList<int> &ids, QProgressBar *bar,
                       QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done);
