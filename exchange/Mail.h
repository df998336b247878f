#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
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
void WriteMailAccount(const MailAccount &account);

class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Seconds for the connection and without progress.
constexpr int MailTimeout = 20;
// The largest letter the inbox reads.
constexpr qint64 MaxLetterSize = qint64(64) << 20;

// The exchange letter of a package: subject "Send data from dep N <depno>",
// sender "Zelko_Obmen Dep N <depno>" <login>, the archive as its only
// attachment.
QByteArray BuildPackLetter(const QString &login, const QStringList &recipients, int depno, const QString &fileName,
                           const QByteArray &archive);
// The addresses of a recipient text ("a@b, Name <c@d>; e@f").
QStringList ParseRecipients(const QString &text);
// Sends the letter; throws MailError with the reason.
void SendLetter(const MailAccount &account, const QStringList &recipients, const QByteArray &letter);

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
ReceivedLetter ParseLetter(const QByteArray &letter);

// A mailbox session: the count of letters, a letter by number (1-based),
// deleting one; the deletions take effect when the session ends well.
class MailBox
{
public:
    explicit MailBox(const MailAccount &account);
    ~MailBox();
    MailBox(const MailBox &) = delete;
    MailBox &operator=(const MailBox &) = delete;

    int count();
    QByteArray retrieve(int number);
    void remove(int number);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace exchange
