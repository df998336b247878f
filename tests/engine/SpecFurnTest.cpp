/*
 * Pins down how a sash's fittings become specification rows, hinge and handle marks and a pass or
 * fail flag. A test builds a rectangular sash with Sash, edits the product's own copy of the
 * fittings variant through Var, sets stv_params and runs Calc, then reads the rows and the marks
 * on the bars. The cases of one test share the product and its variant, so what one case writes
 * through Var stays until a later one overwrites it. Limits are also asked of CheckFurnLimits
 * directly and compared with furn_ok.
 */
#include "engine/SpecFurn.h"

#include "tests/engine/SpecFixture.h"

#include "core/Messages.h"

namespace {

using namespace specfixture;

constexpr int SashMat = 102; // overlap 20 at each end
constexpr int Hinge = 301;   // priced in dollars, which have no rate
constexpr int Handle = 302;
constexpr int Connector = 601;

// A sash parameter is one whole "name=value" text. The tests treat a sash without this one as a
// right sash.
const QString Left = QStringLiteral("Сторона открывания=Левая");
const QString BlackSeal = QStringLiteral("Цвет уплотнителя=Черный");

TQXSpr_Rsh_Str_Furns FurnLine(int idx, int id_elem, int kol, int id_upper = 0, int id_mat = Handle)
{
    TQXSpr_Rsh_Str_Furns line;
    line.idx = idx;
    line.id_elem = id_elem;
    line.id_upper = id_upper;
    line.kol = kol;
    line.mat = GetSprMatById(id_mat);
    line.color = GetSprColorById(White);
    return line;
}

class FurnSpec : public SpecTest
{
protected:
    // A sash of 800 x 1400 running clockwise from its bottom bar, each side
    // 40 shorter for the fittings; side numbers set as the contour sets them.
    TQXKontur *Sash(double w = 800, double h = 1400)
    {
        // The product owns the new contour and k only points to it, so a sash lives as long as
        // izd. A further call adds another sash instead of replacing this one.
        TQXKontur *k = izd->AddKontur(std::make_unique<TQXKontur>(kontur, izd.get(), 0, 0, 0, 1, 0));
        k->is_stv = true;
        k->stv_id_furn = 1;
        k->stv_id_furn_var = 1;
        // Side i + 1 runs from corner i to the next: side 1 is the bottom from x = w to 0, side 2
        // goes up at x = 0, side 3 is the top and side 4 comes down at x = w. The handle and hinge
        // expectations rest on this order.
        const TCadPoint corners[] = {{float(w), 0, 0}, {0, 0, 0}, {0, float(h), 0}, {float(w), float(h), 0}};
        TQXSoed *soeds[4];
        for (int i = 0; i < 4; ++i) {
            auto soed = std::make_unique<TQXSoed>(TQXSoed::TipCorner, corners[i].x, corners[i].y, 0, izd.get(), k, 0);
            soeds[i] = soed.get();
            k->AddSoed(std::move(soed));
        }
        for (int i = 0; i < 4; ++i) {
            // The remainder joins the last bar to the first joint and closes the outline.
            // Neighbouring bars share the joint object itself, so moving one joint changes two
            // bars.
            TQXElem *e = k->AddElem(std::make_unique<TQXElem>(GetSprMatById(SashMat), GetSprColorById(White),
                                                              soeds[i], soeds[(i + 1) % 4], izd.get(), k, 0, 0));
            // Lengths are assigned by hand, not worked out from the joints: sides 1 and 3 of the
            // default sash are 800, which the fittings see as 760.
            e->axis_length = e->length = i % 2 == 0 ? w : h;
            e->n_stor = i + 1;
            k->elem_chain.push_back(e);
        }
        return k;
    }

    // The product's copy of the fixture's variant.
    TQXRsh_Spr_Tip_Furn_Var &Var() { return izd->sys.furns[0]; }

    // Turns a row's element id into a side number by its position in elem_chain. An unknown id
    // gives 0, just like a row fitted to no side, so a test that must tell them apart looks at
    // id_obj too.
    int Side(const TQXKontur *k, int id_obj)
    {
        for (std::size_t i = 0; i < k->elem_chain.size(); ++i)
            if (k->elem_chain[i]->id == id_obj)
                return int(i) + 1;
        return 0;
    }

    // The result refers to the sash's own list and is no copy: calculating the same sash again
    // changes what the caller sees.
    const QList<TQXCadSpecDetals> &Calc(TQXKontur *k)
    {
        k->CalcSpec();
        return k->spec_detals;
    }
};

TEST_F(FurnSpec, TheFixturesVariantOnALeftSash)
{
    TQXKontur *k = Sash();
    k->stv_params = {BlackSeal, Left};
    const auto &rows = Calc(k);
    EXPECT_TRUE(k->furn_ok);
    struct Row
    {
        int id_mat;
        int side;
        int qty;
        // Keeps the amount as given while qty has whole pieces: the reinforcement's 0.5 comes out
        // as 0 pieces.
        double kol;
        int id_color;
        // The zero prices differ in kind: the hinge rows keep their white, as only the currency
        // rate is missing, while the reinforcement row has colour 0.
        double zena_exp;
        QString note;
    } expected[] = {
        // The handle line of side 4 is fitted to side 2 of a left sash,
        // across from its hinges on side 4.
        {Handle, 2, 1, 1, White, 180, QString()},
        // The hinge line (side 1, 760 mm within its side condition), its
        // kit and its two extra elements.
        {Hinge, 1, 2, 2, White, 0, QString()},
        {Hinge, 1, 2, 2, White, 0, QStringLiteral("Компл.:Комплект петель - (P100) Петля")},
        {Connector, 1, 1, 1, White, 36, QStringLiteral("Доп элемент на: (P100) Петля")},
        {Reinforce, 1, 0, 0.5, 0, 0, QStringLiteral("Доп элемент на: (P100) Петля")},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TQXCadSpecDetals &row = rows[i];
        const Row &x = expected[i];
        EXPECT_EQ(row.spr_vid, 0) << i;
        EXPECT_EQ(row.mat->id_mat, x.id_mat) << i;
        EXPECT_EQ(Side(k, row.id_obj), x.side) << i;
        EXPECT_EQ(row.qty, x.qty) << i;
        EXPECT_EQ(row.kol, x.kol) << i;
        EXPECT_EQ(row.color.id_color, x.id_color) << i;
        EXPECT_EQ(row.zena_exp, x.zena_exp) << i;
        EXPECT_EQ(row.vid_name, QStringLiteral("Ф: Поворотно-откидная")) << i;
        EXPECT_EQ(row.obj_name, QStringLiteral("Левая")) << i;
        EXPECT_EQ(row.row_name, x.note) << i;
        EXPECT_EQ(row.w, 0) << i;
        EXPECT_EQ(row.alp1, 0) << i;
    }
    // The flag comes as a pointer to member, so one walk over the chain serves both the hinge
    // marks and the handle marks.
    const auto marked = [](const TQXKontur *sash, bool TQXElem::*flag) {
        QList<int> sides;
        for (std::size_t s = 0; s < sash->elem_chain.size(); ++s)
            if (sash->elem_chain[s]->*flag)
                sides << int(s) + 1;
        return sides;
    };
    EXPECT_EQ(marked(k, &TQXElem::is_rotate), QList<int>{4});
    EXPECT_EQ(marked(k, &TQXElem::is_ruch), QList<int>{2});

    // A right sash: the handle stays on side 4, across from the hinges on
    // side 2, and the hinge line's side condition fails.
    TQXKontur *right = Sash();
    right->stv_params = {BlackSeal};
    const auto &right_rows = Calc(right);
    // Of the five rows only the handle's remains: the kit and the two extra elements fall away
    // together with their hinge line.
    ASSERT_EQ(right_rows.size(), 1);
    EXPECT_EQ(Side(right, right_rows[0].id_obj), 4);
    EXPECT_EQ(marked(right, &TQXElem::is_rotate), QList<int>{2});
    EXPECT_EQ(marked(right, &TQXElem::is_ruch), QList<int>{4});
}

// The fittings' texts follow the variant's name, the kit's, the fitted
// material's and the message table from one calculation to the next.
TEST_F(FurnSpec, TextsFollowTheNamesAndTheMessageTable)
{
    struct Restore
    {
        // The message table outlives the test, so the defaults must come back even when a failed
        // ASSERT returns early; the destructor runs on that way out too.
        ~Restore()
        {
            for (const MsgId id : {MsgId::KitAbbrev, MsgId::SpecExtraElementOn})
                Messages::setText(id, Messages::defaultText(id));
        }
    } restore;
    TQXKontur *k = Sash();
    k->stv_params = {BlackSeal, Left};
    TQXSpr_Rsh_Str_Furns *hinge = nullptr;
    // Looks for the line that has a kit. hinge points into the product's list, so writing through
    // it reaches the next calculation, and the list must not be replaced or resized while the
    // steps run.
    for (TQXSpr_Rsh_Str_Furns &line : Var().lines)
        if (!line.kompls.isEmpty())
            hinge = &line;
    ASSERT_TRUE(hinge);
    struct Step
    {
        QString variant;
        QString kit;
        QString art;
        // A null caption leaves the message table as it is, so a caption set by one step holds
        // until another step sets it.
        QString kit_caption;
        QString extra_caption;
        QString group;
        QString kit_text;
        QString extra_text;
    };
    // Copies of the starting texts, taken before the steps overwrite them; the last step puts them
    // back and expects the first step's row texts again.
    const QString variant = Var().tip_name;
    const QString kit = hinge->kompls[0].kompl.name;
    const QString art = hinge->mat.art;
    const Step steps[] = {
        {variant, kit, art, {}, {}, QStringLiteral("Ф: Поворотно-откидная"),
         QStringLiteral("Компл.:Комплект петель - (P100) Петля"), QStringLiteral("Доп элемент на: (P100) Петля")},
        {QStringLiteral("Откидная"), kit, art, {}, {}, QStringLiteral("Ф: Откидная"),
         QStringLiteral("Компл.:Комплект петель - (P100) Петля"), QStringLiteral("Доп элемент на: (P100) Петля")},
        {QStringLiteral("Откидная"), QStringLiteral("Петли 2"), art, {}, {}, QStringLiteral("Ф: Откидная"),
         QStringLiteral("Компл.:Петли 2 - (P100) Петля"), QStringLiteral("Доп элемент на: (P100) Петля")},
        {QStringLiteral("Откидная"), QStringLiteral("Петли 2"), QStringLiteral("P200"), {}, {},
         QStringLiteral("Ф: Откидная"), QStringLiteral("Компл.:Петли 2 - (P200) Петля"),
         QStringLiteral("Доп элемент на: (P200) Петля")},
        {QStringLiteral("Откидная"), QStringLiteral("Петли 2"), QStringLiteral("P200"), QStringLiteral("Kit"),
         QStringLiteral("Extra on:"), QStringLiteral("Ф: Откидная"), QStringLiteral("Kit:Петли 2 - (P200) Петля"),
         QStringLiteral("Extra on: (P200) Петля")},
        {variant, kit, art, QStringLiteral("Компл."), QStringLiteral("Доп элемент на:"),
         QStringLiteral("Ф: Поворотно-откидная"), QStringLiteral("Компл.:Комплект петель - (P100) Петля"),
         QStringLiteral("Доп элемент на: (P100) Петля")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.kit_text.toStdString());
        Var().tip_name = step.variant;
        hinge->kompls[0].kompl.name = step.kit;
        hinge->mat.art = step.art;
        if (!step.kit_caption.isNull()) {
            // The kit's caption is stored without a colon and the other one with it: "Kit" comes
            // out as "Kit:Петли 2", "Extra on:" as "Extra on: (P200)".
            ASSERT_TRUE(Messages::setText(MsgId::KitAbbrev, step.kit_caption));
            ASSERT_TRUE(Messages::setText(MsgId::SpecExtraElementOn, step.extra_caption));
        }
        const auto &rows = Calc(k);
        // The same sash is calculated in each step, so a steady five also shows that old rows are
        // replaced, not added to.
        ASSERT_EQ(rows.size(), 5);
        for (const TQXCadSpecDetals &row : rows)
            EXPECT_EQ(row.vid_name, step.group);
        EXPECT_EQ(rows[2].row_name, step.kit_text);
        EXPECT_EQ(rows[3].row_name, step.extra_text);
        EXPECT_EQ(rows[4].row_name, step.extra_text);
    }
}

TEST_F(FurnSpec, HandleAndHingeSides)
{
    // Mirroring swaps sides 2 and 4, leaves side 1 in place and needs both a left sash and
    // IS_LEFT_RIGHT: STOR_RUCH 2 then means side 4. A value of 0 drops only the handle mark, while
    // 5, beyond the four sides, drops the hinge marks as well.
    struct Case
    {
        const char *what;
        bool left;
        bool is_left_right;
        int stor_ruch;
        int handle; // side, 0 for none
        bool hinges;
    } cases[] = {
        {"right", false, true, 2, 2, true},
        {"left, mirrored", true, true, 2, 4, true},
        {"left, not mirrored", true, false, 2, 2, true},
        {"left, handle on the first side", true, true, 1, 1, true},
        {"no handle", false, true, 0, 0, true},
        {"more handle sides than sides", true, true, 5, 0, false},
    };
    for (const Case &c : cases) {
        Var().IS_LEFT_RIGHT = c.is_left_right;
        Var().STOR_RUCH = c.stor_ruch;
        // Hinges on the limits of sides 1 and 2: mirrored, side 2 is side 4.
        for (int u = 0; u < 4; ++u)
            Var().elems[u].is_rotate = u < 2;
        TQXKontur *k = Sash();
        k->stv_params = {BlackSeal};
        if (c.left)
            k->stv_params.append(Left);
        const bool mirrored = c.left && c.is_left_right;
        Calc(k);
        for (int s = 1; s <= 4; ++s) {
            const TQXElem *e = k->elem_chain[s - 1];
            EXPECT_EQ(e->is_ruch, s == c.handle) << c.what << " side " << s;
            const bool hinge = c.hinges && (s == 1 || s == (mirrored ? 4 : 2));
            EXPECT_EQ(e->is_rotate, hinge) << c.what << " side " << s;
        }
        // Rows are kept whatever the marks.
        EXPECT_FALSE(k->spec_detals.isEmpty()) << c.what;
    }
}

TEST_F(FurnSpec, GroupsLengthsAndAmounts)
{
    // The cases that use this condition give no opening side at all; the missing parameter is
    // enough to fail the line.
    const auto conditioned = [](TQXSpr_Rsh_Str_Furns line) {
        line.params = {{QStringLiteral("Сторона открывания"), QStringLiteral("Правая"), 1, 12}};
        return line;
    };
    // l_min belongs to the range: a length of 1360 passes with l_min 1360 and fails with 1361.
    const auto limited = [](TQXSpr_Rsh_Str_Furns line, int l_min, int l_max) {
        line.l_min = l_min;
        line.l_max = l_max;
        return line;
    };
    const auto extra = [](TQXSpr_Rsh_Str_Furns line) {
        TQXSpr_Rsh_Str_Furns_Elems elem;
        elem.mat = GetSprMatById(Connector);
        elem.color = GetSprColorById(White);
        elem.kol = 2.5;
        line.elems = {elem};
        return line;
    };
    struct Case
    {
        const char *what;
        QList<TQXSpr_Rsh_Str_Furns> lines;
        bool left;
        QList<int> rows; // materials
        int side;        // of the first row
    } cases[] = {
        {"a sub-line of a failing head", {conditioned(FurnLine(1, 1, 1)), FurnLine(2, 1, 1, 1, Hinge)}, false, {}, 0},
        {"a failing sub-line", {FurnLine(1, 1, 1), conditioned(FurnLine(2, 1, 1, 1, Hinge))}, false, {Handle}, 1},
        {"head and sub-line", {FurnLine(1, 1, 1), FurnLine(2, 1, 1, 1, Hinge)}, false, {Handle, Hinge}, 1},
        {"a new head ends the group",
         {conditioned(FurnLine(1, 1, 1)), FurnLine(2, 2, 1, 0, Hinge), FurnLine(3, 2, 1, 2)},
         false,
         {Hinge, Handle},
         2},
        {"kol 0: only the extra elements", {extra(FurnLine(1, 1, 0))}, false, {Connector}, 1},
        // Side 2 is 1360 for the fittings, side 4 (where a left sash puts
        // the rows) 960.
        {"l_max 0 is 10000", {limited(FurnLine(1, 2, 1), 1360, 0)}, false, {Handle}, 2},
        {"below l_min", {limited(FurnLine(1, 2, 1), 1361, 0)}, false, {}, 0},
        {"above l_max", {limited(FurnLine(1, 2, 1), 0, 1359)}, false, {}, 0},
        {"left: side 2's length, side 4's element", {limited(FurnLine(1, 2, 1), 1300, 1400)}, true, {Handle}, 4},
        {"left: side 1 stays", {FurnLine(1, 1, 1)}, true, {Handle}, 1},
        {"no side", {FurnLine(1, 0, 1)}, true, {Handle}, 0},
        {"a side the sash has not", {FurnLine(1, 5, 1)}, false, {Handle}, 0},
    };
    for (const Case &c : cases) {
        Var().lines = c.lines;
        TQXKontur *k = Sash();
        // Makes side 4 shorter than side 2, so a left sash shows whose length is tested: 1360 fits
        // 1300..1400 and 960 would not.
        k->elem_chain[3]->axis_length = 1000;
        if (c.left)
            k->stv_params = {Left};
        const auto &rows = Calc(k);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].mat->id_mat, c.rows[i]) << c.what << " " << i;
        if (!rows.isEmpty()) {
            EXPECT_EQ(Side(k, rows[0].id_obj), c.side) << c.what;
            // Makes sure that a row of no side has no element id at all, rather than an id the
            // sash does not know.
            EXPECT_EQ(rows[0].id_obj == 0, c.side == 0) << c.what;
        }
    }
    // An extra element of 2.5 is 2 pieces.
    Var().lines = {extra(FurnLine(1, 1, 0))};
    const auto &rows = Calc(Sash());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].qty, 2);
    EXPECT_EQ(rows[0].kol, 2.5);
}

TEST_F(FurnSpec, AWrongSideCountIsACalculationMessage)
{
    izd->calc_messages.clear();
    TQXKontur *k = Sash();
    // Only the chain loses the bar; the contour still owns it.
    k->elem_chain.pop_back();
    Calc(k);
    EXPECT_TRUE(k->spec_detals.isEmpty());
    // The second run must not repeat the message: the list compared below holds it once.
    k->CalcSpec();
    EXPECT_EQ(izd->calc_messages, QStringList{QStringLiteral("Не правильно настроена фурнитура (стороны)")});
    EXPECT_FALSE(k->furn_ok);
}

TEST_F(FurnSpec, LimitsOfTheCachedVariant)
{
    // The fittings' length is the side less 40: 1240 gives 1200 and passes, 1240.5 gives 1200.5
    // and fails. At a width of 339 side 1 is 299 and still within its limits, so side 3 is what
    // fails. The frame passes in spite of its 5000 and its unknown variant.
    struct Case
    {
        const char *what;
        double w, h;
        double r;
        int id_var;
        bool is_stv;
        bool ok;
    } cases[] = {
        {"within", 800, 1400, 0, 1, true, true},
        // Side 1: 100..1200 for the fittings; the overlap is not rounded.
        {"side 1 at its limit", 1240, 1400, 0, 1, true, true},
        {"side 1 too long", 1240.5, 1400, 0, 1, true, false},
        {"side 3 too short", 339, 1400, 0, 1, true, false},
        {"an arc", 800, 1400, 100, 1, true, false},
        {"an unknown variant", 800, 1400, 0, 2, true, false},
        {"a frame", 5000, 5000, 0, 2, false, true},
    };
    for (const Case &c : cases) {
        TQXKontur *k = Sash(c.w, c.h);
        k->elem_chain[0]->r = c.r;
        k->stv_id_furn_var = c.id_var;
        k->is_stv = c.is_stv;
        // Asked before the calculation, so the answer cannot lean on anything CalcSpec leaves
        // behind.
        EXPECT_EQ(CheckFurnLimits(*k), c.ok) << c.what;
        Calc(k);
        EXPECT_EQ(k->furn_ok, c.ok) << c.what;
    }

    // A side that is not square to the next fails its angle (90..90).
    TQXKontur *k = Sash();
    // This joint ends side 2 and begins side 3. The assigned lengths stay at 800 and 1400, which
    // passed above, so the angle is what fails.
    k->elem_chain[1]->soed2->x = 100;
    EXPECT_FALSE(CheckFurnLimits(*k));
}

} // namespace
