/*
 * Duplicates a whole order or one of its lines inside the caller's transaction. CopyAcc inserts a
 * new header first, then the rows that belong to the order as a whole, and then passes each line
 * to CopyAccCnt, which also works alone and may put a line into another order or the same one.
 * Both read the source rows and write them under new keys, mostly through copyRows. CopyAccCnt
 * looks up the target header, so that row must exist before any line is copied. A refused target
 * gives 0 and a message, a missing source throws.
 */
#include "orders/AccCopy.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccOperations.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QStringList>

namespace {

// Copies the rows of `table` that `where` selects with the source's values
// in `columns`, setting the `fixed` columns to the given values instead.
// Column lists are fixed in this file; values go in as parameters.
void copyRows(fb::Transaction &transaction, const char *table, const QStringList &columns, const QString &where,
              const QVariantMap &whereParams, const QVariantMap &fixed)
{
    // A column must not be in both lists, or the insert would name it twice. Parameters carry the
    // names of their columns, so the order in which they are set does not matter.
    QStringList all = columns;
    for (auto it = fixed.begin(); it != fixed.end(); ++it)
        all << it.key();
    QStringList params;
    for (const QString &c : std::as_const(all))
        params << QLatin1Char(':') + c;
    fb::Query select(transaction, QStringLiteral("select %1 from %2 where %3")
                                      .arg(columns.join(QStringLiteral(", ")), QLatin1String(table), where));
    for (auto it = whereParams.begin(); it != whereParams.end(); ++it)
        select.setParam(it.key(), it.value());
    fb::Query insert(transaction, QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(QLatin1String(table), all.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    select.execute();
    // Rows are inserted while the select on the same table is still being read. That needs a fixed
    // key that takes the new rows out of `where`, such as a new id_doc or id_str; otherwise the
    // copies could be selected as well.
    while (select.next()) {
        for (int i = 0; i < columns.size(); ++i)
            insert.setParam(columns[i], select.value(i));
        for (auto it = fixed.begin(); it != fixed.end(); ++it)
            insert.setParam(it.key(), it.value());
        insert.execute();
    }
}

// Neighbouring string literals are joined before they get here, so a comma lost at the end of a
// source line would fuse two column names into one.
QStringList columnList(const char *columns)
{
    QStringList out;
    for (const QString &c : QString::fromLatin1(columns).split(QLatin1Char(',')))
        out << c.trimmed();
    return out;
}

} // namespace

int CopyAcc(fb::Transaction &transaction, int idDoc, const QDate &docdate)
{
    TUnitOfWork unit(transaction);
    fb::Query source(transaction, QStringLiteral("select depno, syma, kurs from doc_acc_zag where id_doc = :id_doc"));
    source.setParam(QStringLiteral("id_doc"), idDoc);
    source.execute();
    if (!source.next())
        throw fb::Error(QStringLiteral("Order %1 not found").arg(idDoc));
    const int depno = source.value(0).toInt();
    const QVariant syma = source.value(1);
    const double kurs = source.value(2).toDouble();
    // These values are read ahead of the copying because they go into it as fixed values: syma
    // becomes syma_dolg of the new header, and kurs is given to the rows of the order as a whole.
    source.close();

    const int newId = NextGenId(transaction, Generator::GEN_ID_DOC);
    const int docnum = TakeAccDocNum(transaction, depno, docdate.year());
    // Columns named in neither list are not written by this insert. syma_dolg starts at the full
    // syma whatever the source's own syma_dolg is, and findate becomes null. is_pack is 0 even
    // when the source has 1, because CopyAccCnt refuses a target where it is 1.
    copyRows(transaction, "doc_acc_zag",
             columnList("depno, id_pred, dog_no, fin_vid, seb_syma, syma, komment, id_blank, typ_doma, sotr_name, prim, "
                        "img_map, prc_mont, syma_mont, s_only_bauart, s_acc_prc, s_acc_syma, s_izd_prc, s_izd_syma, "
                        "s_aks_prc, s_aks_syma, s_job_prc, s_job_syma, id_val, kurs, s_not_mont, massa"),
             QStringLiteral("id_doc = :source"), {{QStringLiteral("source"), idDoc}},
             {{QStringLiteral("id_doc"), newId},
              {QStringLiteral("docnum"), docnum},
              {QStringLiteral("docdate"), docdate},
              {QStringLiteral("findate"), QVariant()},
              {QStringLiteral("syma_dolg"), syma},
              {QStringLiteral("is_pack"), 0},
              {QStringLiteral("is_fact"), 0}});
    // The number is given back only after the header that carries it has been inserted.
    ReleaseTakenAccDocNum(transaction, depno, docnum);

    // Takes only rows without a line; null and 0 both count as none and become 0. They keep their
    // id_oper, so they go in before the lines, whose rows get numbers from NextMaxId within the
    // same order; added later, a kept number could meet one already given out.
    copyRows(transaction, "doc_acc_cnt_aks",
             columnList("id_oper, id_mat, id_color, kol, is_cad, zena_seb, zena_exp, w, h, cnt, koeff, massa, "
                        "id_aks_nabor, id_nabor, s_not"),
             QStringLiteral("id_doc = :source and coalesce(id_str, 0) = 0"), {{QStringLiteral("source"), idDoc}},
             {{QStringLiteral("id_doc"), newId}, {QStringLiteral("id_str"), 0}, {QStringLiteral("kurs"), kurs}});
    copyRows(transaction, "doc_acc_job", columnList("id_oper, id_mat, id_color, zena_seb, kol, zena_exp, massa"),
             QStringLiteral("id_doc = :source"), {{QStringLiteral("source"), idDoc}},
             {{QStringLiteral("id_doc"), newId}, {QStringLiteral("kurs"), kurs}});

    // The lines are copied in the order of ordno and each is appended to the end, so gaps close:
    // 2, 5 and 7 become 1, 2 and 3.
    fb::Query lines(transaction, QStringLiteral("select id_str from doc_acc_cnt where id_doc = :id_doc order by ordno"));
    lines.setParam(QStringLiteral("id_doc"), idDoc);
    lines.execute();
    QList<int> ids;
    while (lines.next())
        ids << lines.value(0).toInt();
    for (int idStr : std::as_const(ids)) {
        // A refusal is turned into an exception here, which leaves before unit.Commit(), since an
        // order with only some of its lines is not a valid result.
        if (CopyAccCnt(transaction, idDoc, idStr, newId, true) == 0)
            throw fb::Error(QStringLiteral("Line %1 of order %2 not copied").arg(idStr).arg(idDoc));
    }
    unit.Commit();
    return newId;
}

int CopyAccCnt(fb::Transaction &transaction, int idDocSource, int idStrSource, int idDocTarget, bool withAks)
{
    // Both refusals happen before the unit of work is opened and before a new id is drawn, so they
    // write nothing. Callers have to check for 0 as well as catch fb::Error for a source line that
    // does not exist.
    fb::Query target(transaction, QStringLiteral("select is_pack from doc_acc_zag where id_doc = :id_doc"));
    target.setParam(QStringLiteral("id_doc"), idDocTarget);
    target.execute();
    if (!target.next()) {
        ShowMessage(msg(MsgId::ProductCopyError));
        return 0;
    }
    if (target.value(0).toInt() == 1) {
        ShowMessage(msg(MsgId::ProductCopyInPackage));
        return 0;
    }
    target.close();

    TUnitOfWork unit(transaction);
    fb::Query line(transaction, QStringLiteral("select kurs from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
    line.setParam(QStringLiteral("id_doc"), idDocSource);
    line.setParam(QStringLiteral("id_str"), idStrSource);
    line.execute();
    if (!line.next())
        throw fb::Error(QStringLiteral("Line %1 of order %2 not found").arg(idStrSource).arg(idDocSource));
    const double kurs = line.value(0).toDouble();
    line.close();

    const int idStr = NextGenId(transaction, Generator::GEN_ID_STR);
    fb::Query ordno(transaction, QStringLiteral("select max(ordno) + 1 from doc_acc_cnt where id_doc = :id_doc"));
    ordno.setParam(QStringLiteral("id_doc"), idDocTarget);
    ordno.execute();
    // max() over an order without lines is null, and null plus 1 stays null, so the first line
    // gets 1. A result of 0 is replaced by 1 too.
    const int newOrdno = ordno.next() && !ordno.isNull(0) && ordno.value(0).toInt() != 0 ? ordno.value(0).toInt() : 1;
    ordno.close();

    const QVariantMap source = {{QStringLiteral("source_doc"), idDocSource}, {QStringLiteral("source_str"), idStrSource}};
    const QString where = QStringLiteral("id_doc = :source_doc and id_str = :source_str");
    const QVariantMap ids = {{QStringLiteral("id_doc"), idDocTarget}, {QStringLiteral("id_str"), idStr}};
    // Only the line itself has an ordno; the child tables get just the two new keys.
    QVariantMap lineFixed = ids;
    lineFixed.insert(QStringLiteral("ordno"), newOrdno);
    // The copy costs what its source costs: the line's rate and prices go as
    // they are, and a hand-fixed price stays fixed.
    copyRows(transaction, "doc_acc_cnt",
             columnList("typ_izd, kol, scheme, scheme2, id_sys, id_color, f_sqrt, id_diff, komment, spec_is_manual, "
                        "is_manual, perimetr, params, zena_seb, zena_exp, kurs, id_mont, zena_mont, w, h, name, massa"),
             where, source, lineFixed);
    // id_cons and id_elem are copied unchanged here and in the two tables below. The new id_doc
    // and id_str set the copies apart, so the links among the rows of one line still match.
    copyRows(transaction, "doc_acc_cnt_cons",
             columnList("id_cons, id_parent_kontur, id_furn, id_furn_var, id_furn_tip, stv_params, f_sqrt, perimetr, w, h, "
                        "n_pl"),
             where, source, ids);
    copyRows(transaction, "doc_acc_cnt_elem",
             columnList("id_elem, spr_vid, spr_id, w, h, perimetr, f_sqrt, scheme, id_cons, name, n_stor, alp1, alp2, r, "
                        "x1, x2, y1, y2, alp_gor, corn1, corn2, is_quad"),
             where, source, ids);
    copyRows(transaction, "doc_acc_cnt_detals",
             columnList("id_cons, id_elem, spr_vid, id_detal, id_mat, id_color, kol, koeff, zena_seb, zena_exp, w, h, "
                        "alp1, alp2, alp1d, alp2d, r, qty, more180, id_elem2, massa"),
             where, source, ids);
    if (withAks) {
        // The columns are selected in the same order as the list below, because row[i] is matched
        // to columns[i] by position; a change to one needs the same change to the other.
        fb::Query aks(transaction, QStringLiteral("select id_mat, id_color, kol, is_cad, zena_seb, zena_exp, koeff, id_nabor, "
                                                  "w, h, cnt, massa, id_aks_nabor, s_not from doc_acc_cnt_aks "
                                                  "where id_doc = :id_doc and id_str = :id_str order by id_oper"));
        aks.setParam(QStringLiteral("id_doc"), idDocSource);
        aks.setParam(QStringLiteral("id_str"), idStrSource);
        aks.execute();
        // All rows are held before the first insert, so the numbering and inserting below do not
        // run against an open read of the same table.
        QList<QVariantList> rows;
        while (aks.next()) {
            QVariantList row;
            for (int i = 0; i < aks.fieldCount(); ++i)
                row << aks.value(i);
            rows << row;
        }
        const QStringList columns = columnList("id_mat, id_color, kol, is_cad, zena_seb, zena_exp, koeff, id_nabor, w, h, "
                                               "cnt, massa, id_aks_nabor, s_not");
        // The second join puts a colon before each further name and the pattern supplies the
        // first: id_mat, id_color turns into :id_mat, :id_color.
        fb::Query insert(transaction,
                         QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_str, id_oper, kurs, %1) values "
                                        "(:id_doc, :id_str, :id_oper, :kurs, :%2)")
                             .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))));
        for (const QVariantList &row : std::as_const(rows)) {
            insert.setParam(QStringLiteral("id_doc"), idDocTarget);
            insert.setParam(QStringLiteral("id_str"), idStr);
            // Asked anew for each row, after the previous insert, so that the highest number
            // already includes that row. It counts over the whole target order, not just this
            // line.
            insert.setParam(QStringLiteral("id_oper"), NextMaxId(transaction, IdTable::DOC_ACC_CNT_AKS, IdColumn::ID_OPER,
                                                                 {{IdColumn::ID_DOC, idDocTarget}}));
            // These rows take the rate of the source line, not the one in their own source row.
            insert.setParam(QStringLiteral("kurs"), kurs);
            for (int i = 0; i < columns.size(); ++i)
                insert.setParam(columns[i], row[i]);
            insert.execute();
        }
    }
    unit.Commit();
    return idStr;
}
