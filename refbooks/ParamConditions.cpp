/*
 * Keeps the list of conditions attached to one line of a book, and deletes conditions when their
 * line or header goes. The constructor builds the SQL from the field names of the line list, which
 * acts as the master: its current row selects the conditions shown and gives a new condition its
 * owner. Adding and changing go through the pane's dialog, which works on the same row.
 */
#include "refbooks/ParamConditions.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/forms/FrmRefBook.h"
#include "platform/fb/Query.h"
#include "refbooks/BookRefs.h"
#include "refbooks/FrmSprSysSelectParam.h"

namespace {

// Left joins keep a condition in the list even when its parameter or value no longer exists; the
// name or text is then null. The value must match on the parameter too, so a value of another
// parameter is not shown.
const QString kPrimSelect = QStringLiteral(
    "select p.id_sys, p.vid, p.id_obj_zag, p.id_obj_cnt, p.id_str, p.id_param_name, p.id_param_value, "
    "n.name param_name, v.fvalue param_value from spr_rsh_param_prim p "
    "left join rsh_param_name n on n.id_param_name = p.id_param_name "
    "left join rsh_param_value v on v.id_param_value = p.id_param_value and v.id_param_name = p.id_param_name ");
// All five columns are needed to hit one row, since ID_STR is numbered afresh within each owner
// line. The old_ parameters stand for the key as it was before the edit.
const QString kPrimKey = QStringLiteral(
    "id_sys = :old_id_sys and vid = :old_vid and id_obj_zag = :old_id_obj_zag and id_obj_cnt = :old_id_obj_cnt "
    "and id_str = :old_id_str");

} // namespace

void DeleteParamConditions(fb::Transaction &transaction, int idSys, TConditionKind vid, int idObjCnt, int idObjZag)
{
    QString sql = QStringLiteral("delete from spr_rsh_param_prim where id_sys = :id_sys and vid = :vid "
                                 "and id_obj_zag = :id_obj_zag");
    // The placeholder is in the text only for a nonzero line, so the binding below repeats the
    // same test. A line number of 0 therefore widens the deletion to the whole header.
    if (idObjCnt != 0)
        sql += QStringLiteral(" and id_obj_cnt = :id_obj_cnt");
    fb::Query q(transaction, sql);
    q.setParam(QStringLiteral("id_sys"), idSys);
    q.setParam(QStringLiteral("vid"), int(vid));
    q.setParam(QStringLiteral("id_obj_zag"), idObjZag);
    if (idObjCnt != 0)
        q.setParam(QStringLiteral("id_obj_cnt"), idObjCnt);
    q.execute();
}

TParamConditions::TParamConditions(TFrmData &data, TConditionKind vid, Dataset &lines, const QString &linesTable,
                                   const QString &sysField, const QString &zagField, const QString &cntField,
                                   QObject *parent)
    : TRefBook(data, parent), m_lines(lines)
{
    KeyField = QStringLiteral("ID_STR");
    // Without a system field the text holds a plain 0; with one, say ID_SYS, it holds the
    // placeholder :ID_SYS, filled from the line list.
    const QString system = sysField.isEmpty() ? QStringLiteral("0") : QLatin1Char(':') + sysField;
    // For net lines this ends as "where p.id_sys = 0 and p.vid = 7 and p.id_obj_zag = :ID_MOSK and
    // p.id_obj_cnt = :ID_MOSK_STR". The placeholders carry the master's field names, unlike those
    // of the statements below, which use the condition's own columns.
    List.setSelectSql(kPrimSelect + QStringLiteral("where p.id_sys = %1 and p.vid = %2 and p.id_obj_zag = :%3 "
                                                   "and p.id_obj_cnt = :%4 order by p.id_str")
                                        .arg(system)
                                        .arg(int(vid))
                                        .arg(zagField, cntField));
    List.setRefreshSql(kPrimSelect + QStringLiteral("where p.id_sys = :id_sys and p.vid = :vid and p.id_obj_zag = "
                                                    ":id_obj_zag and p.id_obj_cnt = :id_obj_cnt and p.id_str = :id_str"));
    List.setInsertSql(QStringLiteral(
        "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, id_param_name, id_param_value) "
        "values (:id_sys, :vid, :id_obj_zag, :id_obj_cnt, :id_str, :id_param_name, :id_param_value)"));
    // Only the parameter and its value change; a condition never moves to another line or number.
    List.setModifySql(QStringLiteral("update spr_rsh_param_prim set id_param_name = :id_param_name, "
                                     "id_param_value = :id_param_value where ") +
                      kPrimKey);
    List.setDeleteSql(QStringLiteral("delete from spr_rsh_param_prim where ") + kPrimKey);
    LockSql = QStringLiteral("select id_param_name, id_param_value from spr_rsh_param_prim where ") + kPrimKey +
              QStringLiteral(" with lock");
    // Finds and locks the owner line. For nets it reads "select ID_MOSK_STR from spr_mosk_cnt
    // where ID_MOSK = :id_obj_zag and ID_MOSK_STR = :id_obj_cnt with lock"; a system field adds
    // its own test in front.
    MasterSql = QStringLiteral("select %1 from %2 where %3%4 = :id_obj_zag and %1 = :id_obj_cnt with lock")
                    .arg(cntField, linesTable,
                         sysField.isEmpty() ? QString() : sysField + QStringLiteral(" = :id_sys and "), zagField);
    List.setMaster(&lines);
    Refs = ParamRefs(QStringLiteral("ID_PARAM_NAME"), {QStringLiteral("ID_PARAM_VALUE")});
    FeedsCache = true;
    // The name and text come from the joins, not from the written columns, so a stored row has to
    // be read again to show them.
    RefreshAfterWrite = true;
    // The field names are captured by copy because the handler outlives the constructor's
    // arguments.
    NewKey = [this, vid, sysField, zagField, cntField](Dataset &row) {
        const int sys = sysField.isEmpty() ? 0 : m_lines.field(sysField).toInt();
        const int zag = m_lines.field(zagField).toInt();
        const int line = m_lines.field(cntField).toInt();
        row.setField(QStringLiteral("ID_SYS"), sys);
        row.setField(QStringLiteral("VID"), int(vid));
        row.setField(QStringLiteral("ID_OBJ_ZAG"), zag);
        row.setField(QStringLiteral("ID_OBJ_CNT"), line);
        row.setField(QStringLiteral("ID_STR"),
                     NextMaxId(Data.IBTransaction1, IdTable::SPR_RSH_PARAM_PRIM, IdColumn::ID_STR,
                               {{IdColumn::ID_SYS, sys}, {IdColumn::VID, int(vid)}, {IdColumn::ID_OBJ_ZAG, zag},
                                {IdColumn::ID_OBJ_CNT, line}}));
    };
}

TBookPane *TParamConditions::NewPane(const QString &prefix, QWidget *parent)
{
    auto *pane = new TBookPane(*this, prefix, false, parent);
    pane->SetColumns({{QStringLiteral("PARAM_NAME"), QStringLiteral("Параметр"), 130},
                      {QStringLiteral("PARAM_VALUE"), QStringLiteral("Значение"), 110}});
    pane->Edit = [this, parent](Dataset &row, bool isNew) {
        // A new condition without a current line is refused before the dialog opens.
        return !(isNew && m_lines.isEmpty()) && RunDialog<TFrmSprSysSelectParam>(Data, row, parent);
    };
    return pane;
}
