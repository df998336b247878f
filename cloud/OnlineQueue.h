#pragma once

// The online processing queue: jobs that the web front end puts into
// process_items for a workstation to carry out with the program's own model
// and calculation. Kinds of job (`vid`):
//   0  build a product for line id_str of order id_doc from `script`
//      (id_str 0: a new line), as the order's user would;
//   1  recalculate product line id_str from its stored document; id_str 0:
//      every product line of the order;
//   2  reprice line id_str, then the order's totals;
//   3  give the order's rate to its lines, accessories and jobs, reprice every
//      line and the totals;
//   any other kind is only taken off the queue.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <stdexcept>

class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

namespace fb {
class Transaction;
}

struct TProcessItem
{
    int id_process = 0;
    int vid = 0;
    int id_doc = 0;
    int id_str = 0;
    QString script;
};

// The job was refused and the refusal already shown: the order may not be
// changed by this user, or (`passing`) another workstation has it open.
class TProcessRefused : public std::runtime_error
{
public:
    explicit TProcessRefused(bool passing = false) : std::runtime_error("queue job refused"), passing(passing) {}
    bool passing;
};

// The items queued now, in queue order.
QList<TProcessItem> ReadProcessItems(fb::Transaction &transaction);

// Carries out the item's job and takes the item off the queue, published
// together. False, with nothing done, when the item is gone or another
// workstation is working on it. A job that fails throws: nothing of it is
// kept and the item stays queued. The event scripts of the repricing call
// `events`; the products it makes or recalculates calculate with `engine`.
bool RunProcessItem(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, const TProcessItem &item);

// "<date> <time>: Id <id_process> id_doc <id_doc> id_str <id_str> vid <vid>",
// the date and time in the locale's short date and long time formats.
QString ProcessItemLogLine(const TProcessItem &item, const QDateTime &when);

// One processing run over the items queued when it starts, in queue order.
// Each item done is published at once and its line goes to `log`. An item
// that fails ends the run: its error is shown as the program shows errors,
// its line goes to `log` with what was shown, and it stays queued. Unless it
// failed for a passing reason (the connection broke, another workstation has
// the order open), its id goes into `failed`, whose items later runs pass
// over, so that a job that cannot be done does not hold up the queue behind
// it nor come back with every event. `goOn` is asked before each item; false
// ends the run. False when an item failed.
bool RunProcessQueue(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                     const std::function<void(const QString &line)> &log, const std::function<bool()> &goOn = {},
                     QSet<int> *failed = nullptr);
