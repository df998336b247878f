#include "platform/fb/Query.h"

#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace fb {

namespace {

constexpr int kCharsetOctets = 1;
constexpr qint64 kJulianDayOfIscEpoch = 2400001; // 1858-11-17, day 0 of ISC_DATE
constexpr int kMaxVarchar = 32765;
constexpr unsigned short kSegment = 32768;

struct FreeXsqlda
{
    void operator()(XSQLDA *p) const { std::free(p); }
};
using XsqldaPtr = std::unique_ptr<XSQLDA, FreeXsqlda>;

XsqldaPtr allocXsqlda(int count)
{
    const int n = std::max(count, 1);
    auto *p = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!p)
        throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(n);
    return XsqldaPtr(p);
}

int baseType(const XSQLVAR &v)
{
    return v.sqltype & ~1;
}

int bytesPerChar(int charsetId)
{
    switch (charsetId) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

int infoInt(const char *data, int length)
{
    return static_cast<int>(infoNumber(data, length));
}

QByteArray readBlob(Connection::Handle *db, Connection::Handle *tr, ISC_QUAD id, const QString &sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr);
    check(status, sql);

    QByteArray bytes;
    const char item = isc_info_blob_total_length;
    char info[32];
    isc_blob_info(status, &blob, 1, &item, sizeof info, info);
    if (status[1] == 0 && info[0] == isc_info_blob_total_length)
        bytes.reserve(infoNumber(info + 3, infoInt(info + 1, 2)));

    char buffer[kSegment];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &length, sizeof buffer, buffer);
        if (rc == isc_segstr_eof)
            break;
        if (rc != 0 && rc != isc_segment) {
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            check(status, sql);
        }
        bytes.append(buffer, length);
    }
    isc_close_blob(status, &blob);
    check(status, sql);
    return bytes;
}

ISC_QUAD writeBlob(Connection::Handle *db, Connection::Handle *tr, const QByteArray &bytes, const QString &sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, db, tr, &blob, &id, 0, nullptr);
    check(status, sql);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kSegment) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(kSegment, bytes.size() - offset));
        isc_put_segment(status, &blob, length, bytes.constData() + offset);
        if (status[1] != 0) {
            ISC_STATUS_ARRAY ignored;
            isc_cancel_blob(ignored, &blob);
            check(status, sql);
        }
    }
    isc_close_blob(status, &blob);
    check(status, sql);
    return id;
}

double scaledToDouble(qint64 units, int scale)
{
    return Decimal{units, -scale}.toDouble();
}

// How the values of a result column are read, decided once when the
// statement is described.
enum class Read : unsigned char {
    Char,
    CharOctets,
    Varying,
    VaryingOctets,
    Integer,
    Scaled,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Boolean,
    TextBlob,
    Blob,
    Null,
    Unsupported,
};

struct Column
{
    Read read = Read::Unsupported;
    bool nullable = false;
    short scale = 0;
    // CHAR: the characters the column declares; the engine pads its buffer to
    // their byte length.
    int declaredChars = 0;
};

Column describeColumn(const XSQLVAR &v)
{
    Column c;
    c.nullable = (v.sqltype & 1) != 0;
    c.scale = v.sqlscale;
    const bool octets = (v.sqlsubtype & 0xFF) == kCharsetOctets;
    switch (baseType(v)) {
    case SQL_TEXT:
        c.read = octets ? Read::CharOctets : Read::Char;
        c.declaredChars = v.sqllen / bytesPerChar(v.sqlsubtype & 0xFF);
        break;
    case SQL_VARYING:
        c.read = octets ? Read::VaryingOctets : Read::Varying;
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        c.read = v.sqlscale < 0 ? Read::Scaled : Read::Integer;
        break;
    case SQL_FLOAT:
        c.read = Read::Float;
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        c.read = Read::Double;
        break;
    case SQL_TYPE_DATE:
        c.read = Read::Date;
        break;
    case SQL_TYPE_TIME:
        c.read = Read::Time;
        break;
    case SQL_TIMESTAMP:
        c.read = Read::Timestamp;
        break;
    case SQL_BOOLEAN:
        c.read = Read::Boolean;
        break;
    case SQL_BLOB:
        c.read = v.sqlsubtype == isc_blob_text ? Read::TextBlob : Read::Blob;
        break;
    case SQL_NULL:
        c.read = Read::Null;
        break;
    default:
        break;
    }
    return c;
}

template <typename T>
T valueAt(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

qint64 integerAt(const XSQLVAR &v)
{
    switch (baseType(v)) {
    case SQL_SHORT:
        return valueAt<ISC_SHORT>(v.sqldata);
    case SQL_LONG:
        return valueAt<ISC_LONG>(v.sqldata);
    default:
        return valueAt<ISC_INT64>(v.sqldata);
    }
}

QDate dateOf(ISC_DATE days)
{
    return QDate::fromJulianDay(days + kJulianDayOfIscEpoch);
}

QTime timeOf(ISC_TIME time)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

// Timestamps are the workstation's wall-clock time. Building a local QDateTime
// from a date and a time asks the C library to search the zone for the
// instant (mktime), several times the cost of reading the value. Instead, each
// hour of wall-clock time that no change of the zone's offset comes near
// keeps its offset from UTC, found once, and a value in it is built from its
// instant, which costs one plain lookup. An hour near a change (the hour the
// clock skips or repeats, and those around it) is built as before, so every
// value is the same QDateTime as QDateTime(date, time) gives. Each distinct
// stored value is also kept built, for rows that repeat it.
class LocalStamps
{
public:
    QDateTime at(const ISC_TIMESTAMP &stamp)
    {
        const quint64 key = (quint64(quint32(stamp.timestamp_date)) << 32) | stamp.timestamp_time;
        Entry &entry = m_entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
        if (entry.key != key) {
            entry.value = build(stamp);
            entry.key = key;
        }
        return entry.value;
    }

private:
    static constexpr qint64 kMsPerHour = 3600000;
    static constexpr qint64 kMsPerDay = 24 * kMsPerHour;
    // No zone moves its clock by more than this at once.
    static constexpr qint64 kLargestShiftMs = 3 * kMsPerHour;
    // Milliseconds from the ISC epoch to 1970-01-01.
    static constexpr qint64 kUnixEpochMs = (2440588 - kJulianDayOfIscEpoch) * kMsPerDay;

    struct Hour
    {
        qint64 key = std::numeric_limits<qint64>::min();
        std::optional<qint64> offsetMs; // empty near a change of the offset
    };

    static qint64 offsetAt(qint64 utcMs)
    {
        return qint64(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc()) * 1000;
    }

    // The offset of every wall-clock time in the hour from hourMs (since the
    // ISC epoch), when one offset holds from well before the hour to well after.
    static std::optional<qint64> steadyOffset(qint64 hourMs)
    {
        const qint64 days = hourMs / kMsPerDay;
        const QDateTime start(dateOf(static_cast<ISC_DATE>(days)),
                              QTime::fromMSecsSinceStartOfDay(static_cast<int>(hourMs - days * kMsPerDay)));
        if (!start.isValid())
            return std::nullopt;
        const qint64 offset = qint64(start.offsetFromUtc()) * 1000;
        const qint64 utcStart = hourMs - kUnixEpochMs - offset;
        if (start.toMSecsSinceEpoch() != utcStart)
            return std::nullopt; // the hour begins in a skipped span
        for (qint64 t = utcStart - kLargestShiftMs; t <= utcStart + kMsPerHour + kLargestShiftMs; t += kMsPerHour / 2) {
            if (offsetAt(t) != offset)
                return std::nullopt;
        }
        return offset;
    }

    QDateTime build(const ISC_TIMESTAMP &stamp)
    {
        const qint64 localMs = qint64(stamp.timestamp_date) * kMsPerDay + stamp.timestamp_time / 10;
        if (stamp.timestamp_date >= 0 && stamp.timestamp_time < ISC_TIME(kMsPerDay * 10)) {
            const qint64 hourMs = localMs - localMs % kMsPerHour;
            Hour &hour = m_hours[quint64(hourMs / kMsPerHour) % m_hours.size()];
            if (hour.key != hourMs) {
                hour.offsetMs = steadyOffset(hourMs);
                hour.key = hourMs;
            }
            if (hour.offsetMs)
                return QDateTime::fromMSecsSinceEpoch(localMs - kUnixEpochMs - *hour.offsetMs, Qt::LocalTime);
        }
        return QDateTime(dateOf(stamp.timestamp_date), timeOf(stamp.timestamp_time));
    }

    static constexpr int kBits = 6;
    struct Entry
    {
        // No stored time of day reaches this: the slot is empty.
        quint64 key = ~quint64(0);
        QDateTime value;
    };
    std::array<Entry, 1 << kBits> m_entries;
    std::array<Hour, 16> m_hours;
};

} // namespace

struct Query::Private
{
    struct Slot
    {
        // The type the engine described; a value may be sent as another type
        // and the engine converts it.
        short type = 0;
        short subtype = 0;
        short scale = 0;
        short length = 0;
        std::vector<char> data;
        short nullIndicator = -1;
        ISC_QUAD blobId{};
    };

    Transaction *transaction;
    Connection::Handle statement = 0;
    QString sql;
    int statementType = 0;

    QStringList names;             // distinct parameter names
    std::vector<int> positionName; // index into names for each '?'
    std::vector<QVariant> values;  // one per name
    XsqldaPtr in;
    std::vector<Slot> inputs;

    XsqldaPtr out;
    std::vector<std::int64_t> outBuffer; // int64 for alignment
    std::vector<short> outNulls;
    std::vector<Column> columns;
    std::unique_ptr<LocalStamps> stamps; // when a column is a timestamp
    // The attachment's set, fixed while the statement lives.
    std::optional<TextCodec> textCodec;
    QHash<QString, int> exactNames;
    QHash<QString, int> foldedNames;

    bool cursorOpen = false;
    bool singletonPending = false;
    bool hasRow = false;

    explicit Private(Transaction &t) : transaction(&t) {}

    Connection &connection() const { return transaction->connection(); }
    const TextCodec &codec() const { return textCodec ? *textCodec : connection().codec(); }

    void freeStatement()
    {
        if (statement == 0)
            return;
        // A handle may outlive its attachment; the engine then refuses it
        // harmlessly, and there is nothing left to release.
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &statement, DSQL_drop);
        statement = 0;
    }

    void closeCursor()
    {
        if (cursorOpen) {
            // A commit closes cursors too; a second close is harmless.
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &statement, DSQL_close);
            cursorOpen = false;
        }
        singletonPending = false;
        hasRow = false;
    }

    void requirePrepared() const
    {
        if (statement == 0)
            throw Error(QStringLiteral("The query is not prepared"));
    }

    int checkedIndex(int index) const
    {
        requirePrepared();
        if (index < 0 || index >= out->sqld)
            throw Error(QStringLiteral("Field index %1 out of range (%2 fields)").arg(index).arg(out->sqld), sql);
        return index;
    }

    int indexOf(const QString &name) const
    {
        if (statement == 0)
            return -1;
        if (auto it = exactNames.constFind(name); it != exactNames.cend())
            return *it;
        return foldedNames.value(name.toUpper(), -1);
    }

    int checkedIndex(const QString &name) const
    {
        const int index = indexOf(name);
        if (index < 0)
            throw Error(QStringLiteral("No field named %1").arg(name), sql);
        return index;
    }

    const XSQLVAR &currentField(int index) const
    {
        checkedIndex(index);
        if (!hasRow)
            throw Error(QStringLiteral("There is no current row"), sql);
        return out->sqlvar[index];
    }

    void describeOutput()
    {
        ISC_STATUS_ARRAY status;
        if (out->sqld > out->sqln) {
            out = allocXsqlda(out->sqld);
            isc_dsql_describe(status, &statement, SQL_DIALECT_V6, out.get());
            check(status, sql);
        }
        const int count = out->sqld;
        std::size_t words = 0;
        std::vector<std::size_t> offsets(count);
        for (int i = 0; i < count; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            const std::size_t size = v.sqllen + (baseType(v) == SQL_VARYING ? 2 : 0);
            offsets[i] = words;
            words += (size + 7) / 8;
        }
        outBuffer.assign(std::max<std::size_t>(words, 1), 0);
        outNulls.assign(count, 0);
        columns.clear();
        stamps.reset();
        exactNames.clear();
        foldedNames.clear();
        for (int i = 0; i < count; ++i) {
            XSQLVAR &v = out->sqlvar[i];
            v.sqldata = reinterpret_cast<char *>(outBuffer.data() + offsets[i]);
            v.sqlind = &outNulls[i];
            columns.push_back(describeColumn(v));
            if (columns.back().read == Read::Timestamp && !stamps)
                stamps = std::make_unique<LocalStamps>();
        }
        // The first of equal names wins, as with the engine's own lookups.
        for (int i = count - 1; i >= 0; --i) {
            const QString name = fieldName(i);
            exactNames.insert(name, i);
            foldedNames.insert(name.toUpper(), i);
        }
    }

    QString fieldName(int index) const
    {
        const XSQLVAR &v = out->sqlvar[index];
        return codec().decode(v.aliasname, v.aliasname_length);
    }

    void describeInput()
    {
        ISC_STATUS_ARRAY status;
        in = allocXsqlda(static_cast<int>(positionName.size()));
        isc_dsql_describe_bind(status, &statement, SQL_DIALECT_V6, in.get());
        check(status, sql);
        if (in->sqld != static_cast<int>(positionName.size()))
            throw Error(QStringLiteral("The engine sees %1 parameters, the text names %2")
                            .arg(in->sqld)
                            .arg(positionName.size()),
                        sql);
        inputs.assign(in->sqld, Slot{});
        for (int i = 0; i < in->sqld; ++i) {
            const XSQLVAR &v = in->sqlvar[i];
            Slot &slot = inputs[i];
            slot.type = static_cast<short>(baseType(v));
            slot.subtype = v.sqlsubtype;
            slot.scale = v.sqlscale;
            slot.length = v.sqllen;
        }
    }

    void readStatementType()
    {
        ISC_STATUS_ARRAY status;
        const char item = isc_info_sql_stmt_type;
        char answer[16];
        isc_dsql_sql_info(status, &statement, 1, &item, sizeof answer, answer);
        check(status, sql);
        statementType = answer[0] == isc_info_sql_stmt_type ? infoInt(answer + 3, infoInt(answer + 1, 2)) : 0;
    }

    void bind(int position, const QVariant &value)
    {
        XSQLVAR &v = in->sqlvar[position];
        Slot &slot = inputs[position];
        v.sqlind = &slot.nullIndicator;
        auto setType = [&](int type, int length, int scale = 0, int subtype = 0) {
            v.sqltype = static_cast<ISC_SHORT>(type | 1);
            v.sqllen = static_cast<ISC_SHORT>(length);
            v.sqlscale = static_cast<ISC_SHORT>(scale);
            v.sqlsubtype = static_cast<ISC_SHORT>(subtype);
            slot.data.resize(std::max(length + (type == SQL_VARYING ? 2 : 0), 8));
            v.sqldata = slot.data.data();
        };
        auto setText = [&](const QByteArray &bytes, int charset) {
            if (bytes.size() > kMaxVarchar)
                throw Error(QStringLiteral("A value of %1 bytes is too long for parameter %2")
                                .arg(bytes.size())
                                .arg(names[positionName[position]]),
                            sql);
            setType(SQL_VARYING, static_cast<int>(bytes.size()), 0, charset);
            const auto length = static_cast<short>(bytes.size());
            std::memcpy(slot.data.data(), &length, 2);
            std::memcpy(slot.data.data() + 2, bytes.constData(), bytes.size());
        };
        auto setInt64 = [&](qint64 number, int scale) {
            setType(SQL_INT64, 8, scale);
            std::memcpy(slot.data.data(), &number, 8);
        };

        if (isNullParam(value)) {
            setType(slot.type, slot.length, slot.scale, slot.subtype);
            slot.nullIndicator = -1;
            return;
        }
        slot.nullIndicator = 0;

        if (slot.type == SQL_BLOB) {
            QByteArray bytes;
            if (value.typeId() == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (value.canConvert<QString>())
                bytes = codec().encode(value.toString());
            else
                throw unsupported(position, value);
            slot.blobId = writeBlob(connection().handle(), transaction->handle(), bytes, sql);
            setType(SQL_BLOB, sizeof(ISC_QUAD), slot.scale, slot.subtype);
            std::memcpy(slot.data.data(), &slot.blobId, sizeof(ISC_QUAD));
            return;
        }

        switch (value.typeId()) {
        case QMetaType::Bool:
            setType(SQL_BOOLEAN, 1);
            slot.data[0] = value.toBool() ? FB_TRUE : FB_FALSE;
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            setInt64(value.toLongLong(), 0);
            return;
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                throw Error(QStringLiteral("Value %1 is too large for parameter %2")
                                .arg(number)
                                .arg(names[positionName[position]]),
                            sql);
            setInt64(static_cast<qint64>(number), 0);
            return;
        }
        case QMetaType::Double: {
            setType(SQL_DOUBLE, 8);
            const double number = value.toDouble();
            std::memcpy(slot.data.data(), &number, 8);
            return;
        }
        case QMetaType::Float: {
            setType(SQL_FLOAT, 4);
            const float number = value.toFloat();
            std::memcpy(slot.data.data(), &number, 4);
            return;
        }
        case QMetaType::QString:
        case QMetaType::QChar:
            setText(codec().encode(value.toString()), codec().charsetId());
            return;
        case QMetaType::QByteArray:
            setText(value.toByteArray(), kCharsetOctets);
            return;
        case QMetaType::QDate: {
            setType(SQL_TYPE_DATE, sizeof(ISC_DATE));
            const auto days = static_cast<ISC_DATE>(value.toDate().toJulianDay() - kJulianDayOfIscEpoch);
            std::memcpy(slot.data.data(), &days, sizeof days);
            return;
        }
        case QMetaType::QTime: {
            setType(SQL_TYPE_TIME, sizeof(ISC_TIME));
            const auto time = static_cast<ISC_TIME>(value.toTime().msecsSinceStartOfDay()) * 10;
            std::memcpy(slot.data.data(), &time, sizeof time);
            return;
        }
        case QMetaType::QDateTime: {
            setType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
            const QDateTime local = value.toDateTime().toLocalTime();
            ISC_TIMESTAMP stamp;
            stamp.timestamp_date = static_cast<ISC_DATE>(local.date().toJulianDay() - kJulianDayOfIscEpoch);
            stamp.timestamp_time = static_cast<ISC_TIME>(local.time().msecsSinceStartOfDay()) * 10;
            std::memcpy(slot.data.data(), &stamp, sizeof stamp);
            return;
        }
        default:
            break;
        }
        if (value.userType() == qMetaTypeId<Decimal>()) {
            const auto decimal = value.value<Decimal>();
            if (decimal.scale < 0 || decimal.scale > 18)
                throw Error(QStringLiteral("Decimal scale %1 out of range for parameter %2")
                                .arg(decimal.scale)
                                .arg(names[positionName[position]]),
                            sql);
            setInt64(decimal.units, -decimal.scale);
            return;
        }
        throw unsupported(position, value);
    }

    Error unsupported(int position, const QVariant &value) const
    {
        return Error(QStringLiteral("Values of type %1 cannot be passed to parameter %2")
                         .arg(QString::fromLatin1(value.typeName()), names[positionName[position]]),
                     sql);
    }

    // The current row's field, or nullptr when it is NULL.
    const XSQLVAR *present(int index) const
    {
        const XSQLVAR &v = currentField(index);
        return columns[index].nullable && *v.sqlind < 0 ? nullptr : &v;
    }

    QString text(const XSQLVAR &v, const Column &c) const
    {
        if (c.read == Read::Varying)
            return codec().decode(v.sqldata + 2, valueAt<short>(v.sqldata));
        // The engine pads to the byte length of the buffer; the value
        // itself is as many characters as the column declares.
        QString value = codec().decode(v.sqldata, v.sqllen);
        if (value.size() > c.declaredChars)
            value.truncate(c.declaredChars);
        return value;
    }

    QDateTime stamp(const XSQLVAR &v) const
    {
        return stamps->at(valueAt<ISC_TIMESTAMP>(v.sqldata));
    }

    QVariant fieldValue(int index) const
    {
        const XSQLVAR *field = present(index);
        if (!field)
            return {};
        const XSQLVAR &v = *field;
        const Column &c = columns[index];
        const char *data = v.sqldata;
        switch (c.read) {
        case Read::Char:
        case Read::Varying:
            return text(v, c);
        case Read::CharOctets:
            return QByteArray(data, v.sqllen);
        case Read::VaryingOctets:
            return QByteArray(data + 2, valueAt<short>(data));
        case Read::Integer: {
            const qint64 number = integerAt(v);
            if (baseType(v) == SQL_INT64)
                return QVariant::fromValue<qlonglong>(number);
            return QVariant(static_cast<int>(number));
        }
        case Read::Scaled:
            return scaledToDouble(integerAt(v), c.scale);
        case Read::Float:
            return valueAt<float>(data);
        case Read::Double:
            return valueAt<double>(data);
        case Read::Date:
            return dateOf(valueAt<ISC_DATE>(data));
        case Read::Time:
            return timeOf(valueAt<ISC_TIME>(data));
        case Read::Timestamp:
            return stamp(v);
        case Read::Boolean:
            return valueAt<FB_BOOLEAN>(data) != FB_FALSE;
        case Read::TextBlob:
        case Read::Blob: {
            const QByteArray bytes =
                readBlob(connection().handle(), transaction->handle(), valueAt<ISC_QUAD>(data), sql);
            if (c.read == Read::TextBlob)
                return codec().decode(bytes);
            return bytes;
        }
        case Read::Null:
            return {};
        case Read::Unsupported:
            break;
        }
        throw Error(QStringLiteral("Field %1 has a type this layer does not read (%2)")
                        .arg(fieldName(index))
                        .arg(baseType(v)),
                    sql);
    }
};

Query::Query(Transaction &transaction) : d(std::make_unique<Private>(transaction)) {}

Query::Query(Transaction &transaction, const QString &sql) : Query(transaction)
{
    prepare(sql);
}

Query::~Query()
{
    d->freeStatement();
}

void Query::prepare(const QString &sql)
{
    d->closeCursor();
    d->freeStatement();
    d->sql = sql;

    const ParsedSql parsed = parseNamedParams(sql);
    d->names.clear();
    d->positionName.clear();
    for (const QString &name : parsed.params) {
        qsizetype index = d->names.indexOf(name);
        if (index < 0) {
            index = d->names.size();
            d->names << name;
        }
        d->positionName.push_back(static_cast<int>(index));
    }
    d->values.assign(d->names.size(), QVariant());

    Connection &connection = d->connection();
    d->textCodec = connection.codec();
    const QByteArray text = d->textCodec->encode(parsed.sql);
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, connection.handle(), &d->statement);
    check(status, sql);
    d->out = allocXsqlda(16);
    try {
        isc_dsql_prepare(status, d->transaction->handle(), &d->statement, 0, text.constData(), SQL_DIALECT_V6,
                         d->out.get());
        check(status, sql);
        d->describeOutput();
        d->describeInput();
        d->readStatementType();
    } catch (...) {
        d->freeStatement();
        throw;
    }
}

bool Query::isPrepared() const
{
    return d->statement != 0;
}

const QString &Query::sql() const
{
    return d->sql;
}

QStringList Query::paramNames() const
{
    return d->names;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    d->requirePrepared();
    // A handful of names: a scan beats building an upper-cased key per call.
    for (qsizetype i = 0; i < d->names.size(); ++i) {
        if (d->names[i].compare(name, Qt::CaseInsensitive) == 0) {
            d->values[i] = value;
            return;
        }
    }
    throw Error(QStringLiteral("No parameter named %1").arg(name), d->sql);
}

void Query::clearParams()
{
    d->values.assign(d->names.size(), QVariant());
}

void Query::execute()
{
    d->requirePrepared();
    d->closeCursor();
    Connection::Handle *transaction = d->transaction->handle();
    for (int i = 0; i < d->in->sqld; ++i)
        d->bind(i, d->values[d->positionName[i]]);
    const XSQLDA *in = d->in->sqld > 0 ? d->in.get() : nullptr;

    ISC_STATUS_ARRAY status;
    if (isSelect()) {
        isc_dsql_execute(status, transaction, &d->statement, SQL_DIALECT_V6, in);
        check(status, d->sql);
        d->cursorOpen = true;
    } else if (d->out->sqld > 0) {
        isc_dsql_execute2(status, transaction, &d->statement, SQL_DIALECT_V6, in, d->out.get());
        check(status, d->sql);
        d->singletonPending = true;
        d->hasRow = true;
    } else {
        isc_dsql_execute(status, transaction, &d->statement, SQL_DIALECT_V6, in);
        check(status, d->sql);
    }
}

bool Query::next()
{
    if (d->singletonPending) {
        d->singletonPending = false;
        return true;
    }
    if (!d->cursorOpen) {
        d->hasRow = false;
        return false;
    }
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &d->statement, SQL_DIALECT_V6, d->out.get());
    if (rc == 100) {
        d->closeCursor();
        return false;
    }
    if (rc != 0) {
        d->closeCursor();
        check(status, d->sql);
    }
    d->hasRow = true;
    return true;
}

void Query::close()
{
    d->closeCursor();
}

bool Query::isSelect() const
{
    return d->statementType == isc_info_sql_stmt_select || d->statementType == isc_info_sql_stmt_select_for_upd;
}

int Query::statementType() const
{
    return d->statementType;
}

qint64 Query::rowsAffected() const
{
    d->requirePrepared();
    ISC_STATUS_ARRAY status;
    const char item = isc_info_sql_records;
    char answer[64];
    isc_dsql_sql_info(status, &d->statement, 1, &item, sizeof answer, answer);
    check(status, d->sql);
    if (answer[0] != isc_info_sql_records)
        return 0;
    qint64 rows = 0;
    const char *p = answer + 3;
    while (p < answer + sizeof answer && *p != isc_info_end) {
        const int length = infoInt(p + 1, 2);
        if (*p == isc_info_req_insert_count || *p == isc_info_req_update_count || *p == isc_info_req_delete_count)
            rows += infoNumber(p + 3, length);
        p += 3 + length;
    }
    return rows;
}

int Query::fieldCount() const
{
    d->requirePrepared();
    return d->out->sqld;
}

QString Query::fieldName(int index) const
{
    return d->fieldName(d->checkedIndex(index));
}

int Query::fieldIndex(const QString &name) const
{
    return d->indexOf(name);
}

bool Query::isNull(int index) const
{
    return d->present(index) == nullptr;
}

bool Query::isNull(const QString &name) const
{
    return isNull(d->checkedIndex(name));
}

QVariant Query::value(int index) const
{
    return d->fieldValue(index);
}

QVariant Query::value(const QString &name) const
{
    return d->fieldValue(d->checkedIndex(name));
}

QMetaType::Type Query::valueType(int index) const
{
    switch (d->columns[d->checkedIndex(index)].read) {
    case Read::Char:
    case Read::Varying:
    case Read::TextBlob:
        return QMetaType::QString;
    case Read::CharOctets:
    case Read::VaryingOctets:
    case Read::Blob:
        return QMetaType::QByteArray;
    case Read::Integer:
        return baseType(d->out->sqlvar[index]) == SQL_INT64 ? QMetaType::LongLong : QMetaType::Int;
    case Read::Scaled:
    case Read::Double:
        return QMetaType::Double;
    case Read::Float:
        return QMetaType::Float;
    case Read::Date:
        return QMetaType::QDate;
    case Read::Time:
        return QMetaType::QTime;
    case Read::Timestamp:
        return QMetaType::QDateTime;
    case Read::Boolean:
        return QMetaType::Bool;
    case Read::Null:
    case Read::Unsupported:
        break;
    }
    return QMetaType::UnknownType;
}

int Query::toInt(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return 0;
    if (d->columns[index].read == Read::Integer)
        return static_cast<int>(integerAt(*v));
    return d->fieldValue(index).toInt();
}

qlonglong Query::toLongLong(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return 0;
    if (d->columns[index].read == Read::Integer)
        return integerAt(*v);
    return d->fieldValue(index).toLongLong();
}

double Query::toDouble(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return 0;
    const Column &c = d->columns[index];
    switch (c.read) {
    case Read::Integer:
        return static_cast<double>(integerAt(*v));
    case Read::Scaled:
        return scaledToDouble(integerAt(*v), c.scale);
    case Read::Double:
        return valueAt<double>(v->sqldata);
    case Read::Float:
        return valueAt<float>(v->sqldata);
    default:
        return d->fieldValue(index).toDouble();
    }
}

QString Query::toString(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return {};
    const Column &c = d->columns[index];
    if (c.read == Read::Char || c.read == Read::Varying)
        return d->text(*v, c);
    return d->fieldValue(index).toString();
}

QByteArrayView Query::textBytes(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return {};
    switch (d->columns[index].read) {
    case Read::Varying:
        return QByteArrayView(v->sqldata + 2, valueAt<short>(v->sqldata));
    case Read::Char:
        return QByteArrayView(v->sqldata, v->sqllen);
    default:
        return {};
    }
}

QDate Query::toDate(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return {};
    switch (d->columns[index].read) {
    case Read::Date:
        return dateOf(valueAt<ISC_DATE>(v->sqldata));
    case Read::Timestamp:
        return d->stamp(*v).date();
    default:
        return d->fieldValue(index).toDate();
    }
}

QDateTime Query::toDateTime(int index) const
{
    const XSQLVAR *v = d->present(index);
    if (!v)
        return {};
    if (d->columns[index].read == Read::Timestamp)
        return d->stamp(*v);
    return d->fieldValue(index).toDateTime();
}

Decimal Query::decimal(int index) const
{
    const XSQLVAR &v = d->currentField(index);
    const int type = baseType(v);
    if (type != SQL_SHORT && type != SQL_LONG && type != SQL_INT64)
        throw Error(QStringLiteral("Field %1 is not an exact numeric").arg(d->fieldName(index)), d->sql);
    if ((v.sqltype & 1) && *v.sqlind < 0)
        throw Error(QStringLiteral("Field %1 is NULL").arg(d->fieldName(index)), d->sql);
    return Decimal{integerAt(v), -v.sqlscale};
}

Decimal Query::decimal(const QString &name) const
{
    return decimal(d->checkedIndex(name));
}

qint64 nextValue(Transaction &transaction, const QString &generator, qint64 step)
{
    const bool plain = !generator.isEmpty() && generator.size() <= 31 && isIdentifierStart(generator[0]) &&
                       std::all_of(generator.begin(), generator.end(), isIdentifierChar);
    if (!plain)
        throw Error(QStringLiteral("Not a generator name: %1").arg(generator));
    Query query(transaction,
                QStringLiteral("SELECT GEN_ID(%1, CAST(:STEP AS BIGINT)) FROM RDB$DATABASE").arg(generator.toUpper()));
    query.setParam(QStringLiteral("STEP"), step);
    query.execute();
    query.next();
    return query.value(0).toLongLong();
}

// Invalid dates and times are Qt's way of saying "none".
bool isNullParam(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return !value.isValid() || value.isNull();
    }
}

} // namespace fb
