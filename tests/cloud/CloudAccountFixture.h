#pragma once

#include "cloud/Cloud2Client.h"
#include "core/Consts.h"
#include "core/FrmData.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/support/TempRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QWidget>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <functional>

// The cloud account windows against the loopback server: a registry and a
// home (with the key that seals the password) of the test's own, and a
// server that answers each operation by name. Every call is kept in
// server->calls.
class CloudAccount : public CloudServerTest
{
protected:
    using Answer = std::function<CloudTestServer::Reply(const SoapValue &request)>;

    void SetUp() override
    {
        CloudServerTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        CloudClient().Session.guid_db = QStringLiteral("{DB-HERE}");
        server->setHandler([this](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
            const auto answer = m_answers.constFind(call.request.name);
            if (answer == m_answers.cend())
                throw std::runtime_error("unexpected operation");
            return (*answer)(call.request);
        });
    }
    void TearDown() override
    {
        CloudClient().Session = {};
        qputenv("HOME", m_oldHome);
        CloudServerTest::TearDown();
    }

    void answer(const QString &operation, Answer answer) { m_answers.insert(operation, std::move(answer)); }
    void answer(const QString &operation, const SoapValue &result)
    {
        answer(operation, [result](const SoapValue &) -> CloudTestServer::Reply { return result; });
    }
    static SoapValue code(int value) { return SoapValue::integer({}, value); }
    static SoapValue none() { return SoapValue{QString(), QString(), QString(), QString(), {}, true}; }

    // The company as the service sends it: what the client writes of it.
    SoapValue soapOf(const TQXCloud2_Company &company)
    {
        const auto answers = m_answers;
        answer(QStringLiteral("QXCloud2_UpdateCompany"), code(0));
        QXCloud2_UpdateCompany({}, {}, company);
        m_answers = answers;
        const SoapValue value = server->calls.last().request.child(QStringLiteral("company"));
        server->calls.clear();
        return value;
    }

    // The operations the server was asked for, in order.
    static QStringList operations()
    {
        QStringList names;
        for (const CloudTestServer::Call &call : server->calls)
            names.append(call.request.name);
        return names;
    }
    static QString sent(int call, const char *parameter)
    {
        return server->calls.at(call).request.child(QLatin1String(parameter)).text;
    }

    // A stored login, as a login in the user window leaves it.
    static void storeLogin(const QString &user, const QString &pass)
    {
        CloudClient().Session.user_name = user;
        CloudClient().Session.pass = pass;
        ASSERT_TRUE(SaveCloud2Login());
        // Only the registry keeps the login; the database stays the session's.
        const QString database = CloudClient().Session.guid_db;
        CloudClient().Session = {};
        CloudClient().Session.guid_db = database;
    }

    // A picture of the window when pictures are asked for (ZB_SHOTS_DIR).
    static void shot(QWidget &window, const char *name)
    {
        if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
            window.grab().save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }

    TempRegistry m_registry;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QHash<QString, Answer> m_answers;
};
