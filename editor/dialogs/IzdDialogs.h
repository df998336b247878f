#pragma once

// The product-level dialogs of the construction editor: the profile system,
// the fittings of a sash, the product's properties (parameters, insert,
// mounting, specification) and the replacement of an article. Each editor
// action shows its dialog modally and, when the dialog ends with OK, changes
// the product in one step, recalculates it once (ARshIzd) and pushes one
// undo snapshot (AAddInUndo); otherwise the product stays as it was.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
class TEditorCtl;
class TFrmEDocAccCnt;

namespace fb {
class Transaction;
}

// Shows a dialog modally and returns its result (QDialog::exec): the
// editor's TEditorCtl::run_dialog. Tests put their own in place to fill a
// dialog and end it without an event loop.
using TIzdDialogExec = std::function<int(QDialog &)>;
// Runs the dialog with the editor's runner, or QDialog::exec without one.
int RunIzdDialog(const TEditorCtl &ctl, QDialog &dialog);

// ASys: the profile-system dialog; `transaction` reads the systems, their
// parameters, fillings and colours.
void ASysExecute(TEditorCtl &ctl, fb::Transaction &transaction, QWidget *parent);
// APropFurn: the fittings dialog of the selected sash (the last contour with
// a filling that is selected or holds a selected filling, when it has a
// parent contour); nothing without one. Also what the inspector's fittings
// rows run; a window refreshes its command states afterwards.
void APropFurnExecute(TEditorCtl &ctl, QWidget *parent);
// ASpecIzd: the product dialog; `values` gives the allowed values of a
// parameter for its value lists (ParamGrid::ValueSource).
void ASpecIzdExecute(TEditorCtl &ctl, const std::function<QStringList(const QString &)> &values, QWidget *parent);
// AReplaceArtAction: the article replacement dialog.
void AReplaceArtActionExecute(TEditorCtl &ctl, QWidget *parent);

// Connects the editor window's actions ASys, APropFurn, ASpecIzd (also run
// by a double click on the price) and AReplaceArtAction to their dialogs,
// making the actions the window does not have yet. The database ones read
// through the data module's transaction.
void WireIzdDialogs(TFrmEDocAccCnt &window);
