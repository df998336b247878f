/*
 * Runs the scripts stored in spr_events for an event of an order and converts their bodies between
 * stored bytes and text. A run reads the active scripts of the event's vid, gives each a host
 * bound to the caller's transaction and the ids of the order and its row, then compiles and
 * executes them in turn. Scripts reach the program through the caller's hooks, which can also
 * supply the workers. The body functions are used in pairs: the coding found while reading goes
 * back in when writing, so an edit keeps the stored form.
 */
#include "orders/EventScripts.h"

#include "core/Consts.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptWorker.h"
#include "platform/text/Cp1251.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace {

const QString kRefreshRu = QStringLiteral("ОбновитьСодержимоеСчета");
const QString kRefreshEn = QStringLiteral("RefreshCurrentDoc");

struct EventRow
{
    QString name;
    QString body;
};

// The rows are read to the end before any script runs, so a script that changes spr_events does
// not alter the list being run. The idx column sets the order of execution.
QList<EventRow> activeScripts(fb::Transaction &transaction, int vid)
{
    fb::Query q(transaction, QStringLiteral("select * from spr_events where vid = :vid and is_act = 'T' order by idx"));
    q.setParam(QStringLiteral("vid"), vid);
    q.execute();
    QList<EventRow> rows;
    while (q.next())
        rows.append({q.value(QStringLiteral("NAME")).toString(), EventBodyText(q.value(QStringLiteral("BODY")))});
    return rows;
}

} // namespace

int EventScriptTimeLimit()
{
    // A zero or negative constant falls back to 10 seconds, so the setting cannot switch the limit
    // off.
    const int seconds = GetRegConstInt(QStringLiteral("SCRIPT_TIME_LIMIT"), 10);
    return seconds > 0 ? seconds : 10;
}

QString EventScriptErrorText(const ScriptError &error, const QString &scriptName)
{
    switch (error.kind()) {
    case ScriptError::Interrupted:
        return msgFormat(MsgId::EventScriptTimeLimit, scriptName, EventScriptTimeLimit());
    case ScriptError::Crashed:
        return msgFormat(MsgId::EventScriptCrashed, scriptName, error.message());
    case ScriptError::OutOfMemory:
        // The shift turns bytes into whole mebibytes for the message: 67108864 >> 20 is 64.
        return msgFormat(MsgId::EventScriptMemoryLimit, scriptName, static_cast<int>(ScriptHost::kDefaultMemoryLimit >> 20));
    case ScriptError::Syntax:
    case ScriptError::Runtime:
        break;
    }
    return error.message();
}

void PrepareEventScript(ScriptHost &host, fb::Transaction &transaction, int idDocAcc, int idStr)
{
    host.setVariable(QStringLiteral("id_doc_acc"), idDocAcc);
    host.setVariable(QStringLiteral("id_str"), idStr);
    host.setTexts({[](const QString &statement) { return msgFormat(MsgId::ScriptStatementRefused, statement); },
                   [](int limit) { return msgFormat(MsgId::ScriptTooManyOpen, limit); },
                   [](int limit) { return msgFormat(MsgId::ScriptTooManyIds, limit); }});
    host.setDatabase(transaction);
    host.setTimeLimit(std::chrono::seconds(EventScriptTimeLimit()));
}

// When the hooks supply no workers, they are created in the caller's `own` on first use and reused
// after that. The returned reference may point into `own`, so `own` must outlive each host built
// on it.
TScriptWorkers &EventScriptWorkers(const TEventScriptHooks &events, std::optional<TScriptWorkers> &own)
{
    if (events.Workers)
        return events.Workers();
    return own ? *own : own.emplace();
}

void RegisterEventScriptProcs(ScriptHost &host, const TEventScriptHooks &events)
{
    // The lambda holds the hooks by reference, so `events` must live as long as the host can call
    // the procedure.
    const auto call = [&events](const QString &methodName) { EventScriptCallMethod(events, methodName); };
    host.addProcedure(kRefreshRu, QStringLiteral("Счета"), QStringLiteral("Обновляет содержимое текущего счета"), call);
    host.addProcedure(kRefreshEn, QStringLiteral("Accounts"), QStringLiteral("Refresh current account"), call);
}

void EventScriptCallMethod(const TEventScriptHooks &events, const QString &methodName)
{
    // Both sides are upper-cased, so the name matches in any case. An unknown name or an unset
    // hook does nothing.
    const QString name = methodName.toUpper();
    if ((name == kRefreshRu.toUpper() || name == kRefreshEn.toUpper()) && events.RefreshAccCnt)
        events.RefreshAccCnt();
}

namespace {

void runScripts(const QList<EventRow> &scripts, fb::Transaction &transaction, const TEventScriptHooks &events,
                TScriptWorkers &workers, int idDocAcc, int idStr)
{
    // Every script gets an engine of its own, compiled afresh: nothing of
    // one script or run survives into the next.
    for (const EventRow &row : scripts) {
        ScriptHost host(workers);
        PrepareEventScript(host, transaction, idDocAcc, idStr);
        RegisterEventScriptProcs(host, events);
        // A true result means the compilation failed. That script is logged, shown and skipped,
        // and the following ones still run; an error during execution instead leaves the loop and
        // stops the rest.
        if (host.compile(row.body, row.name)) {
            const QString text = msg(MsgId::EventScriptFailed) + row.name;
            WriteLogCode(QLatin1Char('E'), text);
            ShowMessage(text);
            continue;
        }
        try {
            host.run();
        } catch (const ScriptError &e) {
            // Errors of the script itself go up unchanged. For a time limit, crash or memory limit
            // the raw message goes to the log, and the caller gets the same kind with wording that
            // names the script.
            if (e.kind() == ScriptError::Syntax || e.kind() == ScriptError::Runtime)
                throw;
            WriteLogCode(QLatin1Char('E'), row.name + QStringLiteral(": ") + e.message());
            throw ScriptError(e.kind(), EventScriptErrorText(e, row.name));
        }
    }
}

} // namespace

void RunEventScripts(fb::Transaction &transaction, const TEventScriptHooks &events, int vid, int idDocAcc, int idStr)
{
    // A vid that is a multiple of 100 runs nothing: 300 returns here, 301 goes on.
    if (vid % 100 == 0)
        return;
    std::optional<TScriptWorkers> own;
    runScripts(activeScripts(transaction, vid), transaction, events, EventScriptWorkers(events, own), idDocAcc, idStr);
}

void RunEventsAfterIzdSave(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc,
                           const QList<int> &idStrs)
{
    // The scripts are read once for the whole list, and all of them run for one row before the
    // next row starts: two scripts and three rows make six runs.
    const QList<EventRow> scripts = activeScripts(transaction, EventVidAfterIzdSave);
    std::optional<TScriptWorkers> own;
    TScriptWorkers &workers = EventScriptWorkers(events, own);
    for (int idStr : idStrs)
        runScripts(scripts, transaction, events, workers, idDocAcc, idStr);
}

void RunEventsAfterIzdSave(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc, int idStr)
{
    RunEventScripts(transaction, events, EventVidAfterIzdSave, idDocAcc, idStr);
}

void RunEventsAksNaborAdd(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc, int idStr)
{
    RunEventScripts(transaction, events, EventVidAksNaborAdd, idDocAcc, idStr);
}

void RunEventsBeforeAccSum(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc)
{
    // This event concerns the whole order, so scripts see id_str as 0.
    RunEventScripts(transaction, events, EventVidBeforeAccSum, idDocAcc, 0);
}

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
constexpr char16_t kBom = 0xFEFF;

// UTF-8 to the last byte: every sequence whole and well formed, none cut
// short at the end (a decoder would wait for its rest and drop it). The
// text keeps a byte order mark as U+FEFF.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // Without this flag the decoder would drop a leading mark, and the comparison with the
    // original bytes below would fail for marked text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

} // namespace

// Bytes that are not whole UTF-8 are read as Windows-1251: CF F0 is malformed UTF-8 and becomes
// "Пр". A value that is not a byte array is taken as text and reported as Utf8.
QString EventBodyText(const QVariant &body, TEventBodyCoding *coding)
{
    TEventBodyCoding found = TEventBodyCoding::Utf8;
    QString text;
    if (body.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = body.toByteArray();
        if (std::optional<QString> utf8 = utf8Text(bytes)) {
            text = std::move(*utf8);
        } else {
            found = TEventBodyCoding::Cp1251;
            const bool marked = bytes.startsWith(kUtf8Bom);
            // The three mark bytes are cut off first, since Windows-1251 would turn them into the
            // letters "п»ї". The mark returns as U+FEFF, which EventBodyBytes looks for.
            text = cp1251::decode(QByteArrayView(bytes).sliced(marked ? kUtf8Bom.size() : 0));
            if (marked)
                text.prepend(QChar(kBom));
        }
    } else {
        text = body.toString();
    }
    if (coding)
        *coding = found;
    return text;
}

QByteArray EventBodyBytes(const QString &text, TEventBodyCoding coding)
{
    if (coding == TEventBodyCoding::Cp1251) {
        const bool marked = text.startsWith(QChar(kBom));
        bool complete = true;
        const QByteArray bytes = cp1251::encode(QStringView(text).mid(marked ? 1 : 0), &complete);
        // If an edit brought in a character Windows-1251 lacks, the whole text is written as UTF-8
        // instead, so nothing is lost; the next reading detects the new coding by itself.
        if (complete)
            return marked ? kUtf8Bom + bytes : bytes;
    }
    return text.toUtf8();
}

QString EventBodyFromEditor(const QString &stored, const QString &edited)
{
    QString lines = stored;
    // The pairs must go first, or "a\r\nb" would become two line breaks instead of one.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An unedited text returns exactly as stored, mixed line ends included.
    if (lines == edited)
        return stored;
    // Text that already has a carriage return is left alone, because the replacement below would
    // turn "\r\n" into "\r\r\n".
    if (!stored.contains(QStringLiteral("\r\n")) || edited.contains(QLatin1Char('\r')))
        return edited;
    QString withCrLf = edited;
    return withCrLf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
