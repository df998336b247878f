/*
 * Drives one editing session: opens the document, recalculates and prices the product, keeps undo
 * snapshots, and turns mouse input into selection, drags, panning and dialogs. Open loads FDoc
 * into FIzd, changes are pushed as snapshots, and Closed copies the top snapshot back to FDoc. A
 * press selects and arms a drag, moves carry it on, and a release or CancelMouse ends it.
 * Selection and drags are held as object ids, looked up again when needed, because undo and
 * refused edits replace the whole product.
 */
#include "editor/EditorCtl.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdRazmer.h"
#include "editor/EditorPick.h"
#include "editor/EditorView.h"
#include "editor/RsklTools.h"
#include "editor/inspector/InspCalc.h"
#include "model/IzdDocument.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/guard/XmlGuard.h"

#include <QElapsedTimer>

#include <cmath>

// Reads the vid attribute of the first izd element directly below the root. The result is -1 when
// there is no root, no such element, or the attribute is not an integer; other children are
// skipped whole, so an izd nested inside them does not count.
int IzdDocumentKind(const QByteArray &document)
{
    xmlguard::Reader r(document, MaxIzdDocumentSize);
    if (!r.readNextStartElement())
        return -1;
    while (r.readNextStartElement()) {
        if (r.name() == u"izd") {
            bool ok = false;
            const int kind = r.attributes().value(QStringLiteral("vid")).toInt(&ok);
            return ok ? kind : -1;
        }
        r.skipCurrentElement();
    }
    return -1;
}

// A wanted 1500 over a stored 1000 gives 1.5. A stored size of 0 gives 0, which Open takes as no
// scaling.
double EditorScale(double wanted, double stored)
{
    return stored == 0 ? 0 : wanted / stored;
}

// The default hooks; a caller may put others in their place. The check messages are added only by
// a full calculation, since RshIzd2 passes skip_spec as true.
TEditorCtl::TEditorCtl(TSpecEngine *engine)
    : recalc([](TQXIzd &izd, bool skip_spec) {
          izd.Recalc(skip_spec);
          if (!skip_spec)
              AddCalcCheckMessages(izd, {Settings().RSH_CHECK_VST, Settings().RSH_CHECK_MONT}, izd.calc_messages);
      }),
      price([](const TQXIzd &izd) { return izd.SpecDetalsTotal(); }), engine(engine)
{
}
TEditorCtl::~TEditorCtl() = default;

TCadObject *TEditorCtl::Object(int id) const
{
    return FIzd ? FIzd->FindObjectById(id) : nullptr;
}

// A document that does not load leaves the current product and its undo history untouched; FIzd is
// replaced only after loading and scaling are done.
bool TEditorCtl::Open(QString &message)
{
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(FDoc, engine, message);
    if (!izd)
        return false;
    const int kind = IzdDocumentKind(FDoc);
    if (kind == 1) {
        // A typical construction of another size: the contours' joints move,
        // and with them the glazing-bar joints, so that the bars stay inside
        // their scaled fillings; bars, fillings and sizes follow at the
        // recalculation.
        if (FScaleX > 0 && FScaleY > 0)
            for (const auto &k : izd->konturs) {
                for (const auto &s : k->soeds) {
                    s->x = float(s->x * FScaleX);
                    s->y = float(s->y * FScaleY);
                }
                for (const auto &z : k->zapolns)
                    for (const auto &rs : z->rskl_soeds) {
                        rs->x = float(rs->x * FScaleX);
                        rs->y = float(rs->y * FScaleY);
                    }
            }
        for (const auto &k : izd->konturs)
            for (const auto &z : k->zapolns) {
                if (!z->has_rskl)
                    continue;
                // A glazing-bar joint of type 0 without a bar gets the first bar in list order
                // that ends there; later bars find elem1 filled and leave it alone.
                for (const auto &re : z->rskl_elems)
                    for (TQXRsklSoed *end : {re->s1, re->s2})
                        if (end && end->tip_soed == 0 && !end->elem1)
                            end->elem1 = re.get();
            }
        izd->UpdateParamList();
    }
    FIzd = std::move(izd);
    // Snapshots of the former product must go before the first one of this product is pushed, as
    // index 0 is the state Undo stops at.
    m_undo.Clear();
    last_impost = {FIzd->sys.imp.id_mat, FIzd->color.id_color};
    RshIzd();
    RshIzd();
    AddInUndo();
    // A new product starts with two equal snapshots, so that Cancel asks.
    if (kind == 0)
        AddInUndo();
    if (repaint)
        repaint();
    UpdateSelection();
    RefreshAfterSelect();
    if (panels && shown)
        panels->RefreshOIZag();
    return true;
}

// The full calculation: dimensions are built after the recalculation because they follow its
// geometry, and price and messages are replaced together. CheckBeforeSave relies on both being
// fresh.
void TEditorCtl::RshIzd()
{
    if (!FIzd)
        return;
    QElapsedTimer timer;
    timer.start();
    if (recalc)
        recalc(*FIzd, false);
    FIzd->BuildRazmers(DimMode);
    // The product's own total stands in when no price hook is set.
    m_price = price ? price(*FIzd) : FIzd->SpecDetalsTotal();
    m_messages.clear();
    for (const QString &m : FIzd->calc_messages)
        AddCalcMessage(m_messages, m);
    m_calc_seconds = timer.nsecsElapsed() / 1e9;
    if (panels)
        panels->ShowCalc(m_price, m_messages);
}

// The calculation without the specification. The price stays that of the last full run while the
// messages are emptied, so CheckCalcErrors finds nothing until RshIzd has run again.
void TEditorCtl::RshIzd2()
{
    if (!FIzd)
        return;
    QElapsedTimer timer;
    timer.start();
    if (recalc)
        recalc(*FIzd, true);
    FIzd->BuildRazmers(DimMode);
    m_messages.clear();
    m_calc_seconds = timer.nsecsElapsed() / 1e9;
    if (panels)
        panels->ShowGeometryCalc();
}

bool TEditorCtl::CheckCalcErrors()
{
    if (m_messages.isEmpty())
        return true;
    ShowMessage(msg(MsgId::InspCalcErrorsFound));
    return false;
}

// Stores the product as it stands, so it must be recalculated beforehand. The command states are
// refreshed afterwards because they depend on the number of snapshots.
void TEditorCtl::AddInUndo()
{
    if (!FIzd)
        return;
    if (!view.view_3d && settings.auto_zoom)
        AutoZoom();
    m_undo.Push(*FIzd);
    RefreshAfterSelect();
}

void TEditorCtl::Undo()
{
    // Index 0 is the product as opened; there is nothing before it to return to.
    if (undo.Top() <= 0)
        return;
    QString message;
    std::unique_ptr<TQXIzd> izd = m_undo.Undo(engine, message);
    if (!izd) {
        ShowError(message);
        return;
    }
    ReplaceIzd(std::move(izd));
}

// Every pointer into the former product is dead after this call. Callers must look objects up
// again, and armed drags are dropped because their ids were taken from the product that is gone.
void TEditorCtl::ReplaceIzd(std::unique_ptr<TQXIzd> izd)
{
    FIzd = std::move(izd);
    DisarmDrags();
    FPanning = false;
    RshIzd();
    RshIzd();
    if (settings.auto_zoom)
        AutoZoom();
    if (panels) {
        // The rows of the product thrown away go first; the tree rebuilt
        // from the new one then chooses its product node and the grid shows
        // the product's rows, as when the window opened.
        panels->ClearProps();
        if (shown)
            panels->RefreshOIZag();
    }
    UpdateSelection();
    RefreshAfterSelect();
}

// Recalculates first, since the last run may have been RshIzd2, which leaves an old price and no
// messages. The checks then stop at the first refusal, so the user sees one message at a time.
bool TEditorCtl::CheckBeforeSave()
{
    RshIzd();
    // A price that is not a number passes no comparison: it is refused too.
    if (!std::isfinite(m_price) || m_price > MaxIzdPrice) {
        ShowMessage(msg(MsgId::EditorProductCalcError));
        return false;
    }
    // The document checked is the top snapshot, not FIzd, because the snapshot is what Closed
    // hands back.
    if (undo.Top() >= 0) {
        if (const QString refusal = IzdDocumentSaveRefusal(undo.At(undo.Top())); !refusal.isEmpty()) {
            ShowMessage(refusal);
            return false;
        }
    }
    return CheckCalcErrors();
}

// The picture is saved only after the checks pass; a failure in either gives ResultNone.
int TEditorCtl::Ok()
{
    if (!FIzd || !CheckBeforeSave())
        return ResultNone;
    if (save_picture && !save_picture())
        return ResultNone;
    return ResultOk;
}

// Asks only on Cancel with at least two snapshots, that is, a top index of 1 or more. Yes turns
// the result into ResultOk after the same checks as Ok, No into ResultAbort, and a failed check or
// any other answer clears it and refuses the close.
bool TEditorCtl::CloseQuery(int &modal_result)
{
    if (modal_result != ResultCancel || undo.Top() <= 0)
        return true;
    switch (AskQuestion(msg(MsgId::EditorAskSaveProduct), MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        if (!CheckBeforeSave() || (save_picture && !save_picture())) {
            modal_result = ResultNone;
            return false;
        }
        modal_result = ResultOk;
        return true;
    case MsgAnswer::No:
        modal_result = ResultAbort;
        return true;
    default:
        modal_result = ResultNone;
        return false;
    }
}

void TEditorCtl::Closed(int modal_result)
{
    // Other results leave FDoc as it was opened, so dropped changes do not reach the caller.
    if (modal_result == ResultOk && undo.Top() >= 0)
        FDoc = undo.At(undo.Top());
}

void TEditorCtl::AutoZoom()
{
    // The view stays put while a pick mode above 0 is on, even when AddInUndo or ReplaceIzd asks
    // for a zoom.
    if (!FIzd || FPickMode > 0)
        return;
    view.zoom = 1.0;
    view.angle = 0;
    view.pan_x = 0;
    view.pan_y = 0;
    view.view_3d = false;
    if (resize)
        resize();
}

// Rebuilds the id list from the objects' selected flags, with the previous list as an input to the
// merge. The first id matters: ArmAfterPress and Release act on that object.
bool TEditorCtl::UpdateSelection()
{
    if (!FIzd) {
        m_selection.clear();
        m_counts = {};
        return false;
    }
    const QList<TCadObject *> gathered = GatherSelected(*FIzd);
    m_selection = MergeSelection(m_selection, gathered);
    m_counts = CountSelected(gathered);
    return !m_selection.isEmpty();
}

void TEditorCtl::RefreshAfterSelect()
{
    TEnableInput in;
    in.izd = FIzd.get();
    if (FIzd) {
        // All six counts from the flags, the glazing-bar ones too, so that a
        // command never stays enabled for objects no longer selected.
        const QList<TCadObject *> gathered = GatherSelected(*FIzd);
        m_counts = CountSelected(gathered);
        in.counts = m_counts;
        // The id list may be older than the flags, so the first id that still exists and is still
        // selected is taken.
        for (int id : m_selection)
            if (TCadObject *o = Object(id); o && o->selected) {
                in.first = o;
                break;
            }
    }
    in.rskl_edit = FPickMode == 8;
    in.right_aks = right_aks;
    in.undo_count = undo.Count();
    m_states = CommandStates(in);
}

void TEditorCtl::ASelectGabar()
{
    if (!FIzd)
        return;
    SelectGabar(*FIzd);
    if (repaint)
        repaint();
    UpdateSelection();
    RefreshAfterSelect();
}

void TEditorCtl::ASelectP()
{
    if (!FIzd)
        return;
    SelectP(*FIzd);
    if (repaint)
        repaint();
    UpdateSelection();
    RefreshAfterSelect();
}

void TEditorCtl::ClearAnimate()
{
    view.mouse_in_view = false;
    if (FIzd)
        ClearHover(*FIzd);
}

// With something selected the double click is only noted; Release opens the dialog once the drag
// armed by the press has ended. With nothing selected it resets the view.
void TEditorCtl::DblClick()
{
    if (m_counts.Total() > 0)
        FDblClickPending = true;
    else
        AutoZoom();
}

// As Press uses it, a positive result is an object id and a negative one names a dimension; 0
// means no hit or no product.
qint32 TEditorCtl::ChooseHit(int pick_mode, const QList<qint32> &names) const
{
    return FIzd ? ::ChooseHit(*FIzd, pick_mode, FToolMode, names) : 0;
}

void TEditorCtl::DisarmDrags()
{
    FDragElem = false;
    FDragSoed = false;
    FDragElemObj = 0;
    FDragSoed1 = 0;
    FDragSoed2 = 0;
    FDragRsklSoed = 0;
    FDragRsklElem = 0;
    FDragRsklSoed1 = 0;
    FDragRsklSoed2 = 0;
}

// Remembers the press point for the later click test, then takes one of three paths: finish a
// waiting star, clear or keep the selection, or select the hit object and arm a drag. What is
// armed here is carried on by Move and ended by Release.
void TEditorCtl::Press(TMouseButton button, bool shift, int x, int y, const QList<qint32> &names,
                       const TCadPoint &world)
{
    FDownX = x;
    FDownY = y;
    FRightPressed = button == TMouseButton::Right;
    FSuppressPopup = false;
    if (!FIzd)
        return;
    // A centre placed by an earlier move makes this press finish the star, so it neither selects
    // nor arms anything.
    if (FToolMode == ToolRsklStar && rskl.FStarCentre) {
        CompleteStar(*this);
        DiscardStarCentre(*this);
        RefreshAfterSelect();
        if (panels && shown)
            panels->RefreshOIZag();
        if (repaint)
            repaint();
        return;
    }
    if (!FRightPressed)
        DisarmDrags();
    FMousePoint = world;
    FSelTotal = 0;

    if (names.isEmpty() || FRightPressed) {
        bool cleared = false;
        // Shift keeps the selection on a press that hits nothing. A right press on an object also
        // keeps it, so the popup menu can act on what was selected.
        if (names.isEmpty() && !shift) {
            FIzd->ClearSelection();
            cleared = true;
        }
        if (cleared || !FRightPressed)
            UpdateSelection();
    } else {
        FPickedId = ChooseHit(FPickMode, names);
        TCadObject *o = FPickedId > 0 ? Object(int(FPickedId)) : nullptr;
        if (o && shift) {
            o->selected = !o->selected;
        } else if (o) {
            // Pressing an object that is already selected keeps the whole selection, which lets
            // several glazing bars be dragged together.
            if (!o->selected) {
                FIzd->ClearSelection();
                o->selected = true;
            }
        } else if (!shift) {
            FIzd->ClearSelection();
        }
        UpdateSelection();
        FSelTotal = m_counts.Total();
        // When RsklLinePress returns false the press ends here: no drag is armed and the refresh
        // below is skipped.
        if (FToolMode == ToolRsklLine && FSelTotal < 2 && !RsklLinePress(*this, names))
            return;
        ArmAfterPress();
    }

    // A press on nothing, or with the right button, pans the view.
    if (FSelTotal == 0 && (names.isEmpty() || FRightPressed)) {
        if (panels)
            panels->ClearProps();
        FPanning = true;
        FPanStartX = x;
        FPanStartY = y;
        FPanStartPanX = view.pan_x;
        FPanStartPanY = view.pan_y;
    }

    DiscardStarCentre(*this);
    RefreshAfterSelect();
    if (panels && shown)
        panels->RefreshOIZag();
    if (repaint)
        repaint();
}

// Chooses the drag from the selection counts and records the ids and starting points it needs. It
// relies on UpdateSelection having just run, since both the counts and the first id come from
// there.
void TEditorCtl::ArmAfterPress()
{
    const TSelCounts &c = m_counts;
    const int total = c.Total();
    TCadObject *first = m_selection.isEmpty() ? nullptr : Object(m_selection.first());
    const auto pointOf = [](const TQXSoed *s) { return s ? TCadPoint{s->x, s->y, s->z} : TCadPoint{}; };

    if (total == 1 && c.rskl_soed == 1 && first) {
        auto *rs = static_cast<TQXRsklSoed *>(first);
        // Only without a tool does the press drag the joint; the line tool
        // may start its line there instead.
        if (FToolMode == ToolNone) {
            FDragRsklSoed = rs->id;
            FDragStart1 = {rs->x, rs->y, rs->z};
            // Stays off for the whole drag; Release and CancelMouse switch it on again, so each
            // way out of a drag must pass through one of them.
            FIzd->shift_to_origin = false;
            BuildRsklSnapLists(*this, false);
        } else if (FToolMode == ToolRsklLine) {
            RsklLineStartAtJoint(*this, *rs);
        }
    } else if (total == 1 && c.elem == 1 && first) {
        auto *e = static_cast<TQXElem *>(first);
        FIzd->shift_to_origin = false;
        FDragElemObj = e->id;
        FDragElem = true;
        FDragSoed1 = e->soed1 ? e->soed1->id : 0;
        FDragSoed2 = e->soed2 ? e->soed2->id : 0;
        FDragStart1 = pointOf(e->soed1);
        FDragStart2 = pointOf(e->soed2);
    } else if (c.rskl_elem > 0 && total == c.rskl_elem && first) {
        auto *re = static_cast<TQXRsklElem *>(first);
        FIzd->shift_to_origin = false;
        FDragRsklElem = re->id;
        FDragElem = true;
        FDragRsklSoed1 = re->s1 ? re->s1->id : 0;
        FDragRsklSoed2 = re->s2 ? re->s2->id : 0;
        FDragStart1 = re->s1 ? TCadPoint{re->s1->x, re->s1->y, re->s1->z} : TCadPoint{};
        FDragStart2 = re->s2 ? TCadPoint{re->s2->x, re->s2->y, re->s2->z} : TCadPoint{};
    } else if (total == 1 && c.soed == 1 && first) {
        auto *s = static_cast<TQXSoed *>(first);
        FDragSoed1 = s->id;
        FDragSoed = true;
        FHostStart = FHostEnd = TCadPoint{};
        // The kind is checked before the cast because elem1 need not be a bar. Without a host bar
        // both ends stay at the zero point.
        if (s->elem1 && s->elem1->vid == TCadObject::VidElem) {
            const auto *host = static_cast<const TQXElem *>(s->elem1);
            FHostStart = pointOf(host->soed1);
            FHostEnd = pointOf(host->soed2);
            FHostStart.z = FHostEnd.z = 0;
        }
        FDragStart1 = pointOf(s);
        FIzd->shift_to_origin = false;
    } else if (FPickedId < 0 && (FPickMode == PickConstruction || FPickMode == PickRskl)) {
        FSelTotal = -1;
        // Hits on dimensions are numbered from -1 downwards: -1 gives index 0 and -3 gives index
        // 2.
        const int index = int(-FPickedId - 1);
        if (geom_dialogs)
            ARazmerEdit(*this, index);
        else if (dialogs)
            dialogs->EditRazmer(*this, index);
    }
    if (FDragElem || FDragSoed || FDragRsklSoed)
        DragArmed(*this);
}

// A drag comes first, then panning, the line tool, and last plain hovering; hovering is skipped
// once an earlier step has handled the move. The hover callback is called only where a pick is
// needed.
void TEditorCtl::Move(bool right_only, int x, int y, const HoverPick &hover, bool show_hints,
                      QString &hint)
{
    // A right-button move outside the click box counts as panning, so the popup menu is held back.
    FSuppressPopup = right_only && !InClickBox(FDownX, FDownY, x, y);
    view.mouse_in_view = true;
    if (!FIzd)
        return;
    DiscardStarCentre(*this);
    bool handled = false;
    if ((FDragElem || FDragSoed || FDragRsklSoed) && hover) {
        QList<qint32> names;
        TCadPoint c;
        hover(names, c);
        handled = DragMove(*this, c);
        if (handled && repaint)
            repaint();
    }
    if (FPanning || FSuppressPopup) {
        // The pan is worked out from the values stored at the press, not from the previous move,
        // so rounding does not build up.
        PanFor(FPanStartPanX, FPanStartPanY, FPanStartX, FPanStartY, x, y, view.pan_x, view.pan_y);
        handled = true;
        if (repaint)
            repaint();
    }
    if (!handled && FToolMode == ToolRsklLine && hover) {
        QList<qint32> names;
        TCadPoint world;
        hover(names, world);
        handled = RsklLineMove(*this, world, FMoveShift);
    }
    if (!handled && view.angle == 0 && !view.view_3d && hover) {
        QList<qint32> names;
        TCadPoint world;
        hover(names, world);
        FMousePoint = world;
        FPickedId = names.isEmpty() ? NoHoverHit : ChooseHit(FPickMode, names);
        if (FToolMode == ToolRsklStar)
            PlaceStarCentre(*this);
        const QString text = HoverObject(*FIzd, FPickedId);
        hint = show_hints ? text : QString();
    }
}

void TEditorCtl::Release(int x, int y)
{
    // Uses the last world point stored by a press or a hovering move.
    Release(x, y, FMousePoint);
}

void TEditorCtl::Release(int x, int y, const TCadPoint &world)
{
    if (FIzd)
        FIzd->shift_to_origin = true;
    // A release back inside the click box counts as a click even if the mouse had left it, so the
    // popup is allowed again.
    if (InClickBox(FDownX, FDownY, x, y))
        FSuppressPopup = false;
    FPanning = false;
    // The drag ends before any dialog opens. It may change the product, which is why the object
    // below is looked up again by id.
    if (FDragElem || FDragSoed || FDragRsklSoed)
        DragRelease(*this, world);
    if (FDblClickPending) {
        FDblClickPending = false;
        // The dialog must not run with a bar drag still armed, or the next move would carry on
        // dragging behind it.
        FDragElem = false;
        FDragRsklElem = FDragRsklSoed1 = FDragRsklSoed2 = 0;
        UpdateSelection();
        TCadObject *o = m_selection.isEmpty() ? nullptr : Object(m_selection.first());
        if (o && m_counts.Total() == 1 && dialogs) {
            switch (o->vid) {
            case TCadObject::VidRsklSoed:
                FDragRsklSoed = 0;
                dialogs->EditRsklSoedProperties(*this, o->id);
                break;
            case TCadObject::VidRsklElem:
                FDragRsklElem = o->id;
                dialogs->EditRsklElemProperties(*this, o->id);
                break;
            case TCadObject::VidElem:
                dialogs->EditElemProperties(*this, o->id);
                break;
            case TCadObject::VidZapoln:
                dialogs->EditZapolnProperties(*this, o->id);
                break;
            case TCadObject::VidAks:
                dialogs->EditAksProperties(*this, o->id);
                break;
            case TCadObject::VidSoed:
                dialogs->EditSoedProperties(*this, o->id);
                break;
            default:
                break;
            }
        }
    }
    if (repaint)
        repaint();
}

// Answers once: the hold on the popup is lifted by asking, so the next request is allowed unless a
// new move sets it again.
bool TEditorCtl::PopupAllowed()
{
    const bool allowed = !FSuppressPopup;
    FSuppressPopup = false;
    return allowed;
}

void TEditorCtl::CancelMouse()
{
    if (FIzd)
        FIzd->shift_to_origin = true;
    FPanning = false;
    // A drag cut short leaves the product as it was at the press. A release
    // already under way (its dialog took the focus) keeps what it needs.
    if (FDragElem || FDragSoed || FDragRsklSoed) {
        // Positions are put back before the recalculation, so price, messages and dimensions match
        // the restored joints. Without stored positions there is nothing to undo.
        if (FIzd && !FPressPositions.IsEmpty()) {
            FPressPositions.Restore(*FIzd);
            RshIzd();
        }
        // Cleared even when nothing was restored, so that positions from this drag cannot be
        // applied to a later one.
        FPressPositions.Clear();
        FValidPositions.Clear();
    }
    DisarmDrags();
}
