#pragma once

// The reference cache: the reference books as typed records, loaded as a
// whole by LoadAllSpr after every connection and read through the lookups of
// model/SprLookups.h. The model and the engine compute from these copies and
// never query the database: every book, kits and accessory sets included, is
// read up front.
//
// A cache does not change once it is built. LoadAllSpr reads into a fresh
// cache and makes it current only when the whole load succeeded; when it
// fails the previous cache stays current. Records are found by id through
// indexes built with the cache; the lists keep the order the loaders read.
//
// Prices are turned into the program's money with the rates of one day, the
// cache's rate date.
//
// GUI thread only. A reference to the current cache is valid until the next
// LoadAllSpr, makeCurrent or settled load beside (SprCacheBeside); records copied out of it
// stay valid for good.

#include "model/QXTypesNSTR4.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

namespace fb {
class Transaction;
}
class TFrmData;
class SprCacheLoader;

// The books, one list each, in the order the loaders read them.
struct SprBooks
{
    QList<TQXSpr_Val> vals;
    QList<TQXSpr_Color> colors;
    QList<TQXSpr_Tip_Group_Mat> tipGroupMats;
    QList<TQXSpr_Mat> mats;
    QList<TQXSpr_Zapoln_Zag> zapolnZags;
    QList<TQXRsh_Param_Name> paramNames;
    QList<TQXSpr_Zapoln_Elem> zapolnElems;
    QList<TQXSpr_mosk_zag> moskZags;
    QList<TQXKompl_Zag> kompls;
    QList<TQXAks_Nabor_Zag> aksNabors;
    QList<TQXRsh_Spr_Tip_Furn_Var> tipFurnVars;
    QList<TQXSpr_Sys_Group> sysGroups;
    QList<TQXSpr_Sys> systems;
};

class SprCache
{
public:
    // An empty cache: every lookup finds nothing.
    SprCache() = default;
    // A cache of books put together elsewhere (tests, tools); the caller's
    // order is kept.
    explicit SprCache(SprBooks books, const QDate &rateDate = {});

    // Reads every book through `transaction` into a new cache, in the order
    // the books depend on one another, with prices at the rates of
    // `rateDate`. A database error is thrown as fb::Error. The books are
    // read by many statements: only a snapshot transaction reads them all
    // as of one moment.
    static std::shared_ptr<const SprCache> load(fb::Transaction &transaction, const QDate &rateDate);

    // The cache the model and the engine read; an empty one before the first
    // load.
    static const SprCache &current();
    // Makes `cache` current (an empty cache for null) and returns the one it
    // replaces.
    static std::shared_ptr<const SprCache> makeCurrent(std::shared_ptr<const SprCache> cache);

    const SprBooks &books() const { return m_books; }
    // Tells these books from those of every other cache, past or present,
    // for what is remembered from them beyond a reference's life. A copy or
    // a move makes two caches, each with a serial of its own.
    std::uint64_t serial() const { return m_serial.value; }
    // The day whose rates the cached prices use.
    const QDate &rateDate() const { return m_rateDate; }

    // The first record with the key; null when there is none.
    const TQXSpr_Val *findVal(int id_val) const;
    const TQXSpr_Color *findColor(int id_color) const;
    const TQXSpr_Mat *findMat(int id_mat) const;
    const TQXSpr_Zapoln_Zag *findZapolnZag(int id_zapoln) const;
    const TQXRsh_Param_Name *findParamName(int id_param_name) const;
    // Exactly this name, case included.
    const TQXRsh_Param_Name *findParamName(const QString &name) const;
    const TQXSpr_mosk_zag *findMoskZag(int id_mosk) const;
    const TQXKompl_Zag *findKompl(int id_kompl) const;
    const TQXAks_Nabor_Zag *findAksNabor(int id_nabor) const;
    const TQXRsh_Spr_Tip_Furn_Var *findTipFurnVar(int id_tip_furn, int id_var) const;
    const TQXSpr_Sys *findSys(int id_sys) const;

    // Positions in the lists; -1 when there is no match, and for an outer
    // position of -1.
    int indexOfSys(int id_sys) const;
    int indexOfTipFurnVar(int id_tip_furn, int id_var) const;
    // The content line with this idx in the fittings variant at `var`.
    int indexOfFurnStr(int var, int idx) const;
    // Positions of the filling elements of this material, in book order;
    // empty when there is none.
    const QList<qsizetype> &zapolnElemsOfMat(int id_mat) const;

private:
    friend class SprCacheLoader;

    void indexVals();
    void indexColors();
    void indexMats();
    void indexZapolnZags();
    void indexZapolnElems();
    void indexParamNames();
    void indexMoskZags();
    void indexKompls();
    void indexAksNabors();
    void indexTipFurnVars();
    void indexSystems();

    struct Serial
    {
        Serial();
        Serial(const Serial &);
        Serial(Serial &&other) noexcept;
        Serial &operator=(const Serial &);
        Serial &operator=(Serial &&other) noexcept;
        std::uint64_t value;
    };

    SprBooks m_books;
    QDate m_rateDate;
    Serial m_serial;
    // First positions of the keys.
    QHash<int, qsizetype> m_vals;
    QHash<int, qsizetype> m_colors;
    QHash<int, qsizetype> m_mats;
    QHash<int, qsizetype> m_zapolnZags;
    // The elements of a filling layer's material, asked per layer.
    QHash<int, QList<qsizetype>> m_zapolnElemsByMat;
    QHash<int, qsizetype> m_paramNames;
    QHash<QString, qsizetype> m_paramNamesByName;
    QHash<int, qsizetype> m_moskZags;
    QHash<int, qsizetype> m_kompls;
    QHash<int, qsizetype> m_aksNabors;
    QHash<quint64, qsizetype> m_tipFurnVars;
    // (variant position, idx) of the content lines.
    QHash<quint64, qsizetype> m_furnStrs;
    QHash<int, qsizetype> m_systems;
};

// Makes a cache of the given books current for its lifetime and then puts
// back the one it replaced. For tests and tools that compute against books
// of their own.
class SprCacheScope
{
public:
    explicit SprCacheScope(SprBooks books, const QDate &rateDate = {});
    ~SprCacheScope();
    SprCacheScope(const SprCacheScope &) = delete;
    SprCacheScope &operator=(const SprCacheScope &) = delete;

private:
    std::shared_ptr<const SprCache> m_previous;
};

// Loads a fresh cache (SprCache::load) and makes it current. A database
// error is thrown as fb::Error, and the current cache stays as it was.
void LoadAllSpr(fb::Transaction &transaction, const QDate &rateDate);

// The kit; an id that is not cached gives a kit with that id, no name and no
// lines.
TQXKompl_Zag GetKomplZag(int id_kompl, const SprCache &cache = SprCache::current());

// The accessory set, copied into `nabor`; false when it is not cached:
// `nabor` then has id_nabor 0 and no name, its other members as they were.
bool GetAksNaborZag(int id_nabor, TQXAks_Nabor_Zag &nabor, const SprCache &cache = SprCache::current());
TQXAks_Nabor_Zag GetAksNaborZag(int id_nabor, const SprCache &cache = SprCache::current());

// The currency. An id that is not cached gives the names "<id>" and the rate
// 1.0 from the zero date on.
TQXSpr_Val GetSprValById(int id_val, const SprCache &cache = SprCache::current());

// The rate of the currency with the latest date not after `date` (full
// date-time comparison); 0 when there is none that early.
double GetSprValKurs(int id_val, const QDateTime &date, const SprCache &cache = SprCache::current());
