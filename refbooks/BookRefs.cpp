/*
 * Builds TRefBook references: pairs of a field name and a select that locks the row the field
 * names. One helper writes the plain lookup by key; the public functions choose tables for it and
 * add the check of parameter values.
 */
#include "refbooks/BookRefs.h"

namespace {

TRefBook::Ref rowRef(const QString &field, const char *table, const char *key)
{
    // The parameter bears the field's name, not the key's: PRIM_ID_COLOR gives "select id_color
    // from spr_color where id_color = :PRIM_ID_COLOR with lock".
    return {field, QStringLiteral("select %2 from %1 where %2 = :%3 with lock")
                       .arg(QLatin1String(table), QLatin1String(key), field)};
}

} // namespace

QList<TRefBook::Ref> ParamRefs(const QString &nameField, const QStringList &valueFields)
{
    QList<TRefBook::Ref> refs{rowRef(nameField, "rsh_param_name", "id_param_name")};
    // The value must belong to the parameter named in the same row; a value of another parameter
    // finds nothing.
    for (const QString &value : valueFields)
        refs.append({value, QStringLiteral("select id_param_value from rsh_param_value where id_param_value = :%1 and "
                                           "id_param_name = :%2 with lock")
                                .arg(value, nameField)});
    return refs;
}

QList<TRefBook::Ref> NamedBookRows(const QStringList &columns)
{
    QStringList upper;
    for (const QString &c : columns)
        upper << c.toUpper();
    QList<TRefBook::Ref> refs;
    for (const char *field : {"ID_MAT", "PRIM_ID_MAT", "ID_MAT_PROF"})
        if (upper.contains(QLatin1String(field)))
            refs << rowRef(QLatin1String(field), "spr_mat", "id_mat");
    for (const char *field : {"ID_COLOR", "PRIM_ID_COLOR"})
        if (upper.contains(QLatin1String(field)))
            refs << rowRef(QLatin1String(field), "spr_color", "id_color");
    // ID_PARAM_VALUE without ID_PARAM_NAME yields no reference.
    if (upper.contains(QLatin1String("ID_PARAM_NAME")))
        refs << ParamRefs(QStringLiteral("ID_PARAM_NAME"), upper.contains(QLatin1String("ID_PARAM_VALUE"))
                                                               ? QStringList{QStringLiteral("ID_PARAM_VALUE")}
                                                               : QStringList{});
    return refs;
}

TRefBook::Ref KitRef(const QString &field)
{
    return rowRef(field, "spr_rsh_kompl_zag", "id_kompl");
}
