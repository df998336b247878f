#include "PropDialogsFixture.h"

#include "editor/FrmEDocAccCnt.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

using namespace propdlg;

namespace {

// Which dialog opens for what is selected, and what opens for the joint of
// two selected objects.
using PropDialogsOpenTest = PropDialogsTest;

TEST_F(PropDialogsOpenTest, SelectPropertyOpensTheDialogOfTheSelection)
{
    bool sizes_hidden = false;
    QString info;
    answer = [&](QDialog &d) {
        if (auto *z = qobject_cast<TFrmEPropZapoln *>(&d))
            sizes_hidden = z->LGab->isHidden();
        if (auto *e = qobject_cast<TFrmElemArc *>(&d))
            info = e->LInfo->text();
        return 2;
    };

    // One filling: the group dialog, without its sizes.
    Select({fixed_glass});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmEPropZapoln"});
    EXPECT_TRUE(sizes_hidden);

    // The same filling by a double click: the single dialog with its sizes.
    opened.clear();
    ctl.DblClick();
    ctl.Release(ctl.FDownX, ctl.FDownY);
    EXPECT_EQ(opened, QStringList{"FrmEPropZapoln"});
    EXPECT_FALSE(sizes_hidden);

    // Two elements: the element dialog of the first selected one.
    opened.clear();
    Select({frame[2], frame[0]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmElemArc"});
    EXPECT_EQ(info, QStringLiteral("Свойства элемента № %1").arg(frame[2]));

    // One element goes the double-click road to the same dialog.
    opened.clear();
    Select({impost});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmElemArc"});
    EXPECT_EQ(info, QStringLiteral("Свойства элемента № %1").arg(impost));
    EXPECT_FALSE(ctl.FDblClickPending);
}

TEST_F(PropDialogsOpenTest, MixedOrEmptySelectionOpensNothing)
{
    int repaints = 0;
    ctl.repaint = [&] { ++repaints; };
    const int snapshots = ctl.undo.Count();

    Select({});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(repaints, 0);

    // An element and a joint: nothing opens, the product is still
    // recalculated and redrawn.
    Select({frame[0], ctl.FIzd->konturs.front()->soeds.front()->id});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_GE(repaints, 1);
    EXPECT_FALSE(ctl.FDblClickPending);
    EXPECT_EQ(ctl.undo.Count(), snapshots);
}

TEST_F(PropDialogsOpenTest, JointOfTwoSelectedObjects)
{
    QString label;
    QStringList vars;
    answer = [&](QDialog &d) {
        auto &s = dynamic_cast<TFrmPropSoed &>(d);
        label = s.Label1->text();
        vars.clear();
        for (int i = 0; i < s.CmbVar->count(); ++i)
            vars << s.CmbVar->itemText(i);
        return 2;
    };
    const int pril = [&] {
        for (const auto &s : ctl.FIzd->soeds)
            if (s->elem1 && s->elem1->id == sash[0])
                return s->id;
        return 0;
    }();
    struct Case
    {
        QList<int> selection;
        QString message; // empty: a dialog opens
        QStringList vars;
        QString label;
    };
    const QList<Case> cases = {
        {{frame[0]}, "Выделите 2 элемента", {}, {}},
        {{frame[0], frame[1], frame[2]}, "Выделите 2 элемента", {}, {}},
        {{sash_glass, fixed_glass}, "Соединение не найдено", {}, {}},
        {{frame[0], frame[1]}, {}, {"Сварка рамы"}, "Координаты"},
        // The sill's anchor at the impost's foot joins the same two bars; the
        // T joint still opens.
        {{impost, frame[0]}, {}, {"Импост в раму"}, "Координаты"},
        {{frame[3], fixed_glass}, {}, {"Стеклопакет 24 со штапиком"}, "Координаты"},
        // A sash bar and the frame bar it lies on: the product-level joint.
        {{sash[0], frame[0]}, {}, {"Створка в раму и импост"}, QStringLiteral("Координаты соединения № %1").arg(pril)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars.join(u',').toStdString() + c.message.toStdString());
        MsgRecorder boxes;
        opened.clear();
        Select(c.selection);
        APropSoedExecute(ctl, dialogs);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u';').toStdString();
            EXPECT_EQ(opened, QStringList{"FrmPropSoed"});
            EXPECT_EQ(vars, c.vars);
            EXPECT_EQ(label, c.label);
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{c.message});
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

// The editor window answers "Свойства", "Свойства соединения" and a double
// click in its product tree with these dialogs.
TEST_F(PropDialogsOpenTest, TheEditorWindowOpensThem)
{
    TFrmEDocAccCnt w{ctl.engine};
    w.SetDocument(ctl.FDoc);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Izd() != nullptr; }, 5000));
    auto *installed = dynamic_cast<TEditorPropDialogs *>(w.ctl.dialogs);
    ASSERT_TRUE(installed);
    installed->run = dialogs.run;

    TCadObject *glass = w.Izd()->FindObjectById(fixed_glass);
    glass->selected = true;
    // As a click would: the commands follow the selection.
    w.ARefreshAfterSelect->trigger();
    w.findChild<QAction *>(QStringLiteral("ASelectProperty"))->trigger();
    EXPECT_EQ(opened, QStringList{"FrmEPropZapoln"});
    w.TVH->itemDoubleClicked(w.TVH->topLevelItem(0), 0);
    EXPECT_EQ(opened, QStringList({"FrmEPropZapoln", "FrmEPropZapoln"}));
    w.Izd()->FindObjectById(frame[3])->selected = true;
    w.ARefreshAfterSelect->trigger();
    w.findChild<QAction *>(QStringLiteral("APropSoed"))->trigger();
    EXPECT_EQ(opened, QStringList({"FrmEPropZapoln", "FrmEPropZapoln", "FrmPropSoed"}));

    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    w.reject();
}

// The joint dialog.
using PropSoedDialogTest = PropDialogsTest;

TEST_F(PropSoedDialogTest, ShowsTheJointAndItsSettings)
{
    TQXKontur &k = *ctl.FIzd->konturs.front();
    TQXSoed *corner = k.soeds[1].get(); // (0, 0)
    TPropSoedEdit e(ctl);
    ASSERT_TRUE(e.Open(TPropSoedEdit::ModeSoed, corner->id));
    EXPECT_EQ(e.label1, "Координаты");
    EXPECT_EQ(e.x, "0");
    EXPECT_EQ(e.y, "0");
    EXPECT_EQ(e.length, "Длина соединения: 84.9");
    EXPECT_TRUE(e.show_angle);
    EXPECT_EQ(e.angle, "Угол соединения 90");
    EXPECT_EQ(Texts(e.vars), QStringList{"Сварка рамы=3"});
    EXPECT_EQ(e.var_index, 0);
    {
        // The Russian interface writes the length with its decimal comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        TPropSoedEdit russian(ctl);
        ASSERT_TRUE(russian.Open(TPropSoedEdit::ModeSoed, corner->id));
        EXPECT_EQ(russian.length, u"Длина соединения: 84,9");
    }

    // A T joint that forms a cross says so.
    TQXSoed *foot = nullptr;
    for (const auto &s : k.soeds)
        if (s->tip_soed == TQXSoed::TipT && !foot)
            foot = s.get();
    ASSERT_TRUE(foot);
    foot->cross = true;
    ASSERT_TRUE(e.Open(TPropSoedEdit::ModeSoed, foot->id));
    EXPECT_TRUE(e.length.endsWith(" крест")) << e.length.toStdString();

    // An element-filling joint has no angle.
    TQXSoed *glazing = nullptr;
    for (const auto &s : k.soeds)
        if (s->tip_soed == TQXSoed::TipZapoln && !glazing)
            glazing = s.get();
    ASSERT_TRUE(e.Open(TPropSoedEdit::ModeZapoln, glazing->id));
    EXPECT_FALSE(e.show_angle);
    EXPECT_EQ(Texts(e.vars), QStringList{"Стеклопакет 24 со штапиком=3"});
    EXPECT_EQ(e.var_index, 0);
}

TEST_F(PropSoedDialogTest, OkKeepsOrSetsTheSettingWithOneSnapshotCancelNone)
{
    const int id = ctl.FIzd->konturs.front()->soeds[0]->id;
    const int snapshots = ctl.undo.Count();
    dialogs.EditSoedProperties(ctl, id);
    EXPECT_EQ(opened, QStringList{"FrmPropSoed"});
    EXPECT_EQ(ctl.undo.Count(), snapshots);

    // A joint without a setting chosen in the dialog gets it whole.
    auto *s = As<TQXSoed>(id);
    s->SprRshSoedZag = {};
    answer = [](QDialog &d) {
        dynamic_cast<TFrmPropSoed &>(d).CmbVar->setCurrentIndex(0);
        return 1;
    };
    dialogs.EditSoedProperties(ctl, id);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    EXPECT_EQ(As<TQXSoed>(id)->SprRshSoedZag.id_soed, 3);
    EXPECT_EQ(As<TQXSoed>(id)->SprRshSoedZag.name, "Сварка рамы");

    // OK without touching the list keeps it.
    answer = [](QDialog &) { return 1; };
    dialogs.EditSoedProperties(ctl, id);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 2);
    EXPECT_EQ(As<TQXSoed>(id)->SprRshSoedZag.id_soed, 3);
}

TEST_F(PropSoedDialogTest, AdjacencyJointByDoubleClickUsesAdjacencySettingsAndSelectsItsBars)
{
    TQXSoed *pril = nullptr;
    for (const auto &s : ctl.FIzd->soeds)
        if (s->tip_soed == TQXSoed::TipKontur && s->elem1->id == sash[2])
            pril = s.get();
    ASSERT_TRUE(pril);
    const int id = pril->id;
    const int other = pril->elem2->id;
    const int snapshots = ctl.undo.Count();
    QStringList vars;
    answer = [&](QDialog &d) {
        auto &s = dynamic_cast<TFrmPropSoed &>(d);
        for (int i = 0; i < s.CmbVar->count(); ++i)
            vars << s.CmbVar->itemText(i);
        return 1;
    };
    Select({id});
    ctl.DblClick();
    ctl.Release(ctl.FDownX, ctl.FDownY);
    EXPECT_EQ(opened, QStringList{"FrmPropSoed"});
    // The adjacency settings, and the adjacency setting kept: a joint
    // setting's id never lands in it.
    EXPECT_EQ(vars, QStringList{"Створка в раму и импост"});
    EXPECT_EQ(As<TQXSoed>(id)->SprRshPrilZag.id_pril, 2);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    QList<int> selected;
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &e : k->elems)
            if (e->selected)
                selected << e->id;
    std::sort(selected.begin(), selected.end());
    QList<int> expected = {sash[2], other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
}

} // namespace
