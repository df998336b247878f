#include "model/SprCacheBeside.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "model/SprCache.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>

SprCacheBeside::~SprCacheBeside()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SprCacheBeside::start(Load load, std::function<void()> again)
{
    settle();
    m_running = true;
    m_ticket++;
    m_outcome = std::make_shared<Outcome>();
    m_again = std::move(again);
    m_thread = std::jthread([this, outcome = m_outcome, load = std::move(load), ticket = m_ticket] {
        try {
            outcome->cache = load();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Settled when the program's thread gets here, unless a fixed point
        // settled it first. Dropped with the object, which waits for this
        // thread before it goes.
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                this,
                [this, ticket] {
                    if (m_running && m_ticket == ticket)
                        settle();
                },
                Qt::QueuedConnection);
    });
}

void SprCacheBeside::settle()
{
    if (!m_running)
        return;
    m_thread.join();
    m_running = false;
    const std::shared_ptr<Outcome> done = std::move(m_outcome);
    const std::function<void()> again = std::move(m_again);
    if (!done->error) {
        SprCache::makeCurrent(done->cache);
        return;
    }
    try {
        std::rethrow_exception(done->error);
    } catch (const std::exception &e) {
        LogError(e);
    } catch (...) {
    }
    try {
        if (again)
            again();
    } catch (const std::exception &) {
        // Shown from the event loop: whoever settled may be deep in work of its own.
        if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    ReportError(e, {}, msg(MsgId::DatabaseConnectionError));
                }
            },
            Qt::QueuedConnection);
    }
}

namespace {

// The books in one view of the database: a price-list change another
// workstation commits while the load runs is in them whole or not at all.
std::shared_ptr<const SprCache> LoadInOneView(fb::Connection &connection, const QDate &rateDate)
{
    fb::Transaction tr(connection, {fb::TransactionOptions::Snapshot, false, true});
    std::shared_ptr<const SprCache> cache = SprCache::load(tr, rateDate);
    tr.commit();
    return cache;
}

// On the program's connection. Every reload follows published work (a book's
// edit, an import, a check), which a view begun after it sees.
void LoadOnProgramConnection(TFrmData &data, const QDate &rateDate)
{
    SprCache::makeCurrent(LoadInOneView(data.BASA, rateDate));
}

} // namespace

void InstallSprCacheHook(TFrmData &data, SprCacheBeside &beside, std::function<QDate()> today)
{
    data.Hooks.LoadAllSpr = [&data, today] {
        // A load beside that ends later must not replace this newer one.
        if (data.Hooks.SettleSprBeside)
            data.Hooks.SettleSprBeside();
        LoadOnProgramConnection(data, today());
    };
    data.Hooks.LoadAllSprBeside = [&data, &beside, today] {
        const QDate rateDate = today();
        beside.start(
            [&data, database = data.OpenConnectionParams(), rateDate] {
                fb::Connection connection;
                data.AttachOwnReader(connection, database);
                const auto letGo = qScopeGuard([&] { data.DetachOwnReader(connection); });
                return LoadInOneView(connection, rateDate);
            },
            [&data, rateDate] { LoadOnProgramConnection(data, rateDate); });
    };
    data.Hooks.SettleSprBeside = [&beside] { beside.settle(); };
}

void RemoveSprCacheHook(TFrmData &data, SprCacheBeside &beside)
{
    beside.settle();
    // The data module may outlive the program's parts: it loads on its own
    // connection from now on.
    data.Hooks.LoadAllSprBeside = {};
    data.Hooks.SettleSprBeside = {};
}
