/*
 * Leads the user from a selection to one modal property dialog and back into the model.
 * ASelectPropertyExecute and APropSoedExecute read the selection from the controller and choose a
 * method of TEditorPropDialogs. That method opens an edit object on the controller, builds the
 * window over it only if the opening succeeded, and calls Apply when `run` returns 1.
 * WirePropertyDialogs ties the two commands to the window's actions and refreshes the action
 * states after each run. The number and combo helpers at the top serve the dialogs' fields.
 */
#include "editor/dialogs/PropDialogs.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdRazmer.h"
#include "editor/EditorView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmElemArc.h"
#include "editor/dialogs/FrmEPropAks.h"
#include "editor/dialogs/FrmEPropZapoln.h"
#include "editor/dialogs/FrmPropSoed.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/text/NumberFormat.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QTreeWidget>

#include <cmath>

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives 0.3. The 'g' format drops
// trailing zeros and turns to an exponent for very large or very small values: 1e15 gives 1e+15.
QString PlainNumber(double value)
{
    // Adding 0 turns a negative zero into 0.
    return QString::number(value + 0.0, 'g', 15);
}

QString RoundedNumber(double value, int decimals)
{
    // The value is scaled so that the wanted decimals become whole, rounded there and scaled back.
    // With two decimals 0.125 becomes 12.5, rounds to 12 and gives 0.12.
    const double scale = std::pow(10.0, decimals);
    return PlainNumber(RoundEven(value * scale) / scale);
}

QString FormatNoGroup1(double value)
{
    return formatFloat(value, QStringLiteral("######0.#"), QLocale());
}

QString FormatNoGroup3(double value)
{
    return formatFloat(value, QStringLiteral("##0.###"), QLocale());
}

bool ParseDialogNumber(const QString &text, double &value)
{
    QString t = text.trimmed();
    // With every comma turned into a dot the C locale reads the text alike under any interface
    // language. A number with grouping such as 1,234.5 becomes 1.234.5 and is refused.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The conversion also accepts words such as inf and nan, so a finite result is demanded too.
    // On failure `value` keeps what the caller put there.
    if (ok && std::isfinite(v))
        value = v;
    return ok && std::isfinite(v);
}

bool PropApplied(TEditorCtl &ctl, TEditChange change)
{
    // The caller has already changed the model when it gets here, so the scope is counted from the
    // last snapshot and not from this call.
    return TEditScope::SinceLastSnapshot(ctl).Commit(msg(MsgId::OperationImpossible), change);
}

void LoadCombo(QComboBox &combo, const TCmbItems &items, int index)
{
    // Clearing the combo and adding its first item can already move the current index, so slots
    // connected to that signal may run before the final index is set.
    combo.clear();
    for (int i = 0; i < items.Count(); ++i) {
        const TCmbItem item = items.Item(i);
        combo.addItem(item.description, item.value);
    }
    // An index past the end becomes -1, which leaves nothing selected: with three items, 2 selects
    // the last one and 3 selects none.
    combo.setCurrentIndex(index < items.Count() ? index : -1);
}

int CmbIndexOf(const TCmbItems &items, int value)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items.Item(i).value == value)
            return i;
    return -1;
}

// ---- The editor's property dialogs ------------------------------------------------

TEditorPropDialogs::TEditorPropDialogs(TFrmData *data, QObject *parent)
    : QObject(parent), run([](QDialog &d) { return d.exec(); }), transaction([data]() -> fb::Transaction * {
          // The connection is tested on each call and not once here, so a database connected later
          // is still found. `data` is held as a plain pointer and must outlive this object.
          return data && data->Connected() ? &data->IBTransaction1 : nullptr;
      })
{
}

void TEditorPropDialogs::EditElemProperties(TEditorCtl &ctl, int id)
{
    // The edit is declared before the dialog because the dialog works on it by reference; it must
    // be destroyed last.
    TElemArcEdit edit(ctl);
    if (!edit.OpenElem(id)) {
        // No dialog will open, so the pending double click is dropped here.
        ctl.FDblClickPending = false;
        return;
    }
    TFrmElemArc dialog(edit, owner);
    // Any result other than 1, closing the window included, goes to Cancel. The element dialogs
    // need this call, while the joint, filling and accessory ones simply skip Apply.
    if (run(dialog) == 1)
        edit.Apply();
    else
        edit.Cancel();
}

void TEditorPropDialogs::EditRsklElemProperties(TEditorCtl &ctl, int id)
{
    TElemArcEdit edit(ctl);
    if (!edit.OpenRskl(id)) {
        ctl.FDblClickPending = false;
        return;
    }
    TFrmElemArc dialog(edit, owner);
    if (run(dialog) == 1)
        edit.Apply();
    else
        edit.Cancel();
}

void TEditorPropDialogs::EditRsklElemsProperties(TEditorCtl &ctl)
{
    TElemArcEdit edit(ctl);
    if (!edit.OpenRsklGroup())
        return;
    TFrmElemArc dialog(edit, owner);
    if (run(dialog) == 1)
        edit.Apply();
    else
        edit.Cancel();
}

namespace {

// Shared by all joint methods; only the mode differs between them. When Open refuses the id in
// that mode, no window appears and the model is not applied to.
void RunSoed(TEditorPropDialogs &d, TEditorCtl &ctl, TPropSoedEdit::Mode mode, int id)
{
    TPropSoedEdit edit(ctl);
    if (!edit.Open(mode, id))
        return;
    TFrmPropSoed dialog(edit, d.owner);
    if (d.run(dialog) == 1)
        edit.Apply();
}

} // namespace

void TEditorPropDialogs::EditSoedProperties(TEditorCtl &ctl, int id)
{
    const TCadObject *o = ctl.FIzd ? ctl.FIzd->FindObjectById(id) : nullptr;
    // The cast is valid only after the vid test. A missing product, an unknown id or an object of
    // another kind gives -1, which falls through to the plain joint mode, where Open has the last
    // word.
    const int tip = o && o->vid == TCadObject::VidSoed ? static_cast<const TQXSoed *>(o)->tip_soed : -1;
    if (tip == TQXSoed::TipZapoln)
        EditZapolnSoedProperties(ctl, id);
    else if (tip == TQXSoed::TipKontur)
        EditPrilSoedProperties(ctl, id);
    else
        RunSoed(*this, ctl, TPropSoedEdit::ModeSoed, id);
    // Cleared on each path, whether the dialog was accepted, cancelled or never opened.
    ctl.FDblClickPending = false;
}

void TEditorPropDialogs::EditZapolnSoedProperties(TEditorCtl &ctl, int id)
{
    RunSoed(*this, ctl, TPropSoedEdit::ModeZapoln, id);
}

void TEditorPropDialogs::EditPrilSoedProperties(TEditorCtl &ctl, int id)
{
    RunSoed(*this, ctl, TPropSoedEdit::ModePril, id);
}

void TEditorPropDialogs::EditRsklSoedProperties(TEditorCtl &ctl, int id)
{
    RunSoed(*this, ctl, TPropSoedEdit::ModeRskl, id);
}

namespace {

void RunZapoln(TEditorPropDialogs &d, TPropZapolnEdit &edit)
{
    TFrmEPropZapoln dialog(edit, d.owner);
    // The window gets the same runner, so a replaced `run` also governs what the window itself
    // runs through it.
    dialog.run = d.run;
    if (d.run(dialog) == 1)
        edit.Apply();
}

} // namespace

void TEditorPropDialogs::EditZapolnProperties(TEditorCtl &ctl, int id)
{
    TPropZapolnEdit edit(ctl);
    if (edit.OpenSingle(id))
        RunZapoln(*this, edit);
}

void TEditorPropDialogs::EditZapolnGroupProperties(TEditorCtl &ctl)
{
    TPropZapolnEdit edit(ctl);
    if (edit.OpenGroup())
        RunZapoln(*this, edit);
}

void TEditorPropDialogs::EditAksProperties(TEditorCtl &ctl, int id)
{
    // `transaction` is a public member and may be empty; calling an empty std::function would
    // throw.
    TPropAksEdit edit(ctl, transaction ? transaction() : nullptr);
    if (!edit.Open(id))
        return;
    TFrmEPropAks dialog(edit, owner);
    if (run(dialog) == 1)
        edit.Apply();
}

void TEditorPropDialogs::EditRazmer(TEditorCtl &ctl, int index)
{
    ARazmerEdit(ctl, index);
}

// ---- Opening --------------------------------------------------------------------

void ASelectPropertyExecute(TEditorCtl &ctl, TEditorPropDialogs &dialogs)
{
    if (!ctl.UpdateSelection())
        return;
    // Each branch below asks for a selection of one kind by comparing that kind's count with the
    // total. Two elements and one filling make a total of 3 and match none of them, so they reach
    // the double-click branch, as does a single element. Fillings use the group dialog even when
    // only one is selected.
    const TSelCounts c = ctl.Counts();
    const int total = c.Total();
    const int first = ctl.Selection().first();
    if (c.zapoln >= 1 && total == c.zapoln) {
        dialogs.EditZapolnGroupProperties(ctl);
    } else if (c.elem >= 2 && total == c.elem) {
        dialogs.EditElemProperties(ctl, first);
    } else if (c.aks == 1 && total == 1) {
        dialogs.EditAksProperties(ctl, first);
    } else if (c.rskl_elem == 1 && total == 1) {
        dialogs.EditRsklElemProperties(ctl, first);
    } else if (c.rskl_elem >= 2 && total == c.rskl_elem) {
        dialogs.EditRsklElemsProperties(ctl);
    } else {
        // The double-click road: the single selected object's dialog, if any.
        ctl.DblClick();
        // The press point is also passed as the release point, so the imitated gesture contains no
        // movement.
        ctl.Release(ctl.FDownX, ctl.FDownY);
        ctl.RshIzd();
    }
    if (ctl.repaint)
        ctl.repaint();
}

void APropSoedExecute(TEditorCtl &ctl, TEditorPropDialogs &dialogs)
{
    if (!ctl.FIzd)
        return;
    TQXIzd &izd = *ctl.FIzd;
    int count = 0;
    TQXElem *e1 = nullptr;
    TQXElem *e2 = nullptr;
    TQXZapoln *filling = nullptr;
    // Only bars and fillings are counted; other selected objects have no effect. The count goes on
    // after two bars are stored, so a third one still fails the test for exactly two.
    for (const auto &k : izd.konturs) {
        for (const auto &e : k->elems)
            if (e->selected) {
                ++count;
                if (!e1)
                    e1 = e.get();
                else if (!e2)
                    e2 = e.get();
            }
        for (const auto &z : k->zapolns)
            if (z->selected) {
                ++count;
                filling = z.get();
            }
    }
    // Used on each exit from here on, so the view is redrawn after a message as well as after a
    // dialog.
    const auto done = [&] {
        if (ctl.repaint)
            ctl.repaint();
    };
    if (count != 2) {
        ShowMessage(msg(MsgId::InspSelectTwoElements));
        done();
        return;
    }
    TQXSoed *joint = nullptr;
    // A bar pair is matched in either order, because a joint may hold the two bars either way
    // round. Two selected fillings pass the count but enter neither branch and end in the
    // joint-not-found message.
    if (e1 && e2) {
        if (e1->kontur)
            for (const auto &s : e1->kontur->soeds)
                if ((s->elem1 == e1 && s->elem2 == e2) || (s->elem1 == e2 && s->elem2 == e1))
                    joint = s.get();
        // Among the product's joints only the contour-to-contour ones join
        // bars: an accessory anchor at the crossing of the same two bars
        // must not hide their T or corner joint.
        for (const auto &s : izd.soeds)
            if (s->tip_soed == TQXSoed::TipKontur &&
                ((s->elem1 == e1 && s->elem2 == e2) || (s->elem1 == e2 && s->elem2 == e1)))
                joint = s.get();
    } else if (e1 && filling) {
        // A filling's joint is looked for in one order only, with the filling as elem1 and the bar
        // as elem2, in the contour of the bar.
        if (e1->kontur)
            for (const auto &s : e1->kontur->soeds)
                if (s->elem1 == filling && s->elem2 == e1)
                    joint = s.get();
    }
    if (!joint) {
        ShowMessage(msg(MsgId::InspJointNotFound));
        done();
        return;
    }
    // The type is known here, so filling and contour joints go straight to their own methods
    // without the lookup in EditSoedProperties.
    switch (joint->tip_soed) {
    case TQXSoed::TipCorner:
    case TQXSoed::TipT:
        dialogs.EditSoedProperties(ctl, joint->id);
        break;
    case TQXSoed::TipZapoln:
        dialogs.EditZapolnSoedProperties(ctl, joint->id);
        break;
    case TQXSoed::TipKontur:
        dialogs.EditPrilSoedProperties(ctl, joint->id);
        break;
    default:
        ShowMessage(msg(MsgId::InspUnknownJoint));
        break;
    }
    done();
}

TEditorPropDialogs *WirePropertyDialogs(TFrmEDocAccCnt &window)
{
    // The window is the parent and deletes the object; the controller gets only a plain pointer to
    // it.
    auto *dialogs = new TEditorPropDialogs(window.Data(), &window);
    dialogs->owner = &window;
    window.ctl.dialogs = dialogs;
    TEditorCtl &ctl = window.ctl;
    const auto after = [&window] {
        window.ApplyStates();
    };
    if (QAction *a = window.findChild<QAction *>(QStringLiteral("ASelectProperty"))) {
        a->setText(QStringLiteral("Свойства"));
        a->setToolTip(QStringLiteral("Свойства выбранного объекта"));
        // `dialogs` is the context object, so the connection ends with it and the captured
        // references to the window are not used after that.
        QObject::connect(a, &QAction::triggered, dialogs, [&ctl, dialogs, after] {
            ASelectPropertyExecute(ctl, *dialogs);
            after();
        });
        // The double click triggers the action instead of calling the function, so it does nothing
        // while the action is disabled and the states are refreshed afterwards in the same way.
        QObject::connect(window.TVH, &QTreeWidget::itemDoubleClicked, a, &QAction::trigger);
    }
    if (QAction *a = window.findChild<QAction *>(QStringLiteral("APropSoed"))) {
        a->setToolTip(QStringLiteral("Свойства соединения"));
        QObject::connect(a, &QAction::triggered, dialogs, [&ctl, dialogs, after] {
            APropSoedExecute(ctl, *dialogs);
            after();
        });
    }
    return dialogs;
}
