/*
 * Shows two lists on the pages of a tab widget and lets the current item of the visible page be
 * moved up or down. Both buttons end in moveCurrent, which picks the list by the page's index. The
 * lists themselves are the result: the caller reads order and check marks from them after exec().
 */
#include "core/forms/FrmNstrGrid.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFrmNstrGrid::TFrmNstrGrid(QWidget *parent)
    : TMyForm(parent), PCMain(new QTabWidget(this)), CLBGroup(new QListWidget), CLB(new QListWidget),
      BtnUp(new QPushButton(QStringLiteral("Вверх"), this)), BtnDown(new QPushButton(QStringLiteral("Вниз"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Настройка"));
    PCMain->setObjectName(QStringLiteral("PCMain"));
    CLBGroup->setObjectName(QStringLiteral("CLBGroup"));
    CLB->setObjectName(QStringLiteral("CLB"));
    BtnUp->setObjectName(QStringLiteral("BtnUp"));
    BtnDown->setObjectName(QStringLiteral("BtnDown"));

    // The lists are created without a parent; the page's layout and then the tab widget take them
    // over, so they are freed with the window.
    const auto page = [this](const QString &name, QListWidget *list, const QString &caption) {
        auto *widget = new QWidget;
        widget->setObjectName(name);
        auto *layout = new QVBoxLayout(widget);
        layout->addWidget(list);
        PCMain->addTab(widget, caption);
    };
    page(QStringLiteral("TSGroup"), CLBGroup, QStringLiteral("Группировать"));
    page(QStringLiteral("TSShow"), CLB, QStringLiteral("Показывать"));
    // A hidden tab keeps its index, so the grouping page stays 0 and the showing page 1, as
    // moveCurrent expects.
    PCMain->setTabVisible(0, false);
    PCMain->setCurrentIndex(1);

    BtnUp->hide();
    BtnDown->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnUp);
    buttons->addWidget(BtnDown);
    buttons->addStretch();
    buttons->addWidget(Buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PCMain);
    layout->addLayout(buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmNstrGrid::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmNstrGrid::BtnDownClick);
    resize(300, 400);
}

void TFrmNstrGrid::BtnUpClick()
{
    moveCurrent(-1);
}

void TFrmNstrGrid::BtnDownClick()
{
    moveCurrent(1);
}

// Does nothing without a current row or past either end: with three items, row 0 and step -1 give
// -1, row 2 and step 1 give 3.
void TFrmNstrGrid::moveCurrent(int step)
{
    QListWidget *list = PCMain->currentIndex() == 0 ? CLBGroup : CLB;
    const int row = list->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // The item itself moves, and its check mark with it.
    QListWidgetItem *item = list->takeItem(row);
    // The target needs no correction after the removal: from A, B, C, taking A leaves B, C, and
    // inserting it at 1 gives B, A, C.
    list->insertItem(target, item);
    // The selection follows the item, so repeated clicks carry it further.
    list->setCurrentRow(target);
}
