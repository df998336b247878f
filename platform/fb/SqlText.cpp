#include "platform/fb/SqlText.h"

#include "platform/fb/Error.h"

namespace fb {

namespace {

QChar closingDelimiter(QChar open)
{
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

qsizetype skipDoubled(const QString &sql, qsizetype pos, QChar quote)
{
    qsizetype i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

// Position just past the word starting at `pos`, upper-cased into `word`.
qsizetype readWord(const QString &sql, qsizetype pos, QString *word)
{
    qsizetype i = pos;
    while (i < sql.size() && isIdentifierChar(sql[i]))
        ++i;
    *word = sql.mid(pos, i - pos).toUpper();
    return i;
}

qsizetype skipBlanks(const QString &sql, qsizetype pos)
{
    for (;;) {
        while (pos < sql.size() && sql[pos].isSpace())
            ++pos;
        const qsizetype next = skipQuotedOrComment(sql, pos);
        if (next == pos || sql[pos] == QLatin1Char('\'') || sql[pos] == QLatin1Char('"'))
            return pos;
        pos = next;
    }
}

// Every run of identifier characters in the text, upper-cased, wherever it
// stands: in code, comments, literals and quoted names alike.
QStringList everyWord(const QString &sql)
{
    QStringList words;
    qsizetype i = 0;
    while (i < sql.size()) {
        if (!isIdentifierChar(sql.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < sql.size() && isIdentifierChar(sql.at(i)))
            ++i;
        words.append(sql.mid(start, i - start).toUpper());
    }
    return words;
}

// The calls GEN_ID(name, 0) and GEN_ID(name, 1) in the code of the statement
// (outside comments and literals), written exactly so: a step written any
// other way (1.0, +1, 1e0, an expression, a parameter) is not one of them.
// None when a line comment holds a lone CR, which the engine may take as the
// comment's end where this reading does not.
qsizetype idCalls(const QString &sql)
{
    enum Kind { Word, Name, Number, Other };
    struct Token
    {
        Kind kind;
        QString text;
    };
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            const QStringView part = QStringView(sql).mid(i, skipped - i);
            if (part.startsWith(u"--")) {
                for (qsizetype cr = part.indexOf(u'\r'); cr >= 0; cr = part.indexOf(u'\r', cr + 1)) {
                    if (cr + 1 >= part.size() || part.at(cr + 1) != u'\n')
                        return 0;
                }
            }
            if (c == QLatin1Char('"'))
                tokens.append({Name, part.toString()});
            else if (!part.startsWith(u"--") && !part.startsWith(u"/*"))
                tokens.append({Other, part.toString()});
            i = skipped;
            continue;
        }
        const qsizetype start = i;
        if (isIdentifierStart(c) || c.isDigit()) {
            // A number runs on through its point, exponent and digits.
            while (i < sql.size() && (isIdentifierChar(sql.at(i)) || (c.isDigit() && sql.at(i) == QLatin1Char('.'))))
                ++i;
            tokens.append({c.isDigit() ? Number : Word, sql.mid(start, i - start).toUpper()});
            continue;
        }
        tokens.append({Other, QString(c)});
        ++i;
    }
    qsizetype calls = 0;
    for (qsizetype t = 0; t + 5 < tokens.size(); ++t) {
        const Token *call = tokens.constData() + t;
        if (call[0].kind == Word && call[0].text == u"GEN_ID" && call[1].kind == Other && call[1].text == u"(" &&
            (call[2].kind == Word || call[2].kind == Name) && call[3].kind == Other && call[3].text == u"," &&
            call[4].kind == Number && (call[4].text == u"0" || call[4].text == u"1") && call[5].kind == Other &&
            call[5].text == u")")
            ++calls;
    }
    return calls;
}

} // namespace

QString persistentChange(const QString &sql, GeneratorUse use)
{
    const QStringList words = everyWord(sql);
    if (use == GeneratorUse::None) {
        for (const QString &word : words) {
            if (word == u"GEN_ID" || word == u"RDB$SET_CONTEXT")
                return word;
        }
        return words.contains(u"NEXT") && words.contains(u"VALUE") ? QStringLiteral("NEXT VALUE FOR") : QString();
    }
    for (const QString &word : words) {
        if (word == u"RDB$SET_CONTEXT" || word == u"GEN_VER")
            return word;
    }
    // Every GEN_ID the text holds must be a call that takes or reads an id.
    const qsizetype named = words.count(QStringLiteral("GEN_ID"));
    return named > 0 && idCalls(sql) != named ? QStringLiteral("GEN_ID") : QString();
}

bool isIdentifierStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('_');
}

bool isIdentifierChar(QChar c)
{
    return isIdentifierStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

qsizetype skipQuotedOrComment(const QString &sql, qsizetype pos)
{
    if (pos >= sql.size())
        return pos;
    const QChar c = sql[pos];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return skipDoubled(sql, pos, c);
    if (c == QLatin1Char('-') && pos + 1 < sql.size() && sql[pos + 1] == QLatin1Char('-')) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), pos);
        return end < 0 ? sql.size() : end + 1;
    }
    if (c == QLatin1Char('/') && pos + 1 < sql.size() && sql[pos + 1] == QLatin1Char('*')) {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), pos + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && pos + 2 < sql.size() && sql[pos + 1] == QLatin1Char('\'') &&
        (pos == 0 || !isIdentifierChar(sql[pos - 1]))) {
        const QChar close = closingDelimiter(sql[pos + 2]);
        for (qsizetype i = pos + 3; i + 1 < sql.size(); ++i) {
            if (sql[i] == close && sql[i + 1] == QLatin1Char('\''))
                return i + 2;
        }
        return sql.size();
    }
    return pos;
}

ParsedSql parseNamedParams(const QString &sql)
{
    ParsedSql parsed;

    // PSQL bodies use :name for their own variables. DDL takes no parameters
    // at all; EXECUTE BLOCK takes them only in its header, before AS.
    QString first;
    QString second;
    const qsizetype afterFirst = readWord(sql, skipBlanks(sql, 0), &first);
    readWord(sql, skipBlanks(sql, afterFirst), &second);
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER") || first == QLatin1String("RECREATE")) {
        parsed.sql = sql;
        return parsed;
    }
    const bool executeBlock = first == QLatin1String("EXECUTE") && second == QLatin1String("BLOCK");

    parsed.sql.reserve(sql.size());
    int depth = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            parsed.sql += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char('?'))
            throw Error(QStringLiteral("Use named parameters (:name) rather than '?'"), sql);
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isIdentifierStart(sql[i + 1])) {
            QString name;
            i = readWord(sql, i + 1, &name);
            parsed.params << name;
            parsed.sql += QLatin1Char('?');
            continue;
        }
        if (isIdentifierStart(c)) {
            QString word;
            const qsizetype end = readWord(sql, i, &word);
            parsed.sql += QStringView(sql).mid(i, end - i);
            i = end;
            if (executeBlock && depth == 0 && word == QLatin1String("AS")) {
                parsed.sql += QStringView(sql).mid(i);
                break;
            }
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        parsed.sql += c;
        ++i;
    }
    return parsed;
}

std::optional<QStringList> leadingWords(const QString &sql)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    auto wordChar = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'$';
    };
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < 2) {
        const QChar c = sql.at(i);
        if (blank(c)) {
            ++i;
        } else if (sql.mid(i, 2) == u"--") {
            qsizetype end = i + 2;
            while (end < n && sql.at(end) != u'\n' && sql.at(end) != u'\r')
                ++end;
            if (end < n && sql.at(end) == u'\r' && (end + 1 >= n || sql.at(end + 1) != u'\n'))
                return std::nullopt;
            i = end;
        } else if (sql.mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            if (end < 0)
                return std::nullopt;
            i = end + 2;
        } else if (wordChar(c) && !c.isDigit()) {
            const qsizetype start = i;
            while (i < n && wordChar(sql.at(i)))
                ++i;
            words.append(sql.mid(start, i - start).toUpper());
        } else {
            break;
        }
    }
    return words;
}

std::optional<UpdateParts> splitUpdate(const QString &sql)
{
    // The words and commas outside brackets, literals and comments; a
    // parameter's name is no word.
    struct Word
    {
        QString text;
        qsizetype start, end;
    };
    QList<Word> words;
    QList<qsizetype> commas;
    int depth = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isIdentifierStart(sql[i + 1])) {
            QString name;
            i = readWord(sql, i + 1, &name);
            continue;
        }
        if (isIdentifierStart(c)) {
            QString word;
            const qsizetype end = readWord(sql, i, &word);
            if (depth == 0)
                words.append({word, i, end});
            i = end;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            commas.append(i);
        ++i;
    }
    if (words.size() < 2 || words[0].text != QLatin1String("UPDATE") || words[1].text == QLatin1String("OR") ||
        skipBlanks(sql, 0) != words[0].start)
        return std::nullopt;
    qsizetype set = -1;
    qsizetype where = -1;
    for (qsizetype w = 1; w < words.size(); ++w) {
        const QString &text = words[w].text;
        if (set < 0 && text == QLatin1String("SET"))
            set = w;
        else if (set >= 0 && where < 0 && text == QLatin1String("WHERE"))
            where = w;
        else if (where >= 0 && (text == QLatin1String("PLAN") || text == QLatin1String("ORDER") ||
                                text == QLatin1String("ROWS") || text == QLatin1String("RETURNING")))
            return std::nullopt;
    }
    if (set < 0 || where < 0)
        return std::nullopt;

    UpdateParts parts;
    parts.target = sql.mid(words[0].end, words[set].start - words[0].end).trimmed();
    parts.condition = sql.mid(words[where].end).trimmed();
    if (parts.target.isEmpty() || parts.condition.isEmpty())
        return std::nullopt;
    qsizetype from = words[set].end;
    const qsizetype to = words[where].start;
    commas.append(to);
    for (const qsizetype comma : std::as_const(commas)) {
        if (comma < from || comma > to)
            continue;
        const QString assignment = sql.mid(from, comma - from);
        from = comma + 1;
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq < 0)
            return std::nullopt;
        QString column;
        const QString left = assignment.left(eq).trimmed();
        if (left.isEmpty() || !isIdentifierStart(left[0]) || readWord(left, 0, &column) != left.size())
            continue;
        const QString right = assignment.mid(eq + 1).trimmed();
        QString param;
        if (right.size() > 1 && right[0] == QLatin1Char(':') &&
            skipBlanks(right, readWord(right, 1, &param)) == right.size() && param == column)
            parts.columns.append(column);
    }
    return parts;
}

} // namespace fb
