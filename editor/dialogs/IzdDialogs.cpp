/*
 * Runs the product-level dialogs of the construction editor and ties them to the window's actions.
 * Each runner returns at once without a product, shows its dialog through RunIzdDialog and, on
 * acceptance, reads the choice from the closed dialog, applies it to ctl.FIzd and only then calls
 * Commit. WireIzdDialogs finds or makes the actions, places them and connects them, so that a
 * trigger runs the matching runner and then refreshes the window's command states.
 */
#include "editor/dialogs/IzdDialogs.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "editor/dialogs/FrmPropIzd.h"
#include "editor/dialogs/FrmReplaseArt2.h"
#include "editor/dialogs/FrmSelectSys.h"
#include "editor/dialogs/IzdDialogSupport.h"
#include "model/QXIzd.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>

namespace {

void Repaint(TEditorCtl &ctl)
{
    if (ctl.repaint)
        ctl.repaint();
}

// The end of the change a dialog made: one snapshot.
void Commit(TEditorCtl &ctl)
{
    TEditScope::SinceLastSnapshot(ctl).Commit(msg(MsgId::OperationImpossible));
}

// The action of the window by its name, made when the window has none yet.
QAction *WindowAction(TFrmEDocAccCnt &window, const char *name, const QString &caption)
{
    // The object name is the key: an action the window already holds is reused with its own
    // caption, and `caption` serves only a new one. A new action is owned by the window.
    if (QAction *action = window.findChild<QAction *>(QLatin1String(name)))
        return action;
    auto *action = new QAction(caption, &window);
    action->setObjectName(QLatin1String(name));
    window.addAction(action);
    return action;
}

// A double click on the price label runs the product dialog.
class PriceDoubleClick : public QObject
{
public:
    PriceDoubleClick(QAction *action, QObject *parent)
        : QObject(parent)
        , m_action(action)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_action->trigger();
            // The double click is consumed here, so the label does not handle it as well; other
            // events take the normal path.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction *m_action;
};

} // namespace

int RunIzdDialog(const TEditorCtl &ctl, QDialog &dialog)
{
    // The callers read the widgets after this returns, so a runner must come back only once the
    // dialog has ended.
    return ctl.run_dialog ? ctl.run_dialog(dialog) : dialog.exec();
}

void ASysExecute(TEditorCtl &ctl, fb::Transaction &transaction, QWidget *parent)
{
    if (!ctl.FIzd)
        return;
    TFrmSelectSys dialog(transaction, *ctl.FIzd, ctl.FIzd->sys.id_sys, parent);
    if (RunIzdDialog(ctl, dialog) == QDialog::Accepted) {
        // Result() is a copy taken before the product changes, while the dialog itself keeps a
        // reference to that product.
        ApplySelectSys(*ctl.FIzd, dialog.Result(), ctl.last_impost);
        Commit(ctl);
    }
    Repaint(ctl);
}

void APropFurnExecute(TEditorCtl &ctl, QWidget *parent)
{
    if (!ctl.FIzd)
        return;
    // The sash is looked up before the dialog is made and the same pointer is changed afterwards,
    // so the contour must stay in place while the dialog runs.
    TQXKontur *sash = FindFurnSash(*ctl.FIzd);
    if (!sash)
        return;
    TFrmGetRshUser dialog(ctl.FIzd->sys, *sash, parent);
    const int result = RunIzdDialog(ctl, dialog);
    // OK without a current row changes nothing and takes no snapshot. ResultNoFurn is a separate
    // dialog result that removes the fittings instead.
    if (result == QDialog::Accepted && dialog.CurrentRow() >= 0) {
        ApplyFurn(*sash, dialog.Rows()[dialog.CurrentRow()], dialog.GrdParams->paramLines(), dialog.EPl->value());
        Commit(ctl);
    } else if (result == ResultNoFurn) {
        ClearFurn(*sash);
        Commit(ctl);
    }
    Repaint(ctl);
}

void ASpecIzdExecute(TEditorCtl &ctl, const std::function<QStringList(const QString &)> &values, QWidget *parent)
{
    if (!ctl.FIzd)
        return;
    TFrmPropIzd dialog(*ctl.FIzd, values, parent);
    // A dialog opened from within this one goes through the same runner; it may be empty, as in
    // RunIzdDialog.
    dialog.RunSetup = ctl.run_dialog;
    if (RunIzdDialog(ctl, dialog) == QDialog::Accepted) {
        ApplyPropIzd(*ctl.FIzd, dialog.GrdParams->paramLines(), ComboValue(*dialog.cmbVst),
                     ComboValue(*dialog.cmbMont));
        Commit(ctl);
    } else {
        Repaint(ctl);
    }
    if (ctl.resize)
        ctl.resize();
}

void AReplaceArtActionExecute(TEditorCtl &ctl, QWidget *parent)
{
    if (!ctl.FIzd)
        return;
    TFrmReplaseArt2 dialog(*ctl.FIzd, parent);
    if (RunIzdDialog(ctl, dialog) != QDialog::Accepted)
        return;
    ReplaceArt(*ctl.FIzd, ComboValue(*dialog.cmbSrcMat), ComboValue(*dialog.cmbSrcColor),
               ComboValue(*dialog.cmbDestMat), ComboValue(*dialog.cmbDestColor));
    Commit(ctl);
    Repaint(ctl);
}

// Call it once per window: the actions would be found again, but the connections and the event
// filter would be added a second time, and one trigger would run its dialog twice.
void WireIzdDialogs(TFrmEDocAccCnt &window)
{
    QAction *sys = WindowAction(window, "ASys", QStringLiteral("Система"));
    QAction *furn = WindowAction(window, "APropFurn", QStringLiteral("Свойства фурнитуры"));
    QAction *spec = WindowAction(window, "ASpecIzd", QStringLiteral("Спецификация"));
    QAction *replace = WindowAction(window, "AReplaceArtAction", QStringLiteral("Заменить артикул"));
    if (window.ToolBar1 && !window.ToolBar1->actions().contains(sys))
        window.ToolBar1->addAction(sys);
    if (window.PM && !window.PM->actions().contains(replace)) {
        // The replacement goes in front of ASplitLevel when the menu holds that action; otherwise
        // the null position makes insertAction append it at the end.
        QAction *before = window.findChild<QAction *>(QStringLiteral("ASplitLevel"));
        window.PM->insertAction(before && window.PM->actions().contains(before) ? before : nullptr, replace);
    }
    if (window.Label4)
        window.Label4->installEventFilter(new PriceDoubleClick(spec, &window));

    TFrmEDocAccCnt *w = &window;
    // The handlers capture this by value because they run long after this function has returned.
    const auto done = [w] { w->ApplyStates(); };
    QObject::connect(sys, &QAction::triggered, w, [w, done] {
        // The data module is looked up at each trigger, not when wiring. Without it there is no
        // transaction to read the systems with, so nothing runs.
        if (!w->Data())
            return;
        ASysExecute(w->ctl, w->Data()->IBTransaction1, w);
        done();
    });
    QObject::connect(furn, &QAction::triggered, w, [w, done] {
        APropFurnExecute(w->ctl, w);
        done();
    });
    QObject::connect(spec, &QAction::triggered, w, [w, done] {
        // Without a data module the product dialog still opens, with an empty value source.
        ASpecIzdExecute(w->ctl, w->Data() ? databaseValueSource(w->Data()->IBTransaction1) : ParamGrid::ValueSource(),
                        w);
        done();
    });
    QObject::connect(replace, &QAction::triggered, w, [w, done] {
        AReplaceArtActionExecute(w->ctl, w);
        done();
    });
}
