/*
 * Holds table rows column by column, each column in an array fitted to its type. A slot number is
 * a row's index in every column, so an append must grow all columns by one. A bit per cell marks
 * NULL; a value whose type differs from its column's is kept in `foreign` behind that bit, and
 * value() looks there before it answers NULL. reset() sets the columns first; rows then come from
 * a query, from another store or empty, and are changed through setValue().
 */
#include "platform/dataset/ColumnStore.h"

#include "platform/fb/Query.h"

#include <QDate>
#include <QTime>

ColumnStore::Kind ColumnStore::kindOf(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
        return Kind::Int;
    case QMetaType::LongLong:
        return Kind::LongLong;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Variant;
    }
}

// Variant columns get UnknownType because putTyped() takes their values before it compares types.
// Clearing before resize() also empties the text caches, which belong to the old columns.
void ColumnStore::reset(const QList<QMetaType::Type> &types)
{
    m_columns.clear();
    m_columns.resize(size_t(types.size()));
    for (qsizetype i = 0; i < types.size(); ++i) {
        m_columns[size_t(i)].kind = kindOf(types[i]);
        m_columns[size_t(i)].type = m_columns[size_t(i)].kind == Kind::Variant ? QMetaType::UnknownType : types[i];
    }
    m_slots = 0;
}

void ColumnStore::clear()
{
    reset({});
}

// The column kinds, `seen` and `decoded` stay, so rows read again can share the texts already
// collected. Numbering restarts at 0, and slot numbers handed out before no longer mean the same
// rows.
void ColumnStore::dropRows()
{
    for (Column &c : m_columns) {
        c.nulls.clear();
        c.integers.clear();
        c.reals.clear();
        c.stamps.clear();
        c.texts.clear();
        c.bytes.clear();
        c.variants.clear();
        c.foreign.clear();
    }
    m_slots = 0;
}

// The new row reads as NULL in every field until setValue() fills it.
quint32 ColumnStore::appendSlot()
{
    for (Column &c : m_columns)
        appendNull(c, m_slots);
    return m_slots++;
}

void ColumnStore::putText(Column &c, quint32 slot, QString &&text)
{
    // Rows of a journal repeat their customers, statuses and currencies:
    // a text read before is kept once. A column of texts that hardly repeat
    // (numbers of contracts) stops collecting at a bound. Empty texts are
    // kept as read: an empty and a null text compare equal.
    if (text.isEmpty()) {
        c.texts[slot] = std::move(text);
        return;
    }
    if (const auto seen = c.seen.constFind(text); seen != c.seen.cend()) {
        c.texts[slot] = *seen;
        return;
    }
    // At the bound new texts are still stored, only not remembered; those collected earlier keep
    // being found.
    if (c.seen.size() < Column::kSeenMax)
        c.seen.insert(text);
    c.texts[slot] = std::move(text);
}

void ColumnStore::readText(Column &c, quint32 slot, const fb::Query &query, int i)
{
    // A text whose bytes came before takes the text they were decoded to.
    // Empty texts are read as they are.
    const QByteArrayView bytes = query.textBytes(i);
    if (bytes.isEmpty()) {
        putText(c, slot, query.toString(i));
        return;
    }
    // fromRawData() copies nothing, so a hit needs no decoding and no copy of the bytes. The key
    // inserted below is a real copy by toByteArray(), because it has to outlive the bytes the view
    // points at.
    if (const auto known = c.decoded.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        known != c.decoded.cend()) {
        c.texts[slot] = *known;
        return;
    }
    QString text = query.toString(i);
    if (c.decoded.size() < Column::kSeenMax)
        c.decoded.insert(bytes.toByteArray(), text);
    c.texts[slot] = std::move(text);
}

quint32 ColumnStore::appendFrom(const fb::Query &query)
{
    // One pass a row: each column grows by the value read, or by an empty
    // one behind its NULL bit.
    const quint32 slot = m_slots;
    // A word of the null bits covers 64 slots: slots 0, 64 and 128 each start one, and slot 70
    // falls in word 1.
    const bool newWord = (slot & 63) == 0;
    // Declared outside the try so that the handler goes on at the column that failed; those before
    // it already hold their value.
    int i = 0;
    try {
        for (; i < int(m_columns.size()); ++i)
            appendValue(m_columns[size_t(i)], slot, newWord, query, i);
    } catch (...) {
        // A value that could not be read (a blob, say): the slot is kept,
        // every column as long as the others, so the store stays whole.
        for (; i < int(m_columns.size()); ++i)
            appendNull(m_columns[size_t(i)], slot);
        ++m_slots;
        throw;
    }
    return m_slots++;
}

// The caller must pass a store with the same kinds in the same column order, and `from` must be an
// existing slot of it.
quint32 ColumnStore::appendRowOf(const ColumnStore &other, quint32 from)
{
    const quint32 slot = m_slots;
    const bool newWord = (slot & 63) == 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        const Column &o = other.m_columns[i];
        if (newWord)
            c.nulls.push_back(0);
        // The switch copies a NULL cell's filler as well, since skipping it would shift every
        // later row of the column. A foreign value travels with its bit.
        if (isNullAt(o, from)) {
            setNullAt(c, slot, true);
            if (const auto it = o.foreign.constFind(from); it != o.foreign.cend())
                c.foreign.insert(slot, *it);
        }
        switch (c.kind) {
        case Kind::Int:
        case Kind::LongLong:
        case Kind::Bool:
        case Kind::Date:
        case Kind::Time:
            c.integers.push_back(o.integers[from]);
            break;
        case Kind::Double:
        case Kind::Float:
            c.reals.push_back(o.reals[from]);
            break;
        case Kind::DateTime:
            c.stamps.push_back(o.stamps[from]);
            break;
        case Kind::String:
            c.texts.push_back(o.texts[from]);
            break;
        case Kind::Bytes:
            c.bytes.push_back(o.bytes[from]);
            break;
        case Kind::Variant:
            c.variants.push_back(o.variants[from]);
            break;
        }
    }
    return m_slots++;
}

// The size tests let this finish a column where appendValue() threw halfway: the null word or an
// empty text may be there already, and a second one would shift every later row. At slot 64 with
// the word added, nulls.size() is 2 and 64 >> 6 is 1, so none is added.
void ColumnStore::appendNull(Column &c, quint32 slot)
{
    if (c.nulls.size() <= size_t(slot >> 6))
        c.nulls.push_back(0);
    setNullAt(c, slot, true);
    switch (c.kind) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::Bool:
    case Kind::Date:
    case Kind::Time:
        if (c.integers.size() <= slot)
            c.integers.push_back(0);
        break;
    case Kind::Double:
    case Kind::Float:
        if (c.reals.size() <= slot)
            c.reals.push_back(0);
        break;
    case Kind::DateTime:
        if (c.stamps.size() <= slot)
            c.stamps.emplace_back();
        break;
    case Kind::String:
        if (c.texts.size() <= slot)
            c.texts.emplace_back();
        break;
    case Kind::Bytes:
        if (c.bytes.size() <= slot)
            c.bytes.emplace_back();
        break;
    case Kind::Variant:
        if (c.variants.size() <= slot)
            c.variants.emplace_back();
        break;
    }
}

void ColumnStore::appendValue(Column &c, quint32 slot, bool newWord, const fb::Query &query, int i)
{
    if (newWord)
        c.nulls.push_back(0);
    const bool null = query.isNull(i);
    if (null)
        setNullAt(c, slot, true);
    switch (c.kind) {
    case Kind::Int:
    case Kind::LongLong:
        c.integers.push_back(null ? 0 : query.toLongLong(i));
        break;
    case Kind::Bool:
        c.integers.push_back(null ? 0 : query.value(i).toBool());
        break;
    case Kind::Double:
    case Kind::Float:
        c.reals.push_back(null ? 0 : query.toDouble(i));
        break;
    case Kind::Date:
        c.integers.push_back(null ? 0 : query.toDate(i).toJulianDay());
        break;
    case Kind::Time: {
        const QTime time = null ? QTime() : query.value(i).toTime();
        // -1 stands for an invalid time, since 0 is midnight; 01:00 is kept as 3600000.
        c.integers.push_back(time.isValid() ? time.msecsSinceStartOfDay() : -1);
        break;
    }
    case Kind::DateTime:
        c.stamps.push_back(null ? QDateTime() : query.toDateTime(i));
        break;
    case Kind::String:
        // The element has to exist before readText(), which assigns by slot; for NULL it stays a
        // null text.
        c.texts.emplace_back();
        if (!null)
            readText(c, slot, query, i);
        break;
    case Kind::Bytes:
        c.bytes.push_back(null ? QByteArray() : query.value(i).toByteArray());
        break;
    case Kind::Variant:
        c.variants.push_back(null ? QVariant() : query.value(i));
        break;
    }
}

QVariant ColumnStore::value(quint32 slot, int field) const
{
    if (field < 0 || field >= int(m_columns.size()) || slot >= m_slots)
        return QVariant();
    const Column &c = m_columns[size_t(field)];
    if (isNullAt(c, slot)) {
        // A set bit means NULL or a value of another type; the lookup below gives an invalid
        // QVariant for a slot without such a value.
        if (c.foreign.isEmpty())
            return QVariant();
        return c.foreign.value(slot);
    }
    switch (c.kind) {
    case Kind::Int:
        return QVariant(int(c.integers[slot]));
    case Kind::LongLong:
        return QVariant(qlonglong(c.integers[slot]));
    case Kind::Bool:
        return QVariant(c.integers[slot] != 0);
    case Kind::Double:
        return QVariant(c.reals[slot]);
    case Kind::Float:
        return QVariant(float(c.reals[slot]));
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(c.integers[slot]));
    case Kind::Time:
        return QVariant(c.integers[slot] < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(int(c.integers[slot])));
    case Kind::DateTime:
        return QVariant(c.stamps[slot]);
    case Kind::String:
        return QVariant(c.texts[slot]);
    case Kind::Bytes:
        return QVariant(c.bytes[slot]);
    case Kind::Variant:
        return c.variants[slot];
    }
    return QVariant();
}

bool ColumnStore::putTyped(Column &c, quint32 slot, const QVariant &value)
{
    if (c.kind == Kind::Variant) {
        c.variants[slot] = value;
        return true;
    }
    // The match is exact, without conversion: an int offered to a Double column is refused, and
    // setValue() keeps it as the int it was.
    if (value.typeId() != c.type)
        return false;
    switch (c.kind) {
    case Kind::Int:
        c.integers[slot] = value.toInt();
        break;
    case Kind::LongLong:
        c.integers[slot] = value.toLongLong();
        break;
    case Kind::Bool:
        c.integers[slot] = value.toBool();
        break;
    case Kind::Double:
        c.reals[slot] = value.toDouble();
        break;
    case Kind::Float:
        c.reals[slot] = value.toFloat();
        break;
    case Kind::Date: {
        // An invalid date keeps its own day number and reads back invalid.
        c.integers[slot] = value.toDate().toJulianDay();
        break;
    }
    case Kind::Time: {
        const QTime time = value.toTime();
        c.integers[slot] = time.isValid() ? time.msecsSinceStartOfDay() : -1;
        break;
    }
    case Kind::DateTime:
        c.stamps[slot] = value.toDateTime();
        break;
    case Kind::String:
        c.texts[slot] = value.toString();
        break;
    case Kind::Bytes:
        c.bytes[slot] = value.toByteArray();
        break;
    case Kind::Variant:
        break;
    }
    return true;
}

// Frees what the old value held and removes its foreign entry; left there, it would show again
// once the cell turned NULL. Numbers may stay, as the NULL bit hides them or putTyped() overwrites
// them.
void ColumnStore::release(Column &c, quint32 slot)
{
    switch (c.kind) {
    case Kind::DateTime:
        c.stamps[slot] = QDateTime();
        break;
    case Kind::String:
        c.texts[slot] = QString();
        break;
    case Kind::Bytes:
        c.bytes[slot] = QByteArray();
        break;
    case Kind::Variant:
        c.variants[slot] = QVariant();
        break;
    default:
        break;
    }
    if (!c.foreign.isEmpty())
        c.foreign.remove(slot);
}

void ColumnStore::setValue(quint32 slot, int field, const QVariant &value)
{
    if (field < 0 || field >= int(m_columns.size()) || slot >= m_slots)
        return;
    Column &c = m_columns[size_t(field)];
    release(c, slot);
    if (!value.isValid()) {
        setNullAt(c, slot, true);
        return;
    }
    // In a Double column 12.5 goes to the array and clears the bit, while the text "12,5" is
    // refused here and kept as text. A later double replaces it, release() having dropped the
    // text.
    if (putTyped(c, slot, value)) {
        setNullAt(c, slot, false);
        return;
    }
    // Kept as it came, behind a NULL in the column's own array.
    setNullAt(c, slot, true);
    c.foreign.insert(slot, value);
}

// Foreign values come out in their own type, so setRow() can put the list back unchanged.
QVariantList ColumnStore::row(quint32 slot) const
{
    QVariantList values;
    values.reserve(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        values.append(value(slot, i));
    return values;
}

void ColumnStore::setRow(quint32 slot, const QVariantList &values)
{
    // A list shorter than the columns sets the rest to NULL; surplus values are ignored.
    for (int i = 0; i < fieldCount(); ++i)
        setValue(slot, i, i < values.size() ? values.at(i) : QVariant());
}

void ColumnStore::clearSlot(quint32 slot)
{
    // The slot keeps its place and number; writing NULL through setValue() also frees its texts,
    // byte arrays and foreign values.
    for (int i = 0; i < fieldCount(); ++i)
        setValue(slot, i, QVariant());
}
