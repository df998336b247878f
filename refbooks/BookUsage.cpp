/*
 * Answers whether a small book's row is still named elsewhere, by mapping the book to table and
 * column pairs and probing them in turn until one holds the key.
 */
#include "refbooks/BookUsage.h"

#include "platform/fb/Query.h"

#include <QString>

#include <vector>

namespace {

// Both names are pasted into the SQL text, as identifiers cannot be bound as parameters; they come
// from the literals below.
struct Reference
{
    const char *table;
    const char *column;
};

std::vector<Reference> referencesOf(TBookUse use)
{
    switch (use) {
    case TBookUse::Department:
        return {{"DOC_ACC_ZAG", "DEPNO"}};
    case TBookUse::HouseType:
        return {{"DOC_ACC_ZAG", "TYP_DOMA"}};
    case TBookUse::ReadinessKind:
        return {{"DOC_ACC_ZAG", "FIN_VID"}};
    case TBookUse::PaymentType:
        return {{"DOC_ACC_PLAT", "VID"}};
    case TBookUse::Currency:
        // Two tables name a currency, so both must be free of the key.
        return {{"DOC_ACC_ZAG", "ID_VAL"}, {"SPR_MAT", "ID_VAL"}};
    case TBookUse::MoveKind:
        return {{"DOC_MOVES_BRIG", "ID_VID_MOVE"}};
    case TBookUse::Brigade:
        return {{"DOC_MOVES_BRIG", "ID_BRIG"}};
    case TBookUse::Status:
        return {{"DOC_ACC_ZAG", "STATUS"}};
    case TBookUse::Difficulty:
        return {{"DOC_ACC_CNT", "ID_DIFF"}};
    case TBookUse::Letterhead:
        return {{"DOC_ACC_ZAG", "ID_BLANK"}};
    }
    // A use without a case has no references and its rows count as unused, so a new TBookUse value
    // needs its case above.
    return {};
}

} // namespace

bool IsBookRowUnused(fb::Transaction &transaction, TBookUse use, int key)
{
    for (const Reference &r : referencesOf(use)) {
        fb::Query q(transaction, QStringLiteral("select first 1 1 from %1 where %2 = :id")
                                     .arg(QLatin1String(r.table), QLatin1String(r.column)));
        q.setParam(QStringLiteral("id"), key);
        q.execute();
        if (q.next())
            return false;
    }
    return true;
}
