#pragma once

// The reference cache: the reference books as typed records, one list each,
// filled by LoadAllSpr after every connection and read through the lookups of
// model/SprLookups.h. The model and the engine compute from these copies and
// never query the database while they do.
//
// Prices are turned into the program's money with the rates of one day, the
// day of the last LoadAllSpr: they stay at that day's rates until the next
// reload, also for materials, kits and accessory sets loaded later on demand.
//
// Only the loaders change the lists. GUI thread only; nothing reads the lists
// while a load runs.

#include "model/QXTypesNSTR4.h"

#include <QDate>
#include <QDateTime>
#include <QList>

namespace fb {
class Transaction;
}
class TFrmData;

extern QList<TQXSpr_Val> SprValList;
extern QList<TQXSpr_Color> SprColorList;
extern QList<TQXSpr_Tip_Group_Mat> SprTipGroupMatList;
extern QList<TQXSpr_Mat> SprMatList;
extern QList<TQXSpr_Zapoln_Zag> SprZapolnZagList;
extern QList<TQXRsh_Param_Name> RshParamNameList;
extern QList<TQXSpr_Zapoln_Elem> SprZapolnElemList;
extern QList<TQXSpr_mosk_zag> SprMoskZagList;
extern QList<TQXRsh_Spr_Tip_Furn_Var> TipFurnVarList;
extern QList<TQXSpr_Sys_Group> SprSysGroupList;
extern QList<TQXSpr_Sys> SprSysList;
extern QList<TQXKompl_Zag> KomplZagList;
extern QList<TQXAks_Nabor_Zag> AksNaborZagList;

// The transaction the cache reads through, on demand as well: the one given
// to the last LoadAllSpr. It must stay alive while the cache is used; set it
// to null when it goes. Reading with none throws fb::Error.
extern fb::Transaction *SprCacheTransaction;
// The day whose rates the cached prices use.
extern QDate SprCacheRateDate;

// Refills every cache from the database in the order the books depend on one
// another: currencies, colours, material type groups, materials, filling
// types, parameters, filling elements, mosquito nets, fittings, system
// groups, systems. A database error is thrown as fb::Error and leaves the
// caches partly filled.
void LoadAllSpr(fb::Transaction &transaction, const QDate &rateDate = QDate::currentDate());
// Fills the data module's hook: after each connection the cache is loaded
// through the data module's transaction, at today's rates.
void InstallSprCacheHook(TFrmData &data);
// The parts of LoadAllSpr that callers also run alone; they read through
// SprCacheTransaction.
void LoadSprMat();
void LoadTipFurn();
void LoadSprSys();

// The cached kit; loaded and cached on first use. An id that is not in the
// database is cached as a kit with that id, no name and no lines.
TQXKompl_Zag GetKomplZag(int id_kompl);

// The cached accessory set, loaded and cached on first use, copied into
// `nabor`; false when the set is not in the database: `nabor` then has
// id_nabor 0 and no name, its other members as they were, and nothing is
// cached.
bool GetAksNaborZag(int id_nabor, TQXAks_Nabor_Zag &nabor);
TQXAks_Nabor_Zag GetAksNaborZag(int id_nabor);

// The cached currency, loaded and cached on first use. An id that is not in
// the database is cached with the names "<id>" and the rate 1.0 from the
// zero date on.
TQXSpr_Val GetSprValById(int id_val);

// The rate of the currency with the latest date not after `date` (full
// date-time comparison); 0 when there is none that early.
double GetSprValKurs(int id_val, const QDateTime &date);

// Position of the first cached material with this id; GetSprMatById's
// search. A material not cached yet is first appended from spr_mat, with its
// prices at SprCacheRateDate's rates; one missing from the database is cached
// with its id only.
qsizetype SprMatPosition(int id_mat);
