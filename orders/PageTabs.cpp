#include "orders/PageTabs.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

QSize PageTabBar::minimumSizeHint() const
{
    // The bar's least width: every caption shortened as far as it goes.
    QSize least(0, 0);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const QSize tab = QTabBar::minimumTabSizeHint(i);
        least = QSize(least.width() + tab.width(), std::max(least.height(), tab.height()));
    }
    return least.isEmpty() ? QTabBar::minimumSizeHint() : least;
}

// The bar lays its tabs out between these widths and their whole widths,
// taking the same from each: a tab as wide as the bar's room allows it
// (every tab wider is cut to the same width, the narrower ones kept whole)
// gives nothing.
QSize PageTabBar::minimumTabSizeHint(int index) const
{
    const QSize least = QTabBar::minimumTabSizeHint(index);
    QList<int> whole;
    int room = width();
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const int need = tabSizeHint(i).width();
        const int cut = QTabBar::minimumTabSizeHint(i).width();
        // Cut to at least its least width: that much is taken anyway.
        room -= cut;
        whole.append(need - cut);
    }
    if (room <= 0)
        return least;
    // The level up to which every tab's share above its least width fits.
    std::sort(whole.begin(), whole.end());
    int level = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const qsizetype left = whole.size() - i;
        const int step = whole.at(i) - level;
        if (qint64(step) * left > room) {
            level += int(room / left);
            room = 0;
            break;
        }
        room -= step * int(left);
        level = whole.at(i);
    }
    if (room > 0)
        return tabSizeHint(index);
    const int extra = std::min(tabSizeHint(index).width() - least.width(), level);
    return QSize(least.width() + std::max(extra, 0), least.height());
}

bool PageTabBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && width() < sizeHint().width()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int tab = tabAt(help->pos());
        if (tab >= 0 && tabToolTip(tab).isEmpty()) {
            QToolTip::showText(help->globalPos(), tabText(tab), this, tabRect(tab));
            return true;
        }
    }
    return QTabBar::event(event);
}

PageTabs::PageTabs(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(false);
}
