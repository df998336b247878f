#pragma once

#include <QToolBar>

// The tool bar of a list or a pane: it narrows no further than its commands
// need, so that a splitter or a small screen never puts one of them behind
// the overflow arrow, where it is easily missed.
class TPaneToolBar : public QToolBar
{
public:
    using QToolBar::QToolBar;
    QSize minimumSizeHint() const override
    {
        return QSize(sizeHint().width(), QToolBar::minimumSizeHint().height());
    }
};
