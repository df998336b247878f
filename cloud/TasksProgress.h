#pragma once

#include <QPointer>
#include <QtGlobal>

class QLabel;
class QProgressBar;

// Where a window shows how far a transfer of the tasks service has come: an
// optional bar and label of its own. Given to the call as its progress: the
// bar's maximum follows the total, its position the bytes so far, and the
// label shows the share as "00.##%". An unknown or zero total leaves the
// label as it is. A given bar starts at 0; widgets gone meanwhile are left
// alone.
class TTransferProgress
{
public:
    TTransferProgress(QProgressBar *bar, QLabel *label);
    void operator()(qint64 done, qint64 total) const;

private:
    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_label;
};
