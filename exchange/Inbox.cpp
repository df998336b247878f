#include "exchange/Inbox.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "exchange/PackImport.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

namespace exchange {

std::vector<PackNode> OpenPackArchive(const QByteArray &zip, const QString &codeName)
{
    std::vector<PackNode> documents;
    for (const PackXmlEntry &entry : UnpackPackXml(zip, codeName.toLower())) {
        PackNode root = ReadPackXml(entry.xml);
        CheckPackRoot(root);
        documents.push_back(std::move(root));
    }
    if (documents.empty())
        throw PackError(msg(MsgId::PackNotPackage));
    return documents;
}

namespace {

// The department after " N " in a sender's name, or -1.
int senderDepno(const QString &name)
{
    static const QRegularExpression number(QStringLiteral(" N\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = number.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray rowBody(fb::Transaction &tr, int idMail, QVariant *depnoNew)
{
    fb::Query q(tr, QStringLiteral("select BODY, DEPNO_NEW from MAIL_INBOX where ID_MAIL = :id"));
    q.setParam(QStringLiteral("id"), idMail);
    q.execute();
    if (!q.next())
        throw PackError(msg(MsgId::PackNotPackage));
    if (depnoNew)
        *depnoNew = q.value(1);
    return q.value(0).toByteArray();
}

// What storeLetter gives besides a count of rows: no exchange letter; and an
// exchange letter that another workstation stored (published), or is storing
// at this moment.
constexpr int kNoExchangeLetter = -1;
constexpr int kStoredElsewhere = -2;
constexpr int kBeingStoredElsewhere = -3;

// The inbox key of a letter's attachment: the mail box (server and login)
// and the letter's unique id there, hashed to a bounded length, and the
// attachment's position. Empty when the server gives no unique id.
QString attachmentKey(const MailAccount &account, const QByteArray &uid, int position)
{
    if (uid.isEmpty())
        return {};
    const QByteArray box = account.popHost.toUtf8() + '\n' + account.login.toUtf8() + '\n' + uid;
    return QString::fromLatin1(QCryptographicHash::hash(box, QCryptographicHash::Sha256).toHex()) + QLatin1Char(':') +
           QString::number(position);
}

bool keyStored(fb::Transaction &transaction, const QString &key)
{
    fb::Query q(transaction, QStringLiteral("select 1 from MAIL_INBOX where MAIL_UID = :k"));
    q.setParam(QStringLiteral("k"), key);
    q.execute();
    return q.next();
}

// The rows of an exchange letter's packages: how many it gave (a letter that
// gave no row stays on the server for a person to look at), or one of the
// values above. `uid` is asked only of an exchange letter.
int storeLetter(fb::Transaction &transaction, const ReceivedLetter &letter, const QString &codeName,
                const MailAccount &account, const std::function<QByteArray()> &uid)
{
    if (!letter.senderName.startsWith(QLatin1String("Zelko_Obmen")))
        return kNoExchangeLetter;
    const QByteArray letterUid = uid();
    TUnitOfWork unit(transaction);
    int rows = 0;
    for (int position = 0; position < int(letter.attachments.size()); ++position) {
        const LetterAttachment &attachment = letter.attachments[size_t(position)];
        std::vector<PackNode> documents;
        try {
            documents = OpenPackArchive(attachment.content, codeName);
        } catch (const PackError &) {
            continue;
        }
        int depno = senderDepno(letter.senderName);
        if (depno < 0)
            if (const PackNode *paket = documents.front().child(u"paket"))
                depno = paket->value(u"depno").toInt();
        fb::Query insert(transaction, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, DEPNO, BODY, FILE_NAME, "
                                                     "IS_OK, MAIL_UID) values (:id, :d, :dep, :body, :name, 'F', :uid)"));
        insert.setParam(QStringLiteral("d"), QDate::currentDate());
        insert.setParam(QStringLiteral("dep"), depno);
        insert.setParam(QStringLiteral("body"), attachment.content);
        insert.setParam(QStringLiteral("name"), QFileInfo(attachment.fileName).fileName().left(250));
        const QString key = attachmentKey(account, letterUid, position);
        insert.setParam(QStringLiteral("uid"), key.isEmpty() ? QVariant() : QVariant(key));
        try {
            // Another workstation may be storing a letter at the same moment.
            InsertUnderNextMaxId(transaction, insert, QStringLiteral("id"), IdTable::MAIL_INBOX, IdColumn::ID_MAIL);
        } catch (const fb::Error &e) {
            // Its key is taken: another workstation fetched the same letter.
            // Nothing of it is stored here; the unit undoes the rows before.
            if (e.kind() != fb::ErrorKind::UniqueKey || key.isEmpty())
                throw;
            return keyStored(transaction, key) ? kStoredElsewhere : kBeingStoredElsewhere;
        }
        ++rows;
    }
    unit.Commit();
    return rows;
}

} // namespace

QString InboxFetchSummary(const InboxFetch &fetched)
{
    QString text;
    if (fetched.taken > 0)
        text = msgFormat(MsgId::MailReceived, fetched.taken);
    else if (fetched.unopened == 0)
        text = msg(MsgId::MailNoNewMessages);
    if (fetched.unopened > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + msgFormat(MsgId::MailLettersNotOpened, fetched.unopened);
    if (fetched.unseen > 0)
        text += QLatin1Char('\n') + msgFormat(MsgId::MailLettersLeft, fetched.unseen);
    return text;
}

InboxFetch FetchInboxMail(fb::Transaction &transaction, const MailAccount &account, const QString &codeName,
                          MailRun &run, const std::function<void(int done, int total)> &progress)
{
    MailBox box(account, run);
    const auto remote = [&run](const std::function<void()> &transfer) { RunOffThread(run, transfer); };
    remote([&] { box.open(); });
    InboxFetch result;
    try {
        int total = 0;
        remote([&] { total = box.count(); });
        const int looked = std::min(total, MailLettersPerRun);
        result.unseen = total - looked;
        for (int number = 1; number <= looked; ++number) {
            if (progress)
                progress(number - 1, looked);
            QByteArray letter;
            remote([&] { letter = box.retrieve(number); });
            const int rows = storeLetter(transaction, ParseLetter(letter), codeName, account, [&] {
                QByteArray uid;
                remote([&] { uid = box.uid(number); });
                return uid;
            });
            if (rows > 0) {
                remote([&] { box.remove(number); });
                ++result.taken;
            } else if (rows == 0) {
                ++result.unopened;
            } else if (rows == kStoredElsewhere) {
                // Its rows are the other's; the other deletes it as well.
                remote([&] { box.remove(number); });
            }
            // Being stored elsewhere: the other deletes it once its rows are
            // published; should they never be, the next fetch takes it.
        }
        if (progress)
            progress(looked, looked);
    } catch (...) {
        // The letters stored so far leave the server all the same.
        try {
            remote([&] { box.close(); });
        } catch (const std::exception &) {
        }
        throw;
    }
    remote([&] { box.close(); });
    return result;
}

QString AnalyzeInboxRow(fb::Transaction &transaction, int idMail, const QString &codeName)
{
    QString description;
    for (const PackNode &root : OpenPackArchive(rowBody(transaction, idMail, nullptr), codeName))
        description = DescribePackXml(root);
    TUnitOfWork unit(transaction);
    fb::Query q(transaction, QStringLiteral("update MAIL_INBOX set LIST_LOAD = :l, IS_OK = 'T' where ID_MAIL = :id"));
    q.setParam(QStringLiteral("id"), idMail);
    q.setParam(QStringLiteral("l"), description);
    q.execute();
    unit.Commit();
    return description;
}

void ImportInboxRow(fb::Transaction &transaction, const TEventScriptHooks &events, int idMail, const QString &codeName,
                    QStringList &messages)
{
    QVariant depnoNew;
    std::vector<PackNode> documents = OpenPackArchive(rowBody(transaction, idMail, &depnoNew), codeName);
    TUnitOfWork unit(transaction);
    for (PackNode &root : documents) {
        if (depnoNew.toInt() > 0)
            SetXmlAttrDeep(root, QStringLiteral("depno"), depnoNew.toString());
        ImportPackXml(transaction, events, root, messages);
    }
    fb::Query q(transaction, QStringLiteral("update MAIL_INBOX set IS_LOAD = 'T' where ID_MAIL = :id"));
    q.setParam(QStringLiteral("id"), idMail);
    q.execute();
    unit.Commit();
}

} // namespace exchange
