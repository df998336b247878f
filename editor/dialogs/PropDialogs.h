#pragma once

// The property dialogs of the construction editor's objects: which dialog
// opens for what is selected, and the sequence every one of them ends with
// on OK (write into the model, recalculate, push one undo snapshot, and for
// the geometric ones take the change back when it leaves the product
// invalid). The dialogs' own decisions live in classes without widgets
// (TElemArcEdit, TPropSoedEdit, TPropZapolnEdit, TPropAksEdit) that the
// windows drive and the tests call directly.

#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/InspLists.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QDialog;
class TFrmData;
class TFrmEDocAccCnt;

namespace fb {
class Transaction;
}

// Numbers as the dialogs show them.
// Plain number text (up to 15 significant digits, '.' as separator).
QString PlainNumber(double value);
// Plain number text of the value rounded to `decimals` places, halves to even.
QString RoundedNumber(double value, int decimals);
// "######0.#": no grouping, one decimal at most, the interface's decimal sign.
QString FormatNoGroup1(double value);
// "##0.###": no grouping, three decimals at most, the interface's decimal sign.
QString FormatNoGroup3(double value);
// A number typed by the user: '.' or ',' as separator, blanks around it
// allowed; false for anything else.
bool ParseDialogNumber(const QString &text, double &value);

// The common end of a property dialog's OK: the change kept with one
// snapshot, or, when the geometry no longer holds, the product as before the
// dialog after "Операция не выполнима". True when kept.
bool PropApplied(TEditorCtl &ctl, TEditChange change);

// Mirrors an item list into an image combo (value in the item data) and
// selects the item at `index` (none for -1).
void LoadCombo(QComboBox &combo, const TCmbItems &items, int index);
// The index of the first item holding the value; -1 when none does.
int CmbIndexOf(const TCmbItems &items, int value);

// The property dialogs of the editor window. Each method creates its
// dialog, fills it from the object, runs it modally (through `run`, which
// tests replace) and applies it on OK.
class TEditorPropDialogs : public QObject, public TEditorDialogs
{
    Q_OBJECT

public:
    // The lists come from the data module's transaction while it is
    // connected; none without a data module.
    explicit TEditorPropDialogs(TFrmData *data = nullptr, QObject *parent = nullptr);

    // Runs a filled dialog modally; its modal result (1 OK, 2 Cancel).
    std::function<int(QDialog &)> run;
    // The parent of the dialogs.
    QWidget *owner = nullptr;
    // The transaction of the database lists (the accessory sets and their
    // colours, the allowed parameter values); null without a database.
    std::function<fb::Transaction *()> transaction;

    void EditAksProperties(TEditorCtl &ctl, int id) override;
    void EditElemProperties(TEditorCtl &ctl, int id) override;
    void EditRsklElemProperties(TEditorCtl &ctl, int id) override;
    void EditRsklSoedProperties(TEditorCtl &ctl, int id) override;
    // A corner or T joint; an element-filling or contour-to-contour joint
    // goes to its own method, so that its setting is looked up in the list
    // it was chosen from.
    void EditSoedProperties(TEditorCtl &ctl, int id) override;
    void EditZapolnProperties(TEditorCtl &ctl, int id) override;
    // The dimension entry of the geometry commands (ARazmerEdit).
    void EditRazmer(TEditorCtl &ctl, int index) override;

    void EditZapolnSoedProperties(TEditorCtl &ctl, int id);
    void EditPrilSoedProperties(TEditorCtl &ctl, int id);
    // All selected glazing bars at once.
    void EditRsklElemsProperties(TEditorCtl &ctl);
    // All selected fillings at once.
    void EditZapolnGroupProperties(TEditorCtl &ctl);
};

// ASelectProperty: the dialog for what is selected.
void ASelectPropertyExecute(TEditorCtl &ctl, TEditorPropDialogs &dialogs);
// APropSoed: the dialog of the joint between two selected objects.
void APropSoedExecute(TEditorCtl &ctl, TEditorPropDialogs &dialogs);

// Installs the property dialogs in the editor window and connects its
// actions ASelectProperty and APropSoed and the inspector tree's double
// click.
TEditorPropDialogs *WirePropertyDialogs(TFrmEDocAccCnt &window);
