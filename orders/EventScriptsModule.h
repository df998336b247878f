#pragma once

#include "orders/EventScripts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace fb {
class Transaction;
}

class TFrmData;

// One row of SPR_EVENTS.
struct TEventScriptRow
{
    int ID_EVENT = 0;
    int VID = 0;
    int IDX = 0;
    QString IS_ACT; // "T" active, anything else inactive
    QString NAME;
    QString BODY;
    TEventBodyCoding BODY_CODING = TEventBodyCoding::Utf8; // what BODY came in, and goes back out in
    QVariant ID_LANG;
    int NEW_ID_STATUS = 0;
};

// The row of the key; throws fb::Error when there is none.
TEventScriptRow LoadEventScript(fb::Transaction &transaction, int idEvent);

// Writes the row as a unit of work (TUnitOfWork): a new row (ID_EVENT 0)
// takes the next free key, which is written back into it; a changed row is
// found by oldId (its own ID_EVENT when 0), so that its key may change. Making a
// script active (IS_ACT "T" on a new row or one that was not active) needs the right
// "Настройка событий" of the data module's user: without it nothing is
// written, the refusal is shown and the answer is false. The work is done in
// the data module's transaction.
bool SaveEventScript(TFrmData &data, TEventScriptRow &row, int oldId = 0);

// Deletes the script as a unit of work.
void DeleteEventScript(fb::Transaction &transaction, int idEvent);

// One line of the list of scripts.
struct TEventScriptListRow
{
    int ID_EVENT = 0;
    int VID = 0;
    int IDX = 0;
    QString IS_ACT;
    QString NAME;
};
// The scripts of a kind of the tree, ordered by kind and IDX: kind 0 all of
// them, a group (a multiple of 100) the scripts from it up to the next
// group, a moment only its own.
QList<TEventScriptListRow> ListEventScripts(fb::Transaction &transaction, int vid);

// A bad module file: what is wrong, naming the file.
class TEventModuleError : public std::runtime_error
{
public:
    explicit TEventModuleError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A module file (".zlm") carries scripts between databases: an XML 1.0
// document whose root "Moduls_Zelko" holds "event" elements with the
// attributes name, ver_prog (the writing program's version), body (the text
// in Base64), idx, vid and new_id_status.
//
// The document of one script, its body in the encoding it came in.
QByteArray EventModuleXml(const TEventScriptRow &row, const QString &version);
// Writes the document of the stored script to the file; throws fb::Error
// for a key without a row and TEventModuleError when the file cannot be written.
void ExportEventModule(fb::Transaction &transaction, int idEvent, const QString &fileName);

// The most bytes a module file may have: its text may hold no more
// characters than this.
constexpr qint64 MaxEventModuleBytes = 64ll << 20;

// The scripts of a document, every "event" child of the root in order;
// other children are ignored, a missing number reads as 0 and a missing text as
// empty. A body is read as EventBodyText reads one: a body that is not UTF-8
// is Windows-1251, the code page of the files earlier versions wrote, whatever
// the file declares (the declaration is about the document's text, in which
// a body is Base64). Throws TEventModuleError (its message
// without the file's name) for text that is no XML, another root element
// or a body that is not Base64.
QList<TEventScriptRow> ReadEventModule(const QByteArray &xml);

// Reads every file, then adds all their scripts as one unit of work: all of
// them or, when a file is bad or a row cannot be written, none. Imported
// scripts arrive inactive (IS_ACT "F") with ID_LANG 0, for a user with the
// right to review and switch on; importing a file twice gives two rows.
// Answers the number of rows added.
int ImportEventModules(fb::Transaction &transaction, const QStringList &fileNames);
