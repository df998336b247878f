/*
 * Writes, creates, deletes and copies the rows of spr_mat_zena on the transaction given to the
 * constructor. An update carries the price its writer saw in its where clause, so a row holding
 * another price is left alone and then read back to tell a changed price from a deleted row. Add
 * queues updates in memory and Flush sends them, whole blocks of 32 first and the remainder
 * singly. Set takes the same path for one price, inside a unit of work that it commits only when
 * the price was written. The queries for updates, read-back and Create are built on first use and
 * kept for the object's life.
 */
#include "refbooks/MatPrices.h"

#include "core/DbUtils.h"
#include "platform/fb/Query.h"
#include "refbooks/BookSql.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace {

// Rows a block statement writes: one statement a row costs the engine more
// than the update itself.
constexpr int kBlock = 32;

// `is not distinct from` treats two nulls as equal, so a price seen as empty matches a row whose
// zena is null; with `=` such a row could never be written. Seen 10 against a stored 12 matches no
// row, and the statement affects 0 rows.
const QString kUpdate = QStringLiteral(
    "update spr_mat_zena set zena = :zena where id_mat = :id_mat and id_group_color = :id_group_color "
    "and id_group_zena = :id_group_zena and zena is not distinct from :seen");

// An empty optional becomes a null variant, never 0: no price and a price of zero are different
// values in the comparison with :seen.
QVariant seenValue(const std::optional<double> &seen)
{
    return seen ? QVariant(*seen) : QVariant();
}

// Fits statements that use these three parameter names. The block statement numbers its parameters
// and binds them itself.
void bindKey(fb::Query &q, const TMatPriceKey &key)
{
    q.setParam(QStringLiteral("id_mat"), key.idMat);
    q.setParam(QStringLiteral("id_group_color"), key.idGroupColor);
    q.setParam(QStringLiteral("id_group_zena"), key.idGroupZena);
}

} // namespace

TMatPrices::TMatPrices(fb::Transaction &tr) : m_tr(tr)
{
    // Room for one block; a longer queue simply grows the vector.
    m_pending.reserve(kBlock);
}

// Defined here because the header only declares fb::Query, and destroying the unique_ptr members
// needs the complete type.
TMatPrices::~TMatPrices() = default;

// Call it with nothing queued: Flush writes the whole queue, and the first skipped entry is taken
// as the answer for this price. The tag is not looked at, so 0 will do.
TPriceWrite TMatPrices::Set(const TMatPriceKey &key, std::optional<double> seen, double zena)
{
    TUnitOfWork unit(m_tr);
    Add(key, seen, zena, 0);
    const QList<Skipped> skipped = Flush();
    if (!skipped.isEmpty())
        return skipped.first().write;
    unit.Commit();
    return {};
}

void TMatPrices::Add(const TMatPriceKey &key, std::optional<double> seen, double zena, int tag)
{
    m_pending.push_back({key, seen, zena, tag});
}

QList<TMatPrices::Skipped> TMatPrices::Flush()
{
    QList<Skipped> skipped;
    // Index of the first entry not yet sent, carried from the block loop into the single-row loop.
    // With 70 entries two blocks take 0 to 63 and the last six go one by one.
    size_t at = 0;
    // Whole blocks as one statement each, which names the rows it did not write.
    for (; m_pending.size() - at >= size_t(kBlock); at += kBlock) {
        if (!m_block)
            prepareBlock();
        for (int i = 0; i < kBlock; ++i) {
            const Pending &p = m_pending[at + size_t(i)];
            // Each row owns five consecutive names in the order z, m, c, g, o, as prepareBlock
            // stored them: row 2 uses m_names[10] to m_names[14], that is z2, m2, c2, g2, o2. The
            // two orders must change together.
            m_block->setParam(m_names[size_t(5 * i)], p.zena);
            m_block->setParam(m_names[size_t(5 * i + 1)], p.key.idMat);
            m_block->setParam(m_names[size_t(5 * i + 2)], p.key.idGroupColor);
            m_block->setParam(m_names[size_t(5 * i + 3)], p.key.idGroupZena);
            m_block->setParam(m_names[size_t(5 * i + 4)], seenValue(p.seen));
        }
        // A Firebird block that suspends continues only as its rows are fetched, so reading to the
        // end is what makes sure all 32 updates run. Leaving the loop early could leave later rows
        // unwritten.
        m_block->execute();
        std::vector<int> missed;
        while (m_block->next())
            missed.push_back(m_block->toInt(0));
        m_block->close();
        // The block reports positions within itself, so `at` is added back: 3 from the second
        // block is entry 35 of the queue. The positions come in ascending order, which keeps the
        // answer in queue order.
        for (int i : missed) {
            const Pending &p = m_pending[at + size_t(i)];
            skipped.append({p.tag, storedNow(p.key)});
        }
    }
    // The rest a row at a time.
    for (; at < m_pending.size(); ++at) {
        const Pending &p = m_pending[at];
        if (!m_single)
            m_single = std::make_unique<fb::Query>(m_tr, kUpdate);
        m_single->setParam(QStringLiteral("zena"), p.zena);
        bindKey(*m_single, p.key);
        m_single->setParam(QStringLiteral("seen"), seenValue(p.seen));
        m_single->execute();
        // No row affected means either another price or no row at all; storedNow finds out which.
        if (m_single->rowsAffected() == 0)
            skipped.append({p.tag, storedNow(p.key)});
    }
    m_pending.clear();
    return skipped;
}

// Assumes Deleted until a row is found. A row whose price is null gives Changed with an empty
// `stored`, so callers must tell the two cases apart by the outcome, not by `stored`.
TPriceWrite TMatPrices::storedNow(const TMatPriceKey &key)
{
    if (!m_read)
        m_read = std::make_unique<fb::Query>(
            m_tr, QStringLiteral("select zena from spr_mat_zena where id_mat = :id_mat "
                                 "and id_group_color = :id_group_color and id_group_zena = :id_group_zena"));
    bindKey(*m_read, key);
    m_read->execute();
    TPriceWrite write;
    write.outcome = TPriceWrite::Outcome::Deleted;
    if (m_read->next()) {
        write.outcome = TPriceWrite::Outcome::Changed;
        if (!m_read->isNull(0))
            write.stored = m_read->toDouble(0);
    }
    m_read->close();
    return write;
}

// The price groups come from spr_color_group2, so a colour group with three of them gets three
// rows and the result is 3; one with none gets no rows and gives 0.
int TMatPrices::Create(int idMat, int idGroupColor, double zena)
{
    if (idGroupColor == 0)
        return 0;
    if (!m_create)
        m_create = std::make_unique<fb::Query>(
            m_tr, QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                                 "select :id_mat, id_group, id_group_zena, :zena from spr_color_group2 "
                                 "where id_group = :id_group"));
    m_create->setParam(QStringLiteral("id_mat"), idMat);
    m_create->setParam(QStringLiteral("id_group"), idGroupColor);
    m_create->setParam(QStringLiteral("zena"), zena);
    m_create->execute();
    return int(m_create->rowsAffected());
}

// Here the price group is fixed and the materials vary. The new price is 0, not null, so a later
// Set on such a row must pass 0 as the price seen.
int TMatPrices::CreateForPriceGroup(int idGroupColor, int idGroupZena)
{
    return int(RunSql(m_tr,
                      QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                                     "select id_mat, :g, :z, 0 from spr_mat where id_group_color = :g"),
                      {{QStringLiteral("g"), idGroupColor}, {QStringLiteral("z"), idGroupZena}}));
}

void TMatPrices::DeleteOfMaterial(int idMat)
{
    RunSql(m_tr, QStringLiteral("delete from spr_mat_zena where id_mat = :id_mat"), {{QStringLiteral("id_mat"), idMat}});
}

void TMatPrices::DeleteOfPriceGroup(int idGroupColor, int idGroupZena)
{
    RunSql(m_tr, QStringLiteral("delete from spr_mat_zena where id_group_color = :g and id_group_zena = :z"),
           {{QStringLiteral("g"), idGroupColor}, {QStringLiteral("z"), idGroupZena}});
}

void TMatPrices::DeleteOfColorGroup(int idGroupColor)
{
    RunSql(m_tr, QStringLiteral("delete from spr_mat_zena where id_group_color = :g"), {{QStringLiteral("g"), idGroupColor}});
}

QList<TMatPrices::Copied> TMatPrices::Copy(int fromMat, int toMat, const QList<TSeenPrice> &seen)
{
    RunSql(m_tr,
           QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                          "select :to_mat, id_group_color, id_group_zena, zena from spr_mat_zena where id_mat = :from_mat"),
           {{QStringLiteral("from_mat"), fromMat}, {QStringLiteral("to_mat"), toMat}});
    // The copy's rows are this unit's own: what was copied, whatever the
    // source holds by the time they are read.
    QHash<std::pair<int, int>, std::optional<double>> copied;
    fb::Query q(m_tr, QStringLiteral("select id_group_color, id_group_zena, zena from spr_mat_zena where id_mat = :id_mat"));
    q.setParam(QStringLiteral("id_mat"), toMat);
    q.execute();
    while (q.next())
        copied.insert({q.toInt(0), q.toInt(1)}, q.isNull(2) ? std::nullopt : std::optional(q.toDouble(2)));
    QList<Copied> differing;
    for (const TSeenPrice &price : seen) {
        // The material is left out of the lookup, because the copied rows carry `toMat` while
        // `seen` carries the source. Comparing the optionals makes two empty prices equal and an
        // empty price different from 0. Copied rows that `seen` does not list are not reported.
        const auto copy = copied.constFind({price.key.idGroupColor, price.key.idGroupZena});
        if (copy == copied.constEnd())
            differing.append({price.key, {TPriceWrite::Outcome::Deleted, std::nullopt}});
        else if (*copy != price.zena)
            differing.append({price.key, {TPriceWrite::Outcome::Changed, *copy}});
    }
    return differing;
}

// Run once, before the first block: it fills m_names as well as building the statement.
void TMatPrices::prepareBlock()
{
    QString header, body;
    for (int i = 0; i < kBlock; ++i) {
        const QString n = QString::number(i);
        for (const char *prefix : {"z", "m", "c", "g", "o"})
            m_names.push_back(QLatin1String(prefix) + n);
        // Firebird wants each block parameter declared with its type. Row 1 adds ", z1 double
        // precision = :z1, m1 integer = :m1" and so on; only row 0 goes without the leading comma.
        header += QStringLiteral("%1z%2 double precision = :z%2, m%2 integer = :m%2, c%2 integer = :c%2, "
                                 "g%2 integer = :g%2, o%2 double precision = :o%2")
                      .arg(i == 0 ? QString() : QStringLiteral(", "), n);
        // row_count speaks of the latest statement, so it is tested right after its own update and
        // before the next row's.
        body += QStringLiteral("update spr_mat_zena set zena = :z%1 where id_mat = :m%1 and id_group_color = :c%1 "
                               "and id_group_zena = :g%1 and zena is not distinct from :o%1; "
                               "if (row_count = 0) then begin missed = %1; suspend; end ")
                    .arg(n);
    }
    m_block = std::make_unique<fb::Query>(
        m_tr, QStringLiteral("execute block (%1) returns (missed integer) as begin %2end").arg(header, body));
}
