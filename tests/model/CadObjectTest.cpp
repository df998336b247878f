/*
 * Checks the specification rows that parts of a product carry: when one row may stand for another,
 * how rows share a material, how rows sum up, and how CalcSpec refills them through an engine. The
 * engine belongs to the product, and a part reaches it through its izd pointer, so a part with no
 * product, or with a product that has no engine, ends up with no rows. A test sets engine.calc to
 * a function that appends rows to the object it is handed, then calls CalcSpec and looks at what
 * is left in spec_detals. The last test follows rows_revision, the number that tells a holder of
 * rows whether they have changed since it last looked.
 */
#include "TestEngine.h"

#include "model/CadObject.h"
#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The material is read through the arrow but written through edit(), which gives the row a record
// of its own before the change. Members not passed in keep their defaults, so two calls with the
// same numbers give equal rows.
TQXCadSpecDetals Row(double kol, double koeff, double seb, double exp, double massa)
{
    TQXCadSpecDetals row;
    row.kol = kol;
    row.koeff = koeff;
    row.zena_seb = seb;
    row.zena_exp = exp;
    row.mat.edit().massa = massa;
    return row;
}

// A stand-in engine for one test and a product made under it.
class CalcSpecTest : public ::testing::Test
{
protected:
    // Declared before the product, which is built with its address; members are destroyed in
    // reverse order, so the engine outlives the product that points at it.
    TestEngine engine;
    TQXIzd product{&engine};
};

} // namespace

// A row stands for another only when every value is the same to the bit and
// every text and list the same data; any one difference, an equal text of
// its own or a zero of the other sign says no.
TEST(SpecDetals, ARowSharesAnotherOnlyWhenEverythingIsTheSame)
{
    // koeff stays at its default of zero here, which the case with the negative zero below depends
    // on.
    TQXCadSpecDetals base;
    base.spr_vid = 1;
    base.id_obj = 7;
    base.qty = 2;
    base.mat.edit().id_mat = 101;
    base.mat.edit().name = QStringLiteral("Рама 60");
    base.mat.edit().art = QStringLiteral("R60");
    // The list needs an entry: the case that swaps in an equal list of its own must differ from
    // this one by its data alone, not by its length.
    base.mat.edit().prices.append(TQXSpr_Mat_Zena{});
    base.mat.edit().color_group.name = QStringLiteral("Белые");
    base.color.id_color = 1;
    base.color.name = QStringLiteral("белый");
    base.kol = 1.25;
    base.w = 1300;
    base.vid_name = QStringLiteral("ПС: Система 60");
    base.obj_name = QStringLiteral("Используемые профили: Рама");

    // Copying a Qt text or list shares its data, so a plain copy still holds the very same data
    // and passes even the strict comparison.
    const TQXCadSpecDetals copy = base;
    EXPECT_TRUE(SharesRow(base, copy));

    using Change = void (*)(TQXCadSpecDetals &);
    // Each case changes one member, so a failure names the member the comparison overlooks.
    // Joining two texts at run time builds a new buffer with equal content, left(0) gives an empty
    // text where an untouched one is null, and -0.0 equals 0.0 under == though its sign bit
    // differs.
    const std::pair<const char *, Change> changes[] = {
        {"spr_vid", [](TQXCadSpecDetals &r) { r.spr_vid = 4; }},
        {"id_obj", [](TQXCadSpecDetals &r) { r.id_obj = 8; }},
        {"qty", [](TQXCadSpecDetals &r) { r.qty = 3; }},
        {"material id", [](TQXCadSpecDetals &r) { r.mat.edit().id_mat = 102; }},
        {"material weight", [](TQXCadSpecDetals &r) { r.mat.edit().massa = 1.5; }},
        {"material name", [](TQXCadSpecDetals &r) { r.mat.edit().name = QStringLiteral("Рама 70"); }},
        {"material name, equal but its own",
         [](TQXCadSpecDetals &r) { r.mat.edit().name = QStringLiteral("Рама ") + QStringLiteral("60"); }},
        {"material unit, empty instead of none",
         [](TQXCadSpecDetals &r) { r.mat.edit().unit = QString(QStringLiteral("x")).left(0); }},
        {"material prices, equal but their own",
         [](TQXCadSpecDetals &r) { r.mat.edit().prices = QList<TQXSpr_Mat_Zena>{TQXSpr_Mat_Zena{}}; }},
        {"material colour group", [](TQXCadSpecDetals &r) { r.mat.edit().color_group.id_group = 3; }},
        {"colour", [](TQXCadSpecDetals &r) { r.color.id_color = 0; }},
        {"colour name", [](TQXCadSpecDetals &r) { r.color.name = QStringLiteral("не определен"); }},
        {"kol", [](TQXCadSpecDetals &r) { r.kol = 1.5; }},
        {"koeff of the other sign of zero", [](TQXCadSpecDetals &r) { r.koeff = -0.0; }},
        {"zena_exp", [](TQXCadSpecDetals &r) { r.zena_exp = 10; }},
        {"w", [](TQXCadSpecDetals &r) { r.w = 1301; }},
        {"alp2", [](TQXCadSpecDetals &r) { r.alp2 = 45; }},
        {"r", [](TQXCadSpecDetals &r) { r.r = 800; }},
        {"extra real", [](TQXCadSpecDetals &r) { r.extra_reals[4] = 1; }},
        {"more180", [](TQXCadSpecDetals &r) { r.more180 = true; }},
        {"extra integer", [](TQXCadSpecDetals &r) { r.extra_ints[2] = 1; }},
        {"group text", [](TQXCadSpecDetals &r) { r.vid_name = QStringLiteral("Раскладка: Раскладка 18"); }},
        {"object text", [](TQXCadSpecDetals &r) { r.obj_name.clear(); }},
        {"row name", [](TQXCadSpecDetals &r) { r.row_name = QStringLiteral("Доп элемент"); }},
    };
    for (const auto &[what, change] : changes) {
        // A fresh copy for each case keeps the changes from adding up, since an earlier difference
        // would hide a later one that goes unnoticed.
        TQXCadSpecDetals other = base;
        change(other);
        EXPECT_FALSE(SharesRow(base, other)) << what;
        // Asked both ways round, because the answer must not depend on which row comes first.
        EXPECT_FALSE(SharesRow(other, base)) << what;
    }
}

// Copies of a row hold its material together; a change through one copy is
// that copy's alone, and a material held apart but equal keeps the row equal.
TEST(SpecDetals, ARowsMaterialChangedIsThatRowsAlone)
{
    TQXCadSpecDetals base;
    base.mat.edit().id_mat = 101;
    base.mat.edit().name = QStringLiteral("Рама 60");
    base.mat.edit().massa = 1.5;
    const QList<TQXCadSpecDetals> rows{base, base, base};

    QList<TQXCadSpecDetals> changed = rows;
    // Indexing the non-const list separates its rows from those of the first list, but the copied
    // rows still hold the common material; it is edit() that parts this row's material from the
    // others.
    changed[1].mat.edit().name = QStringLiteral("Рама 70");
    changed[1].mat.edit().massa = 2.5;

    EXPECT_EQ(base.mat->name, QStringLiteral("Рама 60"));
    for (const TQXCadSpecDetals &row : rows) {
        EXPECT_EQ(row.mat->name, QStringLiteral("Рама 60"));
        EXPECT_EQ(row.mat->massa, 1.5);
    }
    for (const qsizetype i : {0, 2}) {
        EXPECT_EQ(changed[i].mat->name, QStringLiteral("Рама 60")) << i;
        EXPECT_TRUE(SharesRow(changed[i], base)) << i;
    }
    EXPECT_EQ(changed[1].mat->name, QStringLiteral("Рама 70"));
    // The id was never set on this row after the copy, so edit() must start from the shared values
    // and not from an empty record.
    EXPECT_EQ(changed[1].mat->id_mat, 101);
    EXPECT_FALSE(changed[1] == base);

    TQXCadSpecDetals apart = base;
    // Makes a second record with the same values. Its texts still share their data with the first,
    // which is why the strict comparison accepts the row as well.
    apart.mat = TQXSpr_Mat(*base.mat);
    EXPECT_NE(&apart.mat.get(), &base.mat.get());
    EXPECT_TRUE(apart == base);
    EXPECT_TRUE(SharesRow(apart, base));
    apart.mat.edit().massa = 3;
    EXPECT_FALSE(apart == base);
    EXPECT_EQ(base.mat->massa, 1.5);
}

TEST(SpecDetals, FreshRowIsZeroAndEmpty)
{
    const TQXCadSpecDetals row;
    EXPECT_EQ(row.spr_vid, 0);
    EXPECT_EQ(row.id_obj, 0);
    EXPECT_EQ(row.qty, 0);
    EXPECT_EQ(row.mat->id_mat, 0);
    EXPECT_EQ(row.color.id_color, 0);
    EXPECT_EQ(row.kol, 0);
    EXPECT_EQ(row.koeff, 0);
    EXPECT_EQ(row.w, 0);
    EXPECT_EQ(row.r, 0);
    EXPECT_EQ(row.extra_reals, (std::array<double, 5>{}));
    EXPECT_EQ(row.extra_ints, (std::array<int, 3>{}));
    EXPECT_FALSE(row.more180);
    EXPECT_TRUE(row.vid_name.isEmpty());
    EXPECT_TRUE(row.obj_name.isEmpty());
    EXPECT_TRUE(row.row_name.isEmpty());
}

TEST(SpecDetals, PriceCostAndWeightSumOverRows)
{
    // The third row has a koeff of zero and large values elsewhere, so a sum that left koeff out
    // would be far off: the price would come to 40 + 20 + 1000 instead of 60 + 20.
    const QList<TQXCadSpecDetals> rows{Row(2, 1.5, 10, 20, 3), Row(4, 1, 2.5, 5, 0.5),
                                       Row(1, 0, 1000, 1000, 1000)};
    // The three sums come to 80, 40 and 11.
    EXPECT_DOUBLE_EQ(SpecDetalsPrice(rows), 2 * 1.5 * 20 + 4 * 5);
    EXPECT_DOUBLE_EQ(SpecDetalsCost(rows), 2 * 1.5 * 10 + 4 * 2.5);
    EXPECT_DOUBLE_EQ(SpecDetalsWeight(rows), 2 * 1.5 * 3 + 4 * 0.5);
    EXPECT_EQ(SpecDetalsPrice({}), 0);
}

TEST(CadObject, FreshObjectHasNoRowsAndIsNotSelected)
{
    const TCadObject object;
    EXPECT_EQ(object.vid, 0);
    EXPECT_EQ(object.id, 0);
    EXPECT_FALSE(object.selected);
    EXPECT_FALSE(object.rsh_ok);
    EXPECT_TRUE(object.spec_detals.isEmpty());
}

TEST_F(CalcSpecTest, APartCalculatesWithItsProductsEngineOnly)
{
    engine.calc = [](TCadObject &object) {
        object.spec_detals.append(Row(1, 1, 1, 1, 1));
        return 0.0;
    };
    TCadObject loose;
    // The row put in beforehand shows that CalcSpec drops old rows even when there is no engine to
    // make new ones.
    loose.spec_detals.append(Row(2, 2, 2, 2, 2));
    loose.CalcSpec();
    EXPECT_TRUE(loose.spec_detals.isEmpty()) << "no product";
    EXPECT_EQ(loose.Engine(), nullptr);

    TCadObject part;
    part.izd = &product;
    part.spec_detals.append(Row(2, 2, 2, 2, 2));
    part.CalcSpec();
    // One row and not two: the old row went before the engine appended its own.
    ASSERT_EQ(part.spec_detals.size(), 1);
    EXPECT_EQ(part.spec_detals[0].kol, 1);
    EXPECT_EQ(part.Engine(), &engine);

    // A product given none gets no rows, whatever engine lives beside it.
    TQXIzd bare{nullptr};
    TCadObject orphan;
    orphan.izd = &bare;
    orphan.spec_detals.append(Row(2, 2, 2, 2, 2));
    orphan.CalcSpec();
    EXPECT_TRUE(orphan.spec_detals.isEmpty());
    EXPECT_EQ(orphan.Engine(), nullptr);
}

TEST(SpecEngine, AProductKeepsTheEngineItIsGivenAndACopyOrAReadingTakesItsOwn)
{
    TestEngine first;
    TestEngine second;
    TQXIzd made{&first};
    made.MakeRectangle(1000, 1200);
    EXPECT_EQ(made.engine, &first);
    EXPECT_EQ(made.Engine(), &first);
    EXPECT_EQ(made.izd, &made) << "a product is its own";
    for (const auto &k : made.konturs)
        EXPECT_EQ(k->Engine(), &first) << "its parts reach it through the product";

    const std::unique_ptr<TQXIzd> copy = CopyIzd(made);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->engine, &first) << "a copy takes its source's";

    QString message;
    const QByteArray document = SaveIzdDocument(made);
    // The document was saved from a product under the first engine, so getting the second one or
    // none shows that the argument decides. The casts give both entries one type, which the braced
    // list needs.
    for (TSpecEngine *engine : {static_cast<TSpecEngine *>(&second), static_cast<TSpecEngine *>(nullptr)}) {
        const std::unique_ptr<TQXIzd> read = LoadIzdDocument(document, engine, message);
        ASSERT_TRUE(read) << message.toStdString();
        EXPECT_EQ(read->engine, engine);
        for (const auto &k : read->konturs)
            EXPECT_EQ(k->Engine(), engine);
    }
    // An element with attributes only and no parts inside, as opposed to the full document saved
    // above.
    const QByteArray requested("<Orvanex_4><izd vid=\"0\" w=\"900\" h=\"600\"/></Orvanex_4>");
    const std::unique_ptr<TQXIzd> asked = LoadIzdDocument(requested, &second, message);
    ASSERT_TRUE(asked) << message.toStdString();
    EXPECT_EQ(asked->engine, &second) << "a requested product too";
}

TEST_F(CalcSpecTest, RunsTheEngineOnTheObjectItself)
{
    // A stand-in engine: kinds 5, 8 and above get no rows, others one row per
    // call with two equal rows for an element.
    QList<TCadObject *> seen;
    engine.calc = [&seen](TCadObject &object) {
        // Keeps the address, so that the test can tell the object itself from a copy handed to the
        // engine.
        seen.append(&object);
        if (object.vid == TCadObject::VidAks || object.vid == 5 || object.vid > 8)
            return 1.0;
        TQXCadSpecDetals row = Row(1, 1, 2, 3, 0);
        row.id_obj = object.id;
        object.spec_detals.append(row);
        if (object.vid == TCadObject::VidElem)
            object.spec_detals.append(row);
        return 42.0;
    };

    TCadObject elem;
    elem.izd = &product;
    elem.vid = TCadObject::VidElem;
    elem.id = 12;
    // A leftover row that must not survive: with it the count below would be three.
    elem.spec_detals.append(Row(9, 9, 9, 9, 9));
    elem.CalcSpec();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0], &elem);
    ASSERT_EQ(elem.spec_detals.size(), 2) << "equal rows are not merged";
    EXPECT_EQ(elem.spec_detals[0], elem.spec_detals[1]);
    EXPECT_EQ(elem.spec_detals[0].id_obj, 12);

    TCadObject aks;
    aks.izd = &product;
    aks.vid = TCadObject::VidAks;
    // The engine appends nothing for this kind, so an empty list afterwards shows that CalcSpec
    // itself cleared the old row.
    aks.spec_detals.append(Row(9, 9, 9, 9, 9));
    aks.CalcSpec();
    EXPECT_TRUE(aks.spec_detals.isEmpty());
}

// The revision moves, to a value no object had, whenever a calculation leaves
// the rows other than it found them byte for byte, and only then.
TEST_F(CalcSpecTest, TheRowsRevisionMovesWhenACalculationChangesTheRows)
{
    // Rows of one material hold one record, as the engine's rows do.
    const auto material = [](const QString &name) {
        // Each call makes a new record, so two calls with the same name give materials that are
        // equal but held apart.
        TQXSpr_Mat mat;
        mat.name = name;
        mat.massa = 4;
        return SharedRecord<TQXSpr_Mat>(mat);
    };
    const SharedRecord<TQXSpr_Mat> kept = material(QStringLiteral("Рама 60"));
    // Captured by reference, so each step changes what the engine appends by assigning to this
    // list.
    QList<TQXCadSpecDetals> next;
    engine.calc = [&next](TCadObject &object) {
        object.spec_detals.append(next);
        return 0.0;
    };
    const auto row = [](double kol, const SharedRecord<TQXSpr_Mat> &mat) {
        TQXCadSpecDetals r = Row(kol, 1, 2, 3, 4);
        // The material that Row made is replaced as a whole, its weight included; rows given the
        // same record then share it.
        r.mat = mat;
        return r;
    };
    struct Step
    {
        const char *what;
        QList<TQXCadSpecDetals> rows;
        bool moves;
    };
    // The order matters: each step is judged against the rows the step before it left. The amount
    // going from 1 to 2 moves the revision, while the same row of amount 1 given twice does not.
    const Step steps[] = {
        {"nothing from nothing", {}, false},
        {"a first row", {row(1, kept)}, true},
        {"the same row again", {row(1, kept)}, false},
        {"another amount", {row(2, kept)}, true},
        {"a row more", {row(2, kept), row(3, kept)}, true},
        {"an equal text of its own",
         {row(2, kept), row(3, material(QStringLiteral("Рама ") + QString::number(60)))},
         true},
        {"an equal material of its own", {row(2, kept), row(3, material(QStringLiteral("Рама 60")))}, true},
        {"a row fewer", {row(2, kept)}, true},
        {"none", {}, true},
        {"none again", {}, false},
    };
    TCadObject part;
    part.izd = &product;
    TCadObject other;
    other.izd = &product;
    // Starts with 0, the revision of an object whose rows have not changed yet, so that the first
    // step adds nothing.
    std::vector<std::uint64_t> taken{0};
    for (const Step &step : steps) {
        next = step.rows;
        const std::uint64_t before = part.rows_revision;
        part.CalcSpec();
        // Compares by value, so it holds for the steps with equal but separate materials too; only
        // the revision tells those apart.
        EXPECT_EQ(part.spec_detals, step.rows) << step.what;
        EXPECT_EQ(part.rows_revision != before, step.moves) << step.what;
        // Runs after the first object with the same rows, so a revision drawn from the rows'
        // content or counted per object would repeat a value, and the final count would fall short
        // of 15.
        other.CalcSpec();
        for (const std::uint64_t revision : {part.rows_revision, other.rows_revision})
            if (std::find(taken.begin(), taken.end(), revision) == taken.end())
                taken.push_back(revision);
    }
    // The other object went through the same rows: each of the seven moves
    // of either took a value of its own.
    EXPECT_EQ(taken.size(), 1 + 2 * 7);

    // Without an engine the rows go, and the revision moves with them.
    TCadObject loose;
    loose.spec_detals.append(Row(2, 2, 2, 2, 2));
    loose.CalcSpec();
    // A fresh object's revision is 0, so any other value shows that it moved.
    EXPECT_NE(loose.rows_revision, 0u);
}
