/*
 * Runs SQL statements with named parameters through the Firebird client and hands their rows out
 * as Qt values. prepare() turns names into positional markers, has the engine describe parameters
 * and columns, and picks a reading function for a column; execute() packs the parameter values
 * into one input message; next() brings a row into a buffer that the columns point into, and
 * value() and the typed reads take their fields from there. The calls are needed in that order.
 * Blobs travel as ids and take further engine calls. A query enters itself in its transaction's
 * list and holds a plain pointer back.
 */
#include "platform/fb/Query.h"

#include "platform/fb/ApiStatus.h"
#include "platform/fb/CallGate.h"
#include "platform/fb/Error.h"
#include "platform/fb/LocalStamps.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fb {

namespace {

// Columns of this set are raw bytes: value() gives them as QByteArray without using the text
// codec, and QByteArray parameters are sent in it.
constexpr int kCharsetOctets = 1;
// Added to an ISC_DATE it gives Qt's Julian day, and subtracted from a Julian day it gives the
// ISC_DATE.
constexpr qint64 kJulianDayOfIscEpoch = 2400001; // 1858-11-17, day 0 of ISC_DATE
// bind() refuses longer values and buildInputMessage() stops widening here. With its two-byte
// length word such a field takes 32767 bytes.
constexpr int kMaxVarchar = 32765; // bytes of the longest VARCHAR
// The most bytes moved by one blob call. The value fits the unsigned short that the segment calls
// take, but not a signed one.
constexpr unsigned short kSegment = 32768;

// The divisor that turns a CHAR column's byte length into characters: a UTF8 CHAR(10) is described
// with 40 bytes and gives 10.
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

// For the two-byte lengths inside information answers, which are at most 65535 and so cannot turn
// negative here.
int infoInt(const char *data, int length)
{
    return static_cast<int>(infoNumber(data, length));
}

// Opens the blob by its id, reserves room for the total length and appends segments until the
// engine reports the end. The bytes come back undecoded; a text blob is decoded by the caller.
QByteArray readBlob(Connection::Handle *db, Connection::Handle *tr, ISC_QUAD id, const QString &sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr);
    check(status, sql);

    QByteArray bytes;
    const char item = isc_info_blob_total_length;
    char info[32];
    // The length only sizes the reservation, so a failed answer is no error: the array then grows
    // as the segments arrive.
    isc_blob_info(status, &blob, 1, &item, sizeof info, info);
    // An answer is the item, a two-byte length and the value: the size stands in bytes 1 and 2,
    // the value begins at byte 3.
    if (status[1] == 0 && info[0] == isc_info_blob_total_length)
        bytes.reserve(infoNumber(info + 3, infoInt(info + 1, 2)));

    char buffer[kSegment];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &length, sizeof buffer, buffer);
        if (rc == isc_segstr_eof)
            break;
        // isc_segment says that the segment is longer than the buffer. The part read is kept and
        // the next call goes on with the rest.
        if (rc != 0 && rc != isc_segment) {
            // A status of its own: closing into the first one would overwrite the error that
            // check() has yet to report.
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

// Writes the bytes to a new blob and returns its id, which bind() sends in place of the value.
// Empty input writes no segment and still gives a blob, an empty one and not NULL.
ISC_QUAD writeBlob(Connection::Handle *db, Connection::Handle *tr, const QByteArray &bytes, const QString &sql)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, db, tr, &blob, &id, 0, nullptr);
    check(status, sql);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kSegment) {
        // The last piece takes what is left: 70000 bytes go as 32768, 32768 and 4464.
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(kSegment, bytes.size() - offset));
        isc_put_segment(status, &blob, length, bytes.constData() + offset);
        if (status[1] != 0) {
            ISC_STATUS_ARRAY ignored;
            // Cancelled and not closed, so the part written so far is discarded along with the
            // handle.
            isc_cancel_blob(ignored, &blob);
            check(status, sql);
        }
    }
    // The blob is complete only once it is closed, so the id goes out after this call has been
    // checked too.
    isc_close_blob(status, &blob);
    check(status, sql);
    return id;
}

// The engine's scale is a power of ten, Decimal's a count of decimals, hence the changed sign:
// 12345 with scale -2 becomes Decimal{12345, 2}, which is 123.45.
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
    // Integers with decimals: value() gives them as double, Query::decimal() as exact units.
    Scaled,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Boolean,
    // For both blob kinds the row holds only an id, so reading the value needs the connection and
    // the transaction.
    TextBlob,
    Blob,
    Null,
    Unsupported,
};

// The null indicator of a column the engine never makes NULL: every value
// is tested the same way, without asking first whether the column may be.
constexpr short kNeverNull = 0;

// One result column: what the engine described and where each row puts its
// value in the row buffer. What every value of a row reads comes first, on
// a cache line of its own: between two rows the engine's fetch has had the
// caches.
struct alignas(64) Column
{
    // The value of a present field, chosen once when the statement is
    // described; nullptr for the kinds the statement reads itself (blobs).
    QVariant (*value)(const Column &) = nullptr;
    // Points into outBuffer and stays the same from row to row, as each fetch ends up in that
    // storage. describeOutput() sets the buffer and these pointers together; resizing the buffer
    // alone would leave them dangling.
    const char *data = nullptr;
    // A negative number means NULL; the reads test only the sign.
    const short *null = &kNeverNull;
    // `read` tells which member is in use: stamps for Read::Timestamp, codec for the other kinds.
    union {
        const TextCodec *codec = nullptr; // texts
        LocalStamps *stamps;              // timestamps
    };
    // The text last read from the column (see decodeText).
    mutable QString text;
    Read read = Read::Unsupported;
    // With the engine's sign: -2 stands for two decimals.
    short scale = 0;
    int length = 0; // bytes; VARCHAR without its length word
    // CHAR: the characters the column declares; the engine pads its buffer to
    // their byte length.
    int declaredChars = 0;
    // Kept beside `read`, which does not tell how many bytes an integer takes.
    int type = 0; // SQL_* without the nullable bit
    // As the engine sent it; Private::fieldName() decodes it.
    QByteArray alias;
};

// The column's type, subtype and character set as the engine describes them.
Read readOf(int type, int subtype, int charset, int scale)
{
    // Only the character types look at the set; a blob is told apart by its subtype alone.
    const bool octets = charset == kCharsetOctets;
    switch (type) {
    case SQL_TEXT:
        return octets ? Read::CharOctets : Read::Char;
    case SQL_VARYING:
        return octets ? Read::VaryingOctets : Read::Varying;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // NUMERIC and DECIMAL columns come as these same integer types, and only the scale sets
        // them apart: SQL_LONG with scale -2 is Scaled, with scale 0 Integer.
        return scale < 0 ? Read::Scaled : Read::Integer;
    case SQL_FLOAT:
        return Read::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Read::Double;
    case SQL_TYPE_DATE:
        return Read::Date;
    case SQL_TYPE_TIME:
        return Read::Time;
    case SQL_TIMESTAMP:
        return Read::Timestamp;
    case SQL_BOOLEAN:
        return Read::Boolean;
    case SQL_BLOB:
        return subtype == isc_blob_text ? Read::TextBlob : Read::Blob;
    case SQL_NULL:
        return Read::Null;
    default:
        // No error yet: a statement with such a column can be prepared and run, and only reading a
        // value that is present throws, in readValue().
        return Read::Unsupported;
    }
}

template <typename T>
T valueAt(const char *data)
{
    // Copied and not read through a cast pointer, so alignment and aliasing do not matter. T
    // decides how many bytes are taken, so it must match the column's type.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Widens the stored number to 64 bits and leaves the scale to the caller. Call it only for the
// three integer types: the default branch takes eight bytes from whatever is there.
qint64 integerAt(const Column &c)
{
    switch (c.type) {
    case SQL_SHORT:
        return valueAt<ISC_SHORT>(c.data);
    case SQL_LONG:
        return valueAt<ISC_LONG>(c.data);
    default:
        return valueAt<ISC_INT64>(c.data);
    }
}

QDate dateOf(ISC_DATE days)
{
    return QDate::fromJulianDay(days + kJulianDayOfIscEpoch);
}

// ISC_TIME counts ten-thousandths of a second: 01:00:00 is 36000000 units and 3600000 ms. The
// division drops the last digit, as QTime ends at milliseconds.
QTime timeOf(ISC_TIME time)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
}

// A text is decoded into the storage of the column's text of the row before
// once nothing else holds that one, so a loop that reads a text a row and
// lets it go allocates none.
const QString &decodeText(const Column &c)
{
    // A VARCHAR begins with a two-byte length and only that many bytes count; a CHAR has no length
    // word and fills the whole field.
    const bool varying = c.read == Read::Varying;
    const char *bytes = varying ? c.data + 2 : c.data;
    const qsizetype size = varying ? valueAt<short>(c.data) : c.length;
    // A string handed out earlier may still share this storage. It is let go here and not copied,
    // since its content is about to be replaced.
    if (!c.text.isDetached())
        c.text = QString();
    // A UTF8 CHAR(3) holding abc arrives as 12 bytes, decodes to abc and nine blanks, and is cut
    // back to abc below.
    c.codec->decodeInto(c.text, bytes, size);
    // CHAR: the engine pads to the byte length of the buffer; the value
    // itself is as many characters as the column declares.
    if (!varying && c.text.size() > c.declaredChars)
        c.text.truncate(c.declaredChars);
    // The reference is good until the column's next decode. Its callers copy the string, which
    // only shares the storage.
    return c.text;
}

// The value of a present field of each kind.
QVariant textValue(const Column &c)
{
    return QVariant(decodeText(c));
}

QVariant charOctetsValue(const Column &c)
{
    // All of the field's bytes belong to the value, padding included. The constructor copies them,
    // so the result outlives the row buffer's content.
    return QByteArray(c.data, c.length);
}

QVariant varyingOctetsValue(const Column &c)
{
    return QByteArray(c.data + 2, valueAt<short>(c.data));
}

// The width is settled when the statement is described, so no value has to ask for it again.
// 64-bit columns give qlonglong, narrower ones int, as valueType() says.
template <typename T>
QVariant integerValue(const Column &c)
{
    if constexpr (sizeof(T) == sizeof(ISC_INT64))
        return QVariant::fromValue<qlonglong>(valueAt<T>(c.data));
    else
        return QVariant(static_cast<int>(valueAt<T>(c.data)));
}

// A double cannot hold every 18-digit number exactly; Query::decimal() is the read that keeps all
// digits.
template <typename T>
QVariant scaledValue(const Column &c)
{
    return scaledToDouble(valueAt<T>(c.data), c.scale);
}

QVariant floatValue(const Column &c)
{
    return valueAt<float>(c.data);
}

QVariant doubleValue(const Column &c)
{
    return valueAt<double>(c.data);
}

QVariant dateValue(const Column &c)
{
    return dateOf(valueAt<ISC_DATE>(c.data));
}

QVariant timeValue(const Column &c)
{
    return timeOf(valueAt<ISC_TIME>(c.data));
}

// value(), toDate() and toDateTime() all convert a stamp here, so they cannot disagree about it.
QDateTime stampOf(const Column &c)
{
    return c.stamps->at(valueAt<ISC_TIMESTAMP>(c.data));
}

QVariant timestampValue(const Column &c)
{
    return stampOf(c);
}

QVariant booleanValue(const Column &c)
{
    return valueAt<FB_BOOLEAN>(c.data) != FB_FALSE;
}

// Needs c.read and c.type. The function returned expects a present field, as it does not look at
// the null indicator. nullptr sends fieldValue() on to readValue(), which can reach the
// transaction for a blob and names the field in its error.
QVariant (*valueFunction(const Column &c))(const Column &)
{
    switch (c.read) {
    case Read::Char:
    case Read::Varying:
        return textValue;
    case Read::CharOctets:
        return charOctetsValue;
    case Read::VaryingOctets:
        return varyingOctetsValue;
    case Read::Integer:
        // c.type must be without its nullable bit by now, or a nullable SQL_SHORT would match
        // neither test and be read as eight bytes.
        return c.type == SQL_SHORT ? integerValue<ISC_SHORT>
             : c.type == SQL_LONG  ? integerValue<ISC_LONG>
                                   : integerValue<ISC_INT64>;
    case Read::Scaled:
        return c.type == SQL_SHORT ? scaledValue<ISC_SHORT>
             : c.type == SQL_LONG  ? scaledValue<ISC_LONG>
                                   : scaledValue<ISC_INT64>;
    case Read::Float:
        return floatValue;
    case Read::Double:
        return doubleValue;
    case Read::Date:
        return dateValue;
    case Read::Time:
        return timeValue;
    case Read::Timestamp:
        return timestampValue;
    case Read::Boolean:
        return booleanValue;
    case Read::TextBlob:
    case Read::Blob:
    case Read::Null:
    case Read::Unsupported:
        break;
    }
    return nullptr;
}

// How a parameter's value travels in the message: its type, subtype,
// character set, scale and length (VARCHAR: without its length word).
struct Format
{
    int type = 0;
    int subtype = 0;
    int charset = 0;
    int scale = 0;
    int length = 0;

    bool operator==(const Format &) const = default;
    // Whether a message built for this format carries a value of `value`'s.
    bool carries(const Format &value) const
    {
        // A VARCHAR brings its own length, so a wider field takes a shorter text: one built for 40
        // bytes carries 12. The set has to match, as the engine reads the bytes by the set the
        // message names.
        if (type == SQL_VARYING && value.type == SQL_VARYING)
            return charset == value.charset && length >= value.length;
        // Other types have no length word to tell a shorter value, so nothing less than an equal
        // format will do.
        return *this == value;
    }
};

} // namespace

struct Query::Private
{
    // One parameter marker.
    struct Slot
    {
        Format described; // what the engine expects; it converts what is sent
        Format sent;      // how the current value goes
        // Laid out as in the message, a VARCHAR with its length word first, so inputMessage() can
        // copy it unchanged.
        std::vector<char> data;
        bool null = true;
        ISC_QUAD blobId{};
    };

    // Not owned. It is nullptr once transactionDestroyed() has run, and tx() throws from then on.
    Transaction *transaction;
    // One status for every call of this statement, fetches included.
    ApiStatus status;
    // Plain pointers and not Released ones: freeStatement() and releaseCursor() first call free()
    // or close(), and only then settle whether a reference is left to release.
    Firebird::IStatement *statement = nullptr;
    Firebird::IResultSet *cursor = nullptr;
    QString sql;
    int statementType = 0;

    QStringList names;             // distinct parameter names
    // With the markers :A, :B, :A the names are A and B and this holds 0, 1, 0, so one value fills
    // both places of A.
    std::vector<int> positionName; // index into names for each marker
    // They outlast a run: execute() sends the same values again until setParam(), clearParams() or
    // prepare() changes them.
    std::vector<QVariant> values;  // one per name
    std::vector<Slot> inputs;
    // The input message: built for the formats in inFormats, and built again
    // only when a value no longer fits them.
    Released<Firebird::IMessageMetadata> inDescribed;
    // The formats, offsets and buffer below describe this one message; buildInputMessage()
    // replaces them together.
    Released<Firebird::IMessageMetadata> inMessage;
    std::vector<Format> inFormats;
    std::vector<unsigned> inOffsets;
    std::vector<unsigned> inNullOffsets;
    std::vector<std::int64_t> inBuffer; // int64 for alignment

    Released<Firebird::IMessageMetadata> outMessage;
    std::vector<std::int64_t> outBuffer;
    std::vector<Column> columns;
    std::unique_ptr<LocalStamps> stamps; // when a column is a timestamp
    // The attachment's set, fixed while the statement lives.
    std::optional<TextCodec> textCodec;
    QHash<QString, int> exactNames;
    QHash<QString, int> foldedNames;

    // Set when execute() itself brought the one row, as with INSERT ... RETURNING; the first
    // next() then only clears it.
    bool singletonPending = false;
    // Whether outBuffer holds a row. currentField() refuses to read without it.
    bool hasRow = false;
    // Rows fetched ahead (setReadAhead): `aheadCount` rows of the message's
    // length in `ahead`, the next to give `aheadNext`; then the cursor's end,
    // or the failure of the fetch after them.
    int readAhead = 1;
    std::vector<std::int64_t> ahead;
    int aheadCount = 0;
    int aheadNext = 0;
    bool aheadEnd = false;
    std::optional<Error> aheadError;
    // Held while the statement runs or fetches on another thread than the
    // one that made it (a dataset reading beside), which may meet the end of
    // the transaction there. The making thread's own runs cannot meet it and
    // take no lock: a fetch is a few hundred instructions of ours.
    std::mutex running;
    const std::thread::id maker = std::this_thread::get_id();

    explicit Private(Transaction &t) : transaction(&t) {}

    // Engine calls that need the transaction get it here, so a query that outlives its transaction
    // throws instead of following a dead pointer.
    Transaction &tx() const
    {
        if (!transaction)
            throw Error(QStringLiteral("The query's transaction no longer exists"), sql);
        return *transaction;
    }
    Connection &connection() const { return tx().connection(); }
    // With the codec kept from prepare() this needs no transaction; the connection is asked only
    // before there is one.
    const TextCodec &codec() const { return textCodec ? *textCodec : connection().codec(); }
    Firebird::CheckStatusWrapper *st() { return status.get(); }

    // Gives an empty lock on the making thread and a held one on any other. The caller must keep
    // the result in a variable for as long as it works: a temporary would unlock at once.
    std::unique_lock<std::mutex> runningLock()
    {
        if (std::this_thread::get_id() == maker) [[likely]]
            return {};
        return std::unique_lock(running);
    }

    // Can be called again, or on a query never prepared. The cursor goes before the statement it
    // came from. `columns` and the name maps stay filled, and it is the null statement that makes
    // requirePrepared() and indexOf() refuse.
    void freeStatement()
    {
        closeCursor();
        inDescribed.reset();
        inMessage.reset();
        outMessage.reset();
        if (!statement)
            return;
        // A statement may outlive its attachment; the engine then refuses it
        // harmlessly, and only our reference is left to let go of.
        statement->free(st());
        releaseUnlessDone(statement, status);
        statement = nullptr;
    }

    // Gives up the current row as well, so field reads throw until another row arrives.
    void closeCursor()
    {
        releaseCursor();
        hasRow = false;
    }

    // The engine's cursor goes; the row fetched last stays readable until the
    // next fetch, as a reader on another thread may be between a fetch and
    // its values when the transaction ends.
    void releaseCursor()
    {
        // Rows fetched ahead and not yet given are lost with the cursor.
        aheadCount = aheadNext = 0;
        aheadEnd = false;
        aheadError.reset();
        if (cursor) {
            // A commit closes cursors too; closing one again only fails.
            cursor->close(st());
            releaseUnlessDone(cursor, status);
            cursor = nullptr;
        }
        singletonPending = false;
    }

    void requirePrepared() const
    {
        if (!statement)
            throw Error(QStringLiteral("The query is not prepared"));
    }

    int columnCount() const { return static_cast<int>(columns.size()); }

    int checkedIndex(int index) const
    {
        requirePrepared();
        if (index < 0 || index >= columnCount())
            throw Error(QStringLiteral("Field index %1 out of range (%2 fields)").arg(index).arg(columnCount()), sql);
        return index;
    }

    // Gives -1 for an unknown name and for an unprepared query, whose maps may still be those of
    // an earlier statement. The exact spelling comes first, so of two columns "Id" and "ID" each
    // can be reached; any other spelling, such as id, then finds ID through the upper-cased map.
    int indexOf(const QString &name) const
    {
        if (!statement)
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

    const Column &currentField(int index) const
    {
        // Read for every value of every row: the checks below only say what
        // is wrong.
        if (hasRow && static_cast<unsigned>(index) < columns.size()) [[likely]]
            return columns[index];
        noField(index);
    }

    // Out of line, so that the reads keep no frame for it.
    [[noreturn]] Q_NEVER_INLINE void noField(int index) const
    {
        // Throws for an unprepared query or a bad index; if both are in order, the missing row is
        // the only cause left.
        checkedIndex(index);
        throw Error(QStringLiteral("There is no current row"), sql);
    }

    // Sizes the row buffer first and then points each column to its place in it. A statement
    // without output leaves `columns` empty, and execute() goes by that.
    void describeOutput()
    {
        runChecked(sql, [this](Firebird::ThrowStatusWrapper *st) {
            outMessage.reset(statement->getOutputMetadata(st));
            const unsigned count = outMessage->getCount(st);
            // Rounded up to whole 64-bit words, so 13 bytes take two. At least one word, so the
            // buffer is not empty even without columns.
            outBuffer.assign(std::max<std::size_t>((outMessage->getMessageLength(st) + 7) / 8, 1), 0);
            const char *row = reinterpret_cast<const char *>(outBuffer.data());
            columns.assign(count, Column{});
            stamps.reset();
            for (unsigned i = 0; i < count; ++i) {
                Column &c = columns[i];
                // Bit 0 only says that the column may be NULL: 449 becomes 448, which is
                // SQL_VARYING.
                c.type = static_cast<int>(outMessage->getType(st, i) & ~1u);
                const int subtype = outMessage->getSubType(st, i);
                // The low byte is the character set; the collation above it does not matter for
                // decoding.
                const int charset = static_cast<int>(outMessage->getCharSet(st, i) & 0xFF);
                c.scale = static_cast<short>(outMessage->getScale(st, i));
                c.length = static_cast<int>(outMessage->getLength(st, i));
                c.data = row + outMessage->getOffset(st, i);
                // A column that cannot be NULL keeps pointing to kNeverNull.
                if (outMessage->isNullable(st, i))
                    c.null = reinterpret_cast<const short *>(row + outMessage->getNullOffset(st, i));
                const char *alias = outMessage->getAlias(st, i);
                c.alias = QByteArray(alias ? alias : "");
                c.read = readOf(c.type, subtype, charset, c.scale);
                if (c.type == SQL_TEXT)
                    c.declaredChars = c.length / bytesPerChar(charset);
                // One converter serves all timestamp columns of the statement.
                if (c.read == Read::Timestamp && !stamps)
                    stamps = std::make_unique<LocalStamps>();
                if (c.read == Read::Timestamp)
                    c.stamps = stamps.get();
                else
                    c.codec = &*textCodec;
                // Comes last, as the choice depends on c.read and c.type.
                c.value = valueFunction(c);
            }
        });
        exactNames.clear();
        foldedNames.clear();
        // The first of equal names wins, as with the engine's own lookups.
        for (int i = columnCount() - 1; i >= 0; --i) {
            // insert() replaces an equal key, so the lowest index is the one that stays: for ID,
            // NAME, ID the name ID gives 0.
            const QString name = fieldName(i);
            exactNames.insert(name, i);
            foldedNames.insert(name.toUpper(), i);
        }
    }

    // Does not check the index; its callers pass one that has been checked or comes from a loop
    // over the columns.
    QString fieldName(int index) const { return codec().decode(columns[index].alias); }

    // Keeps the engine's own view of each parameter. bind() needs it for blobs and for a NULL
    // before any message exists, and buildInputMessage() starts its builder from it.
    void describeInput()
    {
        runChecked(sql, [this](Firebird::ThrowStatusWrapper *st) {
            inDescribed.reset(statement->getInputMetadata(st));
            const unsigned count = inDescribed->getCount(st);
            // inputMessage() looks up positionName once for each input, so with a larger count
            // from the engine it would read past the end.
            if (count != positionName.size())
                throw Error(QStringLiteral("The engine sees %1 parameters, the text names %2")
                                .arg(count)
                                .arg(positionName.size()),
                            sql);
            inputs.assign(count, Slot{});
            for (unsigned i = 0; i < count; ++i) {
                Format &f = inputs[i].described;
                f.type = static_cast<int>(inDescribed->getType(st, i) & ~1u);
                f.subtype = inDescribed->getSubType(st, i);
                f.charset = static_cast<int>(inDescribed->getCharSet(st, i));
                f.scale = inDescribed->getScale(st, i);
                f.length = static_cast<int>(inDescribed->getLength(st, i));
            }
        });
        // Formats of an earlier statement must not pass for this one's: bind() would take them for
        // a NULL.
        inFormats.clear();
    }

    void readStatementType()
    {
        statementType = static_cast<int>(statement->getType(st()));
        status.check(sql);
    }

    // Picks the format by the type of the QVariant and writes the value's bytes to slot.data;
    // fitting them to the column is left to the engine. Two cases go differently: a NULL takes
    // over a format already there, and a blob parameter is recognised by its described type.
    void bind(int position, const QVariant &value)
    {
        Slot &slot = inputs[position];
        auto setType = [&](const Format &format) {
            slot.sent = format;
            // Two more bytes for a VARCHAR's length word, and at least eight in all, enough for
            // each of the fixed-size values below.
            slot.data.resize(std::max(format.length + (format.type == SQL_VARYING ? 2 : 0), 8));
        };
        auto setPlain = [&](int type, int length, int scale = 0) {
            setType(Format{type, 0, 0, scale, length});
        };
        auto setText = [&](const QByteArray &bytes, int charset) {
            if (bytes.size() > kMaxVarchar)
                throw Error(QStringLiteral("A value of %1 bytes is too long for parameter %2")
                                .arg(bytes.size())
                                .arg(names[positionName[position]]),
                            sql);
            setType(Format{SQL_VARYING, 0, charset, 0, static_cast<int>(bytes.size())});
            const auto length = static_cast<short>(bytes.size());
            // The length word comes first and the text follows without a terminator; empty bytes
            // go as length 0.
            std::memcpy(slot.data.data(), &length, 2);
            std::memcpy(slot.data.data() + 2, bytes.constData(), bytes.size());
        };
        auto setInt64 = [&](qint64 number, int scale) {
            setPlain(SQL_INT64, 8, scale);
            std::memcpy(slot.data.data(), &number, 8);
        };

        if (isNullParam(value)) {
            // Any format carries a NULL: keep the message as it is.
            const bool built = static_cast<std::size_t>(position) < inFormats.size();
            // inFormats is empty until the first message is built, and the described format serves
            // until then.
            setType(built ? inFormats[position] : slot.described);
            slot.null = true;
            return;
        }
        slot.null = false;

        if (slot.described.type == SQL_BLOB) {
            QByteArray bytes;
            if (value.typeId() == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (value.canConvert<QString>())
                bytes = codec().encode(value.toString());
            else
                throw unsupported(position, value);
            // Runs at each execute(), so running a statement twice writes the value to two blobs.
            slot.blobId = writeBlob(connection().handle(), tx().handle(), bytes, sql);
            Format blob = slot.described;
            // The message carries the id, not the blob's bytes, so its length does not depend on
            // the value.
            blob.length = sizeof(ISC_QUAD);
            setType(blob);
            std::memcpy(slot.data.data(), &slot.blobId, sizeof(ISC_QUAD));
            return;
        }

        switch (value.typeId()) {
        case QMetaType::Bool:
            setPlain(SQL_BOOLEAN, 1);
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
            // All these types go as BIGINT, so changing between int and qlonglong from run to run
            // does not rebuild the message.
            setInt64(value.toLongLong(), 0);
            return;
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            // BIGINT is signed: 9223372036854775807 still goes through, and one more would turn
            // negative in the cast below.
            if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                throw Error(QStringLiteral("Value %1 is too large for parameter %2")
                                .arg(number)
                                .arg(names[positionName[position]]),
                            sql);
            setInt64(static_cast<qint64>(number), 0);
            return;
        }
        case QMetaType::Double: {
            setPlain(SQL_DOUBLE, 8);
            const double number = value.toDouble();
            std::memcpy(slot.data.data(), &number, 8);
            return;
        }
        case QMetaType::Float: {
            setPlain(SQL_FLOAT, 4);
            const float number = value.toFloat();
            std::memcpy(slot.data.data(), &number, 4);
            return;
        }
        case QMetaType::QString:
        case QMetaType::QChar:
            // The bytes and the set's id come from the same codec, so the message names the set
            // the text is really in.
            setText(codec().encode(value.toString()), codec().charsetId());
            return;
        case QMetaType::QByteArray:
            setText(value.toByteArray(), kCharsetOctets);
            return;
        case QMetaType::QDate: {
            setPlain(SQL_TYPE_DATE, sizeof(ISC_DATE));
            // 1858-11-18 has Julian day 2400002 and goes as 1; earlier dates than the epoch go as
            // negative numbers.
            const auto days = static_cast<ISC_DATE>(value.toDate().toJulianDay() - kJulianDayOfIscEpoch);
            std::memcpy(slot.data.data(), &days, sizeof days);
            return;
        }
        case QMetaType::QTime: {
            setPlain(SQL_TYPE_TIME, sizeof(ISC_TIME));
            // From milliseconds to ten-thousandths of a second, the reverse of timeOf().
            const auto time = static_cast<ISC_TIME>(value.toTime().msecsSinceStartOfDay()) * 10;
            std::memcpy(slot.data.data(), &time, sizeof time);
            return;
        }
        case QMetaType::QDateTime: {
            setPlain(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
            // The engine's TIMESTAMP has no zone, so the moment is first turned into this
            // machine's local time: 12:00 UTC is sent as 14:00 where clocks are two hours ahead.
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
        // Decimal gets its type id at run time, so it cannot be a case label in the switch above.
        if (value.userType() == qMetaTypeId<Decimal>()) {
            const auto decimal = value.value<Decimal>();
            if (decimal.scale < 0 || decimal.scale > 18)
                throw Error(QStringLiteral("Decimal scale %1 out of range for parameter %2")
                                .arg(decimal.scale)
                                .arg(names[positionName[position]]),
                            sql);
            // The engine wants the scale negative: units 12345 with scale 2 go as BIGINT 12345
            // with scale -2, and no digit passes through a double.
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

    // Builds the input message again when a value's format no longer fits
    // the one it was built for. A longer text widens its field to at least
    // twice the old width, so texts of growing length rebuild it rarely.
    void buildInputMessage()
    {
        const std::size_t count = inputs.size();
        // inMessage is null after prepare(), which forces the first build.
        bool fits = inMessage && inFormats.size() == count;
        for (std::size_t i = 0; fits && i < count; ++i)
            fits = inFormats[i].carries(inputs[i].sent);
        if (fits)
            return;

        std::vector<Format> formats(count);
        for (std::size_t i = 0; i < count; ++i) {
            formats[i] = inputs[i].sent;
            const bool wasText = i < inFormats.size() && inFormats[i].type == SQL_VARYING &&
                                 inFormats[i].charset == formats[i].charset;
            // A field of 40 bytes grows to 80 for a text of 50 and to 100 for a text of 100; one
            // of 20000 stops at kMaxVarchar. A rebuild caused by another parameter widens this
            // field as well.
            if (formats[i].type == SQL_VARYING && wasText)
                formats[i].length = std::max(formats[i].length, std::min(kMaxVarchar, 2 * inFormats[i].length));
        }
        // Gathered in locals: the members change only after the engine has answered each call, so
        // a failure leaves the old message and its offsets matching.
        Released<Firebird::IMessageMetadata> message;
        std::vector<unsigned> offsets(count), nullOffsets(count);
        unsigned length = 0;
        runChecked(sql, [&](Firebird::ThrowStatusWrapper *st) {
            // A builder taken from the described metadata already has an entry for each parameter,
            // and only its properties are set anew.
            const Released<Firebird::IMetadataBuilder> builder(inDescribed->getBuilder(st));
            for (unsigned i = 0; i < count; ++i) {
                const Format &f = formats[i];
                builder->setType(st, i, static_cast<unsigned>(f.type));
                builder->setSubType(st, i, f.subtype);
                builder->setCharSet(st, i, static_cast<unsigned>(f.charset));
                builder->setScale(st, i, f.scale);
                builder->setLength(st, i, static_cast<unsigned>(f.length));
            }
            message.reset(builder->getMetadata(st));
            length = message->getMessageLength(st);
            // Offsets can be asked only of the finished metadata, as one wider field moves those
            // behind it.
            for (unsigned i = 0; i < count; ++i) {
                offsets[i] = message->getOffset(st, i);
                nullOffsets[i] = message->getNullOffset(st, i);
            }
        });
        inMessage = std::move(message);
        inFormats = std::move(formats);
        inOffsets = std::move(offsets);
        inNullOffsets = std::move(nullOffsets);
        inBuffer.assign(std::max<std::size_t>((length + 7) / 8, 1), 0);
    }

    // The parameters' values in the input message; nullptr without parameters.
    void *inputMessage()
    {
        if (inputs.empty())
            return nullptr;
        // Values are bound anew for each run, as they may have changed since the last one.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            bind(static_cast<int>(i), values[positionName[i]]);
        // Needs the formats of all values, so it follows the loop above. It may replace inBuffer,
        // so the buffer's address is taken only afterwards.
        buildInputMessage();
        char *buffer = reinterpret_cast<char *>(inBuffer.data());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const Slot &slot = inputs[i];
            const short null = slot.null ? -1 : 0;
            std::memcpy(buffer + inNullOffsets[i], &null, sizeof null);
            // The field keeps the bytes of an earlier run, which the engine does not read under a
            // NULL indicator.
            if (slot.null)
                continue;
            // The value's own length, not that of the field, which may be wider; the length word
            // tells the engine where the text ends.
            std::size_t bytes = static_cast<std::size_t>(slot.sent.length);
            if (slot.sent.type == SQL_VARYING)
                bytes += 2;
            std::memcpy(buffer + inOffsets[i], slot.data.data(), bytes);
        }
        return buffer;
    }

    // The engine's fetches come in runs of readAhead rows, each run its code's
    // alone, and the rows then one by one from here.
    bool nextAhead()
    {
        const std::size_t words = outBuffer.size();
        // A new run starts only when the last one is used up and ended in neither the cursor's end
        // nor a failure.
        if (aheadNext == aheadCount && !aheadEnd && !aheadError) {
            ahead.resize(words * std::size_t(readAhead));
            aheadCount = aheadNext = 0;
            while (aheadCount < readAhead) {
                const CallGate::Call call(connection().gate());
                // Rows lie one after the other in whole words, which keeps each aligned: with five
                // words a row, the row of index 3 begins at word 15.
                const int rc = cursor->fetchNext(st(), ahead.data() + words * std::size_t(aheadCount));
                if (rc == Firebird::IStatus::RESULT_OK) {
                    ++aheadCount;
                } else {
                    // Only noted here, so the rows fetched before the end or the failure are still
                    // handed out first.
                    if (rc == Firebird::IStatus::RESULT_NO_DATA)
                        aheadEnd = true;
                    else
                        aheadError = status.error(sql);
                    break;
                }
            }
        }
        if (aheadNext < aheadCount) {
            // The columns point into outBuffer, so the row has to be copied there before it can be
            // read.
            std::memcpy(outBuffer.data(), ahead.data() + words * std::size_t(aheadNext++), words * sizeof(std::int64_t));
            hasRow = true;
            return true;
        }
        // Copied first, because closeCursor() resets aheadError.
        const std::optional<Error> error = aheadError;
        closeCursor();
        if (error)
            throw *error;
        return false;
    }

    // The current row's field, or nullptr when it is NULL.
    const Column *present(int index) const
    {
        const Column &c = currentField(index);
        return *c.null < 0 ? nullptr : &c;
    }

    // A typed read of a field of another type goes through its value, out of
    // the typed read's own path.
    Q_NEVER_INLINE QVariant convertedValue(int index) const { return fieldValue(index); }

    // A NULL gives an invalid QVariant whatever the column's type, and isNullParam() takes that
    // for NULL again if it is passed on as a parameter.
    QVariant fieldValue(int index) const
    {
        const Column &c = currentField(index);
        if (*c.null < 0)
            return {};
        if (c.value)
            return c.value(c);
        return readValue(index, c);
    }

    // The values fieldValue() does not find through the column's function.
    QVariant readValue(int index, const Column &c) const
    {
        switch (c.read) {
        case Read::TextBlob:
        case Read::Blob: {
            // Nothing keeps the bytes: each read of the field fetches the whole blob from the
            // engine again.
            const QByteArray bytes =
                readBlob(connection().handle(), tx().handle(), valueAt<ISC_QUAD>(c.data), sql);
            if (c.read == Read::TextBlob)
                return codec().decode(bytes);
            return bytes;
        }
        case Read::Null:
            return {};
        default:
            break;
        }
        throw Error(QStringLiteral("Field %1 has a type this layer does not read (%2)")
                        .arg(fieldName(index))
                        .arg(c.type),
                    sql);
    }
};

Query::Query(Transaction &transaction) : d(std::make_unique<Private>(transaction))
{
    // The list holds this object's address, so the destructor must take it out again.
    transaction.m_queries.push_back(this);
}

Query::Query(Transaction &transaction, const QString &sql) : Query(transaction)
{
    // If this throws, the delegated constructor has already finished, so the destructor still runs
    // and takes the query off the transaction's list.
    prepare(sql);
}

Query::~Query()
{
    d->freeStatement();
    // A transaction destroyed earlier has cleared the pointer, and there is no list left to leave.
    if (d->transaction)
        std::erase(d->transaction->m_queries, this);
}

void Query::transactionEnding()
{
    // Locks on any thread, unlike runningLock(), and so waits for a fetch under way on another
    // thread before the cursor is taken from it.
    const std::lock_guard lock(d->running);
    d->releaseCursor();
}

// Leaves the query unprepared but still tied to its transaction: execute() throws until prepare()
// has succeeded again.
void Query::connectionDetaching()
{
    const std::lock_guard lock(d->running);
    d->freeStatement();
}

void Query::transactionDestroyed()
{
    const std::lock_guard lock(d->running);
    d->freeStatement();
    // Cleared after freeing the statement; from here on prepare() fails as well, in tx().
    d->transaction = nullptr;
}

void Query::prepare(const QString &sql)
{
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
    // Each parameter starts as an invalid variant, so one that is never set goes as NULL.
    d->values.assign(d->names.size(), QVariant());

    Connection &connection = d->connection();
    // Set before the text is encoded and before describeOutput(), whose columns keep a pointer to
    // this codec.
    d->textCodec = connection.codec();
    const QByteArray text = d->textCodec->encode(parsed.sql);
    Firebird::ITransaction *transaction = d->tx().api();
    // Lives until the function returns, so it covers the describing calls below too.
    const CallGate::Call call(connection.gate());
    d->statement = connection.attachment()->prepare(d->st(), transaction, static_cast<unsigned>(text.size()),
                                                    text.constData(), SQL_DIALECT_V6,
                                                    Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (d->status.failed()) {
        // Cleared before the error is thrown, so the query counts as unprepared.
        d->statement = nullptr;
        d->status.check(sql);
    }
    // A statement that could not be fully described is freed, or isPrepared() would report one
    // whose columns or inputs are incomplete.
    try {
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
    return d->statement != nullptr;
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
            // Only stored: the conversion, and any error about the type or size, comes with
            // execute().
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
    const auto lock = d->runningLock();
    d->requirePrepared();
    // The previous run's cursor and row end here, even if this run fails further down.
    d->closeCursor();
    switch (d->statementType) {
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_start_trans:
        // Ending the transaction behind fb::Transaction's back would leave it
        // holding one that no longer exists.
        throw Error(QStringLiteral("Transactions are started and ended through fb::Transaction, not by a statement"),
                    d->sql);
    default:
        break;
    }
    Firebird::ITransaction *transaction = d->tx().api();
    void *in = d->inputMessage();
    // Asked after inputMessage(), which may just have replaced the message.
    Firebird::IMessageMetadata *inMessage = in ? d->inMessage.get() : nullptr;
    void *out = d->outBuffer.data();

    const CallGate::Call call(d->connection().gate());
    // A select opens a cursor and its rows come with next(). A statement that has columns but is
    // no select, such as INSERT ... RETURNING, writes its one row to outBuffer right now. Anything
    // else has no output.
    if (isSelect()) {
        d->cursor = d->statement->openCursor(d->st(), transaction, inMessage, in, d->outMessage.get(), 0);
        if (d->status.failed()) {
            // Cleared before the error is thrown, so that next() does not fetch from it.
            d->cursor = nullptr;
            d->status.check(d->sql);
        }
    } else if (!d->columns.empty()) {
        d->statement->execute(d->st(), transaction, inMessage, in, d->outMessage.get(), out);
        d->status.check(d->sql);
        d->singletonPending = true;
        // The row can be read at once, whether or not next() is called first.
        d->hasRow = true;
    } else {
        d->statement->execute(d->st(), transaction, inMessage, in, nullptr, nullptr);
        d->status.check(d->sql);
    }
}

bool Query::next()
{
    const auto lock = d->runningLock();
    // The row is already in outBuffer: the first call confirms it, and the second finds no cursor
    // and reports the end.
    if (d->singletonPending) {
        d->singletonPending = false;
        return true;
    }
    if (!d->cursor) {
        // Drops a row that releaseCursor() had left readable.
        d->hasRow = false;
        return false;
    }
    if (d->readAhead > 1)
        return d->nextAhead();
    // The lambda ends the gate's call object as soon as the fetch returns, before the result is
    // handled.
    const int rc = [&] {
        const CallGate::Call call(d->connection().gate());
        return d->cursor->fetchNext(d->st(), d->outBuffer.data());
    }();
    if (rc == Firebird::IStatus::RESULT_OK) {
        d->hasRow = true;
        return true;
    }
    if (rc == Firebird::IStatus::RESULT_NO_DATA) {
        d->closeCursor();
        return false;
    }
    // Made before closeCursor(), whose engine calls use the same status and would overwrite the
    // failure.
    const Error error = d->status.error(d->sql);
    d->closeCursor();
    throw error;
}

void Query::setReadAhead(int rows)
{
    // Anything below 1 counts as 1, which makes next() fetch row by row straight into outBuffer.
    d->readAhead = std::max(rows, 1);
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

// Adds up the inserted, updated and deleted rows the engine reports for the statement; rows merely
// selected do not count.
qint64 Query::rowsAffected() const
{
    d->requirePrepared();
    const unsigned char item = isc_info_sql_records;
    unsigned char bytes[64];
    d->statement->getInfo(d->st(), 1, &item, sizeof bytes, bytes);
    d->status.check(d->sql);
    const char *answer = reinterpret_cast<const char *>(bytes);
    if (answer[0] != isc_info_sql_records)
        return 0;
    qint64 rows = 0;
    // Behind the item and its two-byte length comes a list of entries of the same shape, closed by
    // isc_info_end.
    const char *p = answer + 3;
    while (p < answer + sizeof bytes && *p != isc_info_end) {
        const int length = infoInt(p + 1, 2);
        if (*p == isc_info_req_insert_count || *p == isc_info_req_update_count || *p == isc_info_req_delete_count)
            rows += infoNumber(p + 3, length);
        // One byte of item, two of length, then the value: a count of four bytes makes a step of
        // seven.
        p += 3 + length;
    }
    return rows;
}

int Query::fieldCount() const
{
    d->requirePrepared();
    return d->columnCount();
}

QString Query::fieldName(int index) const
{
    return d->fieldName(d->checkedIndex(index));
}

// An unknown name gives -1 and no error, so a caller can ask whether a column is there.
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

// Names the type value() gives for a present field, so it must change together with
// valueFunction() and readValue(). It needs a prepared statement but no current row.
QMetaType::Type Query::valueType(int index) const
{
    const Column &c = d->columns[d->checkedIndex(index)];
    switch (c.read) {
    case Read::Char:
    case Read::Varying:
    case Read::TextBlob:
        return QMetaType::QString;
    case Read::CharOctets:
    case Read::VaryingOctets:
    case Read::Blob:
        return QMetaType::QByteArray;
    case Read::Integer:
        return c.type == SQL_INT64 ? QMetaType::LongLong : QMetaType::Int;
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

// NULL reads as 0, so a caller who has to tell them apart asks isNull(). Whole numbers are taken
// straight from the row; other types go through value() and QVariant's conversion.
int Query::toInt(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return 0;
    if (c->read == Read::Integer)
        return static_cast<int>(integerAt(*c));
    return d->convertedValue(index).toInt();
}

qlonglong Query::toLongLong(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return 0;
    if (c->read == Read::Integer)
        return integerAt(*c);
    return d->convertedValue(index).toLongLong();
}

double Query::toDouble(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return 0;
    // Scaled numbers take the same scaledToDouble() as value(), so both reads give the same
    // double.
    switch (c->read) {
    case Read::Integer:
        return static_cast<double>(integerAt(*c));
    case Read::Scaled:
        return scaledToDouble(integerAt(*c), c->scale);
    case Read::Double:
        return valueAt<double>(c->data);
    case Read::Float:
        return valueAt<float>(c->data);
    default:
        return d->convertedValue(index).toDouble();
    }
}

QString Query::toString(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return {};
    // The string returned shares the column's storage. A caller who keeps it makes the next
    // decodeText() start with new storage.
    if (c->read == Read::Char || c->read == Read::Varying)
        return decodeText(*c);
    return d->convertedValue(index).toString();
}

// The bytes as the engine sent them, not decoded and not copied: the view points into the row
// buffer, and the next row overwrites it. A CHAR comes with its padding. NULL and columns other
// than decoded texts give an empty view.
QByteArrayView Query::textBytes(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return {};
    switch (c->read) {
    case Read::Varying:
        return QByteArrayView(c->data + 2, valueAt<short>(c->data));
    case Read::Char:
        return QByteArrayView(c->data, c->length);
    default:
        return {};
    }
}

// NULL gives an invalid date, which becomes NULL again when passed to setParam().
QDate Query::toDate(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return {};
    switch (c->read) {
    case Read::Date:
        return dateOf(valueAt<ISC_DATE>(c->data));
    case Read::Timestamp:
        return stampOf(*c).date();
    default:
        return d->convertedValue(index).toDate();
    }
}

QDateTime Query::toDateTime(int index) const
{
    const Column *c = d->present(index);
    if (!c)
        return {};
    if (c->read == Read::Timestamp)
        return stampOf(*c);
    return d->convertedValue(index).toDateTime();
}

Decimal Query::decimal(int index) const
{
    const Column &c = d->currentField(index);
    // Goes by the stored type and not by `read`, so whole and scaled columns both qualify.
    if (c.type != SQL_SHORT && c.type != SQL_LONG && c.type != SQL_INT64)
        throw Error(QStringLiteral("Field %1 is not an exact numeric").arg(d->fieldName(index)), d->sql);
    if (*c.null < 0)
        throw Error(QStringLiteral("Field %1 is NULL").arg(d->fieldName(index)), d->sql);
    return Decimal{integerAt(c), -c.scale};
}

Decimal Query::decimal(const QString &name) const
{
    return decimal(d->checkedIndex(name));
}

// Has the engine add `step` to the generator and returns the result; a step of 0 reads the value
// without changing it. Generators stand outside transactions, so a rollback does not take the step
// back.
qint64 nextValue(Transaction &transaction, const QString &generator, qint64 step)
{
    // An identifier cannot be sent as a parameter and becomes part of the SQL text, so only plain
    // names of 1 to 31 characters pass. The test for an empty name has to come first, as
    // generator[0] needs a character.
    const bool plain = !generator.isEmpty() && generator.size() <= 31 && isIdentifierStart(generator[0]) &&
                       std::all_of(generator.begin(), generator.end(), isIdentifierChar);
    if (!plain)
        throw Error(QStringLiteral("Not a generator name: %1").arg(generator));
    // RDB$DATABASE has exactly one row, so GEN_ID runs once. The cast gives the marker a type, and
    // upper case is how the engine stores unquoted names.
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
    // A variant's own null test does not look into the value it holds, so dates and times are
    // asked themselves.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        // A variant holding an empty string is not null and goes as a text of length 0.
        return !value.isValid() || value.isNull();
    }
}

} // namespace fb
