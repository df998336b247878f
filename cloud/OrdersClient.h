#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TCloudClient;

// The orders service: filling variants, blanks and departments the web
// offers, and the requests dealers place there. Every wrapper takes the
// cloud login and the stored password (the service gets their hash), never
// throws and answers with one of these codes.
enum : int {
    OrdersDone = 0,     // the service answered true
    OrdersRefused = 101, // it answered false; nothing was copied back
    OrdersFailed = 102,  // the call failed
};

// Sending: the payload's bytes (a text: its lines, each ended by CR LF, in
// Windows-1251).
int OrdersSendSprConsts(const QString &login, const QString &pass, int sort, const QStringList &lines);
int OrdersSendSprBlanks(const QString &login, const QString &pass, const QByteArray &stream);
int OrdersSendCancelled(const QString &login, const QString &pass, const QByteArray &stream);
int OrdersSendDeps(const QString &login, const QString &pass, const QByteArray &stream);
int OrdersAcceptNewDocs(const QString &login, const QString &pass, const QByteArray &stream);

// Receiving: the stream is replaced by the service's bytes only on OrdersDone;
// an empty stream means nothing new.
int OrdersReceiveNewDocs(const QString &login, const QString &pass, QByteArray &stream);
int OrdersReceiveDeps(const QString &login, const QString &pass, QByteArray &stream);
int OrdersReceiveSprBlanks(const QString &login, const QString &pass, QByteArray &stream);
// The code name goes upper-cased.
int OrdersReceiveSprConsts(const QString &login, const QString &pass, const QString &codeName, int sort,
                           QStringList &lines);

// The same calls for the windows: each returns at once and `done` gets the
// code (and a receiving call's bytes, empty unless OrdersDone) on the
// client's thread, unless `context` is gone by then.
using OrdersSent = std::function<void(int code)>;
using OrdersReceived = std::function<void(int code, const QByteArray &stream)>;
void OrdersSendSprConsts(TCloudClient &client, const QString &login, const QString &pass, int sort,
                         const QStringList &lines, QObject *context, OrdersSent done);
void OrdersSendSprBlanks(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done);
void OrdersSendCancelled(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done);
void OrdersSendDeps(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                    QObject *context, OrdersSent done);
void OrdersAcceptNewDocs(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done);
void OrdersReceiveNewDocs(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                          OrdersReceived done);
void OrdersReceiveDeps(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                       OrdersReceived done);
void OrdersReceiveSprBlanks(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                            OrdersReceived done);
void OrdersReceiveSprConsts(TCloudClient &client, const QString &login, const QString &pass, const QString &codeName,
                            int sort, QObject *context, std::function<void(int code, const QStringList &lines)> done);
