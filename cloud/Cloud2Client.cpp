/*
 * Talks to the company-and-settings service over SOAP: session values and records become named
 * elements, a call carries them out, and a reader turns the "return" element of the response into
 * a C++ value. Each operation exists in a waiting form, on the calling thread's client or a given
 * one, in a posted form that ends in a callback, or in both; the two forms share parameter
 * builders and readers, so a change to either reaches both. Identity and login come from the
 * client's session, so Cloud2UpdateSession must have filled it, and guid_db must have been set
 * elsewhere, before calls that send them.
 */
#include "cloud/Cloud2Client.h"

#include "cloud/CloudTransport.h"
#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Versions.h"
#include "core/Messages.h"
#include "core/SecretStore.h"
#include "platform/registry/Registry.h"

#include <QHash>
#include <QMutex>
#include <QSysInfo>
#include <QUuid>

namespace {

// Serves as the user name while no login has been stored, so a fresh session carries this text and
// not an empty name.
const QString DefaultLogin = QStringLiteral("7(   )   -    ");

using V = SoapValue;

V str(const char *name, const QString &value)
{
    return V::string(QString::fromLatin1(name), value);
}

V num(const char *name, qint64 value)
{
    return V::integer(QString::fromLatin1(name), value);
}

V real(const char *name, double value)
{
    return V::real(QString::fromLatin1(name), value);
}

V flag(const char *name, bool value)
{
    return V::boolean(QString::fromLatin1(name), value);
}

// The text is ISO 8601 with milliseconds, the same format t() reads back. Qt writes a local time
// without an offset and reads such text as local time again. An invalid date becomes empty text,
// which t() turns back into an invalid date.
V date(const char *name, const QDateTime &value)
{
    return {QString::fromLatin1(name), QStringLiteral("xsd:dateTime"), {}, value.toString(Qt::ISODateWithMs), {}, false};
}

// Prefixes the type with the NS2 namespace, so "TQXCloud2_DB" travels as "NS2:TQXCloud2_DB". The
// type name is used only as a label: nothing checks that the properties belong to it.
V record(const QString &name, const char *type, QList<V> properties)
{
    return {name, QStringLiteral("NS2:") + QLatin1String(type), {}, {}, std::move(properties), false};
}

// itemType labels the array as a whole, while each element gets its own type from toSoap. The two
// are given separately and must name the same type, as "TQXCloud2_Deps" and depsToSoap do. An
// empty list still gives an array element, with no children.
template <typename T, typename F>
V array(const char *name, const char *itemType, const QList<T> &items, F toSoap)
{
    V a{QString::fromLatin1(name), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:") + QLatin1String(itemType), {}, {}, false};
    for (const T &item : items)
        a.children.append(toSoap(item));
    return a;
}

QString s(const V &v, const char *name)
{
    return v.child(QString::fromLatin1(name)).text;
}

int i(const V &v, const char *name)
{
    return v.child(QString::fromLatin1(name)).toInt();
}

double d(const V &v, const char *name)
{
    return v.child(QString::fromLatin1(name)).toDouble();
}

bool b(const V &v, const char *name)
{
    return v.child(QString::fromLatin1(name)).toBool();
}

QDateTime t(const V &v, const char *name)
{
    return QDateTime::fromString(s(v, name), Qt::ISODateWithMs);
}

// The element names must match those depsFromSoap looks up. A new field needs a place in the
// struct, here and in that reader.
V depsToSoap(const TQXCloud2_Deps &x)
{
    return record(QStringLiteral("item"), "TQXCloud2_Deps",
                  {num("id_dep", x.id_dep), num("nstr_ver", x.nstr_ver), num("depno", x.depno),
                   date("nstr_datetime", x.nstr_datetime), real("koeff_price", x.koeff_price),
                   str("user_name", x.user_name), flag("is_act", x.is_act), flag("is_actual_nstr", x.is_actual_nstr),
                   num("vid_mod", x.vid_mod), str("komment", x.komment)});
}

// The values fill the struct by position, not by name, so their order must follow the declaration
// of TQXCloud2_Deps. Neighbours such as id_dep, nstr_ver and depno are all int, and swapping two
// of them would still compile.
TQXCloud2_Deps depsFromSoap(const V &v)
{
    return {i(v, "id_dep"), i(v, "nstr_ver"), i(v, "depno"), t(v, "nstr_datetime"), d(v, "koeff_price"),
            s(v, "user_name"), b(v, "is_act"), b(v, "is_actual_nstr"), i(v, "vid_mod"), s(v, "komment")};
}

// An id_db of -1 goes out like any other number; it is how a caller asks for the base to be
// deleted.
V dbToSoap(const TQXCloud2_DB &x)
{
    return record(QStringLiteral("item"), "TQXCloud2_DB",
                  {num("id_db", x.id_db), num("nstr_ver", x.nstr_ver), str("guid_db", x.guid_db), str("name", x.name),
                   str("guid_work", x.guid_work), date("nstr_datetime", x.nstr_datetime),
                   date("datetime_reg", x.datetime_reg), str("scheme_xml", x.scheme_xml)});
}

// Filled by position as in depsFromSoap. Here guid_db, name and guid_work are adjacent strings,
// and so are the two dates, so the compiler would not notice an exchange.
TQXCloud2_DB dbFromSoap(const V &v)
{
    return {i(v, "id_db"), i(v, "nstr_ver"), s(v, "guid_db"), s(v, "name"), s(v, "guid_work"),
            t(v, "nstr_datetime"), t(v, "datetime_reg"), s(v, "scheme_xml")};
}

V conditionToSoap(const TQXCloud2_Condition &x)
{
    return record(QStringLiteral("item"), "TQXCloud2_Condition",
                  {num("id_cond", x.id_cond), num("idx", x.idx), num("vid", x.vid), num("filter_id_db", x.filter_id_db),
                   num("filter_depno", x.filter_depno), num("mod_depno", x.mod_depno), num("mod_id_db", x.mod_id_db),
                   flag("is_act", x.is_act), flag("mod_accept", x.mod_accept), str("filter_company", x.filter_company),
                   str("mod_company", x.mod_company), real("mod_koeff", x.mod_koeff), str("name", x.name),
                   num("id_db", x.id_db)});
}

// Filled by position. Of the three database ids, filter_id_db and mod_id_db stand among the
// leading ints while id_db closes the list, as in the struct.
TQXCloud2_Condition conditionFromSoap(const V &v)
{
    return {i(v, "id_cond"), i(v, "idx"), i(v, "vid"), i(v, "filter_id_db"), i(v, "filter_depno"),
            i(v, "mod_depno"), i(v, "mod_id_db"), b(v, "is_act"), b(v, "mod_accept"), s(v, "filter_company"),
            s(v, "mod_company"), d(v, "mod_koeff"), s(v, "name"), i(v, "id_db")};
}

// Takes the children in the order received, without looking at their element names and without
// dropping repeats. T has to be given by the caller, since it appears only in the result.
template <typename T, typename F>
QList<T> listFromSoap(const V &v, const char *name, F fromSoap)
{
    QList<T> list;
    for (const V &item : v.child(QString::fromLatin1(name)).children)
        list.append(fromSoap(item));
    return list;
}

// The record carries the company's own pass in plain text, so the element built here must not be
// logged any more than the struct.
V companyToSoap(const TQXCloud2_Company &x)
{
    return record(QStringLiteral("company"), "TQXCloud2_Company",
                  {num("id_company", x.id_company), str("code_name", x.code_name), str("user_name", x.user_name),
                   str("name", x.name), str("pass", x.pass), num("NSTR_VER", x.NSTR_VER),
                   date("NSTR_DATATIME", x.NSTR_DATATIME), date("REG_DATETIME", x.REG_DATETIME), str("Adres", x.Adres),
                   str("Phone", x.Phone), str("Coord", x.Coord),
                   array("CompanyDeps", "TQXCloud2_Deps", x.CompanyDeps, depsToSoap),
                   array("CompanyDB", "TQXCloud2_DB", x.CompanyDB, dbToSoap),
                   array("CompanyCondition", "TQXCloud2_Condition", x.CompanyCondition, conditionToSoap)});
}

// Assigns by field name, so unlike the readers above it does not depend on the order of the
// struct's members. The three lists go through the same item readers whose writers companyToSoap
// uses.
TQXCloud2_Company companyFromSoap(const V &v)
{
    TQXCloud2_Company x;
    x.id_company = i(v, "id_company");
    x.code_name = s(v, "code_name");
    x.user_name = s(v, "user_name");
    x.name = s(v, "name");
    x.pass = s(v, "pass");
    x.NSTR_VER = i(v, "NSTR_VER");
    x.NSTR_DATATIME = t(v, "NSTR_DATATIME");
    x.REG_DATETIME = t(v, "REG_DATETIME");
    x.Adres = s(v, "Adres");
    x.Phone = s(v, "Phone");
    x.Coord = s(v, "Coord");
    x.CompanyDeps = listFromSoap<TQXCloud2_Deps>(v, "CompanyDeps", depsFromSoap);
    x.CompanyDB = listFromSoap<TQXCloud2_DB>(v, "CompanyDB", dbFromSoap);
    x.CompanyCondition = listFromSoap<TQXCloud2_Condition>(v, "CompanyCondition", conditionFromSoap);
    return x;
}

// pack_body is sent as it stands in the struct; Cloud2PackSend empties it first because there the
// package travels in pack_data.
V packetToSoap(const TQXCloud2_PacketInfo &x)
{
    return record(QStringLiteral("pack_info"), "TQXCloud2_PacketInfo",
                  {str("pack_body", x.pack_body), num("nstr_ver", x.nstr_ver), num("depno", x.depno),
                   num("depno_new", x.depno_new), str("pack_guid", x.pack_guid)});
}

// The response element of the operation, on the calling thread's client.
V respond(const char *operation, const QList<V> &parameters)
{
    return CloudCallResponse(CloudService::Cloud2, QString::fromLatin1(operation), parameters);
}

// The readers below all start from this element, which holds the operation's result whether that
// is a number, a text or a record.
V ret(const V &response)
{
    return response.child(QStringLiteral("return"));
}

int retInt(const V &response)
{
    return ret(response).toInt();
}

// guid_work, prg_ver: the head of most calls.
QList<V> head(const TCloud2Session &s)
{
    return {str("guid_work", s.guid_work), str("prg_ver", s.prg_ver)};
}

// ..., user_name, pass, guid_db: the head of the package calls.
QList<V> packHead(const TCloud2Session &s)
{
    return head(s) + QList<V>{str("user_name", s.user_name), str("pass", s.pass),
                              str("guid_db", s.guid_db)};
}

// The session belongs to the calling thread's client, the same client respond() calls through, so
// a waiting operation sends the values of the thread it runs on.
TCloud2Session &session()
{
    return CloudClient().Session;
}

// Sends the name and password given, not those in the session. A login can therefore be tried
// before it is put into the session or stored.
QList<V> loginParameters(const TCloud2Session &s, const QString &userName, const QString &pass)
{
    return head(s) + QList<V>{str("user_name", userName), str("pass", pass)};
}

// An answer without a company is a normal outcome here, given as nullopt, whereas readPacket
// treats the same kind of answer as an error. Callers must check the optional before using it.
std::optional<TQXCloud2_Company> readCompany(const V &response)
{
    const V r = ret(response);
    if (r.isNull || r.children.isEmpty())
        return std::nullopt;
    return companyFromSoap(r);
}

// The code name is sent in upper case whatever its case in the settings, so "ab12" goes out as
// "AB12". No user name or password is included.
QList<V> nstrVerParameters(const TCloud2Session &s)
{
    return head(s) + QList<V>{str("code_name", s.code_name.toUpper()), str("guid_db", s.guid_db)};
}

// Spelled out in full because the order differs from packHead: prg_ver and the archive come first
// and guid_work last.
QList<V> sendNstrParameters(const TCloud2Session &s, const QString &nstrBase64)
{
    return {str("prg_ver", s.prg_ver), str("nstr", nstrBase64), str("user_name", s.user_name), str("pass", s.pass),
            str("guid_db", s.guid_db), str("guid_work", s.guid_work)};
}

TQXCloud2_NstrVer readNstrVer(const V &response)
{
    const V r = ret(response);
    return {i(r, "version"), d(r, "koeff")};
}

// A package of the store; an empty answer is none.
TQXCloud2_PacketInfo readPacket(const V &response)
{
    const V r = ret(response);
    // A caller never receives an empty package that looks loaded: the failure is raised before any
    // field is read.
    if (r.isNull || r.children.isEmpty())
        throw CloudError(msg(MsgId::CloudServerError));
    return {s(r, "pack_body"), i(r, "nstr_ver"), i(r, "depno"), i(r, "depno_new"), s(r, "pack_guid")};
}

// The ids of "11, 12"; a list that is no list of numbers fails.
QList<int> readPackList(const V &response)
{
    // Blank text means no packages are waiting and gives an empty list, not an error.
    const QString reply = ret(response).text;
    QList<int> ids;
    if (reply.trimmed().isEmpty())
        return ids;
    // For "11, 12" the pieces are "11" and " 12"; trimming the second gives the ids 11 and 12. For
    // "11," the last piece is empty, the conversion fails and the whole list is refused, so a
    // caller never works on part of one. A number too large for int fails the same way. Order and
    // repeats are kept.
    for (const QString &piece : reply.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (!ok)
            throw CloudError(msg(MsgId::CloudServerError));
        ids.append(id);
    }
    return ids;
}

// T is deduced from done, so the callback must already be a CloudDone and not a bare lambda. The
// parameter list is built from the session before the call is posted, so later changes to the
// session do not affect a call under way.
template <typename T, typename Read>
void post(TCloudClient &client, const char *operation, const QList<V> &parameters, QObject *context, Read read,
          CloudDone<T> done)
{
    CloudPost<T>(client, CloudService::Cloud2, QString::fromLatin1(operation), parameters, context, std::move(read),
                 std::move(done));
}

} // namespace

QString WorkstationIdFor(const QByteArray &machineId)
{
    // fromHex skips characters that are not hex digits, so an id written with dashes works as well
    // as a plain one. Thirty-two digits give the 16 bytes a GUID needs:
    // "00112233445566778899aabbccddeeff" becomes "{00112233-4455-6677-8899-AABBCCDDEEFF}". Any
    // other length falls through to the stored id.
    const QByteArray id = QByteArray::fromHex(machineId);
    if (id.size() == 16)
        return QUuid::fromRfc4122(id).toString(QUuid::WithBraces).toUpper();
    // No machine id: one made once and kept in the settings. One the
    // settings file does not take serves the run, and the user hears once
    // that the file was not written (the next run will make another).
    static QMutex lock;
    // Remembers the id made for each settings file, so that when the file cannot be written later
    // calls in this run still get the same id.
    static QHash<QString, QString> made; // by the settings file
    // Held over the read, the making and the write together; otherwise two threads finding no
    // stored id could each make one and return different values.
    const QMutexLocker locked(&lock);
    const QString kept = RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Workstation"), QString());
    if (!kept.isEmpty())
        return kept;
    // The lookup inserts an empty string for a settings file seen for the first time, and that
    // emptiness marks the id as still to be made. The reference stays valid because nothing else
    // is inserted while the lock is held.
    QString &ours = made[reg::fileName()];
    const bool fresh = ours.isEmpty();
    if (fresh)
        ours = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // The write is tried on every call that finds no stored id, so a file that becomes writable
    // later still receives it. Only the call that made the id reports a failure, which keeps the
    // message to one per settings file and run.
    if (!RegWriteSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Workstation"), ours) && fresh)
        ReportSettingsNotSaved();
    return ours;
}

QString WorkstationId()
{
    return WorkstationIdFor(QSysInfo::machineUniqueId());
}

// Replaces user_name and pass with the stored ones, so a login changed only in the session is lost
// unless StoreCloud2Login ran first.
void Cloud2UpdateSession(TCloud2Session &s)
{
    s.guid_work = WorkstationId();
    s.prg_ver = ProgramVersion;
    s.code_name = Settings().CodeName;
    ReadCloud2Login(s);
}

void Cloud2UpdateSession()
{
    Cloud2UpdateSession(session());
}

void ReadCloud2Login(TCloud2Session &s)
{
    s.user_name = RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("User"), DefaultLogin);
    const QString stored = RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Pass"), QString());
    // A password that cannot be unsealed is read as empty, with no error to the caller, while the
    // user name is still loaded.
    s.pass = UnsealSecret(stored).value_or(QString());
}

void LoadCloud2Login()
{
    ReadCloud2Login(session());
}

bool StoreCloud2Login(const TCloud2Session &s)
{
    // Sealing comes before either write, so a failure here leaves the stored login as it was.
    const std::optional<QString> sealed = SealSecret(s.pass);
    if (!sealed)
        return false;
    // The name is written first and the password only if that succeeded. False can therefore also
    // mean that the new name is stored beside the earlier password.
    return RegWriteSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("User"), s.user_name) &&
           RegWriteSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Pass"), *sealed);
}

bool SaveCloud2Login()
{
    return StoreCloud2Login(session());
}

// Meant for operations whose number is a result code. QXCloud2_SendNstr returns a settings version
// instead, so its result does not belong here.
QString Cloud2ErrorText(int code, const QString &successText)
{
    switch (code) {
    case 0:
        return successText;
    case 1:
        return msg(MsgId::Cloud2CompanyNotFound);
    case 2:
        return msg(MsgId::Cloud2WrongPassword);
    case 3:
        return msg(MsgId::Cloud2CompanyExists);
    case 4:
        return msg(MsgId::Cloud2MessageSendError);
    case 5:
        return msg(MsgId::Cloud2WrongPhone);
    case 6:
        return msg(MsgId::Cloud2InternalError);
    // Not a failure like 1 to 6: the text says that an SMS is on its way, so a caller testing only
    // for 0 would take this answer for an error.
    case 1000:
        return msg(MsgId::Cloud2SmsOnItsWay);
    // The number is put into the text, so a code this program does not know can still be reported.
    default:
        return msgFormat(MsgId::Cloud2UnknownError, code);
    }
}

std::optional<TQXCloud2_Company> QXCloud2_Login(const QString &userName, const QString &pass)
{
    return readCompany(respond("QXCloud2_Login", loginParameters(session(), userName, pass)));
}

int QXCloud2_TryLogin(const QString &userName, const QString &pass)
{
    return retInt(respond("QXCloud2_TryLogin", loginParameters(session(), userName, pass)));
}

int QXCloud2_Register(const QString &userName)
{
    return retInt(respond("QXCloud2_Register", head(session()) + QList<V>{str("user_name", userName)}));
}

int QXCloud2_ResetPassword(const QString &userName)
{
    return retInt(respond("QXCloud2_ResetPassword", head(session()) + QList<V>{str("user_name", userName)}));
}

// userName and pass go out beside the company record, which has its own user_name and pass.
// Neither pair is copied from the other, so they may differ.
int QXCloud2_UpdateCompany(const QString &userName, const QString &pass, const TQXCloud2_Company &company)
{
    return retInt(respond("QXCloud2_UpdateCompany", loginParameters(session(), userName, pass) << companyToSoap(company)));
}

// Expects text already in Base64 and sends it unchanged; Cloud2SendNstr takes the raw bytes and
// encodes them itself.
int QXCloud2_SendNstr(const QString &nstrBase64)
{
    return retInt(respond("QXCloud2_SendNstr", sendNstrParameters(session(), nstrBase64)));
}

TQXCloud2_NstrVer QXCloud2_GetNstrVerByCodename()
{
    return QXCloud2_GetNstrVerByCodename(CloudClient());
}

// Returns the answer's text still in Base64; Cloud2GetNstrByCodename gives the decoded bytes.
QString QXCloud2_GetNstrByCodename()
{
    return ret(respond("QXCloud2_GetNstrByCodename", nstrVerParameters(session()))).text;
}

// packData must already be encoded, and info is sent whole, including any pack_body left in it.
// Cloud2PackSend takes care of both.
int QXCloud2_PackSend(const QString &packData, const TQXCloud2_PacketInfo &info)
{
    return retInt(respond("QXCloud2_PackSend", packHead(session()) + QList<V>{str("pack_data", packData), packetToSoap(info)}));
}

// Hands over the raw comma-separated text; Cloud2PackGetList checks it and splits it into ids.
QString QXCloud2_PackGetList()
{
    return ret(respond("QXCloud2_PackGetList", packHead(session()))).text;
}

TQXCloud2_PacketInfo QXCloud2_PackLoad(int idPack)
{
    return readPacket(respond("QXCloud2_PackLoad", packHead(session()) + QList<V>{num("id_pack", idPack)}));
}

int QXCloud2_PackSetStatus(const QString &packGuid, int idStatusNew)
{
    return retInt(respond("QXCloud2_PackSetStatus",
                          packHead(session()) + QList<V>{str("pack_guid", packGuid), num("id_status_new", idStatusNew)}));
}

QString GetInformations(const QString &sendData)
{
    return GetInformations(CloudClient(), sendData);
}

// Sends nothing from the session, so it works without a login or an attached database. The content
// of the answer is ignored: done learns only whether the call succeeded.
void QXCloud2_Feedback(TCloudClient &client, const QString &progName, const QString &guid, const QString &text,
                       const QString &msgTxt, QObject *context, CloudDone<std::monostate> done)
{
    post(client, "QXCloud2_Feedback",
         {str("ProgName", progName), str("GUID", guid), str("text", text), str("MsgTxt", msgTxt)}, context,
         [](const V &) { return std::monostate{}; }, std::move(done));
}

// Waits on the client it is given and takes the session from that same client, so the identity
// sent belongs to the client making the call, whichever thread's client that is.
TQXCloud2_NstrVer QXCloud2_GetNstrVerByCodename(TCloudClient &client)
{
    return readNstrVer(client.Wait(CloudService::Cloud2, QStringLiteral("QXCloud2_GetNstrVerByCodename"),
                                   nstrVerParameters(client.Session)));
}

QString GetInformations(TCloudClient &client, const QString &sendData)
{
    return ret(client.Wait(CloudService::Cloud2, QStringLiteral("GetInformations"), {str("send_data", sendData)})).text;
}

void QXCloud2_Login(TCloudClient &client, const QString &userName, const QString &pass, QObject *context,
                    CloudDone<std::optional<TQXCloud2_Company>> done)
{
    post(client, "QXCloud2_Login", loginParameters(client.Session, userName, pass), context, readCompany,
         std::move(done));
}

void QXCloud2_TryLogin(TCloudClient &client, const QString &userName, const QString &pass, QObject *context,
                       CloudDone<int> done)
{
    post(client, "QXCloud2_TryLogin", loginParameters(client.Session, userName, pass), context, retInt,
         std::move(done));
}

void QXCloud2_Register(TCloudClient &client, const QString &userName, QObject *context, CloudDone<int> done)
{
    post(client, "QXCloud2_Register", head(client.Session) + QList<V>{str("user_name", userName)}, context, retInt,
         std::move(done));
}

void QXCloud2_ResetPassword(TCloudClient &client, const QString &userName, QObject *context, CloudDone<int> done)
{
    post(client, "QXCloud2_ResetPassword", head(client.Session) + QList<V>{str("user_name", userName)}, context,
         retInt, std::move(done));
}

void QXCloud2_UpdateCompany(TCloudClient &client, const QString &userName, const QString &pass,
                            const TQXCloud2_Company &company, QObject *context, CloudDone<int> done)
{
    post(client, "QXCloud2_UpdateCompany", loginParameters(client.Session, userName, pass) << companyToSoap(company),
         context, retInt, std::move(done));
}

void Cloud2RefreshVersions(TCloudClient &client, TCloudState &state, QObject *context,
                           std::function<void(bool available)> done)
{
    // The lambda is wrapped in CloudDone explicitly because post() deduces its result type from
    // that argument.
    post(client, "QXCloud2_GetNstrVerByCodename", nstrVerParameters(client.Session), context, readNstrVer,
         CloudDone<TQXCloud2_NstrVer>([&state, done = std::move(done)](const CloudResult<TQXCloud2_NstrVer> &ver) {
             // After a failed call the last known version and coefficient stay in state, and only
             // Available turns false. Code reading them has to look at Available to know whether
             // they are current.
             if (ver) {
                 state.NstrVer = ver->version;
                 state.NstrKoeff = ver->koeff;
             }
             // Set before done is called, so the callback already sees the new state.
             state.Available = ver.ok();
             done(ver.ok());
         }));
}

void Cloud2PackSetStatus(TCloudClient &client, const QString &packGuid, QObject *context, CloudDone<int> done)
{
    // The new status is fixed at 1 here; the waiting QXCloud2_PackSetStatus lets the caller choose
    // it.
    post(client, "QXCloud2_PackSetStatus",
         packHead(client.Session) + QList<V>{str("pack_guid", packGuid), num("id_status_new", 1)}, context, retInt,
         std::move(done));
}

// Shares readPacket with the waiting form, so an answer without a package counts as a failed call
// and not as an empty package.
void Cloud2PackLoad(TCloudClient &client, int idPack, QObject *context, CloudDone<TQXCloud2_PacketInfo> done)
{
    post(client, "QXCloud2_PackLoad", packHead(client.Session) + QList<V>{num("id_pack", idPack)}, context,
         readPacket, std::move(done));
}

void Cloud2PackGetList(TCloudClient &client, QObject *context, CloudDone<QList<int>> done)
{
    post(client, "QXCloud2_PackGetList", packHead(client.Session), context, readPackList, std::move(done));
}

void Cloud2PackSend(TCloudClient &client, const QByteArray &packData, TQXCloud2_PacketInfo info, QObject *context,
                    CloudDone<int> done)
{
    // The package goes out once, encoded in pack_data, so the copy in the info record is emptied
    // to avoid sending it twice. info is taken by value, which leaves the caller's record
    // untouched.
    info.pack_body.clear();
    post(client, "QXCloud2_PackSend",
         packHead(client.Session) + QList<V>{str("pack_data", QString::fromLatin1(packData.toBase64())), packetToSoap(info)},
         context, retInt, std::move(done));
}

// Undoes the encoding of Cloud2SendNstr: the text "YWJj" comes back as the three bytes "abc". An
// empty answer gives an empty array and still counts as a successful call, so callers must test
// for emptiness as well as for failure.
void Cloud2GetNstrByCodename(TCloudClient &client, QObject *context, CloudDone<QByteArray> done)
{
    post(client, "QXCloud2_GetNstrByCodename", nstrVerParameters(client.Session), context,
         [](const V &response) {
             const auto decoded = QByteArray::fromBase64Encoding(ret(response).text.toLatin1());
             return decoded ? *decoded : QByteArray();
         },
         std::move(done));
}

// Takes the archive as raw bytes and encodes them here, so data that is already Base64 would be
// encoded twice.
void Cloud2SendNstr(TCloudClient &client, const QByteArray &data, QObject *context, CloudDone<int> done)
{
    post(client, "QXCloud2_SendNstr", sendNstrParameters(client.Session, QString::fromLatin1(data.toBase64())),
         context, retInt, std::move(done));
}
