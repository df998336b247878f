/*
 * Offers to load settings into a database that has no materials yet, and finds the repository they
 * come from. The loading itself is done by a hook, and only while at most one user is attached.
 */
#include "core/forms/FirstStart.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>


QString DemoSettingsArchive()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("demo/obmen.zip"));
    return QFileInfo::exists(path) ? path : QString();
}

QString SettingsRepository()
{
    const QString stored = reg::Key::open(QStringLiteral("Install")).readString(QStringLiteral("SettingsRepository"));
    // A stored value of blanks alone counts as unset and gives way to the demo archive; the result
    // is empty when that is absent too.
    return stored.trimmed().isEmpty() ? DemoSettingsArchive() : stored.trimmed();
}

bool AskLoadSystemSettings(TFrmData &data, const TFirstStartHooks &hooks)
{
    {
        // One row is enough to prove the table isn't empty. The inner block destroys the query
        // before the dialogs and the loading begin.
        fb::Query query(data.IBTransaction1, QStringLiteral("select first 1 id_mat from spr_mat"));
        query.execute();
        if (query.next())
            return false;
    }
    QString question = msg(MsgId::FirstStartEmptyDatabase) + QLatin1Char('\n') + msg(MsgId::FirstStartLoadFromRepository);
    // Without this hook the repository is taken to be on the network.
    if (!hooks.RepositoryOverNetwork || hooks.RepositoryOverNetwork())
        question += QLatin1Char('\n') + msg(MsgId::FirstStartInternetNeeded);
    if (AskQuestion(question, MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return true;
    for (;;) {
        // Counted again on each retry, so the loading goes ahead once the others have left.
        if (data.AttachedUsers().size() <= 1) {
            if (hooks.LoadRepositorySettings)
                hooks.LoadRepositorySettings();
            // True means the question was asked, not that settings were loaded: a No or a
            // cancelled retry returns it too.
            return true;
        }
        MsgRequest request;
        request.icon = MsgIcon::Error;
        request.buttons = MsgButtons::RetryCancel;
        request.caption = msg(MsgId::OperationCancelled);
        request.text = msg(MsgId::FirstStartExclusiveAccessNeeded) + QLatin1Char('\n') + msg(MsgId::FirstStartRetryWithoutUsers);
        if (ShowMsg(request) != MsgAnswer::Retry)
            return true;
    }
}
