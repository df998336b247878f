/*
 * Carries out queued jobs one after another, each in a unit of work of its own that also removes
 * the job's row. A run reads the list once, then for each item deletes the row, does the work for
 * its kind and commits, so the row and the results change together. The first failure ends the
 * run, and the kind of failure decides whether the item's id is remembered and passed over by
 * later runs that share the same set.
 */
#include "cloud/OnlineQueue.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/IzdScript.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QLocale>

namespace {

// A null column becomes 0, which for id_str is a value with a meaning: a new line or every line,
// depending on the kind of job.
int intOf(const fb::Query &q, int column)
{
    return q.isNull(column) ? 0 : q.value(column).toInt();
}

// Off the queue first, so that a workstation finishing the same item at
// this moment makes one of the two give it up instead of both doing it.
bool takeItem(fb::Transaction &tr, int idProcess)
{
    fb::Query del(tr, QStringLiteral("delete from process_items where id_process = :id_process"));
    del.setParam(QStringLiteral("id_process"), idProcess);
    try {
        del.execute();
    } catch (const fb::Error &e) {
        // Another transaction holds the row, so the job is in hand elsewhere: this is an answer,
        // not an error. Other database errors go on to the caller.
        if (e.kind() == fb::ErrorKind::LockConflict)
            return false;
        throw;
    }
    return del.rowsAffected() > 0;
}

void buildByScript(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, const TProcessItem &item)
{
    if (!CanEditAcc(data.IBTransaction1, item.id_doc, data.Rights, data.UserName))
        throw TProcessRefused();
    const TAccLock lock(data, item.id_doc);
    // Refused as passing, unlike the check above: the order may be free by the next run, so the
    // item is not put among the failed ones.
    if (!lock.locked())
        throw TProcessRefused(true);
    StoreIzdByScript(data.IBTransaction1, events, engine, item.id_doc, item.id_str, item.script);
}

// A line that cannot be recalculated (gone, no product, a parameter without
// a value) fails the job rather than passing for done; its reason is in the
// program's log.
void recalcIzd(fb::Transaction &tr, const TEventScriptHooks &events, TSpecEngine *engine, const TProcessItem &item)
{
    if (item.id_str == 0)
        RecalcAccIzds(tr, events, engine, item.id_doc);
    else if (RecalcAccIzd(tr, events, engine, item.id_doc, item.id_str) == RecalcIzdFailed)
        throw std::runtime_error(msg(MsgId::MainRecalcOnlyInCad).toStdString());
}

bool passingFailure(const TFrmData &data, const std::exception &e)
{
    if (const auto *refused = dynamic_cast<const TProcessRefused *>(&e))
        return refused->passing;
    if (const auto *error = dynamic_cast<const fb::Error *>(&e)) {
        const fb::ErrorKind kind = error->kind();
        if (kind == fb::ErrorKind::ConnectionLost || kind == fb::ErrorKind::ServerUnreachable ||
            kind == fb::ErrorKind::LockConflict)
            return true;
    }
    // With the connection gone, an exception of any type may be just its consequence, so the item
    // is not blamed for it.
    return !data.Connected();
}

void applyAccKurs(fb::Transaction &tr, const TEventScriptHooks &events, int idDoc)
{
    const QString id = QStringLiteral("id_doc");
    fb::Query kurs(tr, QStringLiteral("select kurs from doc_acc_zag where id_doc = :id_doc"));
    kurs.setParam(id, idDoc);
    kurs.execute();
    // Without a header row the value is a null QVariant, and the updates write that null.
    const QVariant value = kurs.next() ? kurs.value(0) : QVariant();
    for (const char *sql : {"update doc_acc_cnt set kurs = :kurs where id_doc = :id_doc",
                            "update doc_acc_cnt_aks set kurs = :kurs where id_doc = :id_doc",
                            "update doc_acc_job set kurs = :kurs where id_doc = :id_doc"}) {
        fb::Query update(tr, QString::fromLatin1(sql));
        update.setParam(QStringLiteral("kurs"), value);
        update.setParam(id, idDoc);
        update.execute();
    }
    // Comes after the three updates, in the same transaction, so that the repricing works on rows
    // that already carry the new kurs.
    RecalcAcc(tr, events, idDoc);
}

} // namespace

QList<TProcessItem> ReadProcessItems(fb::Transaction &transaction)
{
    fb::Query q(transaction,
                QStringLiteral("select id_process, vid, id_doc, id_str, script from process_items order by id_process"));
    q.execute();
    QList<TProcessItem> items;
    while (q.next())
        items.append({intOf(q, 0), intOf(q, 1), intOf(q, 2), intOf(q, 3), q.value(4).toString()});
    return items;
}

bool RunProcessItem(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, const TProcessItem &item)
{
    fb::Transaction &tr = data.IBTransaction1;
    // Opened before takeItem so that the delete belongs to the unit. Leaving by an exception skips
    // Commit, and the row stays queued with nothing of the job kept.
    TUnitOfWork unit(tr);
    if (!takeItem(tr, item.id_process))
        return false;
    switch (item.vid) {
    case 0:
        buildByScript(data, events, engine, item);
        break;
    case 1:
        recalcIzd(tr, events, engine, item);
        break;
    case 2:
        RecalcAccLine(tr, events, item.id_doc, item.id_str);
        break;
    case 3:
        applyAccKurs(tr, events, item.id_doc);
        break;
    // An unknown kind still reaches Commit, which publishes the delete alone.
    default:
        break;
    }
    unit.Commit();
    return true;
}

QString ProcessItemLogLine(const TProcessItem &item, const QDateTime &when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), LongTimeFormat(locale)) +
           QStringLiteral(": Id %1 id_doc %2 id_str %3 vid %4")
               .arg(item.id_process)
               .arg(item.id_doc)
               .arg(item.id_str)
               .arg(item.vid);
}

bool RunProcessQueue(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                     const std::function<void(const QString &)> &log, const std::function<bool()> &goOn,
                     QSet<int> *failed)
{
    QList<TProcessItem> items;
    try {
        items = ReadProcessItems(data.IBTransaction1);
    } catch (const std::exception &e) {
        ReportError(e);
        return false;
    }
    for (const TProcessItem &item : std::as_const(items)) {
        if (goOn && !goOn())
            break;
        if (failed && failed->contains(item.id_process))
            continue;
        // A fresh tap for each item, declared outside the try block so that the handler can still
        // read the messages shown while the item ran.
        const MsgTap shown;
        try {
            if (RunProcessItem(data, events, engine, item))
                log(ProcessItemLogLine(item, QDateTime::currentDateTime()));
        } catch (const std::exception &e) {
            // A refusal has shown its message already.
            if (!dynamic_cast<const TProcessRefused *>(&e))
                ReportError(e);
            // Logged after ReportError, so that the texts include the error it has just shown.
            log(ProcessItemLogLine(item, QDateTime::currentDateTime()) + QStringLiteral(" - ") +
                shown.texts().join(QLatin1Char(' ')));
            // Say items 4, 5 and 6 are queued and 5 fails for good: this run ends at 5, and the
            // next one with the same set passes over 5 and does 6. Without a set, 5 would be tried
            // first again.
            if (failed && !passingFailure(data, e))
                failed->insert(item.id_process);
            return false;
        }
    }
    return true;
}
