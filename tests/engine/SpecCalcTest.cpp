/*
 * Checks the calculation that turns the lines of a bar's profile into specification rows: when old
 * rows are replaced, which texts and prices rows carry, and how they share records. Most tests
 * prepare the product `izd` and a bar from the fixture, run CalcCadObjectSpec or CalcSpec, and
 * read `spec_detals`. Line changes go into the product's system first and are then fetched into
 * the bar, so that both hold the same lines. The text, pricing and rounding helpers in `spec` are
 * also called directly.
 */
#include "engine/SpecCalc.h"

#include "tests/engine/SpecFixture.h"

#include <algorithm>
#include <vector>

namespace {

using namespace specfixture;

class SpecCalc : public SpecTest
{
protected:
    // A 1000 mm bar whose profile has two lines of the frame material.
    TQXElem *BarWithRows()
    {
        TQXElem *e = Bar(Joint(TQXSoed::TipFree, 0, 0), Joint(TQXSoed::TipFree, 1000, 0));
        e->length = 1000;
        TQXSpr_SysPprofils_Spec line;
        line.mat = GetSprMatById(FrameMat);
        line.color = GetSprColorById(White);
        // Kind 1 takes its amount from the bar's length, so each line stands for 1 x 1000 mm. The
        // direction limit of 360 set below keeps the bar's direction from ruling the line out.
        line.vid_rsh = 1;
        line.kol = 1;
        line.koeff = 1;
        line.alp_max = 360;
        for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
            if (p.ID_SYS_STR == 1)
                p.spec = {line, line};
        // Fetched after the lines are stored, so that the bar's profile carries them too.
        e->sys_profil = GetSysProfil(izd->sys, 1);
        return e;
    }
};

TEST_F(SpecCalc, KindsWithoutACalculatorKeepNoRows)
{
    // Accessories, accessory anchors' kind number and kinds no object has.
    for (int vid : {5, 8, 42, -1}) {
        TCadObject object;
        object.vid = vid;
        object.izd = izd.get();
        // One row is put in beforehand: an empty list afterwards then proves that the calculation
        // cleared it, and not that there was nothing to clear.
        object.spec_detals = {TQXCadSpecDetals{}};
        EXPECT_EQ(engine.CalcCadObjectSpec(object), 0) << vid;
        EXPECT_TRUE(object.spec_detals.isEmpty()) << vid;
    }
}

TEST_F(SpecCalc, ACalculationReplacesTheRowsBefore)
{
    TQXElem *e = BarWithRows();
    EXPECT_EQ(engine.CalcCadObjectSpec(*e), 0);
    ASSERT_EQ(e->spec_detals.size(), 2);
    // Taken before the second run, which would leave four rows instead of two if it appended to
    // those already there.
    const QList<TQXCadSpecDetals> first = e->spec_detals;
    e->CalcSpec();
    EXPECT_EQ(e->spec_detals, first);
}

// A calculation may build its rows over those of the last one: whatever
// the lines become, the rows are those a calculation from nothing gives, and
// a copy of the old rows taken before stays as it was.
TEST_F(SpecCalc, EachCalculationsRowsAreItsOwnWhateverCameBefore)
{
    TQXElem *e = BarWithRows();
    const auto line = [](int id_mat, int id_color, int vid_rsh, double kol) {
        TQXSpr_SysPprofils_Spec l;
        l.mat = GetSprMatById(id_mat);
        l.color = GetSprColorById(id_color);
        l.vid_rsh = vid_rsh;
        l.kol = kol;
        l.koeff = 1;
        l.alp_max = 360;
        return l;
    };
    struct Step
    {
        QList<TQXSpr_SysPprofils_Spec> lines;
        QString profile;
        // Whether a copy of the previous rows stays alive during this step's calculation. QList
        // shares its storage between copies, so writing over the rows then has to detach first.
        bool copy_held;
    };
    // Neighbouring steps differ in the number of lines, their materials, colours or kinds, or the
    // profile's name, so rows built over old ones must have these values overwritten. The fourth
    // step has no lines and must leave no rows.
    const Step steps[] = {
        {{line(FrameMat, White, 1, 1), line(FrameMat, White, 1, 1)}, QStringLiteral("Рама"), false},
        {{line(Reinforce, Brown, 0, 3), line(FrameMat, White, 1, 2), line(Angle, White, 1, 1)}, QStringLiteral("Рама"),
         false},
        {{line(Angle, White, 1, 1), line(FrameMat, Oak, 1, 1)}, QStringLiteral("Импост"), false},
        {{}, QStringLiteral("Импост"), false},
        {{line(FrameMat, White, 1, 1), line(FrameMat, WhiteOak, 1, 1), line(Bead, White, 1, 1)}, QStringLiteral("Рама"),
         true},
        {{line(Bead, White, 1, 1)}, QStringLiteral("Рама"), false},
        {{line(Reinforce, White, 0, 2), line(FrameMat, White, 1, 1)}, QStringLiteral("Рама"), true},
    };
    const auto use = [&](const Step &step) {
        for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
            if (p.ID_SYS_STR == 1) {
                p.spec = step.lines;
                p.name = step.profile;
            }
        e->sys_profil = GetSysProfil(izd->sys, 1);
    };
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        const Step &step = steps[n];
        use(step);
        // With the list cleared there is nothing to build over, so this run gives the reference
        // result.
        e->spec_detals.clear();
        e->CalcSpec();
        const QList<TQXCadSpecDetals> fresh = e->spec_detals;
        ASSERT_EQ(fresh.size(), step.lines.size()) << n;

        // Brings back the previous step's rows, so that this step is calculated over them: for n =
        // 2, two rows over three. The first step has no predecessor and runs over its own rows.
        use(steps[n > 0 ? n - 1 : n]);
        e->CalcSpec();
        QList<TQXCadSpecDetals> held;
        // The vector has row objects of its own, so a write into storage shared with `held` would
        // show as a difference. For n = 6 the one bead row of the step before is held while two
        // rows are calculated.
        std::vector<TQXCadSpecDetals> held_values;
        if (step.copy_held) {
            held = e->spec_detals;
            held_values.assign(held.cbegin(), held.cend());
        }
        use(step);
        e->CalcSpec();
        EXPECT_EQ(e->spec_detals, fresh) << n;
        // Steps that hold no copy compare two empty ranges here, which count as equal.
        EXPECT_TRUE(std::equal(held.cbegin(), held.cend(), held_values.cbegin(), held_values.cend())) << n;
    }
}

// The texts are shared between rows, never left behind: each calculation
// shows the names and captions of its moment.
TEST_F(SpecCalc, RowTextsFollowTheNamesAndTheMessageTable)
{
    // The message table outlives the test. The destructor also runs when an ASSERT leaves the test
    // early, so later tests find the default caption again.
    struct Restore
    {
        ~Restore() { Messages::setText(MsgId::SpecUsedProfiles, Messages::defaultText(MsgId::SpecUsedProfiles)); }
    } restore;
    TQXElem *e = BarWithRows();
    const QString system = izd->sys.name;
    const QString profile = e->sys_profil->name;
    struct Step
    {
        QString system;
        QString profile;
        // A null caption leaves the message table as it is.
        QString caption;
        QString group;
        QString object;
    };
    // After the first step the system name, the profile name and the caption change one at a time,
    // and the last step turns all three back. A text kept from an earlier step would therefore
    // show in either direction.
    const Step steps[] = {
        {system, profile, {}, "ПС: " + system, "Используемые профили: " + profile},
        {QStringLiteral("Система 70"), profile, {}, QStringLiteral("ПС: Система 70"), "Используемые профили: " + profile},
        {QStringLiteral("Система 70"), QStringLiteral("Импост"), {}, QStringLiteral("ПС: Система 70"),
         QStringLiteral("Используемые профили: Импост")},
        {QStringLiteral("Система 70"), QStringLiteral("Импост"), QStringLiteral("Used profiles"),
         QStringLiteral("ПС: Система 70"), QStringLiteral("Used profiles: Импост")},
        {system, profile, QStringLiteral("Используемые профили"), "ПС: " + system, "Используемые профили: " + profile},
    };
    for (const Step &step : steps) {
        izd->sys.name = step.system;
        // The renaming touches the product's system alone. The bar's profile is not fetched again,
        // yet its rows must show the new name.
        for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
            if (p.ID_SYS_STR == 1)
                p.name = step.profile;
        if (!step.caption.isNull()) {
            ASSERT_TRUE(Messages::setText(MsgId::SpecUsedProfiles, step.caption));
        }
        e->CalcSpec();
        ASSERT_EQ(e->spec_detals.size(), 2) << step.object.toStdString();
        for (const TQXCadSpecDetals &row : e->spec_detals) {
            EXPECT_EQ(row.vid_name, step.group);
            EXPECT_EQ(row.obj_name, step.object);
        }
    }
}

// Material texts are kept for a few materials, never shown for another one
// or under an old caption.
TEST(SpecRowTexts, ArticleTextsFollowTheMaterialAndTheMessageTable)
{
    struct Restore
    {
        ~Restore() { Messages::setText(MsgId::SpecElement, Messages::defaultText(MsgId::SpecElement)); }
    } restore;
    // The second argument stands between caption and article, so it brings the opening bracket;
    // the call adds the closing one and the name.
    spec::ArticleText text(MsgId::SpecElement, QStringLiteral(": ("));
    // Article and name repeat with different periods and no id is set, so neither text alone tells
    // materials apart: 1 and 11 are both A1 but have names 1 and 4, while 1 and 8 share a name
    // under A1 and A8.
    const auto mat = [](int i) {
        TQXSpr_Mat m;
        m.art = QStringLiteral("A%1").arg(i % 10);
        m.name = QStringLiteral("Материал %1").arg(i % 7);
        return m;
    };
    // More materials than are kept, each met again after others.
    for (int i = 0; i < 40; ++i) {
        // Steps of 3 modulo 23 pass through 23 different materials before the first one returns at
        // i = 23.
        const TQXSpr_Mat m = mat(i * 3 % 23);
        EXPECT_EQ(text(m), "Элемент: (" + m.art + ") " + m.name) << i;
    }
    TQXSpr_Mat renamed = mat(1);
    renamed.name = QStringLiteral("Стекло 4М1");
    EXPECT_EQ(text(renamed), QStringLiteral("Элемент: (A1) Стекло 4М1"));
    // The material stays the same for the next call, so a text remembered for it must give way to
    // the new caption.
    ASSERT_TRUE(Messages::setText(MsgId::SpecElement, QStringLiteral("Element")));
    EXPECT_EQ(text(renamed), QStringLiteral("Element: (A1) Стекло 4М1"));
}

// Names met again after others, more of them than are kept, one renamed
// after the other, a null and an empty name, and a new caption.
TEST(SpecRowTexts, RowTextsFollowTheNameAndTheMessageTable)
{
    struct Restore
    {
        ~Restore() { Messages::setText(MsgId::Joint, Messages::defaultText(MsgId::Joint)); }
    } restore;
    spec::RowText text(MsgId::Joint, QStringLiteral(": "));
    for (int i = 0; i < 40; ++i) {
        // Eleven names come round in turn: name 1 is first met at i = 4, as 12 % 11 = 1, and name
        // 0 returns at i = 11.
        const QString name = QStringLiteral("Узел %1").arg(i * 3 % 11);
        EXPECT_EQ(text(name), "Соединение: " + name) << i;
    }
    EXPECT_EQ(text(QString()), QStringLiteral("Соединение: "));
    EXPECT_EQ(text(QStringLiteral("")), QStringLiteral("Соединение: "));
    EXPECT_EQ(text(QStringLiteral("Узел 1")), QStringLiteral("Соединение: Узел 1"));
    ASSERT_TRUE(Messages::setText(MsgId::Joint, QStringLiteral("Joint")));
    EXPECT_EQ(text(QStringLiteral("Узел 1")), QStringLiteral("Joint: Узел 1"));
}

TEST_F(SpecCalc, PricesComeFromTheCacheNotTheLinesCopy)
{
    TQXElem *e = BarWithRows();
    // The prices are emptied before the profile is fetched again, so the 900 and 1350 expected
    // below cannot come from the lines.
    for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
        for (TQXSpr_SysPprofils_Spec &line : p.spec)
            line.mat.prices.clear();
    e->sys_profil = GetSysProfil(izd->sys, 1);
    e->CalcSpec();
    ASSERT_EQ(e->spec_detals.size(), 2);
    EXPECT_EQ(e->spec_detals[0].zena_seb, 900);
    EXPECT_EQ(e->spec_detals[0].zena_exp, 1350);
    EXPECT_EQ(e->spec_detals[0].color.name, QStringLiteral("белый"));
    // Two rows of 1000 mm at 1350 make 2700000: the length enters the sum in millimetres,
    // undivided.
    EXPECT_EQ(SpecDetalsPrice(e->spec_detals), 2 * 1000 * 1350);
}

// Rows of one material hold one record of it between them. A material read
// anew under the same id comes into the rows with its new values, and a copy
// of the rows taken before keeps the old ones.
TEST_F(SpecCalc, RowsOfOneMaterialHoldOneRecordThatFollowsTheMaterial)
{
    TQXElem *e = BarWithRows();
    e->CalcSpec();
    ASSERT_EQ(e->spec_detals.size(), 2);
    const TQXSpr_Mat frame = GetSprMatById(FrameMat);
    // Addresses are compared, not values: two separate but equal records would fail here.
    EXPECT_EQ(&e->spec_detals[0].mat.get(), &e->spec_detals[1].mat.get());
    EXPECT_EQ(*e->spec_detals[0].mat, frame);
    const QList<TQXCadSpecDetals> before = e->spec_detals;

    // The id stays while name and mass change, so a record found again by id alone would bring the
    // old values back.
    TQXSpr_Mat changed = frame;
    changed.name = QStringLiteral("Рама 60 новая");
    changed.massa = frame.massa + 1;
    for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
        for (TQXSpr_SysPprofils_Spec &line : p.spec)
            line.mat = changed;
    e->sys_profil = GetSysProfil(izd->sys, 1);
    e->CalcSpec();
    ASSERT_EQ(e->spec_detals.size(), 2);
    EXPECT_EQ(&e->spec_detals[0].mat.get(), &e->spec_detals[1].mat.get());
    for (const TQXCadSpecDetals &row : e->spec_detals)
        EXPECT_EQ(*row.mat, changed);
    EXPECT_EQ(SpecDetalsWeight(e->spec_detals), 2 * 1000 * changed.massa);
    for (const TQXCadSpecDetals &row : before)
        EXPECT_EQ(*row.mat, frame);
}

TEST_F(SpecCalc, AColourWithoutPriceCountsWithNoPrice)
{
    TQXCadSpecDetals row;
    row.mat = GetSprMatById(Reinforce);
    // Reinforcement has no price in this colour, so the row takes colour id 0 and zero prices
    // instead of the colour asked for.
    spec::SetColorAndPrice(row, GetSprColorById(Oak));
    EXPECT_EQ(row.color.id_color, 0);
    EXPECT_EQ(row.color.name, QStringLiteral("не определен"));
    EXPECT_EQ(row.zena_seb, 0);
    EXPECT_EQ(row.zena_exp, 0);

    // A material the cache does not have is priced as none.
    row.mat.edit().id_mat = 999;
    // Apart from its id the row's record is unchanged, and White does have a price for
    // reinforcement, so the zero shows that the price is looked up by id.
    spec::SetColorAndPrice(row, GetSprColorById(White));
    EXPECT_EQ(row.color.id_color, 0);
    EXPECT_EQ(row.zena_exp, 0);
}

TEST_F(SpecCalc, CountsRoundHalvesToEven)
{
    // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2. A value too large for an int,
    // such as 1e12, gives 0.
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-1.5, -2}, {2.4999, 2}, {1e12, 0}};
    for (const auto &[value, count] : cases)
        EXPECT_EQ(spec::RoundCount(value), count) << value;
}

} // namespace
