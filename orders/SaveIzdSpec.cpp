/*
 * Stores the full specification of one product line: its contours, the objects in them and the
 * material rows each object uses. SaveIzdSpecToAcc deletes what an earlier save left, has the
 * accessory rows written, then sends contours, product-level objects and the joints between
 * contours through one LineWriter. The writer holds the prepared inserts and the running row
 * number, so a single writer must serve the whole line. Objects and material rows are tied
 * together by the contour id and the object id, with spr_vid telling the kind of object; 0 stands
 * for no contour or no second object.
 */
#include "orders/SaveIzdSpec.h"

#include "core/DbUtils.h"
#include "core/Log.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "orders/SaveIzdAks.h"

#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"

#include <QBuffer>

#include <cmath>

namespace {

// A filling's picture with its outline and sizes, as a metafile. A filling
// without a shape keeps its row without one, and the log says why.
QByteArray zapolnPicture(const TQXZapoln &zapoln)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // A failed picture does not stop the save: the empty result makes the caller store NULL in
    // scheme.
    if (!zapoln.SavePictureToStream(buffer, &error)) {
        WriteLogCode(QLatin1Char('E'), error);
        return QByteArray();
    }
    return buffer.data();
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundInt(double v)
{
    return int(std::nearbyint(v));
}

double round3(double v)
{
    return RoundDec(3, v);
}

// The three inserts, prepared once for the whole line.
class LineWriter
{
public:
    LineWriter(fb::Transaction &tr, int idDoc, int idStr)
        : m_idDoc(idDoc), m_idStr(idStr),
          m_cons(tr, QStringLiteral("insert into doc_acc_cnt_cons (id_doc, id_str, id_cons, id_parent_kontur, id_furn, "
                                    "id_furn_var, id_furn_tip, stv_params, w, h, f_sqrt, perimetr, n_pl) values (:id_doc, "
                                    ":id_str, :id_cons, :id_parent_kontur, :id_furn, :id_furn_var, :id_furn_tip, "
                                    ":stv_params, :w, :h, :f_sqrt, :perimetr, :n_pl)")),
          m_detal(tr, QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, id_elem2, spr_vid, "
                                     "id_detal, id_mat, id_color, kol, koeff, zena_seb, zena_exp, w, h, alp1, alp2, alp1d, "
                                     "alp2d, r, qty, more180, massa) values (:id_doc, :id_str, :id_cons, :id_elem, "
                                     ":id_elem2, :spr_vid, :id_detal, :id_mat, :id_color, :kol, :koeff, :zena_seb, "
                                     ":zena_exp, :w, :h, :alp1, :alp2, :alp1d, :alp2d, :r, :qty, :more180, :massa)")),
          m_elem(tr, QStringLiteral("insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, spr_id, id_cons, name, "
                                    "w, h, perimetr, f_sqrt, scheme, alp_gor, n_stor, alp1, alp2, r, x1, y1, x2, y2, corn1, "
                                    "corn2, is_quad) values (:id_doc, :id_str, :id_elem, :spr_vid, :spr_id, :id_cons, "
                                    ":name, :w, :h, :perimetr, :f_sqrt, :scheme, :alp_gor, :n_stor, :alp1, :alp2, :r, :x1, "
                                    ":y1, :x2, :y2, :corn1, :corn2, :is_quad)"))
    {
    }

    // Sizes are the contour's extent from its smallest to its largest coordinate. An outer contour
    // gets parent 0, and the sash parameters are stored as one text with a line for each.
    void cons(const TQXKontur &k)
    {
        set(m_cons, {{"id_cons", k.id},
                     {"id_parent_kontur", k.parent_kontur ? k.parent_kontur->id : 0},
                     {"id_furn", k.stv_id_furn},
                     {"id_furn_var", k.stv_id_furn_var},
                     {"id_furn_tip", k.stv_tip},
                     {"stv_params", k.stv_params.join(QLatin1Char('\n'))},
                     {"w", k.x_max - k.x_min},
                     {"h", k.y_max - k.y_min},
                     {"f_sqrt", k.area},
                     {"perimetr", k.perimeter},
                     {"n_pl", k.n_pl}});
        m_cons.execute();
    }

    // Every column of an object row; those not given are 0, name empty and
    // scheme NULL.
    void elem(const QVariantMap &values)
    {
        // The statement is reused for objects of different kinds, so each run sets all its
        // columns. id_elem, spr_vid, id_cons and is_quad have no default here and must come from
        // the caller.
        static const char *const zeros[] = {"spr_id", "w",  "h",  "perimetr", "f_sqrt", "alp_gor", "n_stor", "alp1",
                                            "alp2",   "r",  "x1", "y1",       "x2",     "y2",      "corn1",  "corn2"};
        QVariantMap all;
        for (const char *z : zeros)
            all.insert(QLatin1String(z), 0);
        all.insert(QStringLiteral("name"), QString());
        all.insert(QStringLiteral("scheme"), QVariant());
        // insert() replaces an existing key, so the caller's values win over the defaults; the
        // order of the two steps matters.
        for (auto it = values.begin(); it != values.end(); ++it)
            all.insert(it.key(), it.value());
        set(m_elem, all);
        m_elem.execute();
    }

    // One specification row; `sized` false writes its sizes and angles as 0.
    void detal(const TQXCadSpecDetals &d, int idCons, int idElem, int idElem2, bool sized = true)
    {
        // Numbers the material rows 1, 2, 3 and on across all contours and objects of the line.
        // The angles are stored twice: an alp1 of 44.6 goes into alp1 as 45 and into alp1d as
        // 44.6. A material of size kind 0 gets width 0 even when sizes are wanted. d.mat must be
        // set, as it is read without a check.
        ++m_n;
        set(m_detal, {{"id_cons", idCons},
                      {"id_elem", idElem},
                      {"id_elem2", idElem2},
                      {"spr_vid", d.spr_vid},
                      {"id_detal", m_n},
                      {"id_mat", d.mat->id_mat},
                      {"id_color", d.color.id_color},
                      {"kol", d.kol},
                      {"koeff", d.koeff},
                      {"zena_seb", d.zena_seb},
                      {"zena_exp", d.zena_exp},
                      {"w", sized && d.mat->tip_razmer != 0 ? d.w : 0.0},
                      {"h", sized ? d.h : 0.0},
                      {"alp1", sized ? roundInt(d.alp1) : 0},
                      {"alp2", sized ? roundInt(d.alp2) : 0},
                      {"alp1d", sized ? d.alp1 : 0.0},
                      {"alp2d", sized ? d.alp2 : 0.0},
                      {"r", sized ? roundInt(d.r) : 0},
                      {"qty", d.qty},
                      {"more180", d.more180 ? QStringLiteral("T") : QStringLiteral("F")},
                      {"massa", d.mat->massa}});
        m_detal.execute();
    }

    // The second id is for joints, whose material belongs to two elements; single objects leave it
    // 0.
    void detals(const QList<TQXCadSpecDetals> &rows, int idCons, int idElem, int idElem2 = 0)
    {
        for (const TQXCadSpecDetals &d : rows)
            detal(d, idCons, idElem, idElem2);
    }

private:
    // Adds the line's key to each statement; the map keys must equal the parameter names in the
    // SQL.
    void set(fb::Query &q, const QVariantMap &values)
    {
        q.setParam(QStringLiteral("id_doc"), m_idDoc);
        q.setParam(QStringLiteral("id_str"), m_idStr);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setParam(it.key(), it.value());
    }

    int m_idDoc;
    int m_idStr;
    // Not reset between contours, which keeps id_detal unique within the line.
    int m_n = 0;
    fb::Query m_cons;
    fb::Query m_detal;
    fb::Query m_elem;
};

// The SQL must contain both :id_doc and :id_str, as both are always set.
void deleteRows(fb::Transaction &tr, const QString &sql, int idDoc, int idStr)
{
    fb::Query q(tr, sql);
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
}

// A joint may lack an element on one side; its id is then stored as 0.
int elemId(const TCadObject *o)
{
    return o ? o->id : 0;
}

// Writes one contour with all that hangs on it: the contour row, then profiles (spr_vid 1),
// fillings (2), joints, the optional mosk object (3) and last the contour's remaining material
// rows.
void writeKontur(LineWriter &w, const TQXKontur &k)
{
    w.cons(k);
    for (const auto &e : k.elems) {
        // Joint coordinates and corner lengths are stored as whole tenths: an x of 123.46 becomes
        // 1235. An end without a joint gets 0 for both coordinates. is_quad is 1 when the
        // element's h is 0.
        w.elem({{"id_elem", e->id},
                {"spr_vid", 1},
                {"spr_id", e->sys_profil->ID_SYS_STR},
                {"w", e->length},
                {"id_cons", k.id},
                {"alp_gor", e->alp_gor},
                {"n_stor", e->n_stor},
                {"alp1", roundInt(e->alp1)},
                {"alp2", roundInt(e->alp2)},
                {"r", roundInt(e->r)},
                {"x1", e->soed1 ? roundInt(e->soed1->x * 10.0) : 0},
                {"y1", e->soed1 ? roundInt(e->soed1->y * 10.0) : 0},
                {"x2", e->soed2 ? roundInt(e->soed2->x * 10.0) : 0},
                {"y2", e->soed2 ? roundInt(e->soed2->y * 10.0) : 0},
                {"corn1", roundInt(e->l1 * 10)},
                {"corn2", roundInt(e->l2 * 10)},
                {"is_quad", e->h == 0 ? 1 : 0}});
        w.detals(e->spec_detals, k.id, e->id);
    }
    for (const auto &z : k.zapolns) {
        const QByteArray picture = zapolnPicture(*z);
        // Perimeter and area are scaled down by a thousand and a million and kept to three
        // decimals: 4200 becomes 4.2 and 1080000 becomes 1.08. The name is cut to 80 characters.
        w.elem({{"id_elem", z->id},
                {"spr_vid", 2},
                {"w", z->w},
                {"h", z->h},
                {"perimetr", round3(z->perimeter * 0.001)},
                {"f_sqrt", round3(z->area * 0.000001)},
                {"scheme", picture.isEmpty() ? QVariant() : QVariant(picture)},
                {"id_cons", k.id},
                {"name", z->zapoln_zag.name.left(80)},
                {"is_quad", z->is_rect != 0 ? 1 : 0}});
        w.detals(z->spec_detals, k.id, z->id);
        // The parts laid out inside a filling get no object rows of their own; their material is
        // booked under the filling's id.
        for (const auto &re : z->rskl_elems)
            w.detals(re->spec_detals, k.id, z->id);
        for (const auto &rs : z->rskl_soeds)
            w.detals(rs->spec_detals, k.id, z->id);
    }
    // Joints have no object row either; their material rows name the two elements they connect.
    for (const auto &s : k.soeds)
        w.detals(s->spec_detals, k.id, elemId(s->elem1), elemId(s->elem2));

    // The mosk object has no id of its own and takes the contour's, told apart by spr_vid 3.
    if (k.id_mosk > 0) {
        TQXSpr_mosk_zag mosk;
        GetSprMoskZagById(k.id_mosk, mosk);
        // Perimeter and area come from the contour's extent, while the stored width and height are
        // the sash size plus the mosk's allowances. An extent of 600 by 1400 gives 4 and 0.84.
        const double bw = std::fabs(k.x_max - k.x_min);
        const double bh = std::fabs(k.y_max - k.y_min);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const auto &chain = k.elem_chain;
        // Needs two elements in the chain, both with a start joint; otherwise the four coordinates
        // stay 0.
        if (chain.size() >= 2 && chain[chain.size() - 2]->soed1 && chain.front()->soed1) {
            const TQXSoed *last = chain[chain.size() - 2]->soed1;
            const TQXSoed *first = chain.front()->soed1;
            // The two joints are stored crosswise: with last at (0, 5) and first at (40, 90) the
            // row gets x1 0, y1 90, x2 40 and y2 5. These are whole units, not the tenths used for
            // the profiles.
            x1 = roundInt(last->x);
            y2 = roundInt(last->y);
            x2 = roundInt(first->x);
            y1 = roundInt(first->y);
        }
        w.elem({{"id_elem", k.id},
                {"spr_vid", 3},
                {"name", mosk.name},
                {"w", k.stv_w + mosk.delta_w},
                {"h", k.stv_h + mosk.delta_h},
                {"perimetr", round3((2 * bw + 2 * bh) * 0.001)},
                {"f_sqrt", round3(bw * bh * 0.000001)},
                {"id_cons", k.id},
                {"x1", x1},
                {"y1", y1},
                {"x2", x2},
                {"y2", y2},
                {"is_quad", 1}});
        for (const TQXCadSpecDetals &d : k.spec_detals)
            if (d.spr_vid == 3)
                w.detal(d, k.id, k.id, 0);
    }
    // The other rows of the contour are booked under the object they name, with sizes and angles
    // written as 0. Rows of spr_vid 3 are left out, as they belong to the mosk block above.
    for (const TQXCadSpecDetals &d : k.spec_detals)
        if (d.spr_vid != 3)
            w.detal(d, k.id, d.id_obj, 0, false);
}

// Writes the product itself as an object of the given kind, outside any contour (id_cons 0), with
// just the material rows of that kind. The caller runs it once per kind, so the filter keeps rows
// from being stored twice.
void writeProductRows(LineWriter &w, const TQXIzd &izd, int sprVid)
{
    w.elem({{"id_elem", izd.id},
            {"spr_vid", sprVid},
            {"w", std::fabs(izd.maxX - izd.minX)},
            {"h", std::fabs(izd.maxY - izd.minY)},
            {"perimetr", round3(izd.perimeter)},
            {"f_sqrt", round3(izd.area)},
            {"id_cons", 0},
            {"is_quad", 1}});
    for (const TQXCadSpecDetals &d : izd.spec_detals)
        if (d.spr_vid == sprVid)
            w.detal(d, 0, izd.id, 0);
}

} // namespace

void SaveIzdSpecToAcc(fb::Transaction &transaction, const TQXIzd &izd, int idDoc, int kol, int idStr)
{
    // Spans the deletes and all inserts; release() is reached only after the last row, so an
    // exception on the way leaves the savepoint unreleased.
    fb::Savepoint unit(transaction);
    // Only rows with is_cad 'T' go; detached and hand-entered ones stay. This has to precede
    // SaveIzdAksToAcc, or it would remove the rows just written.
    deleteRows(transaction,
               QStringLiteral("delete from doc_acc_cnt_aks where id_doc = :id_doc and id_str = :id_str and is_cad = 'T'"),
               idDoc, idStr);
    // A table name cannot be a bound parameter, so it is put into the text from this fixed list.
    for (const char *table : {"doc_acc_cnt_detals", "doc_acc_cnt_elem", "doc_acc_cnt_cons"})
        deleteRows(transaction,
                   QStringLiteral("delete from %1 where id_doc = :id_doc and id_str = :id_str").arg(QLatin1String(table)),
                   idDoc, idStr);

    SaveIzdAksToAcc(transaction, izd, idDoc, kol, idStr);
    LineWriter w(transaction, idDoc, idStr);
    for (const auto &k : izd.konturs)
        writeKontur(w, *k);
    // Each product-level kind is written only when the product has it: 9 goes with id_vst, 11 with
    // id_mont.
    if (izd.vst.id_vst > 0)
        writeProductRows(w, izd, 9);
    if (izd.mont.id_mont > 0)
        writeProductRows(w, izd, 11);
    // Joints held by the product itself belong to no single contour; their material is booked
    // under the first one, or under 0 when there are no contours.
    const int firstCons = izd.konturs.empty() ? 0 : izd.konturs.front()->id;
    for (const auto &s : izd.soeds)
        w.detals(s->spec_detals, firstCons, elemId(s->elem1), elemId(s->elem2));
    unit.release();
}
