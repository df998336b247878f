#pragma once

#include "platform/fb/Savepoint.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <stdexcept>

namespace fb {
class Query;
class Transaction;
}

// Small helpers for units of work, keys, rounding, publishing cached changes
// and files.

// A unit of work in the program's long transaction: everything done between
// its creation and Commit() is published together, or nothing of it is.
// Commit() publishes with a retaining commit when the unit stands alone; a
// unit begun inside another unit (or any savepoint) joins it, and the
// outermost unit publishes or undoes the whole. A unit left without Commit() (by an exception or a
// return) undoes its work. Writers that publish their work use one, so that
// inside a caller's unit they become part of it.
class TUnitOfWork
{
public:
    explicit TUnitOfWork(fb::Transaction &transaction);
    ~TUnitOfWork();
    TUnitOfWork(const TUnitOfWork &) = delete;
    TUnitOfWork &operator=(const TUnitOfWork &) = delete;

    // Throws fb::Error when the work cannot be published; it is then undone.
    void Commit();

private:
    fb::Transaction &m_transaction;
    bool m_outermost;
    fb::Savepoint m_savepoint;
};

// The generators that number order headers, order lines and payments, and
// the keys that products and other rows keep without a foreign key (system,
// profile entry, insert, installation variant, colour, net kind, typical
// filling, material, accessory set, fittings type), which must never be
// given again.
enum class Generator {
    GEN_ID_DOC,
    GEN_ID_STR,
    GEN_ID_PLAT,
    GEN_ID_SYS,
    GEN_ID_SYS_STR,
    GEN_ID_VST,
    GEN_ID_MONT,
    GEN_ID_COLOR,
    GEN_ID_MOSK,
    GEN_ID_ZAPOLN,
    GEN_ID_MAT,
    GEN_ID_NABOR,
    GEN_ID_TIP_FURN
};

// The next value of the generator, taken in the given transaction. Values
// are unique across connections and not given back on rollback.
int NextGenId(fb::Transaction &transaction, Generator generator);

// Tables and columns that NextMaxId may name: SQL takes identifiers only
// from these lists. A caller that numbers another table adds it here.
#define ZB_ID_TABLES(X) X(SPR_SOTR) X(SPR_REP_FORMS) X(DOC_ACC_FILES) X(SPR_RSH_PARAM_PRIM) X(SPR_EVENTS) X(SPR_REP_FORMS_VAL) X(DOC_ACC_CNT_AKS) X(SPR_TIP_BAUART) X(DOC_ACC_JOB) X(DOC_MOVES_BRIG) \
    X(SPR_DEPS) X(SPR_TIP_DOMS) X(SPR_TIP_PLAT) X(SPR_VAL) X(SPR_BRIG_MOVES) X(SPR_BRIG) X(SPR_BLANK) X(SPR_DIFF) \
    X(SPR_STATUS) X(SPR_PRED_GROUP) X(SPR_PRED) X(SPR_PRED_REKV_NAME) X(AKS_NABOR_GROUP) X(AKS_NABOR_ZAG) X(AKS_NABOR_CNT) X(MAIL_INBOX) \
    X(RSH_SPR_TIP_FURN) X(RSH_SPR_TIP_FURN_VAR) X(RSH_STR_FURNS) X(RSH_STR_FURNS_ELEMS) X(RSH_STR_FURNS_KOMPL) \
    X(RSH_STR_FURNS_PARAMS) X(SPR_PR_SYS_PARAMS) X(SPR_RSH_SYS_MONT) X(SPR_RSH_ZAPOLN_ZAG) X(SPR_RSH_PRIL_ZAG) \
    X(SPR_RSH_SOED_ZAG) X(SPR_PR_SYS_PROFILS) \
    X(SPR_PR_SYS_GROUP) X(SPR_PR_SYS) X(SPR_SYSPROFILS_SPEC) X(SPR_RSH_ZAPOLN_ELEM) X(SPR_RSH_ZAPOLN_SPEC) \
    X(SPR_RSH_PRIL_MAT) X(SPR_RSH_PRIL_CNT) X(SPR_RSH_SOED_CNT) X(SPR_RSH_SOED_SPEC) X(SPR_PR_SYS_VST_ZAG) \
    X(SPR_PR_SYS_VST_SPEC) X(SPR_RSH_SYS_MONT_SPEC) X(SPR_MAT) X(SPR_MAT_GROUP) X(SPR_TIP_GROUP_MAT) \
    X(RSH_PARAM_VALUE) X(SPR_ZAPOLN_ELEM_SPEC) X(SPR_ZAPOLN_CNT) X(SPR_MOSK_CNT) X(SPR_RSH_KOMPL_CNT) X(SPR_RSH_KOMPL_CNT_PARAMS) \
    X(SPR_COLOR_GROUP2) X(NET_TIP_BAUART)
#define ZB_ID_COLUMNS(X)                                                                           \
    X(ID_SOTR) X(ID_FORM) X(ID_DOC) X(ID_FILE) X(ID_STR) X(ID_SYS) X(VID) X(ID_OBJ_ZAG) X(ID_OBJ_CNT) X(ID_EVENT) X(ID_VAL) X(ID_OPER) X(ID_BAUART) X(ID_MOVE) \
    X(DEPNO) X(ID_TIP) X(ID_TIP_PLAT) X(ID_BRIG) X(ID_BLANK) X(ID_DIFF) X(ID_STATUS) X(ID_GROUP) X(ID_PRED) X(ID_REKV) \
    X(ID_NABOR) X(ID_MAIL) X(ID_TIP_FURN) X(ID_VAR) X(ID_FURN) X(ID_FURN_VAR) X(IDX) X(ID) X(ID_MONT) X(ID_SOED_ZAPOLN) X(ID_PRIL) \
    X(ID_SOED) X(ID_SYS_STR) \
    X(ID_VST) X(ID_MAT) X(ID_TIP_GROUP) \
    X(ID_PARAM_VALUE) X(ID_ZAPOLN_ELEM) X(ID_ZAPOLN) X(ID_MOSK) X(ID_MOSK_STR) X(ID_KOMPL) X(ID_KOMPL_CNT) X(ID_KOMPL_STR) \
    X(ID_GROUP_ZENA)

enum class IdTable {
#define ZB_ENUMERATOR(name) name,
    ZB_ID_TABLES(ZB_ENUMERATOR)
};
enum class IdColumn { ZB_ID_COLUMNS(ZB_ENUMERATOR) };
#undef ZB_ENUMERATOR

// The names of the listed tables and columns, for statements built from them.
QString IdName(IdTable table);
QString IdName(IdColumn column);

// One condition "column = value" of NextMaxId; the value goes in as a
// parameter.
struct IdFilter
{
    IdColumn column;
    int value;
};

// One more than the largest value of the column in the table, or in its rows
// that satisfy every filter; 1 when there is none. This reserves nothing:
// two connections that ask before either has committed its new row receive
// the same value, so a table that several workstations fill needs a key that
// turns the second insert away.
int NextMaxId(fb::Transaction &transaction, IdTable table, IdColumn column,
              std::initializer_list<IdFilter> filter = {});

// Runs `insert` with its parameter `keyParam` set to NextMaxId of the table
// and column. A row another workstation stores under that key at the same
// moment, committed or not yet, turns the insert away; it is then tried
// above both, KeyAttempts times in all. A repeat in a unique index that is
// no key (another column's) is thrown at once. The key stored. With `next`, keys
// taken one after another in a unit of work start from it when set (the
// maximum read once) and it is left past the key stored.
constexpr int KeyAttempts = 16;
int InsertUnderNextMaxId(fb::Transaction &transaction, fb::Query &insert, const QString &keyParam, IdTable table,
                         IdColumn column, int *next = nullptr);

// A key from the generator that is above every key of the column: a table
// that also receives rows from elsewhere (a settings import) moves the
// generator past them, so a key once used is not given again.
int NextKeyAbove(fb::Transaction &transaction, Generator generator, IdTable table, IdColumn column);

// The generator's next value, moved up to `least` first when it lies below:
// a key never given before and not below `least`.
int NextGenIdFrom(fb::Transaction &transaction, Generator generator, int least);

// x rounded to count decimals (0 to 9), halves to even, as the binary value
// of x times 10^count lies: 0.25 gives 0.2, 0.35 gives 0.3 (3.4999...).
double RoundDec(int count, double x);

// What a dataset that keeps its changes in a cache offers PostCommitRefresh.
class CachedDataset
{
public:
    virtual ~CachedDataset() = default;
    virtual bool cachedUpdates() const = 0;
    // Posts a pending edit or insertion.
    virtual void post() = 0;
    // Writes the cached changes through the dataset's update statements.
    virtual void applyUpdates() = 0;
    virtual fb::Transaction &transaction() = 0;
    virtual void refresh() = 0;
};

// Posts, writes the cached changes, publishes them with a retaining commit
// of the dataset's transaction (all of them or, on an error, none; inside a
// caller's unit of work they join it) and refreshes the dataset. A dataset
// without cached updates is refused with fb::Error and nothing happens.
void PostCommitRefresh(CachedDataset &dataset);

class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The whole file, byte for byte. Throws FileError when it cannot be read.
QByteArray LoadFileToStr(const QString &fileName);

// A new GUID: 32 upper-case hexadecimal digits in groups of 8-4-4-4-12,
// in braces (38 characters).
QString NewGuidStr();

// A new folder of a unique name ("ZB4" and six more characters) in the
// per-user data folder, only for the user; empty on failure, which is
// written to the log.
QString CreateTempWorkFolder();
