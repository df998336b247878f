/*
 * Checks that LocalizeDevExpress puts Russian texts into the grid's header menu, the context menus
 * of Qt's line and text editors and Qt's dialog buttons. The test changes one message, localizes,
 * and compares the menus built afterwards. The grid's texts are shared state, so the old ones are
 * saved first and put back last.
 */
#include "core/forms/localize_dev.h"

#include "core/Messages.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts.append(a->text().section(u'\t', 0, 0));
    return texts;
}

TEST(LocalizeDev, GridAndEditorMenusSpeakTheMessageTable)
{
    const GridTexts english = gridTexts();
    ASSERT_TRUE(Messages::setText(MsgId::UiSortAscending, QStringLiteral("По возрастанию")));
    LocalizeDevExpress();
    // The header menu below still expects the changed text, so LocalizeDevExpress must have taken
    // it from the table when it ran.
    Messages::setText(MsgId::UiSortAscending, Messages::defaultText(MsgId::UiSortAscending));

    GridView grid;
    grid.setColumns({{QStringLiteral("ColName"), QStringLiteral("Наименование"), 0, {}}});
    std::unique_ptr<QMenu> header(grid.createHeaderMenu(0, nullptr));
    EXPECT_EQ(menuTexts(header.get()),
              (QStringList{QStringLiteral("По возрастанию"), QStringLiteral("Сортировка по убыванию"), QStringLiteral("Никто"),
                           QStringLiteral("Группировать по этому полю"), QStringLiteral("Удалить этот столбец"),
                           QStringLiteral("Оптимальная подгонка"), QStringLiteral("Оптимальная подгонка (все столбцы)")}));
    EXPECT_EQ(gridTexts().noData, QStringLiteral("<Данных для отображения нет>"));

    const QStringList editing{QStringLiteral("&Отменить"), QStringLiteral("&Повторить"), QStringLiteral("Выре&зать"),
                              QStringLiteral("&Копировать"), QStringLiteral("&Вставить"), QStringLiteral("&Удалить"),
                              QStringLiteral("Вы&делить все")};
    QLineEdit line;
    std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    EXPECT_EQ(menuTexts(lineMenu.get()), editing);
    QPlainTextEdit text;
    std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
    EXPECT_EQ(menuTexts(textMenu.get()), editing);

    // Qt's own texts come from its Russian translation.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    // The checks after localizing are EXPECTs, which do not leave the test, so a failed one still
    // reaches this line.
    gridTexts() = english;
}

} // namespace
