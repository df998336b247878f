#include "model/CadObject.h"

#include "model/QXIzd.h"
#include "model/SpecEngine.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

std::uint64_t NextRowsRevision()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The bytes of an object's rows before its calculation, to tell afterwards
// whether it left them as they were. Equal bytes mean equal rows while their
// texts and lists are held elsewhere too (the product's gathered copies hold
// them), as none of them can then be freed and another put in its place;
// the product relies on it only for rows it holds. Calculations may nest:
// one buffer a level, kept for the thread's next calculations.
class RowsWatch
{
public:
    explicit RowsWatch(TCadObject &object)
        : m_object(object), m_level(t_depth++), m_count(object.spec_detals.size()),
          m_bytes(std::size_t(m_count) * sizeof(TQXCadSpecDetals))
    {
        if (t_buffers.size() <= m_level)
            t_buffers.resize(m_level + 1);
        // Only ever grown: objects of few and of many rows take turns.
        std::vector<unsigned char> &buffer = t_buffers[m_level];
        if (buffer.size() < m_bytes)
            buffer.resize(m_bytes);
        if (m_bytes)
            std::memcpy(buffer.data(), static_cast<const void *>(object.spec_detals.constData()), m_bytes);
    }
    ~RowsWatch()
    {
        --t_depth;
        const QList<TQXCadSpecDetals> &rows = m_object.spec_detals;
        if (rows.size() != m_count ||
            (m_bytes && std::memcmp(t_buffers[m_level].data(), static_cast<const void *>(rows.constData()), m_bytes) != 0))
            m_object.rows_revision = NextRowsRevision();
    }
    RowsWatch(const RowsWatch &) = delete;
    RowsWatch &operator=(const RowsWatch &) = delete;

private:
    static thread_local std::size_t t_depth;
    static thread_local std::vector<std::vector<unsigned char>> t_buffers;

    TCadObject &m_object;
    const std::size_t m_level;
    const qsizetype m_count;
    const std::size_t m_bytes;
};

thread_local std::size_t RowsWatch::t_depth = 0;
thread_local std::vector<std::vector<unsigned char>> RowsWatch::t_buffers;

} // namespace

TSpecEngine *TCadObject::Engine() const
{
    return izd ? izd->engine : nullptr;
}

void TCadObject::CalcSpec()
{
    const RowsWatch watch(*this);
    if (TSpecEngine *engine = Engine())
        engine->CalcCadObjectSpec(*this);
    else
        spec_detals.clear();
}
