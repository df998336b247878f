/*
 * Repairs the database through a series of SQL statements run in one transaction. RunDatabaseCheck
 * makes a TCheck for a single run; its steps share that transaction, the counters handed back to
 * the caller, and the text of the last log line. A step first writes its line to the log, then
 * does its work, and some steps finish by replacing that line with one that carries counters. The
 * cache is reloaded only after the commit, so it sees the repaired rows.
 */
#include "core/CheckDB.h"

#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QLocale>
#include <QTime>

namespace {

// The owner row of an applicability condition, by its kind (VID); `c` is the
// condition row. Kind 5 names a mounting row, or the mounting itself when
// id_obj_cnt is 0.
struct TConditionOwner
{
    // The test on c that picks the rows of this kind; conditions() puts it in as %1.
    const char *vid;
    // Stands inside "not exists", so only whether it finds a row matters, not what it selects. It
    // has to be tied to c, or any row at all would keep every condition of the kind.
    const char *owner;
};
// The tests exclude one another, so a condition is judged by one entry at most and counted once
// when deleted. A vid outside 1 to 8 matches no entry and its row stays; so does a row of kind 5
// whose id_obj_cnt is null, because neither comparison with 0 is then true.
const TConditionOwner kConditionOwners[] = {
    {"c.vid = 1", "select 1 from spr_rsh_zapoln_spec o where o.id_sys = c.id_sys and o.id_soed_zapoln = c.id_obj_zag "
                  "and o.id_str = c.id_obj_cnt"},
    {"c.vid = 2", "select 1 from spr_rsh_pril_cnt o where o.id_sys = c.id_sys and o.id_pril = c.id_obj_zag "
                  "and o.id_str = c.id_obj_cnt"},
    {"c.vid = 3", "select 1 from spr_rsh_soed_spec o where o.id_sys = c.id_sys and o.id_soed = c.id_obj_zag "
                  "and o.id_oper = c.id_obj_cnt"},
    {"c.vid = 4", "select 1 from spr_pr_sys_vst_spec o where o.id_sys = c.id_sys and o.id_vst = c.id_obj_zag "
                  "and o.id_str = c.id_obj_cnt"},
    {"c.vid = 5 and c.id_obj_cnt <> 0", "select 1 from spr_rsh_sys_mont_spec o where o.id_sys = c.id_sys "
                                        "and o.id_mont = c.id_obj_zag and o.id_str = c.id_obj_cnt"},
    {"c.vid = 5 and c.id_obj_cnt = 0", "select 1 from spr_rsh_sys_mont o where o.id_sys = c.id_sys "
                                       "and o.id_mont = c.id_obj_zag"},
    {"c.vid = 6", "select 1 from aks_nabor_cnt o where o.id_nabor = c.id_obj_zag and o.id_str = c.id_obj_cnt"},
    {"c.vid = 7", "select 1 from spr_mosk_cnt o where o.id_mosk = c.id_obj_zag and o.id_mosk_str = c.id_obj_cnt"},
    {"c.vid = 8", "select 1 from spr_sysprofils_spec o where o.id_sys = c.id_sys and o.id_sys_str = c.id_obj_zag "
                  "and o.id_oper = c.id_obj_cnt"},
};

class TCheck
{
public:
    // m_tr borrows the options of the data module's transaction but is a transaction apart,
    // started in run(). The log is held by reference and must outlive this object.
    TCheck(TFrmData &data, const TCheckDBLog &log) : m_data(data), m_tr(data.BASA, data.IBTransaction1.options()), m_log(log) {}

    // Meant for one call per object: some counters are added to with +=, so a second run would
    // start from the first one's numbers.
    TCheckDBCounts run(const std::function<void()> &reloadCache)
    {
        m_tr.start();
        try {
            line(msg(MsgId::CheckStart));
            conditions();
            colours();
            reservedNumbers();
            rates();
            indexes();
            packages();
            exec(QStringLiteral("update spr_rep_forms set user_level = 0 where user_level is null"));
            exec(QStringLiteral("update spr_sotr set user_level = 0 where user_level is null"));
            m_tr.commit();
        } catch (...) {
            // A failure of the commit lands here too, so the rollback depends on the transaction
            // still being active.
            if (m_tr.isActive())
                m_tr.rollback();
            throw;
        }
        line(msg(MsgId::CheckUpdatingSettings));
        // Outside the try block: an exception from the reload reaches the caller, but the repairs
        // are already committed.
        if (reloadCache)
            reloadCache();
        line(msg(MsgId::CheckEnd));
        return m_counts;
    }

private:
    void line(const QString &text)
    {
        // Kept even when no log callback is set, because counters() builds its text from it.
        m_last = QLocale().toString(QTime::currentTime(), LongTimeFormat(QLocale())) + QLatin1Char(' ') + text;
        if (m_log.add)
            m_log.add(m_last);
    }
    // The last line followed by the counters: " Проверено 5 Удалено 2".
    void counters(std::initializer_list<std::pair<MsgId, qint64>> values, const QString &tail = QString())
    {
        // Starts from the plain line and leaves m_last as it is, so a second call for the same
        // line would replace the earlier counters instead of adding to them.
        QString text = m_last;
        for (const auto &[id, value] : values)
            text += QLatin1Char(' ') + msg(id) + QLatin1Char(' ') + QString::number(value);
        if (!tail.isEmpty())
            text += QLatin1Char(' ') + tail;
        if (m_log.replaceLast)
            m_log.replaceLast(text);
    }
    qint64 exec(const QString &sql)
    {
        fb::Query query(m_tr, sql);
        query.execute();
        return query.rowsAffected();
    }
    // Reads the first column of the first row; a query without rows counts as 0.
    qint64 count(const QString &sql)
    {
        fb::Query query(m_tr, sql);
        query.execute();
        return query.next() ? query.toLongLong(0) : 0;
    }

    void conditions()
    {
        line(msg(MsgId::CheckApplicability));
        // Counted before the deletes, so the rows about to go are included: of 120 rows with 3
        // ownerless, the line reports 120 checked and 3 deleted.
        m_counts.conditionsChecked = count(QStringLiteral("select count(*) from spr_rsh_param_prim"));
        for (const TConditionOwner &kind : kConditionOwners)
            m_counts.conditionsDeleted += exec(QStringLiteral("delete from spr_rsh_param_prim c where %1 and not exists (%2)")
                                                   .arg(QLatin1String(kind.vid), QLatin1String(kind.owner)));
        counters({{MsgId::CheckChecked, m_counts.conditionsChecked}, {MsgId::CheckDeleted, m_counts.conditionsDeleted}});
    }

    // A material keeps one price row for each price group of its colour
    // group, and no other.
    void colours()
    {
        line(msg(MsgId::CheckColors));
        // Only rows whose material exists are counted. Price rows without a material are left
        // alone by both deletes below as well.
        m_counts.pricesChecked =
            count(QStringLiteral("select count(*) from spr_mat_zena z where exists (select 1 from spr_mat m where m.id_mat = z.id_mat)"));
        // First the rows of another colour group. "is distinct from" treats null as a value, so a
        // material without a colour group loses the rows that name one.
        m_counts.pricesDeleted += exec(QStringLiteral(
            "delete from spr_mat_zena z where exists (select 1 from spr_mat m where m.id_mat = z.id_mat "
            "and m.id_group_color is distinct from z.id_group_color)"));
        // Then the rows with the right colour group but a price group it does not have. A null
        // group matches nothing in spr_color_group2, so a material without a colour group ends up
        // with no price rows.
        m_counts.pricesDeleted += exec(QStringLiteral(
            "delete from spr_mat_zena z where exists (select 1 from spr_mat m where m.id_mat = z.id_mat) "
            "and not exists (select 1 from spr_color_group2 g where g.id_group = z.id_group_color "
            "and g.id_group_zena = z.id_group_zena)"));
        // Fills the gaps left after the deletes, setting only the three key columns. Example: a
        // material of group 4, which has price groups 1, 2 and 3, holds rows 4/1, 4/2 and 9/1. Row
        // 9/1 is deleted and 4/3 is added.
        m_counts.pricesAdded = exec(QStringLiteral(
            "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) "
            "select m.id_mat, m.id_group_color, g.id_group_zena from spr_mat m "
            "join spr_color_group2 g on g.id_group = m.id_group_color "
            "where not exists (select 1 from spr_mat_zena z where z.id_mat = m.id_mat "
            "and z.id_group_color = m.id_group_color and z.id_group_zena = g.id_group_zena)"));
        counters({{MsgId::CheckChecked, m_counts.pricesChecked},
                  {MsgId::CheckDeleted, m_counts.pricesDeleted},
                  {MsgId::CheckAdded, m_counts.pricesAdded}});
    }

    // Locks and reserved numbers of sessions that have ended go; a running
    // session's lock guards an order being edited, its number a new order
    // being written. Reserved numbers that carry no session go only when
    // nobody else is attached.
    void reservedNumbers()
    {
        line(msg(MsgId::CheckDeletingReservedNumbers));
        exec(QStringLiteral("delete from lock_records l where l.att_id is null or not exists "
                            "(select 1 from mon$attachments a where a.mon$attachment_id = l.att_id)"));
        // Rows with a null att_id are spared here, since nothing tells whether their session still
        // runs; the count of attached users below decides about them.
        exec(QStringLiteral("delete from docnum_lock l where l.att_id is not null and not exists "
                            "(select 1 from mon$attachments a where a.mon$attachment_id = l.att_id)"));
        if (m_data.AttachedUsers().size() <= 1) {
            // Empties the whole table, whatever att_id the remaining rows carry.
            exec(QStringLiteral("delete from docnum_lock"));
            m_counts.reservedNumbersCleared = true;
        } else {
            counters({}, msg(MsgId::CheckReservedNumbersKept));
        }
    }

    void rates()
    {
        line(msg(MsgId::CheckRates));
        // Only a missing rate is filled in; a stored 0 stays 0.
        exec(QStringLiteral("update doc_acc_cnt_aks set kurs = 1 where kurs is null"));
        exec(QStringLiteral("update doc_acc_job set kurs = 1 where kurs is null"));
    }

    void indexes()
    {
        line(msg(MsgId::CheckIndexing));
        QStringList names;
        {
            // The names are collected and the query is gone before the first "set statistics"
            // runs. The system column is padded with blanks, hence the trim. There is no filter,
            // so system indexes are included.
            fb::Query query(m_tr, QStringLiteral("select trim(rdb$index_name) from rdb$indices"));
            query.execute();
            while (query.next())
                names << query.toString(0);
        }
        // The name is taken by value because replace() edits it in place. Quotes inside a name are
        // doubled for the quoted identifier: A"B is sent as "A""B".
        for (QString name : names)
            exec(QStringLiteral("set statistics index \"%1\"").arg(name.replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    }

    void packages()
    {
        line(msg(MsgId::CheckPackages));
        // Counted before the update, which takes the mark off some of these rows.
        m_counts.packagesChecked = count(QStringLiteral("select count(*) from doc_acc_zag where is_pack = 1"));
        m_counts.packagesFixed = exec(QStringLiteral(
            "update doc_acc_zag z set z.is_pack = 0 where z.is_pack = 1 "
            "and not exists (select 1 from doc_pack_cnt p where p.id_doc_acc = z.id_doc)"));
        counters({{MsgId::CheckChecked, m_counts.packagesChecked}, {MsgId::CheckFixed, m_counts.packagesFixed}},
                 msg(MsgId::CheckAccounts));
    }

    TFrmData &m_data;
    fb::Transaction m_tr;
    const TCheckDBLog &m_log;
    TCheckDBCounts m_counts;
    QString m_last;
};

} // namespace

// The TCheck is a temporary that lives until the end of the return statement, so its references to
// data and log stay valid throughout. When a step throws, the caller gets no counts.
TCheckDBCounts RunDatabaseCheck(TFrmData &data, const TCheckDBLog &log, const std::function<void()> &reloadCache)
{
    return TCheck(data, log).run(reloadCache);
}
