/*
 * Appends an object's specification rows to a grid model by inserting empty records first, then
 * filling them with read-only items while the model's signals are blocked, and finally announcing
 * the filled range once.
 */
#include "editor/SpecGrid.h"

#include "editor/EditorView.h"
#include "model/CadObject.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

void ShowCadSpecInGrid(const TCadObject &object, QStandardItemModel &view)
{
    const int n = int(object.spec_detals.size());
    const int columns = view.columnCount();
    if (n == 0 || columns == 0)
        return;
    const int first = view.rowCount();
    // Inserted before signals are blocked, so the views learn of the new rows.
    view.insertRows(first, n);
    {
        // Filled without a signal per cell; the views hear of it once below.
        const QSignalBlocker lock(&view);
        for (int i = 0; i < n; ++i) {
            const TQXCadSpecDetals &row = object.spec_detals.at(i);
            // For example 0.25 becomes 2.5, then 2, and gives 0.2, while 0.75 gives 0.8.
            const auto tenth = [](double v) { return RoundEven(v * 10) / 10; };
            QList<QVariant> values = {
                row.mat->art,       row.mat->name,    row.color.name,   row.mat->unit2,
                row.qty,            tenth(row.w),     tenth(row.h),     tenth(row.r),
                tenth(row.alp1),    tenth(row.alp2),  tenth(row.kol),
            };
            if (columns == 14)
                values << row.vid_name << row.obj_name << row.row_name;
            // Values beyond the model's columns are dropped, and surplus columns stay empty.
            for (int c = 0; c < values.size() && c < columns; ++c) {
                auto *item = new QStandardItem;
                item->setData(values.at(c), Qt::DisplayRole);
                item->setEditable(false);
                view.setItem(first + i, c, item);
            }
        }
    }
    emit view.dataChanged(view.index(first, 0), view.index(first + n - 1, columns - 1));
}
