/*
 * Guards one change of the product by holding its saved document and ending in exactly one of
 * three ways: commit, discard or silent restore. RestoreCopy compares and reloads the document,
 * and Refresh then brings selection, panels and view in line with whichever product is left.
 */
#include "editor/EditScope.h"

#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"

#include <utility>

namespace {

// Without a product the copy is empty, which RestoreCopy takes as nothing to put back.
QByteArray DocumentOf(const TEditorCtl &ctl)
{
    return ctl.FIzd ? SaveIzdDocument(*ctl.FIzd) : QByteArray();
}

} // namespace

TEditScope::TEditScope(TEditorCtl &ctl)
    : TEditScope(ctl, DocumentOf(ctl))
{
}

TEditScope::TEditScope(TEditorCtl &ctl, QByteArray before)
    : m_ctl(&ctl)
    , m_before(std::move(before))
{
}

TEditScope TEditScope::SinceLastSnapshot(TEditorCtl &ctl)
{
    return ctl.undo.Top() >= 0 ? TEditScope(ctl, ctl.undo.At(ctl.undo.Top())) : TEditScope(ctl);
}

TEditScope::~TEditScope()
{
    if (!m_open)
        return;
    m_open = false;
    if (RestoreCopy())
        Refresh();
}

bool TEditScope::Commit(const QString &refusal, TEditChange change)
{
    // Closed before anything else, so the destructor does not restore a second time after a commit
    // or a refusal.
    m_open = false;
    TEditorCtl &ctl = *m_ctl;
    if (!ctl.FIzd)
        return false;
    ctl.RshIzd();
    if (!ctl.FIzd->IsGeometryValid()) {
        // A restored copy has already been recalculated by ReplaceIzd; only a product that stayed
        // in place needs it here.
        if (!RestoreCopy())
            ctl.RshIzd();
        if (!refusal.isEmpty())
            ShowMessage(refusal);
        Refresh();
        return false;
    }
    ctl.AddInUndo();
    Refresh(change);
    return true;
}

void TEditScope::Discard(const QString &message)
{
    m_open = false;
    if (!RestoreCopy())
        m_ctl->RshIzd();
    if (!message.isEmpty())
        ShowMessage(message);
    Refresh();
}

bool TEditScope::RestoreCopy()
{
    TEditorCtl &ctl = *m_ctl;
    // Equality is judged on the saved bytes, so an unchanged product keeps its objects and the
    // pointers to them stay valid.
    if (!ctl.FIzd || m_before.isEmpty() || SaveIzdDocument(*ctl.FIzd) == m_before)
        return false;
    QString message;
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(m_before, ctl.engine, message);
    if (!izd) {
        // Our own document always reads back; should it not, the changed
        // product stays rather than none.
        ShowError(message);
        return false;
    }
    ctl.ReplaceIzd(std::move(izd));
    return true;
}

void TEditScope::Refresh(TEditChange change)
{
    TEditorCtl &ctl = *m_ctl;
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    if (change == TEditChange::Objects && ctl.panels && ctl.shown)
        ctl.panels->RefreshOIZag();
    if (ctl.repaint)
        ctl.repaint();
}
