#pragma once

// Keys of new header rows whose children live in other tables.

#include <initializer_list>

enum class Generator;

namespace fb {
class Transaction;
}

// A table and its column that holds a header's key.
struct TKeyColumn
{
    const char *table;
    const char *column;
};

// One above the largest key in every column named (the header's own key and
// the columns of its children that refer to it), 1 when all are empty: a
// new header never finds rows that a deleted one left behind. Names come
// only from the callers' code.
int NextFreeKey(fb::Transaction &transaction, std::initializer_list<TKeyColumn> columns);

// The same floor, for keys that rows elsewhere name with no foreign key and
// that a delete leaves named there: the key comes from the generator, moved
// above every key in the columns first, so that a key once given is never
// given again, on this workstation or another.
int NextFreeKey(fb::Transaction &transaction, Generator generator, std::initializer_list<TKeyColumn> columns);
