/*
 * Turns the stored rows of an order into prices and totals, and writes them back. Repricing walks
 * the lines and their specification rows side by side, both sorted by id_str, and stores each
 * line's prices in doc_acc_cnt; the totals are then summed from those stored prices, so lines must
 * be repriced before the header. Event scripts run ahead of the reads in both steps, because they
 * may change what is read. The recalculating routines work inside savepoints that nest when one
 * calls another. The rest picks a difficulty rule from a product's geometry and looks up currency
 * rates.
 */
#include "orders/AccSums.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "orders/EventScripts.h"

#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Fields are read by the names the statements give them; NULL reads as 0.
double num(const fb::Query &q, const char *field)
{
    const QVariant v = q.value(QLatin1String(field));
    return v.isNull() ? 0.0 : v.toDouble();
}

int whole(const fb::Query &q, const char *field)
{
    return q.value(QLatin1String(field)).toInt();
}

QString text(const fb::Query &q, const char *field)
{
    return q.value(QLatin1String(field)).toString();
}

// One line (idStr not 0) or every line of the order.
void bindLine(fb::Query &q, int idDoc, int idStr)
{
    q.setParam(QStringLiteral("id_doc"), idDoc);
    // The id_str parameter exists in a statement only when its caller added the extra condition,
    // so both sides must make the same test on idStr: 0 means no condition and no parameter.
    if (idStr != 0)
        q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
}

// The specification rows of one line, or of every line (idStr 0) in line
// order, each with its line id, read one at a time as they are used.
class DetalRows
{
public:
    // The object already stands on its first row after construction, or at the end when there is
    // none. The order by id_str is what writeLinePrices relies on to pair rows with lines in one
    // pass.
    DetalRows(fb::Transaction &transaction, int idDoc, int idStr)
        : m_q(transaction, QStringLiteral("select id_str, spr_vid, zena_seb, zena_exp, kol, koeff, massa "
                                          "from doc_acc_cnt_detals where id_doc = :id_doc%1 order by id_str")
                               .arg(idStr != 0 ? QStringLiteral(" and id_str = :id_str") : QString()))
    {
        bindLine(m_q, idDoc, idStr);
        const auto field = [this](const char *name) { return m_q.fieldIndex(QLatin1String(name)); };
        // Fields is filled by position, so this list must keep the order in which the struct
        // declares its members; a swap would compile and silently exchange prices and quantities.
        m_f = {field("ID_STR"), field("SPR_VID"), field("ZENA_SEB"), field("ZENA_EXP"),
               field("KOL"),    field("KOEFF"),   field("MASSA")};
        advance();
    }

    bool atEnd() const { return m_atEnd; }
    int idStr() const { return m_idStr; }
    const TAccDetal &row() const { return m_row; }

    // At the end the last row's values stay in m_idStr and m_row, so a caller must test atEnd()
    // before using idStr() or row().
    void advance()
    {
        m_atEnd = !m_q.next();
        if (m_atEnd)
            return;
        m_idStr = m_q.value(m_f.idStr).toInt();
        m_row.spr_vid = m_q.value(m_f.sprVid).toInt();
        m_row.zena_seb = number(m_f.zenaSeb);
        m_row.zena_exp = number(m_f.zenaExp);
        m_row.kol = number(m_f.kol);
        m_row.koeff = number(m_f.koeff);
        m_row.massa = number(m_f.massa);
    }

private:
    // The columns, found by name once; NULL reads as 0.
    struct Fields
    {
        int idStr, sprVid, zenaSeb, zenaExp, kol, koeff, massa;
    };

    double number(int field) const
    {
        const QVariant v = m_q.value(field);
        return v.isNull() ? 0.0 : v.toDouble();
    }

    fb::Query m_q;
    Fields m_f{};
    // True until the constructor's advance() finds a row.
    bool m_atEnd = true;
    int m_idStr = 0;
    TAccDetal m_row;
};

// A line as repricing needs it.
struct LineTerms
{
    int id_str = 0;
    // Kept as a QVariant so that a NULL rate can be told from a rate of 0: NULL makes the line's
    // prices NULL, while 0 is passed on as a number.
    QVariant kurs;
    // Multiplier from the line's spr_diff rule; 1, which changes nothing, when the line names no
    // rule, the rule is absent or its koeff is NULL.
    double diffKoeff = 1;
    bool manual = false;
    // The values as they stand in the record, compared by position with the new ones in
    // writeLinePrices, so the order matters.
    QVariantList stored; // zena_seb, zena_exp, zena_mont, massa
};

// Lines come back in id_str order, the same order as DetalRows, which the pairing in
// writeLinePrices needs. The left join keeps lines that have no difficulty rule; an inner join
// would leave them without a repricing.
std::vector<LineTerms> readLineTerms(fb::Transaction &transaction, int idDoc, int idStr)
{
    fb::Query q(transaction, QStringLiteral("select c.id_str, c.kurs, c.is_manual, d.koeff diff_koeff, c.zena_seb, "
                                            "c.zena_exp, c.zena_mont, c.massa from doc_acc_cnt c "
                                            "left join spr_diff d on d.id_diff = c.id_diff where c.id_doc = :id_doc%1 "
                                            "order by c.id_str")
                                 .arg(idStr != 0 ? QStringLiteral(" and c.id_str = :id_str") : QString()));
    bindLine(q, idDoc, idStr);
    std::vector<LineTerms> lines;
    while (q.next()) {
        const auto field = [&q](const char *name) { return q.value(QLatin1String(name)); };
        lines.push_back({.id_str = whole(q, "ID_STR"),
                         .kurs = field("KURS"),
                         .diffKoeff = q.isNull(QStringLiteral("DIFF_KOEFF")) ? 1.0 : num(q, "DIFF_KOEFF"),
                         .manual = text(q, "IS_MANUAL") == QLatin1String("T"),
                         .stored = {field("ZENA_SEB"), field("ZENA_EXP"), field("ZENA_MONT"), field("MASSA")}});
    }
    return lines;
}

// Writes the prices of the lines from the rows read for them.
void writeLinePrices(fb::Transaction &transaction, int idDoc, const std::vector<LineTerms> &lines, DetalRows &rows)
{
    fb::Query update(transaction, QStringLiteral("update doc_acc_cnt set zena_seb = :zena_seb, zena_exp = :zena_exp, "
                                                 "zena_mont = :zena_mont, massa = :massa "
                                                 "where id_doc = :id_doc and id_str = :id_str"));
    std::vector<TAccDetal> own;
    for (const LineTerms &line : lines) {
        own.clear();
        // Passes over rows whose line is not in the list; without this the cursor would stay on
        // such a row and the later lines would all look empty.
        while (!rows.atEnd() && rows.idStr() < line.id_str)
            rows.advance();
        for (; !rows.atEnd() && rows.idStr() == line.id_str; rows.advance())
            own.push_back(rows.row());
        // Tested after the line's rows have been consumed, so the cursor already stands at the
        // next line's rows. A manual line keeps its mass as well as its prices.
        if (line.manual)
            continue;
        // A NULL rate goes in as 0, and the three prices that come out are replaced by NULL below.
        // The mass is still taken from this result, so a line without a rate gets its mass
        // updated.
        const TAccLinePrices p = AccLinePrices(AccCntDetalsSums(own), line.diffKoeff, line.kurs.toDouble());
        // A line without a rate has no prices.
        const auto price = [&line](double v) { return line.kurs.isNull() ? QVariant() : QVariant(v); };
        // Same order as LineTerms::stored and as the four parameters set below; the three places
        // must change together.
        const QVariantList values = {price(p.zena_seb), price(p.zena_exp), price(p.zena_mont), p.massa};
        // A line whose prices stay gets no new record version.
        if (values == line.stored)
            continue;
        update.setParam(QStringLiteral("zena_seb"), values[0]);
        update.setParam(QStringLiteral("zena_exp"), values[1]);
        update.setParam(QStringLiteral("zena_mont"), values[2]);
        update.setParam(QStringLiteral("massa"), values[3]);
        update.setParam(QStringLiteral("id_doc"), idDoc);
        update.setParam(QStringLiteral("id_str"), line.id_str);
        update.execute();
    }
}

// When the order has no header, *found is false and the terms are the defaults. The caller has to
// look at the flag, since default terms look like a header without discounts.
TAccZagTerms readTerms(fb::Transaction &transaction, int idDoc, bool *found)
{
    fb::Query zag(transaction, QStringLiteral("select prc_mont, s_acc_prc, s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, "
                                              "s_aks_syma, s_job_prc, s_job_syma, s_only_bauart, s_not_mont "
                                              "from doc_acc_zag where id_doc = :id_doc"));
    zag.setParam(QStringLiteral("id_doc"), idDoc);
    zag.execute();
    TAccZagTerms t;
    *found = zag.next();
    if (!*found)
        return t;
    t.prc_mont = num(zag, "PRC_MONT");
    t.acc_prc = num(zag, "S_ACC_PRC");
    t.acc_syma = num(zag, "S_ACC_SYMA");
    t.izd_prc = num(zag, "S_IZD_PRC");
    t.izd_syma = num(zag, "S_IZD_SYMA");
    t.aks_prc = num(zag, "S_AKS_PRC");
    t.aks_syma = num(zag, "S_AKS_SYMA");
    t.job_prc = num(zag, "S_JOB_PRC");
    t.job_syma = num(zag, "S_JOB_SYMA");
    // The two switches are stored differently: this one as the text T, the next one as the number
    // 1. Other values, NULL included, read as off.
    t.only_bauart = text(zag, "S_ONLY_BAUART") == QLatin1String("T");
    t.not_mont = num(zag, "S_NOT_MONT") == 1;
    return t;
}

fb::Query &run(fb::Query &q, int idDoc)
{
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    return q;
}

} // namespace

// An order without a header comes back empty: its lines, accessories, jobs and payments are not
// read even if rows exist. AccZagTotal builds on this for an order that has not been stored yet.
TAccOrder ReadAccOrder(fb::Transaction &transaction, int idDoc)
{
    TAccOrder order;
    bool found = false;
    order.terms = readTerms(transaction, idDoc, &found);
    if (!found)
        return order;

    // No rate is read here because writeLinePrices has already put it into the line prices.
    // Accessories and jobs below carry their own rate. A missing typ_izd becomes -1, since num and
    // whole would otherwise turn it into 0, a different type.
    fb::Query lines(transaction, QStringLiteral("select coalesce(typ_izd, -1) typ_izd, kol, zena_seb, zena_exp, "
                                                "zena_mont, massa from doc_acc_cnt where id_doc = :id_doc"));
    for (run(lines, idDoc); lines.next();)
        order.lines.push_back({.typ_izd = whole(lines, "TYP_IZD"),
                               .kol = num(lines, "KOL"),
                               .zena_seb = num(lines, "ZENA_SEB"),
                               .zena_exp = num(lines, "ZENA_EXP"),
                               .zena_mont = num(lines, "ZENA_MONT"),
                               .massa = num(lines, "MASSA")});

    // A missing coefficient or rate has to become 1 in the statement: num() would read the NULL as
    // 0, and as a multiplier that would wipe out the row's price.
    fb::Query aks(transaction, QStringLiteral("select zena_seb, zena_exp, kol, coalesce(koeff, 1) koeff, "
                                              "coalesce(kurs, 1) kurs, massa, coalesce(s_not, 0) s_not "
                                              "from doc_acc_cnt_aks where id_doc = :id_doc"));
    for (run(aks, idDoc); aks.next();)
        order.aks.push_back({.zena_seb = num(aks, "ZENA_SEB"),
                             .zena_exp = num(aks, "ZENA_EXP"),
                             .kol = num(aks, "KOL"),
                             .koeff = num(aks, "KOEFF"),
                             .kurs = num(aks, "KURS"),
                             .massa = num(aks, "MASSA"),
                             .s_not = whole(aks, "S_NOT") == 1});

    fb::Query jobs(transaction, QStringLiteral("select zena_seb, zena_exp, kol, coalesce(kurs, 1) kurs, massa "
                                               "from doc_acc_job where id_doc = :id_doc"));
    for (run(jobs, idDoc); jobs.next();)
        order.jobs.push_back({.zena_seb = num(jobs, "ZENA_SEB"),
                              .zena_exp = num(jobs, "ZENA_EXP"),
                              .kol = num(jobs, "KOL"),
                              .kurs = num(jobs, "KURS"),
                              .massa = num(jobs, "MASSA")});

    // A NULL not_act becomes 0, so a payment is counted unless its mark is set to something else.
    fb::Query plat(transaction, QStringLiteral("select syma, docdate, coalesce(not_act, 0) not_act from doc_acc_plat "
                                               "where id_doc = :id_doc"));
    for (run(plat, idDoc); plat.next();)
        order.plats.push_back({.syma = num(plat, "SYMA"),
                               .docdate = plat.value(QStringLiteral("DOCDATE")).toDate(),
                               .counted = whole(plat, "NOT_ACT") == 0});
    return order;
}

// With idStr 0 the sums cover the rows of every line in the order, because DetalRows then leaves
// out the line condition.
TAccCntSums SumAccCntDetals(fb::Transaction &transaction, int idDoc, int idStr)
{
    std::vector<TAccDetal> rows;
    for (DetalRows detals(transaction, idDoc, idStr); !detals.atEnd(); detals.advance())
        rows.push_back(detals.row());
    return AccCntDetalsSums(rows);
}

// With idStr 0 the price part would cover every line, but RecalcAcc is the routine for that, as it
// hands the scripts a list of line ids.
void RecalcAccCntZena(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr)
{
    // Opened before the scripts, so an exception in a later step also takes back what the scripts
    // wrote. Only reaching release() keeps the work.
    fb::Savepoint unit(transaction);
    RunEventsAfterIzdSave(transaction, events, idDoc, idStr);
    // Read after the scripts, which may change the rate, the difficulty or the rows; reading
    // earlier would price the line from outdated values.
    const std::vector<LineTerms> lines = readLineTerms(transaction, idDoc, idStr);
    DetalRows rows(transaction, idDoc, idStr);
    writeLinePrices(transaction, idDoc, lines, rows);
    unit.release();
}

TAccZagSums SumAccZag(fb::Transaction &transaction, int idDoc)
{
    return AccZagSums(ReadAccOrder(transaction, idDoc));
}

void RecalcAccZagSyma(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc)
{
    fb::Savepoint unit(transaction);
    RunEventsBeforeAccSum(transaction, events, idDoc);
    // One read serves both the sums and the payment date, so the two agree on the same payments
    // and lines. It has to follow the scripts for the same reason as in RecalcAccCntZena.
    const TAccOrder order = ReadAccOrder(transaction, idDoc);
    const TAccZagSums s = AccZagSums(order);
    const QDate paid = AccPaidDate(s, order.plats);

    fb::Query update(transaction,
                     QStringLiteral("update doc_acc_zag set seb_syma = :syma_seb, syma = :syma_exp, syma_dolg = :syma_dolg, "
                                    "s_acc_syma = :s_acc_syma, s_izd_syma = :s_izd_syma, s_aks_syma = :s_aks_syma, "
                                    "s_job_syma = :s_job_syma, syma_mont = :syma_mont, massa = :massa, "
                                    "date_full_plat = :date_full_plat where id_doc = :id_doc"));
    // Totals are kept to the cent as every window shows them; a discount
    // typed as a fixed sum (its percent 0) stays as it was typed. The date
    // of full payment is taken from the sums as computed.
    const auto discount = [](double prc, double syma) { return prc != 0 ? AccMoneyRound(syma) : syma; };
    update.setParam(QStringLiteral("syma_seb"), AccMoneyRound(s.syma_seb));
    update.setParam(QStringLiteral("syma_exp"), AccMoneyRound(s.syma_exp));
    update.setParam(QStringLiteral("syma_dolg"), AccMoneyRound(AccDebt(s)));
    // With percent 5 the computed amount is rounded before it is stored. With percent 0 and a
    // typed sum of 12.345 the same 12.345 goes back, so repeated recalculations do not shift what
    // the user entered.
    update.setParam(QStringLiteral("s_acc_syma"), discount(s.s_acc_prc, s.s_acc_syma));
    update.setParam(QStringLiteral("s_izd_syma"), discount(s.s_izd_prc, s.s_izd_syma));
    update.setParam(QStringLiteral("s_aks_syma"), discount(s.s_aks_prc, s.s_aks_syma));
    update.setParam(QStringLiteral("s_job_syma"), discount(s.s_job_prc, s.s_job_syma));
    update.setParam(QStringLiteral("syma_mont"), AccMoneyRound(s.syma_mont));
    update.setParam(QStringLiteral("massa"), s.massa);
    // An invalid date stands for an order not yet paid in full and is stored as NULL, which also
    // clears a date left from before a price or payment changed.
    update.setParam(QStringLiteral("date_full_plat"), paid.isValid() ? QVariant(paid) : QVariant());
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.execute();
    unit.release();
}

void RecalcAccLine(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr)
{
    // The two calls each have a savepoint of their own; this outer one makes them a single step,
    // so a failure in the totals also takes back the new line prices.
    fb::Savepoint unit(transaction);
    RecalcAccCntZena(transaction, events, idDoc, idStr);
    RecalcAccZagSyma(transaction, events, idDoc);
    unit.release();
}

void RecalcAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc)
{
    fb::Savepoint unit(transaction);
    QList<int> ids;
    // This first read only supplies the line ids that the scripts need. Its other values are
    // dropped, because the scripts may change them.
    for (const LineTerms &line : readLineTerms(transaction, idDoc, 0))
        ids << line.id_str;
    RunEventsAfterIzdSave(transaction, events, idDoc, ids);
    // What the scripts wrote is read after them.
    const std::vector<LineTerms> lines = readLineTerms(transaction, idDoc, 0);
    DetalRows rows(transaction, idDoc, 0);
    writeLinePrices(transaction, idDoc, lines, rows);
    // Comes last because ReadAccOrder takes the line prices from the table, where writeLinePrices
    // has just put them.
    RecalcAccZagSyma(transaction, events, idDoc);
    unit.release();
}

// Collects the features over all contours and lets FindSprDiff choose the rule. A single curved
// bar, a single corner off 90 degrees or a single bar of typel 5 is enough to set its flag for the
// whole product, while the counts add up across contours.
int GetIzdIdDiff(fb::Transaction &transaction, int /*chosenDiff*/, const TQXIzd &izd)
{
    bool isArc = false, isNot90 = false, isShtulp = false;
    int cntImp = 0, cntStv = 0, cntRama = 0;
    for (const auto &k : izd.konturs) {
        // A contour with a parent counts towards cntStv, a top-level one towards cntRama.
        if (k->parent_kontur)
            ++cntStv;
        else
            ++cntRama;
        for (const auto &e : k->elems) {
            if (e->r != 0)
                isArc = true;
            if (e->mat->tip_mat == 1) {
                if (e->mat->typel == 3)
                    ++cntImp;
                else if (e->mat->typel == 5)
                    isShtulp = true;
            }
        }
        for (const auto &s : k->soeds) {
            double angle;
            if (s->tip_soed == TQXSoed::TipCorner) {
                // The vid test is what makes the cast below valid, since elem1 may be another kind
                // of object. Corners with a missing bar or end joint have no measurable angle and
                // are left out, so they do not set isNot90.
                if (!s->elem1 || s->elem1->vid != TCadObject::VidElem)
                    continue;
                const auto *e1 = static_cast<const TQXElem *>(s->elem1);
                const TQXElem *e2 = s->elem2;
                if (!e2 || !e1->soed1 || !e1->soed2 || !e2->soed1 || !e2->soed2)
                    continue;
                // The subtractions run in opposite directions so that both vectors start at the
                // corner when e1 ends and e2 begins there. For e1 from (0,1000) to (0,0) and e2
                // from (0,0) to (800,0) they are (0,1000) and (800,0), at 90 degrees. Turning one
                // of them round would give the supplementary angle for corners that are not
                // square.
                const TCadPoint v1{e1->soed1->x - e1->soed2->x, e1->soed1->y - e1->soed2->y, 0};
                const TCadPoint v2{e2->soed2->x - e2->soed1->x, e2->soed2->y - e2->soed1->y, 0};
                angle = AngleBetween(v1, v2);
            } else if (s->tip_soed == TQXSoed::TipT) {
                angle = s->ugol;
            } else {
                continue;
            }
            // Rounding absorbs small drawing errors: 89.6 counts as a right angle, 89.4 does not.
            if (std::nearbyint(angle) != 90)
                isNot90 = true;
        }
    }
    // Two divisions by 1000 bring square millimetres to square metres: 1500000 becomes 1.5. The
    // product type goes in as 0, so only rules whose typ_izd is NULL, -1 or 0 can apply.
    return FindSprDiff(transaction, isArc, isNot90, isShtulp, cntImp, cntStv, cntRama, izd.area / 1000 / 1000, 0);
}

int FindSprDiff(fb::Transaction &transaction, bool isArc, bool isNot90, bool isShtulp, int cntImp, int cntStv,
                int cntRama, double area, int typIzd)
{
    // Rounded so that adjoining ranges leave no gap: with one rule up to 1.50 and the next from
    // 1.51, an area of 1.504 would meet neither, but as 1.50 it meets the first.
    const double sqrt = RoundDec(2, area);
    fb::Query q(transaction, QStringLiteral("select id_diff, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                                            "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max, typ_izd "
                                            "from spr_diff order by idx"));
    q.execute();
    const auto flag = [&q](const char *field, bool value) {
        // In a rule -1 accepts either state, 1 asks for the feature and 0 asks for its absence. A
        // NULL reads as 0 and therefore also asks for absence.
        const double rule = num(q, field);
        return rule == -1 || rule == (value ? 1 : 0);
    };
    const auto range = [&q](const char *lo, const char *hi, double value) {
        // Both bounds are inclusive. A NULL bound reads as 0, so a rule with an empty maximum
        // accepts nothing above 0.
        return num(q, lo) <= value && value <= num(q, hi);
    };
    while (q.next()) {
        const QVariant typ = q.value(QStringLiteral("TYP_IZD"));
        // A rule with NULL typ_izd fits only when the caller gives type 0, whereas -1 fits
        // whatever type is given.
        const bool typeFits = typ.isNull() ? typIzd == 0 : (typ.toInt() == -1 || typ.toInt() == typIzd);
        // IS_90 is compared with isNot90, so 1 there asks for a corner that is not square. The
        // first rule to pass wins, so overlapping rules are settled by their idx alone.
        if (flag("IS_ARC", isArc) && flag("IS_90", isNot90) && flag("IS_SHTULP", isShtulp)
            && range("SQRT_MIN", "SQRT_MAX", sqrt) && range("CNT_IMP_MIN", "CNT_IMP_MAX", cntImp)
            && range("CNT_STV_MIN", "CNT_STV_MAX", cntStv) && range("CNT_RAMA_MIN", "CNT_RAMA_MAX", cntRama) && typeFits)
            return q.value(0).toInt();
    }
    return 0;
}

int GetValBase(fb::Transaction &transaction)
{
    return SpConstGet(transaction, QStringLiteral("VAL_BASE")).i_value;
}

double GetValKurs(fb::Transaction &transaction, int idVal, const QDate &date)
{
    fb::Query q(transaction,
                QStringLiteral("select kurs from spr_val_kurs where id_val = :id_val and fdate <= :fdate order by fdate desc"));
    q.setParam(QStringLiteral("id_val"), idVal);
    q.setParam(QStringLiteral("fdate"), date);
    q.execute();
    // Only the newest row on or before the date is looked at. If its rate is NULL the answer is 0,
    // not an older rate.
    return q.next() && !q.isNull(0) ? q.value(0).toDouble() : 0.0;
}
