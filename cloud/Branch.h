#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// The trees the tasks service speaks: a branch holds named typed values
// (leaves) and named sub-branches, each kept sorted by name (ordinal UTF-16
// comparison) with unique names.

// Leaf type codes: the variant type of the value the body holds.
enum TLeafType : int {
    LeafNull = 1,
    LeafInt16 = 2,
    LeafInt32 = 3,
    LeafFloat = 4,
    LeafDouble = 5,
    LeafCurrency = 6, // amount x 10000 as int64
    LeafDate = 7,     // days since 30.12.1899 as a double
    LeafText = 8,     // UTF-16LE, no terminator
    LeafBool = 11,
    LeafInt8 = 16,
    LeafUInt8 = 17,
    LeafUInt16 = 18,
    LeafUInt32 = 19,
    LeafInt64 = 20,
    LeafUInt64 = 21,
    LeafBytes = 0x2011, // raw bytes (file bodies, table streams)
};

struct TLeaf
{
    QString LeafName;
    int LeafType = LeafNull;
    QByteArray LeafBody;

    // Encodes the value by its type (QByteArray: raw bytes); a value of
    // another kind leaves the leaf as it is.
    void SetValue(const QVariant &value);
    void SetCurrency(double amount);
    // The decoded value; null for a null leaf or a body whose size does not
    // fit its type.
    QVariant GetValue() const;
    int BodySize() const { return int(LeafBody.size()); }
};

class TBranch
{
public:
    explicit TBranch(QString name = {}) : BranchName(std::move(name)) {}

    QString BranchName;
    std::vector<TLeaf> LeafsArray;
    std::vector<TBranch> BranchesArray;

    // The leaf of that name, made at its sorted place when missing.
    TLeaf &SetLeaf(const QString &name, const QVariant &value);
    const TLeaf *FindLeaf(const QString &name) const;
    // The value of a leaf; null when there is none.
    QVariant LeafValue(const QString &name) const;
    // The sub-branch of that name, made at its sorted place when missing.
    TBranch &AddBranch(const QString &name);
    const TBranch *FindBranch(const QString &name) const;
    int BranchCount() const { return int(BranchesArray.size()); }
    const TBranch *BranchByIndex(int index) const;
    void DeleteBranch(const QString &name);
    void Clear();
};

// Days since 30.12.1899 (the fraction the time of day) and back; a number
// that is not finite or lies this far from that day or farther is no date
// (an invalid QDateTime).
inline constexpr double MaxDays = 3e6;
double DateTimeToDays(const QDateTime &value);
QDateTime DaysToDateTime(double days);
