#pragma once

// Where the journal's search lands among the orders the journal has not read
// yet, found beside the window, on a thread of its own, through an
// attachment of its own that only reads and is kept a few seconds after the
// last key (the next key asks again).
// For the order's number, customer, date, sums, the header's texts and the
// totals of the order's lines (each order's alone) the database walks the journal's orders itself up to the first that matches,
// and counts them: the values that match are worked out first through the
// column's own text rule (the numbers, customers and days so shown, the
// sums' ranges; the texts in capitals), among the orders the filter row
// keeps, its rule said in SQL (AccJournalFilterSql). The order's comment and
// sum have indices, and so have the totals of its lines the database keeps
// for each order: the orders that match are looked up through them first,
// so that a key none has is refused at once, and the walk goes to the first
// of a few by their keys. Otherwise, and under a filter row SQL does
// not say, the journal's own select of the period is streamed, one field
// (and those of the filter row) a row, each value through the column's own
// text rule.
// The answer, a position in the journal's order, comes back to the window's
// thread, under a filter row with the positions on the way the filter
// keeps; the grid then goes on reading at it, or gives the key up.

#include "orders/OwnReaderWorker.h"
#include "platform/grid/GridSeeker.h"

#include <QObject>
#include <QVariantList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class Dataset;
class TFrmData;

class TAccJournalSeeker : public QObject, public GridSeeker
{
    Q_OBJECT

public:
    // Looks among the orders `zag` (the journal's select) reads with its
    // parameters of the moment, on the database the data module has open.
    // The rows around the order found are read beside the window too, and
    // offered to `zag` for the grid's jump there (Dataset::offerRows).
    TAccJournalSeeker(TFrmData &data, Dataset &zag, QObject *parent = nullptr);
    // Stops a seek that runs and waits until its attachment is gone.
    ~TAccJournalSeeker() override;
    TAccJournalSeeker(const TAccJournalSeeker &) = delete;
    TAccJournalSeeker &operator=(const TAccJournalSeeker &) = delete;

    // Fields of the journal's select; not the note, which it reads for one
    // order at a time.
    bool canSeek(const QString &fieldName) const override;
    void seek(const Request &request, std::function<void(int position)> found) override;
    // Drops the request, which then gets no answer; returns at once.
    void cancel() override;
    // Under a filter row, the database's walk and the one through the rows
    // both tell which orders on the way the filter keeps.
    std::optional<std::vector<int>> keptBefore() const override { return m_kept; }
    // As cancel(), and returns once no attachment of the seeker is left.
    // Closing the database calls it too.
    void Release();
    // How long the attachment is kept after a seek.
    static constexpr std::chrono::milliseconds kKeepAttachment{3000};
    // The clock the keeping is counted on (tests move their own).
    void SetClock(TOwnReaderWorker::Clock now) { m_worker.SetClock(std::move(now)); }
    void ClockMoved() { m_worker.ClockMoved(); }

private:
    void answer(quint64 ticket, int position, int first, std::vector<QVariantList> rows,
                std::optional<std::vector<int>> kept);
    void fail(quint64 ticket, const std::exception_ptr &error);

    TFrmData &m_data;
    Dataset &m_zag;
    TOwnReaderWorker m_worker;
    int m_keeper; // its place among the data module's kept readers
    quint64 m_tickets = 0; // the last ticket given
    std::function<void(int)> m_found;
    std::optional<std::vector<int>> m_kept; // of the answer being given
};
