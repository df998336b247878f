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

// Past the blank or the comment that starts at `i`: `i` itself where none
// starts there; none where the engine's reading is in doubt (a line comment
// that a lone CR may end for the engine, an unclosed comment).
std::optional<qsizetype> pastBlankOrComment(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    if (i >= n)
        return i;
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
        return i + 1;
    if (c == u'-' && next == u'-') {
        qsizetype end = i + 2;
        while (end < n && sql.at(end) != u'\n' && sql.at(end) != u'\r')
            ++end;
        if (end < n && sql.at(end) == u'\r' && (end + 1 >= n || sql.at(end + 1) != u'\n'))
            return std::nullopt;
        return end;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = sql.indexOf(u"*/", i + 2);
        if (end < 0)
            return std::nullopt;
        return end + 2;
    }
    return i;
}

// A statement's tokens as the engine reads them, blanks and comments left
// out; none where the text holds anything the single-value form never does
// (a literal, a parameter, an operator, a character outside the engine's
// identifiers) or where the reading is in doubt: a line comment that a lone
// CR may end for the engine, an unclosed comment or quoted name.
struct Token
{
    enum Kind { Word, Name, Number, Symbol } kind;
    QString text; // a word or number upper-cased, a quoted name as it is meant
};

std::optional<QList<Token>> formTokens(const QString &sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const std::optional<qsizetype> past = pastBlankOrComment(sql, i);
        if (!past)
            return std::nullopt;
        if (*past != i) {
            i = *past;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u'"') {
            QString name;
            for (++i;; ++i) {
                if (i >= n)
                    return std::nullopt;
                if (sql.at(i) == u'"') {
                    if (i + 1 < n && sql.at(i + 1) == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql.at(i);
            }
            tokens.append({Token::Name, name});
        } else if (isIdentifierChar(c) && c != u'$') {
            // A number runs on through letters too (1E0 is none of the form's).
            const qsizetype start = i;
            while (i < n && isIdentifierChar(sql.at(i)))
                ++i;
            tokens.append({c.isDigit() ? Token::Number : Token::Word, sql.mid(start, i - start).toUpper()});
        } else if (c == u'(' || c == u')' || c == u',') {
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// True for the one way a script may take a new number from a generator, or
// read one: the generator's next value (or its current one) as the single
// value of a query on RDB$DATABASE, which has one row:
//   SELECT NEXT VALUE FOR g [[AS] alias] FROM RDB$DATABASE [[AS] alias]
//   SELECT GEN_ID(g, 1 | 0) [[AS] alias] FROM RDB$DATABASE [[AS] alias]
// in any letter case, with blanks and comments anywhere between the tokens
// and names quoted or not.
bool singleValueQuery(const QString &sql)
{
    const std::optional<QList<Token>> tokens = formTokens(sql);
    if (!tokens)
        return false;
    qsizetype at = 0;
    const auto word = [&](QStringView text) {
        if (at < tokens->size() && tokens->at(at).kind == Token::Word && tokens->at(at).text == text) {
            ++at;
            return true;
        }
        return false;
    };
    const auto symbol = [&](QStringView text) {
        if (at < tokens->size() && tokens->at(at).kind == Token::Symbol && tokens->at(at).text == text) {
            ++at;
            return true;
        }
        return false;
    };
    const auto name = [&] {
        if (at < tokens->size() && (tokens->at(at).kind == Token::Word || tokens->at(at).kind == Token::Name)) {
            ++at;
            return true;
        }
        return false;
    };
    // An alias: a name after AS, or a name that is not the keyword `stop`.
    const auto alias = [&](QStringView stop) {
        if (word(u"AS"))
            return name();
        if (at < tokens->size() && !(tokens->at(at).kind == Token::Word && tokens->at(at).text == stop))
            return name();
        return true;
    };
    if (!word(u"SELECT"))
        return false;
    if (word(u"NEXT")) {
        if (!word(u"VALUE") || !word(u"FOR") || !name())
            return false;
    } else if (word(u"GEN_ID")) {
        if (!symbol(u"(") || !name() || !symbol(u","))
            return false;
        if (at >= tokens->size() || tokens->at(at).kind != Token::Number ||
            (tokens->at(at).text != u"1" && tokens->at(at).text != u"0"))
            return false;
        ++at;
        if (!symbol(u")"))
            return false;
    } else {
        return false;
    }
    if (!alias(u"FROM") || !word(u"FROM"))
        return false;
    // A word is upper-cased, a quoted name must be spelt so.
    if (at >= tokens->size() || tokens->at(at).text != u"RDB$DATABASE")
        return false;
    ++at;
    return alias(QStringView()) && at == tokens->size();
}

} // namespace

QString persistentChange(const QString &sql, GeneratorUse use)
{
    const QStringList words = everyWord(sql);
    for (const QString &word : words) {
        if (word == u"RDB$SET_CONTEXT" || (use == GeneratorUse::SingleId && word == u"GEN_VER"))
            return word;
    }
    const QString generator = words.contains(u"GEN_ID")                               ? QStringLiteral("GEN_ID")
                              : words.contains(u"NEXT") && words.contains(u"VALUE") ? QStringLiteral("NEXT VALUE FOR")
                                                                                     : QString();
    if (generator.isEmpty() || (use == GeneratorUse::SingleId && singleValueQuery(sql)))
        return {};
    return generator;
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
    auto wordChar = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'$';
    };
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < 2) {
        const std::optional<qsizetype> past = pastBlankOrComment(sql, i);
        if (!past)
            return std::nullopt;
        if (*past != i) {
            i = *past;
            continue;
        }
        const QChar c = sql.at(i);
        if (wordChar(c) && !c.isDigit()) {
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
