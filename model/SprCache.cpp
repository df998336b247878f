/*
 * Loads the reference books (currencies, colours, materials, fillings, fittings, systems) from the
 * database into a cache and answers lookups by id. SprCache::load runs a loader that fills the
 * books table by table and indexes a book as soon as its records are in, because later books copy
 * records out of earlier ones. The indexes hold list positions, and where a key repeats the first
 * record wins. makeCurrent swaps a finished cache in as the one the whole program reads. Detail
 * rows whose parent record is not loaded are left out rather than failing the load.
 */
#include "model/SprCache.h"

#include "core/DbError.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "model/MatPrice.h"
#include "model/SprLookups.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QSet>
#include <QTime>

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The static is created on first use and starts as an empty cache, and makeCurrent never stores
// null, so current() can dereference it before anything has been loaded.
std::shared_ptr<const SprCache> &CurrentCache()
{
    static std::shared_ptr<const SprCache> current = std::make_shared<const SprCache>();
    return current;
}

// Two ids as one hash key.
quint64 Pair(int a, int b)
{
    // The casts to quint32 keep a negative b from spreading its sign bits over the half that holds
    // a. Pair(1, 2) is 4294967298, and Pair(0, -1) is 4294967295, which leaves the upper half 0.
    return (quint64(quint32(a)) << 32) | quint32(b);
}

// The first position of every key in `list`.
template <typename Key, typename T, typename KeyOf>
QHash<Key, qsizetype> FirstPositions(const QList<T> &list, KeyOf keyOf)
{
    // Maps keys to positions and not to pointers, so an index survives the list growing at its end
    // or moving in memory. Ids 5, 7, 5 give 5 at position 0 and 7 at position 1. Inserting or
    // removing in the middle of the list would make the index wrong.
    QHash<Key, qsizetype> index;
    index.reserve(list.size());
    // Walking backwards leaves the first position of a repeated key.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        index.insert(keyOf(list.at(i)), i);
    return index;
}

// The usual case, where the key is an int member of the record. The member pointer is wrapped in a
// lambda and handed to the general form above.
template <typename T>
QHash<int, qsizetype> FirstPositions(const QList<T> &list, int T::*key)
{
    return FirstPositions<int>(list, [key](const T &item) { return item.*key; });
}

// Enters `value` unless the key has one already.
template <typename Key, typename T>
void InsertFirst(QHash<Key, T> &hash, const Key &key, const T &value)
{
    // QHash::insert replaces the value of a key it already has, so without this test the last
    // duplicate would win instead of the first.
    if (!hash.contains(key))
        hash.insert(key, value);
}

// Gives -1 for an unknown key. The loaders rely on that: they test for a negative position and
// skip the row.
template <typename Key>
int PositionOf(const QHash<Key, qsizetype> &index, const Key &key)
{
    const auto it = index.constFind(key);
    return it == index.cend() ? -1 : int(*it);
}

// The pointer leads into the list itself, so it holds only while the list is neither changed nor
// destroyed. An unknown key gives null.
template <typename T, typename Key>
const T *Find(const QList<T> &list, const QHash<Key, qsizetype> &index, const Key &key)
{
    const int pos = PositionOf(index, key);
    return pos < 0 ? nullptr : &list.at(pos);
}

// One query of a loader, read forward once. Columns are found by name on
// first use and kept with their kind, since the loaders read tens of
// thousands of rows.
class SprQuery
{
public:
    // The query is only prepared with its settings here; open() executes it, and next() must
    // succeed before a column is read.
    SprQuery(fb::Transaction &transaction, const QString &sql) : m_query(transaction, sql)
    {
        m_query.setReadAhead(kReadAhead);
    }

    // Returns the query itself so that a caller can write open().next() in one expression.
    SprQuery &open()
    {
        m_query.execute();
        return *this;
    }
    bool next() { return m_query.next(); }

    QDate date(const char *column) { return m_query.toDate(field(column).index); }
    // A real read into an integer member rounds half to even.
    int i(const char *column)
    {
        // The reference points into m_fields, which a later field() call may grow and so move. It
        // must be used up before another column is asked for.
        const Field &f = field(column);
        if (f.real)
            return int(std::nearbyint(m_query.toDouble(f.index)));
        return m_query.toInt(f.index);
    }
    double d(const char *column) { return m_query.toDouble(field(column).index); }
    QString s(const char *column) { return m_query.toString(field(column).index); }
    // A text that repeats from row to row (a code of a few hundred values
    // over the 200,000 prices, a unit): decoded once, every row of it sharing
    // the one text. Kept by column: equal bytes are equal texts only within
    // one (a CHAR's padding is not a VARCHAR's).
    QString repeated(const char *column)
    {
        // Not const, because the decoded text is stored in the field's own map. The reference
        // stays good here since nothing below asks for another field.
        Field &f = field(column);
        // A null view offers no bytes to use as a key, so such a value is read the ordinary way
        // and not remembered.
        const QByteArrayView bytes = m_query.textBytes(f.index);
        if (bytes.isNull())
            return m_query.toString(f.index);
        // The key only views the query's bytes, which costs no allocation when the text is known
        // already. A copy as std::string is made only when a new text enters the map.
        const std::string_view key(bytes.data(), std::size_t(bytes.size()));
        if (const auto it = f.texts.find(key); it != f.texts.end())
            return it->second;
        QString text = m_query.toString(f.index);
        // Codes are few; a column of all-different texts keeps no more.
        if (f.texts.size() < kRepeatedTexts)
            f.texts.emplace(std::string(key), text);
        return text;
    }
    // Yes/no text columns hold "T" for yes.
    bool t(const char *column) { return s(column) == QLatin1String("T"); }

private:
    // Together with std::equal_to<>, the is_transparent mark lets the map be searched with a
    // string_view directly; without it each lookup would first have to build a std::string.
    struct BytesHash
    {
        using is_transparent = void;
        // A stored std::string converts to a string_view here, so a key and a view of the same
        // bytes go through the same hash and meet in the same bucket.
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    // When a column has this many texts in its map, the known ones are still shared and a new one
    // is simply decoded at each occurrence.
    static constexpr std::size_t kRepeatedTexts = 4096;
    // Rows the engine fetches at a time: the load's own code and the
    // engine's run in turns of this many rows, not of one.
    static constexpr int kReadAhead = 32;

    struct Field
    {
        // Kept as a pointer and compared by address, so the callers' string literals suit it: they
        // outlive the query. The same name at another address only costs a second entry, since
        // find() then looks the column up again.
        const char *name;
        // Looked up by name once, when the field is first used; after that the reads go straight
        // to this position.
        int index;
        bool real; // of a type that reads as a double
        // repeated(): the column's texts by their bytes
        std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> texts = {};
    };

    // A loader reads a row's columns in the same order row after row, so the
    // one after the last found is tried first.
    Field &field(const char *column)
    {
        // A row's first column comes after the last one of the row before.
        if (m_next == m_fields.size())
            m_next = 0;
        // With columns A, B and C read in each row, m_next stands at 3 after C, wraps to 0 above,
        // and A is hit at the first try. The size test also covers the very first call, when no
        // field is known yet.
        if (m_next < m_fields.size() && m_fields[m_next].name == column)
            return m_fields[m_next++];
        return find(column);
    }

    // Out of line: the call above keeps no frame for it.
    Q_NEVER_INLINE Field &find(const char *column)
    {
        for (std::size_t k = 0; k < m_fields.size(); ++k) {
            if (m_fields[k].name == column) {
                // Continues after the field just found, so a loader that skipped a column in this
                // row (a continue, say) is back in step from here on.
                m_next = k + 1;
                return m_fields[k];
            }
        }
        // A column the result does not have raises an error with the query's text and so ends the
        // load; it is not read as zero or empty.
        const int index = m_query.fieldIndex(QLatin1String(column));
        if (index < 0)
            throw fb::Error(QStringLiteral("Column %1 is missing").arg(QLatin1String(column)), m_query.sql());
        // The column's kind is settled once, here, so that i() need not ask for it on every row.
        // The push may move the whole vector, which ends the life of Field references taken
        // earlier.
        m_fields.push_back({column, index, m_query.valueType(index) == QMetaType::Double});
        m_next = m_fields.size();
        return m_fields.back();
    }

    fb::Query m_query;
    std::vector<Field> m_fields;
    std::size_t m_next = 0;
};

// The moment whose rates the prices use.
QDateTime RateMoment(const QDate &date)
{
    // Midnight at the start of the day. Rates are stored at midnight of their date too, so a rate
    // dated on the load's own day already counts.
    return QDateTime(date, QTime(0, 0));
}

TQXSpr_Val UnknownVal(int id_val)
{
    // An unknown currency counts as the program's own: rate 1 from the zero
    // date on.
    TQXSpr_Val v;
    v.id_val = id_val;
    // Id 5 gets the name "<5>", which lets a user see which id was missing.
    v.name = v.short_name = QStringLiteral("<%1>").arg(id_val);
    // The date is day zero of the Delphi and OLE date count. GetSprValKurs finds this entry for a
    // moment from then on and gives 0 for an earlier one.
    v.rates.append({QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 1.0});
    return v;
}

using Conditions = QList<TQXSpr_Rsh_Zapoln_Pril_Params>;

// A setting line that SPR_RSH_PARAM_PRIM names: system position, kind,
// header id and line id.
struct LineKey
{
    // sys is the position in the systems list, not id_sys. vid is the number loadSysConditions
    // gives each sort of line, and a common filling line has 0 as zag.
    int sys, vid, zag, cnt;
    bool operator==(const LineKey &) const = default;
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    // Hashes the same four members that operator== compares; a member added to the key must enter
    // here as well, or different keys will crowd into one bucket.
    return qHashMulti(seed, key.sys, key.vid, key.zag, key.cnt);
}

} // namespace

// Fills one fresh cache from the database, book after book. Each book is
// indexed as soon as it is complete, since the later books embed copies of
// its records.
class SprCacheLoader
{
public:
    // The moment for the rates is taken from the cache's date at this point, so the cache must
    // have its rate date before the loader is made. The loader writes straight into the cache's
    // books through the reference.
    SprCacheLoader(fb::Transaction &transaction, SprCache &cache)
        : m_tr(transaction), m_cache(cache), m_books(cache.m_books), m_moment(RateMoment(cache.m_rateDate))
    {
    }

    void run()
    {
        // Materials need colours and rates, filling types need materials,
        // systems need parameters, filling types and fittings, fittings need
        // kits.
        loadVals();
        // Colours come before materials because each price embeds the colour it applies to.
        loadColors();
        loadTipGroupMats();
        loadMats();
        loadZapolnZags();
        // Must come before loadTipFurn and loadSystems, which turn parameter ids into texts
        // through param(). The nets, kits and accessory sets in between get these texts from joins
        // in their own queries.
        loadParamNames();
        loadZapolnElems();
        loadMosk();
        loadKompls();
        loadAksNabors();
        loadTipFurn();
        // Groups are independent of the other books; a system only stores its group's id.
        loadSysGroups();
        loadSystems();
    }

private:
    SprQuery query(const QString &sql) { return SprQuery(m_tr, sql); }

    // Reads an id from the row and fetches the whole record from the cache being filled. It is of
    // use only after loadMats has built the material index.
    TQXSpr_Mat mat(SprQuery &q, const char *column) { return GetSprMatById(q.i(column), m_cache); }
    // The same for colours, which needs loadColors to have run.
    TQXSpr_Color color(SprQuery &q, const char *column) { return GetSprColorById(q.i(column), m_cache); }
    TQXRsh_Param_Name param(int id_param_name) { return GetRshParamName(id_param_name, m_cache); }

    // The condition layout that most setting lines share.
    TQXSpr_Rsh_Zapoln_Pril_Params condition(int id_str, int id_param_name, int id_param_value)
    {
        // The value id is looked up among the values of its own parameter name, so the name has to
        // be fetched first.
        const TQXRsh_Param_Name name = param(id_param_name);
        return {id_str, name.name, GetRshParamValue(name, id_param_value).fvalue, id_param_name, id_param_value};
    }

    void loadVals();
    void loadColors();
    void loadTipGroupMats();
    void readMatColumns(SprQuery &q, TQXSpr_Mat &m);
    TQXSpr_Mat_Zena price(int id_color, const QString &kod, double zena, double kurs, double prc_unit);
    void loadMats();
    void loadZapolnZags();
    void loadParamNames();
    void loadZapolnElems();
    void loadMosk();
    void loadKompls();
    void loadAksNabors();
    TQXSpr_Rsh_Str_Furns *furnStr(SprQuery &q);
    void loadTipFurn();
    void loadSysGroups();
    int sysOf(SprQuery &q);
    void loadSystems();
    void loadSysProfils();
    void loadSysRshZapoln();
    void loadSysParams();
    void loadSysRshPril();
    void loadSysRshSoed();
    void loadSysVst();
    void loadSysFurns();
    void loadSysMont();
    void loadSysConditions();
    void shareCommonZapolnLines();

    // The first position of every header key within each system's list.
    template <typename Zag>
    QHash<quint64, qsizetype> headers(QList<Zag> TQXSpr_Sys::*list, int Zag::*key) const
    {
        // Call this only after the header rows are read, since headers appended later are not in
        // the index. The system's position is part of the key, which keeps equal header ids of two
        // systems apart.
        QHash<quint64, qsizetype> index;
        for (qsizetype s = 0; s < m_books.systems.size(); ++s) {
            const QList<Zag> &zags = m_books.systems.at(s).*list;
            for (qsizetype h = zags.size() - 1; h >= 0; --h)
                index.insert(Pair(int(s), zags.at(h).*key), h);
        }
        return index;
    }
    // The header of the system at `sys` with this id; -1 when either is not
    // loaded.
    static int header(const QHash<quint64, qsizetype> &index, int sys, int id)
    {
        // Passes on a failed system lookup, so that the callers need a single test for a missing
        // system or a missing header.
        return sys < 0 ? -1 : PositionOf(index, Pair(sys, id));
    }

    // Filling-setting lines stored under setting 0 belong to every setting
    // of their system; held here per system position until their conditions
    // are read.
    static constexpr int CommonZapolnSetting = 0;
    // loadSysRshZapoln fills it, loadSysConditions adds the conditions, and shareCommonZapolnLines
    // copies the lines to the settings and empties it. It is indexed by system position, so the
    // systems list must not change in between.
    std::vector<QList<TQXSpr_Rsh_Zapoln_Spec>> m_commonZapolnSpec;
    // One record of each priced colour, which all its prices share.
    QHash<int, SharedRecord<TQXSpr_Color>> m_priceColors;

    fb::Transaction &m_tr;
    SprCache &m_cache;
    SprBooks &m_books;
    const QDateTime m_moment;
};

void SprCacheLoader::loadVals()
{
    SprQuery val = query(QStringLiteral("select id_val, name, short_name from spr_val"));
    val.open();
    while (val.next())
        m_books.vals.append({val.i("ID_VAL"), val.s("NAME"), val.s("SHORT_NAME"), {}});
    // The rate rows below find their currency through this index, so it has to be built between
    // the two queries.
    m_cache.indexVals();

    // The date order matters: GetSprValKurs walks the rates from the front and keeps the last one
    // that is not later than the wanted moment.
    SprQuery kurs = query(QStringLiteral("select id_val, fdate, kurs from spr_val_kurs order by id_val, fdate"));
    kurs.open();
    while (kurs.next()) {
        // A rate of a currency that is not loaded is dropped. Where an id occurs twice, the first
        // currency gets all the rates.
        const int pos = PositionOf(m_cache.m_vals, kurs.i("ID_VAL"));
        if (pos >= 0)
            m_books.vals[pos].rates.append({QDateTime(kurs.date("FDATE"), QTime(0, 0)), kurs.d("KURS")});
    }
}

void SprCacheLoader::loadColors()
{
    // The table is joined to itself twice, to fetch the colour values of the inner and outer side
    // along with the row. Left joins keep a colour whose sides name no other colour.
    SprQuery q = query(QStringLiteral("select c.*, c_in.color color_in, c_out.color color_out from spr_color c "
                                      "left join spr_color c_in on c.id_color_in = c_in.id_color "
                                      "left join spr_color c_out on c.id_color_out = c_out.id_color"));
    q.open();
    while (q.next()) {
        TQXSpr_Color c;
        c.vid = q.i("VID");
        c.id_color = q.i("ID_COLOR");
        c.color = q.i("COLOR");
        c.id_color_in = q.i("ID_COLOR_IN");
        c.id_color_out = q.i("ID_COLOR_OUT");
        c.name = q.s("NAME");
        c.color_in = q.i("COLOR_IN");
        c.color_out = q.i("COLOR_OUT");
        // Kind 0 has one colour on both sides, whatever the side columns say: id 12 with colour
        // value 255 gets 12 as both side ids and 255 as both side values.
        if (c.vid == 0) {
            c.color_in = c.color_out = c.color;
            c.id_color_in = c.id_color_out = c.id_color;
        }
        m_books.colors.append(c);
    }
    // From here on color() and price() can find colours.
    m_cache.indexColors();
}

void SprCacheLoader::loadTipGroupMats()
{
    // This book gets no index; it is kept as a plain list in the order the database gives.
    SprQuery q = query(QStringLiteral("select * from SPR_TIP_GROUP_MAT"));
    q.open();
    while (q.next())
        m_books.tipGroupMats.append({q.i("ID_TIP_GROUP"), q.s("NAME")});
}

void SprCacheLoader::readMatColumns(SprQuery &q, TQXSpr_Mat &m)
{
    // loadMats needs this currency id later, to choose the rate for the material's prices.
    m.id_val = q.i("ID_VAL");
    m.id_group = q.i("ID_GROUP");
    m.name = q.s("NAME");
    // Units repeat over very many materials, so they go through repeated() and share their text.
    // Names and article codes differ from row to row and would only fill the map.
    m.unit = q.repeated("UNIT");
    m.unit2 = q.repeated("UNIT2");
    m.art = q.s("ART");
    m.kod_so = q.s("KOD_SO");
    m.DUBLE_RASKR = q.i("DUBLE_RASKR");
    m.typel = q.i("TYPEL");
    m.w = q.i("W");
    m.h_prof = q.d("H_PROF");
    m.l = q.i("L");
    // A short flag text, shared in the same way as the units.
    m.is_mont = q.repeated("IS_MONT");
    m.komment = q.s("KOMMENT");
    m.tip_mat = q.i("TIP_MAT");
    m.vid_tip_mat = q.i("VID_TIP_MAT");
    m.id_pred = q.i("ID_PRED");
    m.tip_razmer = q.i("TIP_RAZMER");
    m.koeff = q.d("KOEFF");
}

TQXSpr_Mat_Zena SprCacheLoader::price(int id_color, const QString &kod, double zena, double kurs, double prc_unit)
{
    // The first price of a colour looks the colour up and stores it as a shared record. The
    // iterator that insert returns takes the place of the end iterator, so the dereference below
    // is valid on both paths.
    auto shared = m_priceColors.constFind(id_color);
    if (shared == m_priceColors.cend())
        shared = m_priceColors.insert(id_color, GetSprColorById(id_color, m_cache));
    return MatZena(*shared, kod, zena, kurs, prc_unit);
}

void SprCacheLoader::loadMats()
{
    // The materials first, then their prices: one cursor at a time, each read
    // to its end, as the engine reads fastest.
    SprQuery mat = query(QStringLiteral("select m.*,g.prc_unit from spr_mat m "
                                        "left join SPR_MAT_GROUP g on g.id_group = m.id_group  order by m.id_mat"));
    // Each material's price unit, by its place in the list.
    std::vector<double> prcUnits;
    mat.open();
    while (mat.next()) {
        TQXSpr_Mat m;
        m.id_mat = mat.i("ID_MAT");
        readMatColumns(mat, m);
        m.massa = mat.d("MASSA");
        m.naplav = mat.d("NAPLAV");
        // A material read with 0 gets 20 instead, so no material in this book carries a naplav of
        // 0.
        if (m.naplav == 0)
            m.naplav = 20.0;
        // Pushed once for each material appended below, so both lists have the same positions.
        // Skipping a material between the two lines would shift the price units of the rest.
        prcUnits.push_back(mat.d("PRC_UNIT"));
        m_books.mats.append(std::move(m));
    }

    // The joins turn one price of a colour group into one row for each colour of the group: a
    // group of three colours gives three prices. Sorting by id_mat is what the merge below depends
    // on; the colour name sets the order of the prices within a material.
    SprQuery zena = query(QStringLiteral(
        "select mz.id_mat, c.id_color, g3.kod, mz.zena\n"
        "from spr_mat_zena mz\n"
        "join spr_color_group3 g3 on g3.id_group = mz.id_group_color and g3.id_group_zena = mz.id_group_zena\n"
        "join spr_color c on c.id_color = g3.id_color\n"
        "order by mz.id_mat, c.name"));
    // The rate of each currency at the load's moment, found once for all its
    // materials.
    QHash<int, double> rates;
    // A material's prices gather here, then go to the material in one block
    // of their own size.
    std::vector<TQXSpr_Mat_Zena> prices;
    // Both sets come in id_mat order. Price rows of a material that is not
    // listed are skipped, so that the materials after it keep their prices.
    std::optional<int> orphan;
    // The place in the materials only moves forward, since both sets rise by id_mat, so the two
    // are merged in one pass without a lookup per price.
    qsizetype at = 0;
    // While havePrice is true, the query stands on a row that has not been used yet. Each path
    // through the loop must either use that row or step past it.
    bool havePrice = zena.open().next();
    while (havePrice) {
        const int id = zena.i("ID_MAT");
        // Passes materials that have no prices. With materials 1, 2, 5 and prices for 1, 3, 5, the
        // price of 3 moves the place on to 5, finds no match and is left out; the price of 5 then
        // matches.
        while (at < m_books.mats.size() && m_books.mats.at(at).id_mat < id)
            ++at;
        if (at == m_books.mats.size() || m_books.mats.at(at).id_mat != id) {
            // Writes one log entry for a missing material, not one for each of its price rows,
            // which follow one another in the sorted result.
            if (orphan != id) {
                orphan = id;
                WriteLogCode(QLatin1Char('E'),
                             QStringLiteral("Prices of material %1 left out: the material is not in spr_mat").arg(id));
            }
            havePrice = zena.next();
            continue;
        }
        // The list does not grow any more at this point, so the reference stays good while the
        // prices are gathered.
        TQXSpr_Mat &m = m_books.mats[at];
        double kurs;
        // Looking in the local map first matters because GetSprValKurs copies the currency with
        // all its rates on every call.
        if (const auto rate = rates.constFind(m.id_val); rate != rates.cend()) {
            kurs = *rate;
        } else {
            kurs = GetSprValKurs(m.id_val, m_moment, m_cache);
            rates.insert(m.id_val, kurs);
        }
        const double prc_unit = prcUnits[std::size_t(at)];
        // The first row is known to belong to this material, hence the test at the end. The row
        // that ends the loop belongs to the next material and is left current for the outer loop.
        do {
            prices.push_back(price(zena.i("ID_COLOR"), zena.repeated("KOD"), zena.d("ZENA"), kurs, prc_unit));
            havePrice = zena.next();
        } while (havePrice && zena.i("ID_MAT") == id);
        m.prices.reserve(qsizetype(prices.size()));
        for (TQXSpr_Mat_Zena &p : prices)
            m.prices.append(std::move(p));
        // Clearing keeps the vector's memory, so the next material gathers its prices without
        // allocating again.
        prices.clear();
    }
    // The index is built only when the prices are in; mat() copies a whole record, and a copy
    // taken earlier would lack them.
    m_cache.indexMats();
}

void SprCacheLoader::loadZapolnZags()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_ZAPOLN_ZAG order by ID_ZAPOLN"));
    zag.open();
    while (zag.next()) {
        TQXSpr_Zapoln_Zag z;
        z.id_zapoln = zag.i("ID_ZAPOLN");
        z.name = zag.s("NAME");
        m_books.zapolnZags.append(z);
    }
    // Needed by the layer query below, which finds each layer's header through it.
    m_cache.indexZapolnZags();

    SprQuery cnt = query(QStringLiteral("select * from SPR_ZAPOLN_CNT order by id_zapoln, id_str"));
    cnt.open();
    while (cnt.next()) {
        const int pos = PositionOf(m_cache.m_zapolnZags, cnt.i("ID_ZAPOLN"));
        if (pos < 0)
            continue;
        // The layer holds copies of its material and colour, so it can be used without going back
        // to the books.
        TQXSpr_Zapoln_Cnt layer{cnt.i("ID_STR"), cnt.i("VID"), mat(cnt, "ID_MAT"), color(cnt, "ID_COLOR")};
        TQXSpr_Zapoln_Zag &z = m_books.zapolnZags[pos];
        // The thickness grows by each layer's material l as the layers are read: layers of 4, 16
        // and 4 add 24.
        z.thickness += layer.mat.l;
        z.layers.append(layer);
    }
}

void SprCacheLoader::loadParamNames()
{
    SprQuery name = query(QStringLiteral("select * from RSH_PARAM_NAME order by ID_PARAM_NAME"));
    name.open();
    while (name.next())
        m_books.paramNames.append({name.i("ID_PARAM_NAME"), name.s("NAME"), name.s("IS_HIDE"), {}});
    // Built before the values are read, since each value is stored inside the parameter it belongs
    // to.
    m_cache.indexParamNames();

    SprQuery value = query(QStringLiteral("select * from RSH_PARAM_VALUE"));
    value.open();
    while (value.next()) {
        // A value whose parameter is not loaded has no place to go and is dropped.
        const int pos = PositionOf(m_cache.m_paramNames, value.i("ID_PARAM_NAME"));
        if (pos >= 0)
            m_books.paramNames[pos].values.append({value.i("ID_PARAM_VALUE"), value.s("FVALUE")});
    }
}

void SprCacheLoader::loadZapolnElems()
{
    SprQuery elem = query(QStringLiteral("select * from SPR_ZAPOLN_ELEM order by ID_ZAPOLN_ELEM"));
    elem.open();
    while (elem.next()) {
        TQXSpr_Zapoln_Elem e;
        e.id_zapoln_elem = elem.i("ID_ZAPOLN_ELEM");
        e.mat = mat(elem, "ID_MAT");
        e.color = color(elem, "ID_COLOR");
        e.name = elem.s("NAME");
        e.vid = elem.i("VID");
        e.w_min = elem.i("W_MIN");
        e.w_max = elem.i("W_MAX");
        m_books.zapolnElems.append(e);
    }
    // A local index by element id, for the specification rows only. The cache's own index of this
    // book goes by material id and could not place them.
    const QHash<int, qsizetype> elems = FirstPositions(m_books.zapolnElems, &TQXSpr_Zapoln_Elem::id_zapoln_elem);

    SprQuery spec = query(QStringLiteral("select * from SPR_ZAPOLN_ELEM_SPEC order by ID_ZAPOLN_ELEM, ID_STR"));
    spec.open();
    while (spec.next()) {
        const int pos = PositionOf(elems, spec.i("ID_ZAPOLN_ELEM"));
        if (pos < 0)
            continue;
        TQXSpr_Zapoln_Elem_Spec s;
        s.id_str = spec.i("ID_STR");
        s.vid_rsh = spec.i("VID_RSH");
        s.mat = mat(spec, "ID_MAT");
        s.color = color(spec, "ID_COLOR");
        s.kol = spec.d("KOL");
        s.koeff = spec.d("KOEFF");
        s.razmer = spec.d("RAZMER");
        s.step_round = spec.d("STEP_ROUND");
        s.sqrt_min = spec.d("SQRT_MIN");
        s.sqrt_max = spec.d("SQRT_MAX");
        m_books.zapolnElems[pos].spec.append(s);
    }
    // Groups the elements by the id of their material, so it needs that material to be filled in,
    // as it is by now.
    m_cache.indexZapolnElems();
}

void SprCacheLoader::loadMosk()
{
    SprQuery zag = query(QStringLiteral("select * from spr_mosk_zag order by name"));
    zag.open();
    while (zag.next()) {
        TQXSpr_mosk_zag z;
        z.id_mosk = zag.i("ID_MOSK");
        z.name = zag.s("NAME");
        z.delta_w = zag.i("DELTA_W");
        z.delta_h = zag.i("DELTA_H");
        m_books.moskZags.append(z);
    }
    // The line and condition rows below both refer to a net by id and find its position here.
    m_cache.indexMoskZags();

    SprQuery cnt = query(QStringLiteral("select * from spr_mosk_cnt"));
    cnt.open();
    while (cnt.next()) {
        const int pos = PositionOf(m_cache.m_moskZags, cnt.i("ID_MOSK"));
        if (pos < 0)
            continue;
        TQXSpr_mosk_cnt c;
        c.id_mosk_str = cnt.i("ID_MOSK_STR");
        c.mat = mat(cnt, "ID_MAT");
        c.color = color(cnt, "ID_COLOR");
        c.vid_rash = cnt.i("VID_RASH");
        c.norma = cnt.d("NORMA");
        c.koeff = cnt.d("KOEFF");
        // A factor of 0 is taken as 1, so multiplying by it leaves an amount as it is.
        if (c.koeff == 0)
            c.koeff = 1.0;
        c.w = cnt.d("W");
        c.is_step = cnt.t("IS_STEP");
        c.delta_step = cnt.i("DELTA_STEP");
        c.step_w = cnt.i("STEP_W");
        c.step_h = cnt.i("STEP_H");
        c.sqrt_min = cnt.d("SQRT_MIN");
        c.sqrt_max = cnt.d("SQRT_MAX");
        m_books.moskZags[pos].lines.append(c);
    }

    // The map points at the condition lists inside the net lines, which holds only because no line
    // is added after this. Its key is the net's position with the line id, and a repeated line id
    // leads to the first such line.
    QHash<quint64, QList<TQXSpr_Mosk_Cnt_Params> *> lines;
    for (qsizetype z = 0; z < m_books.moskZags.size(); ++z)
        for (TQXSpr_mosk_cnt &c : m_books.moskZags[z].lines)
            InsertFirst(lines, Pair(int(z), c.id_mosk_str), &c.params);
    // System 0 with kind 7 selects the conditions of net lines. The left joins keep a condition
    // even when its parameter name or value has no record.
    SprQuery prim = query(QStringLiteral(
        "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p "
        "left join rsh_param_name pn on p.id_param_name = pn.id_param_name "
        "left join rsh_param_value pv on pv.id_param_name = p.id_param_name and pv.id_param_value = p.id_param_value "
        "where p.id_sys = 0 and p.vid =7"));
    prim.open();
    while (prim.next()) {
        const int net = PositionOf(m_cache.m_moskZags, prim.i("ID_OBJ_ZAG"));
        if (net < 0)
            continue;
        // QHash::value gives a null pointer for an absent key, so a condition of an unknown line
        // is passed over.
        if (QList<TQXSpr_Mosk_Cnt_Params> *params = lines.value(Pair(net, prim.i("ID_OBJ_CNT"))))
            params->append({prim.i("ID_STR"), prim.s("NAME"), prim.s("FVALUE"), prim.i("ID_PARAM_NAME"),
                            prim.i("ID_PARAM_VALUE")});
    }
}

void SprCacheLoader::loadKompls()
{
    SprQuery zag = query(QStringLiteral("select * from spr_rsh_kompl_zag order by id_kompl"));
    zag.open();
    while (zag.next())
        m_books.kompls.append({zag.i("ID_KOMPL"), {}, zag.s("NAME")});
    // loadTipFurn copies kits out of this book through GetKomplZag, so the kits must be complete,
    // lines and conditions included, before it runs.
    m_cache.indexKompls();

    SprQuery cnt = query(QStringLiteral("select kc.id_kompl, kc.id_kompl_cnt, kc.id_mat, kc.id_color, kc.norma, "
                                        "kc.vid_rsh  from SPR_RSH_KOMPL_CNT kc"));
    cnt.open();
    while (cnt.next()) {
        const int pos = PositionOf(m_cache.m_kompls, cnt.i("ID_KOMPL"));
        if (pos < 0)
            continue;
        TQXKompl_Cnt c;
        c.id_kompl_cnt = cnt.i("ID_KOMPL_CNT");
        c.mat = mat(cnt, "ID_MAT");
        c.color = color(cnt, "ID_COLOR");
        c.norma = cnt.d("NORMA");
        c.vid_rsh = cnt.i("VID_RSH");
        m_books.kompls[pos].lines.append(c);
    }

    // Pointers into the kit lines again, taken only when all the lines are in, because appending a
    // line could move the others.
    QHash<quint64, QList<TQXKompl_Param> *> lines;
    for (qsizetype k = 0; k < m_books.kompls.size(); ++k)
        for (TQXKompl_Cnt &c : m_books.kompls[k].lines)
            InsertFirst(lines, Pair(int(k), c.id_kompl_cnt), &c.params);
    // Inner joins, unlike the queries for nets and accessory sets: a kit condition whose name or
    // value has no record does not come through at all.
    SprQuery params = query(QStringLiteral(
        "select kcp.id_kompl, kcp.id_kompl_cnt, kcp.id_kompl_str, kcp.id_param_name, kcp.id_param_value, "
        "pn.name param_name, pv.fvalue param_value  "
        "from SPR_RSH_KOMPL_CNT_PARAMS kcp join RSH_PARAM_NAME pn on kcp.id_param_name=pn.id_param_name "
        "join RSH_PARAM_VALUE pv on kcp.id_param_name=pv.id_param_name and kcp.id_param_value=pv.id_param_value"));
    params.open();
    while (params.next()) {
        const int kit = PositionOf(m_cache.m_kompls, params.i("ID_KOMPL"));
        if (kit < 0)
            continue;
        if (QList<TQXKompl_Param> *list = lines.value(Pair(kit, params.i("ID_KOMPL_CNT"))))
            list->append({params.i("ID_KOMPL_STR"), params.s("PARAM_NAME"), params.s("PARAM_VALUE"),
                          params.i("ID_PARAM_NAME"), params.i("ID_PARAM_VALUE")});
    }
}

void SprCacheLoader::loadAksNabors()
{
    // The size comes from the set's group, and the left join keeps a set that has no group.
    SprQuery zag = query(QStringLiteral("select a.*,g.razmer from AKS_NABOR_ZAG a left join aks_nabor_group g "
                                        "on g.id_group = a.id_group order by a.id_nabor"));
    zag.open();
    while (zag.next()) {
        TQXAks_Nabor_Zag a;
        a.id_nabor = zag.i("ID_NABOR");
        a.mat = mat(zag, "ID_MAT");
        a.color = color(zag, "ID_COLOR");
        a.name = zag.s("NAME");
        a.razmer = zag.d("RAZMER");
        // Only a stored 1 counts as set; any other number gives false.
        a.s_not = zag.i("S_NOT") == 1;
        a.stor_def = zag.i("STOR_DEF");
        m_books.aksNabors.append(a);
    }
    m_cache.indexAksNabors();

    SprQuery cnt = query(QStringLiteral("select * from AKS_NABOR_CNT"));
    cnt.open();
    while (cnt.next()) {
        const int pos = PositionOf(m_cache.m_aksNabors, cnt.i("ID_NABOR"));
        if (pos < 0)
            continue;
        TQXAks_Nabor_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = mat(cnt, "ID_MAT");
        c.color = color(cnt, "ID_COLOR");
        c.kol = cnt.i("KOL");
        c.razmer = cnt.d("RAZMER");
        c.koeff = cnt.d("KOEFF");
        c.step_round = cnt.d("STEP_ROUND");
        c.vid_rsh = cnt.i("VID_RSH");
        c.alp_min = cnt.i("ALP_MIN");
        c.alp_max = cnt.i("ALP_MAX");
        m_books.aksNabors[pos].lines.append(c);
    }

    // As for nets and kits, the condition lists are addressed by the set's position and the line
    // id after the last line has been appended.
    QHash<quint64, QList<TQXAks_Nabor_Cnt_Params> *> lines;
    for (qsizetype a = 0; a < m_books.aksNabors.size(); ++a)
        for (TQXAks_Nabor_Cnt &c : m_books.aksNabors[a].lines)
            InsertFirst(lines, Pair(int(a), c.id_str), &c.params);
    // Kind 6 under system 0 selects the conditions of accessory-set lines.
    SprQuery prim = query(QStringLiteral(
        "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p "
        "left join rsh_param_name pn on p.id_param_name = pn.id_param_name  "
        "left join rsh_param_value pv on pv.id_param_name = p.id_param_name and pv.id_param_value = p.id_param_value  "
        "where p.id_sys = 0 and p.vid = 6"));
    prim.open();
    while (prim.next()) {
        const int set = PositionOf(m_cache.m_aksNabors, prim.i("ID_OBJ_ZAG"));
        if (set < 0)
            continue;
        if (QList<TQXAks_Nabor_Cnt_Params> *params = lines.value(Pair(set, prim.i("ID_OBJ_CNT"))))
            params->append({prim.i("ID_PARAM_NAME"), prim.i("ID_PARAM_VALUE"), prim.s("NAME"), prim.s("FVALUE")});
    }
}

// The content line of a fittings variant that a sub-row names; null for a
// row whose variant or line is not loaded (it is left out).
TQXSpr_Rsh_Str_Furns *SprCacheLoader::furnStr(SprQuery &q)
{
    // When the variant is unknown its position is -1, which indexOfFurnStr hands on, so the one
    // test below covers both a missing variant and a missing line.
    const int var = m_cache.indexOfTipFurnVar(q.i("ID_FURN"), q.i("ID_FURN_VAR"));
    const int str = m_cache.indexOfFurnStr(var, q.i("IDX"));
    if (str < 0)
        return nullptr;
    // The pointer goes into the book itself so that the caller can append to the line. It relies
    // on the line index that loadTipFurn rebuilds after reading the lines.
    return &m_books.tipFurnVars[var].lines[str];
}

void SprCacheLoader::loadTipFurn()
{
    // The type names are needed only during this load, to be copied into each variant, so they
    // stay in a local map.
    QHash<int, QString> tips;
    SprQuery tip = query(QStringLiteral("select * from RSH_SPR_TIP_FURN order by id_tip_furn"));
    tip.open();
    // A repeated id takes the last name.
    while (tip.next())
        tips.insert(tip.i("ID_TIP_FURN"), tip.s("NAME"));

    SprQuery var = query(QStringLiteral("select * from RSH_SPR_TIP_FURN_VAR order by id_tip_furn, id_var"));
    var.open();
    while (var.next()) {
        TQXRsh_Spr_Tip_Furn_Var v;
        v.id_tip_furn = var.i("ID_TIP_FURN");
        v.id_var = var.i("ID_VAR");
        v.name = var.s("NAME");
        // A variant whose type has no record gets an empty type name.
        v.tip_name = tips.value(v.id_tip_furn);
        v.id_tip = var.i("ID_TIP");
        v.w_min = var.i("W_MIN");
        v.w_max = var.i("W_MAX");
        v.h_min = var.i("H_MIN");
        v.h_max = var.i("H_MAX");
        v.ID_PARAM_NAME_SIDE = var.i("ID_PARAM_NAME_SIDE");
        // The side parameter is fetched once and serves twice: for its name and as the set of
        // values in which the left value is looked up.
        const TQXRsh_Param_Name side = param(v.ID_PARAM_NAME_SIDE);
        v.side_param_name = side.name;
        v.side_left_value = GetRshParamValue(side, var.i("ID_PARAM_VALUE_LEFT")).fvalue;
        v.CNT_STOR = var.i("CNT_STOR");
        v.STOR_RUCH = var.i("STOR_RUCH");
        v.IS_SLIDING = var.t("IS_SLIDING");
        v.IS_LEFT_RIGHT = var.t("IS_LEFT_RIGHT");
        m_books.tipFurnVars.append(v);
    }
    // Makes the variants findable for the element and line rows below. The variants have no lines
    // yet, so the line index stays empty until the second call.
    m_cache.indexTipFurnVars();

    // Rows that name a variant or content line that is not loaded are left
    // out.
    SprQuery elem = query(QStringLiteral("select * from RSH_SPR_TIP_FURN_ELEM order by n_stor"));
    // The rows come sorted by n_stor, and the number itself is not stored in the element, so the
    // order in the list is what remains of it.
    elem.open();
    while (elem.next()) {
        const int pos = m_cache.indexOfTipFurnVar(elem.i("ID_FURN"), elem.i("ID_VAR"));
        if (pos < 0)
            continue;
        m_books.tipFurnVars[pos].elems.append({elem.i("W_MIN"), elem.i("W_MAX"), elem.i("ALP_MIN"),
                                               elem.i("ALP_MAX"), elem.i("R_MIN"), elem.i("R_MAX"),
                                               elem.t("IS_ROTATE")});
    }

    SprQuery str = query(QStringLiteral("select * from RSH_STR_FURNS order by id_group, id_upper"));
    str.open();
    while (str.next()) {
        const int pos = m_cache.indexOfTipFurnVar(str.i("ID_FURN"), str.i("ID_FURN_VAR"));
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Str_Furns s;
        s.GROUP_NAME = str.s("GROUP_NAME");
        s.idx = str.i("IDX");
        s.id_elem = str.i("ID_ELEM");
        s.id_group = str.i("ID_GROUP");
        s.id_upper = str.i("ID_UPPER");
        s.mat = mat(str, "ID_MAT");
        s.color = color(str, "ID_COLOR");
        s.l_min = str.i("L_MIN");
        s.l_max = str.i("L_MAX");
        s.kol = str.i("KOL");
        s.vid_rsh = str.i("VID_RSH");
        m_books.tipFurnVars[pos].lines.append(s);
    }
    // Called a second time now that the lines exist: furnStr finds the owner of each sub-row below
    // through the line index. Lines must not be added after this point.
    m_cache.indexTipFurnVars();

    SprQuery elems = query(QStringLiteral("select * from RSH_STR_FURNS_ELEMS"));
    elems.open();
    while (elems.next())
        if (TQXSpr_Rsh_Str_Furns *s = furnStr(elems))
            s->elems.append({elems.i("ID"), mat(elems, "ID_MAT"), color(elems, "ID_COLOR"), elems.d("KOL")});

    SprQuery params = query(QStringLiteral("select * from RSH_STR_FURNS_PARAMS"));
    params.open();
    while (params.next()) {
        TQXSpr_Rsh_Str_Furns *s = furnStr(params);
        if (!s)
            continue;
        const int id_param_name = params.i("ID_PARAM_NAME");
        const int id_param_value = params.i("ID_PARAM_VALUE");
        // The texts of name and value are stored in the line along with the ids, so that no lookup
        // is needed when the line is used.
        const TQXRsh_Param_Name name = param(id_param_name);
        s->params.append({name.name, GetRshParamValue(name, id_param_value).fvalue, id_param_name, id_param_value});
    }

    SprQuery prim = query(QStringLiteral("select * from RSH_STR_FURNS_PRIM"));
    prim.open();
    while (prim.next())
        if (TQXSpr_Rsh_Str_Furns *s = furnStr(prim))
            s->prims.append({prim.i("W_MIN"), prim.i("W_MAX"), prim.i("ALP_MIN"), prim.i("ALP_MAX"), prim.i("R_MIN"),
                             prim.i("R_MAX"), prim.i("N_STOR")});

    SprQuery kompl = query(QStringLiteral("select * from RSH_STR_FURNS_KOMPL"));
    // Each row stores its own copy of the kit. An unknown kit id still gives an entry, with the id
    // set and the rest at its defaults.
    kompl.open();
    while (kompl.next())
        if (TQXSpr_Rsh_Str_Furns *s = furnStr(kompl))
            s->kompls.append({kompl.d("KOL"), GetKomplZag(kompl.i("ID_KOMPL"), m_cache), kompl.i("ID")});
}

void SprCacheLoader::loadSysGroups()
{
    SprQuery q = query(QStringLiteral("select * from SPR_PR_SYS_GROUP order by id_group"));
    q.open();
    while (q.next())
        m_books.sysGroups.append({q.i("ID_GROUP"), q.i("ID_UPPER"), q.s("NAME")});
}

// The system a settings row belongs to; -1 when it is not loaded.
int SprCacheLoader::sysOf(SprQuery &q)
{
    // Gives a position in the systems list, so it works only after indexSystems has run.
    return m_cache.indexOfSys(q.i("ID_SYS"));
}

void SprCacheLoader::loadSystems()
{
    SprQuery q = query(QStringLiteral("select * from spr_pr_sys order by id_sys"));
    q.open();
    while (q.next()) {
        TQXSpr_Sys s;
        s.id_sys = q.i("ID_SYS");
        // Taken before the append, when the list's size is the position the system is about to
        // get: the first system has 0.
        s.cache_index = int(m_books.systems.size());
        s.name = q.s("NAME");
        s.id_group = q.i("ID_GROUP");
        s.id_color = q.i("ID_COLOR");
        s.id_color_group = q.i("ID_COLOR_GROUP");
        s.is_hide = q.s("IS_HIDE");
        s.vid = q.i("VID");
        s.imp = mat(q, "ID_IMP");
        s.rama1 = mat(q, "ID_RAMA1");
        s.rama2 = mat(q, "ID_RAMA2");
        s.rama3 = mat(q, "ID_RAMA3");
        s.rama4 = mat(q, "ID_RAMA4");
        s.stv1 = mat(q, "ID_STV1");
        s.stv2 = mat(q, "ID_STV2");
        s.stv3 = mat(q, "ID_STV3");
        s.stv4 = mat(q, "ID_STV4");
        // Copies the filling type with its layers and thickness, which is why the filling types
        // are loaded earlier.
        s.zapoln = GetSprZapolnZagById(q.i("ID_ZAPOLN"), m_cache);
        s.rskl_min_w = q.i("RSKL_MIN_W");
        s.rskl_vid_basa = q.i("RSKL_VID_BASA");
        m_books.systems.append(s);
    }
    // The loaders below find the system of each row through this index and write to it by
    // position, so the systems list must stay as it is from here on.
    m_cache.indexSystems();
    loadSysProfils();
    loadSysRshZapoln();
    loadSysParams();
    loadSysRshPril();
    loadSysRshSoed();
    loadSysVst();
    loadSysFurns();
    loadSysMont();
    // Comes after the loaders of lines, because it takes pointers to the lines' condition lists; a
    // line added later could move them.
    loadSysConditions();
    // Runs after the conditions are read, so that each copy of a common line carries them.
    shareCommonZapolnLines();
    // Works the flag out once from the finished joint headers, which spares later code a search
    // through them.
    for (TQXSpr_Sys &s : m_books.systems)
        for (const TQXSpr_Rsh_Soed_Zag &z : std::as_const(s.rsh_soed))
            if (z.tip == 17 || z.tip == 18)
                s.has_tip_17_18 = true;
}

// The pattern of the system loaders that have headers with lines: read the headers in display
// order, index them by system position and header id, then append each detail row to the header it
// names. A row whose system or header is not loaded is skipped.
void SprCacheLoader::loadSysProfils()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_PR_SYS_PROFILS order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Pr_Sys_Profils p;
        p.ID_SYS_STR = zag.i("ID_SYS_STR");
        p.idx = zag.i("IDX");
        p.id_color = zag.i("ID_COLOR");
        p.w_min = zag.i("W_MIN");
        p.w_max = zag.i("W_MAX");
        p.r_min = zag.i("R_MIN");
        p.r_max = zag.i("R_MAX");
        p.alp_min = zag.i("ALP_MIN");
        p.alp_max = zag.i("ALP_MAX");
        p.name = zag.s("NAME");
        p.mat = mat(zag, "ID_MAT");
        m_books.systems[sys].profils.append(p);
    }
    // Built between the two queries, when the profile list of every system is complete.
    const QHash<quint64, qsizetype> profils = headers(&TQXSpr_Sys::profils, &TQXSpr_Pr_Sys_Profils::ID_SYS_STR);
    SprQuery spec = query(QStringLiteral("select * from SPR_SYSPROFILS_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = sysOf(spec);
        const int id_sys_str = spec.i("ID_SYS_STR");
        const int pos = header(profils, sys, id_sys_str);
        if (pos < 0)
            continue;
        TQXSpr_SysPprofils_Spec s;
        s.id_sys = spec.i("ID_SYS");
        // Reuses the id read above for the header lookup, as the line keeps it too.
        s.id_sys_str = id_sys_str;
        s.id_oper = spec.i("ID_OPER");
        s.mat = mat(spec, "ID_MAT");
        s.color = color(spec, "ID_COLOR");
        s.vid_rsh = spec.i("VID_RSH");
        s.ugol = spec.i("UGOL");
        s.color_prof = color(spec, "ID_COLOR_PROF");
        s.r_min = spec.d("R_MIN");
        s.r_max = spec.d("R_MAX");
        s.alp_min = spec.d("ALP_MIN");
        s.alp_max = spec.d("ALP_MAX");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.step_round = spec.d("STEP_ROUND");
        m_books.systems[sys].profils[pos].spec.append(s);
    }
}

void SprCacheLoader::loadSysRshZapoln()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_RSH_ZAPOLN_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Zapoln_Zag z;
        z.id_soed_zapoln = zag.i("ID_SOED_ZAPOLN");
        z.name = zag.s("NAME");
        z.razmer = zag.d("RAZMER");
        z.ugol_min = zag.i("UGOL_MIN");
        z.ugol_max = zag.i("UGOL_MAX");
        z.radius_min = zag.i("RADIUS_MIN");
        z.radius_max = zag.i("RADIUS_MAX");
        z.w_min = zag.i("W_MIN");
        z.w_max = zag.i("W_MAX");
        z.idx = zag.i("IDX");
        m_books.systems[sys].rsh_zapoln.append(z);
    }
    // One index serves both the element rows and the specification rows, since no setting is added
    // in between.
    const QHash<quint64, qsizetype> zags = headers(&TQXSpr_Sys::rsh_zapoln, &TQXSpr_Rsh_Zapoln_Zag::id_soed_zapoln);
    SprQuery elem = query(QStringLiteral("select * from SPR_RSH_ZAPOLN_ELEM"));
    elem.open();
    while (elem.next()) {
        const int sys = sysOf(elem);
        const int pos = header(zags, sys, elem.i("ID_SOED_ZAPOLN"));
        if (pos < 0)
            continue;
        m_books.systems[sys].rsh_zapoln[pos].elems.append(
            {elem.i("ID_STR"), mat(elem, "ID_MAT"), color(elem, "ID_COLOR")});
    }
    // Makes one empty list for each system, so the common lines can be reached by system position
    // without a check.
    m_commonZapolnSpec.assign(std::size_t(m_books.systems.size()), {});
    SprQuery spec = query(QStringLiteral("select * from SPR_RSH_ZAPOLN_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = sysOf(spec);
        const int id_soed_zapoln = spec.i("ID_SOED_ZAPOLN");
        // Setting 0 is never looked up, so its lines go to the common list even if a header has
        // that id. Both a common line and an unknown setting have position -1 here, and the test
        // below tells them apart.
        const int pos = id_soed_zapoln == CommonZapolnSetting ? -1 : header(zags, sys, id_soed_zapoln);
        // With a loaded system, a line of setting 0 passes, a line of a known setting passes, and
        // a line of an unknown setting 9 is skipped.
        if (sys < 0 || (pos < 0 && id_soed_zapoln != CommonZapolnSetting))
            continue;
        TQXSpr_Rsh_Zapoln_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = mat(spec, "ID_MAT");
        s.mat_prof = mat(spec, "ID_MAT_PROF");
        s.color = color(spec, "ID_COLOR");
        s.vid_rash = spec.i("VID_RASH");
        s.ugol = spec.i("UGOL");
        s.alp_min = spec.i("ALP_MIN");
        s.alp_max = spec.i("ALP_MAX");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        // After the test above a negative position can only mean a common line.
        if (pos < 0)
            m_commonZapolnSpec[std::size_t(sys)].append(s);
        else
            m_books.systems[sys].rsh_zapoln[pos].spec.append(s);
    }
}

void SprCacheLoader::shareCommonZapolnLines()
{
    // Common lines come first, as the system book lists them under each
    // setting.
    for (qsizetype i = 0; i < m_books.systems.size(); ++i) {
        // Each setting gets its own copies, so the common list is only read here and can be
        // dropped at the end.
        const QList<TQXSpr_Rsh_Zapoln_Spec> &common = m_commonZapolnSpec[std::size_t(i)];
        if (common.isEmpty())
            continue;
        for (TQXSpr_Rsh_Zapoln_Zag &zag : m_books.systems[i].rsh_zapoln)
            zag.spec = common + zag.spec;
    }
    m_commonZapolnSpec.clear();
}

void SprCacheLoader::loadSysParams()
{
    SprQuery q = query(QStringLiteral("select * from SPR_PR_SYS_PARAMS"));
    q.open();
    while (q.next()) {
        const int sys = sysOf(q);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Params p;
        p.id_str = q.i("ID_STR");
        // The whole parameter with all its possible values is copied into the system, and the
        // chosen value is then picked from that copy.
        p.param_name = param(q.i("ID_PARAM_NAME"));
        p.param_value = GetRshParamValue(p.param_name, q.i("ID_PARAM_VALUE"));
        m_books.systems[sys].params.append(p);
    }
}

void SprCacheLoader::loadSysRshPril()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_RSH_PRIL_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Pril_Zag z;
        z.id_pril = zag.i("ID_PRIL");
        z.delta_w = zag.d("DELTA_W");
        z.delta_h = zag.d("DELTA_H");
        z.name = zag.s("NAME");
        z.is_one_pl = zag.s("IS_ONE_PL");
        z.idx = zag.i("IDX");
        z.vid = zag.i("VID");
        m_books.systems[sys].rsh_pril.append(z);
    }
    // Serves the material rows and the content rows alike; both name their header by id_pril.
    const QHash<quint64, qsizetype> zags = headers(&TQXSpr_Sys::rsh_pril, &TQXSpr_Rsh_Pril_Zag::id_pril);
    SprQuery mats = query(QStringLiteral("select * from SPR_RSH_PRIL_MAT"));
    mats.open();
    while (mats.next()) {
        const int sys = sysOf(mats);
        const int pos = header(zags, sys, mats.i("ID_PRIL"));
        if (pos < 0)
            continue;
        m_books.systems[sys].rsh_pril[pos].mats.append(
            {mats.i("ID"), mats.i("VID"), mat(mats, "ID_MAT"), color(mats, "ID_COLOR")});
    }
    // These lines, and not the material rows above, are the ones that loadSysConditions gives
    // conditions to, by their id_str.
    SprQuery cnt = query(QStringLiteral("select * from SPR_RSH_PRIL_CNT"));
    cnt.open();
    while (cnt.next()) {
        const int sys = sysOf(cnt);
        const int pos = header(zags, sys, cnt.i("ID_PRIL"));
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Pril_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = mat(cnt, "ID_MAT");
        c.color = color(cnt, "ID_COLOR");
        c.vid_rash = cnt.i("VID_RASH");
        c.kol = cnt.d("KOL");
        c.razmer = cnt.d("RAZMER");
        c.koeff = cnt.d("KOEFF");
        c.ugol = cnt.i("UGOL");
        m_books.systems[sys].rsh_pril[pos].cnt.append(c);
    }
}

void SprCacheLoader::loadSysRshSoed()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_RSH_SOED_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Soed_Zag z;
        z.id_soed = zag.i("ID_SOED");
        z.tip = zag.i("TIP");
        z.idx = zag.i("IDX");
        z.w_min = zag.i("W_MIN");
        z.w_max = zag.i("W_MAX");
        z.cnt_elem_min = zag.i("CNT_ELEM_MIN");
        z.cnt_elem_max = zag.i("CNT_ELEM_MAX");
        z.alp_min = zag.i("ALP_MIN");
        z.alp_max = zag.i("ALP_MAX");
        // No angles stored means any angle.
        if (z.alp_min == 0 && z.alp_max == 0)
            z.alp_max = 360;
        z.name = zag.s("NAME");
        z.is_act = zag.s("IS_ACT");
        z.delta_w_default = zag.d("DELTA_W_DEFAULT");
        m_books.systems[sys].rsh_soed.append(z);
    }
    // Used for the content rows and for the specification rows, which both hang on the joint
    // header.
    const QHash<quint64, qsizetype> zags = headers(&TQXSpr_Sys::rsh_soed, &TQXSpr_Rsh_Soed_Zag::id_soed);
    SprQuery cnt = query(QStringLiteral("select * from SPR_RSH_SOED_CNT"));
    cnt.open();
    while (cnt.next()) {
        const int sys = sysOf(cnt);
        const int pos = header(zags, sys, cnt.i("ID_SOED"));
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Soed_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = mat(cnt, "ID_MAT");
        c.color = color(cnt, "ID_COLOR");
        c.delta_w = cnt.d("DELTA_W");
        c.ugol = cnt.i("UGOL");
        c.idx_art = cnt.i("IDX_ART");
        c.is_vert = cnt.s("IS_VERT");
        m_books.systems[sys].rsh_soed[pos].cnt.append(c);
    }
    // Only these lines receive conditions later, and they are known there by id_oper; the content
    // rows above have none.
    SprQuery spec = query(QStringLiteral("select * from SPR_RSH_SOED_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = sysOf(spec);
        const int pos = header(zags, sys, spec.i("ID_SOED"));
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Soed_Spec s;
        s.id_oper = spec.i("ID_OPER");
        s.mat = mat(spec, "ID_MAT");
        s.color = color(spec, "ID_COLOR");
        s.vid_rash = spec.i("VID_RASH");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.ugol = spec.i("UGOL");
        m_books.systems[sys].rsh_soed[pos].spec.append(s);
    }
}

void SprCacheLoader::loadSysVst()
{
    // Here the headers are sorted by id_por, where the other system books use idx.
    SprQuery zag = query(QStringLiteral("select * from SPR_PR_SYS_VST_ZAG order by id_por"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Vst_Zag z;
        z.id_vst = zag.i("ID_VST");
        z.id_por = zag.i("ID_POR");
        z.name = zag.s("NAME");
        m_books.systems[sys].vst.append(z);
    }
    const QHash<quint64, qsizetype> zags = headers(&TQXSpr_Sys::vst, &TQXSpr_Sys_Vst_Zag::id_vst);
    SprQuery spec = query(QStringLiteral("select * from SPR_PR_SYS_VST_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = sysOf(spec);
        const int pos = header(zags, sys, spec.i("ID_VST"));
        if (pos < 0)
            continue;
        TQXSpr_Sys_Vst_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = mat(spec, "ID_MAT");
        s.color = color(spec, "ID_COLOR");
        s.vid_rsh = spec.i("VID_RSH");
        s.ugol = spec.i("UGOL");
        s.kol = spec.i("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        m_books.systems[sys].vst[pos].spec.append(s);
    }
}

void SprCacheLoader::loadSysFurns()
{
    SprQuery q = query(QStringLiteral("select * from SPR_SYS_FURNS order by idx"));
    q.open();
    while (q.next()) {
        const int sys = sysOf(q);
        if (sys < 0)
            continue;
        const int id_tip_furn = q.i("ID_TIP_FURN");
        const int id_var = q.i("ID_VAR");
        // Points into the fittings book, which is finished by now and is not changed any more.
        const TQXRsh_Spr_Tip_Furn_Var *var = m_cache.findTipFurnVar(id_tip_furn, id_var);
        if (!var) {
            // Appending anything here would give the system a variant it
            // does not have.
            WriteLogCode(QLatin1Char('E'), QStringLiteral("Fittings variant %1/%2 of system %3 is not in the fittings "
                                                          "book; the system is loaded without it")
                                               .arg(id_tip_furn)
                                               .arg(id_var)
                                               .arg(m_books.systems.at(sys).id_sys));
            continue;
        }
        // Copies the variant with its elements, lines and kits, so the fittings book has to be
        // complete before the systems are loaded.
        m_books.systems[sys].furns.append(*var);
    }
}

void SprCacheLoader::loadSysMont()
{
    SprQuery zag = query(QStringLiteral("select * from SPR_RSH_SYS_MONT order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = sysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Mont_Zag z;
        z.id_mont = zag.i("ID_MONT");
        z.idx = zag.i("IDX");
        z.name = zag.s("NAME");
        m_books.systems[sys].mont.append(z);
    }
    // Built when all the mounting headers are in; the specification rows below are placed through
    // it.
    const QHash<quint64, qsizetype> zags = headers(&TQXSpr_Sys::mont, &TQXSpr_Sys_Mont_Zag::id_mont);
    SprQuery spec = query(QStringLiteral("select * from SPR_RSH_SYS_MONT_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = sysOf(spec);
        const int pos = header(zags, sys, spec.i("ID_MONT"));
        if (pos < 0)
            continue;
        TQXSpr_Sys_Mont_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = mat(spec, "ID_MAT");
        s.color = color(spec, "ID_COLOR");
        s.prim_mat = mat(spec, "PRIM_ID_MAT");
        s.prim_color = color(spec, "PRIM_ID_COLOR");
        s.vid_prim = spec.i("VID_PRIM");
        s.vid_rsh = spec.i("VID_RSH");
        s.kol = spec.i("KOL");
        s.alp_min = spec.i("ALP_MIN");
        s.alp_max = spec.i("ALP_MAX");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        m_books.systems[sys].mont[pos].spec.append(s);
    }
}

namespace {

// Enters the condition lists of the lines of `headers` under their keys. A
// row names the first header with its id and, in it, the first line with
// its id.
template <typename Zag, typename Line>
void AddLines(QHash<LineKey, Conditions *> &owners, int sys, int vid, QList<Zag> &headers, int Zag::*zagKey,
              QList<Line> Zag::*lines, int Line::*lineKey)
{
    QSet<int> seen;
    for (Zag &zag : headers) {
        if (seen.contains(zag.*zagKey))
            continue;
        seen.insert(zag.*zagKey);
        // Stores the addresses of the lines' condition lists; the lists of lines must not change
        // while the map is in use.
        for (Line &line : zag.*lines)
            InsertFirst(owners, LineKey{sys, vid, zag.*zagKey, line.*lineKey}, &line.params);
    }
}

} // namespace

void SprCacheLoader::loadSysConditions()
{
    // Kinds 6 (accessory-set lines) and 7 (mosquito-net lines) have loaders
    // of their own; other kinds name no line.
    QHash<LineKey, Conditions *> owners;
    // Enters every line that can own a condition, system by system, so that the table of
    // conditions is read once for all systems and kinds together.
    for (qsizetype i = 0; i < m_books.systems.size(); ++i) {
        TQXSpr_Sys &sys = m_books.systems[i];
        const int s = int(i);
        AddLines(owners, s, 1, sys.rsh_zapoln, &TQXSpr_Rsh_Zapoln_Zag::id_soed_zapoln, &TQXSpr_Rsh_Zapoln_Zag::spec,
                 &TQXSpr_Rsh_Zapoln_Spec::id_str);
        // Common lines belong to no header, so they are entered under header id 0, the setting
        // number their rows carry in the database.
        for (TQXSpr_Rsh_Zapoln_Spec &line : m_commonZapolnSpec[std::size_t(i)])
            InsertFirst(owners, LineKey{s, 1, CommonZapolnSetting, line.id_str}, &line.params);
        AddLines(owners, s, 2, sys.rsh_pril, &TQXSpr_Rsh_Pril_Zag::id_pril, &TQXSpr_Rsh_Pril_Zag::cnt,
                 &TQXSpr_Rsh_Pril_Cnt::id_str);
        AddLines(owners, s, 3, sys.rsh_soed, &TQXSpr_Rsh_Soed_Zag::id_soed, &TQXSpr_Rsh_Soed_Zag::spec,
                 &TQXSpr_Rsh_Soed_Spec::id_oper);
        AddLines(owners, s, 4, sys.vst, &TQXSpr_Sys_Vst_Zag::id_vst, &TQXSpr_Sys_Vst_Zag::spec,
                 &TQXSpr_Sys_Vst_Spec::id_str);
        AddLines(owners, s, 5, sys.mont, &TQXSpr_Sys_Mont_Zag::id_mont, &TQXSpr_Sys_Mont_Zag::spec,
                 &TQXSpr_Sys_Mont_Spec::id_str);
        // Profile lines are known by id_oper, like joint lines, while the other kinds use id_str.
        AddLines(owners, s, 8, sys.profils, &TQXSpr_Pr_Sys_Profils::ID_SYS_STR, &TQXSpr_Pr_Sys_Profils::spec,
                 &TQXSpr_SysPprofils_Spec::id_oper);
    }

    SprQuery q = query(QStringLiteral("select * from SPR_RSH_PARAM_PRIM"));
    q.open();
    while (q.next()) {
        const int sys = sysOf(q);
        if (sys < 0)
            continue;
        // A kind, header or line that was not entered gives null and the row is dropped. The
        // parameter texts are looked up only for rows that have an owner.
        if (Conditions *owner = owners.value(LineKey{sys, q.i("VID"), q.i("ID_OBJ_ZAG"), q.i("ID_OBJ_CNT")}))
            owner->append(condition(q.i("ID_STR"), q.i("ID_PARAM_NAME"), q.i("ID_PARAM_VALUE")));
    }
}

// Takes books that are already filled, without a database, and builds all the indexes at once.
// Each index function reads only the books, so their order is free here. An index added to the
// cache needs a call here as well as one in the loader.
SprCache::SprCache(SprBooks books, const QDate &rateDate) : m_books(std::move(books)), m_rateDate(rateDate)
{
    indexVals();
    indexColors();
    indexMats();
    indexZapolnZags();
    indexZapolnElems();
    indexParamNames();
    indexMoskZags();
    indexKompls();
    indexAksNabors();
    indexTipFurnVars();
    indexSystems();
}

namespace {

std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> last{0};
    // The first number is 1. Relaxed order is enough, because the numbers only have to differ and
    // nothing else is passed between threads through them.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

SprCache::Serial::Serial() : value(NextSerial()) {}

// A copy does not take over the number but draws a new one, so no two caches share a serial even
// when their contents are equal.
SprCache::Serial::Serial(const Serial &) : Serial() {}

SprCache::Serial::Serial(Serial &&other) noexcept : Serial()
{
    // Moving empties the source's books, so the source gets a new number too; its old one would
    // still seem to stand for the contents it had.
    other.value = NextSerial();
}

SprCache::Serial &SprCache::Serial::operator=(const Serial &)
{
    // The assigned-to cache now has other contents, and a new number makes that visible to code
    // that remembered the old one.
    value = NextSerial();
    return *this;
}

SprCache::Serial &SprCache::Serial::operator=(Serial &&other) noexcept
{
    // Both sides change in a move, so both draw a new number. Moving an object onto itself merely
    // uses up two.
    value = NextSerial();
    other.value = NextSerial();
    return *this;
}

std::shared_ptr<const SprCache> SprCache::load(fb::Transaction &transaction, const QDate &rateDate)
{
    // The cache is changeable only inside this function; the caller receives it as const. If a
    // query fails, the exception leaves with the half-filled cache destroyed and the current one
    // untouched.
    auto cache = std::make_shared<SprCache>();
    // Must be set before the loader is made, because the loader's constructor works out the moment
    // of the rates from it.
    cache->m_rateDate = rateDate;
    SprCacheLoader(transaction, *cache).run();
    return cache;
}

const SprCache &SprCache::current()
{
    // The reference is good only while this cache is current or held by someone else; after
    // makeCurrent it may lead to a destroyed cache.
    return *CurrentCache();
}

std::shared_ptr<const SprCache> SprCache::makeCurrent(std::shared_ptr<const SprCache> cache)
{
    // Null stands for an empty cache, which keeps the shared pointer valid for current().
    if (!cache)
        cache = std::make_shared<const SprCache>();
    // After the swap the parameter holds the cache that was current before, and it goes back to
    // the caller, who can restore it later or let it go.
    CurrentCache().swap(cache);
    return cache;
}

void SprCache::indexVals()
{
    m_vals = FirstPositions(m_books.vals, &TQXSpr_Val::id_val);
}

void SprCache::indexColors()
{
    m_colors = FirstPositions(m_books.colors, &TQXSpr_Color::id_color);
}

void SprCache::indexMats()
{
    m_mats = FirstPositions(m_books.mats, &TQXSpr_Mat::id_mat);
}

void SprCache::indexZapolnZags()
{
    m_zapolnZags = FirstPositions(m_books.zapolnZags, &TQXSpr_Zapoln_Zag::id_zapoln);
}

void SprCache::indexZapolnElems()
{
    // Cleared first, since the loop only appends and a second call would list each element twice.
    m_zapolnElemsByMat.clear();
    // Several elements can share a material, so each id maps to a list of positions. Walking
    // forwards keeps those in the order of the book.
    for (qsizetype i = 0; i < m_books.zapolnElems.size(); ++i)
        m_zapolnElemsByMat[m_books.zapolnElems.at(i).mat.id_mat].append(i);
}

void SprCache::indexParamNames()
{
    // Two indexes over one book, by id and by name. If two parameters have the same name, the
    // search by name finds the first.
    m_paramNames = FirstPositions(m_books.paramNames, &TQXRsh_Param_Name::id_param_name);
    m_paramNamesByName =
        FirstPositions<QString>(m_books.paramNames, [](const TQXRsh_Param_Name &p) { return p.name; });
}

void SprCache::indexMoskZags()
{
    m_moskZags = FirstPositions(m_books.moskZags, &TQXSpr_mosk_zag::id_mosk);
}

void SprCache::indexKompls()
{
    m_kompls = FirstPositions(m_books.kompls, &TQXKompl_Zag::id_kompl);
}

void SprCache::indexAksNabors()
{
    m_aksNabors = FirstPositions(m_books.aksNabors, &TQXAks_Nabor_Zag::id_nabor);
}

void SprCache::indexTipFurnVars()
{
    m_tipFurnVars = FirstPositions<quint64>(
        m_books.tipFurnVars, [](const TQXRsh_Spr_Tip_Furn_Var &v) { return Pair(v.id_tip_furn, v.id_var); });
    // The loader calls this twice, and the loop only adds entries, so old ones have to go first.
    m_furnStrs.clear();
    for (qsizetype v = 0; v < m_books.tipFurnVars.size(); ++v) {
        const QList<TQXSpr_Rsh_Str_Furns> &lines = m_books.tipFurnVars.at(v).lines;
        // Walks backwards so that the first line with a given idx is the one that stays. The key
        // uses the variant's position and not its ids, as furnStr has that position at hand.
        for (qsizetype l = lines.size() - 1; l >= 0; --l)
            m_furnStrs.insert(Pair(int(v), lines.at(l).idx), l);
    }
}

void SprCache::indexSystems()
{
    m_systems = FirstPositions(m_books.systems, &TQXSpr_Sys::id_sys);
}

// Like the other find functions, gives null for an unknown id and otherwise a pointer that is
// valid as long as the cache lives unchanged.
const TQXSpr_Val *SprCache::findVal(int id_val) const
{
    return Find(m_books.vals, m_vals, id_val);
}

const TQXSpr_Color *SprCache::findColor(int id_color) const
{
    return Find(m_books.colors, m_colors, id_color);
}

const TQXSpr_Mat *SprCache::findMat(int id_mat) const
{
    return Find(m_books.mats, m_mats, id_mat);
}

const TQXSpr_Zapoln_Zag *SprCache::findZapolnZag(int id_zapoln) const
{
    return Find(m_books.zapolnZags, m_zapolnZags, id_zapoln);
}

const TQXRsh_Param_Name *SprCache::findParamName(int id_param_name) const
{
    return Find(m_books.paramNames, m_paramNames, id_param_name);
}

const TQXRsh_Param_Name *SprCache::findParamName(const QString &name) const
{
    // Goes by the exact text of the name, upper and lower case included.
    return Find(m_books.paramNames, m_paramNamesByName, name);
}

const QList<qsizetype> &SprCache::zapolnElemsOfMat(int id_mat) const
{
    // The function returns a reference, so the answer for a material without elements must be an
    // object that outlives the call.
    static const QList<qsizetype> none;
    const auto it = m_zapolnElemsByMat.constFind(id_mat);
    return it == m_zapolnElemsByMat.cend() ? none : *it;
}

const TQXSpr_mosk_zag *SprCache::findMoskZag(int id_mosk) const
{
    return Find(m_books.moskZags, m_moskZags, id_mosk);
}

const TQXKompl_Zag *SprCache::findKompl(int id_kompl) const
{
    return Find(m_books.kompls, m_kompls, id_kompl);
}

const TQXAks_Nabor_Zag *SprCache::findAksNabor(int id_nabor) const
{
    return Find(m_books.aksNabors, m_aksNabors, id_nabor);
}

const TQXRsh_Spr_Tip_Furn_Var *SprCache::findTipFurnVar(int id_tip_furn, int id_var) const
{
    // The two ids must be paired in the same order as in indexTipFurnVars, type first and variant
    // second, or nothing would be found.
    return Find(m_books.tipFurnVars, m_tipFurnVars, Pair(id_tip_furn, id_var));
}

const TQXSpr_Sys *SprCache::findSys(int id_sys) const
{
    return Find(m_books.systems, m_systems, id_sys);
}

int SprCache::indexOfSys(int id_sys) const
{
    // Gives the position instead of a pointer, because the loader goes on to change the system
    // through it.
    return PositionOf(m_systems, id_sys);
}

int SprCache::indexOfTipFurnVar(int id_tip_furn, int id_var) const
{
    return PositionOf(m_tipFurnVars, Pair(id_tip_furn, id_var));
}

int SprCache::indexOfFurnStr(int var, int idx) const
{
    // Takes the variant's position as indexOfTipFurnVar returns it, -1 included, so the two calls
    // can be chained without a check between them.
    return var < 0 ? -1 : PositionOf(m_furnStrs, Pair(var, idx));
}

// Makes a cache from the given books current and keeps the one it replaced. Scopes have to end in
// the reverse order of their creation, or an older cache would be put back too early.
SprCacheScope::SprCacheScope(SprBooks books, const QDate &rateDate)
    : m_previous(SprCache::makeCurrent(std::make_shared<const SprCache>(std::move(books), rateDate)))
{
}

SprCacheScope::~SprCacheScope()
{
    // The scope's own cache comes back from this call and is dropped, which destroys it unless
    // someone else still holds it.
    SprCache::makeCurrent(std::move(m_previous));
}

void LoadAllSpr(fb::Transaction &transaction, const QDate &rateDate)
{
    // The load is finished before the exchange takes place, so readers see either the old books or
    // the complete new ones, and a failed load changes nothing.
    SprCache::makeCurrent(SprCache::load(transaction, rateDate));
}

TQXKompl_Zag GetKomplZag(int id_kompl, const SprCache &cache)
{
    if (const TQXKompl_Zag *kit = cache.findKompl(id_kompl))
        return *kit;
    // An unknown id gives a kit without lines that still carries the id asked for, so the
    // reference is not lost.
    TQXKompl_Zag kit;
    kit.id_kompl = id_kompl;
    return kit;
}

bool GetAksNaborZag(int id_nabor, TQXAks_Nabor_Zag &nabor, const SprCache &cache)
{
    if (const TQXAks_Nabor_Zag *set = cache.findAksNabor(id_nabor)) {
        nabor = *set;
        return true;
    }
    // When the set is unknown only the id and the name are reset; the other members keep what the
    // caller's record held before.
    nabor.id_nabor = 0;
    nabor.name.clear();
    return false;
}

TQXAks_Nabor_Zag GetAksNaborZag(int id_nabor, const SprCache &cache)
{
    // Starts from a new record, so an unknown id yields a set with id 0, no name and the remaining
    // members at their defaults.
    TQXAks_Nabor_Zag nabor;
    GetAksNaborZag(id_nabor, nabor, cache);
    return nabor;
}

TQXSpr_Val GetSprValById(int id_val, const SprCache &cache)
{
    // Returns a copy, which stays usable after the cache has been replaced.
    if (const TQXSpr_Val *val = cache.findVal(id_val))
        return *val;
    return UnknownVal(id_val);
}

double GetSprValKurs(int id_val, const QDateTime &date, const SprCache &cache)
{
    const TQXSpr_Val *cached = cache.findVal(id_val);
    // A currency that is not in the book gets rate 1 from its made-up record, so amounts in it are
    // taken over unchanged.
    const TQXSpr_Val val = cached ? *cached : UnknownVal(id_val);
    // Stays 0 when the currency is known but has no rate on or before the date.
    double kurs = 0;
    // Each fitting rate replaces the one before, so the result is the latest only when the rates
    // rise by date. With 60 from 1 January and 65 from 1 February, 15 January gives 60 and
    // midnight of 1 February gives 65.
    for (const TQXSpr_Val_Kurs &rate : val.rates)
        if (rate.fdate <= date)
            kurs = rate.kurs;
    return kurs;
}
