#pragma once

#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/forms/SetupUser.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

// One database from the creation script for the suite, made by its first
// test, and a data module connected to it for each test.
class MainWindowTest : public DataModuleTest
{
protected:
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (!s_db)
            s_db = new TempDatabase(basaScript());
        m_data.Connection = {s_db->path(), QStringLiteral("SYSDBA"), QString()};
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk) << engineSays().toStdString();
    }
    void TearDown() override
    {
        m_data.CloseBasa(false);
        DataModuleTest::TearDown();
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(m_data.IBTransaction1, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        m_data.CommitWork();
    }
    // The first column of the first row; null without a row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(m_data.IBTransaction1, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    // Every row of an executed query, its columns in order.
    static QList<QVariantList> allRows(fb::Query &q)
    {
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }

    // An order's lock held by another session (another workstation), which
    // releases it when the object ends.
    class OtherSessionLock
    {
    public:
        OtherSessionLock(int idRecord, const QString &user, const QString &time)
            : m_connection(s_db->params()), m_id(idRecord)
        {
            call(QStringLiteral("execute procedure sp_lock_set(1, :id, :user_name, :time_lock)"),
                 {{QStringLiteral("user_name"), user}, {QStringLiteral("time_lock"), time}});
        }
        ~OtherSessionLock() { call(QStringLiteral("execute procedure sp_lock_unset(1, :id)"), {}); }

    private:
        void call(const QString &sql, const QVariantMap &params)
        {
            fb::Transaction tr(m_connection);
            fb::Query q(tr, sql);
            q.setParam(QStringLiteral("id"), m_id);
            for (auto it = params.begin(); it != params.end(); ++it)
                q.setParam(it.key(), it.value());
            q.execute();
            q.close();
            tr.commit();
        }
        fb::Connection m_connection;
        int m_id;
    };

    // The data module tells the user no more than that the database failed,
    // and the cause goes to a log the tests do not keep: what the engine says
    // to an attachment as the program makes it.
    static QString engineSays()
    {
        fb::ConnectionParams params = s_db->params();
        params.charset = QStringLiteral("WIN1251");
        try {
            fb::Connection connection(params);
            return QStringLiteral("an attachment as the program makes it works");
        } catch (const fb::Error &e) {
            return e.message();
        }
    }

    static inline TempDatabase *s_db = nullptr;
    TFrmData m_data;
};
