#pragma once

#include "exchange/Mail.h"
#include "exchange/PackDocument.h"

#include <QStringList>

#include <functional>

struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// The inbox of received packages (MAIL_INBOX): fetching exchange letters,
// describing a received package and importing it. Packages are opened in
// memory with the installation's code name (or without a password); no name
// from a letter or an archive ever becomes a path.
namespace exchange {

// A letter is an exchange letter when its sender's name begins with
// "Zelko_Obmen" and an attachment is a package archive that opens and holds
// a package document. Every such attachment becomes a row (the department
// from the sender's name after " N ", else from the package), stored before
// the letter is deleted on the server; other letters stay there untouched.
// A letter's attachment is stored once, keyed by the mail box and the
// letter's unique id there: a letter another workstation has stored is not
// stored again (and leaves the server); one it is storing at this moment
// stays there for it.
// At most MailLettersPerRun letters are looked at, the rest wait for the
// next fetch. Each transfer runs off the calling thread, which keeps handling
// its events, under run's deadline and cancel. Throws MailError (a cancel, a
// deadline, a letter cut short) or fb::Error: the letters stored before stay
// stored and leave the server, the letter being read stays there.
struct InboxFetch
{
    int taken = 0;    // letters stored and deleted on the server
    int unseen = 0;   // letters past the bound, for the next fetch
    int unopened = 0; // exchange letters without a package that opens here, left on the server
};
InboxFetch FetchInboxMail(fb::Transaction &transaction, const MailAccount &account, const QString &codeName,
                          MailRun &run, const std::function<void(int done, int total)> &progress = {});

// What the inbox window tells after a fetch.
QString InboxFetchSummary(const InboxFetch &fetched);

// The row's package described (LIST_LOAD) and marked as looked at (IS_OK "T").
// Throws PackError for a package that cannot be read.
QString AnalyzeInboxRow(fb::Transaction &transaction, int idMail, const QString &codeName);

// The row's package imported (each document one unit of work; a department
// number given by the cloud replaces every "depno"), then marked loaded.
// The event scripts of the repricing call `events`.
void ImportInboxRow(fb::Transaction &transaction, const TEventScriptHooks &events, int idMail, const QString &codeName,
                    QStringList &messages);

// The package documents of an archive, opened with the code name or without a password.
std::vector<PackNode> OpenPackArchive(const QByteArray &zip, const QString &codeName);

} // namespace exchange
