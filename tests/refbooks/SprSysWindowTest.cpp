/*
 * Drives the systems window against a database, checking both the widgets and the stored rows. A
 * test seeds rows with SQL, calls open(), selects tree nodes by caption, triggers actions and then
 * compares tree texts, editors and query results. The name dialog is answered by
 * throughNameDialog, while a message box that needs a choice takes the answer queued in `boxes`
 * before the action that raises it. The tests share the fixture's starting rows: group 1 "ПВХ
 * системы" holding system 1 "Система 60" and system 2 "Раскладка 18", so new systems are numbered
 * from 3.
 */
#include "core/Consts.h"
#include "core/forms/FrmGetStr.h"
#include "refbooks/FrameSprSysShared.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/SprSysFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

namespace {

using SprSysWindow = SprSysTest;

// Gives the captions of the direct children in tree order, so a comparison checks the sorting as
// well as the contents. Deeper levels are left out, and `node` must not be null.
QStringList children(const QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Runs `action` and answers the name dialog with `text` (OK) or cancels.
void throughNameDialog(QAction *action, const QString &text, bool ok = true)
{
    // The handler has to exist before trigger(), because a modal dialog holds up the call until it
    // is closed. The text is typed even when cancelling, so a cancelled name that got stored would
    // show up in the table.
    NextModal<TFrmGetStr> answer([&](TFrmGetStr &d) {
        d.EStr->setText(text);
        ok ? d.accept() : d.reject();
    });
    action->trigger();
}

} // namespace

TEST_F(SprSysWindow, TheTreeListsSubgroupsFirstThenSystemsByNameAndStopsBelowTenLevels)
{
    // By name alone "Старые" would sort after "Система 60". Finding it first in the list below
    // therefore proves that subgroups go before systems.
    exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (2, 1, 'Старые')"));
    exec(QStringLiteral("insert into spr_pr_sys (id_sys, id_group, name, vid) values (5, 1, 'Альфа', 0)"));
    // A chain of twelve groups under the root.
    for (int i = 0; i < 12; ++i)
        exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (%1, %2, 'Уровень %3')")
                 .arg(100 + i)
                 .arg(i == 0 ? 0 : 99 + i)
                 .arg(i + 1));
    open();
    QTreeWidgetItem *root = m_window->TVSys->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Все"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(children(node(QStringLiteral("ПВХ системы"))),
              (QStringList{QStringLiteral("Старые"), QStringLiteral("Альфа"), QStringLiteral("Раскладка 18"),
                           QStringLiteral("Система 60")}));
    // The chain runs from id 100 under the root (level 1) to id 111 under 110 (level 12).
    // Exceeding the depth gives one message for the whole load, not one for each group cut off.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SystemsRecursionTooDeep)});
    EXPECT_TRUE(node(QStringLiteral("Уровень 10")));
    EXPECT_TRUE(node(QStringLiteral("Уровень 11"))) << "level 11 is shown";
    // Group 111 does exist in the table with 110 as its parent, so an empty node here means that
    // loading stopped, not that there was nothing to load.
    EXPECT_EQ(node(QStringLiteral("Уровень 11"))->childCount(), 0) << "without its contents";
    EXPECT_FALSE(node(QStringLiteral("Уровень 12")));
    EXPECT_EQ(TFrmSprSys3::NodeData(node(QStringLiteral("Раскладка 18"))).Vid, 1);
}

TEST_F(SprSysWindow, TabsFollowTheNodeKind)
{
    // Turns the flags into a string in which the position is the tab index, so a mismatch shows at
    // once which tab differs.
    const auto on = [](const QList<bool> &flags) {
        QString s;
        for (bool f : flags)
            s += f ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    EXPECT_EQ(on(TFrmSprSys3::TabsEnabled({0, 0, true})), QStringLiteral("100000000"));
    // For a system with Vid 1 the tabs 0, 1, 5 and 7 are open. A group has tab 0 alone, and a
    // system with Vid 0 has all nine.
    EXPECT_EQ(on(TFrmSprSys3::TabsEnabled({2, 1, false})), QStringLiteral("110001010"));
    EXPECT_EQ(on(TFrmSprSys3::TabsEnabled({1, 0, false})), QStringLiteral("111111111"));

    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    // The same rule seen through the window: selecting a node must pass its flags on to the
    // actions.
    EXPECT_FALSE(m_window->ATabs.at(TFrmSprSys3::Furn)->isEnabled());
    EXPECT_TRUE(m_window->ATabs.at(TFrmSprSys3::Soed)->isEnabled());
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("ПВХ системы"))));
    EXPECT_FALSE(m_window->ATabs.at(TFrmSprSys3::Soed)->isEnabled());
}

TEST_F(SprSysWindow, TheSelectedNodeComesBackWithItsKind)
{
    // Group 2 and system 2 share a number.
    exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (2, 0, 'Алюминий')"));
    open();
    // With group 2 also in the tree, the number 2 alone would not tell which node to return to, so
    // the kind has to be remembered along with it.
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    m_window->reject();
    open();
    EXPECT_EQ(m_window->CurrentNode()->text(0), QStringLiteral("Раскладка 18"));
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Алюминий"))));
    m_window->reject();
    // The default of -1 keeps a value that was never written apart from a stored 0, which would
    // mean a system.
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("sys"), QStringLiteral("is_group"), -1), 1);
    open();
    EXPECT_EQ(m_window->CurrentNode()->text(0), QStringLiteral("Алюминий"));
}

TEST_F(SprSysWindow, GroupsAndSystemsAreAddedUnderTheSelectedGroupWithTrimmedNames)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    throughNameDialog(m_window->AAddSys, QStringLiteral("  Система 70 "));
    EXPECT_EQ(m_window->CurrentNode()->text(0), QStringLiteral("Система 70"));
    // The joined string checks three things at once: group 1 taken from the selected system, vid 0
    // for an ordinary system, and the name without its outer spaces.
    EXPECT_EQ(scalar(QStringLiteral("select id_group || '/' || vid || '/' || name from spr_pr_sys where id_sys = 3")),
              QStringLiteral("1/0/Система 70"))
        << "beside the selected system, in its group";
    // The selection is now on the system just added, so this one too is added with a system
    // selected, not a group.
    throughNameDialog(m_window->AAddRaskl, QStringLiteral("Раскладка 26"));
    EXPECT_EQ(scalar(QStringLiteral("select vid from spr_pr_sys where name = 'Раскладка 26'")), 1);
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("ПВХ системы"))));
    throughNameDialog(m_window->AAddGroup, QStringLiteral("Новая группа"));
    EXPECT_EQ(scalar(QStringLiteral("select id_upper from spr_pr_sys_group where name = 'Новая группа'")), 1);
    EXPECT_EQ(TFrmSprSys3::NodeData(m_window->CurrentNode()).IsGroup, true);
    throughNameDialog(m_window->AAddGroup, QStringLiteral("Отменённая"), false);
    // Two groups are the fixture's own and "Новая группа"; the cancelled dialog added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_pr_sys_group")), 2);
}

TEST_F(SprSysWindow, ADeletedSystemTakesItsSettingsAndItsNumberIsNotGivenAgain)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("ПВХ системы"))));
    // No answer is queued here: a group that still has contents is refused with a message and its
    // row stays.
    m_window->ASysDel->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SystemGroupNotEmpty)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_pr_sys_group")), 1);

    // The highest system goes with all its settings.
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    throughNameDialog(m_window->AAddSys, QStringLiteral("Удаляемая"));
    ASSERT_EQ(scalar(QStringLiteral("select id_sys from spr_pr_sys where name = 'Удаляемая'")), 3);
    // Gives system 3 one row in each of six settings tables, so that the zero counts after the
    // deletion mean something.
    for (const char *sql : {"insert into spr_rsh_soed_zag (id_sys, id_soed, tip, name) values (3, 90, 11, 'Угол')",
                            "insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat) values (3, 90, 1, 901)",
                            "insert into spr_rsh_param_prim values (3, 3, 90, 1, 1, 2, 21)",
                            "insert into spr_sys_furns (id_sys, id_tip_furn, id_var, idx) values (3, 1, 1, 1)",
                            "insert into spr_pr_sys_params (id_sys, id_str, id_param_name, id_param_value) values (3, 1, 2, 21)",
                            "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (3, 0, 1, 901)"})
        exec(QString::fromUtf8(sql));
    // The window is destroyed and opened again so that it starts from the tables as they are after
    // the direct inserts.
    m_window.reset();
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Удаляемая"))));
    boxes.clear();
    boxes.queueAnswer(MsgAnswer::No);
    m_window->ASysDel->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_pr_sys where id_sys = 3")), 1) << "answered No";
    boxes.queueAnswer(MsgAnswer::Yes);
    m_window->ASysDel->trigger();
    EXPECT_FALSE(node(QStringLiteral("Удаляемая")));
    for (const char *table : {"spr_pr_sys", "spr_rsh_soed_zag", "spr_rsh_soed_spec", "spr_rsh_param_prim",
                              "spr_sys_furns", "spr_pr_sys_params", "spr_rsh_zapoln_spec"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where id_sys = 3").arg(QLatin1String(table))), 0) << table;
    // Guards against a deletion that empties the settings table instead of removing the rows of
    // one system.
    EXPECT_GT(count(QStringLiteral("select count(*) from spr_rsh_soed_zag where id_sys = 1")), 0) << "others keep theirs";

    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    throughNameDialog(m_window->AAddSys, QStringLiteral("Новая"));
    // The systems left are 1 and 2, so taking the highest number plus one would give 3 again.
    // Getting 4 shows that a used number stays used after its row is gone.
    EXPECT_EQ(scalar(QStringLiteral("select id_sys from spr_pr_sys where name = 'Новая'")), 4);
}

TEST_F(SprSysWindow, TheGeneralTabWritesTheRowBackWithWhatItHides)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    auto &shared = tab<TFrameSprSysShared>(TFrmSprSys3::Shared);
    // The row captions depend on the kind of system: ID_RAMA1 reads "Профиль горизонтальный" here
    // and "Рама низ" for "Система 60" further down.
    EXPECT_EQ(shared.Row(QStringLiteral("ID_RAMA1"))->text(0), QStringLiteral("Профиль горизонтальный"));
    EXPECT_EQ(shared.Row(QStringLiteral("ID_RAMA2"))->text(0), QStringLiteral("Профиль вертикальный"));
    EXPECT_EQ(shared.Row(QStringLiteral("ID_IMP"))->text(0), QStringLiteral("Разделитель"));
    EXPECT_TRUE(shared.Row(QStringLiteral("ID_STV1"))->isHidden());
    EXPECT_FALSE(shared.Row(QStringLiteral("RSKL_MIN_W"))->isHidden());
    // Hidden columns go back as they were.
    exec(QStringLiteral("update spr_pr_sys set id_stv1 = 102, id_zapoln = 1 where id_sys = 2"));
    int h = 0;
    // The row was changed behind the frame's back, so it is read again; otherwise the frame would
    // still hold the values from when the node was selected.
    shared.LoadData(h);
    // The check box is the inverse of the column: checked stands for 'F', and clearing it stores
    // 'T'.
    auto *used = static_cast<QCheckBox *>(shared.Editor(QStringLiteral("IS_HIDE")));
    EXPECT_TRUE(used->isChecked()) << "IS_HIDE 'F' shows as used";
    used->setChecked(false);
    EXPECT_TRUE(shared.Modified);
    EXPECT_TRUE(shared.AApply->isEnabled());
    ASSERT_TRUE(shared.AApplyExecute());
    // In SQL a null in any part makes the whole joined string null, so this one comparison also
    // proves that none of the four columns was cleared by the save.
    EXPECT_EQ(scalar(QStringLiteral("select is_hide || '/' || id_stv1 || '/' || id_zapoln || '/' || rskl_min_w "
                                    "from spr_pr_sys where id_sys = 2")),
              QStringLiteral("T/102/1/18"));
    EXPECT_FALSE(shared.AApply->isEnabled());

    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    EXPECT_EQ(shared.Row(QStringLiteral("ID_RAMA1"))->text(0), QStringLiteral("Рама низ"));
    EXPECT_TRUE(shared.Row(QStringLiteral("RSKL_MIN_W"))->isHidden());
    EXPECT_FALSE(shared.Row(QStringLiteral("ID_ZAPOLN"))->isHidden());
}

TEST_F(SprSysWindow, UnsavedGeneralChangesAreAskedAboutBeforeLeaving)
{
    open();
    // This item is used again after several selections and a save, so the test also relies on the
    // tree keeping its items instead of rebuilding them.
    QTreeWidgetItem *system = node(QStringLiteral("Система 60"));
    ASSERT_TRUE(m_window->SelectNode(system));
    auto &shared = tab<TFrameSprSysShared>(TFrmSprSys3::Shared);
    auto *name = static_cast<QLineEdit *>(shared.Editor(QStringLiteral("NAME")));
    QTest::keyClicks(name, QStringLiteral(" plus"));
    ASSERT_TRUE(shared.Modified);

    // Cancel makes SelectNode return false, and the typed text remains in the editor.
    boxes.queueAnswer(MsgAnswer::Cancel);
    EXPECT_FALSE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SystemSharedAskSave)});
    EXPECT_EQ(name->text(), QStringLiteral("Система 60 plus")) << "the change stays";

    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    EXPECT_EQ(scalar(QStringLiteral("select name from spr_pr_sys where id_sys = 1")), QStringLiteral("Система 60"));

    // Coming back loads the stored name again, so typing "!" gives "Система 60!" with no trace of
    // the discarded " plus".
    ASSERT_TRUE(m_window->SelectNode(system));
    QTest::keyClicks(name, QStringLiteral("!"));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(m_window->SelectNode(node(QStringLiteral("ПВХ системы"))));
    EXPECT_EQ(scalar(QStringLiteral("select name from spr_pr_sys where id_sys = 1")), QStringLiteral("Система 60!"));
    EXPECT_EQ(system->text(0), QStringLiteral("Система 60!"));

    // A group shows its name alone, and renaming it renames its node.
    EXPECT_TRUE(shared.Row(QStringLiteral("ID_COLOR"))->isHidden());
    name->setText(QStringLiteral("ПВХ"));
    ASSERT_TRUE(shared.AApplyExecute());
    // Group 1 and system 1 share a number, so the new name must land in the group table.
    EXPECT_EQ(scalar(QStringLiteral("select name from spr_pr_sys_group where id_group = 1")), QStringLiteral("ПВХ"));
    EXPECT_EQ(m_window->CurrentNode()->text(0), QStringLiteral("ПВХ"));
}

TEST_F(SprSysWindow, AnotherColourGroupOffersItsColoursAndKeepsTheStoredOne)
{
    exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (9, 'Пустая')"));
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &shared = tab<TFrameSprSysShared>(TFrmSprSys3::Shared);
    auto *group = static_cast<QComboBox *>(shared.Editor(QStringLiteral("ID_COLOR_GROUP")));
    auto *color = static_cast<QComboBox *>(shared.Editor(QStringLiteral("ID_COLOR")));
    ASSERT_GT(color->count(), 0);
    group->setCurrentIndex(group->findData(9));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to have the colour list refilled.
    emit group->activated(group->currentIndex());
    EXPECT_EQ(color->count(), 0);
    ASSERT_TRUE(shared.AApplyExecute());
    // Group 9 has no colours and the list is empty, yet colour 1 stays in the row: an empty list
    // must not overwrite the stored colour.
    EXPECT_EQ(scalar(QStringLiteral("select id_color_group || '/' || id_color from spr_pr_sys where id_sys = 1")),
              QStringLiteral("9/1"));
}

TEST_F(SprSysWindow, EveryTabShowsTheFixtureSystem)
{
    // Screenshots are written only when this variable is set, one for each tab, such as
    // sprsys_0.png. The folder must already exist, since QImage::save does not create it.
    const QString dir = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : QString();
    open();
    m_window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    for (int t = 0; t < TFrmSprSys3::TabCount; ++t) {
        m_window->ATabs.at(t)->trigger();
        // An assertion, not an expectation: if the switch failed, the checks below would be
        // looking at the frame of another tab.
        ASSERT_EQ(m_window->CurTab, t);
        ASSERT_TRUE(m_window->CurFrame->isVisible());
        const QImage shot = m_window->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (!dir.isEmpty())
            shot.save(QStringLiteral("%1/sprsys_%2.png").arg(dir).arg(t));
    }
    // Opening any of the tabs for a complete system must not raise a message; if one does, its
    // text is printed with the failure.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

// Another workstation deletes what the shared settings are about to name,
// or the system or group itself, before "Применить": nothing is stored, the
// user is told, and the tab keeps what was typed and chosen.
TEST_F(SprSysWindow, SharedSettingsAreNotStoredNamingARowDeletedElsewhere)
{
    // One deletion made elsewhere: which node to select, what to change on it, the SQL that
    // removes the row, and a query that must count 0 after the refused save.
    struct Case {
        const char *what;
        const char *node;
        const char *column; // chosen; empty: the name is typed
        // The id looked up in the combo box's item data; not used when the name is typed.
        int value;
        const char *elsewhere;
        const char *stored;
    };
    // The order matters: the fourth case removes "Система 60" for good, so the cases that select
    // it have to come before or be that one.
    const Case cases[] = {
        {"a filling", "Система 60", "ID_ZAPOLN", 7, "delete from spr_zapoln_zag where id_zapoln = 7",
         "select count(*) from spr_pr_sys where id_zapoln = 7"},
        {"a colour group", "Система 60", "ID_COLOR_GROUP", 9, "delete from spr_color_group1 where id_group = 9",
         "select count(*) from spr_pr_sys where id_color_group = 9"},
        {"a frame profile", "Система 60", "ID_RAMA1", 701, "delete from spr_mat where id_mat = 701",
         "select count(*) from spr_pr_sys where id_rama1 = 701"},
        {"the system", "Система 60", "", 0, "delete from spr_pr_sys where id_sys = 1",
         "select count(*) from spr_pr_sys where name containing '!'"},
        {"the group", "ПВХ системы", "", 0, "delete from spr_pr_sys_group where id_group = 1",
         "select count(*) from spr_pr_sys_group where name containing '!'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier pass may have deleted filling 7 or colour group 9. "update or insert"
        // restores them without failing when they are still there.
        exec(QStringLiteral("update or insert into spr_zapoln_zag (id_zapoln, name) values (7, 'Тройной') matching (id_zapoln)"));
        exec(QStringLiteral("update or insert into spr_color_group1 (id_group, name) values (9, 'Пустая') matching (id_group)"));
        // Lets the ID_RAMA1 list offer profile 701. The row is removed at the end of each pass, so
        // the next one can insert it again.
        exec(QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, idx, name, id_mat) values (1, 70, 1, 'Рама', 701)"));
        open();
        ASSERT_TRUE(m_window->SelectNode(node(QString::fromUtf8(c.node))));
        auto &shared = tab<TFrameSprSysShared>(TFrmSprSys3::Shared);
        if (*c.column) {
            auto *combo = static_cast<QComboBox *>(shared.Editor(QString::fromUtf8(c.column)));
            const int index = combo->findData(c.value);
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        } else {
            QTest::keyClicks(static_cast<QLineEdit *>(shared.Editor(QStringLiteral("NAME"))), QStringLiteral("!"));
        }
        ASSERT_TRUE(shared.Modified);
        // The deletion comes after the choice and before the save, so the lists still offer a row
        // that the database no longer has.
        otherWorkstation(QString::fromUtf8(c.elsewhere));
        boxes.clear();
        EXPECT_FALSE(shared.AApplyExecute());
        // All five cases end in the same single message, whether the missing row is the one being
        // saved or one it refers to.
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 0);
        EXPECT_TRUE(shared.Modified) << "what was chosen stays to be stored";
        // The window is dropped with its change still pending, so the next pass begins with a new
        // one and no leftover Modified flag.
        m_window.reset();
        exec(QStringLiteral("delete from spr_pr_sys_profils where id_sys_str = 70"));
    }
}

// On a screen 1024 pixels wide every page of the book is a click away, none
// behind the page bar's overflow arrow.
TEST_F(SprSysWindow, EveryPageIsInReachAt1024)
{
    TFrmSprSys3 &w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A width of 1000 leaves 24 of the 1024 pixels for the window's borders.
    w.resize(1000, 700);
    // A window system may apply a resize later, so the width is waited for before anything is
    // measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == 1000; }, 5000));
    // Delivers the pending layout requests now, so that the tool bar's buttons have their places
    // for the new width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *pages = w.findChild<QToolBar *>(QStringLiteral("ToolFrames"));
    ASSERT_TRUE(pages);
    // Without the fixed count, a missing page or an empty list would let the loop below pass.
    ASSERT_EQ(w.ATabs.size(), 9);
    for (QAction *page : w.ATabs) {
        QWidget *button = pages->widgetForAction(page);
        ASSERT_TRUE(button) << page->text().toStdString();
        // A tool bar hides the buttons that do not fit and moves them behind its overflow arrow,
        // so a visible button is one that can be clicked directly.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << page->text().toStdString();
        // A button's geometry is given in the coordinates of its parent, the tool bar, which is
        // why it is compared with rect() and not with the bar's own geometry().
        EXPECT_TRUE(pages->rect().contains(button->geometry())) << page->text().toStdString();
    }
}
