/*
 * Carries specification lines from one header to others through a neutral buffer, so that lines
 * read from one kind's table can be written into another's. A static description per kind, picked
 * by tableOf, gives the tables, the owner columns and the buffer field behind each column; copying
 * and pasting both build their SQL from it. Copying reads the lines with their conditions and
 * replaces the buffer last. Pasting opens a unit of work, locks the target headers and then the
 * rows the lines name, and only after that numbers and inserts. The overloads taking a Dataset
 * draw system, header and selection from a list and hand over to the others.
 */
#include "refbooks/SysCopyPaste.h"

#include "core/DbUtils.h"
#include "core/forms/RefBook.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <cmath>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace {

using IntField = int TSysElemSpec::*;
using RealField = double TSysElemSpec::*;

// A column of a line table and the buffer field it travels in.
struct Column
{
    const char *name;
    // A pointer to a member of TSysElemSpec, not a value; the alternative it holds decides whether
    // the column is read as int or as double. A real field can still stand for an integer column:
    // wholeNumber is then set, as for KOL of mountings and accessory sets.
    std::variant<IntField, RealField> field;
    // An integer column of the table whose field is a real one.
    bool wholeNumber = false;
};

// What sets one kind of line apart from another as far as the SQL is concerned. A column missing
// from `columns` is neither copied nor pasted, so a new column of a line table needs an entry here
// and, if no field fits it, a new field in TSysElemSpec.
struct KindTable
{
    const char *table;
    const char *header;
    const char *line;
    // When false, no statement on these tables names or binds ID_SYS, and the lines' conditions
    // are kept under system 0.
    bool hasSystem;
    std::vector<Column> columns;
    // The table of the headers, keyed by the system (where it has one) and
    // `header`.
    const char *headers;
};

// The descriptions are built once, on the first call, and the reference returned stays valid until
// the program exits. Their names go straight into SQL text and double as parameter names, so they
// must be plain column names.
const KindTable &tableOf(TSpecKind kind)
{
    using S = TSysElemSpec;
    static const KindTable filling{"SPR_RSH_ZAPOLN_SPEC", "ID_SOED_ZAPOLN", "ID_STR", true,
                                   {{"ID_MAT", &S::id_mat}, {"ID_COLOR", &S::id_color}, {"VID_RASH", &S::vid_rsh},
                                    {"KOL", &S::kol}, {"RAZMER", &S::razmer}, {"KOEFF", &S::koeff}, {"UGOL", &S::ugol},
                                    {"ALP_MIN", &S::alp_min}, {"ALP_MAX", &S::alp_max}, {"ID_MAT_PROF", &S::id_mat2},
                                    {"DELTA_STEP", &S::step}},
                                   "SPR_RSH_ZAPOLN_ZAG"};
    static const KindTable adjacency{"SPR_RSH_PRIL_CNT", "ID_PRIL", "ID_STR", true,
                                     {{"ID_MAT", &S::id_mat}, {"ID_COLOR", &S::id_color}, {"VID_RASH", &S::vid_rsh},
                                      {"KOL", &S::kol}, {"RAZMER", &S::razmer}, {"KOEFF", &S::koeff}, {"UGOL", &S::ugol}},
                                     "SPR_RSH_PRIL_ZAG"};
    // Takes a copy of the adjacency columns, so `adjacency` has to be initialised above it; a
    // column added there turns up in joints too.
    static const KindTable joint{"SPR_RSH_SOED_SPEC", "ID_SOED", "ID_OPER", true, adjacency.columns, "SPR_RSH_SOED_ZAG"};
    static const KindTable mounting{"SPR_RSH_SYS_MONT_SPEC", "ID_MONT", "ID_STR", true,
                                    {{"ID_MAT", &S::id_mat}, {"ID_COLOR", &S::id_color}, {"VID_PRIM", &S::vid_prim},
                                     {"VID_RSH", &S::vid_rsh}, {"KOL", &S::kol, true}, {"RAZMER", &S::razmer},
                                     {"KOEFF", &S::koeff}, {"DELTA_STEP", &S::step}, {"ALP_MIN", &S::alp_min},
                                     {"ALP_MAX", &S::alp_max}, {"PRIM_ID_MAT", &S::id_mat2},
                                     {"PRIM_ID_COLOR", &S::id_color2}},
                                    "SPR_RSH_SYS_MONT"};
    static const KindTable accessorySet{"AKS_NABOR_CNT", "ID_NABOR", "ID_STR", false,
                                        {{"ID_MAT", &S::id_mat}, {"ID_COLOR", &S::id_color}, {"KOL", &S::kol, true},
                                         {"RAZMER", &S::razmer}, {"KOEFF", &S::koeff}, {"STEP_ROUND", &S::step},
                                         {"VID_RSH", &S::vid_rsh}, {"ALP_MIN", &S::alp_min}, {"ALP_MAX", &S::alp_max}},
                                        "AKS_NABOR_ZAG"};
    static const KindTable profile{"SPR_SYSPROFILS_SPEC", "ID_SYS_STR", "ID_OPER", true,
                                   {{"ID_MAT", &S::id_mat}, {"ID_COLOR", &S::id_color}, {"KOL", &S::kol},
                                    {"VID_RSH", &S::vid_rsh}, {"RAZMER", &S::razmer}, {"KOEFF", &S::koeff},
                                    {"STEP_ROUND", &S::step}, {"R_MIN", &S::r_min}, {"R_MAX", &S::r_max},
                                    {"UGOL", &S::ugol}, {"ALP_MIN", &S::alp_min}, {"ALP_MAX", &S::alp_max},
                                    {"ID_COLOR_PROF", &S::id_color2}},
                                   "SPR_PR_SYS_PROFILS"};
    switch (kind) {
    case TSpecKind::Filling:
        return filling;
    case TSpecKind::Adjacency:
        return adjacency;
    case TSpecKind::Joint:
        return joint;
    case TSpecKind::Mounting:
        return mounting;
    case TSpecKind::AccessorySet:
        return accessorySet;
    // Leaves the switch for the return below it, which gives every path a result. A kind added to
    // the enum without a case of its own would be handled as a profile.
    case TSpecKind::Profile:
        break;
    }
    return profile;
}

// "a = :a and b = :b" over the owner columns of a line or a header.
QString ownerWhere(const KindTable &t, bool withLine)
{
    // For Joint with its line this gives "ID_SYS = :ID_SYS and ID_SOED = :ID_SOED and ID_OPER =
    // :ID_OPER"; for AccessorySet without the line just "ID_NABOR = :ID_NABOR". Callers have to
    // bind ID_SYS under the same hasSystem test.
    QStringList parts;
    if (t.hasSystem)
        parts << QStringLiteral("ID_SYS = :ID_SYS");
    parts << QStringLiteral("%1 = :%1").arg(QLatin1String(t.header));
    if (withLine)
        parts << QStringLiteral("%1 = :%1").arg(QLatin1String(t.line));
    return parts.join(QStringLiteral(" and "));
}

// Reads "with lock" every material, colour, parameter and value that the
// lines name in the columns of `t`: a buffer may outlive any of them, and a
// pasted line must not name one another workstation deleted since.
void holdNamedRows(fb::Transaction &tr, const KindTable &t, const TSysCopyPaste &buffer)
{
    // Sets, so that a material named by twenty lines is locked once and the keys are visited in
    // ascending order, whatever the order of the buffer.
    std::set<int> mats, colors, names;
    std::set<std::pair<int, int>> values;
    for (const TSysElemSpec &r : buffer) {
        for (const Column &c : t.columns) {
            const IntField *f = std::get_if<IntField>(&c.field);
            // Real fields hold no keys, and 0 or less means that the line names nothing there;
            // neither is looked up.
            if (!f || r.*(*f) <= 0)
                continue;
            // The field a column travels in tells which table its number is a key of; other
            // integers, such as vid_rsh or ugol, fall through. Only columns of the target kind are
            // looked at, so a second colour copied from a mounting line cannot stop a paste into
            // an adjacency, which has no column for it.
            if (*f == &TSysElemSpec::id_mat || *f == &TSysElemSpec::id_mat2)
                mats.insert(r.*(*f));
            else if (*f == &TSysElemSpec::id_color || *f == &TSysElemSpec::id_color2)
                colors.insert(r.*(*f));
        }
        for (const TSysElemSpecParam &p : r.params) {
            if (p.id_param_name > 0)
                names.insert(p.id_param_name);
            // Value 12 of parameter 5 goes in as the pair (5, 12), because the query below accepts
            // a value only under the parameter it belongs to.
            if (p.id_param_value > 0)
                values.insert({p.id_param_name, p.id_param_value});
        }
    }
    for (const int id : mats)
        if (!HoldBookRow(tr, QStringLiteral("spr_mat"), QStringLiteral("id_mat"), id))
            throw TBookConflict(true);
    for (const int id : colors)
        if (!HoldBookRow(tr, QStringLiteral("spr_color"), QStringLiteral("id_color"), id))
            throw TBookConflict(true);
    for (const int id : names)
        if (!HoldBookRow(tr, QStringLiteral("rsh_param_name"), QStringLiteral("id_param_name"), id))
            throw TBookConflict(true);
    fb::Query value(tr, QStringLiteral("select id_param_value from rsh_param_value where id_param_value = :v and "
                                       "id_param_name = :n with lock"));
    for (const auto &[name, id] : values) {
        value.setParam(QStringLiteral("n"), name);
        value.setParam(QStringLiteral("v"), id);
        value.execute();
        const bool there = value.next();
        // Closing ends the reading but not the lock, which Firebird keeps until the transaction
        // ends.
        value.close();
        if (!there)
            throw TBookConflict(true);
    }
}

} // namespace

QString SpecHeaderColumn(TSpecKind kind)
{
    return QLatin1String(tableOf(kind).header);
}

QString SpecLineColumn(TSpecKind kind)
{
    return QLatin1String(tableOf(kind).line);
}

void CopySpecRows(TSysCopyPaste &buffer, TSpecKind kind, fb::Transaction &transaction, int idSys, int idZag,
                  const QList<int> &lines)
{
    const KindTable &t = tableOf(kind);
    // The conditions table has a system column whatever the kind, so kinds without a system use 0
    // there. PasteSpecRows does the same, and the two must agree for conditions to be found again.
    const int conditionSystem = t.hasSystem ? idSys : 0;
    QStringList names;
    for (const Column &c : t.columns)
        names << QLatin1String(c.name);
    fb::Query line(transaction, QStringLiteral("select %1 from %2 where %3")
                                    .arg(names.join(QStringLiteral(", ")), QLatin1String(t.table), ownerWhere(t, true)));
    fb::Query prim(transaction, QStringLiteral("select id_param_name, id_param_value from spr_rsh_param_prim "
                                               "where id_sys = :id_sys and vid = :vid and id_obj_zag = :id_obj_zag "
                                               "and id_obj_cnt = :id_obj_cnt order by id_str"));
    // Gathered apart and assigned at the end: if a query throws, the buffer keeps what it held
    // before. When none of the lines is found, the buffer ends up empty.
    TSysCopyPaste rows;
    for (const int number : lines) {
        if (t.hasSystem)
            line.setParam(QStringLiteral("ID_SYS"), idSys);
        line.setParam(QLatin1String(t.header), idZag);
        line.setParam(QLatin1String(t.line), number);
        line.execute();
        if (!line.next())
            continue;
        TSysElemSpec r;
        // The select lists the columns in the order of t.columns, so result i belongs to column i.
        // Fields without a column in this kind keep their 0.
        for (int i = 0; i < int(t.columns.size()); ++i) {
            const auto &field = t.columns[size_t(i)].field;
            if (const IntField *f = std::get_if<IntField>(&field))
                r.*(*f) = line.value(i).toInt();
            else
                r.*std::get<RealField>(field) = line.value(i).toDouble();
        }
        line.close();
        prim.setParam(QStringLiteral("id_sys"), conditionSystem);
        prim.setParam(QStringLiteral("vid"), int(kind));
        prim.setParam(QStringLiteral("id_obj_zag"), idZag);
        prim.setParam(QStringLiteral("id_obj_cnt"), number);
        prim.execute();
        // The order of the conditions is kept but not their id_str: conditions numbered 2 and 5
        // are pasted as 0 and 1.
        while (prim.next())
            r.params.append({prim.value(0).toInt(), prim.value(1).toInt()});
        rows.append(r);
    }
    buffer = rows;
}

void PasteSpecRows(const TSysCopyPaste &buffer, TSpecKind kind, fb::Transaction &transaction, int idSys,
                   const QList<int> &headers)
{
    if (buffer.isEmpty() || headers.isEmpty())
        return;
    const KindTable &t = tableOf(kind);
    const int conditionSystem = t.hasSystem ? idSys : 0;
    QStringList names, params;
    if (t.hasSystem)
        names << QStringLiteral("ID_SYS");
    names << QLatin1String(t.header) << QLatin1String(t.line);
    for (const Column &c : t.columns)
        names << QLatin1String(c.name);
    for (const QString &n : std::as_const(names))
        params << QLatin1Char(':') + n;
    // An exception on the way leaves the function before Commit, which is what keeps a
    // half-finished paste from being published.
    TUnitOfWork unit(transaction);
    // Every header is there, and stays until the lines are stored.
    fb::Query header(transaction, QStringLiteral("select %1 from %2 where %3 with lock")
                                      .arg(QLatin1String(t.header), QLatin1String(t.headers), ownerWhere(t, false)));
    for (const int id : headers) {
        if (t.hasSystem)
            header.setParam(QStringLiteral("ID_SYS"), idSys);
        header.setParam(QLatin1String(t.header), id);
        header.execute();
        const bool there = header.next();
        header.close();
        if (!there)
            throw TBookConflict(true);
    }
    // Done once for all headers, since each of them receives the same lines, and before the first
    // insert.
    holdNamedRows(transaction, t, buffer);
    fb::Query number(transaction, QStringLiteral("select max(%1) from %2 where %3")
                                      .arg(QLatin1String(t.line), QLatin1String(t.table), ownerWhere(t, false)));
    fb::Query line(transaction, QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(QLatin1String(t.table), names.join(QStringLiteral(", ")),
                                         params.join(QStringLiteral(", "))));
    fb::Query prim(transaction, QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, "
                                               "id_str, id_param_name, id_param_value) values (:id_sys, :vid, "
                                               ":id_obj_zag, :id_obj_cnt, :id_str, :id_param_name, :id_param_value)"));
    // Inside this loop `header` is the key of a target header and hides the query of the same name
    // above.
    for (const int header : headers) {
        for (const TSysElemSpec &r : buffer) {
            if (t.hasSystem)
                number.setParam(QStringLiteral("ID_SYS"), idSys);
            number.setParam(QLatin1String(t.header), header);
            number.execute();
            // The maximum is read again for each line, so it counts the line inserted just before:
            // under a header whose largest number is 7, two buffered lines become 8 and 9. Over no
            // rows max gives null, so an empty header starts at 1.
            const int idStr = (number.next() && !number.isNull(0) ? number.value(0).toInt() : 0) + 1;
            number.close();
            if (t.hasSystem)
                line.setParam(QStringLiteral("ID_SYS"), idSys);
            line.setParam(QLatin1String(t.header), header);
            line.setParam(QLatin1String(t.line), idStr);
            for (const Column &c : t.columns) {
                QVariant value;
                // An integer column fed from a real field gets a rounded number. In the default
                // rounding mode 2.4 becomes 2 and halves go to the even neighbour, so 2.5 becomes
                // 2 and 3.5 becomes 4. A field the source kind lacks is written as 0.
                if (const IntField *f = std::get_if<IntField>(&c.field))
                    value = r.*(*f);
                else if (c.wholeNumber)
                    value = qlonglong(std::nearbyint(r.*std::get<RealField>(c.field)));
                else
                    value = r.*std::get<RealField>(c.field);
                line.setParam(QLatin1String(c.name), value);
            }
            line.execute();
            int n = 0;
            for (const TSysElemSpecParam &p : r.params) {
                prim.setParam(QStringLiteral("id_sys"), conditionSystem);
                // The kind pasted into, not the one copied from: conditions of a filling line
                // pasted into a joint are stored with vid 3.
                prim.setParam(QStringLiteral("vid"), int(kind));
                prim.setParam(QStringLiteral("id_obj_zag"), header);
                prim.setParam(QStringLiteral("id_obj_cnt"), idStr);
                prim.setParam(QStringLiteral("id_str"), n++);
                prim.setParam(QStringLiteral("id_param_name"), p.id_param_name);
                prim.setParam(QStringLiteral("id_param_value"), p.id_param_value);
                prim.execute();
            }
        }
    }
    unit.Commit();
}

int CollectSelectedIds(const QString &column, Dataset &view, QList<int> &ids)
{
    // Emptied before the check, so that an inactive list leaves no ids of an earlier call behind.
    ids.clear();
    if (!view.isActive())
        return -1;
    const int field = view.fieldIndex(column);
    for (const int row : view.selectedRows()) {
        if (row >= 0 && row < view.rowCount())
            ids.append(view.value(row, field).toInt());
    }
    // The current row need not be among the selected ones, so this value may be absent from `ids`.
    return view.currentRow() >= 0 ? view.value(view.currentRow(), field).toInt() : -1;
}

void CopySpecRows(TSysCopyPaste &buffer, TSpecKind kind, Dataset &lines, fb::Transaction &transaction)
{
    const KindTable &t = tableOf(kind);
    QList<int> numbers;
    CollectSelectedIds(QLatin1String(t.line), lines, numbers);
    if (numbers.isEmpty() || lines.currentRow() < 0) {
        buffer.clear();
        return;
    }
    // System and header come from the current row alone, while the other selected rows give only
    // their line numbers; the list must therefore show the lines of a single header.
    const int idSys = t.hasSystem ? lines.field(QStringLiteral("ID_SYS")).toInt() : 0;
    CopySpecRows(buffer, kind, transaction, idSys, lines.field(QLatin1String(t.header)).toInt(), numbers);
}

void PasteSpecRows(const TSysCopyPaste &buffer, TSpecKind kind, Dataset &headers, fb::Transaction &transaction)
{
    const KindTable &t = tableOf(kind);
    if (buffer.isEmpty() || headers.isEmpty() || headers.currentRow() < 0)
        return;
    const int idSys = t.hasSystem ? headers.field(QStringLiteral("ID_SYS")).toInt() : 0;
    QList<int> targets;
    // With rows in the list but none selected, `targets` stays empty and the call below returns
    // before it opens a unit of work.
    CollectSelectedIds(QLatin1String(t.header), headers, targets);
    PasteSpecRows(buffer, kind, transaction, idSys, targets);
}
