#pragma once

// Statements of the reference books' own routines, with named parameters.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace fb {
class Transaction;
}

// Runs the statement; the number of rows it changed.
qint64 RunSql(fb::Transaction &tr, const QString &sql, const QVariantMap &params = {});
// The first column of the first row; null when there is none.
QVariant SqlValue(fb::Transaction &tr, const QString &sql, const QVariantMap &params = {});

// Runs `work`, which stores rows under a new key taken as the largest plus
// one, as one unit of work: when another workstation stored the same key
// first, the unit is undone and run again with the next key. With `publish`
// the unit publishes itself (inside a caller's unit it joins that unit);
// without, the caller's unit publishes it.
void WithNewKey(fb::Transaction &tr, const std::function<void()> &work, bool publish = true);
