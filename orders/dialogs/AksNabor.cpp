/*
 * Works out what the insertion of an accessory set needs, from the parameters and colours on offer
 * to the final test of the input. The set's record supplies the names and the colour limits, and
 * the profile system of an order line supplies default values. Rows from LineSysParamValues are
 * indexes into the name list passed to it, so that list must keep its order while they are in use.
 */
#include "orders/dialogs/AksNabor.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/fb/Query.h"

QStringList AksNaborParamNames(int idNabor)
{
    QStringList names;
    for (const TQXAks_Nabor_Cnt &line : GetAksNaborZag(idNabor).lines)
        for (const TQXAks_Nabor_Cnt_Params &c : line.params)
            if (!names.contains(c.name))
                names.append(c.name);
    return names;
}

ComboItems AksNaborColorItems(fb::Transaction &transaction, int idNabor)
{
    const TQXAks_Nabor_Zag set = GetAksNaborZag(idNabor);
    return PricedColorItems(transaction, set.mat.id_mat, set.color.id_color);
}

QList<std::pair<int, QString>> LineSysParamValues(fb::Transaction &transaction, int idDoc, int idStr,
                                                  const QStringList &names)
{
    QList<std::pair<int, QString>> values;
    if (idStr == 0)
        return values;
    fb::Query q(transaction, QStringLiteral("select id_sys from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    if (!q.next())
        return values;
    const TQXSpr_Sys sys = GetSprSysById(q.value(0).toInt());
    // Walking the names outside gives ascending rows and skips names the system lacks: for A, B, C
    // with values for A and C the rows are 0 and 2.
    for (int row = 0; row < names.size(); ++row)
        for (const TQXSpr_Sys_Params &p : sys.params)
            if (p.param_name.name == names.at(row)) {
                values.append({row, p.param_value.fvalue});
                break;
            }
    return values;
}

ComboItems AksNaborSideItems()
{
    return {{QStringLiteral("Низ"), 180}, {QStringLiteral("Лево"), 90}, {QStringLiteral("Верх"), 0},
            {QStringLiteral("Право"), 270}};
}

bool CheckAksNaborInput(int idNabor, int idColor, const QStringList &values)
{
    if (idNabor == 0) {
        ShowMessage(msg(MsgId::AccessoryKitChooseSet));
        return false;
    }
    if (idColor == 0) {
        ShowMessage(msg(MsgId::ChooseColor));
        return false;
    }
    // A set without parameters passes here, as its list is empty.
    for (const QString &v : values)
        if (v.trimmed().isEmpty()) {
            ShowMessage(msg(MsgId::NotAllParamsFilled));
            return false;
        }
    return true;
}
