/*
 * Holds a tree of named values: a branch has leaves and further branches, and a leaf stores its
 * value as a type tag plus raw little-endian bytes. SetValue encodes a QVariant into that pair and
 * GetValue decodes it, answering an invalid QVariant when the body does not fit the tag. Leaves
 * and branches are kept sorted by name, and lookup, insertion and deletion by name share one
 * binary search that relies on this order.
 */
#include "cloud/Branch.h"

#include "cloud/CloudEnvelope.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <bit>

namespace {

const QDate DayZero(1899, 12, 30);

template <typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

template <typename T>
T fromLittleEndian(const QByteArray &bytes)
{
    return qFromLittleEndian<T>(bytes.constData());
}

template <typename T>
QVariant sized(const QByteArray &body)
{
    // Tested before the read, because fromLittleEndian takes sizeof(T) bytes without looking at
    // the length.
    if (body.size() != qsizetype(sizeof(T)))
        return {};
    return QVariant::fromValue(fromLittleEndian<T>(body));
}

const QString &nameOf(const TLeaf &leaf)
{
    return leaf.LeafName;
}

const QString &nameOf(const TBranch &branch)
{
    return branch.BranchName;
}

// Finds the first item whose name is not less than the given one: the match itself, or the place
// to insert it. Names compare by UTF-16 code unit, without locale, so "B" comes before "a". An
// array in any other order makes the search miss names that are there.
template <typename Array>
auto sortedPlace(Array &array, const QString &name)
{
    return std::lower_bound(array.begin(), array.end(), name, [](const auto &item, const QString &n) {
        return QStringView(nameOf(item)).compare(n, Qt::CaseSensitive) < 0;
    });
}

template <typename Array>
auto findByName(Array &array, const QString &name)
{
    auto it = sortedPlace(array, name);
    return it != array.end() && nameOf(*it) == name ? &*it : nullptr;
}

} // namespace

double DateTimeToDays(const QDateTime &value)
{
    // 1900-01-01 06:00 gives 2.25. The fraction counts forward before day zero too: 1899-12-29
    // 06:00 is -1 + 0.25 = -0.75.
    return double(DayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::abs(days) >= MaxDays)
        return {};
    // Rounding down, not towards zero, splits -0.75 back into day -1 and 0.25 of a day, 06:00.
    const double whole = std::floor(days);
    const qint64 msecs = qRound64((days - whole) * 86400000.0);
    // The rounding can yield a full 86400000, which addMSecs carries into the next day; a QTime
    // could not hold it.
    return QDateTime(DayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
}

void TLeaf::SetValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        LeafType = LeafNull;
        LeafBody.clear();
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Short:
        LeafType = LeafInt16, LeafBody = littleEndian<qint16>(value.value<qint16>());
        break;
    case QMetaType::Int:
    case QMetaType::Long:
        LeafType = LeafInt32, LeafBody = littleEndian<qint32>(value.toInt());
        break;
    case QMetaType::Float:
        // The bit pattern is stored, not a converted number: 1.0 is 0x3F800000, written as 00 00
        // 80 3F.
        LeafType = LeafFloat, LeafBody = littleEndian<quint32>(std::bit_cast<quint32>(value.toFloat()));
        break;
    case QMetaType::Double:
        LeafType = LeafDouble, LeafBody = littleEndian<quint64>(std::bit_cast<quint64>(value.toDouble()));
        break;
    case QMetaType::QDateTime:
        LeafType = LeafDate,
        LeafBody = littleEndian<quint64>(std::bit_cast<quint64>(DateTimeToDays(value.toDateTime())));
        break;
    case QMetaType::QString:
        LeafType = LeafText, LeafBody = Utf16LeBytes(value.toString());
        break;
    case QMetaType::Bool:
        LeafType = LeafBool, LeafBody = QByteArray(1, value.toBool() ? '\x01' : '\x00');
        break;
    case QMetaType::SChar:
    case QMetaType::Char:
        LeafType = LeafInt8, LeafBody = QByteArray(1, char(value.value<qint8>()));
        break;
    case QMetaType::UChar:
        LeafType = LeafUInt8, LeafBody = QByteArray(1, char(value.value<quint8>()));
        break;
    case QMetaType::UShort:
        LeafType = LeafUInt16, LeafBody = littleEndian<quint16>(value.value<quint16>());
        break;
    case QMetaType::UInt:
        LeafType = LeafUInt32, LeafBody = littleEndian<quint32>(value.toUInt());
        break;
    case QMetaType::LongLong:
        LeafType = LeafInt64, LeafBody = littleEndian<qint64>(value.toLongLong());
        break;
    case QMetaType::ULongLong:
        LeafType = LeafUInt64, LeafBody = littleEndian<quint64>(value.toULongLong());
        break;
    case QMetaType::QByteArray:
        LeafType = LeafBytes, LeafBody = value.toByteArray();
        break;
    // Type and body stay as they were, so a leaf that had a value keeps it.
    default:
        break; // a kind the service does not know
    }
}

// A separate method because SetValue stores a double as LeafDouble. The amount is kept in
// ten-thousandths: 12.34 becomes 123400, and GetValue divides it back.
void TLeaf::SetCurrency(double amount)
{
    LeafType = LeafCurrency;
    LeafBody = littleEndian<qint64>(qRound64(amount * 10000.0));
}

QVariant TLeaf::GetValue() const
{
    switch (LeafType) {
    case LeafInt16:
        return sized<qint16>(LeafBody);
    case LeafInt32:
        return sized<qint32>(LeafBody);
    case LeafFloat: {
        const QVariant bits = sized<quint32>(LeafBody);
        return bits.isValid() ? QVariant(std::bit_cast<float>(bits.value<quint32>())) : QVariant();
    }
    case LeafDouble:
    case LeafDate: {
        const QVariant bits = sized<quint64>(LeafBody);
        if (!bits.isValid())
            return {};
        const double d = std::bit_cast<double>(bits.value<quint64>());
        // Tested here as well, so that an out-of-range date gives an invalid QVariant and not a
        // valid one holding an invalid QDateTime.
        if (LeafType == LeafDate)
            return std::isfinite(d) && std::abs(d) < MaxDays ? QVariant(DaysToDateTime(d)) : QVariant();
        return d;
    }
    case LeafCurrency: {
        const QVariant raw = sized<qint64>(LeafBody);
        return raw.isValid() ? QVariant(double(raw.value<qint64>()) / 10000.0) : QVariant();
    }
    case LeafText:
        if (LeafBody.size() % 2)
            return {};
        // The bytes are taken as QChar in the machine's own order, which fits the stored UTF-16LE
        // on a little-endian machine.
        return QString(reinterpret_cast<const QChar *>(LeafBody.constData()), LeafBody.size() / 2);
    case LeafBool:
        return LeafBody.size() == 1 ? QVariant(LeafBody[0] != 0) : QVariant();
    case LeafInt8:
        return sized<qint8>(LeafBody);
    case LeafUInt8:
        return sized<quint8>(LeafBody);
    case LeafUInt16:
        return sized<quint16>(LeafBody);
    case LeafUInt32:
        return sized<quint32>(LeafBody);
    case LeafInt64:
        return sized<qint64>(LeafBody);
    case LeafUInt64:
        return sized<quint64>(LeafBody);
    case LeafBytes:
        return LeafBody;
    default:
        return {};
    }
}

// A name occurs once: an existing leaf gets the new value, a new one is inserted at its sorted
// place. Do not hold the returned reference across a later insertion, which shifts the array.
TLeaf &TBranch::SetLeaf(const QString &name, const QVariant &value)
{
    auto it = sortedPlace(LeafsArray, name);
    if (it == LeafsArray.end() || it->LeafName != name) {
        TLeaf leaf;
        leaf.LeafName = name;
        it = LeafsArray.insert(it, leaf);
    }
    it->SetValue(value);
    return *it;
}

const TLeaf *TBranch::FindLeaf(const QString &name) const
{
    return findByName(LeafsArray, name);
}

// A missing leaf, a null leaf and an undecodable body all give an invalid QVariant; use FindLeaf
// to tell whether the leaf exists.
QVariant TBranch::LeafValue(const QString &name) const
{
    const TLeaf *leaf = FindLeaf(name);
    return leaf ? leaf->GetValue() : QVariant();
}

// An existing branch is returned with its contents, not emptied.
TBranch &TBranch::AddBranch(const QString &name)
{
    auto it = sortedPlace(BranchesArray, name);
    if (it == BranchesArray.end() || it->BranchName != name)
        it = BranchesArray.insert(it, TBranch(name));
    return *it;
}

const TBranch *TBranch::FindBranch(const QString &name) const
{
    return findByName(BranchesArray, name);
}

// The index follows name order, not the order of adding, so adding or deleting a branch can shift
// it.
const TBranch *TBranch::BranchByIndex(int index) const
{
    return index >= 0 && index < BranchCount() ? &BranchesArray[std::size_t(index)] : nullptr;
}

void TBranch::DeleteBranch(const QString &name)
{
    auto it = sortedPlace(BranchesArray, name);
    if (it != BranchesArray.end() && it->BranchName == name)
        BranchesArray.erase(it);
}

// BranchName is kept.
void TBranch::Clear()
{
    LeafsArray.clear();
    BranchesArray.clear();
}
