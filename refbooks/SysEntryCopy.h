#pragma once

// Copies of whole settings entries of one profile system onto another (or
// onto the same one): a header with its lines and their parameter
// conditions. The profile-system book calls them for the entries dropped on
// a system of its tree.
//
// Each copy is one unit of work: everything it lists or nothing. Inside a
// caller's unit (one drop of several entries) it joins that unit. The new
// header takes the largest id of the target system plus one; when another
// workstation stores that id first, the copy runs again with the next. The
// routines return the new header's id, 0 when the source entry does not
// exist (nothing is copied then). Names are copied as they are.

namespace fb {
class Transaction;
}

// The source system's default value of a parameter (its line idStr), unless
// the target system has a value of that parameter already. Publishes
// nothing: the caller's unit does. True when a line was added.
bool CopySysParam(fb::Transaction &tr, int targetSys, int sourceSys, int idStr);

// Offers the fittings variant in the target system unless it is offered
// already. Publishes nothing: the caller's unit does. True when added.
bool AddSysFurnVar(fb::Transaction &tr, int targetSys, int idTipFurn, int idVar);

// An installation: its lines keep their numbers; its conditions, those of
// the header itself included, travel.
int CopySysMont(fb::Transaction &tr, int targetSys, int sourceSys, int idMont);
// A filling setting: its element rows and lines keep their numbers; each
// line's conditions travel with it.
int CopySysZapolnZag(fb::Transaction &tr, int targetSys, int sourceSys, int idSoedZapoln);
// An adjacency setting: its materials keep their numbers, its lines are
// numbered 1, 2, ... in the order of their numbers; each line's conditions
// follow it with their own numbers.
int CopySysPrilZag(fb::Transaction &tr, int targetSys, int sourceSys, int idPril);
// A joint setting: its content rows and lines are numbered 1, 2, ... in the
// order of their numbers, and each line's conditions 1, 2, ... within it.
int CopySysSoedZag(fb::Transaction &tr, int targetSys, int sourceSys, int idSoed);
// A profile entry: its lines numbered 1, 2, ..., each with the profile
// colour it names and its conditions numbered 1, 2, ... within it.
int CopySysProfil(fb::Transaction &tr, int targetSys, int sourceSys, int idSysStr);
