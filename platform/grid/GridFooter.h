#pragma once

#include <QHash>
#include <QWidget>

class GridView;

// A footer strip under a grid: a text under each column that has one (a
// summary), aligned with the column as the user moves, sizes, hides and
// scrolls the columns, and cut with an ellipsis where the column is too
// narrow. The owner puts it below the grid in the same layout and sets the
// texts. Summaries that are being made anew show none while they are
// pending; a footer pending or without texts shows its note (what it waits
// for, or why it has none) at its left.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit GridFooter(GridView *grid, QWidget *parent = nullptr);

    // The text under the named column; an empty text clears it.
    void setText(const QString &columnName, const QString &text);
    QString text(const QString &columnName) const { return m_texts.value(columnName); }
    // Drops the texts, the note and the pending state.
    void clear();

    void setPending(bool pending);
    bool pending() const { return m_pending; }
    // Shown while pending or without texts; an empty note shows nothing.
    void setNote(const QString &note);
    QString note() const { return m_note; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GridView *m_grid;
    QHash<QString, QString> m_texts;
    QString m_note;
    bool m_pending = false;
};
