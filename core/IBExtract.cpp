/*
 * Reads the system tables of a Firebird database and writes an SQL script that creates its
 * structure again, from domains to triggers. ExtractSchemaScript hands a transaction and its line
 * list to one Extractor, whose run() first loads the lookups (character sets, collations, index
 * columns, NOT NULL names) and then writes one kind of object after another. The writers depend on
 * those lookups, so the loading has to come first, and the order of the writers is the order in
 * which the script can be executed. The rows come through forEach, and the small functions at the
 * top turn stored codes and names into SQL text.
 */
#include "core/IBExtract.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <map>

namespace {

// The script uses Windows line ends. Some entries of the list contain this text themselves, so one
// entry may stand for several lines of the script.
const QString kLf = QStringLiteral("\r\n");

QString typeName(int code)
{
    // These are the codes of RDB$FIELD_TYPE. A code not listed gives an empty text, and the
    // declaration is then written without a type name.
    switch (code) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 9: return QStringLiteral("QUAD");
    case 10: return QStringLiteral("FLOAT");
    case 14: return QStringLiteral("CHAR");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 37: return QStringLiteral("VARCHAR");
    case 40: return QStringLiteral("CSTRING");
    case 45: return QStringLiteral("BLOB_ID");
    case 261: return QStringLiteral("BLOB");
    case 13: return QStringLiteral("TIME");
    case 12: return QStringLiteral("DATE");
    case 35: return QStringLiteral("TIMESTAMP");
    case 16: return QStringLiteral("BIGINT");
    // Firebird 3 keeps BOOLEAN under 23.
    case 17:
    case 23: return QStringLiteral("BOOLEAN");
    default: return {};
    }
}

// The names belong to sub types 1 to 8, at index subType - 1. Any other value is written as its
// number, so 1 gives TEXT, 0 gives 0 and a user's own -5 gives -5.
QString blobSubType(int subType)
{
    static const char *names[] = {"TEXT", "BLR", "ACL", "RANGES", "SUMMARY", "FORMAT", "TRANSACTION_DESCRIPTION",
                                  "EXTERNAL_FILE_DESCRIPTION"};
    return subType >= 1 && subType <= 8 ? QLatin1String(names[subType - 1]) : QString::number(subType);
}

// Trigger types: 1 to 6 one event; higher values several events of one
// moment, two bits per event slot.
QString triggerType(qint64 type)
{
    // Adding 1 to the type puts the moment into bit 0 and the events into bit pairs above it. Type
    // 1 becomes 2: bit 0 is clear and the first pair is 1, BEFORE INSERT. Type 17 becomes 18: the
    // first pair is 1 and the second is 2, BEFORE INSERT OR UPDATE.
    static const char *events[] = {"", "INSERT", "UPDATE", "DELETE"};
    const qint64 value = type + 1;
    QString text = (value & 1) ? QStringLiteral("AFTER ") : QStringLiteral("BEFORE ");
    QStringList parts;
    for (int slot = 1; slot <= 3; ++slot) {
        // The shifts are 1, 3 and 5 bits for the three slots. An empty slot gives 0 and is
        // skipped, so no stray OR appears.
        const int event = static_cast<int>((value >> (slot * 2 - 1)) & 3);
        if (event != 0)
            parts << QLatin1String(events[event]);
    }
    return text + parts.join(QStringLiteral(" OR "));
}

// Tells names the engine made for itself: the prefix and then a digit, as in RDB$12. RDB$ADMIN
// does not match. The size is tested before at(4), which must not be asked of a shorter name.
bool implicitName(const QString &name)
{
    return (name.startsWith(QLatin1String("RDB$")) || name.startsWith(QLatin1String("SQL$"))) && name.size() > 4 &&
           name.at(4).isDigit();
}

// Goes by the first three letters alone, so an object of the user's whose name begins this way is
// left out of the script too.
bool pluginName(const QString &name)
{
    return name.startsWith(QLatin1String("PLG")) || name.startsWith(QLatin1String("IBE"));
}

// A delimited identifier keeps its case and may contain blanks or be a reserved word. A quote
// inside the name is doubled, so A"B becomes "A""B".
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Text for an SQL string constant: an apostrophe inside is doubled, or it would end the constant
// early. It's becomes 'It''s'.
QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// System tables pad names with blanks to a fixed width. Names have to pass through here before
// they are compared, used as a key of the lookups or put in quotes.
QString trimmed(const fb::Query &q, const char *field)
{
    return q.value(QLatin1String(field)).toString().trimmed();
}

bool isNull(const fb::Query &q, const char *field)
{
    return q.isNull(QLatin1String(field));
}

// toInt gives 0 for a value that is no number, so a caller for whom NULL and 0 mean different
// things has to ask isNull first.
int intOf(const fb::Query &q, const char *field)
{
    return q.value(QLatin1String(field)).toInt();
}

// Lines of a stored source, without the blank lines at its start.
QString sourceText(const QString &source)
{
    // Both kinds of line end are brought to one before the split, and the lines are joined again
    // with kLf. A source of "\r\nbegin\nend\r\n" comes out as begin and end with one CRLF between
    // them.
    QStringList lines = QString(source).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
        lines.removeFirst();
    // Blank lines at the end go as well, so the terminator the callers add follows the last line
    // of code directly. A source of blanks alone becomes an empty text.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(kLf);
}

// Does one extraction. It holds references to the transaction and to the output list, so both must
// outlive it, and it appends to the list without clearing it.
class Extractor
{
public:
    Extractor(fb::Transaction &tr, QStringList &out) : m_tr(tr), m_out(out) {}

    void run()
    {
        // The version of the on-disk structure decides how types and temporary tables are written,
        // so it is needed before any writer runs.
        const fb::DatabaseInfo info = m_tr.connection().info();
        m_odsMajor = info.odsMajor;
        m_odsMinor = info.odsMinor;
        readCharsets();
        readShared();
        // The dialect comes before the first statement because it decides how the quoted names and
        // some types in the rest of the script are understood.
        m_out << QStringLiteral("SET SQL DIALECT %1;").arg(info.sqlDialect) << QString() << QStringLiteral("/* Orvanex */");
        // Domains precede the tables whose columns use them. Indices and foreign keys need the
        // finished tables. Exceptions and generators stand before the procedures and triggers
        // whose code may name them, and triggers come last because they may call procedures.
        domains();
        tables();
        indices();
        foreignKeys();
        generators();
        views();
        exceptions();
        procedures();
        triggers();
    }

private:
    using RowFn = std::function<void(fb::Query &)>;

    // Runs a select and calls fn for each row while the cursor is still open. fn may call forEach
    // again, as views() does for its columns, since each call has a Query of its own. Parameters
    // are named without the colon: :t in the SQL is "t" in the map.
    void forEach(const QString &sql, const RowFn &fn, const QVariantMap &params = {})
    {
        fb::Query q(m_tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        while (q.next())
            fn(q);
    }

    void readCharsets()
    {
        forEach(QStringLiteral("select c.rdb$character_set_id id, c.rdb$character_set_name name, "
                               "c.rdb$default_collate_name def_coll, "
                               "(select r.rdb$character_set_name from rdb$database r) db_set "
                               "from rdb$character_sets c"),
                [this](fb::Query &q) {
                    // Keeps the name and default collation of each set by its id. The set whose
                    // name equals the database's own becomes m_defaultSet, which charsetClause
                    // leaves unnamed where it can.
                    const int id = intOf(q, "ID");
                    m_sets[id] = {trimmed(q, "NAME"), trimmed(q, "DEF_COLL")};
                    if (trimmed(q, "NAME") == trimmed(q, "DB_SET"))
                        m_defaultSet = id;
                });
        forEach(QStringLiteral("select rdb$character_set_id cs, rdb$collation_id co, rdb$collation_name name "
                               "from rdb$collations"),
                [this](fb::Query &q) { m_collations[key(intOf(q, "CS"), intOf(q, "CO"))] = trimmed(q, "NAME"); });
    }

    // Collation ids repeat from one character set to another, so the set goes into the upper 32
    // bits and the collation into the lower. Set 4 with collation 1 gives 17179869185. The cast to
    // quint32 keeps a negative collation from overwriting the upper half.
    static qint64 key(int set, int collation) { return (qint64(set) << 32) | quint32(collation); }

    // Gives the CHARACTER SET and COLLATE text for a pair of ids, with a leading blank, or nothing
    // for an unknown set. Callers that pass collateOnly test for a nonzero collation first, since
    // for collation 0 the flag is not looked at and a CHARACTER SET clause may come back.
    QString charsetClause(int set, int collation, bool collateOnly) const
    {
        const auto s = m_sets.find(set);
        if (s == m_sets.end())
            return {};
        // A collation is named when it differs from the default of its set. For the database's own
        // set COLLATE alone is enough; for another set the character set has to be named with it.
        if (collation != 0) {
            const QString name = m_collations.value(key(set, collation));
            if (name != s->second.second) {
                if (collateOnly || set == m_defaultSet)
                    return QStringLiteral(" COLLATE ") + name;
                return QStringLiteral(" CHARACTER SET ") + s->second.first + QStringLiteral(" COLLATE ") + name;
            }
            return collateOnly ? QString() : QStringLiteral(" CHARACTER SET ") + s->second.first;
        }
        // With the default collation a clause is needed only for a set that a new column would not
        // get by itself, so set 0 and the database's set are passed over.
        if (set != 0 && set != m_defaultSet)
            return QStringLiteral(" CHARACTER SET ") + s->second.first;
        return {};
    }

    // The type text of a RDB$FIELDS row (fields prefixed "F_").
    QString typeText(const fb::Query &q, bool column)
    {
        // The scale is stored as a negative number of decimals, hence the minus wherever it is
        // printed: -2 is written as 2.
        const int type = intOf(q, "F_TYPE");
        const int scale = intOf(q, "F_SCALE");
        const int subType = intOf(q, "F_SUB_TYPE");
        QString text;
        // An exact number is stored as an integer type, and its sub type tells whether it was
        // declared NUMERIC (1) or DECIMAL (2). Type 16 with sub type 1, precision 15 and scale -2
        // gives NUMERIC(15, 2), where the plain type name would lose the decimals.
        if ((type == 7 || type == 8 || type == 16) && m_odsMajor >= 10 && !isNull(q, "F_PRECISION") &&
            (subType == 1 || subType == 2)) {
            text = QStringLiteral("%1(%2, %3)")
                       .arg(subType == 1 ? QStringLiteral("NUMERIC") : QStringLiteral("DECIMAL"))
                       .arg(intOf(q, "F_PRECISION"))
                       .arg(-scale);
        } else if (type == 7 && scale < 0) {
            // Without a usable precision the type's own capacity is taken: 4, 9 and 15 are the
            // decimal digits that a SMALLINT, an INTEGER and a DOUBLE PRECISION hold in full. An
            // INTEGER with scale -2 becomes NUMERIC(9, 2).
            text = QStringLiteral("NUMERIC(4, %1)").arg(-scale);
        } else if (type == 8 && scale < 0) {
            text = QStringLiteral("NUMERIC(9, %1)").arg(-scale);
        } else if (type == 27 && scale < 0) {
            text = QStringLiteral("NUMERIC(15, %1)").arg(-scale);
        } else {
            text = typeName(type);
        }
        // The declared length counts characters while the field length counts bytes. A VARCHAR(10)
        // in a set of four bytes per character has a field length of 40, which would declare a
        // column four times too long, so bytes are used only when no character count is stored.
        if (type == 14 || type == 37)
            text += QStringLiteral("(%1)").arg(isNull(q, "F_CHAR_LENGTH") ? intOf(q, "F_LENGTH") : intOf(q, "F_CHAR_LENGTH"));
        // Array bounds follow the type of a column here. domains() passes false because it adds
        // them itself after the character set, and adding them in both places would write them
        // twice.
        if (column && !isNull(q, "F_DIMENSIONS"))
            text += arrayBounds(trimmed(q, "F_NAME"));
        if (type == 261)
            text += QStringLiteral(" SUB_TYPE ") + blobSubType(subType) +
                    QStringLiteral(" SEGMENT SIZE %1").arg(intOf(q, "F_SEGMENT_LENGTH"));
        return text;
    }

    // The argument is the name of the RDB$FIELDS row, not of the table's column. Bounds are read
    // in the order of the dimensions, so a two-dimensional array reads [1:10, 0:4], followed by a
    // blank.
    QString arrayBounds(const QString &field)
    {
        QStringList pairs;
        forEach(QStringLiteral("select rdb$lower_bound lo, rdb$upper_bound hi from rdb$field_dimensions "
                               "where rdb$field_name = :f order by rdb$dimension"),
                [&](fb::Query &q) { pairs << QStringLiteral("%1:%2").arg(intOf(q, "LO")).arg(intOf(q, "HI")); },
                {{QStringLiteral("f"), field}});
        return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QStringLiteral("] ");
    }

    // The select list shared by domains, columns and parameters; the prefix is the alias of
    // rdb$fields in the query. typeText reads its values by these F_ names, so a query whose rows
    // go to typeText must include this list.
    static QString fieldColumns(const QString &prefix)
    {
        return QStringLiteral("%1.rdb$field_name f_name, %1.rdb$field_type f_type, %1.rdb$field_sub_type f_sub_type, "
                              "%1.rdb$field_scale f_scale, %1.rdb$field_precision f_precision, "
                              "%1.rdb$field_length f_length, %1.rdb$character_length f_char_length, "
                              "%1.rdb$segment_length f_segment_length, %1.rdb$dimensions f_dimensions, "
                              "%1.rdb$character_set_id f_charset, %1.rdb$collation_id f_collation, "
                              "%1.rdb$default_source f_default, %1.rdb$validation_source f_validation, "
                              "%1.rdb$null_flag f_null_flag, %1.rdb$computed_blr f_computed_blr, "
                              "%1.rdb$computed_source f_computed")
            .arg(prefix);
    }

    void domains()
    {
        bool first = true;
        forEach(QStringLiteral("select %1 from rdb$fields f where coalesce(f.rdb$system_flag, 0) <> 1 "
                               "order by f.rdb$field_name")
                    .arg(fieldColumns(QStringLiteral("f"))),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "F_NAME");
                    // A column declared with a plain type gets an unnamed domain from the engine.
                    // Those are skipped here because columnDefinition writes the type in full at
                    // the column; creating them would add domains that nothing uses.
                    if (implicitName(name))
                        return;
                    if (first)
                        m_out << QStringLiteral("/* Domain definitions */");
                    first = false;
                    QString text = typeText(q, false);
                    // Collation 0 is passed on purpose: the character set belongs right after the
                    // type, while COLLATE has its place at the end of the declaration and is added
                    // there.
                    if (!isNull(q, "F_CHARSET"))
                        text += charsetClause(intOf(q, "F_CHARSET"), 0, false);
                    if (!isNull(q, "F_DIMENSIONS"))
                        text += arrayBounds(name);
                    // The stored source holds the whole clause with its keyword DEFAULT, so it is
                    // appended as it stands.
                    if (!isNull(q, "F_DEFAULT"))
                        text += kLf + QLatin1Char('\t') + QLatin1Char(' ') + q.value(QStringLiteral("F_DEFAULT")).toString();
                    if (!isNull(q, "F_VALIDATION")) {
                        const QString v = q.value(QStringLiteral("F_VALIDATION")).toString();
                        // A source that begins with CHECK is a complete clause. Anything else is
                        // put in a comment, where it stays readable without breaking the
                        // statement.
                        text += v.trimmed().toUpper().startsWith(QLatin1String("CHECK"))
                                    ? kLf + QStringLiteral("\t ") + v
                                    : kLf + QStringLiteral("\t /* ") + v + QStringLiteral(" */");
                    }
                    if (intOf(q, "F_NULL_FLAG") == 1)
                        text += QStringLiteral(" NOT NULL");
                    if (!isNull(q, "F_COLLATION") && intOf(q, "F_COLLATION") != 0)
                        text += charsetClause(intOf(q, "F_CHARSET"), intOf(q, "F_COLLATION"), true);
                    m_out << QStringLiteral("CREATE DOMAIN %1 AS ").arg(quoted(name)) + text + QLatin1Char(';');
                });
    }

    // The columns of an index as a list ready for parentheses, such as "A", "B". The names were
    // quoted when readShared stored them, so they must not be quoted again. An index without
    // segments gives an empty text.
    QString columnList(const QString &index) const
    {
        const auto it = m_segments.find(index);
        return it == m_segments.end() ? QString() : it->second.join(QStringLiteral(", "));
    }

    // Index segments and named NOT NULL constraints, read once.
    void readShared()
    {
        // The order by position matters: a key over A and B must not come out as B and A, and a
        // foreign key pairs its columns with the referred ones by position.
        forEach(QStringLiteral("select rdb$index_name i, rdb$field_name f from rdb$index_segments "
                               "order by rdb$index_name, rdb$field_position"),
                [this](fb::Query &q) { m_segments[trimmed(q, "I")] << quoted(trimmed(q, "F")); });
        // For a NOT NULL constraint the column rdb$trigger_name of rdb$check_constraints holds the
        // name of the table's column, not of a trigger. That is why it serves as the second half
        // of the key TABLE.COLUMN.
        forEach(QStringLiteral("select rc.rdb$relation_name t, cc.rdb$trigger_name c, rc.rdb$constraint_name n "
                               "from rdb$relation_constraints rc join rdb$check_constraints cc "
                               "on cc.rdb$constraint_name = rc.rdb$constraint_name "
                               "where rc.rdb$constraint_type = 'NOT NULL' order by rc.rdb$constraint_name"),
                [this](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    // Names beginning with INTEG are given by the engine to constraints the user
                    // left unnamed. They are not repeated, so that a new database can number its
                    // own without a clash.
                    if (!name.startsWith(QLatin1String("INTEG")))
                        m_notNullNames[trimmed(q, "T") + QLatin1Char('.') + trimmed(q, "C")] << name;
                });
    }

    void tables()
    {
        QStringList names;
        // A view is a relation too and is told by its stored view_blr; views() writes those. A
        // system flag of NULL counts as 0, a user's table.
        forEach(QStringLiteral("select rdb$relation_name n, rdb$security_class sc from rdb$relations "
                               "where coalesce(rdb$system_flag, 0) <> 1 and rdb$view_blr is null "
                               "order by rdb$relation_name"),
                [&](fb::Query &q) {
                    const QString sc = trimmed(q, "SC");
                    if (!sc.contains(QLatin1String("$PLG")) && !sc.contains(QLatin1String("$IBE")))
                        names << trimmed(q, "N");
                });
        for (const QString &table : names)
            table_(table);
    }

    // Writes one CREATE TABLE with its columns and its primary and unique keys. The lines are
    // collected first and not written at once, because a comma belongs after every line but the
    // last, and the last is known only when the keys have been read.
    void table_(const QString &table)
    {
        QStringList lines;
        QString header;
        bool collationOn = false;
        forEach(QStringLiteral("select r.rdb$owner_name owner, r.rdb$external_file ext, r.rdb$flags rflags, "
                               "rf.rdb$field_name col, rf.rdb$field_source dom, rf.rdb$default_source c_default, "
                               "rf.rdb$null_flag c_null, rf.rdb$collation_id c_collation, "
                               "rf.rdb$identity_type c_identity, r.rdb$relation_type rtype, %1 "
                               "from rdb$relations r join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
                               "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                               "where r.rdb$relation_name = :t order by rf.rdb$field_position, rf.rdb$field_name")
                    .arg(fieldColumns(QStringLiteral("f"))),
                [&](fb::Query &q) {
                    // The join repeats the table's own values on every column row, so they are
                    // taken from the first row alone. A filled header marks that this is done.
                    if (header.isEmpty()) {
                        const QString owner = trimmed(q, "OWNER");
                        if (!owner.isEmpty())
                            m_out << kLf + QStringLiteral("/* Table: %1, Owner: %2 */").arg(table, owner) + kLf;
                        const int type = intOf(q, "RTYPE");
                        header = (type == 4 || type == 5 ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 ")
                                                         : QStringLiteral("CREATE TABLE %1 "))
                                     .arg(quoted(table));
                        if (!isNull(q, "EXT"))
                            header += QStringLiteral("EXTERNAL FILE %1 ").arg(literal(trimmed(q, "EXT")));
                        header += QLatin1Char('(');
                        // Kept until the column rows are read, since the ON COMMIT clause that
                        // depends on them stands after the closing parenthesis.
                        m_tableFlags = intOf(q, "RFLAGS");
                        m_tableType = intOf(q, "RTYPE");
                    }
                    lines << QStringLiteral("  ") + quoted(trimmed(q, "COL")) + QLatin1Char('\t') +
                                 columnDefinition(q, table, collationOn);
                },
                {{QStringLiteral("t"), table}});
        // No row came back, so there is no column to declare and nothing is written for this
        // table.
        if (header.isEmpty())
            return;
        // Foreign keys are not read here; they follow for all tables together once every table
        // exists.
        forEach(QStringLiteral("select rdb$constraint_name n, rdb$constraint_type t, rdb$index_name i "
                               "from rdb$relation_constraints where rdb$relation_name = :t "
                               "and rdb$constraint_type in ('PRIMARY KEY', 'UNIQUE') order by rdb$constraint_name"),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    QString line = name.startsWith(QLatin1String("INTEG")) ? QString()
                                                                           : QStringLiteral("CONSTRAINT ") + quoted(name);
                    line += trimmed(q, "T").startsWith(QLatin1String("PRIMARY")) ? QStringLiteral(" PRIMARY KEY (")
                                                                                 : QStringLiteral(" UNIQUE (");
                    // The index name is kept beside the start of the line, because the columns of
                    // a key are stored with its index and not with the constraint.
                    pendingKeys << QPair<QString, QString>(line, trimmed(q, "I"));
                },
                {{QStringLiteral("t"), table}});
        // The exchange leaves the member empty, so that the next table does not inherit these
        // keys.
        for (const auto &[line, index] : std::exchange(pendingKeys, {}))
            lines << line + columnList(index) + QLatin1Char(')');
        for (int i = 0; i + 1 < lines.size(); ++i)
            lines[i] += QLatin1Char(',');
        QString close = QStringLiteral(")");
        if (m_odsMajor > 11 || (m_odsMajor == 11 && m_odsMinor > 1)) {
            // Firebird 3 tells temporary tables by their relation type.
            if (m_tableFlags == 11 || m_tableType == 5)
                close += QStringLiteral(" ON COMMIT DELETE ROWS");
            else if (m_tableFlags == 19 || m_tableType == 4)
                close += QStringLiteral(" ON COMMIT PRESERVE ROWS");
        }
        m_out << header;
        m_out << lines;
        m_out << close + QLatin1Char(';');
    }

    QString columnDefinition(fb::Query &q, const QString &table, bool &collationOn)
    {
        // A computed column has no declared type, as the engine derives it from the expression, so
        // the definition ends here without default, NOT NULL or collation.
        if (!isNull(q, "F_COMPUTED_BLR")) {
            QString text = QStringLiteral(" COMPUTED BY ");
            if (!isNull(q, "F_COMPUTED")) {
                const QString source = q.value(QStringLiteral("F_COMPUTED")).toString().trimmed();
                text += source.startsWith(QLatin1Char('(')) ? source : QStringLiteral("/* ") + source + QStringLiteral(" */");
            }
            return text;
        }
        const int type = intOf(q, "F_TYPE");
        const bool textual = type == 14 || type == 37 || type == 261;
        const int set = isNull(q, "F_CHARSET") ? 0 : intOf(q, "F_CHARSET");
        const QString domain = trimmed(q, "DOM");
        QString text;
        // A column on an unnamed domain such as RDB$12 gets the type written out, for example
        // VARCHAR(30). A column on a named domain gets just that name, and type and character set
        // come with the domain.
        if (implicitName(domain)) {
            text = typeText(q, true);
            if (textual && set != 0) {
                text += charsetClause(set, 0, false);
                collationOn = true;
            }
        } else {
            text = quoted(domain);
            if ((type == 14 || type == 37) && !isNull(q, "C_COLLATION") && intOf(q, "C_COLLATION") != 0)
                collationOn = true;
        }
        // Identity columns (Firebird 3) draw on a generator of their own.
        if (!isNull(q, "C_IDENTITY"))
            text += intOf(q, "C_IDENTITY") == 0 ? QStringLiteral(" GENERATED ALWAYS AS IDENTITY")
                                               : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        // This is the default given at the column. One that belongs to the domain is written with
        // the domain and is not repeated.
        if (!isNull(q, "C_DEFAULT"))
            text += QLatin1Char(' ') + q.value(QStringLiteral("C_DEFAULT")).toString();
        // The flag is the column's own, so a NOT NULL that comes from the domain is not written
        // again. A name given by the user stands before it: CONSTRAINT "NN_A" NOT NULL.
        if (intOf(q, "C_NULL") == 1) {
            const auto names = m_notNullNames.find(table + QLatin1Char('.') + trimmed(q, "COL"));
            if (names != m_notNullNames.end()) {
                for (const QString &name : names->second)
                    text += QStringLiteral(" CONSTRAINT ") + quoted(name);
            }
            text += QStringLiteral(" NOT NULL");
        }
        // COLLATE closes a column definition, after the default and the constraints. The character
        // set was already written beside the type, so charsetClause is asked for the collation
        // alone.
        if (textual && set != 0 && collationOn) {
            const int collation = !isNull(q, "F_COLLATION") ? intOf(q, "F_COLLATION") : intOf(q, "C_COLLATION");
            if (collation != 0)
                text += charsetClause(set, collation, true);
        }
        return text;
    }

    void indices()
    {
        bool first = true;
        // An index that serves a primary, unique or foreign key is made by the engine together
        // with the constraint. Creating it here would give the table a second one over the same
        // columns, so indices named by a constraint are excluded.
        forEach(QStringLiteral("select i.rdb$index_name n, i.rdb$relation_name t, i.rdb$unique_flag u, "
                               "i.rdb$index_type d, i.rdb$expression_source e from rdb$indices i join rdb$relations r "
                               "on r.rdb$relation_name = i.rdb$relation_name "
                               "where coalesce(r.rdb$system_flag, 0) <> 1 and not exists (select 1 from "
                               "rdb$relation_constraints c where c.rdb$index_name = i.rdb$index_name) "
                               "order by i.rdb$relation_name, i.rdb$index_name"),
                [&](fb::Query &q) {
                    if (first)
                        m_out << kLf + QStringLiteral("/*  Index definitions for all user tables */") + kLf;
                    first = false;
                    const QString name = trimmed(q, "N");
                    if (pluginName(name))
                        return;
                    // The word order is fixed by the syntax: UNIQUE, then DESCENDING, then INDEX.
                    // A descending unique index reads CREATE UNIQUE DESCENDING INDEX "I" ON "T".
                    const QString head = QStringLiteral("CREATE%1%2 INDEX %3 ON %4")
                                             .arg(intOf(q, "U") == 1 ? QStringLiteral(" UNIQUE") : QString(),
                                                  intOf(q, "D") == 1 ? QStringLiteral(" DESCENDING") : QString(),
                                                  quoted(name), quoted(trimmed(q, "T")));
                    // An index on an expression keeps its source as written, in
                    // its parentheses.
                    const QString expression = q.value(QStringLiteral("E")).toString().trimmed();
                    // An index has either segments or an expression. The first ends as "T"("A",
                    // "B"), the second as "T" COMPUTED BY (UPPER(A)).
                    m_out << (expression.isEmpty() ? head + QLatin1Char('(') + columnList(name) + QLatin1Char(')')
                                                   : head + QStringLiteral(" COMPUTED BY ") + expression) +
                                 QLatin1Char(';');
                });
    }

    // Foreign keys are added with ALTER TABLE after all tables, because tables are written by name
    // and one may refer to another that comes later, or two may refer to each other.
    void foreignKeys()
    {
        // The constraint is joined to the unique or primary key it refers to. That row supplies
        // the other table and its index, from which columnList takes the referred columns.
        forEach(QStringLiteral("select rc.rdb$relation_name t, rc.rdb$constraint_name n, rc.rdb$index_name i, "
                               "pk.rdb$relation_name rt, pk.rdb$index_name ri, ref.rdb$update_rule ur, "
                               "ref.rdb$delete_rule dr from rdb$ref_constraints ref "
                               "join rdb$relation_constraints rc on rc.rdb$constraint_name = ref.rdb$constraint_name "
                               "and rc.rdb$constraint_type = 'FOREIGN KEY' "
                               "join rdb$relation_constraints pk on pk.rdb$constraint_name = ref.rdb$const_name_uq "
                               "and pk.rdb$constraint_type in ('UNIQUE', 'PRIMARY KEY') "
                               "order by rc.rdb$relation_name, rc.rdb$constraint_name"),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    if (name.startsWith(QLatin1String("FK_PLG")))
                        return;
                    QString line = QStringLiteral("ALTER TABLE %1 ADD ").arg(quoted(trimmed(q, "T")));
                    if (!name.startsWith(QLatin1String("INTEG")))
                        line += QStringLiteral("CONSTRAINT %1 ").arg(quoted(name));
                    line += QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 ")
                                .arg(columnList(trimmed(q, "I")), quoted(trimmed(q, "RT")));
                    line += QStringLiteral("(%1)").arg(columnList(trimmed(q, "RI")));
                    // RESTRICT is what the engine stores when no rule was given, so it is left
                    // unwritten. Another rule is written as stored, for example ON UPDATE CASCADE.
                    if (trimmed(q, "UR") != QLatin1String("RESTRICT"))
                        line += QStringLiteral(" ON UPDATE ") + trimmed(q, "UR");
                    if (trimmed(q, "DR") != QLatin1String("RESTRICT"))
                        line += QStringLiteral(" ON DELETE ") + trimmed(q, "DR");
                    m_out << line + QLatin1Char(';');
                });
    }

    void generators()
    {
        m_out << QString();
        forEach(QStringLiteral("select rdb$generator_name n from rdb$generators "
                               "where coalesce(rdb$system_flag, 0) <> 1 order by rdb$generator_name"),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    // A generator with a name like RDB$5 belongs to an identity column and is made
                    // by the engine with that column. For the others just the generator is
                    // created; its current value is not part of the script.
                    if (!pluginName(name) && !implicitName(name))
                        m_out << QStringLiteral("CREATE GENERATOR %1;").arg(quoted(name));
                });
    }

    void views()
    {
        // Views are ordered by relation id, in effect the order of their creation, and not by
        // name: a view may select from an earlier one, which must then exist in the script before
        // it.
        forEach(QStringLiteral("select rdb$relation_name n, rdb$owner_name o, rdb$view_source s from rdb$relations "
                               "where coalesce(rdb$system_flag, 0) <> 1 and rdb$view_blr is not null "
                               "and rdb$flags = 1 order by rdb$relation_id"),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    if (name.startsWith(QLatin1String("PLG")))
                        return;
                    m_out << kLf + QStringLiteral("/* View: %1, Owner: %2 */").arg(name, trimmed(q, "O")) + kLf;
                    m_out << QStringLiteral("CREATE VIEW %1 (").arg(quoted(name));
                    QStringList columns;
                    // The stored source holds the select alone, so the list of column names and
                    // the AS are put together here. This query runs while the cursor over the
                    // views is still open.
                    forEach(QStringLiteral("select rdb$field_name f from rdb$relation_fields where rdb$relation_name = :v "
                                           "order by rdb$field_position"),
                            [&](fb::Query &c) { columns << QStringLiteral("  ") + quoted(trimmed(c, "F")); },
                            {{QStringLiteral("v"), name}});
                    for (int i = 0; i + 1 < columns.size(); ++i)
                        columns[i] += QStringLiteral(", ");
                    m_out << columns << QStringLiteral(") AS");
                    if (!isNull(q, "S"))
                        m_out << sourceText(q.value(QStringLiteral("S")).toString());
                    m_out << QStringLiteral(";");
                });
    }

    void exceptions()
    {
        bool first = true;
        forEach(QStringLiteral("select rdb$exception_name n, rdb$message m from rdb$exceptions "
                               "where coalesce(rdb$system_flag, 0) <> 1 order by rdb$exception_name"),
                [&](fb::Query &q) {
                    if (first)
                        m_out << QString() << QStringLiteral("/*  Exceptions */") << QString();
                    first = false;
                    const QString name = trimmed(q, "N");
                    // The message is not trimmed, so its blanks stay as they were entered, and
                    // literal doubles the apostrophes in it.
                    if (!name.startsWith(QLatin1String("PLG")))
                        m_out << QStringLiteral("CREATE EXCEPTION %1 %2;").arg(quoted(name), literal(q.value(QStringLiteral("M")).toString()));
                });
    }

    // Kind 0 gives the input parameters and kind 1 the output ones, the latter opened by RETURNS.
    // A procedure without parameters of that kind gets an empty list, since empty parentheses must
    // not be written.
    QStringList parameterLines(const QString &procedure, int kind)
    {
        QStringList params;
        forEach(QStringLiteral("select p.rdb$parameter_name p_name, p.rdb$collation_id p_collation, %1 "
                               "from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                               "where p.rdb$procedure_name = :p and p.rdb$parameter_type = :k "
                               "order by p.rdb$parameter_number")
                    .arg(fieldColumns(QStringLiteral("f"))),
                [&](fb::Query &q) {
                    // The type is always written out from the field row, even when the parameter
                    // was declared through a named domain.
                    QString line = QStringLiteral("  %1 ").arg(quoted(trimmed(q, "P_NAME"))) + typeText(q, false);
                    if (!(isNull(q, "P_COLLATION") && isNull(q, "F_CHARSET")))
                        line += charsetClause(intOf(q, "F_CHARSET"), intOf(q, "P_COLLATION"), false);
                    params << line;
                },
                {{QStringLiteral("p"), procedure}, {QStringLiteral("k"), kind}});
        QStringList lines;
        if (params.isEmpty())
            return lines;
        for (int i = 0; i + 1 < params.size(); ++i)
            params[i] += QLatin1Char(',');
        lines << (kind == 0 ? QStringLiteral("(") : QStringLiteral("RETURNS") + kLf + QLatin1Char('('));
        lines << params << QStringLiteral(")");
        return lines;
    }

    void procedures()
    {
        struct Proc
        {
            QString name, source;
            bool selectable;
        };
        // Held in memory because each procedure is written twice, first as a stub and then with
        // its body.
        std::vector<Proc> procs;
        forEach(QStringLiteral("select rdb$procedure_name n, rdb$procedure_source s, rdb$procedure_type pt "
                               "from rdb$procedures "
                               "where coalesce(rdb$system_flag, 0) <> 1 and rdb$package_name is null "
                               "order by rdb$procedure_name"),
                [&](fb::Query &q) {
                    const QString name = trimmed(q, "N");
                    if (!pluginName(name))
                        procs.push_back({name, q.value(QStringLiteral("S")).toString(), intOf(q, "PT") == 1});
                });
        // Without procedures the whole block falls away, together with its switching of the
        // terminator and of AUTODDL.
        if (procs.empty())
            return;
        // The bodies come after every procedure exists, so that they may
        // call each other in any order.
        m_out << QStringLiteral("COMMIT WORK;") << QStringLiteral("SET AUTODDL OFF;") << QStringLiteral("SET TERM ^ ;")
              << kLf + QStringLiteral("/* Stored procedures */") + kLf;
        std::map<QString, QStringList> headers;
        // A stub of a selectable procedure suspends, so that the bodies of
        // others may select from it.
        for (const auto &[name, source, selectable] : procs) {
            // The stub and the later ALTER PROCEDURE share this text. ALTER replaces the whole
            // declaration, so the parameters have to be repeated with it, and building them once
            // keeps both the same.
            QStringList &header = headers[name];
            header << parameterLines(name, 0) << parameterLines(name, 1) << QStringLiteral("AS");
            m_out << QStringLiteral("CREATE PROCEDURE %1 ").arg(quoted(name)) << header
                  << (selectable ? QStringLiteral("BEGIN SUSPEND; END ^") : QStringLiteral("BEGIN EXIT; END ^"));
        }
        // By now every name exists with its final parameters, so a body that calls a procedure
        // further down the alphabet compiles. The statements end in ^ because the bodies contain
        // semicolons themselves.
        for (const auto &[name, source, selectable] : procs) {
            m_out << kLf + QStringLiteral("ALTER PROCEDURE %1 ").arg(quoted(name)) << headers[name]
                  << sourceText(source) << QStringLiteral(" ^") + kLf;
        }
        // The terminator goes back to the semicolon first, as the COMMIT after it ends with one.
        // AUTODDL was off for the block, so this commit publishes stubs and bodies together.
        m_out << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT WORK;") << QStringLiteral("SET AUTODDL ON;");
    }

    void triggers()
    {
        bool any = false;
        // Triggers listed in rdb$check_constraints were made by the engine to carry out a
        // constraint and are left out. The join with the relations also drops triggers that belong
        // to no table. Ordering by type and sequence lists a table's triggers as they fire within
        // one type.
        forEach(QStringLiteral("select t.rdb$trigger_name n, t.rdb$relation_name r, t.rdb$trigger_type tt, "
                               "t.rdb$trigger_sequence seq, t.rdb$trigger_inactive ina, t.rdb$flags fl, "
                               "t.rdb$trigger_source s from rdb$triggers t join rdb$relations r "
                               "on r.rdb$relation_name = t.rdb$relation_name "
                               "where coalesce(r.rdb$system_flag, 0) <> 1 and not exists (select 1 from "
                               "rdb$check_constraints c where c.rdb$trigger_name = t.rdb$trigger_name) "
                               "order by t.rdb$relation_name, t.rdb$trigger_type, t.rdb$trigger_sequence, "
                               "t.rdb$trigger_name"),
                [&](fb::Query &q) {
                    if (!any)
                        m_out << kLf + QStringLiteral("/* Triggers only will work for SQL triggers */") + kLf
                              << QStringLiteral("SET TERM ^ ;");
                    // Set before a name can be skipped, in the same row that switched the
                    // terminator to ^. The closing SET TERM after the loop therefore appears
                    // exactly when the opening one was written.
                    any = true;
                    const QString name = trimmed(q, "N");
                    if (pluginName(name))
                        return;
                    // A flag of 1 marks a trigger defined in SQL. Others are written too, but
                    // inside a comment, so they can be read in the script without being executed.
                    const bool sql = intOf(q, "FL") == 1;
                    if (!sql)
                        m_out << QStringLiteral("/* ");
                    const bool inactive = isNull(q, "INA") || intOf(q, "INA") == 1;
                    // The result reads, for example, CREATE TRIGGER "TR" FOR "T" and on the next
                    // line ACTIVE BEFORE INSERT POSITION 0. A NULL in the inactive column counts
                    // as inactive.
                    m_out << QStringLiteral("CREATE TRIGGER %1 FOR %2 ").arg(quoted(name), quoted(trimmed(q, "R"))) + kLf +
                                 QStringLiteral("%1 %2 POSITION %3")
                                     .arg(inactive ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"),
                                          triggerType(q.value(QStringLiteral("TT")).toLongLong()))
                                     .arg(intOf(q, "SEQ"));
                    if (!isNull(q, "S"))
                        m_out << sourceText(q.value(QStringLiteral("S")).toString());
                    m_out << QStringLiteral(" ^") + kLf;
                    if (!sql)
                        m_out << QStringLiteral(" */");
                });
        if (any)
            m_out << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT WORK ;");
    }

    fb::Transaction &m_tr;
    QStringList &m_out;
    int m_odsMajor = 0;
    int m_odsMinor = 0;
    // -1 matches no character set, so while the database's own set is not found every set other
    // than 0 is named in the script.
    int m_defaultSet = -1;
    // The flags and type of the table being written, set from its first row; they mean nothing
    // between tables.
    int m_tableFlags = 0;
    int m_tableType = 0;
    std::map<int, std::pair<QString, QString>> m_sets; // name, default collation
    // Collation names by the combined number that key() makes of set and collation.
    QHash<qint64, QString> m_collations;
    QList<QPair<QString, QString>> pendingKeys;
    // Quoted column names of an index, in the order of the key, by index name.
    std::map<QString, QStringList> m_segments;
    // Names of the user's NOT NULL constraints, by table and column joined with a dot.
    std::map<QString, QStringList> m_notNullNames;
};

} // namespace

// Replaces SchemaLines with a new script. The extractor writes straight into that list, so it
// fills while the extraction runs.
void TIBExtract::ExtractSchemaScript()
{
    SchemaLines.clear();
    // Asked before the first query. A transaction already active belongs to the caller, who may
    // have work in it, and is left open; otherwise it is ended here, so that it does not stay open
    // after the reading.
    const bool started = !m_transaction.isActive();
    Extractor(m_transaction, SchemaLines).run();
    if (started)
        m_transaction.commit();
}
