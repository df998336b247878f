/*
 * Turns the byte counts of a running transfer into a bar position and a percentage text, ignoring
 * calls from outside the GUI thread.
 */
#include "cloud/TasksProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

namespace {

// "00.##%": at least two whole digits, at most two decimals, no trailing zeros.
QString percentText(double percent)
{
    // The two fixed decimals keep the point in place, so the trimming stops there: "100.00"
    // becomes "100%", and "5.50" becomes "5.5" and then "05.5%".
    QString text = QString::number(percent, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype whole = text.indexOf(QLatin1Char('.')) < 0 ? text.size() : text.indexOf(QLatin1Char('.'));
    if (whole < 2)
        text.prepend(QString(2 - whole, QLatin1Char('0')));
    return text + QLatin1Char('%');
}

} // namespace

TTransferProgress::TTransferProgress(QProgressBar *bar, QLabel *label) : m_bar(bar), m_label(label)
{
    if (bar) {
        bar->setMinimum(0);
        bar->setValue(0);
    }
}

void TTransferProgress::operator()(qint64 done, qint64 total) const
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return; // the widgets belong to the GUI thread
    if (m_bar) {
        // Taking the larger of both counts keeps the position within the bar; INT_MAX caps what a
        // bar can hold.
        const int maximum = int(qMin<qint64>(qMax(total, done), INT_MAX));
        // A known total sets the maximum exactly; an unknown one only lets it grow.
        if (total > 0 ? m_bar->maximum() != maximum : m_bar->maximum() < maximum)
            m_bar->setMaximum(maximum);
        m_bar->setValue(int(qMin<qint64>(done, INT_MAX)));
    }
    if (m_label && total > 0)
        m_label->setText(percentText(100.0 * double(done) / double(total)));
}
