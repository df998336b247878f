/*
 * Edits a profile bar, a single glazing bar or a group of glazing bars: material, colour, variant
 * and, outside the group, the arc. The free functions keep radius, height and the two flags of an
 * arc in step, using the squared chord between the bar's ends. An Open method of TElemArcEdit
 * fills texts and lists and remembers the initial state. ChangeMaterial already writes into the
 * live bar, so a session has to end with Apply or with Cancel, which puts the materials back. The
 * window passes its input to the edit object and shows what comes back; its own OK only checks.
 */
#include "editor/dialogs/FrmElemArc.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/SpecGrid.h"
#include "editor/dialogs/DialogParts.h"
#include "editor/dialogs/PropDialogs.h"
#include "engine/SpecApplicable.h"
#include "model/IzdHeader.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

// ---- Arc arithmetic ----------------------------------------------------------

void ArcHeightEntered(TArcFields &f, double c2)
{
    double h = 0;
    const bool read = ParseDialogNumber(f.h, h);
    // An unreadable or zero height means a straight bar, which is written as 0 for both radius and
    // height.
    if (!read || h == 0) {
        f.h = QStringLiteral("0");
        f.r = QStringLiteral("0");
        return;
    }
    // Radius from the chord c and the height h: (c*c + 4*h*h) / (8*h). With c2 = 640000 (a chord
    // of 800) and h = 200 this is 800000 / 1600 = 500. A height of -200 gives the same radius, as
    // only the size is kept.
    const double radius = std::fabs((c2 + 4 * h * h) / (8 * h));
    f.r = PlainNumber(radius);
    // The sign of the height carries the direction, so the flag is derived from it.
    f.anticlock = h < 0;
    // An arc higher than its radius is more than a half circle. For c2 = 640000 and h = 800 the
    // radius is 500, so the flag is set; for h = 200 it is not.
    f.over180 = radius < std::fabs(h);
}

void ArcRadiusEntered(TArcFields &f, double c2)
{
    double value = 0;
    // Text that cannot be read counts as 0 and so makes the bar straight.
    if (!ParseDialogNumber(f.r, value))
        value = 0;
    if (value == 0) {
        f.h = QStringLiteral("0");
        f.over180 = false;
        f.anticlock = false;
        return;
    }
    // The radius has no sign; the direction comes from the anticlock flag below.
    const double r = std::fabs(value);
    f.r = PlainNumber(r);
    // The square of the diameter minus the square of the chord. It is negative when the diameter
    // is shorter than the chord, and then no arc of this radius can join the two ends.
    const double d = 4 * r * r - c2;
    if (d > 0) {
        const double s = std::sqrt(d);
        // Two arcs fit one radius, and over180 picks between them. With r = 500 and c2 = 640000, d
        // is 360000 and s is 600, so the height is 500 - 300 = 200 or 500 + 300 = 800.
        const double height = f.over180 ? r + s / 2 : r - s / 2;
        f.h = PlainNumber(f.anticlock ? -height : height);
    } else if (d == 0) {
        // The diameter equals the chord: exactly a half circle, whose height is the radius.
        f.h = PlainNumber(r);
        f.over180 = false;
        f.anticlock = false;
    }
}

void ArcOver180Clicked(TArcFields &f, double c2)
{
    double h = 0;
    double r = 0;
    ParseDialogNumber(f.h, h);
    ParseDialogNumber(f.r, r);
    // The sign of the old height is kept, so the direction survives the click. For a straight bar
    // it is 0, and the result stays 0.
    const double s = h > 0 ? 1 : h < 0 ? -1 : 0;
    r = std::fabs(r);
    // Same quantity as in ArcRadiusEntered. Below zero there is no arc to switch to and no root to
    // take, so the height is left alone.
    const double d = 4 * r * r - c2;
    if (d < 0)
        return;
    const double half = std::sqrt(d) / 2;
    // Switches between the two arcs of one radius: with r = 500 and c2 = 640000 a height of 200
    // becomes 800 and back again.
    f.h = PlainNumber(s * (f.over180 ? r + half : r - half));
}

// Turning the arc to the other side changes only the sign of the height: 200 becomes -200 when the
// flag is set. Radius and over180 do not depend on the sign.
void ArcAntiClockClicked(TArcFields &f)
{
    double h = 0;
    ParseDialogNumber(f.h, h);
    f.h = PlainNumber(f.anticlock ? -std::fabs(h) : std::fabs(h));
}

// ---- The dialog's decisions ----------------------------------------------------

namespace {

// The profile entry of the system holding the material; null when none does.
const TQXSpr_Pr_Sys_Profils *ProfilOfMat(const TQXSpr_Sys &sys, int id_mat)
{
    // The first entry with this material wins. The result points into sys.profils, so it is valid
    // only as long as that list is unchanged.
    for (const TQXSpr_Pr_Sys_Profils &p : sys.profils)
        if (p.mat.id_mat == id_mat)
            return &p;
    return nullptr;
}

// A glazing bar takes its profiles from the system of its filling, not from that of the product.
// Null when the bar has no filling. The argument must be a TQXRsklElem, since the cast is
// unchecked.
const TQXSpr_Sys *RsklSys(const TCadObject *bar)
{
    const auto *re = static_cast<const TQXRsklElem *>(bar);
    return re->zapoln ? &re->zapoln->rskl_sys : nullptr;
}

// An index outside the list gives 0, the value for "nothing chosen".
int ValueAt(const TCmbItemList &items, int index)
{
    return index >= 0 && index < items.Count() ? items.items[index].value : 0;
}

} // namespace

// The bar is looked up by id on each call and no pointer is kept, so the result is null once the
// object is gone.
TCadObject *TElemArcEdit::Edited() const
{
    return m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(m_edited) : nullptr;
}

// Needs an open product: OpenElem and Apply test FIzd before they call this. Ids that no longer
// lead to an object are skipped.
QList<TCadObject *> TElemArcEdit::Targets() const
{
    QList<TCadObject *> out;
    for (int id : m_targets)
        if (TCadObject *o = m_ctl.FIzd->FindObjectById(id))
            out << o;
    return out;
}

QList<TCadObject *> TElemArcEdit::SpecObjects() const
{
    // Only the group shows the rows of all its bars. For a profile bar the opened one alone is
    // shown, even when OK will change several.
    if (mode == ModeRsklGroup)
        return Targets();
    TCadObject *bar = Edited();
    return bar ? QList<TCadObject *>{bar} : QList<TCadObject *>{};
}

// The square is returned because the arc formulas need the chord only in that form: ends at (0, 0)
// and (800, 0) give 640000. A missing bar or end joint gives 0.
double TElemArcEdit::ChordSquared() const
{
    const TCadObject *bar = Edited();
    if (!bar)
        return 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (bar->vid == TCadObject::VidElem) {
        const auto *e = static_cast<const TQXElem *>(bar);
        if (!e->soed1 || !e->soed2)
            return 0;
        x1 = e->soed1->x, y1 = e->soed1->y, x2 = e->soed2->x, y2 = e->soed2->y;
    } else {
        const auto *re = static_cast<const TQXRsklElem *>(bar);
        if (!re->s1 || !re->s2)
            return 0;
        x1 = re->s1->x, y1 = re->s1->y, x2 = re->s2->x, y2 = re->s2->y;
    }
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

// The two classes each have their own `mat`, so the kind decides the cast. Whatever is not VidElem
// is taken for a glazing bar, so no other kind may be passed.
void TElemArcEdit::SetMat(TCadObject *bar, const TQXSpr_Mat &mat)
{
    if (bar->vid == TCadObject::VidElem)
        static_cast<TQXElem *>(bar)->mat = mat;
    else
        static_cast<TQXRsklElem *>(bar)->mat = mat;
}

void TElemArcEdit::FillVariants(TCadObject *bar, bool first_when_none)
{
    QString text;
    GetApplicableVariants(*bar, text);
    vars.Clear();
    // The variants arrive as one text with a line per variant; empty lines are dropped before the
    // list is filled.
    FillCmbFromIdNameList(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), vars);
    var_index = -1;
    // A profile bar finds its current variant by the profile's name, a glazing bar by its
    // ID_SYS_STR.
    if (bar->vid == TCadObject::VidElem) {
        const QString &name = static_cast<TQXElem *>(bar)->sys_profil->name;
        for (int i = 0; i < vars.Count(); ++i)
            if (vars.items[i].description == name) {
                var_index = i;
                break;
            }
    } else {
        var_index = CmbIndexOf(vars, static_cast<TQXRsklElem *>(bar)->sys_profil->ID_SYS_STR);
    }
    // After a change of material the old variant may be missing, and the first one takes its
    // place. On opening the caller passes false, so an unmatched variant stays visibly unchosen.
    if (var_index < 0 && first_when_none && vars.Count() > 0)
        var_index = 0;
}

// Fills the end coordinates, rounded to two decimals, and the caption with the bar's number. An
// end without a joint leaves its texts as they were.
void TElemArcEdit::FillCommon(TCadObject *bar)
{
    const bool is_elem = bar->vid == TCadObject::VidElem;
    const TQXSoed *s1 = is_elem ? static_cast<TQXElem *>(bar)->soed1 : nullptr;
    const TQXSoed *s2 = is_elem ? static_cast<TQXElem *>(bar)->soed2 : nullptr;
    const auto *re = is_elem ? nullptr : static_cast<TQXRsklElem *>(bar);
    const auto point = [](float v) { return RoundedNumber(v, 2); };
    if (is_elem) {
        if (s1)
            x1 = point(s1->x), y1 = point(s1->y);
        if (s2)
            x2 = point(s2->x), y2 = point(s2->y);
    } else {
        if (re->s1)
            x1 = point(re->s1->x), y1 = point(re->s1->y);
        if (re->s2)
            x2 = point(re->s2->x), y2 = point(re->s2->y);
    }
    info = msg(MsgId::InspElementProps) + QStringLiteral(" № ") + QString::number(bar->id);
}

bool TElemArcEdit::OpenElem(int id)
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    if (!o || o->vid != TCadObject::VidElem)
        return false;
    auto *e = static_cast<TQXElem *>(o);
    mode = ModeElem;
    m_edited = id;
    m_targets.clear();
    // OK changes all selected profile bars together, provided the opened bar is one of them.
    for (int sid : m_ctl.Selection())
        if (TCadObject *s = m_ctl.FIzd->FindObjectById(sid); s && s->vid == TCadObject::VidElem && s->selected)
            m_targets << sid;
    // A bar opened from outside the selection is edited alone, and the selected bars are left
    // untouched.
    if (!m_targets.contains(id))
        m_targets = {id};

    FillCommon(e);
    alp1 = FormatHeaderNumber(e->alp1);
    alp2 = FormatHeaderNumber(e->alp2);
    l1 = FormatHeaderNumber(e->l1);
    l2 = FormatHeaderNumber(e->l2);
    arc.r = PlainNumber(e->r);
    // The sign of the height is the direction, and a height above the radius means more than a
    // half circle, the same reading as in ArcHeightEntered.
    arc.anticlock = e->h < 0;
    arc.over180 = std::fabs(e->h) > e->r;
    stor = msg(MsgId::InspSide) + QStringLiteral(" № ") + QString::number(e->n_stor);
    // Arcs are bent on frames only.
    const bool sash = e->kontur && e->kontur->parent_kontur;
    // A contour with a parent contour turns off both the arc edits and the two check boxes.
    arc_enabled = checks_enabled = !sash;
    FillVariants(e, false);
    arc.h = e->h == 0 ? QStringLiteral("0") : PlainNumber(e->h);
    mat_len = FormatHeaderNumber(e->length) + u' ' + e->mat->unit2;
    ugol = msg(MsgId::InspSlopeAngle) + u' ' + QString::number(e->alp_gor);

    mats.Clear();
    FillCmbSysProfilMats(mats, m_ctl.FIzd->sys);
    mat_index = CmbIndexOf(mats, e->mat->id_mat);
    colors.Clear();
    color_index = -1;
    // The colours are those of the system's own entry for the material. If the system does not
    // hold the material, both choices stay empty and CheckOk asks for them.
    if (const TQXSpr_Pr_Sys_Profils *p = mat_index >= 0 ? ProfilOfMat(m_ctl.FIzd->sys, e->mat->id_mat) : nullptr) {
        FillCmbMatColors(colors, p->mat, false);
        color_index = CmbIndexOf(colors, e->color.id_color);
    }

    // ChangeMaterial writes into the live bar, so the materials are stored by bar id for Cancel to
    // put back.
    m_opened_mats.clear();
    for (TCadObject *t : Targets())
        m_opened_mats.insert(t->id, static_cast<TQXElem *>(t)->mat);
    // Apply compares with these values to tell a change of profile from a change of the arc alone.
    m_opened_mat = ValueAt(mats, mat_index);
    m_opened_color = ValueAt(colors, color_index);
    m_opened_var = var_index;
    return true;
}

bool TElemArcEdit::OpenRskl(int id)
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    if (!o || o->vid != TCadObject::VidRsklElem)
        return false;
    auto *re = static_cast<TQXRsklElem *>(o);
    mode = ModeRskl;
    m_edited = id;
    m_targets = {id};
    FillCommon(re);
    // For a glazing bar the two size fields show its allowances instead of lengths.
    l1 = RoundedNumber(re->allowance1, 2);
    l2 = RoundedNumber(re->allowance2, 2);
    show_cuts = false;
    show_stor = false;
    arc_enabled = true;
    // The check boxes only display here; the sign and size of the height typed in decide direction
    // and side.
    checks_enabled = false;
    arc.r = PlainNumber(re->Radius());
    arc.anticlock = re->Rskl_h < 0;
    arc.over180 = std::fabs(re->Rskl_h) > re->Radius();
    FillVariants(re, false);
    arc.h = re->Rskl_h == 0 ? QStringLiteral("0") : PlainNumber(re->Rskl_h);
    mat_len = FormatHeaderNumber(re->length) + u' ' + re->mat->unit2;
    ugol = msg(MsgId::InspSlopeAngle) + u' ' + QString::number(re->alp_gor);

    mats.Clear();
    colors.Clear();
    // Reset first, because a bar without a filling has no system and skips the block below.
    mat_index = color_index = -1;
    if (const TQXSpr_Sys *sys = RsklSys(re)) {
        FillCmbSysProfilMats(mats, *sys);
        mat_index = CmbIndexOf(mats, re->mat->id_mat);
        if (const TQXSpr_Pr_Sys_Profils *p = mat_index >= 0 ? ProfilOfMat(*sys, re->mat->id_mat) : nullptr) {
            FillCmbMatColors(colors, p->mat, false);
            color_index = CmbIndexOf(colors, re->color.id_color);
        }
    }
    m_opened_mats = {{id, re->mat}};
    m_opened_mat = ValueAt(mats, mat_index);
    m_opened_color = ValueAt(colors, color_index);
    m_opened_var = var_index;
    return true;
}

bool TElemArcEdit::OpenRsklGroup()
{
    // Cleared at the start, so it is also reset when the group is refused. Apply and Cancel
    // therefore leave it alone in group mode.
    m_ctl.FDblClickPending = false;
    if (!m_ctl.FIzd)
        return false;
    QList<TQXRsklElem *> bars;
    for (int sid : m_ctl.Selection())
        if (TCadObject *s = m_ctl.FIzd->FindObjectById(sid); s && s->vid == TCadObject::VidRsklElem && s->selected)
            bars << static_cast<TQXRsklElem *>(s);
    if (bars.isEmpty())
        return false;
    // One list of materials and colours serves the whole group, so bars of different materials are
    // turned away before any field is set.
    for (const TQXRsklElem *bar : bars)
        if (bar->mat->id_mat != bars.first()->mat->id_mat) {
            ShowMessage(msg(MsgId::InspSameMaterialsNeeded));
            return false;
        }
    TQXRsklElem *first = bars.first();
    mode = ModeRsklGroup;
    m_edited = first->id;
    m_targets.clear();
    for (const TQXRsklElem *bar : bars)
        m_targets << bar->id;
    // Positions, cuts, arc, side and sizes differ from bar to bar; material, colour and variant
    // are what the group edits.
    show_points = show_cuts = show_arc = show_stor = show_sizes = false;
    info = msg(MsgId::InspElementsProps) + u' ' + QString::number(bars.size());
    FillVariants(first, false);
    mats.Clear();
    colors.Clear();
    mat_index = color_index = -1;
    if (const TQXSpr_Sys *sys = RsklSys(first)) {
        FillCmbSysProfilMats(mats, *sys);
        mat_index = CmbIndexOf(mats, first->mat->id_mat);
        if (const TQXSpr_Pr_Sys_Profils *p = mat_index >= 0 ? ProfilOfMat(*sys, first->mat->id_mat) : nullptr) {
            FillCmbMatColors(colors, p->mat, false);
            // A colour is preselected only when the whole group shares it. With two bars in one
            // colour and a third in another none is shown, and CheckOk requires a choice.
            bool same = true;
            for (const TQXRsklElem *bar : bars)
                same = same && bar->color.id_color == first->color.id_color;
            if (same)
                color_index = CmbIndexOf(colors, first->color.id_color);
        }
    }
    // Only the first bar is stored, since ChangeMaterial touches no other bar of the group before
    // Apply.
    m_opened_mats = {{first->id, first->mat}};
    m_opened_mat = ValueAt(mats, mat_index);
    m_opened_color = ValueAt(colors, color_index);
    m_opened_var = var_index;
    return true;
}

void TElemArcEdit::ChangeMaterial(int index)
{
    mat_index = index;
    const int id_mat = ValueAt(mats, index);
    TCadObject *bar = Edited();
    if (id_mat == 0 || !bar)
        return;
    const TQXSpr_Mat mat = GetSprMatById(id_mat);
    // The bar itself gets the new material at once, because the colour and variant lists below are
    // worked out from the bar.
    SetMat(bar, mat);
    if (bar->vid == TCadObject::VidElem)
        static_cast<TQXElem *>(bar)->Recalc(false);
    else
        static_cast<TQXRsklElem *>(bar)->Recalc();
    // Set a second time so that the lists are built for the chosen material, whatever the
    // recalculation did to the field.
    SetMat(bar, mat);
    colors.Clear();
    FillCmbElemColors(bar, colors);
    // The old colour is not carried over: the user has to pick one for the new material, or
    // CheckOk refuses.
    color_index = -1;
    FillVariants(bar, true);
}

// The material comes first, as the colour list depends on it. An empty text means the dialog may
// close.
QString TElemArcEdit::CheckOk() const
{
    if (mat_index < 0)
        return msg(MsgId::NoMaterialChosen);
    if (color_index < 0)
        return msg(MsgId::NoColorChosen);
    return {};
}

void TElemArcEdit::Apply()
{
    if (!m_ctl.FIzd)
        return;
    const int id_mat = ValueAt(mats, mat_index);
    const int id_color = ValueAt(colors, color_index);
    const int id_var = ValueAt(vars, var_index);
    // A change of the arc alone leaves this false, so profile, material, colour and joint settings
    // are not written again.
    const bool changed = !(id_mat == m_opened_mat && id_color == m_opened_color && var_index == m_opened_var);
    double r = 0;
    double h = 0;
    ParseDialogNumber(arc.r, r);
    ParseDialogNumber(arc.h, h);

    if (mode == ModeElem) {
        for (TCadObject *t : Targets()) {
            auto *e = static_cast<TQXElem *>(t);
            if (changed) {
                // Variant, material and colour go in together, so the profile always matches the
                // material chosen with it.
                e->sys_profil = GetSysProfil(m_ctl.FIzd->sys, id_var);
                e->mat = GetSprMatById(id_mat);
                e->color = GetSprColorById(id_color);
                // The joints at the bar's ends and those that rest on it
                // choose their settings again.
                for (TQXSoed *end : {e->soed1, e->soed2})
                    if (end)
                        end->ClearCalc();
                if (e->kontur)
                    for (const auto &s : e->kontur->soeds)
                        if (s->elem2 == e)
                            s->ClearCalc();
            }
            // Written whether or not the profile changed: all targets get the radius and height on
            // show.
            e->r = r;
            e->h = h;
            // Comes after all the assignments, so the bar is calculated from its new profile and
            // arc.
            e->Recalc(false);
        }
        // Called once after the loop, not per bar, so the edit of several bars counts as one.
        PropApplied(m_ctl, TEditChange::Objects);
        m_ctl.FDblClickPending = false;
        return;
    }

    if (mode == ModeRskl) {
        auto *re = static_cast<TQXRsklElem *>(Edited());
        if (!re)
            return;
        if (changed) {
            // The variant belongs to the filling's system; without a filling the bar keeps its
            // profile entry.
            if (const TQXSpr_Sys *sys = RsklSys(re))
                re->sys_profil = GetSysProfil(*sys, id_var);
            re->mat = GetSprMatById(id_mat);
            re->color = GetSprColorById(id_color);
        }
        re->r = r;
        re->Rskl_h = h;
        re->Recalc();
        // The bar's node names its material and colour: the tree and the
        // grid are rebuilt, or they would show what the bar had.
        PropApplied(m_ctl, TEditChange::Objects);
        m_ctl.FDblClickPending = false;
        return;
    }

    // In a group each bar is compared with the choices by itself, and only the values that differ
    // are written. The arc is not touched.
    bool any = false;
    for (TCadObject *t : Targets()) {
        auto *re = static_cast<TQXRsklElem *>(t);
        if (mat_index >= 0 && id_mat != re->mat->id_mat) {
            re->mat = GetSprMatById(id_mat);
            any = true;
        }
        if (color_index >= 0 && id_color != re->color.id_color) {
            re->color = GetSprColorById(id_color);
            any = true;
        }
        // Compared by the variant's id, as the bars may have had different variants on opening.
        if (var_index >= 0 && id_var != re->sys_profil->ID_SYS_STR) {
            if (const TQXSpr_Sys *sys = RsklSys(re))
                re->sys_profil = GetSysProfil(*sys, id_var);
            any = true;
        }
    }
    // Without a difference in at least one bar nothing is reported as applied.
    if (any)
        PropApplied(m_ctl, TEditChange::Objects);
}

// Undoes what ChangeMaterial did. Colour, variant and arc need no undoing, because only Apply
// writes them. It must not follow Apply: the stored materials are still there and would replace
// the new ones.
void TElemArcEdit::Cancel()
{
    if (!m_ctl.FIzd)
        return;
    for (auto it = m_opened_mats.begin(); it != m_opened_mats.end(); ++it) {
        TCadObject *bar = m_ctl.FIzd->FindObjectById(it.key());
        if (!bar)
            continue;
        SetMat(bar, it.value());
        // The bar was recalculated with the trial material, so it has to be calculated again with
        // the old one.
        if (bar->vid == TCadObject::VidElem)
            static_cast<TQXElem *>(bar)->Recalc(false);
        else
            static_cast<TQXRsklElem *>(bar)->Recalc();
    }
    // The group has already cleared this flag on opening.
    if (mode != ModeRsklGroup)
        m_ctl.FDblClickPending = false;
}

// ---- The window -------------------------------------------------------------

TFrmElemArc::TFrmElemArc(TElemArcEdit &edit, QWidget *parent) : TMyForm(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("FrmElemArc"));
    setWindowTitle(QStringLiteral("Элемент"));
    resize(560, 520);

    // Returns the plain widget, so the callers cast it back to the type they have just created.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    LInfo = new QLabel;
    named(LInfo, "LInfo");
    QFont bold = LInfo->font();
    bold.setBold(true);
    LInfo->setFont(bold);
    LInfo->setAlignment(Qt::AlignCenter);
    CmbMat = static_cast<QComboBox *>(named(new QComboBox, "CmbMat"));
    CmbColor = static_cast<QComboBox *>(named(new QComboBox, "CmbColor"));
    CmbVar = static_cast<QComboBox *>(named(new QComboBox, "CmbVar"));
    const auto edit_ = [&](const char *name, bool enabled) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setEnabled(enabled);
        return e;
    };
    EX1 = edit_("EX1", true);
    EY1 = edit_("EY1", true);
    EX2 = edit_("EX2", true);
    EY2 = edit_("EY2", true);
    // Read-only instead of disabled: the coordinates can still be selected and copied.
    for (QLineEdit *e : {EX1, EY1, EX2, EY2})
        e->setReadOnly(true);
    EAlp1 = edit_("EAlp1", false);
    EAlp2 = edit_("EAlp2", false);
    EL1 = edit_("EL1", false);
    EL2 = edit_("EL2", false);
    ER = edit_("ER", true);
    ERH = edit_("ERH", true);
    Chk180 = new QCheckBox(QStringLiteral("Арка больше 180 градусов"));
    Chk180->setObjectName(QStringLiteral("Chk180"));
    ChkAntiClock = new QCheckBox(QStringLiteral("Против часовой стрелки"));
    ChkAntiClock->setObjectName(QStringLiteral("ChkAntiClock"));
    LMatL = static_cast<QLabel *>(named(new QLabel, "LMatL"));
    LUgol = static_cast<QLabel *>(named(new QLabel, "LUgol"));
    LStorName = static_cast<QLabel *>(named(new QLabel, "LStorName"));
    GrdPos = new QTableWidget(4, 2);
    GrdPos->setObjectName(QStringLiteral("GrdPos"));

    auto *main = new QWidget;
    auto *grid = new QGridLayout(main);
    // Counts the grid lines: the last widget of a line advances it with row++, so lines can be
    // inserted without renumbering.
    int row = 0;
    grid->addWidget(LInfo, row++, 0, 1, 4);
    const auto labelled = [&](const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(w, row++, 1, 1, 3);
    };
    labelled(QStringLiteral("Материал"), CmbMat);
    labelled(QStringLiteral("Цвет"), CmbColor);
    labelled(QStringLiteral("Вариант"), CmbVar);
    auto *j1 = new QLabel(QStringLiteral("Соединение 1"));
    auto *j2 = new QLabel(QStringLiteral("Соединение 2"));
    grid->addWidget(j1, row, 0, 1, 2);
    grid->addWidget(j2, row++, 2, 1, 2);
    grid->addWidget(EX1, row, 0);
    grid->addWidget(EY1, row, 1);
    grid->addWidget(EX2, row, 2);
    grid->addWidget(EY2, row++, 3);
    auto *lAlp = new QLabel(QStringLiteral("Угол, град:"));
    grid->addWidget(lAlp, row, 0);
    grid->addWidget(EAlp1, row, 1);
    grid->addWidget(EAlp2, row++, 3);
    auto *lSize = new QLabel(QStringLiteral("Размер"));
    grid->addWidget(lSize, row, 0);
    grid->addWidget(EL1, row, 1);
    grid->addWidget(EL2, row++, 3);
    auto *lR = new QLabel(QStringLiteral("Радиус, мм:"));
    auto *lH = new QLabel(QStringLiteral("Высота дуги, мм:"));
    grid->addWidget(lR, row, 0);
    grid->addWidget(ER, row, 1);
    grid->addWidget(lH, row, 2);
    grid->addWidget(ERH, row++, 3);
    grid->addWidget(Chk180, row, 0, 1, 2);
    grid->addWidget(ChkAntiClock, row++, 2, 1, 2);
    auto *lLen = new QLabel(QStringLiteral("Длина элемента после распила:"));
    grid->addWidget(lLen, row, 0, 1, 2);
    grid->addWidget(LMatL, row++, 2, 1, 2);
    grid->addWidget(LUgol, row, 0, 1, 2);
    grid->addWidget(LStorName, row++, 2, 1, 2);
    grid->addWidget(GrdPos, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    // The captions are grouped with their fields, so that Load can hide a whole block with one
    // flag.
    m_pointEdits = {j1, j2, EX1, EY1, EX2, EY2};
    m_cutWidgets = {lAlp, EAlp1, EAlp2};
    m_arcWidgets = {lR, lH, ER, ERH, Chk180, ChkAntiClock};
    m_sizeWidgets = {lSize, EL1, EL2, lLen, LMatL, LUgol};

    grd2 = SpecGridPage(grd2Model);

    PageControl = PropertyPages(main, grd2);

    auto *buttons = OkCancelButtons(*this, QStringLiteral("BitBtn2"), QStringLiteral("BitBtn1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(buttons);

    connect(CmbMat, &QComboBox::currentIndexChanged, this, &TFrmElemArc::CmbMatPropertiesChange);
    connect(CmbColor, &QComboBox::currentIndexChanged, this, [this](int i) { m_edit.color_index = i; });
    connect(CmbVar, &QComboBox::currentIndexChanged, this, [this](int i) { m_edit.var_index = i; });
    // editingFinished comes on Enter or when the focus leaves, so the arc is not recalculated
    // while a number is half typed.
    connect(ER, &QLineEdit::editingFinished, this, &TFrmElemArc::ERExit);
    connect(ERH, &QLineEdit::editingFinished, this, &TFrmElemArc::ERHExit);
    // `clicked` is sent for the user's clicks and not for setChecked, so ShowArc can set the boxes
    // without starting a calculation.
    connect(Chk180, &QCheckBox::clicked, this, &TFrmElemArc::Chk180Click);
    connect(ChkAntiClock, &QCheckBox::clicked, this, &TFrmElemArc::ChkAntiClockClick);
    Load();
}

void TFrmElemArc::Load()
{
    const TElemArcEdit &e = m_edit;
    LInfo->setText(e.info);
    EX1->setText(e.x1);
    EY1->setText(e.y1);
    EX2->setText(e.x2);
    EY2->setText(e.y2);
    EAlp1->setText(e.alp1);
    EAlp2->setText(e.alp2);
    EL1->setText(e.l1);
    EL2->setText(e.l2);
    LMatL->setText(e.mat_len);
    LUgol->setText(e.ugol);
    LStorName->setText(e.stor);
    ER->setEnabled(e.arc_enabled);
    ERH->setEnabled(e.arc_enabled);
    Chk180->setEnabled(e.checks_enabled);
    ChkAntiClock->setEnabled(e.checks_enabled);
    for (QWidget *w : m_pointEdits)
        w->setVisible(e.show_points);
    for (QWidget *w : m_cutWidgets)
        w->setVisible(e.show_cuts);
    for (QWidget *w : m_arcWidgets)
        w->setVisible(e.show_arc);
    for (QWidget *w : m_sizeWidgets)
        w->setVisible(e.show_sizes);
    // The glazing-bar group hides the sizes but a single glazing bar shows
    // its allowances.
    LStorName->setVisible(e.show_stor);
    {
        // Without the blocker, loading the list would run ChangeMaterial and so alter the bar
        // merely by opening the dialog.
        const QSignalBlocker keep(CmbMat);
        LoadCombo(*CmbMat, e.mats, e.mat_index);
    }
    LoadColorsAndVars();
    ShowArc();
    // Emptied first, so that loading again does not double the specification rows.
    grd2Model->removeRows(0, grd2Model->rowCount());
    for (const TCadObject *o : e.SpecObjects())
        ShowCadSpecInGrid(*o, *grd2Model);
}

void TFrmElemArc::LoadColorsAndVars()
{
    // Filling the combos would otherwise send passing indices into color_index and var_index while
    // those are being read.
    const QSignalBlocker keep1(CmbColor);
    const QSignalBlocker keep2(CmbVar);
    LoadCombo(*CmbColor, m_edit.colors, m_edit.color_index);
    LoadCombo(*CmbVar, m_edit.vars, m_edit.var_index);
}

void TFrmElemArc::ShowArc()
{
    // The previous value is restored at the end instead of false, so a call made while the guard
    // is set leaves it set.
    const bool guard = m_guard;
    m_guard = true;
    ER->setText(m_edit.arc.r);
    ERH->setText(m_edit.arc.h);
    // The modified flag marks text that has not been worked out yet; done() looks at it, so values
    // shown by the program must not carry it.
    ER->setModified(false);
    ERH->setModified(false);
    Chk180->setChecked(m_edit.arc.over180);
    ChkAntiClock->setChecked(m_edit.arc.anticlock);
    m_guard = guard;
}

// Takes all four values together, because one input depends on the others: a typed radius, for
// example, needs the 180 box to choose its height.
void TFrmElemArc::ReadArc()
{
    m_edit.arc.r = ER->text();
    m_edit.arc.h = ERH->text();
    m_edit.arc.over180 = Chk180->isChecked();
    m_edit.arc.anticlock = ChkAntiClock->isChecked();
}

void TFrmElemArc::FormShow()
{
    TMyForm::FormShow();
    PageControl->setCurrentIndex(0);
    // From here on the arc edits and check boxes respond to the user.
    m_guard = false;
    GrdPos->setVisible(false);
}

void TFrmElemArc::CmbMatPropertiesChange()
{
    m_edit.ChangeMaterial(CmbMat->currentIndex());
    // Only colours and variants depend on the material, so the arc edits are not reloaded and keep
    // what is typed in them.
    LoadColorsAndVars();
}

void TFrmElemArc::ERExit()
{
    if (m_guard)
        return;
    // The radius leads: the other widgets are read, the height is derived from the radius, and the
    // result is shown.
    ReadArc();
    ArcRadiusEntered(m_edit.arc, m_edit.ChordSquared());
    ShowArc();
}

void TFrmElemArc::ERHExit()
{
    if (m_guard)
        return;
    ReadArc();
    // Here the height leads, and it decides both check boxes as well as the radius.
    ArcHeightEntered(m_edit.arc, m_edit.ChordSquared());
    ShowArc();
}

void TFrmElemArc::Chk180Click()
{
    if (m_guard)
        return;
    ReadArc();
    // Keeps the radius and picks the other of its two heights.
    ArcOver180Clicked(m_edit.arc, m_edit.ChordSquared());
    ShowArc();
}

void TFrmElemArc::ChkAntiClockClick()
{
    if (m_guard)
        return;
    ReadArc();
    // Needs no chord, since only the sign of the height changes.
    ArcAntiClockClicked(m_edit.arc);
    ShowArc();
}

void TFrmElemArc::done(int result)
{
    if (result == 1) {
        // What was typed into the arc edits counts as if they had been left.
        if (ER->isModified())
            ERExit();
        // ERExit ends by clearing both modified flags, so when both edits hold new text the radius
        // wins and this branch is skipped.
        if (ERH->isModified())
            ERHExit();
        // Brings the final widget values into the edit, where Apply takes radius and height from.
        ReadArc();
        const QString refusal = m_edit.CheckOk();
        if (!refusal.isEmpty()) {
            // A refusal returns before the base method, so the window stays open. Nothing is
            // written to the bars here.
            ShowMessage(refusal);
            return;
        }
    }
    TMyForm::done(result);
}
