#pragma once

// Accessories along profile elements and the mosquito net of a sash:
// "Вст. акс." lays accessories on the selected elements, "Разделить" cuts one
// where an adjoining contour begins and ends, "Соединить аксессуары" joins
// two into one, the buttons of the accessory list bind, unbind and delete
// them, and "Москитная сетка" sets a sash's net.

#include <QList>

class TEditorCtl;
class TObjectCmdDialogs;

// Needs the user's right to add accessories.
void AAddAksExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs);
void SplitAks(TEditorCtl &ctl, int id_aks);
void ALinkElemExecute(TEditorCtl &ctl);
void ASelectMoskExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs);

// The accessory list shows one entry per accessory in the product's order;
// `entries` holds the selection of each entry.
// "Привязать" (bind) and "Отвязать" (!bind).
void AksListBind(TEditorCtl &ctl, const QList<bool> &entries, bool bind);
// "Удалить".
void AksListDelete(TEditorCtl &ctl, const QList<bool> &entries);
// "Удалить все": every accessory that has an entry.
void AksListDeleteAll(TEditorCtl &ctl, int entry_count);
