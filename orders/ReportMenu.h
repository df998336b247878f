#pragma once

#include <functional>

class QMenu;

namespace fb {
class Transaction;
}

// Rebuilds a popup menu from the report forms of SPR_REP_FORMS of one kind
// (1 order documents, 2 order actions, 3 order-package documents) that the
// user level may see: reports whose own level (none counts as 0) is at least
// that level, ordered by idx, then name. A name's parts separated by "."
// (trimmed) make nested sub-menus; the last part is the item's caption and
// the report's ID_FORM its data. A click calls onClick with ID_FORM; without
// a handler the items are shown disabled.
void BuildReportMenu(int formTip, QMenu *menu, fb::Transaction &transaction, int userLevel,
                     const std::function<void(int idForm)> &onClick);
