#pragma once

// The settings a profile system keeps beside its own row, and their removal:
// a deleted system or settings entry takes its rows and their parameter
// conditions along in the caller's unit of work, so nothing is left behind
// for a system or entry made later under the same number.

namespace fb {
class Transaction;
}

// The kinds of settings entries of a system; the value is the owner kind of
// their lines' parameter conditions (SPR_RSH_PARAM_PRIM.VID).
enum class TSysEntry {
    Zapoln = 1, // filling settings
    Pril = 2,   // adjacencies
    Soed = 3,   // joints
    Vst = 4,    // inserts
    Mont = 5,   // installation variants
    Profil = 8, // profile entries
};

// Everything of an entry but its own row: its elements, lines and their
// conditions.
void DeleteSysEntryRows(fb::Transaction &transaction, TSysEntry entry, int idSys, int key);

// Every settings row of the system (not the system's own row): entries of
// every kind with their rows and conditions, fittings variants and default
// parameters.
void DeleteSysSettings(fb::Transaction &transaction, int idSys);
