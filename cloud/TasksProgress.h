#pragma once

#include <QtGlobal>

class QLabel;
class QProgressBar;

// Where the tasks service shows how far a transfer has come: an optional
// bar and label, kept until the next call sets others (nullptr for none).
// A given bar starts at 0.
void SetTasksProgressTargets(QProgressBar *bar, QLabel *label);

// The transport's report while posting and receiving: the bar's maximum
// follows the total, its position the bytes so far, and the label shows the
// share as "00.##%". An unknown or zero total leaves the label as it is.
void TasksReceivingData(qint64 done, qint64 total);
