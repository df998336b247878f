#pragma once

#include <QHeaderView>
#include <QWidget>

class GridView;
class QLineEdit;

// The filter row of a grid: an edit under each column header, aligned with
// the column as the user moves, sizes, hides and scrolls the columns. What
// is typed into one keeps the rows whose cell in that column holds it.
class GridFilterRow : public QWidget
{
    Q_OBJECT

public:
    GridFilterRow(GridView *grid, QWidget *parent);

    // Rebuilds the edits for the grid's columns (their filters are cleared
    // with the columns).
    void resetColumns();
    // Places the edits under their columns.
    void layoutEdits();
    QLineEdit *edit(int column) const;
    int preferredHeight() const { return m_height; }

private:
    GridView *m_grid;
    // The grid's header, kept apart: it still lays the edits out while the
    // grid is being destroyed, when the grid is no longer one to ask.
    const QHeaderView *m_header;
    QList<QLineEdit *> m_edits;
    int m_height = 0;
};

// A grid's header that can carry the filter row below its captions, so that
// the view gives the rows the room the two take together.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(GridView *grid);

    void setFilterRowVisible(bool visible);
    // Null while the filter row was never shown.
    GridFilterRow *filterRow() const { return m_filterRow; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int filterHeight() const;
    void placeFilterRow();

    GridView *m_grid;
    GridFilterRow *m_filterRow = nullptr;
};
