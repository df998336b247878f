/*
 * Turns a memory table into its byte stream and back. Reading goes strictly front to back through
 * one cursor that refuses to pass the end of the input, and counts taken from the stream are
 * checked before memory is reserved for them. Writing applies the same rules for field names and
 * types, then puts a presence flag before every value. Both directions switch on the same type
 * codes, so the two switches have to stay mirror images of each other. Errors in either direction
 * leave as TMemTableError.
 */
#include "cloud/MemTableStream.h"

#include "cloud/Branch.h"

#include <QDateTime>
#include <QSet>
#include <QtEndian>


namespace {

const QByteArray Magic("QXMT");
constexpr quint16 Version = 1;
constexpr int MaxFields = 1024;
constexpr int MaxNameLength = 255;
// A value takes a byte of the stream at the least (a null) and a QVariant in
// memory: a table holds at most this many, whatever the stream's size.
constexpr quint64 MaxValues = quint64(1) << 20;

// Both directions pass each field through this check first, because the default branch of
// readValue and writeValue treats whatever reaches it as length-prefixed bytes. A new type code
// needs a case here and in both switches; added only here, it would be stored as bytes.
bool knownType(int type)
{
    switch (type) {
    case LeafInt32:
    case LeafDouble:
    case LeafDate:
    case LeafText:
    case LeafBool:
    case LeafInt64:
    case LeafBytes:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fail(const char *what)
{
    throw TMemTableError(QString::fromLatin1(what));
}

// Reads the stream front to back; every read checks what is left.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }

    const char *take(qsizetype count, const char *what)
    {
        // The count is compared with what is left instead of being added to the position, so a
        // huge length cannot overflow the sum and slip through.
        if (count < 0 || count > left())
            fail(what);
        const char *at = m_bytes.constData() + m_pos;
        m_pos += count;
        return at;
    }
    template <typename T>
    T number(const char *what)
    {
        return qFromLittleEndian<T>(take(sizeof(T), what));
    }
    QString utf16(qsizetype units, const char *what)
    {
        // Tested in code units before doubling, so that units * 2 cannot overflow and no string is
        // allocated for text that is not there. With 11 bytes left, 11 / 2 = 5 units pass and 6
        // are refused.
        if (units > left() / 2)
            fail(what);
        const char *at = take(units * 2, what);
        QString text(units, Qt::Uninitialized);
        // Built unit by unit because the text may start at an odd address and the host may not be
        // little-endian.
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(at + 2 * i));
        return text;
    }

private:
    // A reference, not a copy: the array has to outlive the reader, as the parameter of
    // ReadMemTable does.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

QVariant readValue(Reader &in, int type)
{
    switch (type) {
    case LeafInt32:
        return in.number<qint32>("truncated integer");
    case LeafDouble:
        return in.number<double>("truncated number");
    case LeafDate: {
        const double days = in.number<double>("truncated date");
        const QDateTime value = DaysToDateTime(days);
        if (!value.isValid())
            fail("date out of range");
        return value;
    }
    case LeafBool:
        return in.number<quint8>("truncated Boolean") != 0;
    case LeafInt64:
        return QVariant::fromValue(in.number<qint64>("truncated integer"));
    case LeafText:
        return in.utf16(in.number<quint32>("truncated text length"), "truncated text");
    default: {
        const quint32 size = in.number<quint32>("truncated bytes length");
        const char *at = in.take(size, "truncated bytes");
        return QByteArray(at, size);
    }
    }
}

template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void putUtf16(QByteArray &out, const QString &text)
{
    for (const QChar c : text)
        put<quint16>(out, c.unicode());
}

// False when the value does not convert to the type: it is then null.
bool writeValue(QByteArray &out, int type, const QVariant &value)
{
    // The value is encoded aside and appended only when it converted, so a failure leaves `out` as
    // it was and the caller has just the flag to correct.
    QByteArray bytes;
    bool ok = true;
    switch (type) {
    case LeafInt32:
        put<qint32>(bytes, value.toInt(&ok));
        break;
    case LeafDouble:
        put<double>(bytes, value.toDouble(&ok));
        break;
    case LeafDate: {
        const QDateTime date = value.toDateTime();
        ok = date.isValid();
        put<double>(bytes, ok ? DateTimeToDays(date) : 0.0);
        break;
    }
    case LeafBool:
        // toBool reports no failure, so the variant's type is asked whether it can convert at all.
        ok = value.canConvert<bool>();
        put<quint8>(bytes, value.toBool() ? 1 : 0);
        break;
    case LeafInt64:
        put<qint64>(bytes, value.toLongLong(&ok));
        break;
    case LeafText: {
        const QString text = value.toString();
        put<quint32>(bytes, quint32(text.size()));
        putUtf16(bytes, text);
        break;
    }
    default: {
        const QByteArray body = value.toByteArray();
        put<quint32>(bytes, quint32(body.size()));
        bytes += body;
        break;
    }
    }
    if (!ok)
        return false;
    out += bytes;
    return true;
}

} // namespace

int TMemTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TMemTable::value(int record, const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0 || record < 0 || record >= recordCount())
        return {};
    return records[record].value(index);
}

void TMemTable::clear()
{
    fields.clear();
    records.clear();
}

TMemTable ReadMemTable(const QByteArray &stream)
{
    Reader in(stream);
    if (QByteArray(in.take(Magic.size(), "not a table stream"), Magic.size()) != Magic)
        fail("not a table stream");
    if (in.number<quint16>("truncated header") != Version)
        fail("unknown table stream version");
    const int fieldCount = in.number<quint16>("truncated header");
    if (fieldCount < 1 || fieldCount > MaxFields)
        fail("bad field count");
    TMemTable table;
    QSet<QString> names;
    for (int i = 0; i < fieldCount; ++i) {
        const int length = in.number<quint16>("truncated field");
        if (length < 1 || length > MaxNameLength)
            fail("bad field name length");
        // A braced initializer is evaluated left to right, which is what reads the name before the
        // type code. Rewritten as function arguments, the two reads could happen in either order.
        TMemField field{in.utf16(length, "truncated field name"), in.number<quint16>("truncated field")};
        if (!knownType(field.type))
            fail("unknown field type");
        // Upper case is used only for comparing; the field keeps its spelling. Since fieldIndex
        // ignores case and returns the first match, a second "Name" beside "NAME" could never be
        // found by name.
        if (names.contains(field.name.toUpper()))
            fail("repeated field name");
        names.insert(field.name.toUpper());
        table.fields.push_back(std::move(field));
    }
    const quint32 recordCount = in.number<quint32>("truncated record count");
    // Each value takes at least its null flag.
    if (recordCount > quint64(in.left()) / quint64(fieldCount))
        fail("more records than the stream holds");
    // Nulls cost one byte each in the stream but a whole QVariant in memory, hence this second
    // limit. With 1024 fields, 1024 records make exactly 1,048,576 values and pass; 1025 do not.
    if (quint64(recordCount) * quint64(fieldCount) > MaxValues)
        fail("more values than a table holds");
    // Reserved only after both limits have passed, so the count cannot ask for more memory than
    // they allow.
    table.records.reserve(recordCount);
    for (quint32 r = 0; r < recordCount; ++r) {
        QVariantList record;
        record.reserve(fieldCount);
        for (const TMemField &field : table.fields) {
            const quint8 present = in.number<quint8>("truncated record");
            if (present > 1)
                fail("bad null flag");
            record.append(present ? readValue(in, field.type) : QVariant());
        }
        table.records.push_back(std::move(record));
    }
    if (in.left() != 0)
        fail("bytes after the last record");
    return table;
}

QByteArray WriteMemTable(const TMemTable &table)
{
    if (table.fields.empty() || table.fields.size() > size_t(MaxFields))
        fail("bad field count");
    QByteArray out = Magic;
    put<quint16>(out, Version);
    put<quint16>(out, quint16(table.fields.size()));
    QSet<QString> names;
    for (const TMemField &field : table.fields) {
        if (field.name.isEmpty() || field.name.size() > MaxNameLength || names.contains(field.name.toUpper()))
            fail("bad or repeated field name");
        names.insert(field.name.toUpper());
        if (!knownType(field.type))
            fail("unknown field type");
        put<quint16>(out, quint16(field.name.size()));
        putUtf16(out, field.name);
        put<quint16>(out, quint16(field.type));
    }
    put<quint32>(out, quint32(table.records.size()));
    for (const QVariantList &record : table.records) {
        if (record.size() != qsizetype(table.fields.size()))
            fail("record of the wrong width");
        for (size_t i = 0; i < table.fields.size(); ++i) {
            const QVariant &value = record[qsizetype(i)];
            // The flag's place is kept as an index because appending the value may move the
            // buffer. It starts as 1 and is turned to 0 when the value is null or did not convert:
            // the int32 7 becomes 01 07 00 00 00, a null the single byte 00.
            const qsizetype flag = out.size();
            put<quint8>(out, 1);
            if (value.isNull() || !writeValue(out, table.fields[i].type, value))
                out[flag] = 0;
        }
    }
    return out;
}
