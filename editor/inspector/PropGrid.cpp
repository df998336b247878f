/*
 * Presents a flat list of inspector rows as a tree and carries edits back into it. A model index
 * holds the row's position in the flat list as its internal id, and the tree's shape is worked out
 * from each row's parent number on request. An edit runs from the delegate's createEditor, which
 * announces `editing`, through setModelData to the model's setData, which stores the value and
 * emits `edited`. Check boxes open no editor widget, so setData raises both signals for them. A
 * model reset makes the view span, expand and measure its rows again.
 */
#include "editor/inspector/PropGrid.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// The system's scroll-bar grey of the read-only style.
const QColor ReadOnlyColor(200, 200, 200);

// Picks the kind of spin box in createEditor; a spin row of another value type gets the integer
// one.
bool IsReal(const TInspRow &row)
{
    return row.value_type == u"Float" || row.value_type == u"Double";
}

} // namespace

TPropGridModel::TPropGridModel(QObject *parent) : QAbstractItemModel(parent) {}

// Null is accepted: the model then reports no rows, so the view's reset handler has nothing to
// walk.
void TPropGridModel::SetRows(TInspRows *rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// Signals row by row, since one dataChanged range may span only cells under the same parent. The
// number of rows and their parents must be unchanged; otherwise RowsReset is needed.
void TPropGridModel::RowsChanged()
{
    if (!m_rows)
        return;
    for (int i = 0; i < m_rows->rows.size(); ++i)
        emit dataChanged(IndexOf(i, 0), IndexOf(i, 1));
}

void TPropGridModel::RowsReset()
{
    beginResetModel();
    endResetModel();
}

// Scans the whole list. With the parents -1, 0, 0, -1 the children of -1 are rows 0 and 3, and
// those of 0 are rows 1 and 2.
QList<int> TPropGridModel::ChildrenOf(int parent) const
{
    QList<int> children;
    if (!m_rows)
        return children;
    for (int i = 0; i < m_rows->rows.size(); ++i)
        if (m_rows->rows[i].parent == parent)
            children.append(i);
    return children;
}

int TPropGridModel::RowOf(const QModelIndex &index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex TPropGridModel::IndexOf(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rows.size())
        return {};
    // Qt wants the position among siblings, not in the flat list: with the parents -1, 0, 0, -1
    // row 3 stands at position 1.
    const int position = int(ChildrenOf(m_rows->rows[row].parent).indexOf(row));
    return createIndex(position, column, quintptr(row));
}

QModelIndex TPropGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column > 1)
        return {};
    const QList<int> children = ChildrenOf(parent.isValid() ? RowOf(parent) : -1);
    if (row < 0 || row >= children.size())
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex TPropGridModel::parent(const QModelIndex &child) const
{
    const int row = RowOf(child);
    if (!m_rows || row < 0 || row >= m_rows->rows.size())
        return {};
    // A top-level row has parent -1, for which IndexOf gives the invalid index, Qt's root.
    return IndexOf(m_rows->rows[row].parent, 0);
}

int TPropGridModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention children hang on column 0 alone.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(ChildrenOf(parent.isValid() ? RowOf(parent) : -1).size());
}

int TPropGridModel::columnCount(const QModelIndex &) const
{
    return 2;
}

// `data_editing` switches the whole grid, the other conditions the single row. `read_only` is not
// asked here; it colours the value cell in data().
bool TPropGridModel::IsEditable(int row) const
{
    if (!m_rows || row < 0 || row >= m_rows->rows.size())
        return false;
    const TInspRow &r = m_rows->rows[row];
    return m_rows->data_editing && r.editable && !r.category && !r.editor_read_only &&
        r.editor != TInspEditor::Plain;
}

QVariant TPropGridModel::data(const QModelIndex &index, int role) const
{
    const int row = RowOf(index);
    if (!m_rows || row < 0 || row >= m_rows->rows.size())
        return {};
    const TInspRow &r = m_rows->rows[row];
    if (role == Qt::FontRole && r.category) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::BackgroundRole && r.read_only && index.column() == 1)
        return ReadOnlyColor;
    // A name cut short by the column shows whole as the cell's tip.
    if (index.column() == 0)
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(r.caption) : QVariant();
    if (r.category)
        return {};
    // A null value shows no box at all, rather than an unchecked one.
    if (r.editor == TInspEditor::CheckBox)
        return role == Qt::CheckStateRole && !r.value.isNull()
            ? QVariant(r.value.toBool() ? Qt::Checked : Qt::Unchecked)
            : QVariant();
    if (role == Qt::DisplayRole)
        return m_rows->Text(row);
    if (role == Qt::EditRole)
        return r.value;
    return {};
}

bool TPropGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = RowOf(index);
    if (index.column() != 1 || !IsEditable(row))
        return false;
    TInspRow &r = m_rows->rows[row];
    if (r.editor == TInspEditor::CheckBox) {
        if (role != Qt::CheckStateRole)
            return false;
        // Raised before the value changes, as createEditor does for rows with an editor widget.
        emit editing(row);
        r.value = Qt::CheckState(value.toInt()) == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        r.value = value;
    }
    emit dataChanged(index, index);
    emit edited(row, m_rows->generation);
    return true;
}

Qt::ItemFlags TPropGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int row = RowOf(index);
    // A checkable cell is toggled in place through setData; an editable one goes through the
    // delegate's createEditor.
    if (index.column() == 1 && IsEditable(row))
        f |= m_rows->rows[row].editor == TInspEditor::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant TPropGridModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

TPropGridDelegate::TPropGridDelegate(TPropGridModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *TPropGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    const int row = m_model.RowOf(index);
    if (!m_model.IsEditable(row))
        return nullptr;
    const TInspRow &r = m_model.Rows()->rows[row];
    // createEditor is const, but the handlers below emit the delegate's non-const signals.
    auto *self = const_cast<TPropGridDelegate *>(this);
    QWidget *editor = nullptr;
    switch (r.editor) {
    case TInspEditor::ImageCombo:
    case TInspEditor::FixedCombo: {
        auto *combo = new QComboBox(parent);
        // An image combo shows the description and keeps the value as item data; in a fixed combo
        // the text is itself the value.
        if (r.editor == TInspEditor::ImageCombo)
            for (const TCmbItem &item : r.items)
                combo->addItem(item.description, item.value);
        else
            combo->addItems(r.texts);
        // A choice from the list takes effect at once.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            // The commit has to come first, because closing lets the view dispose of the editor.
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        editor = combo;
        break;
    }
    case TInspEditor::Spin:
        if (IsReal(r)) {
            auto *spin = new QDoubleSpinBox(parent);
            spin->setDecimals(1);
            spin->setRange(-1e9, 1e9);
            editor = spin;
        } else {
            auto *spin = new QSpinBox(parent);
            // Qt's default range of 0 to 99 would clamp on loading: a value of 250 would show as
            // 99, and leaving the editor would then count as an edit.
            spin->setRange(INT_MIN, INT_MAX);
            editor = spin;
        }
        break;
    case TInspEditor::Button: {
        // This composite widget is neither a combo nor a spin box, so setEditorData and
        // setModelData pass it by; the work is left to `button_clicked`, looked up at the moment
        // of the click.
        auto *box = new QWidget(parent);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *text = new QLineEdit(m_model.Rows()->Text(row), box);
        text->setReadOnly(true);
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("Ellipsis"));
        button->setText(QStringLiteral("…"));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, self, [self, row] {
            if (self->button_clicked)
                self->button_clicked(row);
        });
        editor = box;
        break;
    }
    default:
        return nullptr;
    }
    // Reached only when an editor was really made; refused and plain rows have returned null
    // before.
    emit m_model.editing(row);
    return editor;
}

void TPropGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const int row = m_model.RowOf(index);
    if (row < 0)
        return;
    const TInspRow &r = m_model.Rows()->rows[row];
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QSignalBlocker quiet(combo);
        // A value that isn't in the list gives index -1, an empty choice, which setModelData does
        // not commit.
        combo->setCurrentIndex(r.editor == TInspEditor::ImageCombo ? combo->findData(r.value)
                                                                   : combo->findText(r.value.toString()));
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(r.value.toInt());
    } else if (auto *real = qobject_cast<QDoubleSpinBox *>(editor)) {
        real->setValue(r.value.toDouble());
    }
}

void TPropGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const int row = m_model.RowOf(index);
    if (row < 0)
        return;
    const TInspRow &r = m_model.Rows()->rows[row];
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() < 0)
            return;
        model->setData(index, r.editor == TInspEditor::ImageCombo ? combo->currentData() : QVariant(combo->currentText()),
                       Qt::EditRole);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Leaving a spin edit untouched is no edit.
        if (r.value.isNull() || spin->value() != r.value.toInt())
            model->setData(index, spin->value(), Qt::EditRole);
    } else if (auto *real = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Null is tested by itself because it also converts to 0; by the comparison alone, a 0
        // entered in an empty row would be lost.
        if (r.value.isNull() || real->value() != r.value.toDouble())
            model->setData(index, real->value(), Qt::EditRole);
    }
}

TPropGrid::TPropGrid(QWidget *parent) : QTreeView(parent)
{
    m_model = new TPropGridModel(this);
    m_delegate = new TPropGridDelegate(*m_model, this);
    setModel(m_model);
    setItemDelegateForColumn(1, m_delegate);
    setHeaderHidden(true);
    // With CurrentChanged the editor opens as soon as a cell becomes current, without a second
    // click.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setMinimumHeight(100);
    header()->setStretchLastSection(true);
    setAllColumnsShowFocus(true);
    // Categories read across both columns, and open.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const int row = m_model->RowOf(m_model->index(r, 0));
            setFirstColumnSpanned(r, QModelIndex(), m_model->Rows()->rows[row].category);
        }
        // A reset makes the view forget which branches were open.
        expandAll();
        FitNameColumn();
    });
    FitNameColumn();
}

int TPropGrid::NameWidthNeeded() const
{
    const TInspRows *rows = m_model->Rows();
    if (!rows)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (int row = 0; row < rows->rows.size(); ++row) {
        // Categories read across both columns.
        if (rows->rows[row].category)
            continue;
        // Counts the ancestors; the bound by the number of rows ends the walk even if parents
        // formed a loop. With an indentation of 20 and a decorated root, a row under one category
        // is indented 20 * (1 + 1) = 40.
        int depth = 0;
        for (int up = rows->rows[row].parent; up >= 0 && depth < rows->rows.size(); up = rows->rows[up].parent)
            ++depth;
        const QModelIndex index = m_model->IndexOf(row, 0);
        const int indent = indentation() * (depth + (rootIsDecorated() ? 1 : 0));
        widest = std::max(widest, indent + itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return widest;
}

void TPropGrid::FitNameColumn()
{
    // In a viewport 300 wide, a needed width of 180 is cut to 150, while 120 is taken as it is.
    header()->resizeSection(0, std::min(NameWidthNeeded(), viewport()->width() / 2));
}

void TPropGrid::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // The upper limit depends on the viewport's width, so it is worked out anew after the base
    // class has laid out the view.
    FitNameColumn();
}
