/*
 * Builds the widgets that property dialogs share: a button row that closes its dialog with a
 * numeric result, an empty specification grid with its model, and a tab widget that takes over
 * both pages. The widget each function returns has no parent yet, so the caller has to place it in
 * a layout or under another widget.
 */
#include "editor/dialogs/DialogParts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

QDialogButtonBox *OkCancelButtons(QDialog &dialog, const QString &okName, const QString &cancelName)
{
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(okName);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    // The code goes straight to done(), so a dialog that overrides done() can check for 1 and stay
    // open.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    return buttons;
}

QTableView *SpecGridPage(QStandardItemModel *&model)
{
    auto *grid = new QTableView;
    grid->setObjectName(QStringLiteral("grd2"));
    model = new QStandardItemModel(0, 11, grid);
    model->setHorizontalHeaderLabels({"Артикул", "Наименование", "Цвет", "Ед.", "Кол.", "Длина", "Ширина", "Радиус",
                                      "Угол 1", "Угол 2", "Всего"});
    grid->setModel(model);
    grid->verticalHeader()->hide();
    return grid;
}

QTabWidget *PropertyPages(QWidget *settings, QTableView *spec)
{
    auto *pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("PageControl"));
    pages->addTab(settings, QStringLiteral("Основные"));
    pages->addTab(spec, QStringLiteral("Спецификация"));
    return pages;
}
