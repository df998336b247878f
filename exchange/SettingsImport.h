#pragma once

#include "exchange/SettingsExport.h"

namespace fb {
class Connection;
class Transaction;
}

namespace exchange {

struct ImportOptions
{
    bool movePred = true;  // map suppliers by name; else every material gets none
    bool moveRep = true;   // replace the report templates (when the file has any)
    bool moveBlank = true; // replace the letterheads
    // The cloud's price factor; 0 rescales nothing.
    double cloudCoefficient = 0;
    // Event scripts of an archive arrive switched off, so that nothing
    // downloaded runs before a user with the right has looked at it. The
    // archive installed with the program is trusted and keeps their state.
    bool trusted = false;
};

struct ImportResult
{
    // Event scripts that were on in the file and arrived switched off.
    int eventsSwitchedOff = 0;
};

// Replaces the settings tables of the database with the document's as one
// unit: a document without a table the export always writes (all but the
// reports) is refused with "Файл настроек не содержит таблицы <element>",
// every value is checked before anything is deleted, and the deletes
// and inserts run in a transaction of their own that is committed only when
// everything went in. Any failure (a value that does not fit its kind, a row
// the database refuses) throws and leaves every table as it was; so does a
// program that ends half-way. Rows keep the file's keys. The database's own
// DEPNO and GUID_DATABASE constants stay, and SPR_PRED only grows. A column
// an archive of an older writer does not carry keeps its value in a row that
// stays and takes its default in a new one; an empty flag stays empty.
ImportResult ImportSettings(fb::Connection &connection, const SettingsDocument &document,
                            const ImportOptions &options, const ProgressFn &progress = {});

// Attachments of other sessions to the database: user attachments listed by
// the monitoring tables, or by the database's user list when that knows
// more (the monitoring tables show an ordinary user only their own).
int OtherAttachments(fb::Transaction &transaction);

} // namespace exchange
