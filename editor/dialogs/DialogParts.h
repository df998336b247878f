#pragma once

// Parts every object dialog of the editor lays out the same way.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QWidget;

// OK (modal result 1) and Cancel (modal result 2), the buttons named as the
// window names them.
QDialogButtonBox *OkCancelButtons(QDialog &dialog, const QString &okName, const QString &cancelName);

// The grid of an object's specification rows with its eleven columns; the
// model belongs to the grid.
QTableView *SpecGridPage(QStandardItemModel *&model);

// The two pages of a property dialog: its settings and its specification.
QTabWidget *PropertyPages(QWidget *settings, QTableView *spec);
