/*
 * Checks the report menu built from SPR_REP_FORMS: which reports appear for a kind and user level,
 * in what order, and under which sub-menus. The test fills the table, calls BuildReportMenu
 * several times on one QMenu and compares the menu, flattened to text by describe(), with the
 * expected lines.
 */
#include "orders/ReportMenu.h"
#include "tests/orders/MainWindowFixture.h"

#include <QAction>
#include <QMenu>

namespace {

// The menu as text: one line per item, sub-menus indented, leaves with
// their ID_FORM.
QStringList describe(const QMenu *menu, const QString &indent = QString())
{
    QStringList lines;
    for (const QAction *a : menu->actions()) {
        // An action that owns a menu is a sub-menu: its title is listed, then its items two blanks
        // deeper. Other actions carry their report id in data().
        if (a->menu()) {
            lines << indent + a->text() + QLatin1Char('>');
            lines << describe(a->menu(), indent + QStringLiteral("  "));
        } else {
            lines << indent + a->text() + QLatin1Char('#') + a->data().toString();
        }
    }
    return lines;
}

std::string text(const QMenu *menu)
{
    return describe(menu).join(QLatin1Char('\n')).toStdString();
}

using ReportMenu = MainWindowTest;

TEST_F(ReportMenu, ReportsOfTheKindAndLevelInOrderWithSubMenus)
{
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    struct Row
    {
        int id;
        const char *name;
        int tip;
        int idx;
        // A QVariant, so that a row can hold a NULL level.
        QVariant level;
    };
    const Row rows[] = {
        {1, "Счет", 1, 1, 0},
        {2, "Договоры . Договор поставки", 1, 2, 1},
        {3, "Договоры.Акт", 1, 3, 5},
        {4, "договоры.Приложение", 1, 4, 2},
        {5, "Бланк заказа", 1, 2, 3},          // same idx as 2: by name
        {6, "Накладная", 2, 1, 1},             // another kind
        {7, "Пакет", 3, 1, 1},                 // packages never show here
        {8, "Секретный", 1, 9, QVariant()},    // no level: seen by level 0 and below
        {9, "Прайс & цены", 1, 0, 1},
    };
    for (const Row &r : rows)
        exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, USER_LEVEL) "
                            "values (:id, :name, :tip, :idx, :level)"),
             {{"id", r.id}, {"name", QString::fromUtf8(r.name)}, {"tip", r.tip}, {"idx", r.idx}, {"level", r.level}});

    QMenu menu;
    // This item must be gone from the result, since the builder replaces what the menu held.
    menu.addAction(QStringLiteral("stale"));
    QList<int> clicked;
    // Kind 1 at level 1 hides report 1 (level 0) and report 8 (NULL). The name splits at the dot
    // and blanks around it are dropped, so 2 and 3 share a sub-menu; the lower-case spelling gets
    // its own. An ampersand is doubled, or Qt would take it for a shortcut mark.
    BuildReportMenu(1, &menu, m_data.IBTransaction1, 1, [&clicked](int id) { clicked << id; });
    // Level 1 sees the reports of levels 1 and above.
    EXPECT_EQ(text(&menu), "Прайс && цены#9\n"
                           "Бланк заказа#5\n"
                           "Договоры>\n"
                           "  Договор поставки#2\n"
                           "  Акт#3\n"
                           "договоры>\n"
                           "  Приложение#4");
    // Index 2 is the first sub-menu and index 1 in it is report 3, so the handler must receive 3.
    menu.actions()[2]->menu()->actions()[1]->trigger();
    EXPECT_EQ(clicked, QList<int>{3});

    BuildReportMenu(1, &menu, m_data.IBTransaction1, 0, {});
    EXPECT_EQ(text(&menu), "Прайс && цены#9\n"
                           "Счет#1\n"
                           "Бланк заказа#5\n"
                           "Договоры>\n"
                           "  Договор поставки#2\n"
                           "  Акт#3\n"
                           "договоры>\n"
                           "  Приложение#4\n"
                           "Секретный#8");
    // Without a handler the reports are shown but cannot be run.
    EXPECT_FALSE(menu.actions().first()->isEnabled());

    // The highest level in the table is 5, so level 6 sees nothing, and the items of the previous
    // build are cleared.
    BuildReportMenu(1, &menu, m_data.IBTransaction1, 6, {});
    EXPECT_TRUE(menu.actions().isEmpty());

    BuildReportMenu(2, &menu, m_data.IBTransaction1, 1, {});
    EXPECT_EQ(text(&menu), "Накладная#6");
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
}

} // namespace
