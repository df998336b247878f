#pragma once

// The one way the purchase prices of materials are written in the database.
// Two workstations may change one price: a price is written only over the
// price its writer saw, a copy says which prices were not the ones its
// writer saw, and the caller learns what became of each write, so that its
// window can say so. Nothing here talks to the user.

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace fb {
class Query;
class Transaction;
}

// A price row: the material and the price group of its colour group.
struct TMatPriceKey
{
    int idMat = 0;
    int idGroupColor = 0;
    int idGroupZena = 0;
};

// What became of a price write.
struct TPriceWrite
{
    enum class Outcome {
        Written,
        Changed, // another workstation stored another price meanwhile: `stored`
        Deleted, // the price row is gone
    };
    Outcome outcome = Outcome::Written;
    std::optional<double> stored; // the price stored now (empty: no price)
};

// A price as its writer saw it (empty: no price).
struct TSeenPrice
{
    TMatPriceKey key;
    std::optional<double> zena;
};

class TMatPrices
{
public:
    explicit TMatPrices(fb::Transaction &tr);
    ~TMatPrices();
    TMatPrices(const TMatPrices &) = delete;
    TMatPrices &operator=(const TMatPrices &) = delete;

    // Writes `zena` when the price stored is still `seen` (empty: no price),
    // and publishes it.
    TPriceWrite Set(const TMatPriceKey &key, std::optional<double> seen, double zena);

    // Queues a write in the caller's unit of work; `tag` names it in what
    // Flush answers.
    void Add(const TMatPriceKey &key, std::optional<double> seen, double zena, int tag);
    struct Skipped
    {
        int tag = 0;
        TPriceWrite write;
    };
    // Writes what is queued, in queue order; the writes not done because the
    // price was changed or deleted meanwhile, in queue order.
    QList<Skipped> Flush();

    // Rows made and removed with what they price. None goes over a price
    // someone set: a new row has no price before it, and a row removed goes
    // with its material or price group, which the user chose to drop (a
    // price set on it a moment earlier would go all the same).
    // A row priced `zena` in each price group of the colour group (none for
    // colour group 0); the rows made.
    int Create(int idMat, int idGroupColor, double zena = 0);
    // A zero row in a new price group for each material of its colour group;
    // the rows made.
    int CreateForPriceGroup(int idGroupColor, int idGroupZena);
    void DeleteOfMaterial(int idMat);
    void DeleteOfPriceGroup(int idGroupColor, int idGroupZena);
    void DeleteOfColorGroup(int idGroupColor);

    // Gives `toMat` the prices of `fromMat` as they are stored now, which
    // are the source's prices even when another workstation changed them
    // since its writer saw them; the copies that differ from `seen` (by the
    // price group), in the order of `seen`: Changed with the price copied,
    // or Deleted when the source has that price no more.
    struct Copied
    {
        TMatPriceKey key; // the price group of the source
        TPriceWrite write;
    };
    QList<Copied> Copy(int fromMat, int toMat, const QList<TSeenPrice> &seen);

private:
    struct Pending
    {
        TMatPriceKey key;
        std::optional<double> seen;
        double zena;
        int tag;
    };
    // The stored price of a write that was not done.
    TPriceWrite storedNow(const TMatPriceKey &key);
    void prepareBlock();

    fb::Transaction &m_tr;
    std::unique_ptr<fb::Query> m_single;
    std::unique_ptr<fb::Query> m_block;
    std::unique_ptr<fb::Query> m_read;
    std::unique_ptr<fb::Query> m_create;
    std::vector<QString> m_names;
    std::vector<Pending> m_pending;
};
