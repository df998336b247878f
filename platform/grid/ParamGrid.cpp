/*
 * Shows named parameters in a table and lets the user pick their values from a drop-down list laid
 * over the cell. An edit runs from edit() through the view to the delegate's createEditor(), which
 * asks the grid whether the row is locked and what it offers, then back to edit(), which drops the
 * list down. The delegate keeps the open list in m_editor, and closeEditor() clears it. A chosen
 * item is written straight to the cell, not through the delegate's setModelData(), which does
 * nothing.
 */
#include "platform/grid/ParamGrid.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

#include <exception>

QList<ParamRow> paramRowsFromLines(const QStringList &lines)
{
    QList<ParamRow> rows;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // A later "=" stays in the value: in "a=b=c" eq is 1, giving "a" and "b=c". A line
        // starting with "=" has eq 0 and so an empty name.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            rows.append({line, QString()});
        else
            rows.append({line.left(eq), line.mid(eq + 1)});
    }
    return rows;
}

// Makes the value list of a cell; the grid decides what it holds.
class ParamGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ParamGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() < 1)
            return nullptr;
        const int row = index.row();
        const bool locked = m_grid->isLocked(row);
        if (locked && m_grid->m_lockedList == LockedList::Hidden)
            return nullptr;
        QStringList values;
        // False means the source threw and the grid has already signalled it; with no editor made,
        // edit() then returns false.
        if (!m_grid->valuesFor(row, values))
            return nullptr;
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cbInplaceComboBox"));
        combo->addItems(values);
        // Text that is not in the list gives -1, so the combo starts with no item chosen.
        combo->setCurrentIndex(int(values.indexOf(index.data().toString())));
        if (locked) {
            combo->setEnabled(false);
            QPalette palette = combo->palette();
            // Without a colour group, setColor() sets the colour for all groups, so the text is
            // grey in whichever one is painted.
            palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
            palette.setColor(QPalette::ButtonText, palette.color(QPalette::Disabled, QPalette::ButtonText));
            combo->setPalette(palette);
        } else {
            // Follows the cell when rows are added or removed while the list is open, and turns
            // invalid when its own row goes, so nothing is written to a wrong row.
            const QPersistentModelIndex cell(index);
            // activated comes only from a choice by the user, not from setCurrentIndex(), and also
            // when the item already shown is chosen again.
            connect(combo, &QComboBox::activated, combo, [this, combo, cell](int item) {
                if (item >= 0 && cell.isValid())
                    m_grid->model()->setData(cell, combo->itemText(item));
                m_grid->setFocus();
                // createEditor() is const but the signal is not, hence the cast.
                emit const_cast<Delegate *>(this)->closeEditor(combo, NoHint);
            });
        }
        m_editor = combo;
        return combo;
    }

    // The list shows its own choice; only choosing an item writes the cell.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    QComboBox *editor() const { return m_editor; }
    void forget(QWidget *editor)
    {
        // Closing some other editor must not drop the list that is open now.
        if (m_editor == editor)
            m_editor = nullptr;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Only a key press looks at the grid: an editor also gets events
        // while the grid around it is being destroyed.
        auto *combo = event->type() == QEvent::KeyPress ? qobject_cast<QComboBox *>(object) : nullptr;
        if (combo && m_grid->m_enterMovesDown) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const int row = m_grid->currentRow();
                const int column = m_grid->currentColumn();
                // A locked list, or one with no item chosen, writes nothing, yet Enter still
                // closes it and moves on.
                if (combo->isEnabled() && combo->currentIndex() >= 0)
                    m_grid->setParamValue(row, combo->currentText(), column);
                emit closeEditor(combo, NoHint);
                // On the last row the current cell stays where it is.
                if (row + 1 < m_grid->rowCount())
                    m_grid->setCurrentCell(row + 1, column);
                m_grid->setFocus();
                // Consumes the key, so that it does not go on to the dialog's default button.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ParamGrid *m_grid;
    mutable QPointer<QComboBox> m_editor;
};

ParamGrid::ParamGrid(QWidget *parent)
    : QTableWidget(0, 2, parent)
    , m_delegate(new Delegate(this))
{
    // The view does not take ownership of the delegate; the grid owns it as its QObject parent.
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged is left out, so moving through the cells with the arrow keys opens no list.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void ParamGrid::setHeaders(const QStringList &captions)
{
    const int old = columnCount();
    setColumnCount(int(captions.size()));
    setHorizontalHeaderLabels(captions);
    // Rows already there need items in the added columns, because setParamValue() writes only
    // where an item exists. Going from 2 to 4 columns fills columns 2 and 3; with fewer columns
    // the loop does nothing.
    for (int row = 0; row < rowCount(); ++row)
        for (int column = old; column < columnCount(); ++column)
            setItem(row, column, new QTableWidgetItem);
}

void ParamGrid::setLockTest(LockTest test, LockedList shown)
{
    m_lockTest = std::move(test);
    m_lockedList = shown;
}

void ParamGrid::setRowValues(int row, const QStringList &values)
{
    // Keyed by row number, not by name, and kept by setParams(): the values belong to whatever
    // parameter stands in that row.
    m_rowValues.insert(row, values);
}

void ParamGrid::setParams(const QList<ParamRow> &rows)
{
    setRowCount(0);
    for (const ParamRow &row : rows)
        appendParam(row.name, {row.value});
}

void ParamGrid::appendParam(const QString &name, const QStringList &values)
{
    const int row = rowCount();
    setRowCount(row + 1);
    auto *nameItem = new QTableWidgetItem(name);
    // Without the editable flag the view starts no edit on a name.
    nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
    setItem(row, 0, nameItem);
    // Missing values become empty cells and surplus ones are ignored: with 3 columns, {"5"} puts
    // "5" in column 1 and empty text in column 2.
    for (int column = 1; column < columnCount(); ++column)
        setItem(row, column, new QTableWidgetItem(values.value(column - 1)));
}

QString ParamGrid::paramName(int row) const
{
    const QTableWidgetItem *cell = item(row, 0);
    return cell ? cell->text() : QString();
}

QString ParamGrid::paramValue(int row, int column) const
{
    const QTableWidgetItem *cell = column > 0 ? item(row, column) : nullptr;
    return cell ? cell->text() : QString();
}

void ParamGrid::setParamValue(int row, const QString &value, int column)
{
    // Column 0 is left out so that a name is never overwritten; a cell without an item is passed
    // over silently.
    if (QTableWidgetItem *cell = column > 0 ? item(row, column) : nullptr)
        cell->setText(value);
}

QList<ParamRow> ParamGrid::params() const
{
    QList<ParamRow> rows;
    for (int row = 0; row < rowCount(); ++row)
        rows.append({paramName(row), paramValue(row)});
    return rows;
}

int ParamGrid::firstEmptyRow() const
{
    // Goes by row first, so a gap in any value column of row 1 is found before one in row 2. A
    // cell without an item counts as empty.
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 1; column < columnCount(); ++column)
            if (paramValue(row, column).trimmed().isEmpty())
                return row;
    return -1;
}

QStringList ParamGrid::paramLines() const
{
    QStringList lines;
    // paramRowsFromLines() reads these lines back to the same rows as long as no name contains
    // "=". A line "x" that came without one goes out as "x=".
    for (int row = 0; row < rowCount(); ++row)
        lines.append(paramName(row) + QLatin1Char('=') + paramValue(row));
    return lines;
}

bool ParamGrid::openValueList(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 1 || column >= columnCount())
        return false;
    // The Enter handling in the delegate takes its row and column from the current cell, so this
    // must be the edited one.
    setCurrentCell(row, column);
    return edit(model()->index(row, column), AllEditTriggers, nullptr);
}

QComboBox *ParamGrid::valueList() const
{
    return m_delegate->editor();
}

bool ParamGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The view counts an edit as started even when no list was made.
    if (!QTableWidget::edit(index, trigger, event))
        return false;
    // m_editor tells whether createEditor() really made a list. The popup is opened here because
    // only now has the view placed the combo over the cell.
    QComboBox *combo = m_delegate->editor();
    if (!combo)
        return false;
    if (combo->isEnabled()) {
        combo->setFocus();
        combo->showPopup();
    }
    return true;
}

void ParamGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The view deletes the editor later, not at once, so the pointer has to be cleared here or
    // valueList() would still return the closed list.
    m_delegate->forget(editor);
    QTableWidget::closeEditor(editor, hint);
}

bool ParamGrid::isLocked(int row) const
{
    return m_lockTest && m_lockTest(paramName(row));
}

bool ParamGrid::valuesFor(int row, QStringList &values)
{
    // Fixed row values win over the source, which is then not called.
    if (const auto fixed = m_rowValues.constFind(row); fixed != m_rowValues.cend()) {
        values = *fixed;
        return true;
    }
    // No source is not a failure: the list opens empty.
    if (!m_source) {
        values.clear();
        return true;
    }
    // Runs inside Qt's event handling, which exceptions must not cross, so a failure becomes a
    // signal.
    try {
        values = m_source(paramName(row));
    } catch (const std::exception &error) {
        emit valueListFailed(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

ParamGrid::ValueSource databaseValueSource(fb::Transaction &transaction)
{
    // Holds the transaction by reference: it must outlive the returned function and the grid that
    // keeps it.
    return [&transaction](const QString &name) {
        QStringList values;
        {
            // The inner block destroys the query before the transaction is committed below.
            fb::Query query(transaction,
                            QStringLiteral("select * from RSH_GET_SP_PARAM_NAME(:param_name) order by fvalue"));
            query.setParam(QStringLiteral("param_name"), name);
            query.execute();
            while (query.next())
                values.append(query.value(QStringLiteral("fvalue")).toString());
        }
        if (transaction.savepoints().empty())
            transaction.commitRetaining();
        return values;
    };
}
