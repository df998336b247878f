/*
 * Joins a reference book's list to a grid with its actions, and builds the list window around it.
 * TBookPane turns the actions into calls of the book's Add, Modify and Delete, with Edit as the
 * dialog for the first two. TFrmRefBook opens its book and those in Panes when it is shown, and
 * only then can the columns be bound, because they are found by the open list's fields. On closing
 * it decides from the books' change flags whether the reference cache is read again. The free
 * functions at the end serve one-line dialogs and that reading.
 */
#include "core/forms/FrmRefBook.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/forms/FrmGetStr.h"
#include "core/forms/PaneToolBar.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "core/forms/RefBook.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The shortcut works only while the focus is in the owner or its children, so panes in one window
// can use the same keys. The owner frees the action.
QAction *namedAction(QWidget *owner, const QString &name, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, owner);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    owner->addAction(a);
    return a;
}

} // namespace

// The pane keeps references to the book and its list, so the book must outlive it. Without
// shortcuts the actions get empty key sequences and are reached by the tool bar only.
TBookPane::TBookPane(TRefBook &book, const QString &prefix, bool shortcuts, QWidget *parent)
    : QWidget(parent), Book(book), Tools(new TPaneToolBar(this)), Grd(new GridView(this)),
      Model(new DatasetModel(&book.List, this))
{
    setObjectName(QStringLiteral("Pane") + prefix);
    const auto key = [shortcuts](Qt::Key k) { return shortcuts ? QKeySequence(k) : QKeySequence(); };
    AAdd = namedAction(this, QStringLiteral("A%1Add").arg(prefix), QStringLiteral("Добавить"), key(Qt::Key_Insert));
    ADel = namedAction(this, QStringLiteral("A%1Del").arg(prefix), QStringLiteral("Удалить"), key(Qt::Key_Delete));
    AMod = namedAction(this, QStringLiteral("A%1Mod").arg(prefix), QStringLiteral("Изменить"), key(Qt::Key_F3));
    Tools->setObjectName(QStringLiteral("Tools") + prefix);
    Tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Tools->addActions({AAdd, ADel, AMod});
    Grd->setObjectName(QStringLiteral("Grd") + prefix);
    Grd->setSourceModel(Model);
    Grd->setFilterRowVisible(true);
    Grd->setIncrementalSearch(true);
    BindGridToDataset(Grd, &book.List);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tools);
    layout->addWidget(Grd, 1);

    // A row the input names that another workstation deleted meanwhile: the
    // dialog opens again with the input, until it is stored or cancelled.
    const auto withInput = [this](bool isNew, const QVariantMap &input) {
        // On the first pass the input is empty and the row reaches the dialog as it is; on a later
        // one the refused values are written over it first. The map is captured by reference and
        // must live through the call, as the slots' local variable does.
        return [this, isNew, &input](Dataset &row) {
            for (auto it = input.begin(); it != input.end(); ++it)
                row.setField(it.key(), it.value());
            return Edit(row, isNew);
        };
    };
    connect(AAdd, &QAction::triggered, this, [this, withInput] {
        QVariantMap input;
        // A false from Add with an empty RefusedInput ends the loop, a false with values goes
        // round again, and true ends it at once. Without an Edit the action does nothing.
        if (Edit)
            while (!Book.Add(withInput(true, input)) && !(input = Book.RefusedInput()).isEmpty()) {
            }
    });
    connect(AMod, &QAction::triggered, this, [this, withInput] {
        QVariantMap input;
        if (Edit)
            while (!Book.Modify(withInput(false, input)) && !(input = Book.RefusedInput()).isEmpty()) {
            }
    });
    // Needs no row dialog, so it works also where Edit is not set.
    connect(ADel, &QAction::triggered, this, [this] { Book.Delete(); });
}

// Call it after the list is opened, since the field indexes are looked up here. The columns are
// set first, as widths, display and colours are then given by column number.
void TBookPane::ApplyColumns()
{
    QList<GridColumn> columns;
    const Dataset &d = Book.List;
    for (const TBookColumn &c : std::as_const(m_columns))
        columns.append({QStringLiteral("Col") + c.field, c.caption, d.fieldIndex(c.field), c.items});
    Grd->setColumns(columns);
    Grd->setKeyField(d.fieldIndex(Book.KeyField));
    // A column opens no narrower than its caption between the header's margins.
    const QHeaderView *header = Grd->header();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < m_columns.size(); ++i) {
        const TBookColumn &c = m_columns.at(i);
        // With a width of 120, a caption of 130 pixels and margins of 8 in all, the column opens
        // at 138; a short caption leaves it at 120.
        Grd->setColumnWidth(i, std::max(c.width, header->fontMetrics().horizontalAdvance(c.caption) + margins));
        if (c.display)
            Grd->gridModel()->setColumnDisplay(i, c.display);
        if (c.foreground) {
            const int field = d.fieldIndex(c.field);
            // The field's index and the colour function are captured by value, so the callback
            // does not depend on the column description of this loop. It reads the list's own
            // value, not the displayed text.
            Grd->gridModel()->setColumnForeground(i, [this, field, fg = c.foreground](int record) {
                return fg(Book.List.value(record, field));
            });
        }
    }
}

void TBookPane::EnableActions()
{
    const bool edit = Book.CanEdit();
    // The further actions of the pane follow the same right as the three standard ones.
    for (QAction *a : QList<QAction *>{AAdd, ADel, AMod} + EditActions) {
        a->setEnabled(edit);
        if (HideWithoutRight)
            a->setVisible(edit);
    }
}

// The book is initialised before the pane, which takes a reference to it; the order of the members
// in the class ensures this.
TFrmRefBook::TFrmRefBook(TFrmData &data, QWidget *parent)
    : TMyForm(parent), Data(data), Book(new TRefBook(data, this)), Pane(new TBookPane(*Book, QString(), true, this)),
      LInfo(new QLabel(this)), Body(new QVBoxLayout)
{
    ASelect = namedAction(this, QStringLiteral("ASelect"), QStringLiteral("Выбрать"), Qt::Key_Return);
    ASelect->setVisible(false);
    AClose = namedAction(this, QStringLiteral("AClose"), QStringLiteral("Закрыть"));
    ARefresh = namedAction(this, QStringLiteral("ARefresh"), QStringLiteral("Обновить"), Qt::Key_F5);
    m_separator = Pane->Tools->addSeparator();
    Pane->Tools->addActions({ARefresh, ASelect, AClose});
    connect(ASelect, &QAction::triggered, this, &TFrmRefBook::ASelectExecute);
    connect(AClose, &QAction::triggered, this, &QDialog::reject);
    connect(ARefresh, &QAction::triggered, this, [this] {
        try {
            Book->Refresh();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });
    // The visibility of ASelect serves as the mode: when choosing, a double click takes the row,
    // otherwise it edits it if the edit right has left AMod enabled.
    connect(Pane->Grd, &QAbstractItemView::doubleClicked, this, [this] {
        if (ASelect->isVisible())
            ASelectExecute();
        else if (Pane->AMod->isEnabled())
            Pane->AMod->trigger();
    });

    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->hide();
    auto *layout = new QVBoxLayout(this);
    m_top = layout;
    layout->addWidget(LInfo);
    layout->addLayout(Body, 1);
    Body->addWidget(Pane, 1);
    resize(600, 420);
}

// The same action objects change bars, so their shortcuts and connections stay. The separator goes
// too, as nothing would follow it in the pane's bar.
void TFrmRefBook::WindowToolBar()
{
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolsWindow"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Pane->Tools->removeAction(m_separator);
    for (QAction *a : {ARefresh, ASelect, AClose}) {
        Pane->Tools->removeAction(a);
        tools->addAction(a);
    }
    m_top->insertWidget(0, tools);
}

void TFrmRefBook::SetSelectAction(const QString &name, const QString &caption)
{
    ASelect->setObjectName(name);
    ASelect->setText(caption);
}

void TFrmRefBook::SetCloseAction(const QString &name, const QString &caption)
{
    AClose->setObjectName(name);
    AClose->setText(caption);
}

void TFrmRefBook::SetChooseMode(bool choose)
{
    ASelect->setVisible(choose);
}

QVariant TFrmRefBook::SelectedKey() const
{
    return Book->CurrentKey();
}

// Gives an invalid QVariant when no row is current.
QVariant TFrmRefBook::SelectedField(const QString &name) const
{
    return Book->List.currentRow() >= 0 ? Book->List.field(name) : QVariant();
}

void TFrmRefBook::ASelectExecute()
{
    // With SelectNeedsRow an empty list keeps the window open; otherwise it closes with OK and the
    // caller must expect no key.
    if (SelectNeedsRow && Book->IsEmpty())
        return;
    accept();
}

// An error while opening is reported and the window still appears; the books after the failed one
// stay unopened. The rights are applied after the base's part, in either case.
void TFrmRefBook::FormShow()
{
    try {
        Book->Open();
        Pane->ApplyColumns();
        for (TBookPane *pane : std::as_const(Panes)) {
            pane->Book.Open();
            pane->ApplyColumns();
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
    TMyForm::FormShow();
    Pane->EnableActions();
    for (TBookPane *pane : std::as_const(Panes))
        pane->EnableActions();
    Pane->Grd->setFocus();
}

// A book counts only when it both feeds the cache and was changed; one such book is enough.
bool TFrmRefBook::ChangedCachedData() const
{
    bool changed = Book->FeedsCache && Book->Changed();
    for (const TBookPane *pane : Panes)
        changed = changed || (pane->Book.FeedsCache && pane->Book.Changed());
    return changed;
}

void TFrmRefBook::FormClose()
{
    TMyForm::FormClose();
    // Decided before the further lists are closed. The main list is not closed here, because
    // SelectedKey and SelectedField are read after exec() has returned.
    const bool reload = !OpenerReloadsCache && ChangedCachedData();
    for (TBookPane *pane : std::as_const(Panes))
        pane->Book.List.close();
    if (reload)
        ReloadReferenceCache(Data);
}

// An empty text can be a valid answer, so callers must look at ok: Cancel gives false and an empty
// text, OK on an empty line gives true and an empty text.
TLineAnswer AskLine(const QString &label, const QString &text, QWidget *parent, const QString &caption)
{
    TFrmGetStr dialog(parent);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.LStr->setText(label);
    dialog.EStr->setText(text);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {true, dialog.EStr->text().trimmed()};
}

// On Cancel the row is left untouched. The default text is used for a new row only; an existing
// one starts from its stored value.
bool EditNameLine(Dataset &row, const QString &field, const QString &label, const QString &defaultText, bool isNew,
                  QWidget *parent, const QString &caption)
{
    const TLineAnswer answer = AskLine(label, isNew ? defaultText : row.field(field).toString(), parent, caption);
    if (answer.ok)
        row.setField(field, answer.text);
    return answer.ok;
}

// Does nothing when no loader is set. Exceptions of the loader end here, so closing a window or
// finishing the database check does not fail because of them.
void ReloadReferenceCache(TFrmData &data)
{
    if (!data.Hooks.LoadAllSpr)
        return;
    try {
        data.Hooks.LoadAllSpr();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}
