#pragma once

#include "core/FrmData.h"
#include "model/SprCache.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"

// The order dialogs' tests: the suite's database holds the reference data of
// tests/fixtures/orderdlg.sql, the cache is loaded from it, and each test
// starts with order 501 of "ivanov" (dated 2024-06-03, rate 1) with every
// right; what a test writes into the order tables is removed after it.
class OrderDlgTest : public MainWindowTest
{
protected:
    static void TearDownTestSuite()
    {
        s_loaded = false;
        MainWindowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (!s_loaded) {
            s_db->runScript(TempDatabase::fixturePath(QStringLiteral("orderdlg.sql")));
            s_loaded = true;
        }
        m_data.UserName = QStringLiteral("ivanov");
        m_data.Rights.fill(true);
        LoadAllSpr(m_data.IBTransaction1, QDate(2024, 6, 3));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact, is_pack, "
                            "prc_mont, s_not_mont) values (501, 0, 1, '2024-06-03', 'ivanov', 1, 0, 0, 0, 0)"));
    }
    void TearDown() override
    {
        SprCache::makeCurrent(nullptr);
        for (const char *t : {"doc_acc_cnt_detals", "doc_acc_cnt_aks", "doc_acc_job", "doc_moves_brig", "doc_acc_cnt",
                              "doc_acc_plat", "doc_acc_zag", "lock_records", "spr_events", "spr_tip_bauart"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        exec(QStringLiteral("delete from spr_const where name in ('AKS_SPLIT_NABOR', 'AKS_RECALC_FOR_IZD', 'TRACE')"));
        MainWindowTest::TearDown();
    }

    // A line of order 501.
    void line(int idStr, int ordno, int typIzd, int kol, int idSys = 0)
    {
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, id_sys, is_manual, "
                            "spec_is_manual, w, h) values (501, :s, :o, :t, :k, 1, :sys, 'F', 'F', 1000, 1000)"),
             {{"s", idStr}, {"o", ordno}, {"t", typIzd}, {"k", kol}, {"sys", idSys}});
    }

    // The first value of a query, as another workstation sees it.
    QVariant published(const QString &sql)
    {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }
    // The first value of a query in the program's transaction.
    QVariant value(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    static inline bool s_loaded = false;
};
