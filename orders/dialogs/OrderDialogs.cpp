/*
 * Connects the main window's hooks and actions to the order dialogs. Creating and editing a
 * product line are installed as callbacks. The two actions on the current line go through one
 * shared wrapper, which needs an open journal, runs the dialog and refreshes the journal's row
 * when the dialog returns true.
 */
#include "orders/dialogs/OrderDialogs.h"

#include "core/FrmData.h"
#include "core/DbError.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/CreateIzd.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/FrmEDocAccCnt2.h"
#include "orders/dialogs/FrmESprTipBauart.h"
#include "orders/dialogs/FrmIzdSpec.h"

#include <QAction>

#include <memory>

void WireOrderDialogs(TFrmMainBauart &window)
{
    // The last new construction lives as long as the main window.
    auto memory = std::make_shared<TLastNewIzd>();
    window.AccWindows.CreateIzd = [&window, memory](int idDoc) {
        return RunCreateIzd(window.Data(), idDoc, *memory, &window);
    };
    window.AccWindows.EditAccCnt = [&window](Dataset &cnt) { return EditAccCntLine(window.Data(), cnt, &window); };

    const auto onLine = [&window](const std::function<bool(TAccJournal &)> &action) {
        return [&window, action] {
            if (!window.Journal)
                return;
            // The slot is entered from Qt's event handling, so an exception is reported here and
            // not let through; a failing RefreshZagRow() is covered too.
            try {
                if (action(*window.Journal))
                    window.Journal->RefreshZagRow();
            } catch (const std::exception &e) {
                ReportError(e);
            }
        };
    };
    QObject::connect(window.AIzdModSpec, &QAction::triggered, &window,
                     onLine([&window](TAccJournal &j) { return AIzdModSpecExecute(window.Data(), j, window.Hooks().Windows, &window); }));
    QObject::connect(window.ASaveAsTipBauart, &QAction::triggered, &window,
                     onLine([&window](TAccJournal &j) { return ASaveAsTipBauartExecute(window.Data(), j, &window); }));
}
