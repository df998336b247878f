/*
 * Reads package files into a document tree with a list of orders, and turns an order's stored
 * state and the settings into a decision code. At import the code is worked out afresh from the
 * database, and a state that no longer allows the replacement stops the order before anything is
 * deleted. Deletion, import and optional repricing then end in one commit.
 */
#include "exchange/PackBatch.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "orders/AccOperations.h"
#include "orders/IzdScript.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QFile>

namespace exchange {

BatchSettings CurrentBatchSettings()
{
    const TSettings &s = Settings();
    // Filled by position: four flags of one type stand side by side, so a swapped pair would still
    // compile.
    return {s.IMPORT_UPDATE_ACC, s.IMPORT_UPDATE_ACC_BLOCK_GOTOV, s.IMPORT_UPDATE_ACC_BLOCK_PLAT, s.IMPORT_UPDATE_ACC_BLOCK_MOVES,
            s.IMPORT_RECALC_OTHER_DEPS};
}

int DecideBatchOrder(const TAccState &state, const BatchSettings &s)
{
    if (!state.exists)
        return 0;
    // Tested before the rest of the state, so with updates off even an order in a package gives
    // -5.
    if (!s.updateAcc)
        return -5;
    if (state.inPackage)
        return -1;
    // An order both ready and paid gives -2 with both blocks on, but -3 with blockPlat alone.
    if (state.ready && s.blockGotov)
        return -2;
    if (state.hasPayments && s.blockPlat)
        return -3;
    if (state.hasMoves && s.blockMoves)
        return -4;
    return 1;
}

QString BatchDecisionText(int decision)
{
    switch (decision) {
    case 0:
        return msg(MsgId::BatchNewOrder);
    case 1:
        return msg(MsgId::BatchReplaceOrder);
    case -1:
        return msg(MsgId::BatchInPackage);
    case -2:
        return msg(MsgId::BatchReady);
    case -3:
        return msg(MsgId::BatchPaid);
    case -4:
        return msg(MsgId::BatchMoves);
    default:
        return msg(MsgId::BatchReplaceForbidden);
    }
}

std::optional<BatchFile> ReadBatchFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PackError(file.errorString());
    // Checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > MaxPackXmlSize)
        throw PackError(msg(MsgId::PackArchiveTooLarge));
    std::vector<PackXmlEntry> entries = UnpackPackXml(file.readAll());
    if (entries.empty())
        return std::nullopt;
    BatchFile batch{path, ReadPackXml(entries.front().xml), {}};
    CheckPackRoot(batch.root);
    const PackNode *paket = batch.root.child(u"paket");
    if (!paket)
        throw PackError(msg(MsgId::PackNotPackage));
    batch.orders = ListPackZakaz(*paket);
    return batch;
}

int ImportBatchOrder(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine,
                     const BatchFile &file,
                     const TPackRec &order, int decision, const BatchSettings &settings, QStringList &messages)
{
    // The index is a place among the children of "paket", so the record must come from this same
    // file.
    const PackNode &zakaz = file.root.child(u"paket")->children.at(size_t(order.index));
    const int year = order.docdate.isValid() ? order.docdate.year() : 0;
    TUnitOfWork unit(transaction);
    // The order may have been paid, packed or made meanwhile: decided again.
    TAccState state;
    GetAccStateByNumber(transaction, order.docnum, order.depno, year, state);
    const int now = DecideBatchOrder(state, settings);
    // A decision of 1 still passes when the order has since vanished (now 0), but a decision of 0
    // fails when one has appeared (now 1).
    if (now < 0 || (now == 1 && decision != 1))
        throw PackError(msgFormat(MsgId::BatchStateChanged, order.docnum, order.depno, BatchDecisionText(now)));
    if (now == 1) {
        fb::Query del(transaction, QStringLiteral("delete from DOC_ACC_ZAG where DEPNO = :d and DOCNUM = :n and DOCYEAR = :y"));
        del.setParam(QStringLiteral("d"), order.depno);
        del.setParam(QStringLiteral("n"), order.docnum);
        del.setParam(QStringLiteral("y"), year);
        del.execute();
    }
    const int idDoc = ImportPackZakaz(transaction, events, zakaz, messages);
    if (idDoc > 0) {
        fb::Query dep(transaction, QStringLiteral("select IS_RECALC_ZENA from SPR_DEPS where DEPNO = :d"));
        dep.setParam(QStringLiteral("d"), order.depno);
        dep.execute();
        // A row for the DEPNO wins over otherDeps, which applies only when there is none.
        const QString mode = dep.next() ? dep.toString(0).trimmed() : settings.otherDeps;
        dep.close();
        if (mode == QLatin1String("C"))
            RecalcAccIzds(transaction, events, engine, idDoc);
    }
    unit.Commit();
    return idDoc;
}

} // namespace exchange
