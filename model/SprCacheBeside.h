#pragma once

#include <QDate>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

class SprCache;
class TFrmData;

// The reference books loaded on a thread of their own after a connection,
// while the program's thread goes on: the books take the engine tens of
// milliseconds that the start spends on the journal meanwhile. The program
// owns one; one load runs at a time.
//
// A load is settled (its cache made current) at fixed points only: when the
// program's thread next handles its events after the load ends, at the end
// of the login, before the data module closes its connection and before a
// load on the program's connection. When the load beside failed, its error
// is logged and `again` loads on the program's thread there instead (making
// its cache current itself); when that fails too, the current cache stays
// and the error is shown from the event loop.
class SprCacheBeside : public QObject
{
public:
    using Load = std::function<std::shared_ptr<const SprCache>()>;

    SprCacheBeside() = default;
    // Waits for a load still running; its cache is dropped.
    ~SprCacheBeside() override;
    SprCacheBeside(const SprCacheBeside &) = delete;
    SprCacheBeside &operator=(const SprCacheBeside &) = delete;

    // Starts `load`, which must not use the program's connection; a load
    // still running is settled first.
    void start(Load load, std::function<void()> again);
    // Waits for the load running, if any, and settles it as above.
    void settle();
    // True from start() until its load is settled.
    bool loading() const { return m_running; }

private:
    // What the loading thread leaves behind: the cache, or why there is none.
    struct Outcome
    {
        std::shared_ptr<const SprCache> cache;
        std::exception_ptr error;
    };

    bool m_running = false;
    quint64 m_ticket = 0;
    // Written by the loading thread before it ends; the join publishes it.
    std::shared_ptr<Outcome> m_outcome;
    std::function<void()> m_again;
    std::jthread m_thread;
};

// Fills the data module's hooks. LoadAllSpr loads the cache on the data
// module's connection at the rates of the day `today` gives, a load beside
// settled first; after a connection, LoadAllSprBeside loads it beside
// through `beside`, on an attachment of its own that only reads and counts
// among the data module's own readers, and falls back on LoadAllSpr when
// that fails; SettleSprBeside settles it. Both must outlive the hooks. Each
// load reads in a read-only snapshot of its own: it sees what was committed
// when it began, and not the data module's work still uncommitted.
void InstallSprCacheHook(TFrmData &data, SprCacheBeside &beside, std::function<QDate()> today = &QDate::currentDate);
// Settles what is under way and takes the hooks that name `beside` away again.
void RemoveSprCacheHook(TFrmData &data, SprCacheBeside &beside);
