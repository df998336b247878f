#pragma once

#include <QHash>
#include <QWidget>

class GridView;

// A footer strip under a grid: a text under each column that has one (a
// summary), aligned with the column as the user moves, sizes, hides and
// scrolls the columns. The owner puts it below the grid in the same layout
// and sets the texts.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit GridFooter(GridView *grid, QWidget *parent = nullptr);

    // The text under the named column; an empty text clears it.
    void setText(const QString &columnName, const QString &text);
    QString text(const QString &columnName) const { return m_texts.value(columnName); }
    void clear();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GridView *m_grid;
    QHash<QString, QString> m_texts;
};
