#include "orders/IzdScript.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/IzdDocument.h"
#include "model/IzdPicture.h"
#include "model/IzdSplit.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "model/StvInsert.h"
#include "orders/AccIzd.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/SaveIzdSpec.h"
#include "platform/fb/Query.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

enum class Command { SetSystem, CreateNewIzd, Split, InsStv };

struct ParsedLine
{
    Command command;
    QList<int> numbers;
    QString params; // InsStv's parameter text
    bool flag = false;
    int lineNo = 0;
};

// The arguments: the text between the first "(" and the first ")", trimmed
// and cut at each ","; once an argument is taken the single quotes of the
// rest go, so only the first argument keeps its quotes.
QStringList scriptArguments(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype close = line.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close < open)
        return {};
    QString rest = line.mid(open + 1, close - open - 1).trimmed();
    QStringList out;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        out << (comma < 0 ? rest : rest.left(comma));
        rest = comma < 0 ? QString() : rest.mid(comma + 1);
        rest.remove(QLatin1Char('\''));
    }
    return out;
}

// A whole number: leading blanks, a sign, digits, within 32 bits.
int scriptNumber(int lineNo, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const QString digits = text.mid(i);
    bool ok = !digits.isEmpty() && !digits.back().isSpace() && digits.front() != QLatin1Char('+');
    const qlonglong value = ok ? digits.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw IzdScriptError(lineNo, msgFormat(MsgId::IzdScriptBadNumber, lineNo, text));
    return int(value);
}

bool startsWith(const QString &line, QLatin1StringView word)
{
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
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const int lineNo = int(n + 1);
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const Kind &k) { return startsWith(line, k.word); });
        if (kind == std::end(kinds))
            continue;
        const QStringList args = scriptArguments(line);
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
        if (TQXZapoln *z = findZapoln(izd, a[4], a[5])) {
            SplitZapolnByImpost(z, 0, izd.color.id_color, a[0], a[1], a[2], a[3]);
            izd.Recalc(false);
        }
        break;
    case Command::InsStv:
        // A sash that could not be laid leaves the last contour as it is.
        if (TQXZapoln *z = findZapoln(izd, a[0], a[1]); z && InsertStvInZapoln(z)) {
            izd.Recalc(false);
            SetKonturStvFurn(izd.konturs.back().get(), a[2], a[3], line.params, a[4], line.flag);
            izd.Recalc(false);
        }
        break;
    }
}

void recalcTwice(TQXIzd &izd)
{
    izd.Recalc(false);
    izd.Recalc(false);
}

// The product's picture; a picture that cannot be made is logged and the
// line keeps none.
QByteArray productPicture(TQXIzd &izd)
{
    QString error;
    const double textHeight = IzdPictureTextHeight(izd, PictureTextPercent(Settings().RAZMER_WMF));
    const QByteArray picture = MakeIzdPicture(izd, Settings().CAD_RAZMER, textHeight, &error);
    if (picture.isEmpty())
        WriteLog(error);
    return picture;
}

// The product's values that the line takes from it.
void bindProduct(fb::Query &q, fb::Transaction &transaction, const TQXIzd &izd, const QByteArray &document,
                 const QByteArray &picture)
{
    q.setParam(QStringLiteral("scheme"), picture.isEmpty() ? QVariant() : QVariant(picture));
    q.setParam(QStringLiteral("id_sys"), izd.sys.id_sys);
    q.setParam(QStringLiteral("id_color"), izd.color.id_color);
    q.setParam(QStringLiteral("id_mont"), izd.mont.id_mont);
    q.setParam(QStringLiteral("params"), izd.params.join(QLatin1Char('\n')));
    q.setParam(QStringLiteral("scheme2"), document);
    q.setParam(QStringLiteral("perimetr"), izd.perimeter / 1000);
    q.setParam(QStringLiteral("f_sqrt"), izd.area / 1000 / 1000);
    q.setParam(QStringLiteral("w"), RoundDec(1, izd.maxX - izd.minX));
    q.setParam(QStringLiteral("h"), RoundDec(1, izd.maxY - izd.minY));
    q.setParam(QStringLiteral("id_diff"), GetIzdIdDiff(transaction, 0, izd));
}

const QString UpdateProduct = QStringLiteral(
    "id_sys = :id_sys, id_color = :id_color, id_mont = :id_mont, params = :params, scheme2 = :scheme2, scheme = :scheme, "
    "spec_is_manual = 'F', perimetr = :perimetr, f_sqrt = :f_sqrt, w = :w, h = :h, id_diff = :id_diff");

} // namespace

IzdScriptError::IzdScriptError(int line, const QString &text)
    : std::runtime_error(text.toStdString()), line(line), text(text)
{
}

void RunIzdScript(TQXIzd &izd, const QString &script, std::chrono::steady_clock::time_point deadline)
{
    for (const ParsedLine &line : parseScript(script)) {
        if (std::chrono::steady_clock::now() > deadline)
            throw IzdScriptError(line.lineNo, msgFormat(MsgId::IzdScriptTimeLimit, line.lineNo));
        runLine(izd, line);
    }
}

int StoreIzdByScript(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                     int idStr, const QString &script)
{
    TQXIzd izd(engine);
    RunIzdScript(izd, script);
    recalcTwice(izd);
    const QByteArray picture = productPicture(izd);
    const QByteArray document = SaveIzdDocument(izd);
    if (const QString refusal = IzdDocumentSaveRefusal(document); !refusal.isEmpty())
        throw IzdScriptError(0, refusal);

    TUnitOfWork unit(transaction);
    int kol = 1;
    bool replacing = false;
    if (idStr == 0) {
        idStr = NextGenId(transaction, Generator::GEN_ID_STR);
    } else {
        fb::Query q(transaction, QStringLiteral("select kol from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
        if (q.next()) {
            replacing = true;
            kol = q.isNull(0) ? 1 : q.value(0).toInt();
        }
    }
    // A replaced line keeps its number, name, comment and count.
    fb::Query write(transaction,
                    replacing
                        ? QStringLiteral("update doc_acc_cnt set typ_izd = 0, is_manual = 'F', ") +
                              UpdateProduct + QStringLiteral(" where id_doc = :id_doc and id_str = :id_str")
                        : QStringLiteral(
                              "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, is_manual, kol, kurs, id_sys, "
                              "id_color, id_mont, params, scheme2, scheme, spec_is_manual, perimetr, f_sqrt, w, h, id_diff) "
                              "values (:id_doc, :id_str, (select coalesce(max(ordno), 0) + 1 from doc_acc_cnt where "
                              "id_doc = :id_doc), 0, 'F', 1, :kurs, :id_sys, :id_color, :id_mont, :params, :scheme2, "
                              ":scheme, 'F', :perimetr, :f_sqrt, :w, :h, :id_diff)"));
    bindProduct(write, transaction, izd, document, picture);
    write.setParam(QStringLiteral("id_doc"), idDoc);
    write.setParam(QStringLiteral("id_str"), idStr);
    if (!replacing)
        write.setParam(QStringLiteral("kurs"), GetAccKurs(transaction, idDoc));
    write.execute();
    SaveIzdSpecToAcc(transaction, izd, idDoc, kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
    return idStr;
}

bool CreateIzdByScript(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc, int idStr,
                       const QString &script)
{
    if (!CanEditAcc(data.IBTransaction1, idDoc, data.Rights, data.UserName))
        return false;
    const TAccLock lock(data, idDoc);
    if (!lock.locked())
        return false;
    try {
        StoreIzdByScript(data.IBTransaction1, events, engine, idDoc, idStr, script);
        return true;
    } catch (const IzdScriptError &e) {
        ShowError(e.text);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    return false;
}

int RecalcAccIzd(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                 int idStr)
{
    WriteLog(msg(MsgId::RecalcProductLog) + QString::number(idDoc) + u':' + QString::number(idStr));
    fb::Query line(transaction, QStringLiteral("select kol, scheme2, spec_is_manual from doc_acc_cnt "
                                               "where id_doc = :id_doc and id_str = :id_str"));
    line.setParam(QStringLiteral("id_doc"), idDoc);
    line.setParam(QStringLiteral("id_str"), idStr);
    line.execute();
    if (!line.next()) {
        WriteLog(msgFormat(MsgId::RecalcProductNotFound, idDoc, idStr));
        return RecalcIzdFailed;
    }
    const int kol = line.isNull(0) ? 0 : line.value(0).toInt();
    const QByteArray document = line.value(1).toByteArray();
    if (line.value(2).toString().trimmed() == QLatin1String("T")) {
        WriteLog(msgFormat(MsgId::RecalcProductManualSpec, idDoc, idStr));
        return RecalcIzdManualSpec;
    }
    QString why;
    const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, engine, why);
    if (!izd) {
        WriteLog(why);
        return RecalcIzdFailed;
    }
    if (TQXSpr_Sys sys; !GetSprSysById(izd->sys.id_sys, sys)) {
        WriteLog(msgFormat(MsgId::RecalcSystemGone, izd->sys.id_sys));
        return RecalcIzdSystemGone;
    }
    izd->UpdateParamList();
    if (std::any_of(izd->params.cbegin(), izd->params.cend(), [](const QString &p) {
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            return eq < 0 || p.mid(eq + 1).isEmpty();
        }))
        return RecalcIzdFailed;
    recalcTwice(*izd);
    const QByteArray picture = productPicture(*izd);
    const QByteArray stored = SaveIzdDocument(*izd);
    if (const QString refusal = IzdDocumentSaveRefusal(stored); !refusal.isEmpty()) {
        WriteLog(refusal);
        return RecalcIzdFailed;
    }

    TUnitOfWork unit(transaction);
    fb::Query update(transaction, QStringLiteral("update doc_acc_cnt set ") + UpdateProduct +
                                      QStringLiteral(" where id_doc = :id_doc and id_str = :id_str"));
    bindProduct(update, transaction, *izd, stored, picture);
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.setParam(QStringLiteral("id_str"), idStr);
    update.execute();
    SaveIzdSpecToAcc(transaction, *izd, idDoc, kol, idStr);
    RecalcAccLine(transaction, events, idDoc, idStr);
    unit.Commit();
    return RecalcIzdDone;
}

int RecalcAccIzds(fb::Transaction &transaction, const TEventScriptHooks &events, TSpecEngine *engine, int idDoc,
                  QList<int> *manual)
{
    QList<int> ids;
    {
        fb::Query q(transaction, QStringLiteral("select id_str from doc_acc_cnt where id_doc = :id_doc"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.execute();
        while (q.next())
            ids << q.value(0).toInt();
    }
    for (const int idStr : ids) {
        int result = RecalcIzdFailed;
        try {
            result = RecalcAccIzd(transaction, events, engine, idDoc, idStr);
        } catch (const std::exception &e) {
            WriteLog(QString::fromUtf8(e.what()));
        }
        if (result == RecalcIzdManualSpec && manual)
            *manual << idStr;
    }
    return 0;
}
