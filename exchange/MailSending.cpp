/*
 * Sends one letter on a worker thread under a modal progress window, whose cancel button reaches
 * the transfer through the shared MailRun.
 */
#include "exchange/MailSending.h"

#include "core/Messages.h"

#include <QProgressDialog>

namespace exchange {

void SendLetterShowingProgress(QWidget *owner, const MailAccount &account, const QStringList &recipients,
                               const QByteArray &letter)
{
    QProgressDialog progress(msg(MsgId::PackageSendingMail), msg(MsgId::MailCancel), 0, 100, owner);
    progress.setObjectName(QStringLiteral("MailProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // At 100 the window would otherwise reset and hide itself while the transfer may still be
    // waiting for the server's answer.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    MailRun run;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&run] { run.cancel(); });
    // Reported on the sending thread; the window is told on its own.
    run.progress = [&progress](qint64 done, qint64 total) {
        // Queued, because widgets belong to the window's thread; 512 of 2048 bytes shows 25.
        QMetaObject::invokeMethod(
            &progress, [&progress, done, total] { progress.setValue(int(done * 100 / total)); }, Qt::QueuedConnection);
    };
    progress.show();
    RunOffThread(run, [&] { SendLetter(account, recipients, letter, run); });
}

} // namespace exchange
