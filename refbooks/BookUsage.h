#pragma once

// Whether orders and settings still use a row of a small book: a delete is
// refused while a row of another table holds its key, since no foreign key
// of the database guards these references.

namespace fb {
class Transaction;
}

enum class TBookUse {
    Department,   // orders' department
    HouseType,    // orders' house type
    ReadinessKind, // orders' readiness kind
    PaymentType,  // payments' type
    Currency,     // orders' and materials' currency
    MoveKind,     // crew movements' kind
    Brigade,      // crew movements' brigade
    Status,       // orders' status
    Difficulty,   // order lines' difficulty
    Letterhead,   // orders' letterhead
};

// True when no row of the tables that refer to the book holds the key.
bool IsBookRowUnused(fb::Transaction &transaction, TBookUse use, int key);
