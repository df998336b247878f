#pragma once

#include "platform/fb/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A private Firebird 3 server for tests, on 127.0.0.1 and a free port. It
// runs from a configuration root of its own in a temporary folder (its own
// firebird.conf, security database and lock folder), with a SYSDBA password
// generated for the run; nothing system-wide changes. The destructor stops it.
//
//   if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
//       GTEST_SKIP() << why.toStdString();
//   FbServer server;
//   ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
//   fb::Connection c;
//   c.create(server.params(QStringLiteral("test.fdb")));
class FbServer
{
public:
    // Empty when the server package is installed, else why it cannot run.
    static QString unavailableReason();

    FbServer();
    ~FbServer();
    FbServer(const FbServer &) = delete;
    FbServer &operator=(const FbServer &) = delete;

    bool isRunning() const { return m_pid > 0; }
    const QString &errorString() const { return m_error; }

    int port() const { return m_port; }
    QString user() const { return QStringLiteral("SYSDBA"); }
    const QString &password() const { return m_password; }
    // A folder the server may create databases and backups in.
    QString dataDir() const;
    // A file in dataDir() as the server sees it, and as a client names it.
    QString serverPath(const QString &fileName) const;
    QString databaseUrl(const QString &fileName) const;
    // SYSDBA with the generated password, for a database in dataDir().
    fb::ConnectionParams params(const QString &fileName) const;
    // The same attachment in the program's connection set (Windows-1251),
    // as its data module connects.
    static fb::ConnectionParams asProgram(fb::ConnectionParams params)
    {
        params.charset = QStringLiteral("WIN1251");
        return params;
    }

    // Stops the server: its clients lose their connections.
    void stop();
    // Starts the stopped server again on its port, with its databases; false
    // (and errorString()) when it does not come up.
    bool restart();

private:
    void start();
    // Runs the server binary and waits until it listens.
    void spawn();
    void prepareRoot(const QString &installRoot);
    // firebird.conf of the root, with the server's port.
    void writeConfig();
    void createSecurityDatabase();

    QTemporaryDir m_root;
    QString m_password;
    QString m_error;
    int m_port = 0;
    pid_t m_pid = 0;
};
