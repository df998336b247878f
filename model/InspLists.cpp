/*
 * Builds the lists of names and ids offered for choice, from the records handed in or from the
 * books of the current SprCache. Results go through the TCmbItems interface, so the same code
 * serves a list on screen and one in memory. Where repeats are dropped, CmbHasValue() judges them
 * by id and not by text. Routines that do not call Clear() add to what the list already holds, so
 * a caller wanting a fresh list empties it first.
 */
#include "model/InspLists.h"

#include "core/Messages.h"
#include "model/QXElem.h"
#include "model/QXTypesNSTR4.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/text/Cp1251.h"

#include <algorithm>
#include <limits>

namespace {

// The first description seen for an id stays; a later one with the same id is dropped even if its
// text differs.
void AddNew(TCmbItems &items, const QString &description, int value)
{
    if (!CmbHasValue(items, value))
        items.Add({description, value});
}

// With skip_present, items that were in the list before the call count too: after an "any colour"
// item of value 0, a priced colour with id 0 is not added. Without it, a colour priced twice shows
// twice.
void AddPricedColors(TCmbItems &items, const TQXSpr_Mat &mat, bool skip_present)
{
    for (const TQXSpr_Mat_Zena &price : mat.prices) {
        if (skip_present)
            AddNew(items, price.color->name, price.color->id_color);
        else
            items.Add({price.color->name, price.color->id_color});
    }
}

// The thickest spacer frame of a filling; 0 without one.
double SpacerThickness(const TQXZapoln &zapoln)
{
    // Frames of 12 and 16 in one filling give 16.
    double thickest = 0;
    for (const TQXSpr_Zapoln_Cnt &layer : zapoln.layers)
        if (layer.vid == 2)
            thickest = std::max<double>(thickest, layer.mat.l);
    return thickest;
}

} // namespace

bool CmbHasValue(const TCmbItems &items, int value)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items.Item(i).value == value)
            return true;
    return false;
}

void FillCmbSysProfilMats(TCmbItems &items, const TQXSpr_Sys &sys)
{
    for (const TQXSpr_Pr_Sys_Profils &profil : sys.profils)
        AddNew(items, u'(' + profil.mat.art + QStringLiteral(") ") + profil.mat.name,
               profil.mat.id_mat);
}

void FillCmbMatColors(TCmbItems &items, const TQXSpr_Mat &mat, bool with_any)
{
    items.Clear();
    if (with_any)
        items.Add({msg(MsgId::AnyColor), 0});
    AddPricedColors(items, mat, true);
}

void FillCmbSysMonts(TCmbItems &items, const TQXSpr_Sys &sys, bool with_none)
{
    items.Clear();
    if (with_none)
        items.Add({msg(MsgId::NoMounting), 0});
    for (const TQXSpr_Sys_Mont_Zag &mont : sys.mont)
        items.Add({mont.name, mont.id_mont});
}

void FillCmbSysVsts(TCmbItems &items, const TQXSpr_Sys &sys, bool with_none)
{
    items.Clear();
    if (with_none)
        items.Add({msg(MsgId::NoInsert), 0});
    for (const TQXSpr_Sys_Vst_Zag &vst : sys.vst)
        items.Add({vst.name, vst.id_vst});
}

void FillCmbAksNabors(TCmbItems &items)
{
    for (const TQXAks_Nabor_Zag &nabor : SprCache::current().books().aksNabors)
        items.Add({nabor.name, nabor.id_nabor});
}

void FillCmbAksNaborColors(const TQXAks_Nabor_Zag &nabor, TCmbItems &items)
{
    AddPricedColors(items, nabor.mat, false);
}

void FillCmbElemColors(const TCadObject *object, TCmbItems &items)
{
    if (!object)
        return;
    // The casts rely on vid naming the object's real class. For other kinds mat stays null and the
    // function returns before Clear().
    const TQXSpr_Mat *mat = nullptr;
    if (object->vid == TCadObject::VidElem)
        mat = &static_cast<const TQXElem *>(object)->mat.get();
    else if (object->vid == TCadObject::VidRsklElem)
        mat = &static_cast<const TQXRsklElem *>(object)->mat.get();
    if (!mat)
        return;
    items.Clear();
    AddPricedColors(items, *mat, false);
}

void FillCmbColorsByIds(const QList<int> &ids, TCmbItems &items)
{
    for (const int id : ids) {
        const TQXSpr_Color color = GetSprColorById(id);
        items.Add({color.name, color.id_color});
    }
}

// The split is at the first "=": "7=Oak=light" gives id 7 and the name "Oak=light". A line without
// "=" gives an empty name and is read whole as the id; an id that is not a number becomes 0.
void FillCmbFromIdNameList(const QStringList &lines, TCmbItems &items)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        items.Add({eq < 0 ? QString() : line.mid(eq + 1), (eq < 0 ? line : line.left(eq)).toInt()});
    }
}

// The values are the codes that FillCmbZapolnElemMats() and SpacerThickness() compare with vid, so
// they cannot be renumbered here alone.
void FillCmbZapolnElemVids(TCmbItems &items)
{
    items.Add({msg(MsgId::GasFilling), 0});
    items.Add({msg(MsgId::Glass), 1});
    items.Add({msg(MsgId::SpacerFrame), 2});
    items.Add({msg(MsgId::Film), 3});
}

void FillCmbZapolnElemMats(TCmbItems &items, int vid)
{
    for (const TQXSpr_Zapoln_Elem &elem : SprCache::current().books().zapolnElems)
        if (elem.vid == vid)
            AddNew(items, elem.mat.name, elem.mat.id_mat);

    // Names compare by their bytes in the database's code page, letter case
    // counting; equal names keep their order.
    items.BeginUpdate();
    // The interface gives access by index and no iterators, so a copy is sorted and written back
    // in place. Items the list held before the call are sorted along with the new ones.
    QList<TCmbItem> sorted;
    for (int i = 0; i < items.Count(); ++i)
        sorted.append(items.Item(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const TCmbItem &a, const TCmbItem &b) {
        return cp1251::encode(a.description) < cp1251::encode(b.description);
    });
    for (int i = 0; i < items.Count(); ++i)
        items.SetItem(i, sorted[i]);
    items.EndUpdate();
}

void FillCmbZapolnElemColors(TCmbItems &items, const TQXSpr_Mat &mat)
{
    for (const TQXSpr_Zapoln_Elem &elem : SprCache::current().books().zapolnElems) {
        if (elem.mat.id_mat != mat.id_mat)
            continue;
        // Elements sharing the material may take different branches; both skip ids already
        // present, so the combined list has no repeats from here.
        if (elem.color.id_color != 0)
            AddNew(items, elem.color.name, elem.color.id_color);
        else
            AddPricedColors(items, mat, true);
    }
}

void FillCmbRsklSys(const std::vector<const TQXZapoln *> &fillings, TCmbItems &items)
{
    items.Add({msg(MsgId::NoGlazingBars), 0});
    // Fillings whose thickest frames are 16 and 12 give 12, so systems needing 12 or less are
    // offered. One filling without a frame pulls the limit to 0, the same as having no fillings.
    // Starting from infinity lets the first filling set the value.
    double thinnest = 0;
    if (!fillings.empty()) {
        thinnest = std::numeric_limits<double>::infinity();
        for (const TQXZapoln *zapoln : fillings)
            thinnest = std::min(thinnest, SpacerThickness(*zapoln));
    }
    for (const TQXSpr_Sys &sys : SprCache::current().books().systems)
        if (sys.vid == 1 && sys.rskl_min_w <= thinnest)
            items.Add({sys.name, sys.id_sys});
}
