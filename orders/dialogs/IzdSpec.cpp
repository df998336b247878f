/*
 * Reads and writes the specification rows of one order line in DOC_ACC_CNT_DETALS and works out
 * the figures of rows entered by hand. A dataset first gets its statements from SetupIzdSpecQuery;
 * FillManualRowKey gives a new row its key, and CheckAndPriceIzdSpecRow refuses a row or fills in
 * its prices and quantity. The functions keep no state of their own: they work on the caller's
 * dataset and transaction, and posting is left to the caller.
 */
#include "orders/dialogs/IzdSpec.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <QDateTime>

namespace {

// Zero counts as not chosen just as null does.
bool isNone(const QVariant &id)
{
    return id.isNull() || id.toInt() == 0;
}

} // namespace

void SetupIzdSpecQuery(Dataset &spec)
{
    // The joined columns are for display: the write statements below name only columns of
    // DOC_ACC_CNT_DETALS. The left joins keep a row whose material or colour is not found.
    spec.setSelectSql(QStringLiteral(
        "select m.art mat_art,m.name mat_name, m.unit mat_unit, c.name color_name ,dd.* from DOC_ACC_CNT_DETALS dd "
        "left join spr_mat m on dd.id_mat = m.id_mat left join spr_color c on dd.id_color = c.id_color "
        "where dd.id_doc = :id_doc and dd.id_str = :id_str order by art"));
    spec.setInsertSql(QStringLiteral(
        "insert into DOC_ACC_CNT_DETALS (ALP1, ALP2, H, ID_COLOR, ID_CONS, ID_DETAL, ID_DOC, ID_ELEM, ID_MAT, ID_STR, "
        "KOEFF, KOL, MORE180, QTY, R, SPR_VID, W, ZENA_EXP, ZENA_SEB) values (:ALP1, :ALP2, :H, :ID_COLOR, :ID_CONS, "
        ":ID_DETAL, :ID_DOC, :ID_ELEM, :ID_MAT, :ID_STR, :KOEFF, :KOL, :MORE180, :QTY, :R, :SPR_VID, :W, :ZENA_EXP, "
        ":ZENA_SEB)"));
    // The OLD_ parameters carry the key as it was before the edit, so an update that changes a key
    // column still finds its row. Update and delete share this text.
    const QString key = QStringLiteral(
        "where ID_DOC = :OLD_ID_DOC and ID_STR = :OLD_ID_STR and ID_CONS = :OLD_ID_CONS and ID_ELEM = :OLD_ID_ELEM "
        "and SPR_VID = :OLD_SPR_VID and ID_DETAL = :OLD_ID_DETAL");
    spec.setModifySql(QStringLiteral(
        "update DOC_ACC_CNT_DETALS set ALP1 = :ALP1, ALP2 = :ALP2, H = :H, ID_COLOR = :ID_COLOR, ID_CONS = :ID_CONS, "
        "ID_DETAL = :ID_DETAL, ID_DOC = :ID_DOC, ID_ELEM = :ID_ELEM, ID_MAT = :ID_MAT, ID_STR = :ID_STR, "
        "KOEFF = :KOEFF, KOL = :KOL, MORE180 = :MORE180, QTY = :QTY, R = :R, SPR_VID = :SPR_VID, W = :W, "
        "ZENA_EXP = :ZENA_EXP, ZENA_SEB = :ZENA_SEB ") + key);
    spec.setDeleteSql(QStringLiteral("delete from DOC_ACC_CNT_DETALS ") + key);
}

int NextManualDetalId(fb::Transaction &transaction, int idDoc, int idStr)
{
    fb::Query q(transaction, QStringLiteral("select max(id_detal) from DOC_ACC_CNT_DETALS where id_doc = :id_doc and "
                                            "id_str = :id_str and id_cons = 0 and id_elem = 0 and spr_vid = 0"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    // max() over no rows still returns one row holding NULL, so the null test, not next(),
    // recognises the first manual row. With keys 1, 2 and 5 the result is 6; gaps are not filled.
    return q.next() && !q.isNull(0) ? q.value(0).toInt() + 1 : 1;
}

int MatTipRazmer(fb::Transaction &transaction, int idMat)
{
    fb::Query q(transaction, QStringLiteral("select tip_razmer from spr_mat where id_mat = :id_mat"));
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.execute();
    return q.next() && !q.isNull(0) ? q.value(0).toInt() : 0;
}

TIzdSpecPrice GetIzdSpecPrice(fb::Transaction &transaction, int idDoc, int idMat, int idColor)
{
    TIzdSpecPrice price;
    // The inner joins demand the whole chain from the material's colour group to a price for this
    // colour; one missing link leaves no row. Only the material's own group is joined loosely, so
    // a material without one is still found.
    fb::Query q(transaction,
                QStringLiteral("select z.zena, g.prc_unit, m.tip_razmer, m.koeff, m.id_val from SPR_MAT m "
                               "join SPR_COLOR_GROUP1 g1 on g1.id_group = m.id_group_color "
                               "join SPR_COLOR_GROUP2 g2 on g2.id_group = g1.id_group "
                               "join SPR_COLOR_GROUP3 g3 on g3.id_group = g2.id_group and "
                               "g3.id_group_zena = g2.id_group_zena and g3.id_color = :id_color "
                               "join SPR_MAT_ZENA z on z.id_mat = m.id_mat and z.id_group_color = g3.id_group and "
                               "z.id_group_zena = g3.id_group_zena "
                               "join SPR_COLOR c on c.id_color = g3.id_color "
                               "left join SPR_MAT_GROUP g on g.id_group = m.id_group "
                               "where m.id_mat = :id_mat"));
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.setParam(QStringLiteral("id_color"), idColor);
    q.execute();
    if (!q.next())
        return price;
    const double zena = q.value(0).toDouble();
    const double prcUnit = q.value(1).toDouble();
    price.tip_razmer = q.value(2).toInt();
    price.koeff = q.value(3).toDouble();
    const int idVal = q.value(4).toInt();
    q.close();

    fb::Query date(transaction, QStringLiteral("select docdate from doc_acc_zag where id_doc = :id_doc"));
    date.setParam(QStringLiteral("id_doc"), idDoc);
    date.execute();
    // A missing order or a null date hands an invalid QDateTime to the rate lookup.
    const QDateTime docdate = date.next() && !date.isNull(0) ? date.value(0).toDate().startOfDay() : QDateTime();
    const double rate = GetSprValKurs(idVal, docdate);
    // With a price of 10, a mark-up of 1.5 and a rate of 2, zena_seb is 20 and zena_exp 30.
    price.zena_seb = zena * rate;
    price.zena_exp = zena * prcUnit * rate;
    return price;
}

double NumberOrZero(const QVariant &value)
{
    if (value.isNull())
        return 0;
    // A decimal comma is accepted: " 1,5 " gives 1.5. Text that still does not parse, such as "1
    // 000", gives 0 without an error.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? d : 0;
    }
    return value.toDouble();
}

bool CheckAndPriceIzdSpecRow(Dataset &row, fb::Transaction &transaction, int idDoc)
{
    // Both refusals come before the first setField(), so a refused row keeps what the user
    // entered.
    if (isNone(row.field(QStringLiteral("ID_MAT")))) {
        ShowMessage(msg(MsgId::NoMaterialChosen));
        return false;
    }
    if (isNone(row.field(QStringLiteral("ID_COLOR")))) {
        ShowMessage(msg(MsgId::NoColorChosen));
        return false;
    }
    for (const char *f : {"W", "H", "QTY"}) {
        if (row.field(QLatin1String(f)).isNull())
            row.setField(QLatin1String(f), 0);
    }
    const TIzdSpecPrice price = GetIzdSpecPrice(transaction, idDoc, row.field(QStringLiteral("ID_MAT")).toInt(),
                                                row.field(QStringLiteral("ID_COLOR")).toInt());
    row.setField(QStringLiteral("ZENA_SEB"), price.zena_seb);
    row.setField(QStringLiteral("ZENA_EXP"), price.zena_exp);
    row.setField(QStringLiteral("KOEFF"), price.koeff);
    const double qty = row.field(QStringLiteral("QTY")).toInt();
    const double w = NumberOrZero(row.field(QStringLiteral("W")));
    const double h = NumberOrZero(row.field(QStringLiteral("H")));
    // With QTY 3, W 1.5 and H 2 the quantity is 4.5 by length, 9 by area and 3 by piece. Sizes the
    // kind does not use are nulled, even those set to 0 above.
    switch (price.tip_razmer) {
    case TipRazmerLength:
        row.setField(QStringLiteral("H"), QVariant());
        row.setField(QStringLiteral("KOL"), qty * w);
        break;
    case TipRazmerArea:
        row.setField(QStringLiteral("KOL"), qty * w * h);
        break;
    default:
        row.setField(QStringLiteral("W"), QVariant());
        row.setField(QStringLiteral("H"), QVariant());
        row.setField(QStringLiteral("KOL"), qty);
        break;
    }
    return true;
}

void FillManualRowKey(Dataset &row, fb::Transaction &transaction, int idDoc, int idStr)
{
    // NextManualDetalId looks for the same three zeros, so both must change together. It counts
    // only rows already in the table, so a row has to be posted before the next one is numbered,
    // or both get the same ID_DETAL.
    row.setField(QStringLiteral("ID_DOC"), idDoc);
    row.setField(QStringLiteral("ID_STR"), idStr);
    row.setField(QStringLiteral("ID_CONS"), 0);
    row.setField(QStringLiteral("ID_ELEM"), 0);
    row.setField(QStringLiteral("SPR_VID"), 0);
    row.setField(QStringLiteral("ID_DETAL"), NextManualDetalId(transaction, idDoc, idStr));
}
