#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include "platform/dataset/SegmentedArray.h"

#include <cstdint>
#include <vector>

namespace fb {
class Query;
}

// The values of a dataset's rows kept by column: each field in one array of
// its own type (numbers, dates and times in eight bytes, text as shared
// strings), with a bit per cell for NULL. Values are decoded once, when the
// row is read, and a repeated text is kept once.
//
// A cell gives back exactly the QVariant it was given: a value of another
// type than its column's (an integer set into a floating field, say) is kept
// aside as it came. A NULL is an invalid QVariant.
//
// Rows are slots that never move; the dataset keeps their order.
class ColumnStore
{
public:
    // One column per field, of the type a query gives for its values
    // (fb::Query::valueType); UnknownType keeps plain QVariants. Drops every row.
    void reset(const QList<QMetaType::Type> &types);
    void clear();
    // Drops every row, keeping the columns and the texts decoded, for a
    // store filled again and again with rows of the same select.
    void dropRows();

    int fieldCount() const { return int(m_columns.size()); }
    quint32 slotCount() const { return m_slots; }

    // A new slot with every cell NULL.
    quint32 appendSlot();
    // A new slot with the query's current row.
    quint32 appendFrom(const fb::Query &query);
    // A new slot with a row of another store reset with the same types (one
    // filled on another thread), its values as they are there.
    quint32 appendRowOf(const ColumnStore &other, quint32 slot);

    QVariant value(quint32 slot, int field) const;
    void setValue(quint32 slot, int field, const QVariant &value);
    QVariantList row(quint32 slot) const;
    void setRow(quint32 slot, const QVariantList &values);
    // Every cell NULL again, its text released.
    void clearSlot(quint32 slot);

private:
    enum class Kind : unsigned char { Int, LongLong, Bool, Double, Float, Date, Time, DateTime, String, Bytes, Variant };

    struct Column
    {
        Kind kind = Kind::Variant;
        QMetaType::Type type = QMetaType::UnknownType;
        std::vector<std::uint64_t> nulls; // a bit a slot
        // One of these holds the values, by kind; growing, they stay where
        // they are.
        SegmentedArray<std::int64_t> integers; // Int, LongLong, Bool, Date (Julian day), Time (ms, -1 invalid)
        SegmentedArray<double> reals;          // Double, Float
        SegmentedArray<QDateTime> stamps;
        SegmentedArray<QString> texts;
        SegmentedArray<QByteArray> bytes;
        SegmentedArray<QVariant> variants;
        // Values of another type than the column's, by slot.
        QHash<quint32, QVariant> foreign;
        // The texts read so far, shared by the rows that repeat them: by the
        // bytes they came in, so that a repeated text is not decoded again,
        // or (a text without its bytes, as from a blob) by the text.
        static constexpr qsizetype kSeenMax = 4096;
        QHash<QByteArray, QString> decoded;
        QSet<QString> seen;
    };

    static Kind kindOf(QMetaType::Type type);
    static bool isNullAt(const Column &c, quint32 slot)
    {
        return (c.nulls[slot >> 6] >> (slot & 63)) & 1u;
    }
    static void setNullAt(Column &c, quint32 slot, bool null)
    {
        const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
        if (null)
            c.nulls[slot >> 6] |= bit;
        else
            c.nulls[slot >> 6] &= ~bit;
    }
    // Grows the column to hold `slot`, NULL there.
    static void appendNull(Column &c, quint32 slot);
    // Grows the column by the query's value of field `i`.
    static void appendValue(Column &c, quint32 slot, bool newWord, const fb::Query &query, int i);
    // Writes a value of the column's own type; false for any other.
    static bool putTyped(Column &c, quint32 slot, const QVariant &value);
    static void putText(Column &c, quint32 slot, QString &&text);
    static void readText(Column &c, quint32 slot, const fb::Query &query, int i);
    static void release(Column &c, quint32 slot);

    std::vector<Column> m_columns;
    quint32 m_slots = 0;
};
