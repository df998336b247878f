/*
 * Builds the SQL that lists orders, holds the datasets of orders and of the current order's lines,
 * and carries out the user's commands on them. Header edits go through the dataset: posting or
 * removing a row leads through the hooks to applyZag, which writes the change and recomputes in
 * one unit of work. Commands on an existing order test the rights, take the order's lock, do the
 * work, commit, and then reread what the journal shows. SetUser and OpenPeriod supply the
 * parameters of the journal's select, so both come before the first reading.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"
#include "orders/AccJournalSql.h"

#include "core/DbError.h"
#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/SaveLineIzd.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The journal row: the header's columns without its pictures, the order's
// sums, and the names of what the header refers to. The package is the
// order's first (one per order), not a join that would list an order once
// per package.
const QString kZagColumns = QStringLiteral(
    "d.id_doc, d.depno, d.docnum, d.docdate, d.docyear, d.id_pred, d.dog_no, d.fin_vid, d.findate, d.is_fact, "
    "d.is_pack, d.id_blank, d.typ_doma, d.id_val, d.kurs, d.sotr_name, d.komment, d.adres_dest, d.status, "
    "d.s_acc_prc, d.s_acc_syma, d.s_izd_prc, d.s_izd_syma, d.s_aks_prc, d.s_aks_syma, d.s_job_prc, d.s_job_syma, "
    "d.s_only_bauart, d.s_not_mont, d.prc_mont, d.syma_mont, d.seb_syma, d.syma, d.syma_dolg, d.massa, "
    "d.date_full_plat, d.date_create, d.vid_create, d.cloud_id_doc, d.cloud_status, d.userdata1, d.userdata2, "
    "d.userdata3, d.userstr1, d.prim, d.kol_izd, d.square, d.perim, d.idpack, d.is_plat, d.date_exp, "
    "p.name pred_name, p.adres pred_adres, p.phone pred_phone, b.name blank_name, t.name tip_dom_name, "
    "v.short_name val_name, s.name status2_name, s.color status2_color");
// Left joins keep an order in the journal when its customer, form or status is unset or missing
// from its book. The test on t.vid stands in the join for the same reason: in a where clause it
// would drop such orders.
const QString kZagJoins = QStringLiteral(
    " left join spr_pred p on p.id_pred = d.id_pred"
    " left join spr_blank b on b.id_blank = d.id_blank"
    " left join spr_tip_doms t on t.id_tip = d.typ_doma and coalesce(t.vid, 0) = 0"
    " left join spr_val v on v.id_val = d.id_val"
    " left join spr_status s on s.id_status = d.status");

// The columns a user edits in the header editor; totals, IS_PACK and DOCYEAR
// belong to the database and the recalculation.
const QString kZagEditable = QStringLiteral(
    "depno, docnum, docdate, id_pred, dog_no, fin_vid, findate, is_fact, id_blank, typ_doma, id_val, kurs, "
    "sotr_name, komment, adres_dest, status, s_acc_prc, s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, s_aks_syma, "
    "s_job_prc, s_job_syma, s_only_bauart, s_not_mont, prc_mont, userdata1, userdata2, userdata3, userstr1, prim");

// Turns "depno, docnum" into "depno = :depno, docnum = :docnum". The names are trimmed because the
// lists have a space after each comma, which would otherwise end up between the colon and the
// name.
QString assignments(const QString &columns)
{
    QStringList out;
    for (const QString &c : columns.split(QLatin1Char(',')))
        out << QStringLiteral("%1 = :%1").arg(c.trimmed());
    return out.join(QStringLiteral(", "));
}

// Gives the values part of an insert, "depno, docnum" becoming ":depno, :docnum". It must be fed
// the same list as the column part, because the two are matched by position.
QString params(const QString &columns)
{
    QStringList out;
    for (const QString &c : columns.split(QLatin1Char(',')))
        out << QLatin1Char(':') + c.trimmed();
    return out.join(QStringLiteral(", "));
}

} // namespace

// The journal's rows of the orders `where` picks (on the header, alias z),
// in one select: every header column, the number of products with their area
// and perimeter (each line's one-product value times its count), the first
// package that holds the order with the moment it was sent, and whether the
// order is paid in full. Each order's lines and packages are summed by their
// index on the order, so the cost follows the orders picked.
namespace {

// AccJournalRows with the header read `from` (alias z).
QString journalRowsFrom(const QString &from, const QString &where, bool packages)
{
    // The sums are grouped per order before the join, so each order stays one row, and coalesce
    // gives 0 to an order without lines. Lines of 2 pieces at 1.5 and 3 pieces at 2 give kol_izd 5
    // and square 9. The five pieces go in by a single arg call, which does not look for markers
    // inside the inserted text. Without `packages` the columns idpack and date_exp do not exist,
    // so kZagColumns cannot be selected from the result.
    return QStringLiteral(
               "select z.id_doc, z.depno, z.docnum, z.docdate, z.docyear, z.id_pred, z.dog_no, z.fin_vid, z.findate, "
               "z.is_fact, z.is_pack, z.id_blank, z.typ_doma, z.id_val, z.kurs, z.sotr_name, z.komment, z.prim, "
               "z.adres_dest, z.img_map, z.status, z.s_acc_prc, z.s_acc_syma, z.s_izd_prc, z.s_izd_syma, z.s_aks_prc, "
               "z.s_aks_syma, z.s_job_prc, z.s_job_syma, z.s_only_bauart, z.s_not_mont, z.prc_mont, z.syma_mont, "
               "z.seb_syma, z.syma, z.syma_dolg, z.massa, z.date_full_plat, z.date_create, z.vid_create, "
               "z.cloud_id_doc, z.cloud_status, z.userdata1, z.userdata2, z.userdata3, z.userstr1, "
               "coalesce(c.kol_izd, 0) kol_izd, coalesce(c.square, 0) square, coalesce(c.perim, 0) perim, "
               "%1iif(z.date_full_plat is null, 0, 1) is_plat%2 "
               "from %5 "
               "left join (select id_doc, cast(sum(kol) as integer) kol_izd, sum(f_sqrt * kol) square, "
               "sum(perimetr * kol) perim from doc_acc_cnt group by id_doc) c on c.id_doc = z.id_doc%3 "
               "where %4")
        .arg(packages ? QStringLiteral("k.id_doc idpack, ") : QString(),
             packages ? QStringLiteral(", k.date_send date_exp") : QString(),
             packages ? QStringLiteral(" left join (select id_doc_acc, min(id_doc) id_pack from doc_pack_cnt group by "
                                       "id_doc_acc) p on p.id_doc_acc = z.id_doc "
                                       "left join doc_pack_zag k on k.id_doc = p.id_pack")
                      : QString(),
             where, from);
}

} // namespace

QString AccJournalRows(const QString &where, bool packages)
{
    return journalRowsFrom(QStringLiteral("doc_acc_zag z"), where, packages);
}

// The period narrows the inner rows through alias z, and the user's filter works on the outer
// alias d. `columns` and `joins` must therefore refer to d. With :filter = 1 the orders of all
// users pass, otherwise those whose sotr_name equals :sotrname.
QString AccJournalSelect(const QString &columns, const QString &joins, bool packages)
{
    return QStringLiteral("select %1 from (%2) d%3 where (:filter = 1) or (d.sotr_name = :sotrname)")
        .arg(columns, AccJournalRows(QStringLiteral("z.docdate between :dat_beg and :dat_end"), packages), joins);
}

// PRIM stays in the list as a null of the same type, so the row still has the field that
// setDeferredField fills on demand. The replacement looks for the exact text "d.prim,"; if the
// column list is respelled, the blob would quietly be read for each row again.
QString AccJournalZagSelect()
{
    // The note is read for the order that needs it (see TAccJournal): as a
    // text blob each one costs a conversion in the database and a reading of
    // its own, more than the rest of its row.
    static const QString columns =
        QString(kZagColumns).replace(QStringLiteral("d.prim,"), QStringLiteral("cast(null as blob sub_type text) prim,"));
    return AccJournalSelect(columns, kZagJoins);
}

QString AccJournalZagRowsSelect()
{
    // The orders of the rows asked for are picked by their header alone, in
    // the journal's order (the database passes over header rows several
    // times quicker than over the journal's), then joined as the journal
    // joins them, each to at most one row.
    static const QString columns =
        QString(kZagColumns).replace(QStringLiteral("d.prim,"), QStringLiteral("cast(null as blob sub_type text) prim,"));
    // The user's filter has to stand inside, next to the row range: the numbers must count the
    // orders this user sees. Filtering only outside, a request for rows 1 to 50 could bring back
    // fewer than 50 although more exist.
    static const QString from = QStringLiteral(
        "(select z.id_doc from doc_acc_zag z where z.docdate between :dat_beg and :dat_end "
        "and ((:filter = 1) or (z.sotr_name = :sotrname)) rows :zb_rows_first to :zb_rows_last) w "
        "join doc_acc_zag z on z.id_doc = w.id_doc");
    // The inner select has already chosen the orders, hence the condition that is true for each
    // row. The outer filter repeats the inner one and removes nothing further.
    return QStringLiteral("select %1 from (%2) d%3 where (:filter = 1) or (d.sotr_name = :sotrname)")
        .arg(columns, journalRowsFrom(from, QStringLiteral("1 = 1"), true), kZagJoins);
}

// Each run is a first and last id_doc, both included. The runs (5, 5) and (8, 12) give "z.id_doc =
// :zb_lo0 or z.id_doc between :zb_lo1 and :zb_hi1"; a run of one key has no zb_hi parameter to
// bind. At least one run is needed, since the where clause would otherwise be empty. The period is
// not tested here, but the user's filter is.
QString AccJournalZagRowsOf(const std::vector<std::pair<qint64, qint64>> &runs)
{
    // Each order's row as the journal's select gives it, by its key.
    static const QString columns =
        QString(kZagColumns).replace(QStringLiteral("d.prim,"), QStringLiteral("cast(null as blob sub_type text) prim,"));
    QStringList keys;
    for (std::size_t i = 0; i < runs.size(); ++i)
        keys << (runs[i].first == runs[i].second ? QStringLiteral("z.id_doc = :zb_lo%1")
                                                 : QStringLiteral("z.id_doc between :zb_lo%1 and :zb_hi%1"))
                        .arg(i);
    return QStringLiteral("select %1 from (%2) d%3 where (:filter = 1) or (d.sotr_name = :sotrname)")
        .arg(columns, AccJournalRows(keys.join(QStringLiteral(" or "))), kZagJoins);
}

// Gives the expression for one journal column read straight from the header, alias z, with the
// join it needs or an empty one. Columns that come from the lines or the packages, such as KOL_IZD
// or DATE_EXP, as well as the note and the status colour, give nullopt.
std::optional<std::pair<QString, QString>> AccJournalFieldAlone(const QString &field)
{
    // The header's columns as the journal shows them, the note aside.
    static const QStringList own = QStringLiteral(
        "ID_DOC DEPNO DOCNUM DOCDATE DOCYEAR ID_PRED DOG_NO FIN_VID FINDATE IS_FACT IS_PACK ID_BLANK TYP_DOMA ID_VAL "
        "KURS SOTR_NAME KOMMENT ADRES_DEST STATUS S_ACC_PRC S_ACC_SYMA S_IZD_PRC S_IZD_SYMA S_AKS_PRC S_AKS_SYMA "
        "S_JOB_PRC S_JOB_SYMA S_ONLY_BAUART S_NOT_MONT PRC_MONT SYMA_MONT SEB_SYMA SYMA SYMA_DOLG MASSA "
        "DATE_FULL_PLAT DATE_CREATE VID_CREATE CLOUD_ID_DOC CLOUD_STATUS USERDATA1 USERDATA2 USERDATA3 USERSTR1")
                                         .split(QLatin1Char(' '));
    // The names, each through the join of its own book.
    struct Joined
    {
        const char *field, *value, *join;
    };
    // Fields from the same book must repeat the join letter for letter, because
    // AccJournalFieldsAlone compares the texts to add each join once.
    static const Joined joined[] = {
        {"PRED_NAME", "p.name", " left join spr_pred p on p.id_pred = z.id_pred"},
        {"PRED_ADRES", "p.adres", " left join spr_pred p on p.id_pred = z.id_pred"},
        {"PRED_PHONE", "p.phone", " left join spr_pred p on p.id_pred = z.id_pred"},
        {"BLANK_NAME", "b.name", " left join spr_blank b on b.id_blank = z.id_blank"},
        {"TIP_DOM_NAME", "t.name", " left join spr_tip_doms t on t.id_tip = z.typ_doma and coalesce(t.vid, 0) = 0"},
        {"VAL_NAME", "v.short_name", " left join spr_val v on v.id_val = z.id_val"},
        {"STATUS2_NAME", "s.name", " left join spr_status s on s.id_status = z.status"},
        {"IS_PLAT", "iif(z.date_full_plat is null, 0, 1)", ""},
    };
    // The field name may come in any case: "DocNum" is found as DOCNUM and returned as "z.docnum"
    // without a join.
    const QString name = field.toUpper();
    if (own.contains(name))
        return std::pair(QStringLiteral("z.") + name.toLower(), QString());
    const auto it = std::find_if(std::begin(joined), std::end(joined),
                                 [&](const Joined &j) { return name == QLatin1String(j.field); });
    if (it == std::end(joined))
        return std::nullopt;
    return std::pair(QString::fromLatin1(it->value), QString::fromLatin1(it->join));
}

// All or nothing: one field that cannot be read from the header alone makes the whole result an
// empty string, which tells the caller that there is no such shortcut for this set.
QString AccJournalFieldsAlone(const QStringList &fields)
{
    QStringList values;
    QString joins;
    for (const QString &field : fields) {
        const std::optional<std::pair<QString, QString>> alone = AccJournalFieldAlone(field);
        if (!alone)
            return QString();
        values << alone->first;
        // PRED_NAME and PRED_PHONE share one join of spr_pred; adding it twice would declare the
        // alias p twice. A field of the header itself brings an empty join and adds nothing.
        if (!joins.contains(alone->second))
            joins += alone->second;
    }
    // The journal's own rows come from the header in this order, each joined
    // to at most one row of the others.
    return QStringLiteral("select %1 from doc_acc_zag z%2 where z.docdate between :dat_beg and :dat_end "
                          "and ((:filter = 1) or (z.sotr_name = :sotrname))")
        .arg(values.join(QStringLiteral(", ")), joins);
}

QString AccJournalFieldValues(const QString &field)
{
    return AccJournalFieldsAlone({field});
}

// Sets up both datasets without opening them: the selects still lack the user, which SetUser
// gives, and the period, which OpenPeriod gives.
TAccJournal::TAccJournal(TFrmData &data, const TEventScriptHooks &events, QObject *parent)
    : QObject(parent), QSpDocAccZag(data.IBTransaction1), QSpDocAccCnt(data.IBTransaction1), m_data(data),
      m_events(events)
{
    QSpDocAccZag.setObjectName(QStringLiteral("QSpDocAccZag"));
    // The select, the field values select and the rows select use the same parameter names for
    // period and user. A new parameter in one of them has to be set wherever the others are.
    QSpDocAccZag.setSelectSql(AccJournalZagSelect());
    QSpDocAccZag.setFieldValuesSql(AccJournalFieldValues);
    QSpDocAccZag.setRowsSql(AccJournalZagRowsSelect());
    QSpDocAccZag.setDeferredField(QStringLiteral("PRIM"), QStringLiteral("select prim from doc_acc_zag where id_doc = :id_doc"));
    // Rereads one order by its key, with the real note and without period or user filter. An order
    // therefore remains readable after its date has been moved out of the open period.
    QSpDocAccZag.setRefreshSql(
        QStringLiteral("select %1 from (%2) d%3")
            .arg(kZagColumns, AccJournalRows(QStringLiteral("z.id_doc = :id_doc")), kZagJoins));
    // A new order starts in no package and not ready: is_pack is a literal 0, and the value for
    // is_fact is replaced by 0 whatever the row holds.
    QSpDocAccZag.setInsertSql(QStringLiteral("insert into doc_acc_zag (id_doc, is_pack, %1) values (:id_doc, 0, %2)")
                                  .arg(kZagEditable, params(kZagEditable).replace(QStringLiteral(":is_fact"), QStringLiteral("0"))));
    QSpDocAccZag.setModifySql(
        QStringLiteral("update doc_acc_zag set %1 where id_doc = :old_id_doc").arg(assignments(kZagEditable)));
    QSpDocAccZag.setDeleteSql(QStringLiteral("delete from doc_acc_zag where id_doc = :old_id_doc"));
    // With these hooks a post or a remove on the dataset reaches the database at once, through
    // applyZag. Callers need no applyUpdates of their own for the header.
    QSpDocAccZag.beforePost = [this](Dataset &d) { zagBeforePost(d); };
    QSpDocAccZag.afterPost = [this](Dataset &d) { zagAfterPost(d); };
    QSpDocAccZag.afterDelete = [this](Dataset &d) { zagAfterDelete(d); };

    QSpDocAccCnt.setObjectName(QStringLiteral("QSpDocAccCnt"));
    // The meaning of id_sys depends on typ_izd: a system for 0, a net for 2, a filling for 3, and
    // sys_name picks the matching book. The product document scheme2 is not selected here;
    // AIzdMakeExecute reads it when needed.
    QSpDocAccCnt.setSelectSql(QStringLiteral(
        "select c.id_doc, c.id_str, c.ordno, c.typ_izd, c.name, c.kol, c.id_sys, c.id_color, c.id_mont, c.id_diff, "
        "c.scheme, c.params, c.spec_is_manual, c.is_manual, c.w, c.h, c.f_sqrt, c.perimetr, c.komment, c.zena_seb, "
        "c.zena_exp, c.zena_mont, c.massa, c.kurs, c.syma_seb, c.syma_exp, c.syma_mont, m.name mont_name, "
        "col.name color_name, df.name diff_name, "
        "substring(case c.typ_izd when 0 then s.name when 3 then z.name when 2 then mk.name else '' end "
        "from 1 for 80) sys_name, pr.zapoln_name, pr.mosk_name, pr.furn_name "
        "from doc_acc_cnt c "
        "left join spr_rsh_sys_mont m on m.id_sys = c.id_sys and m.id_mont = c.id_mont "
        "left join spr_color col on col.id_color = c.id_color "
        "left join spr_diff df on df.id_diff = c.id_diff "
        "left join spr_pr_sys s on s.id_sys = c.id_sys "
        "left join spr_zapoln_zag z on z.id_zapoln = c.id_sys "
        "left join spr_mosk_zag mk on mk.id_mosk = c.id_sys "
        "left join sp_doc_acc_cnt_prop(c.id_doc, c.id_str) pr on 1 = 1 "
        "where c.id_doc = :id_doc order by c.ordno"));
    // Rate, cost, totals and position are left out, so an edited line cannot overwrite them from
    // the row on screen.
    QSpDocAccCnt.setModifySql(QStringLiteral(
        "update doc_acc_cnt set name = :name, kol = :kol, w = :w, h = :h, zena_exp = :zena_exp, id_diff = :id_diff, "
        "komment = :komment, is_manual = :is_manual, params = :params, id_sys = :id_sys "
        "where id_doc = :old_id_doc and id_str = :old_id_str"));
    QSpDocAccCnt.setMaster(&QSpDocAccZag);
}

// Takes effect at the next opening or reopening; rows already shown are not filtered again. The
// name is compared for equality, so stray spaces around it would hide the user's own orders.
void TAccJournal::SetUser(bool seeAll, const QString &userName)
{
    QSpDocAccZag.setParam(QStringLiteral("filter"), seeAll ? 1 : 0);
    QSpDocAccZag.setParam(QStringLiteral("sotrname"), userName.trimmed());
}

void TAccJournal::Close()
{
    // Remembers the order for the next OpenPeriod. The test keeps a second Close from replacing
    // the remembered id with 0.
    if (QSpDocAccZag.isActive())
        m_closedIdDoc = CurrentIdDoc();
    QSpDocAccCnt.close();
    QSpDocAccZag.close();
}

void TAccJournal::OpenPeriod(const QDate &dateBeg, const QDate &dateEnd)
{
    // An open journal goes by its present row; a closed one uses the id that Close kept, and
    // clears it so that it serves one opening.
    const int current = QSpDocAccZag.isActive() ? CurrentIdDoc() : std::exchange(m_closedIdDoc, 0);
    QSpDocAccZag.setParam(QStringLiteral("dat_beg"), dateBeg);
    QSpDocAccZag.setParam(QStringLiteral("dat_end"), dateEnd);
    QSpDocAccZag.open();
    // When the order is outside the new period the cursor goes to the first row. With no earlier
    // order it stays where opening put it.
    if (current > 0 && !QSpDocAccZag.locate(QStringLiteral("ID_DOC"), current) && !QSpDocAccZag.isEmpty())
        QSpDocAccZag.setCurrentRow(0);
    if (!QSpDocAccCnt.isActive())
        QSpDocAccCnt.open();
}

// `tag` is an order to move to and is changed here: it becomes 0 once that order was found. If the
// period does not show it, the number stays in place and a later call can try again.
void TAccJournal::Refresh(int &tag)
{
    const int remembered = CurrentIdDoc();
    // Should the reading fail, the next opening still goes back to it.
    m_closedIdDoc = remembered;
    QSpDocAccZag.reopen();
    if (!QSpDocAccZag.isEmpty()) {
        bool found = false;
        if (tag > 0 && QSpDocAccZag.locate(QStringLiteral("ID_DOC"), tag)) {
            tag = 0;
            found = true;
        }
        // The wanted order comes first, then the one that was current before the reading, then the
        // first row.
        if (!found && !(remembered > 0 && QSpDocAccZag.locate(QStringLiteral("ID_DOC"), remembered)))
            QSpDocAccZag.setCurrentRow(0);
    }
    QSpDocAccCnt.reopen();
}

// Keeps the cursor on the same line over the reading. If that line has been deleted, the cursor
// stays where the reopening left it.
void TAccJournal::RefreshAccCnt()
{
    const int idStr = CurrentIdStr();
    QSpDocAccCnt.reopen();
    if (idStr > 0)
        QSpDocAccCnt.locate(QStringLiteral("ID_STR"), idStr);
}

// False means there is no current row or it could not be reread; the callers treat both as an
// order that no longer exists.
bool TAccJournal::RefreshZagRow()
{
    return QSpDocAccZag.currentRow() >= 0 && QSpDocAccZag.refreshRow();
}

// Asks the database rather than the rows on screen, which may be older. On a miss the user has
// been told and the lines have been reread, so a caller just returns.
bool TAccJournal::lineStillThere(int idDoc, int idStr)
{
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select 1 from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    if (q.next())
        return true;
    ShowMessage(msgFormat(MsgId::RecalcProductNotFound, idDoc, idStr));
    RefreshAccCnt();
    return false;
}

// Takes the state from the row in memory, so it is only as fresh as that row. The callers run
// RefreshZagRow first.
TAccZagState TAccJournal::currentZagState() const
{
    return {CurrentIdDoc(), QSpDocAccZag.field(QStringLiteral("SOTR_NAME")).toString(),
            QSpDocAccZag.field(QStringLiteral("IS_FACT")).toInt(), QSpDocAccZag.field(QStringLiteral("IS_PACK")).toInt()};
}

// 0 stands for no current order, and callers use it that way.
int TAccJournal::CurrentIdDoc() const
{
    return QSpDocAccZag.currentRow() >= 0 ? QSpDocAccZag.field(QStringLiteral("ID_DOC")).toInt() : 0;
}

int TAccJournal::CurrentIdStr() const
{
    return QSpDocAccCnt.isActive() && QSpDocAccCnt.currentRow() >= 0
               ? QSpDocAccCnt.field(QStringLiteral("ID_STR")).toInt()
               : 0;
}

// Completes a new order with its id and owner, and for an existing one settles what happens to a
// changed rate before the row is posted.
void TAccJournal::zagBeforePost(Dataset &d)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    if (d.state() == Dataset::Insert) {
        d.setField(QStringLiteral("ID_DOC"), NextGenId(tr, Generator::GEN_ID_DOC));
        d.setField(QStringLiteral("SOTR_NAME"), m_data.UserName);
        return;
    }
    // The comparison is with the rate in the database, not with the one the row had when editing
    // began.
    fb::Query q(tr, QStringLiteral("select kurs from doc_acc_zag where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), d.field(QStringLiteral("ID_DOC")));
    q.execute();
    const double stored = q.next() && !q.isNull(0) ? q.value(0).toDouble() : 0.0;
    const double edited = d.field(QStringLiteral("KURS")).toDouble();
    if (stored == edited)
        return;
    if (AskQuestion(msgFormat(MsgId::MainAskSaveRate, stored, edited)) == MsgAnswer::Yes) {
        // The answer is left for applyZag, which runs after the post and passes the new rate to
        // lines, jobs and accessories.
        m_writeKurs = true;
        m_newKurs = edited;
    } else {
        // On a refusal just the rate goes back to the stored value; the other edited fields are
        // still saved.
        d.setField(QStringLiteral("KURS"), stored);
    }
}

void TAccJournal::zagAfterPost(Dataset &)
{
    applyZag(true);
}

void TAccJournal::zagAfterDelete(Dataset &)
{
    applyZag(false);
}

// Writes the pending header change with all that follows from it. `recalc` is false after a
// deletion, when the current row is already another order, or none, and must not be recomputed in
// its place.
void TAccJournal::applyZag(bool recalc)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    // The flag is cleared before anything can fail. Otherwise a failed save would leave it set,
    // and the next post, perhaps of another order, would push the old rate into its rows.
    const bool writeKurs = std::exchange(m_writeKurs, false);
    try {
        TUnitOfWork unit(tr);
        const int idDoc = CurrentIdDoc();
        if (writeKurs) {
            for (const char *table : {"doc_acc_cnt", "doc_acc_job", "doc_acc_cnt_aks"}) {
                fb::Query q(tr, QStringLiteral("update %1 set kurs = :kurs where id_doc = :id_doc").arg(QLatin1String(table)));
                q.setParam(QStringLiteral("kurs"), m_newKurs);
                q.setParam(QStringLiteral("id_doc"), idDoc);
                q.execute();
            }
        }
        QSpDocAccZag.applyUpdates();
        // A new rate touches each line, so the whole order is recomputed; for other edits the
        // order's totals are enough.
        if (writeKurs)
            RecalcAcc(tr, m_events, idDoc);
        else if (recalc && idDoc > 0)
            RecalcAccZagSyma(tr, m_events, idDoc);
        unit.Commit();
    } catch (...) {
        // Nothing of the change stays, in the database or in the journal.
        QSpDocAccZag.cancelUpdates();
        throw;
    }
    // The recalculation wrote its totals to the database, not to the row in memory, so the row is
    // reread once the unit is committed.
    if (recalc)
        RefreshZagRow();
    // The lines on screen still show the former rate and prices.
    if (writeKurs && QSpDocAccCnt.isActive())
        RefreshAccCnt();
}

bool TAccJournal::AAccAddExecute()
{
    if (!Windows.EditAccZag)
        return false;
    return RunReported([this] {
        fb::Transaction &tr = m_data.IBTransaction1;
        // Held off while the new order exists only as an unsaved row of the dataset, which a
        // rereading would lose.
        m_data.RefreshAllowed = false;
        const auto refreshOn = qScopeGuard([this] { m_data.RefreshAllowed = true; });
        const QDate today = Today();
        const int docnum = ReserveAccDocNum(tr, 0, today.year());
        // Runs on each way out, whether the order was saved, cancelled or failed, and releases the
        // number that was reserved even if the user typed a different one. An exception must not
        // leave the guard's destructor, since that would end the program, so it is reported here
        // instead.
        const auto release = qScopeGuard([&tr, docnum] {
            try {
                ReleaseAccDocNum(tr, 0, docnum);
            } catch (const std::exception &e) {
                ReportError(e);
            }
        });

        Dataset &z = QSpDocAccZag;
        z.append();
        z.setField(QStringLiteral("S_NOT_MONT"), 0);
        z.setField(QStringLiteral("DEPNO"), 0);
        z.setField(QStringLiteral("FIN_VID"), Settings().ACC_VID_GOTOV);
        z.setField(QStringLiteral("S_ONLY_BAUART"), QStringLiteral("F"));
        z.setField(QStringLiteral("DOCDATE"), today);
        // With a setting of 10 the ready date is ten days from today; with 0 or less it stays
        // unset.
        if (Settings().ACC_DAYS_BETWEEN_GOTOV > 0)
            z.setField(QStringLiteral("FINDATE"), today.addDays(Settings().ACC_DAYS_BETWEEN_GOTOV));
        z.setField(QStringLiteral("DOCNUM"), docnum);
        z.setField(QStringLiteral("PRC_MONT"), SpConstGet(tr, QStringLiteral("PRC_MONT")).i_value);
        for (const char *f : {"SYMA_MONT", "S_ACC_PRC", "S_ACC_SYMA", "S_IZD_PRC", "S_AKS_PRC", "S_JOB_PRC", "S_IZD_SYMA",
                              "S_AKS_SYMA", "S_JOB_SYMA"})
            z.setField(QLatin1String(f), 0);
        const int idVal = GetValBase(tr);
        z.setField(QStringLiteral("ID_VAL"), idVal);
        z.setField(QStringLiteral("KURS"), GetValKurs(tr, idVal, today));
        int idBlank = Settings().BLANK_DEFAULT;
        // Without a configured default the first form by idx is taken. If the book is empty too,
        // the field stays unset.
        if (idBlank == 0) {
            fb::Query q(tr, QStringLiteral("select id_blank from spr_blank order by idx"));
            q.execute();
            if (q.next())
                idBlank = q.value(0).toInt();
        }
        if (idBlank != 0)
            z.setField(QStringLiteral("ID_BLANK"), idBlank);

        bool ok = false;
        try {
            ok = Windows.EditAccZag(z, true);
            // The post writes the order and its totals through the hooks, so on return it is
            // already committed.
            if (ok)
                z.post();
            else
                z.cancel();
        } catch (...) {
            z.cancel();
            throw;
        }
        return ok;
    });
}

bool TAccJournal::AAccModExecute()
{
    if (!Windows.EditAccZag || QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        // The row that takes a deleted order's place is another order; the
        // checks go by the order as it is now (another workstation may have
        // marked it ready or put it into a package since the journal read it).
        if (!RefreshZagRow()) {
            ShowMessage(msg(MsgId::CanEditAccountNotFound));
            return false;
        }
        // Taken after the reread above, so the test below works on the present owner, ready mark
        // and package state.
        const TAccZagState zag = currentZagState();
        if (!CanChangeAccZag(m_data.IBTransaction1, zag, m_data.Rights, m_data.UserName, false))
            return false;
        // The lock lives until the lambda returns and so covers both the editor and the post.
        TAccLock lock(m_data, zag.id_doc);
        if (!lock.locked())
            return false;
        QSpDocAccZag.edit();
        try {
            if (!Windows.EditAccZag(QSpDocAccZag, false)) {
                QSpDocAccZag.cancel();
                return false;
            }
            QSpDocAccZag.post();
        } catch (...) {
            // Takes the row out of edit state, so the next command doesn't meet a half-edited
            // header.
            QSpDocAccZag.cancel();
            throw;
        }
        return true;
    });
}

bool TAccJournal::AAccDelExecute()
{
    if (QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        // An order deleted elsewhere is gone already; one changed elsewhere
        // is judged as it is now: an order in a package is never deleted.
        if (!RefreshZagRow())
            return false;
        const TAccZagState zag = currentZagState();
        if (!CanChangeAccZag(m_data.IBTransaction1, zag, m_data.Rights, m_data.UserName, true))
            return false;
        TAccLock lock(m_data, zag.id_doc);
        // The question comes when the lock is already held, so nobody can start editing the order
        // between the answer and the deletion.
        if (!lock.locked() || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        // Removing the row fires zagAfterDelete, which sends the deletion to the database.
        QSpDocAccZag.remove();
        return true;
    });
}

bool TAccJournal::SetGotov(int isFact)
{
    if (QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this, isFact] {
        // Marking the order of another user needs the right to edit others' orders. The lock and
        // the reread come after this test.
        if (!IsOwnAcc(QSpDocAccZag.field(QStringLiteral("SOTR_NAME")).toString(), m_data.UserName) && !m_data.Rights[Right::EditOthersAccounts]) {
            ShowMessage(msg(MsgId::MainOwnAccountsOnly));
            return false;
        }
        // Under the lock, so that the flag never overwrites a header that
        // another workstation is editing.
        TAccLock lock(m_data, CurrentIdDoc());
        if (!lock.locked())
            return false;
        // The update writes every editable column, not the flag alone, so an old row would put
        // back values changed elsewhere since. The reread also brings the stored rate, and
        // zagBeforePost then finds no difference to ask about.
        if (!RefreshZagRow()) {
            ShowMessage(msg(MsgId::CanEditAccountNotFound));
            return false;
        }
        QSpDocAccZag.edit();
        QSpDocAccZag.setField(QStringLiteral("IS_FACT"), isFact);
        QSpDocAccZag.post();
        return true;
    });
}

bool TAccJournal::AIzdAddExecute()
{
    if (!Windows.CreateIzd || !Windows.EditIzd || QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        const int idDoc = CurrentIdDoc();
        if (!CanEditAcc(m_data.IBTransaction1, idDoc, m_data.Rights, m_data.UserName))
            return false;
        TAccLock lock(m_data, idDoc);
        if (!lock.locked())
            return false;
        // The lock is taken before the wizard opens and is held through it, so the order cannot
        // change under the user's choices.
        const std::optional<TIzdWizardResult> wizard = Windows.CreateIzd(idDoc);
        if (!wizard)
            return false;
        if (wizard->page == 2 || wizard->page == 3) {
            fb::Transaction &tr = m_data.IBTransaction1;
            TUnitOfWork unit(tr);
            // Nets and fillings are written without the editor, and the line is given the order's
            // rate as it is stored now.
            const double kurs = GetAccKurs(tr, idDoc);
            QStringList params;
            for (const QString &p : wizard->mosk_params) {
                const int eq = p.indexOf(QLatin1Char('='));
                // Keeps entries with both a name and a value: "color=3" passes, while "color=",
                // "=3" and "color" are dropped.
                if (eq > 0 && eq < p.size() - 1)
                    params << p;
            }
            // The 0 in place of a line id asks for a new line; AIzdModExecute passes the id of an
            // existing one to the same routines.
            const int idStr = wizard->page == 2
                                  ? SaveIzdToAcc(tr, idDoc, 0, wizard->id_mosk, wizard->id_diff, wizard->line.kol, 0,
                                                 wizard->w, wizard->h, kurs, wizard->line.komment,
                                                 params.join(QLatin1Char('\n')))
                                  : SaveZapolnIzdToAcc(tr, idDoc, 0, wizard->id_zapoln, wizard->id_diff,
                                                       wizard->line.kol, 0, wizard->w, wizard->h, kurs,
                                                       wizard->line.komment);
            // Returning before Commit publishes nothing of the attempt.
            if (idStr < 1) {
                ShowMessage(msg(MsgId::MainFillingImpossible));
                return false;
            }
            RecalcAccLine(tr, m_events, idDoc, idStr);
            unit.Commit();
            RefreshAccCnt();
            QSpDocAccCnt.locate(QStringLiteral("ID_STR"), idStr);
            RefreshZagRow();
            return true;
        }
        if (wizard->page != 0 && wizard->page != 1)
            return false;
        std::optional<TIzdEditResult> edited;
        if (wizard->page == 0) {
            edited = Windows.EditIzd(BuildNewIzdDocument(*wizard), 0, 0);
        } else {
            // The scale is wanted size over typical size: a width of 1500 on a construction 1000
            // wide gives 1.5. An unknown typical size gives 0, the value also passed where no
            // scaling is asked for.
            const double sx = wizard->typical_w != 0 ? wizard->w / wizard->typical_w : 0;
            const double sy = wizard->typical_h != 0 ? wizard->h / wizard->typical_h : 0;
            edited = Windows.EditIzd(wizard->typical_body, sx, sy);
        }
        // Closing the editor without a product leaves the order untouched, because nothing has
        // been written up to here.
        if (!edited || !edited->izd)
            return false;
        const int idStr = AddIzdToAcc(m_data.IBTransaction1, m_events, idDoc, *edited->izd, edited->document,
                                      edited->picture, wizard->line);
        RefreshAccCnt();
        // The reread returns to the line that was current before, so the move to the new one comes
        // after it.
        QSpDocAccCnt.locate(QStringLiteral("ID_STR"), idStr);
        RefreshZagRow();
        return true;
    });
}

bool TAccJournal::AIzdMakeExecute()
{
    // The editor is for constructed lines, kind 0. The test of the current line comes first
    // because the field can only be read when there is one.
    if (!Windows.EditIzd || CurrentIdStr() == 0 || QSpDocAccCnt.field(QStringLiteral("TYP_IZD")).toInt() != 0)
        return false;
    return RunReported([this] {
        const int idDoc = CurrentIdDoc();
        const int idStr = CurrentIdStr();
        if (!CanEditAcc(m_data.IBTransaction1, idDoc, m_data.Rights, m_data.UserName))
            return false;
        TAccLock lock(m_data, idDoc);
        if (!lock.locked() || !lineStillThere(idDoc, idStr))
            return false;
        // Read under the lock, so the editor starts from the document as last saved by whoever had
        // the order before. A null document reaches the editor as an empty one.
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("select scheme2 from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
        const QByteArray document = q.next() ? q.value(0).toByteArray() : QByteArray();
        const std::optional<TIzdEditResult> edited = Windows.EditIzd(document, 0, 0);
        if (!edited || !edited->izd)
            return false;
        // Writes the line, its rows and the totals as one unit, so the two rereads below show a
        // finished state.
        StoreIzdInAcc(m_data.IBTransaction1, m_events, idDoc, idStr, *edited->izd, edited->document, edited->picture);
        RefreshAccCnt();
        RefreshZagRow();
        return true;
    });
}

bool TAccJournal::AIzdDelExecute()
{
    if (CurrentIdStr() == 0)
        return false;
    return RunReported([this] {
        const int idDoc = CurrentIdDoc();
        const int idStr = CurrentIdStr();
        if (!CanEditAcc(m_data.IBTransaction1, idDoc, m_data.Rights, m_data.UserName))
            return false;
        TAccLock lock(m_data, idDoc);
        if (!lock.locked() || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        // No test whether the line still exists: if it was deleted elsewhere the deletes match no
        // row, and the remaining lines are numbered and totalled as usual.
        DeleteAccCnt(m_data.IBTransaction1, m_events, idDoc, idStr);
        RefreshAccCnt();
        RefreshZagRow();
        return true;
    });
}

bool TAccJournal::AIzdModExecute()
{
    if (!Windows.EditAccCnt || CurrentIdStr() == 0)
        return false;
    return RunReported([this] {
        fb::Transaction &tr = m_data.IBTransaction1;
        const int idDoc = CurrentIdDoc();
        const int idStr = CurrentIdStr();
        if (!CanEditAcc(tr, idDoc, m_data.Rights, m_data.UserName))
            return false;
        TAccLock lock(m_data, idDoc);
        if (!lock.locked() || !lineStillThere(idDoc, idStr))
            return false;
        Dataset &cnt = QSpDocAccCnt;
        // The kind decides how the line is saved and is read before the dialog gets hold of the
        // row.
        const int typ = cnt.field(QStringLiteral("TYP_IZD")).toInt();
        cnt.edit();
        std::optional<TAccCntDialogResult> result;
        try {
            result = Windows.EditAccCnt(cnt);
        } catch (...) {
            cnt.cancel();
            throw;
        }
        if (!result) {
            cnt.cancel();
            // Leaving the dialog without a result still recomputes a constructed line; nets and
            // fillings are left as they are.
            if (typ == 0) {
                // The line and the order are brought up to date even so.
                TUnitOfWork unit(tr);
                RecalcAccLine(tr, m_events, idDoc, idStr);
                unit.Commit();
                RefreshAccCnt();
                RefreshZagRow();
            }
            return false;
        }
        try {
            TUnitOfWork unit(tr);
            // The flag is the reverse of the dialog's choice: automatic recalculation on is stored
            // as 'F', off as 'T'.
            cnt.setField(QStringLiteral("IS_MANUAL"), result->autoRecalc ? QStringLiteral("F") : QStringLiteral("T"));
            QStringList params;
            for (const QString &p : result->params) {
                const int eq = p.indexOf(QLatin1Char('='));
                if (eq > 0 && eq < p.size() - 1)
                    params << p;
            }
            // The dialog's parameters belong to nets; for other kinds the field keeps what the row
            // had.
            if (typ == 2)
                cnt.setField(QStringLiteral("PARAMS"), params.join(QLatin1Char('\n')));
            cnt.post();
            // The line's dataset has no hooks like the header's, so the change is sent explicitly.
            // It must be in the database before the routines below, which work on the same line
            // inside this unit.
            cnt.applyUpdates();
            const auto value = [&cnt](const char *field) { return cnt.field(QLatin1String(field)); };
            // For a net ID_SYS is the net and for a filling the filling, so each goes to its own
            // routine, with the existing line id. Constructed lines need neither call.
            if (typ == 2)
                SaveIzdToAcc(tr, idDoc, idStr, value("ID_SYS").toInt(), value("ID_DIFF").toInt(), value("KOL").toInt(), 1,
                             value("W").toDouble(), value("H").toDouble(), value("KURS").toDouble(),
                             value("KOMMENT").toString(), params.join(QLatin1Char('\n')));
            else if (typ == 3)
                SaveZapolnIzdToAcc(tr, idDoc, idStr, value("ID_SYS").toInt(), value("ID_DIFF").toInt(),
                                   value("KOL").toInt(), 1, value("W").toDouble(), value("H").toDouble(),
                                   value("KURS").toDouble(), value("KOMMENT").toString());
            // Rescaled before the recalculation, so prices are worked out on the new amounts. With
            // 2 products raised to 3, an accessory count of 4 becomes 6.
            if (result->changeAksCnt)
                RescaleAccCntAks(tr, idDoc, idStr, result->oldKol, value("KOL").toInt());
            RecalcAccLine(tr, m_events, idDoc, idStr);
            unit.Commit();
        } catch (...) {
            // The unit takes back the database side, and these two calls do the same for the row
            // on screen and its pending change.
            cnt.cancel();
            cnt.cancelUpdates();
            throw;
        }
        RefreshAccCnt();
        RefreshZagRow();
        return true;
    });
}
