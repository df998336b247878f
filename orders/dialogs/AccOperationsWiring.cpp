/*
 * Connects the main window's copy, paste and search actions to the order operations. Copying a
 * line stores only its ids in the window, and both pastes read them from there, so a copy has to
 * come first. The search window is made on first use and gets at the journal and its period
 * through callbacks.
 */
#include "orders/dialogs/AccOperationsWiring.h"

#include "core/FrmData.h"
#include "orders/AccCopyActions.h"
#include "orders/AccSide.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/FrmActSearch.h"

#include "platform/grid/GridView.h"

#include <QAction>
#include <QDateTimeEdit>

namespace {

// ARefreshFocusAccZag: only the journal's current order selected, and the
// grid focused.
void refreshFocusAccZag(TFrmMainBauart &w)
{
    // The index is invalid when the grid has no place for the current record; the selection is
    // then left empty.
    const QModelIndex index = w.GrdSpisok->indexOfRecord(w.Journal->QSpDocAccZag.currentRow());
    w.GrdSpisok->clearSelection();
    if (index.isValid()) {
        w.GrdSpisok->setCurrentIndex(index);
        w.GrdSpisok->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    w.GrdSpisok->setFocus();
}

TFrmActSearch *searchWindow(TFrmMainBauart &w)
{
    // The name given to the window below is what finds it here, so later searches reuse the same
    // window.
    if (auto *existing = w.findChild<TFrmActSearch *>(QStringLiteral("FrmActSearch")))
        return existing;
    auto *search = new TFrmActSearch(w.Data(), &w);
    search->setObjectName(QStringLiteral("FrmActSearch"));
    // Built anew at each call, so the search gets the journal and dates as they are then.
    search->Journal = [&w] {
        TAccSearchJournal journal;
        journal.journal = w.Journal;
        journal.periodBeg = w.CalBeg->date();
        journal.periodEnd = w.CalEnd->date();
        // Both ends take the same date, which narrows the period to one day.
        journal.SetPeriod = [&w](const QDate &date) {
            w.CalBeg->setDate(date);
            w.CalEnd->setDate(date);
        };
        return journal;
    };
    search->Located = [&w] { refreshFocusAccZag(w); };
    return search;
}

} // namespace

void WireAccOperations(TFrmMainBauart &w)
{
    QObject::connect(w.AAccCopy, &QAction::triggered, &w, [&w] {
        if (w.Journal)
            AAccCopyExecute(w.Data(), *w.Journal, QDate::currentDate());
    });
    QObject::connect(w.AIzdCopy, &QAction::triggered, &w, [&w] {
        if (!w.Journal || w.Journal->CurrentIdStr() == 0)
            return;
        w.CopiedIdStr = w.Journal->CurrentIdStr();
        w.CopiedIdDoc = w.Journal->CurrentIdDoc();
        w.ApplyLineCopyActions();
    });
    QObject::connect(w.AIzdPaste, &QAction::triggered, &w, [&w] {
        if (w.Journal)
            AIzdPasteExecute(w.Data(), *w.Journal, w.CopiedIdDoc, w.CopiedIdStr, false);
    });
    QObject::connect(w.AIzdPaste2, &QAction::triggered, &w, [&w] {
        // The paste runs only with a journal, and the accessories are reread only when it reports
        // success.
        if (!w.Journal || !AIzdPasteExecute(w.Data(), *w.Journal, w.CopiedIdDoc, w.CopiedIdStr, true))
            return;
        // The pasted line's accessories show at once.
        if (TAccSidePages *pages = AccSidePagesOf(w))
            pages->QSpDocAccAks.reopen();
    });
    QObject::connect(w.AAccSearch, &QAction::triggered, &w, [&w] {
        TFrmActSearch *search = searchWindow(w);
        search->show();
        search->raise();
        search->activateWindow();
    });
}
