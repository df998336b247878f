#pragma once

#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "tests/orders/MainWindowFixture.h"

#include <QVariant>

// A database from the creation script for the suite, the data module on it,
// and helpers to read it and to write it from a second workstation (a
// connection of its own).
class RefBookTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        for (const char *table : {"doc_acc_zag", "doc_moves_brig", "spr_deps", "spr_tip_doms", "spr_tip_plat", "spr_val",
                                  "spr_val_kurs", "spr_brig_moves", "spr_brig", "spr_status", "spr_diff", "spr_blank",
                                  "spr_tip_bauart", "spr_pred", "spr_pred_group", "spr_pred_rekv_name",
                                  "spr_pred_rekv_value", "spr_const", "spr_sotr", "aks_nabor_group",
                                  "aks_nabor_zag", "aks_nabor_cnt"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        MainWindowTest::TearDown();
    }

    QVariantList column(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    // A statement run and committed by another workstation.
    void otherWorkstation(const QString &sql)
    {
        fb::Connection other;
        other.attach(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    }

    MsgRecorder boxes;
};
