/*
 * Drives the tabs of the profile-system window as a user would: a test opens the window, selects a
 * system in the tree, takes a tab with tab<Frame>() and works on its levels. Zag holds the
 * settings, Elem and Spec the elements and lines of the current setting, and Prim the conditions
 * of the current line, so a parent must be located before its children are touched. Dialog
 * handlers (NextModal) and message answers (boxes) have to be in place before the action that
 * needs them is triggered. Results are mostly read back with SQL rather than from the grid,
 * including after changes made at another workstation.
 */
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrameSprSysFurns.h"
#include "refbooks/FrameSprSysMont.h"
#include "refbooks/FrameSprSysPril.h"
#include "refbooks/FrameSprSysProfils.h"
#include "refbooks/FrameSprSysSoed.h"
#include "refbooks/FrameSprSysVst.h"
#include "refbooks/FrameSprSysZapoln.h"
#include "refbooks/FrmParams.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/SprSysFixture.h"

#include <QComboBox>
#include <QSplitter>

namespace {

using SprSysTabs = SprSysTest;

// A row stored through the level's book with these values (no dialog).
bool add(TSysLevel &level, const QVariantMap &values)
{
    // The callback takes the place of the edit dialog and returning true confirms it. Fields not
    // listed in values keep what the book prepared for a new row, which is how the tests observe
    // defaults. The result is false when the book refuses the row.
    return level.Book->Add([&](Dataset &row) {
        SetFields(row, values);
        return true;
    });
}

// Chooses the materials one after another in the materials book.
struct ChosenInBook
{
    ChosenInBook(TFrameSprSysSettings &tab, QList<std::pair<int, QString>> materials)
        : m_tab(tab), m_book(tab.ChooseMaterial)
    {
        // The list is captured by value because the lambda lives in the tab, beyond the
        // constructor's argument. It calls chosen once per material, as a user picking several in
        // one visit would.
        tab.ChooseMaterial = [materials](QWidget *, const TChosenMaterial &chosen) {
            for (const auto &[id, name] : materials)
                chosen(id, name);
        };
    }
    // Puts the real chooser back at the end of the scope, so the tab must still exist then.
    // Declare the object after the tab reference and inside a block if later steps need the real
    // book.
    ~ChosenInBook() { m_tab.ChooseMaterial = m_book; }
    TFrameSprSysSettings &m_tab;
    const TMaterialChooser m_book;
};

} // namespace

TEST_F(SprSysTabs, FillingSettingsAreNumberedPerSystemAndTheirLinesAcrossTheSystem)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    // Only the name is given, so the rest of the expected text is defaults: order 1, greatest
    // angle 360 and greatest radius 10000. The ids 1 and 2 follow the order of adding, not the
    // names.
    ASSERT_TRUE(add(z.Zag, {{"NAME", "Б"}}));
    ASSERT_TRUE(add(z.Zag, {{"NAME", "А"}}));
    EXPECT_EQ(scalar(QStringLiteral("select list(id_soed_zapoln || ':' || name || ':' || idx || ':' || ugol_max || ':' "
                                    "|| radius_max, ' ') from (select * from spr_rsh_zapoln_zag where id_sys = 2 "
                                    "order by id_soed_zapoln)")),
              QStringLiteral("1:Б:1:360:10000 2:А:1:360:10000"));

    // Lines come through the materials book, one per chosen material, each
    // through its dialog; one numbering for the system.
    {
        ChosenInBook chosen(z, {{901, "Подставочный"}, {601, "Уплотнитель"}});
        int dialogs = 0;
        // Counts only dialogs for new rows and confirms each of them. Two materials under two
        // settings make the expected four.
        z.Spec.Pane->Edit = [&](Dataset &, bool isNew) { return isNew && ++dialogs > 0; };
        ASSERT_TRUE(z.Zag.Book->Locate(1));
        z.Spec.Pane->AAdd->trigger();
        ASSERT_TRUE(z.Zag.Book->Locate(2));
        z.Spec.Pane->AAdd->trigger();
        EXPECT_EQ(dialogs, 4);
    }
    EXPECT_EQ(scalar(QStringLiteral("select list(id_soed_zapoln || '/' || id_str || '/' || id_mat || '/' || kol || '/' "
                                    "|| alp_max, ' ') from (select * from spr_rsh_zapoln_spec where id_sys = 2 order by id_str)")),
              QStringLiteral("1/1/901/1.000000000000000/360 1/2/601/1.000000000000000/360 "
                             "2/3/901/1.000000000000000/360 2/4/601/1.000000000000000/360"));

    // A line of setting 0 shows under every setting, first.
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (2, 0, 9, 601)"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    EXPECT_EQ(z.Spec.Book->List.rowCount(), 3);
    EXPECT_EQ(z.Spec.Book->List.value(0, QStringLiteral("ID_STR")), 9);

    // Changing a line keeps its keys.
    ASSERT_TRUE(z.Spec.Book->Locate(2));
    ASSERT_TRUE(z.Spec.Book->Modify([](Dataset &row) {
        row.setField(QStringLiteral("KOL"), 3.0);
        return true;
    }));
    // The line is looked up by system and number, and its setting is read back. A change that
    // renumbered the line or moved it to another setting would fail here.
    EXPECT_EQ(scalar(QStringLiteral("select id_soed_zapoln || '/' || kol from spr_rsh_zapoln_spec where id_sys = 2 and id_str = 2")),
              QStringLiteral("1/3.000000000000000"));
}

TEST_F(SprSysTabs, ConditionsAreNumberedPerLineAndGoWithTheirLines)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    ASSERT_TRUE(z.Spec.Book->Locate(1));
    // The line starts with exactly one condition, number 1, which the numbers below build on.
    ASSERT_EQ(z.Prim.Book->List.rowCount(), 1);
    // Another kind's condition of the same numbers does not count.
    exec(QStringLiteral("insert into spr_rsh_param_prim values (1, 2, 1, 1, 7, 1, 11)"));
    // The row just inserted has number 7 but kind 2. Counting it would make the new condition 8;
    // counting only kind 1 gives 1 + 1 = 2.
    ASSERT_TRUE(add(z.Prim, {{"ID_PARAM_NAME", 1}, {"ID_PARAM_VALUE", 12}}));
    EXPECT_EQ(scalar(QStringLiteral("select list(id_str || ':' || id_param_value) from spr_rsh_param_prim "
                                    "where id_sys = 1 and vid = 1 and id_obj_zag = 1 and id_obj_cnt = 1")),
              QStringLiteral("1:22,2:12"));
    // The row holds only the value's id, 12, while PARAM_VALUE is its readable text. Checking it
    // shows that the list looks up the name for a newly added row as well.
    EXPECT_EQ(z.Prim.Book->List.field(QStringLiteral("PARAM_VALUE")).toString().trimmed(), QStringLiteral("Правая"));

    // The condition dialog of this tab.
    bool shown = false;
    // The flag is set inside the handler, so it proves both that the dialog of this type opened
    // and that it had this title. Rejecting it leaves the conditions unchanged.
    NextModal<TFrmSprSysSelectParam_ImgCmb> answer([&](TFrmSprSysSelectParam_ImgCmb &d) {
        shown = d.windowTitle() == QStringLiteral("Применимость по параметру");
        d.reject();
    });
    z.Prim.Pane->AAdd->trigger();
    EXPECT_TRUE(shown);

    // Three lines with conditions, one question for all of them.
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 1, 20, 601)"));
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 1, 21, 601)"));
    exec(QStringLiteral("insert into spr_rsh_param_prim values (1, 1, 1, 20, 1, 1, 11)"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    QList<int> three;
    for (int r = 0; r < z.Spec.Book->List.rowCount(); ++r)
        if (QList<int>{1, 20, 21}.contains(z.Spec.Book->List.value(r, QStringLiteral("ID_STR")).toInt()))
            three << r;
    ASSERT_EQ(three.size(), 3);
    z.Spec.Book->List.setSelectedRows(three);
    // Answering No must leave the three lines in place. The same selection is deleted for real
    // afterwards.
    boxes.queueAnswer(MsgAnswer::No);
    z.Spec.Pane->ADel->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 1 and id_str in (1, 20, 21)")), 3);
    // Drops the first question from the record, so that the comparison below sees only what the
    // second attempt asked: one message for three lines.
    boxes.clear();
    z.Spec.Book->List.setSelectedRows(three);
    boxes.queueAnswer(MsgAnswer::Yes);
    z.Spec.Pane->ADel->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 1 and id_str in (1, 20, 21)")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 1 and id_obj_zag = 1")), 0);
    // Two rows of kind 2 remain: the one inserted above and one that the system already had. A
    // delete that matched only the numbers, without the kind, would have taken the inserted one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 2")), 2)
        << "another kind keeps its conditions";

    // With no line, adding a condition does nothing.
    exec(QStringLiteral("delete from spr_rsh_zapoln_spec where id_sys = 1"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Spec.Book->IsEmpty());
    bool asked = false;
    // The handler stands ready only to notice a dialog that should not come. A condition is keyed
    // by its line, so without a current line there is nothing to attach it to.
    NextModal<TFrmSprSysSelectParam_ImgCmb> none([&](TFrmSprSysSelectParam_ImgCmb &d) {
        asked = true;
        d.reject();
    });
    z.Prim.Pane->AAdd->trigger();
    EXPECT_FALSE(asked);
}

TEST_F(SprSysTabs, ADeletedSettingTakesItsElementsLinesAndConditions)
{
    // A line of setting 0 belongs to every setting of the system. It is inserted before the window
    // opens, so it is listed under setting 1 when that setting is deleted.
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 0, 30, 601)"));
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    z.Zag.Pane->ADel->trigger();
    // The setting, its elements and its lines share the key columns id_sys and id_soed_zapoln, so
    // one query text serves the three tables.
    for (const char *table : {"spr_rsh_zapoln_zag", "spr_rsh_zapoln_elem", "spr_rsh_zapoln_spec"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where id_sys = 1 and id_soed_zapoln = 1").arg(QLatin1String(table))), 0)
            << table;
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 1 and id_obj_zag = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 0")), 1)
        << "the lines of every setting stay";
    // The next setting of the highest number starts empty.
    ASSERT_TRUE(add(z.Zag, {{"NAME", "Новая"}}));
    // Elements are tied to a setting by number only. Rows left behind by a deleted setting would
    // turn up under a new one that received the same number.
    const int key = z.Zag.Book->CurrentKey().toInt();
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 1 and id_soed_zapoln = %1").arg(key)), 0);
}

// Another workstation deletes the system, the setting or the line while a
// setting, an element, a line or a condition is being added under it here:
// nothing is stored under the gone row, and the user is told.
TEST_F(SprSysTabs, NothingIsAddedUnderARowDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        // A pointer to member names the level without needing a frame, so the table of cases can
        // be built before the window is open. It is applied to the tab further down with
        // z.*c.level.
        TSysLevel TFrameSprSysSettings::*level;
        int setting;
        QVariantMap values;
        const char *deleteElsewhere;
        const char *stored;
    };
    // The order of the cases matters. Element and line each use up a setting of their own, 5 and
    // 6; the condition case deletes only a line and leaves setting 1 standing; the last case
    // deletes the whole system, after which no further case could run.
    const QList<Case> cases{
        {"element", &TFrameSprSysSettings::Elem, 5, {{"ID_MAT", 102}},
         "delete from spr_rsh_zapoln_zag where id_sys = 1 and id_soed_zapoln = 5",
         "select count(*) from spr_rsh_zapoln_elem where id_sys = 1 and id_soed_zapoln = 5"},
        {"line", &TFrameSprSysSettings::Spec, 6, {{"ID_MAT", 601}},
         "delete from spr_rsh_zapoln_zag where id_sys = 1 and id_soed_zapoln = 6",
         "select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 6"},
        {"condition", &TFrameSprSysSettings::Prim, 1, {{"ID_PARAM_NAME", 1}, {"ID_PARAM_VALUE", 12}},
         "delete from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 1 and id_str = 1",
         "select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 1 and id_obj_zag = 1 and id_obj_cnt = 1 "
         "and id_param_value = 12"},
        {"setting", &TFrameSprSysSettings::Zag, 1, {{"NAME", "Новая"}}, "delete from spr_pr_sys where id_sys = 1",
         "select count(*) from spr_rsh_zapoln_zag where id_sys = 1 and name = 'Новая'"},
    };
    // Settings 5 and 6 are stored before the window opens, so the tab has them in its list. They
    // have no elements or lines, so a count of zero later means that nothing was added.
    exec(QStringLiteral("insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln, idx, name) values (1, 5, 5, 'Пятая')"));
    exec(QStringLiteral("insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln, idx, name) values (1, 6, 6, 'Шестая')"));
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(z.Zag.Book->Locate(c.setting));
        // A condition hangs on a line, so the line must be current as well. The other levels need
        // only the setting.
        if (c.level == &TFrameSprSysSettings::Prim) {
            ASSERT_TRUE(z.Spec.Book->Locate(1));
        }
        boxes.clear();
        TSysLevel &level = z.*c.level;
        // Deleting inside the callback puts the loss between the start of the edit and the moment
        // the row is stored, as if it happened while the dialog was open. A check made only before
        // the dialog would miss it.
        EXPECT_FALSE(level.Book->Add([&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.deleteElsewhere));
            SetFields(row, c.values);
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 0);
    }
}

TEST_F(SprSysTabs, AFillingElementNeedsAMaterial)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    bool refused = false;
    // The handler accepts twice. The first time no material is chosen: the dialog must stay
    // visible with just that message. The second time material 102 is selected and the element is
    // stored.
    NextModal<TFrmESprSysZapolnElem> answer([&](TFrmESprSysZapolnElem &d) {
        d.accept();
        refused = d.isVisible() && boxes.texts() == QStringList{msg(MsgId::ChooseMaterial)};
        QComboBox *mat = ComboOf(d, QStringLiteral("ID_MAT"));
        mat->setCurrentIndex(mat->findData(102));
        d.accept();
    });
    z.Elem.Pane->AAdd->trigger();
    EXPECT_TRUE(refused);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 1 and id_soed_zapoln = 1 and id_mat = 102")), 1);
}

namespace {

// The values of the combo's items.
QVariantList values(const QComboBox *combo)
{
    // Collects the stored ids rather than the captions, so the expectations below do not depend on
    // the wording of the items.
    QVariantList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemData(i);
    return out;
}

// Opens `Dialog` on the level's row as the tab's "Изменить" (or "Добавить")
// does and lets `look` read it; nothing is stored.
template <typename Dialog>
void lookAtDialog(TSysLevel &level, bool isNew, const std::function<void(Dialog &)> &look)
{
    // The dialog type must be written out at the call, as lookAtDialog<TFrmEPrilMat>(...): the
    // compiler cannot deduce it from a lambda passed as std::function. The dialog is rejected
    // after look has run, so look may change editors freely.
    NextModal<Dialog> answer([&](Dialog &d) {
        look(d);
        d.reject();
    });
    (isNew ? level.Pane->AAdd : level.Pane->AMod)->trigger();
}

} // namespace

TEST_F(SprSysTabs, AdjacenciesAreNumberedAcrossSystemsWithTheirDialogs)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &p = tab<TFrameSprSysPril>(TFrmSprSys3::Pril);
    // The maximum is taken over the whole table, without a system, because that is how these
    // numbers are given out.
    const int highest = scalar(QStringLiteral("select max(id_pril) from spr_rsh_pril_zag")).toInt();
    ASSERT_TRUE(add(p.Zag, {{"NAME", "Новое"}}));
    EXPECT_EQ(scalar(QStringLiteral("select id_pril || '/' || vid || '/' || is_one_pl from spr_rsh_pril_zag where name = 'Новое'")),
              QStringLiteral("%1/1/T").arg(highest + 1));
    // Leaves a gap in another system. If highest were 3, the first new row got 4, this one gets 8
    // and the next must get 9; counting within system 1 alone would give 5.
    exec(QStringLiteral("insert into spr_rsh_pril_zag (id_sys, id_pril, name) values (2, %1, 'Чужое')").arg(highest + 5));
    ASSERT_TRUE(add(p.Zag, {{"NAME", "Ещё"}}));
    EXPECT_EQ(p.Zag.Book->CurrentKey(), highest + 6) << "one sequence over all systems";

    ASSERT_TRUE(p.Zag.Book->Locate(1));
    lookAtDialog<TFrmEPrilMat>(p.Elem, true, [](TFrmEPrilMat &d) {
        QComboBox *color = ComboOf(d, QStringLiteral("ID_COLOR"));
        EXPECT_GT(color->count(), 0);
        EXPECT_EQ(color->currentIndex(), 0) << "the first colour is chosen";
    });
    // The dialog below changes an existing line, so the adjacency must have one.
    ASSERT_FALSE(p.Spec.Book->IsEmpty());
    lookAtDialog<TFrmESprPril>(p.Spec, false, [](TFrmESprPril &d) {
        // Only the first six entries are compared: the special colours lead the list in this fixed
        // order, and what follows depends on the material.
        EXPECT_EQ(values(ComboOf(d, QStringLiteral("ID_COLOR"))).mid(0, 6), (QVariantList{-1, -2, -11, -12, -21, -22}));
    });
}

TEST_F(SprSysTabs, JointKindsFollowTheSystemAndTheirDialogsTheKind)
{
    const auto tips = [](const ComboItems &items) {
        QVariantList out;
        for (const ComboItem &i : items)
            out << i.value;
        return out;
    };
    // Without an argument the nine kinds are returned. Argument 1 leaves three, the number the
    // glazing-bar system's dialog shows below, and argument 0 gives everything but 15.
    EXPECT_EQ(tips(TFrameSprSysSoed::JointKinds()), (QVariantList{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(tips(TFrameSprSysSoed::JointKinds(1)), (QVariantList{10, 14, 15}));
    EXPECT_EQ(tips(TFrameSprSysSoed::JointKinds(0)), (QVariantList{10, 11, 12, 13, 14, 16, 17, 18}));

    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    auto &s = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    bool refused = false;
    // The first accept has no kind chosen and is refused with JointNoVariant. Setting kind 15 in
    // the same dialog lets the second accept through, so exactly one joint is stored.
    NextModal<TFrmESprSoed> answer([&](TFrmESprSoed &d) {
        EXPECT_TRUE(d.Editor(QStringLiteral("CNT_ELEM_MIN"))->isVisibleTo(&d)) << "glazing bars count elements";
        EXPECT_EQ(ComboOf(d, QStringLiteral("TIP"))->count(), 3);
        d.accept();
        refused = boxes.texts() == QStringList{msg(MsgId::JointNoVariant)};
        d.SetEditorValue(QStringLiteral("TIP"), 15);
        d.accept();
    });
    s.Zag.Pane->AAdd->trigger();
    EXPECT_TRUE(refused);
    EXPECT_EQ(scalar(QStringLiteral("select tip || '/' || idx || '/' || w_max || '/' || is_act from spr_rsh_soed_zag "
                                    "where id_sys = 2 and tip = 15")),
              QStringLiteral("15/2/1000/T"))
        << "one above the system's highest order";

    // An end joint keeps its elements "Артикул 1"; a stored line of a
    // vertical butt offers six special colours, a new one none.
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    // The reference s is still good after the other system was selected, because the window keeps
    // using the same tab and only reloads it.
    ASSERT_TRUE(s.Zag.Book->List.locate(QStringLiteral("TIP"), 10));
    lookAtDialog<TFrmESprSoedCnt>(s.Elem, true, [](TFrmESprSoedCnt &d) {
        EXPECT_FALSE(d.Editor(QStringLiteral("IDX_ART"))->isEnabled());
        EXPECT_EQ(d.EditorValue(QStringLiteral("IDX_ART")), 1);
    });
    ASSERT_TRUE(add(s.Zag, {{"TIP", 12}, {"NAME", "Стык"}}));
    // Gives the new joint a line, since the change dialog below needs an existing row. The joint
    // just added is the current one and so becomes its parent.
    ASSERT_TRUE(add(s.Spec, {{"ID_MAT", 601}, {"ID_COLOR", 0}, {"KOL", 1.0}}));
    lookAtDialog<TFrmESprSoedSpec>(s.Spec, false, [](TFrmESprSoedSpec &d) {
        EXPECT_EQ(values(ComboOf(d, QStringLiteral("ID_COLOR"))).mid(0, 6), (QVariantList{-1, -2, -11, -12, -21, -22}));
    });
    // The special colours depend on the kind of joint: an end joint (10) has three, in this order,
    // and kind 11 has none.
    EXPECT_EQ(TFrameSprSysSoed::SpecialColors(10), (QList<int>{-1, -21, -11}));
    EXPECT_TRUE(TFrameSprSysSoed::SpecialColors(11).isEmpty());
    {
        ChosenInBook chosen(s, {{601, "Соединитель"}});
        lookAtDialog<TFrmESprSoedSpec>(s.Spec, true, [](TFrmESprSoedSpec &d) {
            EXPECT_FALSE(values(ComboOf(d, QStringLiteral("ID_COLOR"))).contains(-1));
        });
    }
}

TEST_F(SprSysTabs, InsertsStartNamedWithOneRowAtATimeAndKeepTheirNumbers)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &v = tab<TFrameSprSysVst>(TFrmSprSys3::Vst);
    // Only one insert can be selected at a time, and the tab is no source for dragging, unlike the
    // fillings tab, whose entries are dropped on other systems.
    EXPECT_EQ(v.Zag.Pane->Grd->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(v.DragSource());
    // Stores a row with no values at all, so the name and the order number 1 come from the book's
    // defaults.
    ASSERT_TRUE(add(v.Zag, {}));
    const int first = v.Zag.Book->CurrentKey().toInt();
    EXPECT_EQ(scalar(QStringLiteral("select name || '/' || id_por from spr_pr_sys_vst_zag where id_sys = 1 and id_vst = %1").arg(first)),
              QStringLiteral("Новая вставка/1"));
    {
        ChosenInBook chosen(v, {{901, "Подставочный профиль"}});
        lookAtDialog<TFrmESysVstSpec>(v.Spec, true, [](TFrmESysVstSpec &d) {
            // The three special colours of an insert line come first in the list; the remaining
            // entries are not checked.
            EXPECT_EQ(values(ComboOf(d, QStringLiteral("ID_COLOR"))).mid(0, 3), (QVariantList{-41, -42, -43}));
            EXPECT_EQ(d.EditorValue(QStringLiteral("KOL")), 1) << "a line starts with a quantity";
        });
    }
    // A deleted insert's number is not given again: products keep it.
    boxes.queueAnswer(MsgAnswer::Yes);
    v.Zag.Pane->ADel->trigger();
    ASSERT_TRUE(add(v.Zag, {}));
    // If first were 4, the next insert must be 5 even though 4 is free again. Taking the highest
    // remaining number plus one could hand out 4, and whatever refers to the deleted insert would
    // then point at the new one.
    EXPECT_EQ(v.Zag.Book->CurrentKey().toInt(), first + 1);
}

TEST_F(SprSysTabs, ProfileEntriesComeFromTheMaterialsBookNamedAfterTheirMaterial)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    auto &p = tab<TFrameSprSysProfils>(TFrmSprSys3::Profils);
    // Taken over every system's entries: the new rows of system 2 continue from there, in the
    // order in which the materials were chosen.
    const int highest = scalar(QStringLiteral("select max(id_sys_str) from spr_pr_sys_profils")).toInt();
    {
        ChosenInBook chosen(p, {{101, "Рама 60"}, {102, "Створка 60"}, {401, "Армирование"}});
        // Confirms each dialog without touching the row, so the names found below can come only
        // from the chosen materials.
        p.Zag.Pane->Edit = [](Dataset &, bool) { return true; };
        p.Zag.Pane->AAdd->trigger();
    }
    EXPECT_EQ(scalar(QStringLiteral("select list(id_sys_str || ':' || id_mat || ':' || name, ' ') from "
                                    "(select * from spr_pr_sys_profils where id_sys = 2 order by id_sys_str)")),
              QStringLiteral("%1:101:Рама 60 %2:102:Створка 60 %3:401:Армирование").arg(highest + 1).arg(highest + 2).arg(highest + 3));
    ASSERT_TRUE(p.Zag.Book->List.locate(QStringLiteral("ID_MAT"), 101));
    lookAtDialog<TFrmESprSysProfSpec>(p.Spec, true, [](TFrmESprSysProfSpec &d) {
        // The entry's material 101 has the colours 1 to 4 priced.
        EXPECT_EQ(values(ComboOf(d, QStringLiteral("ID_COLOR_PROF"))).first(), 0);
        EXPECT_TRUE(values(ComboOf(d, QStringLiteral("ID_COLOR_PROF"))).contains(1));
        // The colour list belongs to the line's material, so the material is set before the list
        // is read.
        d.SetEditorValue(QStringLiteral("ID_MAT"), 601);
        QVariantList special = values(ComboOf(d, QStringLiteral("ID_COLOR"))).mid(0, 6);
        // Sorted as numbers because only the set of six special colours matters here, not their
        // order in the list.
        std::sort(special.begin(), special.end(), [](const QVariant &a, const QVariant &b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(special, (QVariantList{-43, -42, -41, -32, -31, -30}));
    });
}

TEST_F(SprSysTabs, InstallationConditionsCountEveryKindAndTheApplicabilityListStartsEmpty)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &m = tab<TFrameSprSysMont>(TFrmSprSys3::Mont);
    ASSERT_TRUE(m.Zag.Book->Locate(1));
    ASSERT_TRUE(m.Spec.Book->Locate(1));
    // Kind 1's condition of the same numbers counts here.
    exec(QStringLiteral("insert into spr_rsh_param_prim values (1, 1, 1, 1, 5, 1, 11)"));
    ASSERT_TRUE(add(m.Prim, {{"ID_PARAM_NAME", 2}, {"ID_PARAM_VALUE", 22}}));
    EXPECT_EQ(m.Prim.Book->CurrentKey(), 6);
    // Entry 0 of PRIM_ID_MAT comes first, so a new line starts without an applicability material.
    // The other values checked are the defaults: quantity 1, angles up to 360 and VID_RSH 0.
    lookAtDialog<TFrmESprSysMontSpec>(m.Spec, true, [](TFrmESprSysMontSpec &d) {
        QComboBox *prim = ComboOf(d, QStringLiteral("PRIM_ID_MAT"));
        EXPECT_EQ(prim->itemData(0), 0);
        EXPECT_EQ(d.EditorValue(QStringLiteral("KOL")), 1);
        EXPECT_EQ(d.EditorValue(QStringLiteral("ALP_MAX")), 360);
        EXPECT_EQ(d.EditorValue(QStringLiteral("VID_RSH")), 0);
    });
}

TEST_F(SprSysTabs, AFittingsPairOrAParameterIsOnceInASystem)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &f = tab<TFrameSprSysFurns>(TFrmSprSys3::Furn);
    const int rows = f.Book->List.rowCount();
    // The fittings tab has a single list instead of levels. Wrapping its book and pane in a
    // TSysLevel lets the add helper work on it.
    TSysLevel list{f.Book, f.Pane};
    // The system already offers variant 1 of type 1, so the book refuses the pair and the row
    // count stays as it was.
    EXPECT_FALSE(add(list, {{"ID_TIP_FURN", 1}, {"ID_VAR", 1}}));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SystemFittingsKitAddError)});
    EXPECT_EQ(f.Book->List.rowCount(), rows);
    boxes.clear();
    // Two accepts, two different refusals: first the type is missing, then, with type 1 set, the
    // kit is. Both messages stay on record in that order, since nothing is cleared between them.
    NextModal<TFrmESysFurn> answer([&](TFrmESysFurn &d) {
        d.accept();
        d.SetEditorValue(QStringLiteral("ID_TIP_FURN"), 1);
        d.accept();
        EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::SystemFittingsNoType), msg(MsgId::SystemFittingsNoKit)}));
        d.reject();
    });
    f.Pane->AAdd->trigger();

    auto &p = tab<TFrameSprSysParams>(TFrmSprSys3::Params);
    boxes.clear();
    // Parameter 2 is set in the system: adding it is refused, changing the
    // other row into it is not.
    NextModal<TFrmParams> pick([&](TFrmParams &d) {
        ASSERT_TRUE(d.Book->Locate(2));
        d.ASelect->trigger();
        EXPECT_TRUE(d.isVisible()) << "the chooser stays open";
        d.reject();
    });
    p.Pane->AAdd->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ParamsExists)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_pr_sys_params where id_sys = 1 and id_param_name = 2")), 1);
    ASSERT_TRUE(p.Book->List.locate(QStringLiteral("ID_PARAM_NAME"), 3));
    // Duplicates are checked only when adding. Turning the row of parameter 3 into parameter 2 is
    // accepted, so the system then holds parameter 2 twice, which the count of 2 confirms.
    ASSERT_TRUE(p.Book->Modify([](Dataset &row) {
        SetFields(row, {{"ID_PARAM_NAME", 2}, {"ID_PARAM_VALUE", 21}});
        return true;
    }));
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_pr_sys_params where id_sys = 1 and id_param_name = 2")), 2);
}

TEST_F(SprSysTabs, DroppedEntriesAreCopiedAllOrNothing)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    const int before = z.Zag.Book->List.rowCount();
    // Row positions, not setting numbers: the first two settings in the list are dragged.
    z.Zag.Book->List.setSelectedRows({0, 1});
    m_window->DropOnNode(node(QStringLiteral("Система 60")));
    EXPECT_EQ(z.Zag.Book->List.rowCount(), before + 2) << "onto the system shown, shown at once";

    // A copy failing half-way leaves nothing.
    const auto copy = z.CopyRow;
    int copies = 0;
    // Runs the real copy first and throws only after the second row is written. Two complete
    // settings then have to be undone, with their elements, and not just a half-written one.
    z.CopyRow = [&](fb::Transaction &tr, int idSys, const QVariantMap &row) {
        copy(tr, idSys, row);
        if (++copies == 2)
            throw std::runtime_error("disk full");
    };
    z.Zag.Book->List.setSelectedRows({0, 1});
    m_window->DropOnNode(node(QStringLiteral("Раскладка 18")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_zag where id_sys = 2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 2")), 0);
    // Puts the real copy back, so that the zero counted after the next two drops is due to the
    // missing right and the group, not to the simulated failure.
    z.CopyRow = copy;

    // Without right 2 nothing is dropped; groups take nothing.
    m_data.Rights[Right::TechBooksEdit] = false;
    m_window->DropOnNode(node(QStringLiteral("Раскладка 18")));
    m_data.Rights[Right::TechBooksEdit] = true;
    m_window->DropOnNode(node(QStringLiteral("ПВХ системы")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_zag where id_sys = 2")), 0);

    // Fittings go only to another system.
    auto &f = tab<TFrameSprSysFurns>(TFrmSprSys3::Furn);
    const int furns = f.Book->List.rowCount();
    f.Book->List.setSelectedRows({0});
    // A fittings entry may occur only once in a system, so dropping it on its own system changes
    // nothing, whereas a filling setting is duplicated there.
    m_window->DropOnNode(node(QStringLiteral("Система 60")));
    EXPECT_EQ(f.Book->List.rowCount(), furns);
    exec(QStringLiteral("insert into spr_pr_sys (id_sys, id_group, name, vid) values (3, 1, 'Третья', 0)"));
    // The new system exists only in the database until the tree is read again. The source system
    // is then selected anew, as the dragged rows come from the tab shown for it.
    m_window->LoadTree();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    f.Book->List.setSelectedRows({0});
    m_window->DropOnNode(node(QStringLiteral("Третья")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_sys_furns where id_sys = 3")), 1);
}

// Another workstation deletes the system the entries are dropped on: nothing
// is copied under the gone system, and the user is told.
TEST_F(SprSysTabs, EntriesAreNotCopiedOntoASystemDeletedElsewhere)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    z.Zag.Book->List.setSelectedRows({0, 1});
    // The tree is not reloaded, so the node of the deleted system is still there to be dropped on.
    // Only a check made at the time of copying can notice the loss.
    otherWorkstation(QStringLiteral("delete from spr_pr_sys where id_sys = 2"));
    boxes.clear();
    m_window->DropOnNode(node(QStringLiteral("Раскладка 18")));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_zag where id_sys = 2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 2")), 0);
}

TEST_F(SprSysTabs, TheUpperPaneKeepsItsHeightFromTabToTab)
{
    open();
    m_window->resize(1200, 800);
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    z.Splitter->setSizes({123, 400});
    // Reads the height back instead of expecting 123, because a splitter fits the requested sizes
    // to the space it has.
    const int height = z.UpperPaneHeight();
    auto &s = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    EXPECT_EQ(s.UpperPaneHeight(), height);
    // Shows a tab that has no upper pane. If the height were carried only from one tab to the
    // next, it would be lost here.
    tab<TFrameSprSysFurns>(TFrmSprSys3::Furn);
    auto &p = tab<TFrameSprSysPril>(TFrmSprSys3::Pril);
    EXPECT_EQ(p.UpperPaneHeight(), height) << "through a tab without an upper pane";
}

TEST_F(SprSysTabs, LinesComeFromTheMaterialsBookWhichStaysOpenForMore)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &s = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    ASSERT_TRUE(s.Zag.Book->Locate(1));
    const int before = s.Spec.Book->List.rowCount();
    int dialogs = 0;
    // Confirms only new rows that start with quantity 1. A wrong default would cancel the line and
    // show up as a missing row in the last check.
    s.Spec.Pane->Edit = [&](Dataset &row, bool isNew) {
        ++dialogs;
        return isNew && row.field(QStringLiteral("KOL")).toDouble() == 1;
    };
    bool chosen = false;
    // Both materials are picked during one visit to the book. Should one not be found, the handler
    // closes the book and chosen stays false, so the test fails instead of hanging in the dialog.
    NextModal<TFrmSprMat> book([&](TFrmSprMat &b) {
        for (int material : {601, 902}) {
            if (!b.Book->List.locate(QStringLiteral("ID_MAT"), material))
                return b.reject();
            b.ASelect->trigger();
        }
        chosen = b.isVisible();
        b.reject();
    });
    s.Spec.Pane->AAdd->trigger();
    EXPECT_TRUE(chosen) << "the book stays open after a choice";
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(s.Spec.Book->List.rowCount(), before + 2);
}

TEST_F(SprSysTabs, CopiedLinesArePastedUnderEverySelectedHeaderOfAnotherSystem)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &s = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    // Nothing has been copied yet, so pasting is disabled. It becomes enabled with the copy and
    // must stay so when another system or tab is shown.
    EXPECT_FALSE(s.ASpecPaste->isEnabled());
    // Joint 2's line has a condition.
    ASSERT_TRUE(s.Zag.Book->Locate(2));
    const int lines = s.Spec.Book->List.rowCount();
    ASSERT_GT(lines, 0);
    QList<int> all;
    for (int r = 0; r < lines; ++r)
        all << r;
    s.Spec.Book->List.setSelectedRows(all);
    s.ASpecCopy->trigger();
    EXPECT_TRUE(s.ASpecPaste->isEnabled());

    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    EXPECT_TRUE(s.ASpecPaste->isEnabled()) << "the buffer outlives the system";
    // A second joint is needed to show that one paste serves several headers. Rows 0 and 1 are
    // then the two joints of system 2.
    ASSERT_TRUE(add(s.Zag, {{"TIP", 14}, {"NAME", "Второе"}}));
    s.Zag.Book->List.setSelectedRows({0, 1});
    s.ASpecPaste->trigger();
    // System 2 had no joint lines before, so the total is the copied lines once per header. The
    // one condition is doubled in the same way, giving 2.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_soed_spec where id_sys = 2")), 2 * lines);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 2 and vid = 3")), 2)
        << "with their conditions";
    EXPECT_TRUE(tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln).ASpecPaste->isEnabled())
        << "every tab of the window pastes from its buffer";

    // One of the selected joints deleted at another workstation: none of them
    // gets the lines.
    auto &joints = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    // The id is read while the list still shows the joint. Afterwards the list is left stale on
    // purpose, so row 1 can be selected although it no longer exists in the database.
    const int second = joints.Zag.Book->List.value(1, QStringLiteral("ID_SOED")).toInt();
    otherWorkstation(QStringLiteral("delete from spr_rsh_soed_zag where id_sys = 2 and id_soed = %1").arg(second));
    joints.Zag.Book->List.setSelectedRows({0, 1});
    boxes.clear();
    joints.ASpecPaste->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // The count is unchanged, so the first joint, which still exists, got nothing either. The
    // headers of one paste succeed or fail together.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_soed_spec where id_sys = 2")), 2 * lines);
}

// Another workstation deletes the value while a system parameter is being
// set to it: the system keeps what it had and the user is told.
TEST_F(SprSysTabs, NoSystemParameterNamesAValueDeletedElsewhere)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &p = tab<TFrameSprSysParams>(TFrmSprSys3::Params);
    // Reads the table itself rather than the tab's list, which might still show the rejected edit.
    const auto stored = [this] {
        return column(QStringLiteral("select id_param_name || ':' || id_param_value from spr_pr_sys_params "
                                     "where id_sys = 1 order by id_str"));
    };
    const QVariantList before = stored();
    ASSERT_TRUE(p.Book->List.locate(QStringLiteral("ID_PARAM_NAME"), 2));
    boxes.clear();
    // Value 22 disappears while the row is being edited. The change must be refused as a whole,
    // leaving the row with its old value.
    EXPECT_FALSE(p.Book->Modify([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from rsh_param_value where id_param_value = 22"));
        SetFields(row, {{"ID_PARAM_NAME", 2}, {"ID_PARAM_VALUE", 22}});
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(stored(), before);

    boxes.clear();
    // The same for adding, this time with the parameter gone along with its values. The values are
    // deleted before the parameter they belong to.
    EXPECT_FALSE(p.Book->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("execute block as begin delete from rsh_param_value where id_param_name = 1; "
                                        "delete from rsh_param_name where id_param_name = 1; end"));
        SetFields(row, {{"ID_PARAM_NAME", 1}, {"ID_PARAM_VALUE", 11}});
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(stored(), before);
}

// Another workstation deletes the material or colour while a filling
// setting's element or line is being stored with it: no row names the gone
// one, and the user is told.
TEST_F(SprSysTabs, NoRowNamesAMaterialOrColourDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        TSysLevel TFrameSprSysSettings::*level;
        QVariantMap values;
        const char *elsewhere;
        const char *stored;
    };
    // Each case removes something different and none removes material 601, which the two line
    // cases both need. They can therefore share one window and one setting.
    const QList<Case> cases{
        {"element, material gone", &TFrameSprSysSettings::Elem, {{"ID_MAT", 801}, {"ID_COLOR", 0}},
         "delete from spr_mat where id_mat = 801", "select count(*) from spr_rsh_zapoln_elem where id_mat = 801"},
        {"line, colour gone", &TFrameSprSysSettings::Spec, {{"ID_MAT", 601}, {"ID_COLOR", 3}},
         "delete from spr_color where id_color = 3", "select count(*) from spr_rsh_zapoln_spec where id_color = 3"},
        {"line, profile material gone", &TFrameSprSysSettings::Spec, {{"ID_MAT", 601}, {"ID_COLOR", 0}, {"ID_MAT_PROF", 701}},
         "delete from spr_mat where id_mat = 701", "select count(*) from spr_rsh_zapoln_spec where id_mat_prof = 701"},
    };
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(z.Zag.Book->Locate(1));
        boxes.clear();
        TSysLevel &level = z.*c.level;
        // The setting still exists here, unlike in the test of deleted parents. What is missing is
        // a row that the new one refers to, and the user gets the same message.
        EXPECT_FALSE(level.Book->Add([&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            SetFields(row, c.values);
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // Counted over the whole table, not just setting 1. The deleted id must therefore not be
        // used by rows already present, which matters when choosing ids for a new case.
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 0);
    }
}

// Another workstation deletes the fittings variant while it is being added
// to the system or a system's entry is being changed to it: the system
// offers no gone variant, and the user is told.
TEST_F(SprSysTabs, NoSystemOffersAFittingsVariantDeletedElsewhere)
{
    // Variant 1 of type 2 is created here because the test has to delete it, and the system must
    // not offer it beforehand.
    exec(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (2, 'Раздвижная')"));
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (2, 1, 'Двойная', 4)"));
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &f = tab<TFrameSprSysFurns>(TFrmSprSys3::Furn);
    const auto offered = [this] {
        return column(QStringLiteral("select id_tip_furn || '/' || id_var from spr_sys_furns where id_sys = 1 order by 1"));
    };
    const QVariantList before = offered();
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "added" : "changed");
        // The previous pass deleted the variant, so it is put back. Otherwise the second pass
        // would start with it already missing and would not test a loss during the edit.
        exec(QStringLiteral("update or insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) "
                            "values (2, 1, 'Двойная', 4) matching (id_tip_furn, id_var)"));
        // Only the changing pass needs a current row. Refusing the change must leave this entry at
        // type 1.
        ASSERT_TRUE(f.Book->List.locate(QStringLiteral("ID_TIP_FURN"), 1));
        boxes.clear();
        auto edit = [this](Dataset &row) {
            otherWorkstation(QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = 2 and id_var = 1"));
            SetFields(row, {{"ID_TIP_FURN", 2}, {"ID_VAR", 1}});
            return true;
        };
        // The loop variable add hides the helper function of the same name, so the book's methods
        // are called directly. One callback serves both, as the loss is the same for adding and
        // changing.
        EXPECT_FALSE(add ? f.Book->Add(edit) : f.Book->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(offered(), before);
    }
}
