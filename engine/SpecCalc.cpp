#include "engine/SpecCalc.h"

#include "engine/SpecElem.h"
#include "engine/SpecFurn.h"
#include "engine/SpecRskl.h"
#include "engine/SpecSoed.h"
#include "engine/SpecVstMont.h"
#include "engine/SpecZapoln.h"

#include "model/CadObject.h"
#include "model/Geometry.h"
#include "model/MatPrice.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The object being calculated and how many of its rows are built. Its rows
// are built over those its last calculation left, place by place, and those
// left over are dropped at the end: most rows come again with the same texts and
// lists, which then stay where they are instead of being copied anew (a row
// holds a dozen and more, each copy and release of one an atomic count).
struct Building
{
    TCadObject *object = nullptr;
    qsizetype rows = 0;
};

thread_local Building t_building;

class BuildingScope
{
public:
    explicit BuildingScope(TCadObject &object) : m_before(t_building) { t_building = {&object, 0}; }
    ~BuildingScope()
    {
        // Most objects come out with as many rows as before (many with none).
        QList<TQXCadSpecDetals> &rows = t_building.object->spec_detals;
        if (rows.size() != t_building.rows)
            rows.resize(t_building.rows);
        t_building = m_before;
    }
    BuildingScope(const BuildingScope &) = delete;
    BuildingScope &operator=(const BuildingScope &) = delete;

private:
    Building m_before;
};

// The place of the object's next row: the row the last calculation left
// there while the object is being calculated, else a new row at the end.
TQXCadSpecDetals &NextRow(TCadObject &object, bool &reused)
{
    reused = false;
    if (t_building.object == &object) {
        const qsizetype at = t_building.rows++;
        if (at < object.spec_detals.size()) {
            reused = true;
            return object.spec_detals[at];
        }
    }
    return object.spec_detals.emplace_back();
}

void Assign(QString &to, const QString &from)
{
    if (to.isNull() != from.isNull() || to.size() != from.size() || to.constData() != from.constData())
        to = from;
}

// Everything of a row as a new row has it, but its material and captions,
// and its colour when one is set right after.
void Renew(TQXCadSpecDetals &row, bool colour_follows)
{
    static const TQXCadSpecDetals fresh;
    auto &[spr_vid, id_obj, qty, mat, color, kol, koeff, zena_seb, zena_exp, w, h, alp1, alp2, r, extra_reals,
           more180, extra_ints, vid_name, obj_name, row_name] = row;
    spr_vid = fresh.spr_vid;
    id_obj = fresh.id_obj;
    qty = fresh.qty;
    if (!colour_follows)
        color = fresh.color;
    kol = fresh.kol;
    koeff = fresh.koeff;
    zena_seb = fresh.zena_seb;
    zena_exp = fresh.zena_exp;
    w = fresh.w;
    h = fresh.h;
    alp1 = fresh.alp1;
    alp2 = fresh.alp2;
    r = fresh.r;
    // The row's last members are as a new row has them in nearly every row:
    // written only when not, the row's last cache lines stay clean when it
    // comes again and need not go back to memory.
    if (std::memcmp(extra_reals.data(), fresh.extra_reals.data(), sizeof extra_reals) != 0)
        extra_reals = fresh.extra_reals;
    if (more180 != fresh.more180)
        more180 = fresh.more180;
    if (extra_ints != fresh.extra_ints)
        extra_ints = fresh.extra_ints;
    Assign(row_name, fresh.row_name);
}

// The record a row holds for a material: one per material, shared by every
// row of it, so that a recalculation reads one copy for all of them and not
// one for each row. A record stands for the material only while it shares
// all its values with it; reference data read anew replaces it.
const SharedRecord<TQXSpr_Mat> &RowMat(const TQXSpr_Mat &mat)
{
    thread_local QHash<int, SharedRecord<TQXSpr_Mat>> t_mats;
    SharedRecord<TQXSpr_Mat> &held = t_mats[mat.id_mat];
    if (!SharesMat(held, mat))
        held = mat;
    return held;
}

TQXCadSpecDetals &StartRow(TCadObject &object, const QString &group_text, const QString &object_text,
                           const TQXSpr_Mat &mat, bool colour_follows)
{
    bool reused = false;
    TQXCadSpecDetals &row = NextRow(object, reused);
    if (reused)
        Renew(row, colour_follows);
    Assign(row.vid_name, group_text);
    Assign(row.obj_name, object_text);
    row.id_obj = object.id;
    if (!SharesMat(row.mat, mat))
        row.mat = RowMat(mat);
    row.koeff = mat.koeff;
    return row;
}

// The colour goes in only where the row has another (a row built again
// mostly has it already).
void SetColor(TQXCadSpecDetals &row, const TQXSpr_Color &color)
{
    if (!SharesColor(row.color, color))
        row.color = color;
}

double CalcRows(TCadObject &object)
{
    switch (object.vid) {
    case TCadObject::VidIzd: {
        auto &izd = static_cast<TQXIzd &>(object);
        CalcIzdVstSpec(izd, izd.params, izd.sys);
        CalcIzdMontSpec(izd);
        return 0;
    }
    case TCadObject::VidSoed:
        return CalcSoedSpec(static_cast<TQXSoed &>(object));
    case TCadObject::VidElem:
        return CalcElemSpec(static_cast<TQXElem &>(object));
    case TCadObject::VidZapoln:
        return CalcZapolnSpec(static_cast<TQXZapoln &>(object));
    case TCadObject::VidKontur:
        return CalcKonturSpec(static_cast<TQXKontur &>(object));
    case TCadObject::VidRsklElem:
        return CalcRsklElemSpec(static_cast<TQXRsklElem &>(object));
    case TCadObject::VidRsklSoed:
        return CalcRsklSoedSpec(static_cast<TQXRsklSoed &>(object));
    default:
        return 0;
    }
}

} // namespace

double CalcCadObjectSpec(TCadObject &object)
{
    const BuildingScope building(object);
    return CalcRows(object);
}

namespace spec {

TQXCadSpecDetals &AddRow(TCadObject &object, const QString &group_text, const QString &object_text,
                         const TQXSpr_Mat &mat)
{
    return StartRow(object, group_text, object_text, mat, false);
}

TQXCadSpecDetals &AddPricedRow(TCadObject &object, const QString &group_text, const QString &object_text,
                               const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    TQXCadSpecDetals &row = StartRow(object, group_text, object_text, mat, true);
    SetColorAndPrice(row, color);
    return row;
}

TQXCadSpecDetals &AddRowCopy(TCadObject &object, const TQXCadSpecDetals &row)
{
    bool reused = false;
    TQXCadSpecDetals &copy = NextRow(object, reused);
    copy = row;
    return copy;
}

void SetColorAndPrice(TQXCadSpecDetals &row, const TQXSpr_Color &color)
{
    const TMatPrice price = MatColorPrice(row.mat->id_mat, color.id_color);
    row.zena_seb = price.zena_seb;
    row.zena_exp = price.zena_exp;
    if (price.found) {
        SetColor(row, color);
        return;
    }
    TQXSpr_Color undefined = color;
    undefined.id_color = 0;
    undefined.name = msg(MsgId::Undefined);
    SetColor(row, undefined);
}

const QString &RowText::operator()(const QString &name)
{
    const QString &caption = m_known.under(m_caption);
    if (const Known *known = m_known.find([&](const Known &k) { return EqualText(k.name, name); }))
        return known->text;
    return m_known.add({name, caption + m_separator + name}).text;
}

const QString &ArticleText::operator()(const TQXSpr_Mat &mat)
{
    const QString &caption = m_known.under(m_caption);
    if (const Known *known = m_known.find([&](const Known &k) { return EqualText(k.art, mat.art) && EqualText(k.name, mat.name); }))
        return known->text;
    return m_known.add({mat.art, mat.name, caption + m_separator + mat.art + QStringLiteral(") ") + mat.name}).text;
}

QString GroupText(const TQXIzd *izd)
{
    thread_local RowText text(MsgId::SpecProfileSystemPrefix, QStringLiteral(" "));
    return text(izd ? izd->sys.name : QString());
}

TQXSpr_Color SideColor(const TQXSpr_Color &color, bool inner, const TQXSpr_Color &fallback)
{
    if (color.vid == 0)
        return color;
    if (color.vid == 1)
        return GetSprColorById(inner ? color.id_color_in : color.id_color_out);
    return fallback;
}

TQXSpr_Color BarLineColor(const TQXSpr_Color &line_color, const TQXSpr_Color &bar,
                          const TQXSpr_Color &product)
{
    switch (line_color.id_color) {
    case -30:
        return bar;
    case -31:
        return SideColor(bar, true, line_color);
    case -32:
        return SideColor(bar, false, line_color);
    case -41:
        return product;
    case -42:
        return SideColor(product, false, line_color);
    case -43:
        return SideColor(product, true, line_color);
    default:
        return line_color;
    }
}

int RoundCount(double value)
{
    // A count out of the integer range (only nonsense reference data gives
    // one) is no count at all.
    const double rounded = std::nearbyint(value);
    if (!(std::fabs(rounded) <= std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(rounded);
}


bool SetProfileLineAmount(TQXCadSpecDetals &row, const TQXSpr_SysPprofils_Spec &line, double length,
                          double r)
{
    const double cut = RoundToStep((length + line.razmer) * line.koeff, line.step_round);
    if (line.vid_rsh == 0)
        row.kol = line.kol;
    else if (line.vid_rsh == 1)
        row.kol = line.kol * cut;

    switch (line.mat.DUBLE_RASKR) {
    case 0:
        // Counted by total: one row for the whole amount.
        if (line.vid_rsh == 0) {
            row.qty = RoundCount(line.kol);
        } else if (line.vid_rsh == 1) {
            row.qty = 1;
            row.w = cut * line.kol;
        }
        return true;
    case 1:
        // Cut into pieces of one length each.
        row.qty = RoundCount(line.kol);
        if (line.vid_rsh == 1) {
            row.w = cut;
            if (line.ugol == 90) {
                row.alp1 = 90;
                row.alp2 = 90;
            }
        }
        row.r = r;
        return true;
    default:
        return false;
    }
}

} // namespace spec
