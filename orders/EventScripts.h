#pragma once

#include "core/HookTable.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class ScriptError;
class ScriptHost;
class TScriptWorkers;

namespace fb {
class Transaction;
}

// User scripts (table SPR_EVENTS) that run at fixed moments of the order
// code. A kind (VID) that is a multiple of 100 is a group that only files
// scripts and never runs; the others are the moments.
enum TEventVid {
    EventVidIzdGroup = 100,
    EventVidAfterIzdSave = 101, // first step of the line-price recalculation
    EventVidAksGroup = 200,
    EventVidAksNaborAdd = 201, // last step of adding an accessory set, also when refused
    EventVidAccGroup = 300,
    EventVidBeforeAccSum = 301, // first step of the order-total recalculation
};

// What the scripts need of higher layers. The program fills one table with
// its main window's steps and hands it to every path that runs scripts; a
// path with no window to refresh passes an empty one, and the refresh then
// does nothing.
struct TEventScriptHooks
{
    // Reopens the current order's lines and goes back to the current line.
    std::function<void()> RefreshAccCnt;
    // The program's script workers, kept warm for every script it runs. A
    // table without them (a path outside the program) has each run start
    // workers of its own, which end with the run.
    std::function<TScriptWorkers &()> Workers;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TEventScriptHooks, RefreshAccCnt), ZB_HOOK(TEventScriptHooks, Workers)};
    }
};

// The moments. Each runs the active scripts of its kind in IDX order with the
// order and line ids, in the given transaction (the program's), and never
// commits: what the scripts write is published by the caller's next commit.
// A script that does not compile is reported by name (log and message box)
// and skipped; an error raised while one runs (ScriptError, also when it ran
// past its time limit) stops the rest and reaches the caller.
void RunEventsAfterIzdSave(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc, int idStr);
// The same for several lines of the order, in their order; the scripts are
// read once.
void RunEventsAfterIzdSave(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc,
                           const QList<int> &idStrs);
void RunEventsAksNaborAdd(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc, int idStr);
void RunEventsBeforeAccSum(fb::Transaction &transaction, const TEventScriptHooks &events, int idDocAcc);

// The runner behind the moments; a group kind runs nothing.
void RunEventScripts(fb::Transaction &transaction, const TEventScriptHooks &events, int vid, int idDocAcc, int idStr);

// Gives a host what every event script sees: the variables id_doc_acc and
// id_str, the object Basa on the transaction, and the time limit of the
// setting SCRIPT_TIME_LIMIT (seconds, workstation; 10 when absent or not
// above 0).
void PrepareEventScript(ScriptHost &host, fb::Transaction &transaction, int idDocAcc, int idStr);
// The workers a host of the table's scripts leases from: the table's, or
// `own`, made here, when it has none.
TScriptWorkers &EventScriptWorkers(const TEventScriptHooks &events, std::optional<TScriptWorkers> &own);
// Adds the refresh procedure under its two names, "ОбновитьСодержимоеСчета"
// and "RefreshCurrentDoc", both calling EventScriptCallMethod with the
// table, which must outlive the host.
void RegisterEventScriptProcs(ScriptHost &host, const TEventScriptHooks &events);
// Refreshes the current order's lines (the table's RefreshAccCnt) when the
// name is one of the two procedure names under any letter case.
void EventScriptCallMethod(const TEventScriptHooks &events, const QString &methodName);
int EventScriptTimeLimit();
// What the user reads of a script's error: the message table's text for a
// script past its time limit or one that ended its worker (crash, memory),
// the error's own message otherwise.
QString EventScriptErrorText(const ScriptError &error, const QString &scriptName);

// The encoding of a script body's bytes (in SPR_EVENTS.BODY and in module
// files): earlier versions wrote Windows-1251, this one writes UTF-8, and a
// body goes back in the encoding it came in.
enum class TEventBodyCoding { Utf8, Cp1251 };

// A body's bytes as text: UTF-8 when they are valid UTF-8 to their last byte,
// Windows-1251 otherwise (a body cut inside a UTF-8 sequence among them, or
// one whose byte order mark is followed by Windows-1251 text); *coding says
// which. A byte order mark first stays in the text as U+FEFF either way, so
// that it goes back out. A database whose column is still a text blob hands
// back text, which is taken as it is (UTF-8).
QString EventBodyText(const QVariant &body, TEventBodyCoding *coding = nullptr);
// The body's bytes in the coding (a U+FEFF first as the UTF-8 mark's bytes),
// or in UTF-8 when Windows-1251 lacks one of its characters: what
// EventBodyText read comes back byte for byte.
QByteArray EventBodyBytes(const QString &text, TEventBodyCoding coding = TEventBodyCoding::Utf8);
// The body to keep after the script editor: the stored one when the editor's
// text differs from it only by its line ends (the editor shows every line
// end as LF), else the edited text with the stored body's CR LF line ends.
QString EventBodyFromEditor(const QString &stored, const QString &edited);
