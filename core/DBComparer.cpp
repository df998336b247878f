/*
 * Compares two parsed database structures and writes the difference as an ordered list of steps;
 * nothing is executed here. CompareStructures builds a Planner over both structures, and its run()
 * calls one method per kind of object, which appends to a shared plan. The call order is part of
 * the result: an index or a foreign key can rely on the columns and keys planned before it, and
 * procedure bodies on the tables and views. A step is the unit of commit, so statements that must
 * succeed or fail together go into one add() call and the rest into separate ones.
 */
#include "core/DBComparer.h"

#include <algorithm>

namespace {

// Holds references to both structures, not copies, so they must outlive the planner. One planner
// serves one run, since run() moves the plan out.
class Planner
{
public:
    Planner(const TDbStructure &master, const TDbStructure &target) : m(master), t(target) {}

    TUpdatePlan run()
    {
        named(m.domains, t.domains, QStringLiteral("domain"));
        named(m.generators, t.generators, QStringLiteral("generator"));
        exceptions();
        tables();
        indices();
        foreignKeys();
        views();
        procedures();
        triggers();
        return std::move(plan);
    }

private:
    // One statement becomes a step of its own; the overload below puts a whole list into a single
    // step.
    void add(const QString &text) { plan.steps.push_back({{text}}); }
    void add(const QStringList &statements) { plan.steps.push_back({statements}); }

    // Matches by name alone: the signature is not looked at, so an object present on both sides
    // gives neither a step nor a line in kept. `kind` is just the word put before the name there.
    void named(const std::map<QString, TDbNamed> &master, const std::map<QString, TDbNamed> &target, const QString &kind)
    {
        for (const auto &[name, object] : master) {
            if (!target.count(name))
                add(object.text);
        }
        for (const auto &[name, object] : target) {
            if (!master.count(name))
                plan.kept << kind + QLatin1Char(' ') + name;
        }
    }

    void exceptions()
    {
        // The stored text begins with CREATE, so a changed exception is turned into CREATE OR
        // ALTER by replacing those six characters and leaving the rest as the script wrote it.
        // Views and triggers below use the same method.
        for (const auto &[name, e] : m.exceptions) {
            const auto other = t.exceptions.find(name);
            if (other == t.exceptions.end())
                add(e.text);
            else if (other->second.signature != e.signature)
                add(QStringLiteral("CREATE OR ALTER") + e.text.mid(QStringLiteral("CREATE").size()));
        }
    }

    void tables()
    {
        // Follows the order of the master script rather than the alphabetical order of the map.
        // Each name in tableOrder must also be in tables, or at() throws.
        for (const QString &name : m.tableOrder) {
            const TDbTable &table = m.tables.at(name);
            const auto other = t.tables.find(name);
            if (other == t.tables.end()) {
                add(table.createText);
                // The CREATE TABLE text already holds the columns and keys, so there is nothing
                // more to compare.
                continue;
            }
            columns(table, other->second);
            for (const TDbKey &key : table.keys) {
                // A key counts as present when its kind and its columns in order agree, whatever
                // its name. UNIQUE (A, B) is thus not satisfied by UNIQUE (B, A), while a key that
                // the engine named itself is recognised.
                const bool present = std::any_of(other->second.keys.begin(), other->second.keys.end(),
                                                 [&](const TDbKey &k) { return k.primary == key.primary && k.columns == key.columns; });
                if (!present)
                    add(QStringLiteral("ALTER TABLE %1 ADD %2%3 (%4)")
                            .arg(QuoteIdentifier(name),
                                 key.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(QuoteIdentifier(key.name)),
                                 key.primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE"), quotedList(key.columns)));
            }
        }
        for (const auto &[name, table] : t.tables) {
            if (!m.tables.count(name))
                plan.kept << QStringLiteral("table ") + name;
        }
    }

    static QString quotedList(const QStringList &names)
    {
        QStringList quoted;
        for (const QString &n : names)
            quoted << QuoteIdentifier(n);
        return quoted.join(QStringLiteral(", "));
    }

    // The new column of a rebuild, until it takes the old one's name.
    static QString rebuildName(const QString &column) { return column.left(26) + QStringLiteral("$NEW"); }

    // The name is left out on purpose: the copy made by a rebuild carries its temporary name while
    // it is compared with the master's column.
    static bool sameDefinition(const TDbColumn &a, const TDbColumn &b)
    {
        return a.type == b.type && a.notNull == b.notNull && a.defaultValue == b.defaultValue;
    }

    // Brings one existing table's columns to the master. For each master column the target may
    // hold the column itself, a rebuild copy of it, both or neither, and the branches below treat
    // these cases in turn.
    void columns(const TDbTable &master, const TDbTable &target)
    {
        const QString table = QuoteIdentifier(master.name);
        QStringList takenUp;
        for (size_t i = 0; i < master.columns.size(); ++i) {
            const TDbColumn &c = master.columns[i];
            const TDbColumn *old = target.column(c.name);
            // The copy's name is the first 26 characters plus $NEW, at most 30 characters, which
            // stays within the 31 that Firebird 3 allows a name.
            const TDbColumn *pending = target.column(rebuildName(c.name));
            const QString column = QuoteIdentifier(c.name);
            // Firebird counts column positions from 1, the vector from 0.
            const int position = static_cast<int>(i) + 1;
            if (!old && pending) {
                // A rebuild stopped after the old column had gone (its values
                // were copied before): the copy takes the column's place.
                add(QStringLiteral("ALTER TABLE %1 ALTER %2 TO %3, ALTER %3 POSITION %4")
                        .arg(table, QuoteIdentifier(pending->name), column)
                        .arg(position));
                // Remembered so that the loop at the end does not report the copy as a column that
                // a user added.
                takenUp << pending->name;
                // From here the renamed copy is treated as the existing column, so differences
                // from the master that remain, such as another default, are still handled below.
                old = pending;
                pending = nullptr;
            }
            if (!old) {
                add(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, c.definition));
                continue;
            }
            // A computed column's type holds its whole COMPUTED clause, so one comparison finds a
            // changed expression as well as a plain column that became computed or the reverse.
            // Such a difference is reported in kept and not altered.
            if (c.computed || old->computed) {
                if (c.type != old->type)
                    plan.kept << QStringLiteral("computed column %1.%2 differs").arg(master.name, c.name);
                continue;
            }
            const bool blob = c.type.startsWith(QLatin1String("BLOB")) || old->type.startsWith(QLatin1String("BLOB"));
            // A change of the NOT NULL flag, or a type change with a blob on either side, needs
            // the rebuild. VARCHAR(20) to VARCHAR(50) does not and goes to ALTER TYPE below. The
            // rebuild brings the default with the master's definition, so the default is not
            // compared after it.
            if (c.notNull != old->notNull || (c.type != old->type && blob)) {
                if (pending)
                    takenUp << pending->name;
                rebuild(master, c, *old, pending, position);
                continue;
            }
            if (c.type != old->type)
                add(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3").arg(table, column, typePart(c)));
            if (c.defaultValue != old->defaultValue) {
                add(c.defaultValue.isEmpty()
                        ? QStringLiteral("ALTER TABLE %1 ALTER %2 DROP DEFAULT").arg(table, column)
                        : QStringLiteral("ALTER TABLE %1 ALTER %2 SET DEFAULT %3").arg(table, column, c.defaultValue));
            }
        }
        // A $NEW column beside a column that needed no rebuild is not in takenUp and is listed
        // here like other extra columns.
        for (const TDbColumn &c : target.columns) {
            if (!master.column(c.name) && !takenUp.contains(c.name))
                plan.kept << QStringLiteral("column %1.%2").arg(target.name, c.name);
        }
    }

    // The type part of the master's definition as written (before DEFAULT
    // and NOT NULL).
    static QString typePart(const TDbColumn &c)
    {
        // Works on the text as written: "INTEGER DEFAULT 0 NOT NULL" is cut at position 7 and
        // gives "INTEGER". The second search runs on what the first left and matters for columns
        // without a default.
        QString text = c.definition;
        const qsizetype d = text.indexOf(QLatin1String(" DEFAULT "), 0, Qt::CaseInsensitive);
        if (d >= 0)
            text.truncate(d);
        const qsizetype n = text.indexOf(QLatin1String(" NOT NULL"), 0, Qt::CaseInsensitive);
        if (n >= 0)
            text.truncate(n);
        return text.trimmed();
    }

    // Firebird 3 changes neither a blob's sub type nor a column's NOT NULL
    // flag in place: the values move into a new column of the master's
    // definition, which then takes the old one's name and place. `pending`
    // is such a new column that an interrupted rebuild added: one of the
    // master's definition is filled anew (the old column still holds every
    // value), another one goes first.
    void rebuild(const TDbTable &master, const TDbColumn &c, const TDbColumn &old, const TDbColumn *pending,
                 int position)
    {
        const QString table = QuoteIdentifier(master.name);
        const QString column = QuoteIdentifier(c.name);
        const QString temporary = QuoteIdentifier(rebuildName(c.name));
        QString value = column;
        const bool toBinary = c.type.startsWith(QLatin1String("BLOB SUB_TYPE 0")) && old.type.startsWith(QLatin1String("BLOB SUB_TYPE TEXT"));
        if (toBinary)
            // Binary blobs of text hold UTF-8.
            value = QStringLiteral("cast(cast(%1 as blob sub_type text character set utf8) as blob sub_type binary)").arg(column);
        else if (c.type != old.type)
            value = QStringLiteral("cast(%1 as %2)").arg(column, typePart(c));
        // The default fills the gaps that a NOT NULL column cannot take. An INTEGER column QTY
        // with DEFAULT 0, rebuilt from a column of another type, is filled with
        // coalesce(cast("QTY" as INTEGER), 0).
        if (c.notNull && !c.defaultValue.isEmpty())
            value = QStringLiteral("coalesce(%1, %2)").arg(value, c.defaultValue);
        // The copy may come from a run against an earlier master. Clearing the pointer makes the
        // next test add a fresh column.
        if (pending && !sameDefinition(*pending, c)) {
            add(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, temporary));
            pending = nullptr;
        }
        if (!pending)
            add(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, temporary, c.definition));
        // The old column goes in the same transaction that copies its values, so they cannot be
        // lost between the two. Within the ALTER the clauses depend on their order: DROP frees the
        // name, TO gives it to the copy, and POSITION then addresses the copy by that name.
        add(QStringList{QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, temporary, value),
                        QStringLiteral("ALTER TABLE %1 DROP %2, ALTER %3 TO %2, ALTER %2 POSITION %4")
                            .arg(table, column, temporary)
                            .arg(position)});
    }

    void indices()
    {
        for (const auto &[name, index] : m.indices) {
            const auto other = t.indices.find(name);
            // The rows are made to fit an index in the step that creates
            // it: a stop after it leaves them fitted, before it as they were.
            if (other == t.indices.end()) {
                add(index.prepare + QStringList{index.createText});
            } else if (other->second.signature != index.signature) {
                // The drop is a step of its own. If the run stops after it, the next comparison
                // finds the index missing and creates it through the branch above.
                add(QStringLiteral("DROP INDEX %1").arg(QuoteIdentifier(name)));
                add(index.prepare + QStringList{index.createText});
            }
        }
        for (const auto &[name, index] : t.indices) {
            if (!m.indices.count(name))
                plan.kept << QStringLiteral("index ") + name;
        }
    }

    void foreignKeys()
    {
        // Map order is enough here, because the tables and keys that a foreign key refers to were
        // planned earlier.
        for (const auto &[name, key] : m.foreignKeys) {
            const auto other = t.foreignKeys.find(name);
            if (other == t.foreignKeys.end()) {
                add(key.text);
            } else if (other->second.signature != key.signature) {
                add(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(QuoteIdentifier(key.table), QuoteIdentifier(name)));
                add(key.text);
            }
        }
        for (const auto &[name, key] : t.foreignKeys) {
            if (!m.foreignKeys.count(name))
                plan.kept << QStringLiteral("foreign key ") + name;
        }
    }

    void views()
    {
        // Script order is kept because a view may select from one created before it.
        for (const QString &name : m.viewOrder) {
            const TDbNamed &view = m.views.at(name);
            const auto other = t.views.find(name);
            if (other == t.views.end())
                add(view.text);
            else if (other->second.signature != view.signature)
                add(QStringLiteral("CREATE OR ALTER") + view.text.mid(QStringLiteral("CREATE").size()));
        }
        for (const auto &[name, view] : t.views) {
            if (!m.views.count(name))
                plan.kept << QStringLiteral("view ") + name;
        }
    }

    void procedures()
    {
        // The pointers lead into the master's map, which does not change while the planner works.
        std::vector<const TDbProcedure *> changed;
        for (const QString &name : m.procedureOrder) {
            const TDbProcedure &p = m.procedures.at(name);
            const auto other = t.procedures.find(name);
            if (other == t.procedures.end()) {
                add(QStringLiteral("CREATE PROCEDURE %1 %2 AS %3")
                        .arg(QuoteIdentifier(name), p.header,
                             p.selectable ? QStringLiteral("BEGIN SUSPEND; END") : QStringLiteral("BEGIN EXIT; END")));
                // The stub has the final header but an empty body, so a new procedure also needs
                // the ALTER pass. If the run stops before that pass, the stub's body differs from
                // the master's and the next comparison alters it.
                changed.push_back(&p);
            } else if (other->second.header != p.header || other->second.body != p.body) {
                changed.push_back(&p);
            }
        }
        // By now each master procedure exists in the target, at least as a stub, so a body can
        // refer to one that comes later in the script.
        for (const TDbProcedure *p : changed)
            add(QStringLiteral("ALTER PROCEDURE %1 %2 AS %3").arg(QuoteIdentifier(p->name), p->header, p->body));
        for (const auto &[name, p] : t.procedures) {
            if (!m.procedures.count(name))
                plan.kept << QStringLiteral("procedure ") + name;
        }
    }

    void triggers()
    {
        for (const QString &name : m.triggerOrder) {
            const TDbNamed &trigger = m.triggers.at(name);
            const auto other = t.triggers.find(name);
            // The rows a new or changed trigger keeps are made in the same
            // step: a stop after it leaves them whole, before it none.
            if (other == t.triggers.end())
                add(QStringList{trigger.text} + trigger.fill);
            else if (other->second.signature != trigger.signature)
                add(QStringList{QStringLiteral("CREATE OR ALTER") + trigger.text.mid(QStringLiteral("CREATE").size())} +
                    trigger.fill);
        }
        for (const auto &[name, trigger] : t.triggers) {
            if (!m.triggers.count(name))
                plan.kept << QStringLiteral("trigger ") + name;
        }
    }

    const TDbStructure &m;
    const TDbStructure &t;
    TUpdatePlan plan;
};

} // namespace

// Both structures are only read, and the returned plan owns its texts, so it may outlive them.
TUpdatePlan CompareStructures(const TDbStructure &master, const TDbStructure &target)
{
    return Planner(master, target).run();
}
