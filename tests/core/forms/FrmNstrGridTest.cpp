/*
 * Checks the column setup form: what it shows at first, and how its move buttons reorder items. A
 * fixture fills the lists with three captions and folds a list into short strings, so that a test
 * compares order and check marks in one step. The tests mostly call the handlers directly and once
 * go through a real click, which also covers the button's connection.
 */
#include "core/forms/FrmNstrGrid.h"

#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

class FrmNstrGrid : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    static void fill(QListWidget *list)
    {
        for (const char *caption : {"Артикул", "Наименование", "Цена"}) {
            auto *item = new QListWidgetItem(QString::fromUtf8(caption), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The item is already in the list here, since its constructor took the list, so the
            // count includes it: it is 1, 2, 3 in turn, and just the second item, Наименование, is
            // unchecked.
            item->setCheckState(list->count() == 2 ? Qt::Unchecked : Qt::Checked);
        }
    }

    // Joins caption and mark, so a checked Цена reads as Цена+ and a mark left behind by a move
    // shows up as a wrong string.
    static QStringList state(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString()));
        return out;
    }

    TempRegistry m_dir{QStringLiteral("FrmNstrGrid")};
};

TEST_F(FrmNstrGrid, ShowsTheColumnPageOnly)
{
    TFrmNstrGrid form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка"));
    EXPECT_EQ(form.PCMain->tabText(0), QStringLiteral("Группировать"));
    EXPECT_EQ(form.PCMain->tabText(1), QStringLiteral("Показывать"));
    EXPECT_FALSE(form.PCMain->isTabVisible(0));
    EXPECT_EQ(form.PCMain->currentWidget(), form.CLB->parentWidget());
    EXPECT_TRUE(form.BtnUp->isHidden());
    EXPECT_TRUE(form.BtnDown->isHidden());
    EXPECT_EQ(form.BtnUp->text(), QStringLiteral("Вверх"));
    EXPECT_EQ(form.BtnDown->text(), QStringLiteral("Вниз"));
}

TEST_F(FrmNstrGrid, UpAndDownMoveTheChosenItemWithItsCheckMark)
{
    TFrmNstrGrid form;
    fill(form.CLB);
    fill(form.CLBGroup);
    form.BtnDownClick(); // nothing chosen
    EXPECT_EQ(state(form.CLB), (QStringList{QStringLiteral("Артикул+"), QStringLiteral("Наименование"), QStringLiteral("Цена+")}));

    form.CLB->setCurrentRow(0);
    form.BtnUpClick(); // at the top already
    EXPECT_EQ(state(form.CLB).first(), QStringLiteral("Артикул+"));
    form.BtnDownClick();
    EXPECT_EQ(state(form.CLB), (QStringList{QStringLiteral("Наименование"), QStringLiteral("Артикул+"), QStringLiteral("Цена+")}));
    EXPECT_EQ(form.CLB->currentRow(), 1);
    EXPECT_TRUE(form.CLB->item(1)->isSelected());
    form.BtnDownClick();
    form.BtnDownClick(); // at the bottom already
    EXPECT_EQ(state(form.CLB), (QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена+"), QStringLiteral("Артикул+")}));
    form.BtnUp->click();
    EXPECT_EQ(state(form.CLB).at(1), QStringLiteral("Артикул+"));

    // The buttons work on the page shown.
    form.PCMain->setCurrentIndex(0);
    form.CLBGroup->setCurrentRow(2);
    form.BtnUpClick();
    EXPECT_EQ(state(form.CLBGroup), (QStringList{QStringLiteral("Артикул+"), QStringLiteral("Цена+"), QStringLiteral("Наименование")}));
    // The list on the other page must stay as it was, though it still has a current row of its
    // own.
    EXPECT_EQ(state(form.CLB).at(1), QStringLiteral("Артикул+"));
}

} // namespace
