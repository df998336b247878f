#pragma once

#include "platform/grid/ComboItems.h"

#include <QList>
#include <QVariant>

class QComboBox;
class QListWidget;
class RadioGroup;

namespace fb {
class Transaction;
}

// The value lists that many windows offer: each item pairs a caption with the
// value stored in the database. Captions of fixed choices come from the
// message table and so follow the translation.
//
// Targets: ComboItems are the items of a combo editor or of a grid column
// that shows values by captions (setComboItems puts them into an editor); a
// QComboBox is an editor itself, whose value stays across a refill when an
// item still holds it; a RadioGroup; a QListWidget of check boxes. A filler
// empties its target first unless noted.

// Fixed lists.
void FillFurnVidRshCombo(ComboItems &items);   // 0 "", 1 "На створку", -1 "На раму"
void FillEventVidCombo(ComboItems &items);     // 101, 201, 301: "<area>. <event>"
void FillComplOrderRadio(RadioGroup &group);   // "F", "T", "L"
void FillTypIzdCombo(ComboItems &items);       // -1, 0, 2, 3
void FillTipRazmerRadio(RadioGroup &group);    // 0 pieces, 1 length, 2 area
void FillTipRazmerCombo(ComboItems &items);    // the same
void FillYesNoCombo(ComboItems &items);        // 1, 0
void FillTipMatCombo(ComboItems &items);       // material types 1 to 8 and 100
// Captions only: unchecked items of the material types.
void FillTipMatCheckList(QListWidget &list);
// Captions only, for a group whose values the window gives: the three size
// types; the chosen item stays chosen.
void FillTipRazmerDBRadio(RadioGroup &group);
// Captions of the first five, seven and eight existing items of a group.
void SetMatSquareCaptions(RadioGroup &group);
void SetVidAccCaptions(RadioGroup &group);
void SetVidProfilCaptions(RadioGroup &group);

// Lists from the database, each read by one query in the given transaction.
// Errors of the query (fb::Error) reach the caller. Ids given as variants
// count as 0 when null.
void FillPredCombo(fb::Transaction &tr, QComboBox &combo);
// Ordered by the short name, shown by the full name.
void FillValCombo(fb::Transaction &tr, QComboBox &combo);
void FillColorGroupCombo(fb::Transaction &tr, QComboBox &combo);
// Completion kinds; without any in the database the fixed kinds 0 "Монтаж",
// 1 "Доставка", 2 "Самовывоз", 3 "Прочее".
void FillVidGotImageCombo(fb::Transaction &tr, QComboBox &combo);
void FillVidGotDBCombo(fb::Transaction &tr, QComboBox &combo);
void FillVidGotCombo(fb::Transaction &tr, ComboItems &items);
// House types.
void FillTipDomaCombo(fb::Transaction &tr, QComboBox &combo);
// With `withEmpty` a first item with an empty caption and the value 0.
void FillStatusCombo(fb::Transaction &tr, QComboBox &combo, bool withEmpty);
// The colours priced for the material, each once. When the editor's value is
// on no item afterwards, the second item is chosen when `withEmpty` and there
// are two or more, else the first.
void FillMatColorCombo(fb::Transaction &tr, int idMat, QComboBox &combo, bool withEmpty);
void FillFurnVarCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idTipFurn);
void FillTipFurnCombo(fb::Transaction &tr, QComboBox &combo);
void FillParamValueCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idParamName);
void FillParamNameCombo(fb::Transaction &tr, QComboBox &combo);
// The profiles of a system as "(<article>) <name>", ordered by article.
void FillSysProfilsCombo(fb::Transaction &tr, const QVariant &idSys, QComboBox &combo, bool withEmpty);
// The special colours with the given ids (the negative codes, or 0 for any
// colour), then the colours priced for the material; a colour may appear
// twice.
void FillRshMatColorCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idMat, const QList<int> &specialColors);
// The special colours, then the colours the system allows for the material
// (system 0: the colours the material can take), each once; an entry for any
// colour (0) brings all of them.
void FillRshSysMatColorCombo(fb::Transaction &tr, const QVariant &idSys, QComboBox &combo, const QVariant &idMat,
                             const QList<int> &specialColors);
