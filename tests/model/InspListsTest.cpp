/*
 * Checks how choice lists for materials, colours, mountings and glazing bars are filled, each item
 * being a text with an id. Small reference records are built by the helpers and passed to the fill
 * functions directly, or put into a SprBooks that a SprCacheScope makes available to functions
 * without such a parameter. The books are filled before the scope is created. Expected lists are
 * compared whole, so order, duplicates and leading entries such as "none" with id 0 are all part
 * of the check.
 */
#include "QXIzdBuild.h"

#include "model/InspLists.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

namespace {

using Items = QList<TCmbItem>;

TQXSpr_Color Color(int id, const char *name)
{
    TQXSpr_Color color;
    color.id_color = id;
    color.name = QString::fromUtf8(name);
    return color;
}

// The article is made from the id, which is where the "(A10)" in expected texts comes from. Each
// colour becomes one price row, and repeated colours stay repeated so that the tests can see who
// removes them.
TQXSpr_Mat MatWith(int id, const char *name, const QList<TQXSpr_Color> &colors)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.name = QString::fromUtf8(name);
    mat.art = QStringLiteral("A%1").arg(id);
    for (const TQXSpr_Color &color : colors) {
        TQXSpr_Mat_Zena price;
        price.color = color;
        mat.prices.append(price);
    }
    return mat;
}

// Without a colour argument the element gets a default colour record, which stands for an element
// with no colour of its own.
TQXSpr_Zapoln_Elem ZapolnElem(int vid, const TQXSpr_Mat &mat, const TQXSpr_Color &color = {})
{
    TQXSpr_Zapoln_Elem elem;
    elem.vid = vid;
    elem.mat = mat;
    elem.color = color;
    return elem;
}

TQXSpr_Sys System(int id, int vid, int rskl_min_w)
{
    TQXSpr_Sys sys;
    sys.id_sys = id;
    sys.vid = vid;
    sys.rskl_min_w = rskl_min_w;
    sys.name = QStringLiteral("system %1").arg(id);
    return sys;
}

const TQXSpr_Color White = Color(1, "Белый");
const TQXSpr_Color Brown = Color(2, "Коричневый");
const TQXSpr_Color Oak = Color(3, "Дуб");

} // namespace

TEST(InspLists, ListsOfASystemAndAMaterial)
{
    TQXSpr_Sys sys = System(1, 0, 0);
    // White is priced twice and the frame profile used twice below, to show that both lists name
    // each entry once.
    const TQXSpr_Mat frame = MatWith(10, "Рама", {White, Brown, White});
    for (const TQXSpr_Mat &mat : {frame, MatWith(11, "Створка", {}), frame}) {
        TQXSpr_Pr_Sys_Profils profil;
        profil.mat = mat;
        sys.profils.append(profil);
    }
    sys.mont = {{5, 0, QStringLiteral("Стандарт"), {}, {}}};
    sys.vst = {{7, 0, QStringLiteral("Вставка"), {}}};

    TCmbItemList list;
    list.Add({QStringLiteral("kept"), 99});
    FillCmbSysProfilMats(list, sys);
    EXPECT_EQ(list.items, (Items{{"kept", 99}, {"(A10) Рама", 10}, {"(A11) Створка", 11}}))
        << "added to what is there, one item per material";

    // This call replaces the list, so "kept" is gone, whereas the profile materials were appended.
    // The flag puts the entry with id 0 in front.
    FillCmbMatColors(list, frame, true);
    EXPECT_EQ(list.items, (Items{{"Любой", 0}, {"Белый", 1}, {"Коричневый", 2}}));
    FillCmbMatColors(list, MatWith(12, "", {}), false);
    EXPECT_TRUE(list.items.isEmpty());

    FillCmbSysMonts(list, sys, true);
    EXPECT_EQ(list.items, (Items{{"Без монтажа", 0}, {"Стандарт", 5}}));
    FillCmbSysMonts(list, sys, false);
    EXPECT_EQ(list.items, (Items{{"Стандарт", 5}}));
    FillCmbSysVsts(list, sys, true);
    EXPECT_EQ(list.items, (Items{{"Без вставки", 0}, {"Вставка", 7}}));

    // The id 5 belonged to the mountings, which the last fill replaced.
    EXPECT_TRUE(CmbHasValue(list, 7));
    EXPECT_FALSE(CmbHasValue(list, 5));
}

TEST(InspLists, ColoursOfObjectsAndIds)
{
    SprBooks books;
    books.colors = {White, Brown};
    TQXAks_Nabor_Zag sill;
    sill.id_nabor = 4;
    sill.name = QStringLiteral("Подоконник");
    sill.mat = MatWith(20, "Подоконник", {Brown, Brown});
    books.aksNabors = {sill};
    // From here on the functions called without books find the colours and accessory sets given
    // above.
    SprCacheScope cache(books);

    TCmbItemList list;
    FillCmbAksNabors(list);
    EXPECT_EQ(list.items, (Items{{"Подоконник", 4}}));
    list.Clear();
    FillCmbAksNaborColors(sill, list);
    EXPECT_EQ(list.items, (Items{{"Коричневый", 2}, {"Коричневый", 2}})) << "no duplicates skipped";

    list.Clear();
    // The order of the ids is kept, not that of the books. Id 9 is in no book and still gets an
    // item, so the value is not lost from the list.
    FillCmbColorsByIds({2, 9, 1}, list);
    EXPECT_EQ(list.items, (Items{{"Коричневый", 2}, {"не определен", 9}, {"Белый", 1}}));

    list.Clear();
    // The text is cut at the first equals sign; later ones belong to the name.
    FillCmbFromIdNameList({QStringLiteral("5=Пять"), QStringLiteral("12=a=b")}, list);
    EXPECT_EQ(list.items, (Items{{"Пять", 5}, {"a=b", 12}}));

    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    izd.mat_rama[0] = MatWith(30, "Рама", {Oak, White});
    build::Rect r = build::Rectangle(izd, 1000, 1000);
    TQXRsklElem bar(&izd, r.zapoln, 0);
    bar.mat = MatWith(31, "Раскладка", {Brown});
    FillCmbElemColors(r.e[0], list);
    EXPECT_EQ(list.items, (Items{{"Дуб", 3}, {"Белый", 1}}));
    // The list is not cleared in between: the bar's colour replaces those of the frame.
    FillCmbElemColors(&bar, list);
    EXPECT_EQ(list.items, (Items{{"Коричневый", 2}}));
    FillCmbElemColors(r.kontur, list);
    EXPECT_EQ(list.items, (Items{{"Коричневый", 2}})) << "a contour leaves the list alone";
}

TEST(InspLists, FillingLayers)
{
    const TQXSpr_Mat glassB = MatWith(40, "b", {White, Brown});
    SprBooks books;
    books.zapolnElems = {
        ZapolnElem(1, glassB),
        ZapolnElem(1, MatWith(41, "A", {})),
        ZapolnElem(2, MatWith(42, "spacer", {})),
        ZapolnElem(1, MatWith(43, "a", {})),
        ZapolnElem(1, glassB, Oak),
        ZapolnElem(1, MatWith(44, "Альфа", {})),
        ZapolnElem(1, MatWith(45, "ёж", {})),
        ZapolnElem(1, MatWith(46, "Ёлка", {})),
    };
    SprCacheScope cache(books);

    TCmbItemList list;
    // The four kinds are offered whatever the books contain; here they hold elements of kinds 1
    // and 2 alone.
    FillCmbZapolnElemVids(list);
    EXPECT_EQ(list.items,
              (Items{{"Газозаполнение", 0}, {"Стекло", 1}, {"Рамка", 2}, {"Пленка", 3}}));

    list.Clear();
    // Seven elements of kind 1 give six items, as glass b occurs twice; the spacer is of kind 2
    // and stays out. Sorting goes by character code, case included: Ёлка precedes ёж although ж
    // comes before л.
    FillCmbZapolnElemMats(list, 1);
    // In the database's code page Ё and ё come before А.
    EXPECT_EQ(list.items, (Items{{"A", 41}, {"a", 43}, {"b", 40}, {"Ёлка", 46}, {"ёж", 45},
                                 {"Альфа", 44}}));

    list.Clear();
    FillCmbZapolnElemColors(list, glassB);
    EXPECT_EQ(list.items, (Items{{"Белый", 1}, {"Коричневый", 2}, {"Дуб", 3}}))
        << "the material's colours for the element without one, then the other's own";
}

TEST(InspLists, GlazingBarSystemsFitTheThinnestSpacer)
{
    SprBooks books;
    // Arguments are id, kind and least spacer width. System 2 is of kind 0 and is not offered in
    // any case below.
    books.systems = {System(1, 1, 12), System(2, 0, 0), System(3, 1, 0), System(4, 1, 13),
                     System(5, 1, 16)};
    SprCacheScope cache(books);

    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1000);
    // Adds one layer of kind 2 per given width, then a glass of 40, which must not be taken for a
    // spacer.
    auto filling = [&](QList<int> spacers) {
        TQXZapoln *z = build::Filling(*r.kontur, {});
        for (const int l : spacers) {
            TQXSpr_Zapoln_Cnt layer;
            layer.vid = 2;
            layer.mat.l = l;
            z->layers.append(layer);
        }
        TQXSpr_Zapoln_Cnt glass;
        glass.vid = 1;
        glass.mat.l = 40;
        z->layers.append(glass);
        return static_cast<const TQXZapoln *>(z);
    };
    const TQXZapoln *thick = filling({16});
    const TQXZapoln *thin = filling({10, 12});
    const TQXZapoln *none = filling({});

    // A system fits if its least width does not exceed the limit. For the filling with 10 and 12
    // that limit is 12, so system 1 (12) stays and system 4 (13) drops out. Across several
    // fillings the lowest limit counts. A filling without spacers, or no filling at all, gives 0,
    // which leaves system 3.
    const struct
    {
        std::vector<const TQXZapoln *> fillings;
        QList<int> ids;
    } cases[] = {
        {{thick, thin}, {0, 1, 3}},
        {{thick}, {0, 1, 3, 4, 5}},
        {{thick, none}, {0, 3}},
        {{}, {0, 3}},
    };
    for (const auto &c : cases) {
        TCmbItemList list;
        FillCmbRsklSys(c.fillings, list);
        QList<int> ids;
        for (const TCmbItem &item : list.items)
            ids.append(item.value);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(list.items.front().description, QStringLiteral("Без раскладки"));
    }
}
