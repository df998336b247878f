#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The structure of a database as a DDL script states it: what the creation
// script "basa.sql" and the metadata extractor (TIBExtract) write. One reader
// serves both, so that the comparison sees the same text for the same thing.

struct TDbColumn
{
    QString name;
    QString definition; // the whole definition, as written
    QString type;       // the type (or domain) part, upper case, blanks collapsed
    QString defaultValue;
    bool notNull = false;
    bool computed = false;
    bool identity = false;
};

struct TDbKey
{
    QString name; // empty for an unnamed one
    bool primary = true;
    QStringList columns;
};

struct TDbTable
{
    QString name;
    QString createText;
    std::vector<TDbColumn> columns;
    std::vector<TDbKey> keys;

    const TDbColumn *column(const QString &name) const;
};

struct TDbIndex
{
    QString name;
    QString table;
    QString createText;
    QString signature; // unique, descending, table and columns (or expression)
    // The statements before it in the script that make the rows fit it (a
    // unique index: the repeats removed), for a database that gets it only now.
    QStringList prepare;
};

struct TDbNamed
{
    QString name;
    QString text;      // the statement as written
    QString signature; // what is compared: blanks collapsed
    QString table;     // foreign keys and triggers: the table
    // Triggers: the statements after it in the script that write the rows
    // it keeps, for a database that gets the trigger only now.
    QStringList fill;
};

struct TDbProcedure
{
    QString name;
    QString header; // the parameter lines
    QString body;   // after AS
    bool selectable = false;
};

struct TDbStructure
{
    std::map<QString, TDbNamed> domains;
    std::map<QString, TDbTable> tables;
    std::vector<QString> tableOrder;
    std::map<QString, TDbIndex> indices;
    std::map<QString, TDbNamed> foreignKeys;
    std::map<QString, TDbNamed> generators;
    std::map<QString, TDbNamed> views;
    std::vector<QString> viewOrder;
    std::map<QString, TDbNamed> exceptions;
    std::map<QString, TDbProcedure> procedures;
    std::vector<QString> procedureOrder;
    std::map<QString, TDbNamed> triggers;
    std::vector<QString> triggerOrder;

    // Reads a script; a statement the reader does not know throws
    // std::runtime_error naming its line, so that nothing is compared on a
    // partial reading.
    void ReadScript(const QString &script);
};

// One identifier as a script writes it: a quoted name as it stands, an
// unquoted one in upper case.
QString ScriptIdentifier(const QString &text);
// A name quoted for a statement.
QString QuoteIdentifier(const QString &name);
