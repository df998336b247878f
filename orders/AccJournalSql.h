#pragma once

#include <QString>

// The journal's select of the orders of a period (QSpDocAccZag's, with its
// parameters dat_beg, dat_end, filter and sotrname): for a reading of the
// same rows outside the journal.
QString AccJournalZagSelect();

// The journal's rows (the columns of a journal row before its names) of the
// orders `where` picks, a condition on the header under the alias z; without
// packages, the rows lack IDPACK and DATE_EXP.
QString AccJournalRows(const QString &where, bool packages = true);
