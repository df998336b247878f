/*
 * Carries a changed inspector row into the product model. Editing has to run before the change,
 * since it remembers the layer values that ApplyZapoln later compares with. Edited then chooses an
 * apply method by selection, node and row; these methods write the model and may also rewrite
 * neighbouring rows. Unless the change was refused, a single commit decides whether it stays, and
 * a kept change to one element or glazing bar has its rows read again from the model.
 */
#include "editor/inspector/InspApply.h"

#include "core/Messages.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <cmath>

namespace {

// A filling layer's row key: "Zapoln_" and three letters naming the field,
// then the layer's index.
bool LayerField(const QString &key, QString &field, int &layer)
{
    if (!key.startsWith(QStringLiteral("Zapoln_")))
        return false;
    // For Zapoln_Mat2 the rest is Mat2, which gives the field Mat and layer 2. Zapoln_Rskl and
    // Zapoln_sostav share the prefix but fail here, as what follows their first three letters is
    // no number.
    const QString rest = key.mid(7);
    if (rest.size() < 4)
        return false;
    bool ok = false;
    layer = rest.mid(3).toInt(&ok);
    // The conversion alone would also accept a sign, so each character must be a digit. This keeps
    // a negative index from reaching the layer list.
    for (const QChar c : rest.mid(3))
        ok = ok && c.isDigit();
    field = rest.left(3);
    return ok;
}

QList<TCmbItem> Items(const std::function<void(TCmbItems &)> &fill)
{
    TCmbItemList list;
    fill(list);
    return list.items;
}

bool Offers(const QList<TCmbItem> &items, int value)
{
    for (const TCmbItem &item : items)
        if (item.value == value)
            return true;
    return false;
}

QVariant FirstValue(const QList<TCmbItem> &items)
{
    // An empty list gives an invalid variant, which later reads as 0 through toInt.
    return items.isEmpty() ? QVariant() : QVariant(items.first().value);
}

// The integer that the thickness text starts with, before its first "м".
int ThicknessOf(const QString &text)
{
    // For "24 мм" the part before the letter is "24 ", which trims to 24. Text that is no whole
    // number there gives 0.
    const qsizetype m = text.indexOf(u'м');
    return (m < 0 ? text : text.left(m)).trimmed().toInt();
}

void SetZapolnType(TQXZapoln &z, int id_zapoln)
{
    const TQXSpr_Zapoln_Zag type = GetSprZapolnZagById(id_zapoln);
    // The old layers go entirely, including any material, colour or thickness set by hand. From
    // each line of the type only the ids and the vid are taken, and the material and colour are
    // looked up by id.
    z.layers.clear();
    for (const TQXSpr_Zapoln_Cnt &line : type.layers) {
        TQXSpr_Zapoln_Cnt layer;
        layer.id_str = line.id_str;
        layer.vid = line.vid;
        layer.mat = GetSprMatById(line.mat.id_mat);
        layer.color = GetSprColorById(line.color.id_color);
        z.layers.append(layer);
    }
}

// The cast relies on `vid` alone, so the caller must pass the vid that belongs to T. Ids that are
// not found or are of another kind are left out, and the order of `ids` is kept.
template <typename T>
QList<T *> ObjectsOf(TQXIzd &izd, const QList<int> &ids, int vid)
{
    QList<T *> list;
    for (int id : ids)
        if (TCadObject *o = izd.FindObjectById(id); o && o->vid == vid)
            list.append(static_cast<T *>(o));
    return list;
}

double Chord2(double x1, double y1, double x2, double y2)
{
    // The length stays squared because ApplyArc needs it in that form, which saves a root.
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

// The values of rows shown again from a fresh build of the same rows; with
// keys given only the rows of those keys, else every row by caption.
void RefreshFrom(TInspRows &rows, const TInspRows &fresh, const QStringList &keys = {})
{
    for (int i = 0; i < rows.rows.size(); ++i) {
        TInspRow &r = rows.rows[i];
        if (r.category)
            continue;
        int j = -1;
        // The caption is searched within the row's own category, so that equal captions in
        // different categories are not mixed up. A row without a counterpart keeps its value, and
        // nothing but the value is copied.
        if (keys.isEmpty())
            j = fresh.FindCaption(r.caption, rows.CategoryOf(i));
        else if (keys.contains(r.key))
            j = fresh.Find(r.key);
        if (j >= 0)
            r.value = fresh.rows[j].value;
    }
}

} // namespace

bool SetZapolnRsklSys(TQXIzd &izd, int zapoln_id, int id_sys)
{
    TCadObject *o = izd.FindObjectById(zapoln_id);
    if (!o || o->vid != TCadObject::VidZapoln)
        return false;
    auto &z = static_cast<TQXZapoln &>(*o);
    if (id_sys == 0) {
        // No system: no glazing bars either, since a bar takes its profile
        // from the filling's system.
        z.rskl_sys = TQXSpr_Sys();
        // Each call must take the bar out of the list, or the loop would not end. Joints still
        // left after the bars are removed next.
        while (!z.rskl_elems.empty())
            z.RemoveRsklElem(z.rskl_elems.back().get());
        while (!z.rskl_soeds.empty())
            z.RemoveRsklSoed(z.rskl_soeds.back().get());
        z.has_rskl = false;
        return true;
    }
    const TQXSpr_Sys sys = GetSprSysById(id_sys);
    // This test comes before any write, so a system without profiles leaves the filling as it was.
    if (sys.profils.isEmpty())
        return false;
    z.rskl_sys = sys;
    // The system's first profile supplies the material of all bars.
    const TQXSpr_Mat mat = sys.profils.first().mat;
    bool allowed = false;
    bool has_default = false;
    // `has_default` tells whether the material is priced in the system's own colour, `allowed`
    // whether a profile line for this material admits one of the priced colours; a line with
    // colour 0 admits each of them. With prices in colours 3 and 7, system colour 7 and a line
    // with colour 0, both become true. Otherwise the bars keep their colours.
    for (const TQXSpr_Mat_Zena &price : mat.prices) {
        has_default = has_default || price.color->id_color == sys.id_color;
        for (const TQXSpr_Pr_Sys_Profils &p : sys.profils)
            allowed = allowed ||
                (p.mat.id_mat == mat.id_mat && (p.id_color == 0 || p.id_color == price.color->id_color));
    }
    for (const auto &re : z.rskl_elems) {
        re->mat = mat;
        if (allowed && has_default)
            re->color = GetSprColorById(sys.id_color);
    }
    // All bars hold the new material before the first is recalculated, and the joints follow once
    // the bars are done.
    for (const auto &re : z.rskl_elems)
        re->Recalc();
    for (const auto &rs : z.rskl_soeds)
        rs->Recalc();
    return true;
}

void TInspEdit::Editing(const TInspRows &rows, int row, const TInspNodeRef &node)
{
    if (row < 0 || row >= rows.rows.size() || !node.valid || node.vid != TCadObject::VidZapoln)
        return;
    QString field;
    int n = 0;
    // Only the Vid and Mat rows are remembered, because only their change can replace the lists of
    // other rows.
    if (!LayerField(rows.rows[row].key, field, n) || (field != u"Vid" && field != u"Mat"))
        return;
    const int value = rows.rows[row].value.toInt();
    (field == u"Vid" ? m_vid : m_mat) = value;
    const int clr = rows.Find(QStringLiteral("Zapoln_Clr%1").arg(n));
    // The layer's colour is kept so that it can survive a change of material; 0 stands in when the
    // layer has no colour row.
    m_clr = clr >= 0 ? rows.rows[clr].value.toInt() : 0;
}

void TInspEdit::Edited(TInspRows &rows, int row, const TInspNodeRef &node)
{
    TQXIzd *izd = m_ctl.FIzd.get();
    if (!izd || row < 0 || row >= rows.rows.size())
        return;
    // A copy, since the apply methods write into `rows` while this row is still examined after
    // them.
    const TInspRow r = rows.rows[row];
    const QList<int> selection = m_ctl.Selection();
    const bool one = selection.size() == 1;
    // Stays null for the product's own node, which is handled further down through `node.vid`.
    TCadObject *node_obj = node.valid && node.vid != TCadObject::VidIzd ? izd->FindObjectById(node.obj) : nullptr;
    const int node_vid = node_obj ? node_obj->vid : -1;
    TCadObject *first = selection.isEmpty() ? nullptr : izd->FindObjectById(selection.first());

    // Rows shown again from the model after the calculation.
    int refresh_elem = 0;
    int refresh_rskl = 0;

    Outcome outcome = Outcome::Applied;
    // These branches need exactly one selected object. Most go by the tree node, but the accessory
    // goes by the selection itself.
    if (one && node_vid == TCadObject::VidZapoln) {
        outcome = ApplyZapoln(rows, row, node_obj->id);
    } else if (one && node_vid == TCadObject::VidRsklElem) {
        outcome = ApplyRsklElem(rows, row, node_obj->id);
        refresh_rskl = node_obj->id;
    } else if (one && node_vid == TCadObject::VidElem) {
        outcome = ApplyElem(rows, row, node_obj->id);
        refresh_elem = node_obj->id;
    } else if (one && first && first->vid == TCadObject::VidAks) {
        ApplyAks(r, first->id, false);
    } else if (one && node_vid == TCadObject::VidSoed &&
               static_cast<TQXSoed *>(node_obj)->tip_soed == TQXSoed::TipKontur &&
               r.caption == msg(MsgId::InspVariant)) {
        auto *s = static_cast<TQXSoed *>(node_obj);
        // The new variant record is stored and the joint marked as not settled before it is
        // recalculated; the product follows because it depends on the joint.
        GetSysRshPrilZag(izd->sys, r.value.toInt(), s->SprRshPrilZag);
        s->rsh_ok = false;
        s->Recalc(false);
        izd->Recalc(false);
    }
    if (selection.size() >= 2 && r.owner == 0)
        ApplySeveral(rows, row);
    // A nonzero owner is the id of the contour whose parameter the row shows. Such rows skip the
    // handling of several objects and of the product, and button rows are not written here.
    if (r.owner != 0 && r.editor != TInspEditor::Button)
        ApplyFurnParam(rows, row);
    else if (r.owner == 0 && node.valid && node.vid == TCadObject::VidIzd)
        outcome = ApplyIzd(r);
    // A refused change ends before the commit, so it makes no snapshot and the rows are not
    // refreshed.
    if (outcome == Outcome::Refused)
        return;

    // A change the product's geometry does not bear is taken back.
    if (!TEditScope::SinceLastSnapshot(m_ctl).Commit(msg(MsgId::OperationImpossible), TEditChange::Values))
        return;
    if (refresh_elem) {
        TInspRows fresh;
        // The product is taken from the controller again and the object by its id, so nothing here
        // relies on pointers fetched before the commit.
        AddElemRows(*m_ctl.FIzd, refresh_elem, fresh);
        RefreshFrom(rows, fresh);
    }
    if (refresh_rskl) {
        TInspRows fresh;
        AddRsklElemRows(*m_ctl.FIzd, refresh_rskl, fresh);
        // Only the listed keys are read again; the other rows keep what they show.
        RefreshFrom(rows, fresh,
                    {QStringLiteral("Rskl_color"), QStringLiteral("Rskl_H"), QStringLiteral("Rskl_R"),
                     QStringLiteral("Rskl_Soed1_X"), QStringLiteral("Rskl_Soed1_Y"),
                     QStringLiteral("Rskl_Soed1_Razmer"), QStringLiteral("Rskl_Soed1_TipSoed"),
                     QStringLiteral("Rskl_Soed2_X"), QStringLiteral("Rskl_Soed2_Y"),
                     QStringLiteral("Rskl_Soed2_Razmer"), QStringLiteral("Rskl_Soed2_TipSoed")});
    }
}

TInspEdit::Outcome TInspEdit::ApplyZapoln(TInspRows &rows, int row, int zapoln_id)
{
    TQXIzd &izd = *m_ctl.FIzd;
    auto &z = static_cast<TQXZapoln &>(*izd.FindObjectById(zapoln_id));
    const TInspRow &r = rows.rows[row];
    if (r.key == u"Zapoln_sostav") {
        // A null value means that nothing was chosen, so the layers stay.
        if (!r.value.isNull())
            SetZapolnType(z, r.value.toInt());
        return Outcome::Applied;
    }
    if (r.key == u"Zapoln_Rskl") {
        SetZapolnRsklSys(izd, zapoln_id, r.value.toInt());
        return Outcome::Applied;
    }
    QString field;
    int n = 0;
    // Keys of other rows and indexes beyond the present layers are ignored without being an error.
    if (!LayerField(r.key, field, n) || n >= z.layers.size())
        return Outcome::Applied;
    const int vid_row = rows.Find(QStringLiteral("Zapoln_Vid%1").arg(n));
    const int mat_row = rows.Find(QStringLiteral("Zapoln_Mat%1").arg(n));
    const int clr_row = rows.Find(QStringLiteral("Zapoln_Clr%1").arg(n));
    const int w_row = rows.Find(QStringLiteral("Zapoln_W%1").arg(n));
    // A layer is written from its four rows together, so all of them must be present.
    if (vid_row < 0 || mat_row < 0 || clr_row < 0 || w_row < 0)
        return Outcome::Applied;
    TInspRow &mat_r = rows.rows[mat_row];
    TInspRow &clr_r = rows.rows[clr_row];
    // The colour list of a material, keeping the layer's colour where offered.
    const auto colors_for = [&](const TQXSpr_Mat &mat) {
        clr_r.items = Items([&](TCmbItems &items) { FillCmbZapolnElemColors(items, mat); });
        // `m_clr` is the colour remembered by Editing. It is kept if the new list offers it, else
        // the first colour is taken.
        clr_r.value = Offers(clr_r.items, m_clr) ? QVariant(m_clr) : FirstValue(clr_r.items);
    };
    // Reads the rows and not the lists, so the rows must already hold their new values. The
    // thickness comes last because assigning the material overwrites it.
    const auto copy_layer = [&] {
        TQXSpr_Zapoln_Cnt &layer = z.layers[n];
        layer.vid = rows.rows[vid_row].value.toInt();
        layer.mat = GetSprMatById(mat_r.value.toInt());
        layer.color = GetSprColorById(clr_r.value.toInt());
        layer.mat.l = ThicknessOf(rows.rows[w_row].value.toString());
    };
    if (field == u"Vid") {
        const int vid = r.value.toInt();
        // Choosing the same value again must not reset the material, colour and thickness.
        if (vid == m_vid)
            return Outcome::Applied;
        // Each step feeds the next: the vid gives the material list, its first material gives the
        // colours and the thickness text, and only then is the layer copied.
        mat_r.items = Items([&](TCmbItems &items) { FillCmbZapolnElemMats(items, vid); });
        mat_r.value = FirstValue(mat_r.items);
        const TQXSpr_Mat mat = GetSprMatById(mat_r.value.toInt());
        colors_for(mat);
        rows.rows[w_row].value = ZapolnLayerThicknessText(mat.l);
        copy_layer();
    } else if (field == u"Mat") {
        const TQXSpr_Mat mat = GetSprMatById(r.value.toInt());
        // With the material unchanged the colour list and the chosen colour stay, but the
        // thickness still returns to that of the material.
        if (mat.id_mat != m_mat)
            colors_for(mat);
        rows.rows[w_row].value = ZapolnLayerThicknessText(mat.l);
        copy_layer();
    } else if (field == u"Clr") {
        z.layers[n].color = GetSprColorById(r.value.toInt());
    }
    return Outcome::Applied;
}

TInspEdit::Outcome TInspEdit::ApplyArc(TInspRows &rows, int row, double &h, double r, double chord2)
{
    // The shape is held in `h`, the signed arc height: its sign is the direction, its size tells
    // the short arc from the long one, and 0 is a straight line. Rows with other captions leave it
    // alone, so callers may pass any row through here.
    const TInspRow &cur = rows.rows[row];
    const QString arch = msg(MsgId::InspArch);
    const int big_row = rows.FindCaption(msg(MsgId::InspOver180), arch);
    const int ccw_row = rows.FindCaption(msg(MsgId::InspCounterClockwise), arch);
    // The short and the long arc of a radius over the chord; none when the
    // radius cannot span it.
    const auto sagittas = [&](double radius, double &h1, double &h2) {
        const double R = std::fabs(radius);
        // The heights are R minus and plus half the root of 4R² - chord². For radius 5 over a
        // chord of 8 that is 100 - 64 = 36, root 6, so 2 and 8. Radius 3 gives 36 - 64, below
        // zero, as its diameter is shorter than the chord.
        const double D = 4 * R * R - chord2;
        if (D < 0)
            return false;
        h1 = R - std::sqrt(D) / 2;
        h2 = R + std::sqrt(D) / 2;
        return true;
    };
    double h1 = 0;
    double h2 = 0;
    if (cur.caption == msg(MsgId::InspArcHeight)) {
        const double value = cur.value.toDouble();
        h = value;
        // A straight line has neither a long arc nor a direction, so both switches are locked at
        // height 0 and released at any other.
        for (int i : {big_row, ccw_row})
            if (i >= 0)
                SetRowReadOnly(rows.rows[i], value == 0);
    } else if (cur.caption == msg(MsgId::InspRadius)) {
        // The radius alone leaves four arcs open, and the two switches pick one. In the example
        // above, both set give -8 and both clear give 2. A switch without a row counts as off.
        if (!sagittas(cur.value.toDouble(), h1, h2))
            return Outcome::Refused;
        const bool big = big_row >= 0 && rows.rows[big_row].value.toBool();
        const bool ccw = ccw_row >= 0 && rows.rows[ccw_row].value.toBool();
        h = (big ? h2 : h1) * (ccw ? -1 : 1);
    } else if (cur.caption == msg(MsgId::InspOver180)) {
        if (!sagittas(r, h1, h2))
            return Outcome::Refused;
        // Gives 1, -1 or 0, so changing the arc's size keeps its direction, and a height of 0
        // stays 0.
        const double s = (h > 0) - (h < 0);
        h = s * (cur.value.toBool() ? h2 : h1);
    } else if (cur.caption == msg(MsgId::InspCounterClockwise)) {
        h = -h;
    }
    return Outcome::Applied;
}

TInspEdit::Outcome TInspEdit::ApplyRsklElem(TInspRows &rows, int row, int elem_id)
{
    auto &e = static_cast<TQXRsklElem &>(*m_ctl.FIzd->FindObjectById(elem_id));
    const TInspRow &r = rows.rows[row];
    if (r.key == u"Rskl_color")
        e.color = GetSprColorById(r.value.toInt());
    // With an end joint missing the chord counts as 0. No radius is refused then, and the two
    // heights are 0 and twice the radius.
    const double chord2 = e.s1 && e.s2 ? Chord2(e.s1->x, e.s1->y, e.s2->x, e.s2->y) : 0;
    // `Rskl_h` is passed by reference and written only after the radius check, so a refusal leaves
    // the bar's height as it was.
    if (ApplyArc(rows, row, e.Rskl_h, e.r, chord2) == Outcome::Refused)
        return Outcome::Refused;
    e.Recalc();
    return Outcome::Applied;
}

TInspEdit::Outcome TInspEdit::ApplyElem(TInspRows &rows, int row, int elem_id)
{
    TQXIzd &izd = *m_ctl.FIzd;
    auto &e = static_cast<TQXElem &>(*izd.FindObjectById(elem_id));
    const TInspRow &r = rows.rows[row];
    const int var_row = rows.FindCaption(msg(MsgId::InspVariant));
    if (r.caption == msg(MsgId::Article)) {
        e.mat = GetSprMatById(r.value.toInt());
        if (var_row >= 0) {
            rows.rows[var_row].value = e.sys_profil->ID_SYS_STR;
            e.Recalc(false);
            // The list is built after the recalculation, so the variants are those for the element
            // with its new article.
            rows.rows[var_row].items = ApplicableVariantItems(izd, elem_id);
        }
    } else if (r.caption == msg(MsgId::Color)) {
        e.color = GetSprColorById(r.value.toInt());
    } else if (r.caption == msg(MsgId::InspVariant)) {
        e.sys_profil = GetSysProfil(izd.sys, r.value.toInt());
    }
    const double chord2 = e.soed1 && e.soed2 ? Chord2(e.soed1->x, e.soed1->y, e.soed2->x, e.soed2->y) : 0;
    if (ApplyArc(rows, row, e.h, e.r, chord2) == Outcome::Refused)
        return Outcome::Refused;
    // Reached by each accepted row, so a new colour, variant or arc takes effect here.
    e.Recalc(false);
    return Outcome::Applied;
}

void TInspEdit::ApplyAks(const TInspRow &r, int aks_id, bool several)
{
    auto &a = static_cast<TQXAks &>(*m_ctl.FIzd->FindObjectById(aks_id));
    if (!r.value.isNull()) {
        const int v = r.value.toInt();
        if (r.key == u"Aks_Nabor") {
            // An id the cache does not know leaves the present set in place.
            if (const TQXAks_Nabor_Zag *nabor = SprCache::current().findAksNabor(v))
                a.aks_nabor = *nabor;
        } else if (r.key == u"Aks_color") {
            a.color = GetSprColorById(v);
        } else if (r.key == u"Aks_W_mat_X") {
            a.w_mat_x = v;
            // With several accessories changed at once only `w_mat_x` is set, and each keeps its
            // own `w_mat`.
            if (!several)
                a.w_mat = v;
        } else if (r.key == u"Aks_L1") {
            a.l1 = v;
        } else if (r.key == u"Aks_L2") {
            a.l2 = v;
        } else if (r.key == u"Aks_Stor") {
            // The list value 0 means the front side; any other value means the opposite.
            a.is_front = v == 0;
        }
    }
    // Runs even for a null value or a key not handled above.
    a.CalcSpec();
}

void TInspEdit::ApplySeveral(TInspRows &rows, int row)
{
    TQXIzd &izd = *m_ctl.FIzd;
    const TInspRow &r = rows.rows[row];
    const QList<int> &selection = m_ctl.Selection();
    const QList<TQXZapoln *> zapolns = ObjectsOf<TQXZapoln>(izd, selection, TCadObject::VidZapoln);
    const QList<TQXElem *> elems = ObjectsOf<TQXElem>(izd, selection, TCadObject::VidElem);
    const QList<TQXRsklElem *> rskl = ObjectsOf<TQXRsklElem>(izd, selection, TCadObject::VidRsklElem);
    const QList<TQXAks *> akss = ObjectsOf<TQXAks>(izd, selection, TCadObject::VidAks);
    // Each non-empty list adds 1. Two fillings and one element make 2, and a mixed selection is
    // left unchanged.
    const int kinds = !zapolns.isEmpty() + !elems.isEmpty() + !rskl.isEmpty() + !akss.isEmpty();
    if (kinds != 1 || r.value.isNull())
        return;
    const int v = r.value.toInt();
    if (zapolns.size() >= 2) {
        for (TQXZapoln *z : zapolns) {
            if (r.key == u"Zapoln_Rskl")
                SetZapolnRsklSys(izd, z->id, v);
            else if (r.key == u"Zapoln_sostav")
                SetZapolnType(*z, v);
        }
    } else if (elems.size() >= 2 && !(elems.first()->kontur && elems.first()->kontur->is_stv)) {
        // The first element's contour decides for the whole group: if it has `is_stv` set, no
        // element is changed.
        const int var_row = rows.Find(QStringLiteral("Elem_Var"));
        for (TQXElem *e : elems) {
            if (r.key == u"Elem_Art")
                e->mat = GetSprMatById(v);
            else if (r.key == u"Elem_Var")
                e->sys_profil = GetSysProfil(izd.sys, v);
            else if (r.key == u"Elem_Color")
                e->color = GetSprColorById(v);
            else
                continue;
            // Only elements that were really changed get here, because other keys skip to the next
            // one.
            e->Recalc(false);
            if (r.key == u"Elem_Art" && var_row >= 0) {
                // Each element writes the same row in turn, so the row ends up showing the variant
                // and list of the last one.
                rows.rows[var_row].value = e->sys_profil->ID_SYS_STR;
                rows.rows[var_row].items = ApplicableVariantItems(izd, e->id);
            }
        }
    } else if (akss.size() >= 2) {
        for (TQXAks *a : akss)
            ApplyAks(r, a->id, true);
    } else if (rskl.size() >= 2 && r.key == u"Rskl_Color") {
        for (TQXRsklElem *e : rskl) {
            e->color = GetSprColorById(v);
            e->Recalc();
        }
    }
}

void TInspEdit::ApplyFurnParam(TInspRows &rows, int row)
{
    TCadObject *o = m_ctl.FIzd->FindObjectById(rows.rows[row].owner);
    // Only a contour with `is_stv` set carries these parameters, so other owners are ignored.
    if (!o || o->vid != TCadObject::VidKontur || !static_cast<TQXKontur *>(o)->is_stv)
        return;
    auto &k = static_cast<TQXKontur &>(*o);
    TInspRow &r = rows.rows[row];
    const TCmbItem *chosen = nullptr;
    for (const TCmbItem &item : r.items)
        if (!r.value.isNull() && item.value == r.value.toInt())
            chosen = &item;
    // The value must be one of the row's own items; a null or unknown value changes nothing.
    if (!chosen)
        return;
    // Running backwards keeps the indexes still to be visited valid after a removal. All lines of
    // this name go, so one remains once the new one is appended: A=1, B=3 with 4 chosen for A
    // becomes B=3, A=4.
    for (qsizetype i = k.stv_params.size() - 1; i >= 0; --i) {
        const QString &line = k.stv_params[i];
        const qsizetype eq = line.indexOf(u'=');
        if ((eq < 0 ? line : line.left(eq)).trimmed() == r.caption)
            k.stv_params.removeAt(i);
    }
    // The description of the item is stored, not its number, and the row's key takes the same
    // text.
    r.key = chosen->description;
    k.stv_params.append(r.caption + u'=' + r.key);
    k.Recalc(false);
}

TInspEdit::Outcome TInspEdit::ApplyIzd(const TInspRow &r)
{
    TQXIzd &izd = *m_ctl.FIzd;
    // A row without a key has nothing to write, and the refusal keeps Edited from making a commit
    // for it.
    if (r.key.isEmpty())
        return Outcome::Refused;
    const int v = r.value.toInt();
    if (r.key == u"sc") {
        if (v != izd.color.id_color) {
            const TQXSpr_Color color = GetSprColorById(v);
            // The old colour is noted before it is replaced. Only elements that had the product's
            // colour follow the change; those with a colour of their own keep it.
            const int old = izd.color.id_color;
            for (const auto &k : izd.konturs)
                for (const auto &e : k->elems)
                    if (e->color.id_color == old)
                        e->color = color;
            izd.color = color;
        }
    } else if (r.key == u"sv") {
        if (v != izd.vst.id_vst)
            izd.vst = GetSysVstZag(izd.sys, v);
    } else if (r.key == u"sm") {
        if (v != izd.mont.id_mont)
            izd.mont = GetSysMontZag(izd.sys, v);
    } else if (r.key.startsWith(QStringLiteral("sp"))) {
        bool ok = false;
        // The digits after "sp" are the index into the product's parameters, so sp3 is the fourth
        // line. An index out of range is ignored.
        const int i = r.key.mid(2).toInt(&ok);
        if (ok && i >= 0 && i < izd.params.size()) {
            const QString line = izd.params[i];
            const qsizetype eq = line.indexOf(u'=');
            const QString text = r.value.toString();
            // Only the text after the first equals sign is compared and replaced. Width=40 with 50
            // becomes Width=50, and a line without the sign gets it together with its first
            // non-empty value.
            if ((eq < 0 ? QString() : line.mid(eq + 1)) != text)
                izd.params[i] = (eq < 0 ? line : line.left(eq)) + u'=' + text;
        }
    }
    return Outcome::Applied;
}
