#pragma once

#include <QStringList>

namespace fb {
class Transaction;
}

// Writes the structure of a live database as a DDL script, read from the
// system catalogue: domains, tables with their columns and key constraints,
// indices, foreign keys, generators, views, exceptions, procedures and
// triggers. Objects whose names start with "PLG" or "IBE" (tables: whose
// security class holds "$PLG" or "$IBE"; foreign keys: "FK_PLG") are left
// out. The script runs as it is (isql conventions, SET TERM around the
// procedure and trigger bodies) and the structure upgrade reads it with the
// same reader as "basa.sql".
class TIBExtract
{
public:
    explicit TIBExtract(fb::Transaction &transaction) : m_transaction(transaction) {}

    // Fills SchemaLines with the whole script; catalogue errors propagate
    // (the lines written so far stay).
    void ExtractSchemaScript();

    // One entry may hold line breaks; the caller writes each entry followed
    // by a line break.
    QStringList SchemaLines;

private:
    fb::Transaction &m_transaction;
};
