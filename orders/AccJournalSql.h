#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The journal's select of the orders of a period (QSpDocAccZag's, with its
// parameters dat_beg, dat_end, filter and sotrname): for a reading of the
// same rows outside the journal. The note (PRIM) is empty: the journal reads
// it for one order at a time.
QString AccJournalZagSelect();
// The same select's rows :zb_rows_first to :zb_rows_last (from 1), in its
// order (Dataset::setRowsSql).
QString AccJournalZagRowsSelect();
// The same select's rows of the orders with the keys in the runs given
// (first and last key of each), in no order: for rows read beside the
// window. A run of one key takes :zb_lo<run>, a longer one :zb_lo<run> and
// :zb_hi<run>: the orders around the one a search found mostly have keys
// in a row, and a condition per key costs the database's preparing more
// than the reading.
QString AccJournalZagRowsOf(const std::vector<std::pair<qint64, qint64>> &runs);

// The journal's rows (the columns of a journal row before its names) of the
// orders `where` picks, a condition on the header under the alias z; without
// packages, the rows lack IDPACK and DATE_EXP.
QString AccJournalRows(const QString &where, bool packages = true);

// A select of one journal field's values over the orders of the period the
// journal shows (its parameters), for the journal's search over orders not
// read yet: the header's own columns and the names it joins. Empty for the
// others (the order's sums and package).
QString AccJournalFieldValues(const QString &field);
// The same for several fields at once, the journal's rows in the journal's
// order: for finding where a row lies among them without the order's sums
// and package. Empty when a field is not among those.
QString AccJournalFieldsAlone(const QStringList &fields);
// One of those fields: its value over the header z, and the join it needs
// (empty for the header's own); nullopt for a field not among them.
std::optional<std::pair<QString, QString>> AccJournalFieldAlone(const QString &field);
