/*
 * Runs a small line-based script that builds a product: it picks a system, creates a rectangle,
 * splits fillings and inserts sashes. The whole script is parsed before the first command runs, so
 * a malformed line throws while the product is still untouched. The commands then run in script
 * order on the same product, each one finding its contour and filling by index in what the earlier
 * lines left. An error raised while running does not undo the lines already carried out.
 */
#include "model/IzdScriptRun.h"

#include "core/Messages.h"
#include "model/IzdSplit.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "model/StvInsert.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

enum class Command { SetSystem, CreateNewIzd, Split, InsStv };

struct ParsedLine
{
    Command command;
    // The whole-number arguments in script order. InsStv's fifth and seventh arguments go to
    // params and flag instead, so its sixth argument is numbers[4].
    QList<int> numbers;
    QString params; // InsStv's parameter text
    bool flag = false;
    int lineNo = 0;
};

// The arguments, at most `count` of them: the text between the first "("
// and the first ")", trimmed and cut at each ","; once an argument is taken
// the single quotes of the rest go, so only the first argument keeps its
// quotes. A "," at the end gives no argument after it. Read in one pass:
// a line from elsewhere may hold a million commas.
QStringList scriptArguments(const QString &line, int count)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = line.indexOf(QLatin1Char(')'));
    // An empty list makes the caller report too few arguments for the line.
    if (open < 0 || close < 0 || close < open)
        return {};
    const QStringView rest = QStringView(line).mid(open + 1, close - open - 1).trimmed();
    QStringList out;
    if (rest.isEmpty() || count <= 0)
        return out;
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    out << (comma < 0 ? rest : rest.left(comma)).toString();
    // Past the first argument the quotes are gone: the rest is cut at each
    // "," of the text without them.
    QString arg;
    // Reading stops once count arguments are taken, so surplus ones are ignored. An empty argument
    // between two commas is kept as an empty text, which scriptNumber then refuses where a number
    // is due.
    for (qsizetype i = comma < 0 ? rest.size() : comma + 1; i < rest.size() && out.size() < count; ++i) {
        const QChar c = rest[i];
        if (c == QLatin1Char(',')) {
            out << arg;
            arg.clear();
        } else if (c != QLatin1Char('\'')) {
            arg += c;
        }
    }
    if (!arg.isEmpty() && out.size() < count)
        out << arg;
    return out;
}

// A whole number: leading blanks, a sign, digits, within 32 bits.
int scriptNumber(int lineNo, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const QString digits = text.mid(i);
    // Blanks in front are allowed, but a blank at the end or a plus sign is refused: " -12" gives
    // -12, while "12 " and "+12" throw.
    bool ok = !digits.isEmpty() && !digits.back().isSpace() && digits.front() != QLatin1Char('+');
    // Parsing in 64 bits lets the range check below see a value such as 3000000000 before it is
    // narrowed to int.
    const qlonglong value = ok ? digits.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw IzdScriptError(lineNo, msgFormat(MsgId::IzdScriptBadNumber, lineNo, text));
    return int(value);
}

bool startsWith(const QString &line, QLatin1StringView word)
{
    // Only the beginning of the line is compared, in any letter case. A line with a blank before
    // the command word does not match.
    return line.size() >= word.size() && line.left(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

std::vector<ParsedLine> parseScript(const QString &script)
{
    struct Kind
    {
        QLatin1StringView word;
        Command command;
        int count;
    };
    static const Kind kinds[] = {{QLatin1StringView("SetSystem"), Command::SetSystem, 1},
                                 {QLatin1StringView("CreateNewIzd"), Command::CreateNewIzd, 2},
                                 {QLatin1StringView("Split"), Command::Split, 6},
                                 {QLatin1StringView("InsStv"), Command::InsStv, 7}};
    std::vector<ParsedLine> out;
    // The pair \r\n comes first in the pattern so that it counts as one line end; otherwise the
    // reported line numbers would double.
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const int lineNo = int(n + 1);
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const Kind &k) { return startsWith(line, k.word); });
        // Lines that begin with no command word are skipped without an error, yet they still count
        // in the line numbers.
        if (kind == std::end(kinds))
            continue;
        const QStringList args = scriptArguments(line, kind->count);
        if (args.size() < kind->count)
            throw IzdScriptError(lineNo, msgFormat(MsgId::IzdScriptFewArguments, lineNo, QString(kind->word)));
        ParsedLine parsed{kind->command, {}, {}, false, lineNo};
        for (int i = 0; i < kind->count; ++i) {
            if (kind->command == Command::InsStv && i == 4)
                parsed.params = args[i];
            else if (kind->command == Command::InsStv && i == 6)
                parsed.flag = args[i].compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0;
            else
                parsed.numbers << scriptNumber(lineNo, args[i]);
        }
        out.push_back(std::move(parsed));
    }
    return out;
}

TQXZapoln *findZapoln(const TQXIzd &izd, int kontur, int zapoln)
{
    // Indexes start at 0. One out of range gives null, and runLine then passes over the command
    // without an error.
    if (kontur < 0 || kontur >= int(izd.konturs.size()))
        return nullptr;
    const TQXKontur &k = *izd.konturs[size_t(kontur)];
    if (zapoln < 0 || zapoln >= int(k.zapolns.size()))
        return nullptr;
    return k.zapolns[size_t(zapoln)].get();
}

void setSystem(TQXIzd &izd, int idSys)
{
    izd.sys = GetSprSysById(idSys);
    // The reference is to the product's own copy, so the material pointers below stay valid
    // throughout the function.
    const TQXSpr_Sys &s = izd.sys;
    const TQXSpr_Mat *rama[4] = {&s.rama1, &s.rama2, &s.rama3, &s.rama4};
    const TQXSpr_Mat *stv[4] = {&s.stv1, &s.stv2, &s.stv3, &s.stv4};
    for (int i = 0; i < 4; ++i) {
        izd.mat_rama[i] = *rama[i];
        izd.mat_stv[i] = *stv[i];
    }
    izd.mat_imp = s.imp;
    izd.color = GetSprColorById(s.id_color);
    izd.zapoln = s.zapoln;
    izd.vst = {};
    izd.mont = {};
    // The old parameters go first, so that none set under the previous system remains beside the
    // new name=value entries.
    izd.params.clear();
    for (const TQXSpr_Sys_Params &p : s.params)
        izd.AddParam(p.param_name.name + u'=' + p.param_value.fvalue);
}

void runLine(TQXIzd &izd, const ParsedLine &line)
{
    const QList<int> &a = line.numbers;
    switch (line.command) {
    case Command::SetSystem:
        setSystem(izd, a[0]);
        break;
    case Command::CreateNewIzd:
        izd.MakeRectangle(a[0], a[1]);
        break;
    case Command::Split:
        // The last two numbers name the contour and the filling; the first four go to the split.
        // The product's colour is used, so a SetSystem line has to come before the Split it should
        // affect.
        if (TQXZapoln *z = findZapoln(izd, a[4], a[5])) {
            SplitZapolnByImpost(z, 0, izd.color.id_color, a[0], a[1], a[2], a[3]);
            izd.Recalc(false);
        }
        break;
    case Command::InsStv:
        // A sash that could not be laid leaves the last contour as it is.
        if (TQXZapoln *z = findZapoln(izd, a[0], a[1]); z && InsertStvInZapoln(z)) {
            // The new sash is recalculated before its settings are applied, and again afterwards
            // so that the product reflects them. Passing false also rebuilds the specification
            // rows. The sash is reached as the last contour, so nothing may append another one in
            // between.
            izd.Recalc(false);
            SetKonturStvFurn(izd.konturs.back().get(), a[2], a[3], line.params, a[4], line.flag);
            izd.Recalc(false);
        }
        break;
    }
}

} // namespace

// The base class keeps a UTF-8 copy for what(), while the member keeps the QString for callers
// that show it.
IzdScriptError::IzdScriptError(int line, const QString &text)
    : std::runtime_error(text.toStdString()), line(line), text(text)
{
}

void RunIzdScript(TQXIzd &izd, const QString &script, std::chrono::steady_clock::time_point deadline)
{
    for (const ParsedLine &line : parseScript(script)) {
        // The deadline is checked only between commands: a command already running is not
        // interrupted, and parsing is not timed.
        if (std::chrono::steady_clock::now() > deadline)
            throw IzdScriptError(line.lineNo, msgFormat(MsgId::IzdScriptTimeLimit, line.lineNo));
        runLine(izd, line);
    }
}
