/*
 * Binds the exchange window to the data module through a context of callbacks, which is built
 * first and then handed to a modal window whose import result is returned.
 */
#include "exchange/ObmenSession.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Versions.h"
#include "core/forms/FirstStart.h"
#include "exchange/FrmObmen_MN.h"

namespace exchange {

ObmenContext DataModuleObmenContext(TFrmData &data, std::function<void()> reopenMainWindow)
{
    ObmenContext context;
    context.transaction = &data.IBTransaction1;
    // The callbacks hold the data module by reference, so it must outlive the context.
    context.ownAttachments = [&data] { return data.OwnReaders(); };
    context.holdOwnAttachments = [&data] { return data.HoldOwnReaders(); };
    context.commitWork = [&data] { data.CommitWork(); };
    context.afterImport = [&data, reopen = std::move(reopenMainWindow)] {
        data.CommitWork();
        if (data.Hooks.LoadAllSpr)
            data.Hooks.LoadAllSpr();
        // Only a list that is already open is opened again; a closed one stays closed.
        if (data.QSprSotr.Active())
            data.QSprSotr.Open();
        if (data.QSprReports.Active())
            data.QSprReports.Open();
        if (reopen)
            reopen();
    };
    context.settingsVersionChanged = [](int version) {
        ChangeSettings([version](TSettings &s) {
            s.NSTR_VER = version;
            s.NSTR_DATETIME = QDateTime::currentDateTime();
        });
    };
    context.programVersion = ProgramVersion;
    context.trustedArchive = DemoSettingsArchive();
    return context;
}

bool ShowObmenWindow(QWidget *parent, int mode, const ObmenContext &context)
{
    TFrmObmen_MN window(context, parent);
    window.ObmenMode = mode;
    if (mode == 1)
        window.RepositoryAddress = SettingsRepository();
    // Blocks until the window closes, so ImportOk is read below only after the user is done.
    window.exec();
    return window.ImportOk;
}

} // namespace exchange
