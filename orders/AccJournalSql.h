#pragma once

#include <QString>

// The journal's select of the orders of a period (QSpDocAccZag's, with its
// parameters dat_beg, dat_end, filter and sotrname): for a reading of the
// same rows outside the journal.
QString AccJournalZagSelect();
