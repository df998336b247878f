#pragma once

// The main window's copy actions on the journal: a copy of the current
// order, and pasting a copied product line into the current order.

class TAccJournal;
class TFrmData;
class QDate;

// "Копия": asks "Копировать выбранный счет?", copies the current order dated
// `today` and moves the journal to the copy. True when copied.
bool AAccCopyExecute(TFrmData &data, TAccJournal &journal, const QDate &today);

// Pasting the line (idDoc, idStr) into the current order, with or without
// its accessory rows, under the may-edit test and the order's lock; the
// order's totals follow.
// Nothing happens with an empty clipboard (idStr 0). True when pasted.
bool AIzdPasteExecute(TFrmData &data, TAccJournal &journal, int copiedIdDoc, int copiedIdStr, bool withAks);
