/*
 * Builds a product from a command script and stores it as an order line, and rebuilds products
 * already kept in order lines. Both ways share their middle part: recalculate, draw the picture,
 * make the document, then write doc_acc_cnt, the specification and the line's sums inside one
 * TUnitOfWork. The calculation and the document's refusal test come before that unit opens, so a
 * refused product writes nothing to the line. CreateIzdByScript puts the edit test and the order
 * lock around the store, while RecalcAccIzds repeats the rebuild over an order and logs a line's
 * exception instead of passing it on.
 */
#include "orders/IzdScript.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/IzdDocument.h"
#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/SprLookups.h"
#include "orders/AccIzd.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/SaveIzdSpec.h"
#include "platform/fb/Query.h"

#include <algorithm>
#include <functional>

namespace {

// Used by both the script and the rebuild path, so a product gets the same two passes whichever
// way it came to be.
void recalcTwice(TQXIzd &izd)
{
    izd.Recalc(false);
    izd.Recalc(false);
}

// The product's picture; a picture that cannot be made is logged and the
// line keeps none.
QByteArray productPicture(TQXIzd &izd)
{
    QString error;
    // The text height depends on the product's own extent, so the callers recalculate before they
    // come here.
    const double textHeight = IzdPictureTextHeight(izd, PictureTextPercent(Settings().RAZMER_WMF));
    const QByteArray picture = MakeIzdPicture(izd, Settings().CAD_RAZMER, textHeight, &error);
    if (picture.isEmpty())
        WriteLog(error);
    return picture;
}

// The product's values that the line takes from it.
void bindProduct(fb::Query &q, fb::Transaction &transaction, const TQXIzd &izd, const QByteArray &document,
                 const QByteArray &picture)
{
    // Without a picture an empty QVariant is bound, not empty bytes. The update statements set
    // scheme in either case, so an earlier picture does not outlive the product it showed.
    q.setParam(QStringLiteral("scheme"), picture.isEmpty() ? QVariant() : QVariant(picture));
    q.setParam(QStringLiteral("id_sys"), izd.sys.id_sys);
    q.setParam(QStringLiteral("id_color"), izd.color.id_color);
    q.setParam(QStringLiteral("id_mont"), izd.mont.id_mont);
    q.setParam(QStringLiteral("params"), izd.params.join(QLatin1Char('\n')));
    q.setParam(QStringLiteral("scheme2"), document);
    // Lengths are divided by 1000 once and areas twice: a product of 1000 by 1500 has perimeter
    // 5000, stored as 5, and area 1500000, stored as 1.5. The w and h below stay in the product's
    // own unit.
    q.setParam(QStringLiteral("perimetr"), izd.perimeter / 1000);
    q.setParam(QStringLiteral("f_sqrt"), izd.area / 1000 / 1000);
    q.setParam(QStringLiteral("w"), RoundDec(1, izd.maxX - izd.minX));
    q.setParam(QStringLiteral("h"), RoundDec(1, izd.maxY - izd.minY));
    q.setParam(QStringLiteral("id_diff"), GetIzdIdDiff(transaction, 0, izd));
}

// The placeholders must match the names set in bindProduct; a column added here needs its value
// there and its place in the insert of StoreIzdByScript. Count, rate and line number are left out
// on purpose of keeping them, and spec_is_manual goes back to 'F' because the rows are generated
// anew.
const QString UpdateProduct = QStringLiteral(
    "id_sys = :id_sys, id_color = :id_color, id_mont = :id_mont, params = :params, scheme2 = :scheme2, scheme = :scheme, "
    "spec_is_manual = 'F', perimetr = :perimetr, f_sqrt = :f_sqrt, w = :w, h = :h, id_diff = :id_diff");

} // namespace

int StoreIzdByScript(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                     int idStr, const QString &script)
{
    TQXIzd izd(engine);
    RunIzdScript(izd, script);
    recalcTwice(izd);
    const QByteArray picture = productPicture(izd);
    const QByteArray document = SaveIzdDocument(izd);
    // Raised as an IzdScriptError, so CreateIzdByScript shows this text the same way as an error
    // in the script itself.
    if (const QString refusal = IzdDocumentSaveRefusal(document); !refusal.isEmpty())
        throw IzdScriptError(0, refusal);

    // The writes below stand or fall together: an exception from any of them leaves the function
    // before Commit.
    TUnitOfWork unit(transaction);
    int kol = 1;
    bool replacing = false;
    if (idStr == 0) {
        idStr = NextGenId(transaction, Generator::GEN_ID_STR);
    } else {
        // An id that the order does not have is no error: replacing stays false and the new line
        // is inserted under the id given. A found line supplies the count that its specification
        // is stored for.
        fb::Query q(transaction, QStringLiteral("select kol from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
        if (q.next()) {
            replacing = true;
            kol = q.isNull(0) ? 1 : q.value(0).toInt();
        }
    }
    // A replaced line keeps its number, name, comment and count.
    fb::Query write(transaction,
                    replacing
                        ? QStringLiteral("update doc_acc_cnt set typ_izd = 0, is_manual = 'F', ") +
                              UpdateProduct + QStringLiteral(" where id_doc = :id_doc and id_str = :id_str")
                        : QStringLiteral(
                              "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, is_manual, kol, kurs, id_sys, "
                              "id_color, id_mont, params, scheme2, scheme, spec_is_manual, perimetr, f_sqrt, w, h, id_diff) "
                              "values (:id_doc, :id_str, (select coalesce(max(ordno), 0) + 1 from doc_acc_cnt where "
                              "id_doc = :id_doc), 0, 'F', 1, :kurs, :id_sys, :id_color, :id_mont, :params, :scheme2, "
                              ":scheme, 'F', :perimetr, :f_sqrt, :w, :h, :id_diff)"));
    bindProduct(write, transaction, izd, document, picture);
    write.setParam(QStringLiteral("id_doc"), idDoc);
    write.setParam(QStringLiteral("id_str"), idStr);
    // Only the insert text has a :kurs placeholder; a replaced line keeps the rate it was stored
    // with.
    if (!replacing)
        write.setParam(QStringLiteral("kurs"), GetAccKurs(transaction, idDoc));
    write.execute();
    // The order of the three steps matters: the line is written first, its specification goes
    // under the same ids next, and the sums come last so that they see the new rows.
    SaveIzdSpecToAcc(transaction, izd, idDoc, kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
    return idStr;
}

bool CreateIzdByScript(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc, int idStr,
                       const QString &script)
{
    if (!CanEditAcc(data.IBTransaction1, idDoc, data.Rights, data.UserName))
        return false;
    // Lives until the function returns, so the order stays locked during the store and while a
    // failure is being shown.
    const TAccLock lock(data, idDoc);
    if (!lock.locked())
        return false;
    try {
        StoreIzdByScript(data.IBTransaction1, events, engine, idDoc, idStr, script);
        return true;
    } catch (const IzdScriptError &e) {
        ShowError(e.text);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    return false;
}

// Each refusal returns its code before the unit of work opens, so the stored line keeps its old
// document, picture and rows.
int RecalcAccIzd(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                 int idStr)
{
    WriteLog(msg(MsgId::RecalcProductLog) + QString::number(idDoc) + u':' + QString::number(idStr));
    fb::Query line(transaction, QStringLiteral("select kol, scheme2, spec_is_manual from doc_acc_cnt "
                                               "where id_doc = :id_doc and id_str = :id_str"));
    line.setParam(QStringLiteral("id_doc"), idDoc);
    line.setParam(QStringLiteral("id_str"), idStr);
    line.execute();
    if (!line.next()) {
        WriteLog(msgFormat(MsgId::RecalcProductNotFound, idDoc, idStr));
        return RecalcIzdFailed;
    }
    const int kol = line.isNull(0) ? 0 : line.value(0).toInt();
    const QByteArray document = line.value(1).toByteArray();
    // Trimmed so that blanks padding the column cannot hide the flag and let hand-edited rows be
    // overwritten.
    if (line.value(2).toString().trimmed() == QLatin1String("T")) {
        WriteLog(msgFormat(MsgId::RecalcProductManualSpec, idDoc, idStr));
        return RecalcIzdManualSpec;
    }
    QString why;
    const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, engine, why);
    if (!izd) {
        WriteLog(why);
        return RecalcIzdFailed;
    }
    // Only the system's existence is asked for; the record read into sys is not used. The test
    // precedes UpdateParamList, which brings the parameters in line with that system.
    if (TQXSpr_Sys sys; !GetSprSysById(izd->sys.id_sys, sys)) {
        WriteLog(msgFormat(MsgId::RecalcSystemGone, izd->sys.id_sys));
        return RecalcIzdSystemGone;
    }
    izd->UpdateParamList();
    // The updated list may hold a parameter that the stored product never had a value for. Text
    // after the first '=' is the value: "a=5" passes, while "a=" and "a" end the rebuild.
    if (std::any_of(izd->params.cbegin(), izd->params.cend(), [](const QString &p) {
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            return eq < 0 || p.mid(eq + 1).isEmpty();
        }))
        return RecalcIzdFailed;
    recalcTwice(*izd);
    const QByteArray picture = productPicture(*izd);
    const QByteArray stored = SaveIzdDocument(*izd);
    if (const QString refusal = IzdDocumentSaveRefusal(stored); !refusal.isEmpty()) {
        WriteLog(refusal);
        return RecalcIzdFailed;
    }

    TUnitOfWork unit(transaction);
    // Unlike the replacement in StoreIzdByScript, this leaves typ_izd and is_manual as they are.
    fb::Query update(transaction, QStringLiteral("update doc_acc_cnt set ") + UpdateProduct +
                                      QStringLiteral(" where id_doc = :id_doc and id_str = :id_str"));
    bindProduct(update, transaction, *izd, stored, picture);
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.setParam(QStringLiteral("id_str"), idStr);
    update.execute();
    SaveIzdSpecToAcc(transaction, *izd, idDoc, kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
    return RecalcIzdDone;
}

int RecalcAccIzds(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                  QList<int> *manual)
{
    // The ids are gathered first and the query ends with its block, so no cursor stays open on
    // doc_acc_cnt while the loop rewrites its lines.
    QList<int> ids;
    {
        fb::Query q(transaction, QStringLiteral("select id_str from doc_acc_cnt where id_doc = :id_doc"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.execute();
        while (q.next())
            ids << q.value(0).toInt();
    }
    for (const int idStr : ids) {
        // Set afresh for each line, so one that throws counts as failed and cannot carry over the
        // manual result of the line before.
        int result = RecalcIzdFailed;
        try {
            result = RecalcAccIzd(transaction, events, engine, idDoc, idStr);
        } catch (const std::exception &e) {
            WriteLog(QString::fromUtf8(e.what()));
        }
        if (result == RecalcIzdManualSpec && manual)
            *manual << idStr;
    }
    return 0;
}
