/*
 * Reads a database creation script into a TDbStructure that can be compared with another one.
 * ReadScript splits the script into statements, recognises each by its opening words and hands it
 * to a reader for that kind of object. The readers keep the statement's text for later execution
 * and derive a normalised signature, or separate column, key, header and body parts, for
 * comparison, so that spelling and layout do not count as differences. The order of statements
 * matters: rows written before the first trigger belong to the next index, and later rows to the
 * trigger last read. An error thrown by a reader comes out of ReadScript with the statement's line
 * number.
 */
#include "core/DBStructure.h"

#include "platform/fb/ScriptRunner.h"

#include <QRegularExpression>

#include <stdexcept>
#include <utility>

namespace {

// Letters are those of Unicode, not just A to Z.
bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

void skipBlanks(const QString &s, qsizetype &pos)
{
    while (pos < s.size() && s.at(pos).isSpace())
        ++pos;
}

// Reads one identifier at pos; empty when there is none.
QString readIdent(const QString &s, qsizetype &pos)
{
    // pos is left just behind the identifier, so a caller can go on reading from there.
    skipBlanks(s, pos);
    if (pos >= s.size())
        return {};
    // A quoted name keeps its letter case, and a doubled quote inside it stands for one: "a""b" is
    // read as a"b. When the closing quote is missing, the rest of the text is the name.
    if (s.at(pos) == QLatin1Char('"')) {
        QString name;
        for (++pos; pos < s.size(); ++pos) {
            if (s.at(pos) == QLatin1Char('"')) {
                if (pos + 1 < s.size() && s.at(pos + 1) == QLatin1Char('"')) {
                    name += QLatin1Char('"');
                    ++pos;
                    continue;
                }
                ++pos;
                return name;
            }
            name += s.at(pos);
        }
        return name;
    }
    const qsizetype start = pos;
    while (pos < s.size() && identChar(s.at(pos)))
        ++pos;
    // Unquoted names are folded to upper case as the engine does, so orders and ORDERS are one
    // name. If no identifier character stands at pos, the result is empty and pos stays there.
    return s.mid(start, pos - start).toUpper();
}

// The text between the parenthesis at pos and its match; pos moves past it.
QString readParens(const QString &s, qsizetype &pos)
{
    // Without an opening parenthesis the result is empty and only blanks are passed over.
    skipBlanks(s, pos);
    if (pos >= s.size() || s.at(pos) != QLatin1Char('('))
        return {};
    int depth = 0;
    // Parentheses inside literals and quoted names do not count. A doubled quote closes and
    // reopens at once, which leaves the state right.
    QChar quote;
    const qsizetype start = pos + 1;
    for (; pos < s.size(); ++pos) {
        const QChar c = s.at(pos);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            // For "(a, f(b)) x" the depth goes 1, 2, 1, 0, and the text returned is "a, f(b)" with
            // pos before " x".
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            ++pos;
            return s.mid(start, pos - 1 - start);
        }
    }
    throw std::runtime_error("unbalanced parentheses");
}

// Cuts at commas outside parentheses and quotes: "ID INTEGER, PRICE NUMERIC(15,2)" gives two
// parts, because the comma in (15,2) is met at depth 1.
QStringList splitTopLevel(const QString &s)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString current;
    for (const QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part has no comma after it. A blank remainder is dropped, so an empty list gives no
    // parts.
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

QStringList identList(const QString &s)
{
    QStringList names;
    for (const QString &part : splitTopLevel(s)) {
        // Takes the leading identifier of each part; whatever follows it in the part is ignored.
        qsizetype pos = 0;
        names << readIdent(part, pos);
    }
    return names;
}

// Upper case outside literals and quoted names, blanks collapsed.
QString canonical(const QString &text)
{
    QString out;
    QChar quote;
    for (const QChar c : text.simplified()) {
        // Inside quotes letters keep their case, since 'a' and 'A' are different values: "default
        // 'a'" becomes "DEFAULT 'a'".
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        }
        out += quote.isNull() ? c.toUpper() : c;
    }
    return out;
}

// Brings the spellings of one type to a single form, so that equal types compare equal as text.
// "blob sub_type binary" goes through "BLOB SUB_TYPE BINARY" and "BLOB SUB_TYPE 0" to "BLOB
// SUB_TYPE 0 SEGMENT SIZE 80". The comparer tests for prefixes such as "BLOB SUB_TYPE 0" and
// depends on these forms.
QString canonicalType(QString type)
{
    type = canonical(type);
    type.replace(QStringLiteral("SUB_TYPE 1 "), QStringLiteral("SUB_TYPE TEXT "));
    type.replace(QStringLiteral("SUB_TYPE BINARY"), QStringLiteral("SUB_TYPE 0"));
    if (type.startsWith(QLatin1String("BLOB")) && !type.contains(QLatin1String("SEGMENT SIZE")))
        type += QStringLiteral(" SEGMENT SIZE 80");
    // A bare BLOB has just been given its segment size, so this test has to come after that step.
    if (type == QLatin1String("BLOB SEGMENT SIZE 80"))
        type = QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80");
    type.replace(QStringLiteral("INT64"), QStringLiteral("BIGINT"));
    // NUMERIC(15, 2) and NUMERIC(15,2) are the same type.
    type.replace(QStringLiteral(", "), QStringLiteral(","));
    return type;
}

// The words go into the pattern unescaped, so pass plain words. The word boundary keeps a column
// named PRIMARY_NO from being taken for a PRIMARY KEY clause.
bool startsWithWord(const QString &text, const QString &words)
{
    return QRegularExpression(QStringLiteral("^") + words + QStringLiteral("\\b"),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// Peels the clauses off the end, so what is left is the type. "PRICE NUMERIC(15,2) DEFAULT 0 NOT
// NULL" first loses NOT NULL, then splits at DEFAULT into the value "0" and the type
// NUMERIC(15,2).
TDbColumn parseColumn(const QString &text)
{
    TDbColumn column;
    qsizetype pos = 0;
    column.name = readIdent(text, pos);
    // Kept as written, because the comparer puts it into ALTER TABLE ADD unchanged.
    column.definition = text.mid(pos).trimmed();
    QString rest = column.definition;
    // The whole clause serves as the type, so a change of the expression shows as a change of
    // type. The flag and the default keep their initial values.
    if (startsWithWord(rest, QStringLiteral("COMPUTED"))) {
        column.computed = true;
        column.type = canonical(rest);
        return column;
    }
    // [COLLATE x] at the end, then [CONSTRAINT n] NOT NULL, then DEFAULT.
    static const QRegularExpression collate(QStringLiteral("\\s+COLLATE\\s+\\S+$"), QRegularExpression::CaseInsensitiveOption);
    QString collation;
    const auto c = collate.match(rest);
    if (c.hasMatch()) {
        // Set aside so that NOT NULL stands at the end for the next pattern. It is joined to the
        // type again below, so another collation counts as another type.
        collation = c.captured(0);
        rest.chop(c.capturedLength());
    }
    // Anchored at the end, so the words NOT NULL within a default's literal are not mistaken for
    // the flag.
    static const QRegularExpression notNull(QStringLiteral("(\\s+CONSTRAINT\\s+(\"[^\"]*\"|\\S+))?\\s+NOT\\s+NULL$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto n = notNull.match(rest);
    if (n.hasMatch()) {
        column.notNull = true;
        rest.chop(n.capturedLength());
    }
    static const QRegularExpression byDefault(QStringLiteral("\\sDEFAULT\\s"), QRegularExpression::CaseInsensitiveOption);
    const auto d = byDefault.match(rest);
    if (d.hasMatch()) {
        // NOT NULL and COLLATE are gone by now, so everything behind DEFAULT is its value.
        column.defaultValue = rest.mid(d.capturedEnd()).simplified();
        rest.truncate(d.capturedStart());
    }
    column.identity = rest.contains(QLatin1String("AS IDENTITY"), Qt::CaseInsensitive);
    column.type = canonicalType(rest + collation);
    return column;
}

// Splits the parenthesised list into items and sorts them into keys and columns. The complete
// statement is kept too, since a table missing from the target is created from it.
void readTable(TDbStructure &structure, const QString &text, qsizetype pos)
{
    TDbTable table;
    table.name = readIdent(text, pos);
    table.createText = text;
    // EXTERNAL FILE 'x' comes before the column list.
    const qsizetype open = text.indexOf(QLatin1Char('('), pos);
    pos = open;
    for (const QString &item : splitTopLevel(readParens(text, pos))) {
        const bool constraint = startsWithWord(item, QStringLiteral("CONSTRAINT"));
        if (constraint || startsWithWord(item, QStringLiteral("PRIMARY")) || startsWithWord(item, QStringLiteral("UNIQUE"))) {
            TDbKey key;
            qsizetype at = 0;
            if (constraint) {
                // For "CONSTRAINT PK_T PRIMARY KEY (ID)" the name is read from position 11. The
                // text behind it then starts with PRIMARY, and the next parenthesis holds the
                // key's columns.
                at = item.indexOf(QLatin1Char(' ')) + 1;
                key.name = readIdent(item, at);
            }
            key.primary = item.mid(at).trimmed().startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive);
            at = item.indexOf(QLatin1Char('('), at);
            key.columns = identList(readParens(item, at));
            table.keys.push_back(key);
        } else {
            table.columns.push_back(parseColumn(item));
        }
    }
    // The name is noted before the table is moved into the map, which leaves the local one without
    // dependable contents.
    structure.tableOrder.push_back(table.name);
    structure.tables[table.name] = std::move(table);
}

// Takes over the rows collected in `prepare`, which must be run before this index can be created.
void readIndex(TDbStructure &structure, const QString &text, QStringList &prepare)
{
    static const QRegularExpression re(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?((ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    qsizetype pos = m.capturedEnd();
    TDbIndex index;
    index.name = readIdent(text, pos);
    skipBlanks(text, pos);
    pos += 2; // ON
    index.table = readIdent(text, pos);
    // Or an expression: COMPUTED [BY] (expression).
    static const QRegularExpression computed(QStringLiteral("\\G\\s*COMPUTED(\\s+BY)?\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // \G ties the match to pos, so COMPUTED counts only directly behind the table's name and not
    // somewhere inside the key list.
    const auto c = computed.match(text, pos);
    if (c.hasMatch())
        pos = c.capturedEnd();
    const QString parens = readParens(text, pos);
    const QString keys = c.hasMatch() ? QStringLiteral("COMPUTED ") + canonical(parens)
                                      : identList(parens).join(QLatin1Char(','));
    index.createText = text;
    const bool descending = m.captured(3).toUpper().startsWith(QLatin1String("DESC"));
    // "create unique descending index IX on T (a, b)" gives "UNIQUE DESC T(A,B)". The index's name
    // is not part of it, and an ascending index has the same signature with or without the word
    // ASC.
    index.signature = QStringLiteral("%1%2 %3(%4)")
                          .arg(m.captured(1).isEmpty() ? QString() : QStringLiteral("UNIQUE "),
                               descending ? QStringLiteral("DESC") : QString(), index.table, keys);
    // Hands the rows over and empties the caller's list in one go, so the next index does not get
    // them too.
    index.prepare = std::exchange(prepare, {});
    structure.indices[index.name] = index;
}

void readForeignKey(TDbStructure &structure, const QString &text)
{
    qsizetype pos = QStringLiteral("ALTER TABLE").size();
    TDbNamed key;
    key.table = readIdent(text, pos);
    static const QRegularExpression named(QStringLiteral("^\\s*ADD\\s+CONSTRAINT\\s+"), QRegularExpression::CaseInsensitiveOption);
    const auto m = named.match(text.mid(pos));
    if (m.hasMatch()) {
        // The match ran on the text from pos onwards, so its end is an offset to be added.
        pos += m.capturedEnd();
        key.name = readIdent(text, pos);
    }
    const qsizetype fk = text.indexOf(QLatin1String("FOREIGN"), pos, Qt::CaseInsensitive);
    key.text = text;
    // The signature holds the table and the clause from FOREIGN on, without the constraint's name.
    // The replacements below drop RESTRICT clauses and blanks around parentheses: "ORDERS FOREIGN
    // KEY (C_ID) REFERENCES CLIENTS (ID) ON DELETE RESTRICT" becomes "ORDERS FOREIGN
    // KEY(C_ID)REFERENCES CLIENTS(ID)".
    key.signature = canonical(key.table + QLatin1Char(' ') + text.mid(fk));
    key.signature.replace(QStringLiteral(" ON UPDATE RESTRICT"), QString());
    key.signature.replace(QStringLiteral(" ON DELETE RESTRICT"), QString());
    key.signature.replace(QStringLiteral(") REFERENCES"), QStringLiteral(")REFERENCES"));
    key.signature.replace(QStringLiteral(" ("), QStringLiteral("("));
    // A key without a name is filed under its signature, so the same unnamed key in another script
    // gets the same map key.
    if (key.name.isEmpty())
        key.name = key.signature;
    structure.foreignKeys[key.name] = key;
}

// Where the text after the AS that ends a header starts; -1 when there is
// none. Parameter lists and quoted names are passed over.
qsizetype bodyStart(const QString &text, qsizetype from)
{
    int depth = 0;
    QChar quote;
    // `from` must be at least 1, because the character before the current one is examined; the
    // callers start behind the object's name. An AS within parentheses, as in a cast, is met at
    // depth 1 or more and passed over.
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && text.at(i - 1).isSpace() && text.mid(i, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0 &&
                   (i + 2 == text.size() || text.at(i + 2).isSpace())) {
            return i + 2;
        }
    }
    return -1;
}

void readProcedure(TDbStructure &structure, const QString &text, qsizetype pos)
{
    const QString name = readIdent(text, pos);
    const qsizetype body = bodyStart(text, pos);
    if (body < 0)
        throw std::runtime_error("procedure without AS");
    // A procedure may come up more than once, as a CREATE and later an ALTER. The last header and
    // body win, while its place in the order stays that of its first appearance.
    TDbProcedure &procedure = structure.procedures[name];
    if (procedure.name.isEmpty()) {
        procedure.name = name;
        structure.procedureOrder.push_back(name);
    }
    // The range ends two characters before the body, which leaves out the word AS.
    procedure.header = canonical(text.mid(pos, body - 2 - pos));
    procedure.body = text.mid(body).simplified();
    // Decides which stub the comparer creates first, one with SUSPEND or one with EXIT.
    procedure.selectable = procedure.body.contains(QLatin1String("SUSPEND"), Qt::CaseInsensitive);
}

void readTrigger(TDbStructure &structure, const QString &text, qsizetype pos)
{
    TDbNamed trigger;
    trigger.name = readIdent(text, pos);
    skipBlanks(text, pos);
    pos += 3; // FOR
    trigger.table = readIdent(text, pos);
    const qsizetype body = bodyStart(text, pos);
    if (body < 0)
        throw std::runtime_error("trigger without AS");
    trigger.text = text;
    // The header is put into canonical form, but the body keeps its letter case and has just its
    // blanks collapsed. A body that differs in case alone therefore counts as changed.
    trigger.signature = trigger.table + QLatin1Char(' ') + canonical(text.mid(pos, body - 2 - pos)) + QStringLiteral(" AS ") +
                        text.mid(body).simplified();
    // ReadScript also uses the last entry to find the trigger that rows following it belong to.
    structure.triggerOrder.push_back(trigger.name);
    structure.triggers[trigger.name] = trigger;
}

// Reads objects that are compared as a whole. Once the name is read, pos stands behind it, so the
// signature covers the definition without the name. `order` is null for kinds whose script order
// is not recorded.
void readNamed(std::map<QString, TDbNamed> &into, std::vector<QString> *order, const QString &text, qsizetype pos)
{
    TDbNamed object;
    object.name = readIdent(text, pos);
    object.text = text;
    object.signature = canonical(text.mid(pos));
    if (order)
        order->push_back(object.name);
    into[object.name] = object;
}

} // namespace

// The comparison is exact, since names were folded when read. The pointer leads into `columns` and
// is valid until that vector changes; it is null when there is no such column.
const TDbColumn *TDbTable::column(const QString &name) const
{
    for (const TDbColumn &c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

QString ScriptIdentifier(const QString &text)
{
    qsizetype pos = 0;
    return readIdent(text, pos);
}

// The reverse of reading a quoted name: a"b becomes "a""b". Quoting keeps the engine from folding
// names that were stored with small letters.
QString QuoteIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Adds to what the structure already holds and does not clear it first. After an exception the
// statements read before the bad one remain in it.
void TDbStructure::ReadScript(const QString &script)
{
    // Rows written before any trigger, waiting for the index they prepare.
    QStringList prepare;
    for (const fb::ScriptStatement &statement : fb::splitScript(script)) {
        const QString text = statement.text.trimmed();
        // Used for recognition alone. The readers get the trimmed original, because literals and
        // line breaks must survive in the stored text.
        const QString words = text.simplified().toUpper();
        const auto starts = [&](const char *prefix) { return startsWithWord(words, QLatin1String(prefix)); };
        // Gives the offset behind the prefix in the original text, where words may be separated by
        // line breaks; hence the \s+ in the patterns.
        const auto after = [&](const char *prefix) {
            const auto m = QRegularExpression(QLatin1String(prefix), QRegularExpression::CaseInsensitiveOption).match(text);
            return m.capturedEnd();
        };
        const bool index = QRegularExpression(QStringLiteral("^CREATE( UNIQUE)?( (ASC|ASCENDING|DESC|DESCENDING))? INDEX\\b"))
                               .match(words)
                               .hasMatch();
        const bool rows = starts("INSERT INTO") || starts("DELETE FROM") || starts("UPDATE") || starts("MERGE INTO");
        try {
            // Rows waiting for an index may be followed by more rows or by that index and by
            // nothing else, not even a COMMIT; otherwise they could end up with an index they were
            // not meant for.
            if (!prepare.isEmpty() && !index && !rows)
                throw std::runtime_error("rows written before something that is no index");
            if (starts("COMMIT") || starts("SET") || starts("CREATE DATABASE") || starts("CONNECT")) {
                continue;
            } else if (starts("CREATE DOMAIN")) {
                readNamed(domains, nullptr, text, after("^CREATE\\s+DOMAIN\\s+"));
            } else if (starts("CREATE TABLE") || starts("CREATE GLOBAL TEMPORARY TABLE")) {
                readTable(*this, text, after("TABLE\\s+"));
            } else if (index) {
                readIndex(*this, text, prepare);
            } else if (starts("ALTER TABLE") && words.contains(QLatin1String(" FOREIGN KEY"))) {
                readForeignKey(*this, text);
            } else if (starts("CREATE GENERATOR") || starts("CREATE SEQUENCE")) {
                readNamed(generators, nullptr, text, after("^CREATE\\s+(GENERATOR|SEQUENCE)\\s+"));
            } else if (starts("CREATE VIEW")) {
                readNamed(views, &viewOrder, text, after("^CREATE\\s+VIEW\\s+"));
            } else if (starts("CREATE EXCEPTION")) {
                readNamed(exceptions, nullptr, text, after("^CREATE\\s+EXCEPTION\\s+"));
            } else if (starts("CREATE PROCEDURE") || starts("ALTER PROCEDURE")) {
                readProcedure(*this, text, after("^(CREATE|ALTER)\\s+PROCEDURE\\s+"));
            } else if (starts("CREATE TRIGGER")) {
                readTrigger(*this, text, after("^CREATE\\s+TRIGGER\\s+"));
            } else if (rows) {
                // The first trigger is the dividing line, so an index that needs its rows prepared
                // has to stand before every trigger in the script.
                if (triggerOrder.empty())
                    prepare << text;
                else
                    triggers[triggerOrder.back()].fill << text;
            } else {
                // An unknown statement stops the reading, since skipping it would give a structure
                // that lacks something the script creates.
                throw std::runtime_error("statement not understood");
            }
        } catch (const std::runtime_error &e) {
            // Adds the place to the message: the line of the statement and its first 80
            // characters.
            throw std::runtime_error(QStringLiteral("Line %1: %2: %3")
                                         .arg(statement.line)
                                         .arg(QString::fromUtf8(e.what()), text.left(80))
                                         .toStdString());
        }
    }
    // Rows at the very end of the script have no following statement to trigger the check in the
    // loop, so they are caught here.
    if (!prepare.isEmpty())
        throw std::runtime_error("Rows written before any trigger or index: " + prepare.front().left(80).toStdString());
}
