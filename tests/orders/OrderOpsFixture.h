/*
 * Prepares a database with reference books for tests of order operations and offers helpers to
 * write and query orders. SetUp loads the script when needed, moves the id generators and fills
 * the reference cache; TearDown drops the cache and empties the tables the tests write to. The
 * tests share one database, so both steps matter for the next test.
 */
#pragma once

#include "core/MsgBox.h"
#include "model/SprCache.h"
#include "tests/orders/MainWindowFixture.h"

#include <QDate>

// The main window's database with the reference books of refdata.sql, the
// reference cache loaded from it, and helpers that write orders directly.
class OrderOpsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // An empty spr_color means the script has not run yet; running it for each test would
        // insert the same rows again.
        if (scalar(QStringLiteral("select count(*) from spr_color")).toInt() == 0)
            s_db->runScript(TempDatabase::fixturePath(QStringLiteral("refdata.sql")));
        // Generated ids stay clear of the fixture's own.
        for (const char *generator : {"GEN_ID_DOC", "GEN_ID_STR"}) {
            // gen_id with 0 reads a generator without moving it. One standing at 5 goes to 1005,
            // and later tests leave it alone, as it is past 1000.
            if (scalar(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(QLatin1String(generator))).toInt() < 1000)
                scalar(QStringLiteral("select gen_id(%1, 1000) from rdb$database").arg(QLatin1String(generator)));
        }
        LoadAllSpr(m_data.IBTransaction1, QDate::currentDate());
        m_data.UserName = QStringLiteral("ivanov");
    }
    void TearDown() override
    {
        SprCache::makeCurrent(nullptr);
        for (const char *table : {"doc_acc_zag", "docnum_lock", "lock_records", "doc_pack_zag", "spr_pred"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        MainWindowTest::TearDown();
    }

    QList<QVariantList> rows(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(m_data.IBTransaction1, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        return allRows(q);
    }

    // An order header of the department dated `date` (ISO).
    void order(int id, int depno, int docnum, const QString &date, const QString &author = QStringLiteral("ivanov"))
    {
        // The date is bound as a QDate, so `date` must be ISO text such as 2026-03-02.
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, is_fact, kurs) "
                            "values (:id, :dep, :n, :d, :a, 0, 1)"),
             {{"id", id}, {"dep", depno}, {"n", docnum}, {"d", QDate::fromString(date, Qt::ISODate)}, {"a", author}});
    }
    static std::array<bool, 101> allRights()
    {
        std::array<bool, 101> r{};
        r.fill(true);
        return r;
    }
};
