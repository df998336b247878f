#include "orders/CounterpartyAdding.h"

#include "core/DbError.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

void HoldCounterpartyAdding(fb::Transaction &transaction, const QString &name, const QString &adres)
{
    fb::Query hold(transaction, QStringLiteral("update or insert into spr_pred_locks (name, adres) values (:name, :adres) "
                                               "matching (name, adres)"));
    // The key's columns take no NULL: a missing text is an empty one.
    hold.setParam(QStringLiteral("name"), name.isNull() ? QStringLiteral("") : name.trimmed());
    hold.setParam(QStringLiteral("adres"), adres.isNull() ? QStringLiteral("") : adres.trimmed());
    ExecuteClaim(hold);
}
