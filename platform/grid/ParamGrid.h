#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <functional>

class QComboBox;

namespace fb {
class Transaction;
}

// One parameter of a parameter list: its name and its value text.
struct ParamRow
{
    QString name;
    QString value;

    bool operator==(const ParamRow &) const = default;
};

// The rows of a parameter list ("name=value" lines): blank lines are
// skipped, a line is split at its first "=" (a line without one is a name
// with an empty value); nothing is trimmed.
QList<ParamRow> paramRowsFromLines(const QStringList &lines);

// The grid in which a dialog sets calculation parameters: column 0 holds each
// parameter's name (read only), the value column(s) its value text. Editing a
// value cell (double click, click on the current cell, F2 or typing) lays a
// drop-down list of the parameter's allowed values over the cell, with the
// cell's text pre-selected when it is among them, and drops it down; choosing
// an item writes its text into the cell, leaving the list any other way keeps
// the cell as it was. Rows are numbered from 0 (the header is not a row).
//
//   ParamGrid *grid = new ParamGrid(this);
//   grid->setObjectName("GrdParams");
//   grid->setHeaders({tr("Параметр"), tr("Значение")});
//   grid->setValueSource(databaseValueSource(transaction));
//   connect(grid, &ParamGrid::valueListFailed, this, &showError);
//   grid->setParams(rows);
//   ...
//   if (grid->firstEmptyRow() >= 0) refuse;       // the dialog's OK check
//   izd.params = grid->paramLines();              // the result
class ParamGrid : public QTableWidget
{
    Q_OBJECT

public:
    // The allowed values of the named parameter, in the order they are
    // offered. It may throw std::exception: the list then does not open and
    // valueListFailed tells the reason.
    using ValueSource = std::function<QStringList(const QString &name)>;
    // Whether the named parameter is locked (its value may not be changed).
    using LockTest = std::function<bool(const QString &name)>;
    // What editing a locked parameter's cell shows: its list over the cell,
    // greyed and disabled, never dropped down (Shown), or nothing (Hidden).
    // The cell keeps its value either way.
    enum class LockedList { Shown, Hidden };

    explicit ParamGrid(QWidget *parent = nullptr);

    // The column captions: the name column, then one per value column (the
    // default is two columns without captions). Rows are kept.
    void setHeaders(const QStringList &captions);
    void setValueSource(ValueSource source) { m_source = std::move(source); }
    // Without a lock test no parameter is locked.
    void setLockTest(LockTest test, LockedList shown = LockedList::Shown);
    // A row whose list holds these values in every value column, in place of
    // the value source's (a sliding insertion's plane row: "1" and "2").
    void setRowValues(int row, const QStringList &values);
    // Enter on the open list writes its current item into the cell and moves
    // to the next row (the fittings dialog); otherwise Enter goes on to the
    // dialog (its default button).
    void setEnterMovesDown(bool on) { m_enterMovesDown = on; }

    // Replaces the rows: one per parameter, its value in value column 1.
    void setParams(const QList<ParamRow> &rows);
    // Appends a row: the name and its values, one per value column.
    void appendParam(const QString &name, const QStringList &values = {});
    int paramCount() const { return rowCount(); }
    QString paramName(int row) const;
    // Column 1 is the first value column.
    QString paramValue(int row, int column = 1) const;
    void setParamValue(int row, const QString &value, int column = 1);
    QList<ParamRow> params() const;

    // The first row with a value cell that is empty once trimmed; -1 when
    // every value is set (also when there are no rows).
    int firstEmptyRow() const;
    // The parameter list of the rows in grid order: "name=value" with the
    // value of column 1 as it stands (untrimmed), one line per row.
    QStringList paramLines() const;

    // Starts editing the cell as the user would; false when it does not open
    // (column 0, a Hidden locked parameter, a failing value source).
    bool openValueList(int row, int column = 1);
    // The value list while it is laid over a cell (objectName
    // "cbInplaceComboBox"), else nullptr.
    QComboBox *valueList() const;

signals:
    // The value source failed with this text; the list stayed closed.
    void valueListFailed(const QString &message);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class Delegate;
    friend class Delegate;

    bool isLocked(int row) const;
    // The list for a cell; false when the source failed (already signalled).
    bool valuesFor(int row, QStringList &values);

    ValueSource m_source;
    LockTest m_lockTest;
    LockedList m_lockedList = LockedList::Shown;
    QHash<int, QStringList> m_rowValues;
    bool m_enterMovesDown = false;
    Delegate *m_delegate;
};

// The allowed values of a parameter as the database gives them: the
// procedure RSH_GET_SP_PARAM_NAME, ascending by value, read in the
// transaction, which is then committed retaining (unless a savepoint is set
// in it, whose work must not be published half done). Throws fb::Error.
ParamGrid::ValueSource databaseValueSource(fb::Transaction &transaction);
