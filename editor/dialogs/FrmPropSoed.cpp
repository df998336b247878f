/*
 * Shows one joint and lets the user pick another setting for it. TPropSoedEdit holds the state:
 * Open turns the joint into display texts and a list of variants, the form shows them and writes
 * just the chosen index back, and Apply puts the choice into the model. Open must succeed before
 * the form is built or Apply is called. The joint is remembered by id and looked up again when
 * needed, not kept as a pointer.
 */
#include "editor/dialogs/FrmPropSoed.h"

#include "core/Messages.h"
#include "editor/EditorCtl.h"
#include "editor/SpecGrid.h"
#include "editor/dialogs/DialogParts.h"
#include "editor/dialogs/PropDialogs.h"
#include "engine/SpecApplicable.h"
#include "model/IzdOps.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Gives null when there is no product or the id is not found, so callers have to check the result.
TCadObject *TPropSoedEdit::Joint() const
{
    return m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(m_id) : nullptr;
}

bool TPropSoedEdit::Open(Mode m, int id)
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    // The kind is checked before the casts below, which depend on it. ModeRskl needs a glazing-bar
    // joint, while the other three modes share one joint type. Mode and id are stored after this
    // check, so a refused Open leaves the previous state untouched.
    if (!o || o->vid != (m == ModeRskl ? TCadObject::VidRsklSoed : TCadObject::VidSoed))
        return false;
    mode = m;
    m_id = id;
    int present = 0;
    label1 = QStringLiteral("Координаты");
    if (m == ModeRskl) {
        const auto *rs = static_cast<const TQXRsklSoed *>(o);
        x = RoundedNumber(rs->x, 2);
        y = RoundedNumber(rs->y, 2);
        // A glazing-bar joint has no length: the label keeps its caption.
        length = QStringLiteral("Длина соединения:");
        show_angle = false;
        present = rs->SprRshSoedZag.id_soed;
    } else {
        const auto *s = static_cast<const TQXSoed *>(o);
        x = RoundedNumber(s->x, 2);
        y = RoundedNumber(s->y, 2);
        length = msg(MsgId::InspJointLength) + QStringLiteral(": ") + FormatNoGroup1(s->len);
        if (s->cross)
            length += u' ' + msg(MsgId::InspCross);
        show_angle = s->tip_soed == TQXSoed::TipCorner || s->tip_soed == TQXSoed::TipT;
        angle = show_angle ? msg(MsgId::InspJointAngle) + u' ' + PlainNumber(s->ugol) : QString();
        if (m == ModePril)
            label1 = msg(MsgId::InspJointCoords) + QStringLiteral(" № ") + QString::number(s->id);
        // A joint carries separate records for its filling, contour-to-contour and ordinary
        // settings. The mode decides which one is current, and Apply must write to the same one.
        present = m == ModeZapoln ? s->SprRshZapolnZag.id_soed_zapoln
            : m == ModePril       ? s->SprRshPrilZag.id_pril
                                  : s->SprRshSoedZag.id_soed;
    }
    QString text;
    // The variants arrive as one text with a line per variant, separated by CR LF. Skipping empty
    // parts turns an empty text into an empty list instead of one blank entry.
    GetApplicableVariants(*o, text);
    vars.Clear();
    FillCmbFromIdNameList(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), vars);
    var_index = CmbIndexOf(vars, present);
    // Both indices start equal, which lets Apply tell a real change from a dialog confirmed as it
    // was opened.
    m_opened_index = var_index;
    return true;
}

// Writes the chosen setting if it changed, then does the follow-up work of the mode. PropApplied
// is reached even without a new choice; a joint that has vanished since Open ends the method with
// no effect.
void TPropSoedEdit::Apply()
{
    TCadObject *o = Joint();
    if (!o)
        return;
    TQXIzd &izd = *m_ctl.FIzd;
    // Compares positions, not a history of edits: opened at 2, moved to 4 and back to 2 counts as
    // unchanged. The range check covers -1, the index of a combo with nothing selected.
    if (var_index != m_opened_index && var_index >= 0 && var_index < vars.Count()) {
        const int id = vars.items[var_index].value;
        if (mode == ModeRskl) {
            auto *rs = static_cast<TQXRsklSoed *>(o);
            // The setting comes from the glazing-bar system of the filling, not from the product's
            // system as in the other modes. Without a filling there is no system to look in, and
            // the choice is not written.
            if (rs->zapoln)
                GetSysRshSoedZag(rs->zapoln->rskl_sys, id, rs->SprRshSoedZag);
        } else {
            auto *s = static_cast<TQXSoed *>(o);
            if (mode == ModeZapoln)
                GetSysRshZapolnZag(izd.sys, id, s->SprRshZapolnZag);
            else if (mode == ModePril)
                GetSysRshPrilZag(izd.sys, id, s->SprRshPrilZag);
            else
                GetSysRshSoedZag(izd.sys, id, s->SprRshSoedZag);
        }
    }
    // Runs for a contour-to-contour joint whether or not the variant changed: recalculate,
    // rearrange the selection, recalculate again. The recalc callback may be unset, hence the
    // tests.
    if (mode == ModePril) {
        auto *s = static_cast<TQXSoed *>(o);
        if (m_ctl.recalc)
            m_ctl.recalc(izd, false);
        // The first side can be an object other than an element, so its kind is checked before the
        // cast; otherwise it counts as absent.
        TQXElem *e1 = s->elem1 && s->elem1->vid == TCadObject::VidElem ? static_cast<TQXElem *>(s->elem1) : nullptr;
        TQXElem *e2 = s->elem2;
        const int first = m_ctl.Selection().isEmpty() ? 0 : m_ctl.Selection().first();
        // The joint's element that comes first in the current selection, if either does. For
        // instance, with elements 3 and 8 and a selection beginning with 8, start is element 8.
        TQXElem *start = e1 && e1->id == first ? e1 : e2 && e2->id == first ? e2 : nullptr;
        if (start) {
            // After the linked elements are processed, the marks of all contour elements are
            // cleared, so of the elements just the two sides set below stay marked. Without a
            // start element earlier marks are kept.
            SelectLinkedElems(izd, start);
            for (const auto &k : izd.konturs)
                for (const auto &e : k->elems)
                    e->selected = false;
        }
        if (e1)
            e1->selected = true;
        if (e2)
            e2->selected = true;
        m_ctl.UpdateSelection();
        if (m_ctl.recalc)
            m_ctl.recalc(izd, false);
    }
    PropApplied(m_ctl, mode != ModeRskl ? TEditChange::Objects : TEditChange::Values);
    if (mode == ModeSoed)
        m_ctl.FDblClickPending = false;
}

// Keeps a reference to edit, which must outlive the window. The widgets created here without a
// parent get one from the layouts and pages they are placed in.
TFrmPropSoed::TFrmPropSoed(TPropSoedEdit &edit, QWidget *parent) : TMyForm(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("FrmPropSoed"));
    setWindowTitle(QStringLiteral("Соединение"));
    resize(480, 300);

    Label1 = new QLabel(edit.label1);
    Label1->setObjectName(QStringLiteral("Label1"));
    EX = new QLineEdit(edit.x);
    EX->setObjectName(QStringLiteral("EX"));
    EX->setEnabled(false);
    EY = new QLineEdit(edit.y);
    EY->setObjectName(QStringLiteral("EY"));
    EY->setEnabled(false);
    CmbVar = new QComboBox;
    CmbVar->setObjectName(QStringLiteral("CmbVar"));
    LoadCombo(*CmbVar, edit.vars, edit.var_index);
    LDlinaSoed = new QLabel(edit.length);
    LDlinaSoed->setObjectName(QStringLiteral("LDlinaSoed"));
    LAlpSoed = new QLabel(edit.angle);
    LAlpSoed->setObjectName(QStringLiteral("LAlpSoed"));
    LAlpSoed->setVisible(edit.show_angle);

    auto *main = new QWidget;
    auto *grid = new QGridLayout(main);
    grid->addWidget(Label1, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("X")), 1, 0);
    grid->addWidget(EX, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y")), 1, 2);
    grid->addWidget(EY, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Вариант соединения")), 2, 0, 1, 4);
    grid->addWidget(CmbVar, 3, 0, 1, 4);
    grid->addWidget(LDlinaSoed, 4, 0, 1, 4);
    grid->addWidget(LAlpSoed, 5, 0, 1, 4);
    grid->setRowStretch(6, 1);

    grd2 = SpecGridPage(grd2Model);
    // The rows describe the joint as it stands in the model. Picking another variant changes only
    // an index, so the rows do not follow it.
    if (const TCadObject *o = edit.Joint())
        ShowCadSpecInGrid(*o, *grd2Model);

    PageControl = PropertyPages(main, grd2);

    auto *buttons = OkCancelButtons(*this, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"));
    // Connected after LoadCombo, so filling the combo does not overwrite var_index. The row number
    // is used directly as an index into edit.vars.
    connect(CmbVar, &QComboBox::currentIndexChanged, this, [this](int i) { m_edit.var_index = i; });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(buttons);
}

void TFrmPropSoed::FormShow()
{
    TMyForm::FormShow();
    PageControl->setCurrentIndex(0);
}
