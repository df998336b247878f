#include "core/DbUtils.h"

#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

#define ZB_NAME(name) QStringLiteral(#name),
const QString kTableNames[] = {ZB_ID_TABLES(ZB_NAME)};
const QString kColumnNames[] = {ZB_ID_COLUMNS(ZB_NAME)};
#undef ZB_NAME

QString nameOf(IdTable table)
{
    return kTableNames[static_cast<int>(table)];
}

QString nameOf(IdColumn column)
{
    return kColumnNames[static_cast<int>(column)];
}

QString nameOf(Generator generator)
{
    switch (generator) {
    case Generator::GEN_ID_DOC:
        return QStringLiteral("GEN_ID_DOC");
    case Generator::GEN_ID_STR:
        return QStringLiteral("GEN_ID_STR");
    case Generator::GEN_ID_PLAT:
        return QStringLiteral("GEN_ID_PLAT");
    case Generator::GEN_ID_SYS:
        return QStringLiteral("GEN_ID_SYS");
    case Generator::GEN_ID_SYS_STR:
        return QStringLiteral("GEN_ID_SYS_STR");
    case Generator::GEN_ID_VST:
        return QStringLiteral("GEN_ID_VST");
    case Generator::GEN_ID_MONT:
        return QStringLiteral("GEN_ID_MONT");
    case Generator::GEN_ID_COLOR:
        return QStringLiteral("GEN_ID_COLOR");
    case Generator::GEN_ID_MOSK:
        return QStringLiteral("GEN_ID_MOSK");
    case Generator::GEN_ID_ZAPOLN:
        return QStringLiteral("GEN_ID_ZAPOLN");
    case Generator::GEN_ID_MAT:
        return QStringLiteral("GEN_ID_MAT");
    case Generator::GEN_ID_NABOR:
        return QStringLiteral("GEN_ID_NABOR");
    case Generator::GEN_ID_TIP_FURN:
        return QStringLiteral("GEN_ID_TIP_FURN");
    }
    return QString();
}

int checkedInt(qint64 value, const QString &what)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw fb::Error(QStringLiteral("%1: %2 is out of the integer range").arg(what).arg(value));
    return int(value);
}

} // namespace

TUnitOfWork::TUnitOfWork(fb::Transaction &transaction)
    : m_transaction(transaction), m_outermost(transaction.savepoints().empty()), m_savepoint(transaction)
{
}

TUnitOfWork::~TUnitOfWork()
{
    if (!m_savepoint.isSet())
        return;
    try {
        m_savepoint.rollback();
    } catch (const fb::Error &) {
        // The savepoint rolled the whole transaction back instead: the work
        // is gone either way.
    }
}

void TUnitOfWork::Commit()
{
    m_savepoint.release();
    if (!m_outermost)
        return;
    try {
        m_transaction.commitRetaining();
    } catch (const fb::Error &) {
        // Not published: it must not wait for the next commit either.
        try {
            m_transaction.rollbackRetaining();
        } catch (const fb::Error &) {
            // The transaction is lost; so is the work.
        }
        throw;
    }
}

int NextGenId(fb::Transaction &transaction, Generator generator)
{
    const QString name = nameOf(generator);
    return checkedInt(fb::nextValue(transaction, name, 1), name);
}

QString IdName(IdTable table)
{
    return nameOf(table);
}

QString IdName(IdColumn column)
{
    return nameOf(column);
}

int NextKeyAbove(fb::Transaction &transaction, Generator generator, IdTable table, IdColumn column)
{
    return NextGenIdFrom(transaction, generator, NextMaxId(transaction, table, column));
}

int NextGenIdFrom(fb::Transaction &transaction, Generator generator, int least)
{
    const QString name = nameOf(generator);
    const int next = NextGenId(transaction, generator);
    if (next >= least)
        return next;
    return checkedInt(fb::nextValue(transaction, name, qint64(least) - next), name);
}

int NextMaxId(fb::Transaction &transaction, IdTable table, IdColumn column, std::initializer_list<IdFilter> filter)
{
    QString sql = QStringLiteral("select max(%1) id from %2").arg(nameOf(column), nameOf(table));
    int n = 0;
    for (const IdFilter &f : filter) {
        sql += QStringLiteral(" %1 %2 = :p%3")
                   .arg(n == 0 ? QStringLiteral("where") : QStringLiteral("and"), nameOf(f.column))
                   .arg(n);
        ++n;
    }
    fb::Query query(transaction, sql);
    n = 0;
    for (const IdFilter &f : filter)
        query.setParam(QStringLiteral("p%1").arg(n++), f.value);
    query.execute();
    const qint64 max = query.next() && !query.isNull(0) ? query.value(0).toLongLong() : 0;
    return checkedInt(max + 1, nameOf(table) + QLatin1Char('.') + nameOf(column));
}

int InsertUnderNextMaxId(fb::Transaction &transaction, fb::Query &insert, const QString &keyParam, IdTable table,
                         IdColumn column, int *next)
{
    // A row not yet committed elsewhere is not seen by the maximum: the next
    // try goes above the key turned away as well. A failed insert is undone
    // by the engine alone; the transaction goes on.
    int key = next && *next > 0 ? *next : NextMaxId(transaction, table, column);
    for (int attempt = 1;; ++attempt) {
        insert.setParam(keyParam, key);
        try {
            insert.execute();
            if (next)
                *next = key + 1;
            return key;
        } catch (const fb::Error &e) {
            // The keys are constraints; a plain unique index reports its
            // repeat without the constraint's code.
            if ((!e.hasCode(isc_unique_key_violation) && e.kind() != fb::ErrorKind::LockConflict) ||
                attempt == KeyAttempts)
                throw;
            key = std::max(key + 1, NextMaxId(transaction, table, column));
        }
    }
}

double RoundDec(int count, double x)
{
    double m = 1;
    for (int i = 0; i < count; ++i)
        m *= 10;
    const double p = x * m;
    // Beyond 2^63 the product is a whole number already.
    if (!std::isfinite(p) || std::fabs(p) >= 9223372036854775808.0)
        return x;
    // p is x*m rounded to a double; err is what that rounding dropped. A
    // product just below or above a half (0.35*10) can round to the half
    // itself, and err then tells which way it lay.
    const double err = std::fma(x, m, -p);
    double r = std::nearbyint(p);
    if (p - std::floor(p) == 0.5 && err != 0)
        r = err > 0 ? std::floor(p) + 1 : std::floor(p);
    return double(static_cast<qint64>(r)) / m;
}

void PostCommitRefresh(CachedDataset &dataset)
{
    if (!dataset.cachedUpdates())
        throw fb::Error(QStringLiteral("Cached updates not enabled"));
    TUnitOfWork unit(dataset.transaction());
    dataset.post();
    dataset.applyUpdates();
    unit.Commit();
    dataset.refresh();
}

QByteArray LoadFileToStr(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    return data;
}

QString NewGuidStr()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString CreateTempWorkFolder()
{
    try {
        const QString dataFolder = GetDataFolder();
        if (!QDir().mkpath(dataFolder))
            throw std::runtime_error(QStringLiteral("Cannot create %1").arg(dataFolder).toStdString());
        // mkdtemp makes the name and the folder in one step, so no other
        // process can take the name in between.
        QByteArray pattern = QFile::encodeName(dataFolder + QStringLiteral("ZB4XXXXXX"));
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error(QStringLiteral("Cannot create a folder in %1: %2")
                                         .arg(dataFolder, QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
        return QFile::decodeName(pattern);
    } catch (const std::exception &e) {
        WriteLog(msg(MsgId::TempFolderCreationError) + QString::fromUtf8(e.what()));
        return QString();
    }
}
