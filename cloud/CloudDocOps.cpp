/*
 * Carries dealers' web requests from the orders service into the order tables and sends the
 * outcome back. Received requests are parsed and graded; accepting turns those graded without an
 * error into priced orders inside one unit of work, which stays open until the service answers.
 * The answer's callback owns that unit, so a refusal or a dropped callback undoes the orders. The
 * remaining routines work in the caller's transaction: they set an order's cloud status, find or
 * add a customer, and look up an order by its cloud id.
 */
#include "cloud/CloudDocOps.h"

#include "cloud/Cloud2Client.h"
#include "cloud/ConfirmedUnit.h"
#include "cloud/OrdersClient.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccOperations.h"
#include "orders/AccZagEdit.h"
#include "orders/CounterpartyAdding.h"
#include "orders/AccSums.h"
#include "orders/SaveLineIzd.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QHash>

#include <memory>

#include <stdexcept>

namespace {

// Also handed to FinishConfirmedUnit as its error reporter, so errors are worded alike before and
// after the service's answer.
void showOperationError(const std::exception &e)
{
    ReportError(e, msg(MsgId::CloudDocOperationError), msg(MsgId::Error), QStringLiteral(": "));
}

// The confirmation of one new order: its number, its total and its prices.
TAcceptedDoc acceptedOrder(fb::Transaction &transaction, int cloudIdDoc, int idDoc, int docnum)
{
    TAcceptedDoc accepted{cloudIdDoc, docnum, 0, {}};
    // Read back from the database after pricing, in the order of the line ids. Two lines with
    // prices 10 and 20 and sums 20 and 60 give the prices 10, 20 and the total 80.
    fb::Query q(transaction,
                QStringLiteral("select id_str, zena_exp, syma_exp from doc_acc_cnt where id_doc = :id_doc order by id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    while (q.next()) {
        accepted.zena.append(q.toDouble(1));
        accepted.summ += q.toDouble(2);
    }
    return accepted;
}

// The number of the order already made of the request (by another
// workstation, or before the list was refreshed); none when there is none.
std::optional<int> orderOfRequest(fb::Transaction &transaction, int cloudIdDoc)
{
    // Sees only what this transaction can see. An order another workstation has not yet published
    // is not found here and shows up later as a unique-key error.
    fb::Query q(transaction, QStringLiteral("select docnum from doc_acc_zag where cloud_id_doc = :cloud_id_doc"));
    q.setParam(QStringLiteral("cloud_id_doc"), cloudIdDoc);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return q.toInt(0);
}

// Another workstation is making an order of the same request and has not
// published it yet: its code is taken in the orders' unique index.
class TRequestBeingAccepted : public std::runtime_error
{
public:
    // The text given to runtime_error is not what the user sees: the handler builds its message
    // from cloudIdDoc. As the class derives from std::exception, its handler must stand before the
    // general one.
    explicit TRequestBeingAccepted(int cloudIdDoc)
        : std::runtime_error("request being accepted elsewhere"), cloudIdDoc(cloudIdDoc)
    {
    }
    int cloudIdDoc;
};

} // namespace

QString CloudCodeText(const QString &text, int code)
{
    // For example, the text "Failed" with code 5 gives "Failed [5]".
    return QStringLiteral("%1 [%2]").arg(text).arg(code);
}

void GradeCloudDocs(fb::Transaction &transaction, std::vector<TCloudDoc> &docs)
{
    fb::Query find(transaction, QStringLiteral("select first 1 id_zapoln from spr_zapoln_zag where name = :form_name"));
    // Shared by all requests of the list, so each distinct name is queried once. An unknown name
    // is kept too, as 0, and is not searched for again.
    QHash<QString, int> known;
    for (TCloudDoc &doc : docs) {
        // The level only rises: a line with a zero width gives 1, and a later line with an unknown
        // variant lifts it to 2. Grading goes on after an error so that each line still gets its
        // id_zapoln. A request without lines stays at no error.
        int level = CloudDocNoError;
        for (TCloudDocLine &line : doc.lines) {
            if (line.width <= 0 || line.height <= 0 || line.cnt <= 0)
                level = std::max<int>(level, CloudDocBadSizes);
            if (!known.contains(line.form_name)) {
                find.setParam(QStringLiteral("form_name"), line.form_name);
                find.execute();
                known.insert(line.form_name, find.next() ? find.toInt(0) : 0);
                // Closed before the same query runs again for the next name.
                find.close();
            }
            line.id_zapoln = known.value(line.form_name);
            if (line.id_zapoln == 0)
                level = std::max<int>(level, CloudDocNoVariant);
        }
        doc.VidError = level;
    }
}

void ReceiveCloudDocs(TCloudClient &client, fb::Transaction &transaction, QObject *context,
                      std::function<void(std::optional<std::vector<TCloudDoc>>)> done)
{
    // The callback holds the transaction by reference, so the caller must keep it alive until the
    // answer has come or the context is gone.
    OrdersReceiveNewDocs(
        client, client.Session.user_name, client.Session.pass, context,
        [&transaction, done = std::move(done)](int code, const QByteArray &stream) {
            if (code != OrdersDone) {
                ShowError(CloudCodeText(msg(MsgId::CloudDocNewOrdersError), code), msg(MsgId::Error));
                done(std::nullopt);
                return;
            }
            try {
                std::vector<TCloudDoc> docs = ParseReceiveNewDocs(stream);
                GradeCloudDocs(transaction, docs);
                done(std::move(docs));
                return;
            } catch (const TPayloadError &e) {
                // The technical reason goes to the log, while the user gets a general message.
                WriteLog(QStringLiteral("ReceiveNewDocs: ") + e.text());
                ShowError(msg(MsgId::CloudBadDocument), msg(MsgId::Error));
            } catch (const std::exception &e) {
                showOperationError(e);
            }
            // Reached after either handler above, so a failed parse or grading also ends the
            // caller's wait.
            done(std::nullopt);
        });
}

void AcceptCloudDocs(TCloudClient &client, fb::Transaction &transaction, const TEventScriptHooks &events,
                     const std::vector<TCloudDoc> &docs, QObject *context,
                     std::function<void(const TCloudDocsAccepted &)> done)
{
    TCloudDocsAccepted result;
    // The orders stay unpublished until the service's confirmation comes
    // back; a call that never ends for the window undoes them with it.
    std::shared_ptr<TUnitOfWork> unit;
    QList<TAcceptedDoc> accepted;
    QStringList acceptedBefore;
    try {
        // Opened inside the try block, so a failure to start the unit is reported like any other
        // error. One unit covers the whole list: an error in the third request also undoes the
        // orders of the first two.
        unit = std::make_shared<TUnitOfWork>(transaction);
        const QDate today = QDate::currentDate();
        for (const TCloudDoc &doc : docs) {
            if (doc.VidError != CloudDocNoError)
                continue;
            // A request that already has an order is no error: it is noted for one joint message
            // after the loop, and the others go on.
            if (const std::optional<int> made = orderOfRequest(transaction, doc.id_doc)) {
                acceptedBefore.append(msgFormat(MsgId::CloudDocAlreadyAccepted, doc.id_doc, *made));
                continue;
            }
            int docnum = 0;
            // A request without a valid date gets the current date and time.
            const QDateTime docdate = doc.docdate.isValid() ? doc.docdate : QDateTime::currentDateTime();
            int idDoc = 0;
            // Only the creation of the order is wrapped, so that a unique-key error from a later
            // step is not mistaken for a request being accepted elsewhere.
            try {
                idDoc = NewAccZag(transaction, doc.komment, msg(MsgId::CloudDocFromGlassRequest), docdate, doc.id_doc, 1,
                                  0, doc.depno, doc.id_blank, 0, docnum);
            } catch (const fb::Error &e) {
                // The order's own id and number are never taken twice.
                if (e.kind() != fb::ErrorKind::UniqueKey)
                    throw;
                throw TRequestBeingAccepted(doc.id_doc);
            }
            // The rate is that of today, not of the request's date. The day is taken once before
            // the loop, so a run over midnight keeps one date.
            const double kurs = GetValKurs(transaction, GetValBase(transaction), today);
            for (const TCloudDocLine &line : doc.lines) {
                const int idStr = SaveZapolnIzdToAcc(transaction, idDoc, 0, line.id_zapoln, 0, line.cnt, 0,
                                                     line.width, line.height, kurs, line.komment);
                // The filling type went from the books since the list was read.
                if (idStr == 0)
                    throw std::runtime_error(msgFormat(MsgId::CloudDocNoFillingType, line.form_name).toStdString());
                RecalcAccCntZena(transaction, events, idDoc, idStr);
            }
            // Comes after the loop because the order's sum rests on lines that are already priced.
            RecalcAccZagSyma(transaction, events, idDoc);
            SetOrderCloudStatus(transaction, idDoc, 1);
            // Must follow both recalculations, as it reads the calculated prices from the database
            // for the confirmation.
            accepted.append(acceptedOrder(transaction, doc.id_doc, idDoc, docnum));
            result.lastOrder = idDoc;
        }
    } catch (const TRequestBeingAccepted &e) {
        // Undone before the message appears, so that the orders are not held while the user reads
        // it. The same order is kept in the other failure paths.
        unit.reset();
        ShowError(msgFormat(MsgId::CloudDocBeingAccepted, e.cloudIdDoc), msg(MsgId::Error));
        done({});
        return;
    } catch (const std::exception &e) {
        unit.reset();
        showOperationError(e);
        done({});
        return;
    }
    if (!acceptedBefore.isEmpty())
        ShowInfo(acceptedBefore.join(QLatin1Char('\n')), msg(MsgId::CloudDocAttention));
    // With nothing to confirm the service is not called, and the result goes back with zero
    // orders.
    if (accepted.isEmpty()) {
        unit.reset();
        done(result);
        return;
    }
    // Set before the callback is built, because the callback takes a copy of the result.
    result.orders = int(accepted.size());
    // The callback takes a share of the unit, and the local one ends when this function returns.
    // From then on the orders live exactly as long as the callback or whoever it hands the unit
    // to.
    OrdersAcceptNewDocs(client, client.Session.user_name, client.Session.pass, AcceptNewDocsDocument(accepted), context,
                        [unit, result, done = std::move(done)](int code) mutable {
                            if (code != OrdersDone) {
                                unit.reset();
                                ShowError(CloudCodeText(msg(MsgId::CloudDocConfirmError), code), msg(MsgId::Error));
                            }
                            // Called for both outcomes; after a refusal it gets an empty unit and
                            // false.
                            FinishConfirmedUnit(unit, code == OrdersDone, result, done, showOperationError);
                        });
}

void RejectCloudDocs(TCloudClient &client, const QList<int> &ids, QObject *context, std::function<void(bool)> done)
{
    // Touches no local data: whether the rejection succeeded rests on the service's code alone.
    OrdersSendCancelled(client, client.Session.user_name, client.Session.pass, SendCancelledDocument(ids), context,
                        [done = std::move(done)](int code) {
                            if (code != OrdersDone)
                                ShowError(CloudCodeText(msg(MsgId::CloudDocRejectError), code), msg(MsgId::Error));
                            done(code == OrdersDone);
                        });
}

bool SetOrderCloudStatus(fb::Transaction &transaction, int idDoc, int status)
{
    fb::Query q(transaction, QStringLiteral("select cloud_id_doc from doc_acc_zag where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    // An order with a cloud id of 0 or less counts as a local one and is left unchanged.
    if (!q.next() || q.toInt(0) <= 0)
        return false;
    q.close();
    fb::Query update(transaction,
                     QStringLiteral("update doc_acc_zag set cloud_status = :cloud_status where id_doc = :id_doc"));
    update.setParam(QStringLiteral("cloud_status"), status);
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.execute();
    return true;
}

namespace {

std::optional<int> findCounterparty(fb::Transaction &transaction, const QString &name, const QString &adres)
{
    // Both fields must match, so the same name at another address is another customer. The caller
    // passes the values already trimmed.
    fb::Query find(transaction, QStringLiteral("select id_pred from spr_pred where name = :name and adres = :adres"));
    find.setParam(QStringLiteral("name"), name);
    find.setParam(QStringLiteral("adres"), adres);
    find.execute();
    if (!find.next())
        return std::nullopt;
    return find.toInt(0);
}

} // namespace

int FindOrAddCounterparty(fb::Transaction &transaction, const QString &name, const QString &adres,
                          const QString &phone)
{
    // Counterparties are stored trimmed: found the same way.
    const QString storedName = name.trimmed(), storedAdres = adres.trimmed();
    // Look, hold, look again: the first look spares known customers the hold, and the second is
    // needed because a row may have appeared before the hold was obtained. Only database errors
    // are caught here; the exception for a customer being added elsewhere passes through to the
    // caller.
    try {
        if (const std::optional<int> found = findCounterparty(transaction, storedName, storedAdres))
            return *found;
        HoldCounterpartyAdding(transaction, storedName, storedAdres);
        // Added and published by another workstation since the first look.
        if (const std::optional<int> found = findCounterparty(transaction, storedName, storedAdres))
            return *found;
        TPredValues values;
        values.name = name;
        values.adres = adres;
        values.phone = phone;
        return InsertPred(transaction, values).value_or(0); // no requisites: never refused
    } catch (const fb::Error &e) {
        // The caller sees just 0, so the log is where the cause can be found.
        LogError(e, QStringLiteral("FindOrAddCounterparty:"));
        return 0;
    }
}

int FindMovesOrder(fb::Transaction &transaction, int cloudIdDoc)
{
    fb::Query q(transaction, QStringLiteral("select id_doc from doc_moves_brig where cloud_id_doc = :cloud_id_doc"));
    q.setParam(QStringLiteral("cloud_id_doc"), cloudIdDoc);
    q.execute();
    // If several movements carry the id, the first row returned is taken; the query sets no order.
    return q.next() ? q.toInt(0) : -1;
}
