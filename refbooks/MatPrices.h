#pragma once

// The one way a material's purchase price is changed in the database. Two
// workstations may change one price: a price is written only over the price
// its writer saw, and the caller learns what became of each write, so that
// its window can say so. Nothing here talks to the user.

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
    std::vector<QString> m_names;
    std::vector<Pending> m_pending;
};
