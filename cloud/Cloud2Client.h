#pragma once

#include "cloud/CloudResult.h"
#include "cloud/CloudState.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The company-and-settings service: the company's account, its settings
// archive and its order packages. The raw operations throw CloudError; the
// wrappers the exchange uses never throw and give a CloudResult.

struct TQXCloud2_Deps
{
    int id_dep = 0;
    int nstr_ver = 0;
    int depno = 0;
    QDateTime nstr_datetime;
    double koeff_price = 0;
    QString user_name;
    bool is_act = false;
    bool is_actual_nstr = false;
    int vid_mod = 0;
    QString komment;
    bool operator==(const TQXCloud2_Deps &) const = default;
};

struct TQXCloud2_DB
{
    int id_db = 0; // -1: the base is to be deleted
    int nstr_ver = 0;
    QString guid_db;
    QString name;
    QString guid_work;
    QDateTime nstr_datetime;
    QDateTime datetime_reg;
    QString scheme_xml;
    bool operator==(const TQXCloud2_DB &) const = default;
};

struct TQXCloud2_Condition
{
    int id_cond = 0;
    int idx = 0;
    int vid = 0;
    int filter_id_db = 0;
    int filter_depno = 0;
    int mod_depno = 0;
    int mod_id_db = 0;
    bool is_act = false;
    bool mod_accept = false;
    QString filter_company;
    QString mod_company;
    double mod_koeff = 0;
    QString name;
    int id_db = 0;
    bool operator==(const TQXCloud2_Condition &) const = default;
};

// The company carries its password in `pass`: never show or log it.
struct TQXCloud2_Company
{
    int id_company = 0;
    QString code_name;
    QString user_name;
    QString name;
    QString pass;
    int NSTR_VER = 0;
    QDateTime NSTR_DATATIME;
    QDateTime REG_DATETIME;
    QString Adres;
    QString Phone;
    QString Coord;
    QList<TQXCloud2_Deps> CompanyDeps;
    QList<TQXCloud2_DB> CompanyDB;
    QList<TQXCloud2_Condition> CompanyCondition;
    bool operator==(const TQXCloud2_Company &) const = default;
};

struct TQXCloud2_NstrVer
{
    int version = 0;
    double koeff = 0;
};

struct TQXCloud2_PacketInfo
{
    QString pack_body; // Base64 of the package file
    int nstr_ver = 0;
    int depno = 0;
    int depno_new = 0;
    QString pack_guid;
    bool operator==(const TQXCloud2_PacketInfo &) const = default;
};

// A stable identifier of this machine, in GUID form: of its machine id, or
// without one (empty), one made once and kept in the settings. When the
// settings file does not take it, the user is told (on the GUI thread,
// whichever thread asks) and the id serves the run.
QString WorkstationIdFor(const QByteArray &machineId);
QString WorkstationId();

// Fills the session from this machine, the running program and the stored
// login; without one, the calling thread's client's (on the GUI thread,
// before cloud work). The database's code (guid_db) is not touched: the
// program gives it to the GUI thread's session each time a database is
// attached.
void Cloud2UpdateSession(TCloud2Session &session);
void Cloud2UpdateSession();

// The login and password kept under the registry key Cloud2 (the password
// sealed); the defaults "7(   )   -    " and empty. Without a session, the
// calling thread's client's.
void ReadCloud2Login(TCloud2Session &session);
void LoadCloud2Login();
// False when the password could not be sealed (nothing is then stored).
bool StoreCloud2Login(const TCloud2Session &session);
bool SaveCloud2Login();

// The text of a service result code; 0 gives the caller's success text.
QString Cloud2ErrorText(int code, const QString &successText);

// The service's operations, as it defines them, waiting on the calling
// thread's client (with its session); they throw CloudError.
std::optional<TQXCloud2_Company> QXCloud2_Login(const QString &userName, const QString &pass);
int QXCloud2_TryLogin(const QString &userName, const QString &pass);
int QXCloud2_Register(const QString &userName);
int QXCloud2_ResetPassword(const QString &userName);
int QXCloud2_UpdateCompany(const QString &userName, const QString &pass, const TQXCloud2_Company &company);
int QXCloud2_SendNstr(const QString &nstrBase64);
TQXCloud2_NstrVer QXCloud2_GetNstrVerByCodename();
QString QXCloud2_GetNstrByCodename();
int QXCloud2_PackSend(const QString &packData, const TQXCloud2_PacketInfo &info);
QString QXCloud2_PackGetList();
TQXCloud2_PacketInfo QXCloud2_PackLoad(int idPack);
int QXCloud2_PackSetStatus(const QString &packGuid, int idStatusNew);
QString GetInformations(const QString &sendData);

// The same operations for the windows: each returns at once and its end
// comes back through `done` on the client's thread (with the client's
// session), unless `context` is gone by then.
void QXCloud2_Login(TCloudClient &client, const QString &userName, const QString &pass, QObject *context,
                    CloudDone<std::optional<TQXCloud2_Company>> done);
void QXCloud2_TryLogin(TCloudClient &client, const QString &userName, const QString &pass, QObject *context,
                       CloudDone<int> done);
void QXCloud2_Register(TCloudClient &client, const QString &userName, QObject *context, CloudDone<int> done);
void QXCloud2_ResetPassword(TCloudClient &client, const QString &userName, QObject *context, CloudDone<int> done);
void QXCloud2_UpdateCompany(TCloudClient &client, const QString &userName, const QString &pass,
                            const TQXCloud2_Company &company, QObject *context, CloudDone<int> done);
void QXCloud2_Feedback(TCloudClient &client, const QString &progName, const QString &guid, const QString &text,
                       const QString &msgTxt, QObject *context, CloudDone<std::monostate> done);
// The settings version and coefficient, from the given client's sequence.
TQXCloud2_NstrVer QXCloud2_GetNstrVerByCodename(TCloudClient &client);
QString GetInformations(TCloudClient &client, const QString &sendData);

// Asks the service for the settings version and coefficient and keeps them
// in `state`, the cloud unavailable when the call fails. Returns at once;
// `done` hears on the client's thread whether the service answered, unless
// `context` is gone by then. `state` outlives the call or its context.
void Cloud2RefreshVersions(TCloudClient &client, TCloudState &state, QObject *context,
                           std::function<void(bool available)> done);

// The wrappers of the exchange: the service's answer, or the reason the call
// failed (logged under the operation's name).
// The package calls return at once and their end comes to `done` on the
// client's thread (with the client's session), unless `context` is gone.
// The service's code (0 done).
void Cloud2PackSetStatus(TCloudClient &client, const QString &packGuid, QObject *context, CloudDone<int> done);
void Cloud2PackLoad(TCloudClient &client, int idPack, QObject *context, CloudDone<TQXCloud2_PacketInfo> done);
// The waiting packages' ids; a list that is no list of numbers fails.
void Cloud2PackGetList(TCloudClient &client, QObject *context, CloudDone<QList<int>> done);
// The service's code (0 sent).
void Cloud2PackSend(TCloudClient &client, const QByteArray &packData, TQXCloud2_PacketInfo info, QObject *context,
                    CloudDone<int> done);
// The settings archive; empty when the service has none.
void Cloud2GetNstrByCodename(TCloudClient &client, QObject *context, CloudDone<QByteArray> done);
// The settings version the service gave the archive.
void Cloud2SendNstr(TCloudClient &client, const QByteArray &data, QObject *context, CloudDone<int> done);
