#pragma once

// A tool bar whose buttons flow onto further rows when the window is too
// narrow for one, so that no command hides behind an extension arrow. It
// holds its actions as a QToolBar does (addAction, addSeparator, actions())
// and shows each as a text-only tool button, in the actions' order; a hidden
// action hides its button. The rows follow the width on every resize.

#include <QList>
#include <QWidget>

class QAction;
class QActionEvent;
class QToolButton;

class TToolFlow : public QWidget
{
    Q_OBJECT

public:
    explicit TToolFlow(QWidget *parent = nullptr);

    QAction *addSeparator();
    // The button that shows the action, null for a separator or a stranger.
    QToolButton *ButtonFor(const QAction *action) const;

protected:
    void actionEvent(QActionEvent *event) override;

private:
    QWidget *makeItem(QAction *action);

    // The actions and the widget that shows each, in the actions' order.
    QList<const QAction *> m_actions;
    QList<QWidget *> m_items;
};
