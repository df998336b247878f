#pragma once

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class Dataset;
class DatasetModel;
class GridView;
class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;
class TFrmData;
class TRefBook;

// A column of a book's grid: a field of the list under a caption.
struct TBookColumn
{
    TBookColumn(const QString &field, const QString &caption, int width = 120, const ComboItems &items = {},
                std::function<QString(const QVariant &)> display = {},
                std::function<QVariant(const QVariant &)> foreground = {})
        : field(field), caption(caption), width(width), items(items), display(std::move(display)),
          foreground(std::move(foreground))
    {
    }

    QString field;
    QString caption;
    int width;
    // Shows the value by the caption of its item.
    ComboItems items;
    // Or by a text of its own.
    std::function<QString(const QVariant &value)> display;
    // The cell's text colour by the row's value of the field.
    std::function<QVariant(const QVariant &value)> foreground;
};

// A list of a book with its tool bar: "Добавить", "Удалить", "Изменить"
// (Ins, Del, F3) over a read-only grid with its filter row and incremental
// search, the actions enabled by the book's edit right. Each action runs the book's step; Edit is its dialog.
class TBookPane : public QWidget
{
    Q_OBJECT

public:
    // `prefix` names the actions (A<prefix>Add, ...) and the grid
    // (Grd<prefix>); `shortcuts`: Ins, Del and F3 for this list.
    TBookPane(TRefBook &book, const QString &prefix, bool shortcuts, QWidget *parent);

    TRefBook &Book;
    QToolBar *Tools;
    GridView *Grd;
    DatasetModel *Model;
    QAction *AAdd;
    QAction *ADel;
    QAction *AMod;

    // The row's dialog: true on OK. `isNew` for a row being added.
    std::function<bool(Dataset &row, bool isNew)> Edit;

    void SetColumns(const QList<TBookColumn> &columns) { m_columns = columns; }
    // The grid's columns by the open list's fields.
    void ApplyColumns();
    // The actions by the book's edit right.
    void EnableActions();
    // Without the edit right the actions are hidden instead of disabled.
    bool HideWithoutRight = false;
    // Further actions of the list that need the edit right.
    QList<QAction *> EditActions;

private:
    QList<TBookColumn> m_columns;
};

// The list window of a reference book: its pane, "Выбрать" or "ОК" (Enter,
// hidden unless the caller chooses a row), "Закрыть" or "Отмена" (Esc) and
// "Обновить" (F5), which reads the list again with what other workstations
// stored. Opening shows the list and enables editing by the book's right;
// closing drops the list and, after a change of a book that the reference
// cache holds, reads the cache again (a failed read keeps the old cache).
//
// A book's window is a class of its own that fills the book's statements,
// the pane's columns and its dialog in its constructor.
class TFrmRefBook : public TMyForm
{
    Q_OBJECT

public:
    TFrmRefBook(TFrmData &data, QWidget *parent = nullptr);

    TFrmData &Data;
    TRefBook *Book;
    TBookPane *Pane;
    QAction *ASelect;
    QAction *AClose;
    QAction *ARefresh;
    // Above the pane; empty and hidden unless the book shows a line there.
    QLabel *LInfo;

    // Choose mode: "Выбрать" shown.
    void SetChooseMode(bool choose);
    // "Выбрать" closes only when the list holds a row.
    bool SelectNeedsRow = false;
    // The chosen row after OK.
    QVariant SelectedKey() const;
    QVariant SelectedField(const QString &name) const;

    // "Выбрать" ("ОК"): closes with OK (unless the list must hold a row).
    void ASelectExecute();

    // The reference cache is read again once, when the window closes having
    // changed what the cache holds; set when the opener reads it anyway after
    // the window (the main window after the materials book), so that it is
    // not read twice.
    bool OpenerReloadsCache = false;
    // Whether the window changed what the cache holds: a list that feeds the
    // cache was written. Windows with lists or steps of their own add them.
    virtual bool ChangedCachedData() const;

protected:
    // The name and caption of "Выбрать" and "Закрыть" where a book has its own.
    void SetSelectAction(const QString &name, const QString &caption);
    void SetCloseAction(const QString &name, const QString &caption);
    // Panes and widgets of a book with more than one list go here.
    QVBoxLayout *Body;
    // "Обновить", "Выбрать" and "Закрыть" move from the first list's tool bar
    // to a tool bar of their own above the lists.
    void WindowToolBar();
    // Further lists to open after the main one and to drop on closing.
    QList<TBookPane *> Panes;

    void FormShow() override;
    void FormClose() override;

private:
    QVBoxLayout *m_top;
    QAction *m_separator;
};

// Runs one dialog: creates it, executes it modally and frees it.
template <typename Dialog, typename... Args>
bool RunDialog(Args &&...args)
{
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.exec() == QDialog::Accepted;
}

struct TLineAnswer
{
    bool ok = false;
    QString text; // trimmed
};
// "Ввод строки" (or `caption`) with the label and the text.
TLineAnswer AskLine(const QString &label, const QString &text, QWidget *parent, const QString &caption = QString());

// The one-line dialog for a book whose rows carry only a name: the label and
// default text (or the row's name) in "Ввод строки"; OK stores the text
// trimmed into `field`.
bool EditNameLine(Dataset &row, const QString &field, const QString &label, const QString &defaultText, bool isNew,
                  QWidget *parent, const QString &caption = QString());

// Reads the reference cache again as the connection does; a failure is
// reported and keeps the cache that was there.
void ReloadReferenceCache(TFrmData &data);
