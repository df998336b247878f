#pragma once

// The value lists of the object inspector and the property dialogs: each item
// shows a description and carries the id the inspector writes back. The
// routines fill any item list; the editor's combo boxes and the tests each
// provide one.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TCadObject;
class TQXZapoln;
struct TQXAks_Nabor_Zag;
struct TQXSpr_Mat;
struct TQXSpr_Sys;

struct TCmbItem
{
    QString description;
    int value = 0;

    bool operator==(const TCmbItem &) const = default;
};

class TCmbItems
{
public:
    virtual ~TCmbItems() = default;
    virtual int Count() const = 0;
    virtual TCmbItem Item(int index) const = 0;
    virtual void SetItem(int index, const TCmbItem &item) = 0;
    virtual void Add(const TCmbItem &item) = 0;
    virtual void Clear() = 0;
    // A list shown on screen repaints once for the changes between the two.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// A list in memory.
class TCmbItemList : public TCmbItems
{
public:
    QList<TCmbItem> items;

    int Count() const override { return int(items.size()); }
    TCmbItem Item(int index) const override { return items[index]; }
    void SetItem(int index, const TCmbItem &item) override { items[index] = item; }
    void Add(const TCmbItem &item) override { items.append(item); }
    void Clear() override { items.clear(); }
};

bool CmbHasValue(const TCmbItems &items, int value);

// "(article) name" of each material of the system's profile entries, once.
void FillCmbSysProfilMats(TCmbItems &items, const TQXSpr_Sys &sys);
// Afresh: the material's priced colours, once each, after "Любой" (0) when
// asked for.
void FillCmbMatColors(TCmbItems &items, const TQXSpr_Mat &mat, bool with_any);
// Afresh: the system's installations, after "Без монтажа" (0) when asked for.
void FillCmbSysMonts(TCmbItems &items, const TQXSpr_Sys &sys, bool with_none);
// Afresh: the system's inserts, after "Без вставки" (0) when asked for.
void FillCmbSysVsts(TCmbItems &items, const TQXSpr_Sys &sys, bool with_none);
// Every cached accessory set.
void FillCmbAksNabors(TCmbItems &items);
// The priced colours of the set's material.
void FillCmbAksNaborColors(const TQXAks_Nabor_Zag &nabor, TCmbItems &items);
// Afresh for a bar or a glazing bar: the priced colours of its material;
// any other object leaves the list alone.
void FillCmbElemColors(const TCadObject *object, TCmbItems &items);
// The colours of the ids, in order.
void FillCmbColorsByIds(const QList<int> &ids, TCmbItems &items);
// Lines "id=name".
void FillCmbFromIdNameList(const QStringList &lines, TCmbItems &items);
// The four kinds of filling layer.
void FillCmbZapolnElemVids(TCmbItems &items);
// The materials of the cached filling elements of a layer kind, once each,
// sorted by their names' bytes in the database's code page.
void FillCmbZapolnElemMats(TCmbItems &items, int vid);
// For each cached filling element of the material: its own colour, or else
// every priced colour of the material; once each.
void FillCmbZapolnElemColors(TCmbItems &items, const TQXSpr_Mat &mat);
// "Без раскладки" (0), then the cached glazing-bar systems whose least
// spacer thickness the thinnest spacer frame of the fillings reaches.
void FillCmbRsklSys(const std::vector<const TQXZapoln *> &fillings, TCmbItems &items);
