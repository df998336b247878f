/*
 * Checks that a double click on a record of the selection form's grid accepts and closes the form
 * with that record current, while a double click on a group row leaves it open. The signal is
 * emitted by hand, so no mouse position is involved.
 */
#include "core/forms/FrmSelectSpr.h"

#include "core/forms/MyForm.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>

namespace {

TEST(FrmSelectSpr, DoubleClickOnARecordChoosesIt)
{
    QStandardItemModel list;
    // The second column holds the row count before the append, modulo 2: 0, 1, 0. Grouping by it
    // later gives two groups.
    for (const char *name : {"Белые", "Ламинация", "Окрашенные"})
        list.appendRow({new QStandardItem(QString::fromUtf8(name)), new QStandardItem(QString::number(list.rowCount() % 2))});
    TFrmSelectSpr form;
    EXPECT_EQ(qobject_cast<TMyForm *>(&form), nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор"));
    form.Grd->setColumns({{QStringLiteral("ColName"), QStringLiteral("Наименование"), 0, {}}, {QStringLiteral("ColKind"), QString(), 1, {}}});
    form.Grd->setSourceModel(&list);
    form.show();
    QRect frame = form.frameGeometry();
    EXPECT_EQ(frame.center(), QGuiApplication::primaryScreen()->geometry().center());

    // A group row is no choice.
    form.Grd->setGrouping({1});
    // With grouping on, row 0 of the grid's model is a group header, not Белые.
    emit form.Grd->doubleClicked(form.Grd->gridModel()->index(0, 0));
    EXPECT_TRUE(form.isVisible());

    form.Grd->setGrouping({});
    const QModelIndex second = form.Grd->gridModel()->index(1, 0);
    form.Grd->setCurrentIndex(second);
    emit form.Grd->doubleClicked(second);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Grd->currentRecord(), 1);
}

} // namespace
