/*
 * Connects the package windows to the program by filling the handlers of TProgramWindows, so that
 * callers can open them without knowing their classes. A handler builds its window on the stack,
 * runs it modally and passes back the outcome where there is one. The journal also gets a
 * SendPackage callback, which leads to sendPackage: that picks one of two export windows and
 * translates the user's choice into a PackSendKind.
 */
#include "exchange/PackWindows.h"

#include "core/Consts.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "exchange/FrmActLoadPackMulti.h"
#include "exchange/FrmMailObmen.h"
#include "exchange/FrmPackExport.h"
#include "exchange/FrmPackJournal.h"
#include "orders/ProgramWindows.h"
#include "platform/registry/Registry.h"


namespace exchange {

namespace {

// The journal's sending: the export window chosen by the action; the kind
// recorded, nothing when nothing was sent.
std::optional<PackSendKind> sendPackage(TFrmData &data, PackCloud *cloud, QWidget *parent, int idPack, QDate docdate,
                                        bool toFileOnly, bool byMail)
{
    const int depno = GetSprConstInt(data.IBTransaction1, QStringLiteral("DEPNO"));
    // Packages go where the user keeps documents, not beside the program.
    const QString documents = GetDocumentsFolder();
    if (!toFileOnly) {
        // Only a proposal: PackFileName falls back to the documents folder when this path is empty
        // or no longer a folder.
        const QString lastPath = reg::Key::open(QStringLiteral("Export_Pack")).readString(QStringLiteral("LastPath"));
        TFrmExportPack2 window(data, {idPack, docdate, depno, PackFileName(lastPath, documents, idPack, depno)}, cloud,
                               parent);
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        // The window's numbers are not those of PackSendKind: its 2 is the cloud (PackSentCloud is
        // 3) and its 1 is mail (PackSentMail is 2). They have to be mapped, not cast.
        if (window.Kind() == 2) {
            // The cloud sending is recorded here because the GUID is known only to this window and
            // the return value carries just the kind.
            MarkPackageSent(data.IBTransaction1, idPack, PackSentCloud, QDateTime::currentDateTime(), window.SentGuid());
            return PackSentCloud;
        }
        return window.Kind() == 1 ? PackSentMail : PackSentFile;
    }
    // This window gets no cloud object, so its outcome is either file or mail.
    TFrmJurnPackExport window(data, {idPack, docdate, depno, PackFileFileName(documents, idPack, depno)}, byMail,
                              parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    // A letter that did not go out is no mail sending.
    return window.Mailed() ? PackSentMail : PackSentFile;
}

} // namespace

// The handlers keep references to data and events and copies of the two pointers, so all of these
// must outlive the handlers in windows.
void InstallPackWindows(TFrmData &data, TProgramWindows &windows, const TEventScriptHooks &events,
                        TSpecEngine *engine, PackCloud *cloud)
{
    windows.JurnPackAcc = [&data, &events, engine, cloud](QWidget *parent, const QDate &beg, const QDate &end) {
        TFrmJurnPackAccZag journal(data, events, engine, beg, end, parent);
        journal.SendPackage = [&data, cloud, &journal](QWidget *owner, int idPack, bool toFileOnly, bool byMail) {
            // The date is read when the user sends, not when the journal opens, so the dataset
            // must then stand on the package that idPack names.
            return sendPackage(data, cloud, owner, idPack,
                               journal.QSpDocPackZag.field(QStringLiteral("DOCDATE")).toDate(), toFileOnly, byMail);
        };
        // The callback is set before this call and before exec, so it is in place once the user
        // can act. Its reference to journal holds because exec returns before journal is
        // destroyed.
        journal.EnableActions();
        journal.exec();
    };
    windows.SelectPack = [&data](QWidget *parent, int productCount) -> std::optional<int> {
        TFrmSelectPack choice(data, productCount, parent);
        // Cancelling gives no value, so the caller need not reserve a special id for it.
        if (choice.exec() != QDialog::Accepted)
            return std::nullopt;
        return choice.ChosenId();
    };
    windows.MailObmen = [&data, &events, cloud](QWidget *parent, const std::function<void()> &journalChanged) {
        TFrmMailObmen inbox(data, events, cloud, parent);
        // Must be set before exec, which returns only when the inbox closes.
        inbox.JournalChanged = journalChanged;
        inbox.exec();
    };
    windows.LoadPackMulti = [&data, &events, engine](QWidget *parent, const QStringList &files) {
        TFrmActLoadPackMulti batch(data, events, engine, files, parent);
        return batch.exec() == QDialog::Accepted;
    };
}

} // namespace exchange
