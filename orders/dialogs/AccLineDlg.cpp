/*
 * Computes and checks the values of order lines and accessory rows; it keeps no state between
 * calls. The first two functions read through the caller's transaction, the size test is plain
 * arithmetic, and the accessory check tells the user what is missing and writes its results into
 * the given row without posting it.
 */
#include "orders/dialogs/AccLineDlg.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/MatPrice.h"
#include "model/SprLookups.h"
#include "orders/AccSums.h"
#include "orders/dialogs/IzdSpec.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <algorithm>
#include <cmath>

bool AksRecountPossible(fb::Transaction &transaction, int idDoc, int idStr, int oldKol)
{
    // Keeps the remainder below from dividing by zero.
    if (oldKol == 0)
        return false;
    fb::Query q(transaction,
                QStringLiteral("select cnt from DOC_ACC_CNT_AKS where id_doc = :id_doc and id_str = :id_str and cnt > 0"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    // With an old count of 4, rows holding 8 and 12 pass, while 6 leaves 2 and fails. A line with
    // no such rows passes.
    while (q.next())
        if (q.value(0).toInt() % oldKol != 0)
            return false;
    return true;
}

std::optional<int> LineIzdDiff(fb::Transaction &transaction, const QString &width, const QString &height, int typIzd)
{
    bool okW = false;
    bool okH = false;
    const double w = NumberValue(width, &okW).toDouble();
    const double h = NumberValue(height, &okH).toDouble();
    if (!okW || !okH || w == 0 || h == 0)
        return std::nullopt;
    // Square millimetres become square metres: 1200 x 1500 gives 1.8.
    return FindSprDiff(transaction, false, false, false, 0, 0, 1, w * h / 1000000, typIzd);
}

bool ZapolnSizeFits(int wMin, int wMax, double w, double h)
{
    if (wMin == 0 && wMax == 0)
        return true;
    // Rounding comes before the comparison, so 299.6 x 1500.4 counts as 300 x 1500 and fits limits
    // of 300 and 1500.
    const double small = std::nearbyint(std::min(w, h));
    const double large = std::nearbyint(std::max(w, h));
    return small >= wMin && large <= wMax;
}

bool CheckAndCountAksRow(Dataset &row, int tipRazmer)
{
    const QVariant color = row.field(QStringLiteral("ID_COLOR"));
    if (color.isNull() || color.toInt() == 0) {
        ShowMessage(msg(MsgId::ChooseAccessoryColor));
        return false;
    }
    const double w = NumberOrZero(row.field(QStringLiteral("W")));
    const double h = NumberOrZero(row.field(QStringLiteral("H")));
    if ((tipRazmer == TipRazmerLength || tipRazmer == TipRazmerArea) && w == 0) {
        ShowMessage(msg(MsgId::AccessoryEnterLength));
        return false;
    }
    if (tipRazmer == TipRazmerArea && h == 0) {
        ShowMessage(msg(MsgId::AccessoryEnterWidth));
        return false;
    }
    const int idMat = row.field(QStringLiteral("ID_MAT")).toInt();
    row.setField(QStringLiteral("KOEFF"), GetSprMatById(idMat).koeff);
    // Without a price for this material and colour, ZENA_SEB keeps its value.
    if (const TMatPrice price = MatColorPrice(idMat, color.toInt()); price.found)
        row.setField(QStringLiteral("ZENA_SEB"), price.zena_seb);
    const int cnt = int(NumberOrZero(row.field(QStringLiteral("CNT"))));
    // By length, 3 pieces with W 2.5 give KOL 7.5. A piece material keeps the KOL it came with.
    switch (tipRazmer) {
    case TipRazmerLength:
        row.setField(QStringLiteral("H"), QVariant());
        row.setField(QStringLiteral("KOL"), cnt * w);
        break;
    case TipRazmerArea:
        row.setField(QStringLiteral("KOL"), cnt * w * h);
        break;
    default:
        row.setField(QStringLiteral("W"), QVariant());
        row.setField(QStringLiteral("H"), QVariant());
        row.setField(QStringLiteral("CNT"), QVariant());
        break;
    }
    return true;
}
