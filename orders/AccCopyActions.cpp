/*
 * Carries out the journal's copy and paste commands: the checks come first, CopyAcc or CopyAccCnt
 * does the database work, and the journal is reread after that work has returned.
 */
#include "orders/AccCopyActions.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccCopy.h"
#include "orders/AccJournal.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"

#include "platform/fb/Error.h"

#include <QScopeGuard>

bool AAccCopyExecute(TFrmData &data, TAccJournal &journal, const QDate &today)
{
    if (journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([&] {
        data.RefreshAllowed = false;
        const auto refreshOn = qScopeGuard([&data] { data.RefreshAllowed = true; });
        if (AskQuestion(msg(MsgId::MainAskCopyAccount)) != MsgAnswer::Yes)
            return false;
        // Another workstation may have deleted the order meanwhile.
        if (!journal.RefreshZagRow()) {
            ShowMessage(msg(MsgId::CanEditAccountNotFound));
            return false;
        }
        int newId = CopyAcc(data.IBTransaction1, journal.CurrentIdDoc(), today);
        // Refresh sets newId to 0 once it stands on the copy; when the open period doesn't show
        // today's date, the cursor goes back to the order it was on.
        journal.Refresh(newId);
        return true;
    });
}

bool AIzdPasteExecute(TFrmData &data, TAccJournal &journal, int copiedIdDoc, int copiedIdStr, bool withAks)
{
    if (copiedIdStr == 0 || journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([&] {
        fb::Transaction &tr = data.IBTransaction1;
        const int idDoc = journal.CurrentIdDoc();
        if (!CanEditAcc(tr, idDoc, data.Rights, data.UserName))
            return false;
        TAccLock lock(data, idDoc);
        if (!lock.locked())
            return false;
        TUnitOfWork unit(tr);
        const int idStr = CopyAccCnt(tr, copiedIdDoc, copiedIdStr, idDoc, withAks);
        // CopyAccCnt leaves the target's totals alone, so they are recomputed within the same unit
        // and published together with the line. A refused copy gives 0 and changes no totals.
        if (idStr > 0)
            RecalcAccZagSyma(tr, journal.EventScripts(), idDoc);
        unit.Commit();
        if (idStr <= 0)
            return false;
        journal.RefreshAccCnt();
        // RefreshAccCnt returns to the line that was current before, so the move to the pasted
        // line has to follow it.
        journal.QSpDocAccCnt.locate(QStringLiteral("ID_STR"), idStr);
        journal.RefreshZagRow();
        return true;
    });
}
