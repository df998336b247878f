#pragma once

#include <QTabBar>
#include <QTabWidget>

// The tab bar of a page control that has less room than its tabs' captions
// need: the longest captions are shortened first (to the same width), the
// short ones stay whole, and no page hides behind scroll arrows. Hovering a
// shortened tab shows its whole caption, unless the tab has a tool tip of its
// own.
class PageTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

    QSize minimumSizeHint() const override;

protected:
    QSize minimumTabSizeHint(int index) const override;
    bool event(QEvent *event) override;
};

// A page control with that tab bar.
class PageTabs : public QTabWidget
{
public:
    explicit PageTabs(QWidget *parent = nullptr);
};
