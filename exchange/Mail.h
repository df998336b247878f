#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// The mail account of the package exchange and its two transfers over
// libcurl: sending one archive by SMTP and fetching letters by POP3, with
// the letters built and read by GMime. TLS is used whenever the server
// offers it and required unless the account allows plain connections;
// ports 465 and 995 speak TLS from the start. Credentials go to libcurl
// only, never into a URL or the log.
namespace exchange {

struct MailAccount
{
    QString login;
    QString password;
    QString smtpHost;
    int smtpPort = 25;
    QString popHost;
    int popPort = 110;
    bool allowPlain = false; // the server may refuse TLS

    bool canSend() const { return !login.isNull() && !password.isNull() && !smtpHost.isNull(); }
    bool canFetch() const { return !login.isNull() && !password.isNull() && !popHost.isNull(); }
};

// The registry key "Mail": a value that is not there reads as null; the
// password is kept sealed. A port that is no number reads as 25 or 110.
MailAccount ReadMailAccount();
// False when the settings file could not be written.
bool WriteMailAccount(const MailAccount &account);

class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Seconds a server may stay silent: at the connection and within a transfer.
constexpr int MailTimeout = 20;
// Seconds one transfer (a letter sent, a letter or an answer fetched) may
// take in all: a server that trickles its answer is not followed further.
constexpr int MailDeadline = 120;
// The largest letter the inbox reads.
constexpr qint64 MaxLetterSize = qint64(64) << 20;
// The parts a letter read may have: an exchange letter has one for its
// package, and each part costs the MIME reader kilobytes.
constexpr int MaxLetterParts = 1000;
// The letters one fetch looks at; the rest wait for the next fetch.
constexpr int MailLettersPerRun = 100;

// What a running transfer answers to: the deadline of each of its
// transfers, a report of the bytes sent (called on the transfer's thread),
// and a cancel that any thread may give. The cancel also shuts the run's
// connections, which ends a wait inside libcurl that asks no one.
class MailRun
{
public:
    std::chrono::milliseconds deadline{std::chrono::seconds(MailDeadline)};
    std::function<void(qint64 done, qint64 total)> progress;

    void cancel();
    bool cancelled() const { return m_cancelled; }
    // Shuts the run's connections at once, as a cancel does, without
    // cancelling the run: what waits on them ends.
    void shut();

    // A connection the run's transfer opened, and its closing (which closes
    // it, so that a cancel never shuts a number reused meanwhile).
    void adopt(int socket);
    void release(int socket);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
};

// Runs a blocking transfer on a worker thread and waits for it while the
// calling thread keeps handling its events, so that the window stays alive
// and its cancel within reach. The transfer's exception is thrown here.
void RunOffThread(MailRun &run, const std::function<void()> &transfer);

// The exchange letter of a package: subject "Send data from dep N <depno>",
// sender "Zelko_Obmen Dep N <depno>" <login>, the archive as its only
// attachment.
QByteArray BuildPackLetter(const QString &login, const QStringList &recipients, int depno, const QString &fileName,
                           const QByteArray &archive);
// The addresses of a recipient text ("a@b, Name <c@d>; e@f").
QStringList ParseRecipients(const QString &text);
// Sends the letter within run's deadline; throws MailError with the reason
// (a cancel too).
void SendLetter(const MailAccount &account, const QStringList &recipients, const QByteArray &letter, MailRun &run);

// One attachment of a received letter.
struct LetterAttachment
{
    QString fileName; // as the letter names it: a text, never a path
    QByteArray content;
};
struct ReceivedLetter
{
    QString senderName;
    QString senderAddress;
    std::vector<LetterAttachment> attachments; // of every part, in order
};
// A letter of more than MaxLetterParts parts is not taken apart: it reads
// as a letter of no sender and no attachment, which the inbox leaves alone.
ReceivedLetter ParseLetter(const QByteArray &letter);

// A mailbox session: the count of letters, a letter by number (1-based),
// deleting one. Every answer is read within run's deadline and ends at its
// cancel; a letter must arrive whole, up to its closing ".", and no larger
// than MaxLetterSize. Each call blocks: run it off the window's thread.
// The deletions take effect at close(); a session that broke off before it
// forgets them on the server, so close() deletes the same letters again in
// a new session, each only when its unique id is still the one it had.
class MailBox
{
public:
    MailBox(const MailAccount &account, MailRun &run);
    ~MailBox();
    MailBox(const MailBox &) = delete;
    MailBox &operator=(const MailBox &) = delete;

    void open();
    int count();
    QByteArray retrieve(int number);
    // The letter's unique id in the mail box (UIDL); empty when the server
    // gives none.
    QByteArray uid(int number);
    void remove(int number);
    // Ends the session, keeping the deletions; heeds no cancel.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace exchange
