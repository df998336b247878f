#pragma once

// The journal footer's totals summed beside the window. Over the orders of a
// long period the sums take the database a second or more: they run on a
// thread of their own, through an attachment of their own that only reads
// and lives only while a sum runs, and the answer comes back to the window's
// thread as a signal. Every write of the program stays on the data module's
// one connection.

#include "orders/AccJournalTotals.h"
#include "orders/OwnReaderWorker.h"

#include <QObject>

#include <exception>

class TFrmData;

class TAccJournalTotalsReader : public QObject
{
    Q_OBJECT

public:
    // Attaches to the database the data module has open, as its user.
    explicit TAccJournalTotalsReader(TFrmData &data, QObject *parent = nullptr);
    // Stops a sum that runs and waits until its attachment is gone.
    ~TAccJournalTotalsReader() override;
    TAccJournalTotalsReader(const TAccJournalTotalsReader &) = delete;
    TAccJournalTotalsReader &operator=(const TAccJournalTotalsReader &) = delete;

    // Sums the orders the query picks, those the filter keeps when it has
    // terms; Summed or Failed answers. A request supersedes those before it:
    // a sum of theirs that runs is stopped, and one that is done is never
    // reported.
    void Request(const TAccJournalQuery &query, const GridRowFilter &filter = {});
    // Drops the request, which then gets no answer, and returns once no
    // attachment of the reader is left (the journal closed, the database is
    // changing).
    void Release();
    // A request waits for its answer.
    bool Pending() const { return m_pending; }

signals:
    void Summed(const TAccJournalTotals &totals);
    // The sums could not be read; the text says why in words (the log has
    // the engine's own).
    void Failed(const QString &text);

private:
    void answer(quint64 ticket, const TAccJournalTotals &totals);
    void fail(quint64 ticket, const std::exception_ptr &error);

    TFrmData &m_data;
    TOwnReaderWorker m_worker;
    quint64 m_tickets = 0; // the last ticket given
    bool m_pending = false;
};
