#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

// Reads arbitrary bytes as the registry file, as the program does at every
// start: every key walked and every value read with its own type. Then one
// value is written and the file read again. A crash, a sanitizer report, a
// leak, a hang, memory past the run's cap, a read of a value's own type
// that throws, a damaged file not kept beside byte for byte, or values that
// read otherwise after the program wrote the file again is a fault.

namespace {

QTemporaryDir *work = nullptr;

// Keys visited at most per reading: a file of thousands of levels is read,
// but walking all of them through a key each is the harness's cost only.
constexpr int kKeysWalked = 300;

using Values = QMap<QString, QVariant>;

QVariant readOwn(const reg::Key &key, const QString &name)
{
    switch (key.valueType(name)) {
    case reg::ValueType::Text:
        // The file is UTF-8: a lone surrogate read from an escape cannot
        // be written back as itself.
        return QString::fromUtf8(key.readString(name).toUtf8());
    case reg::ValueType::Integer:
        return key.readInteger(name);
    case reg::ValueType::Real: {
        const double v = key.readReal(name);
        return std::isnan(v) ? QVariant(QStringLiteral("nan")) : QVariant(v);
    }
    case reg::ValueType::Binary:
        return key.readBinary(name);
    case reg::ValueType::DateTime:
        return key.readDateTime(name);
    case reg::ValueType::None:
        break;
    }
    return {};
}

// False when the walk stopped at its bound.
bool walk(const QString &path, Values &values, int &budget)
{
    if (--budget < 0)
        return false;
    const reg::Key key = reg::Key::open(path);
    if (!key.isOpen())
        return true;
    for (const QString &name : key.valueNames()) {
        // A name the program never writes (empty, with a separator) is
        // listed but cannot be asked for: it reads as absent.
        if (key.valueType(name) == reg::ValueType::None)
            continue;
        try {
            values.insert(path + u'\x01' + name, readOwn(key, name));
        } catch (const reg::Error &) {
            __builtin_trap();
        }
    }
    for (const QString &sub : key.subKeys()) {
        if (!walk(path.isEmpty() ? sub : path + u'/' + sub, values, budget))
            return false;
    }
    return true;
}

// Each input gets a time of its own on the file, so that the registry
// reads it again as it would a file changed under it.
void stamp(const QString &file, qint64 &seconds)
{
    const timespec times[2] = {{++seconds, 0}, {seconds, 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("fuzzreg"));
    static QTemporaryDir dir;
    work = &dir;
    static reg::FolderScope folder(dir.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static qint64 seconds = 1000000000;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = reg::fileName();
    const QString kept = file + QStringLiteral(".unreadable");
    QFile::remove(kept);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(input) != input.size())
            __builtin_trap();
    }
    stamp(file, seconds);

    Values before;
    int budget = kKeysWalked;
    const bool whole = walk(QString(), before, budget);

    {
        reg::Key key = reg::Key::create(QStringLiteral("fuzz"));
        if (!key.writeString(QStringLiteral("written"), QStringLiteral("x")) || !key.sync())
            __builtin_trap();
    }
    if (QFile::exists(kept)) {
        QFile copy(kept);
        if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != input)
            __builtin_trap();
    }
    stamp(file, seconds);

    Values after;
    budget = kKeysWalked;
    const bool wholeAfter = walk(QString(), after, budget);
    if (!whole || !wholeAfter)
        return 0;
    before.insert(QStringLiteral("fuzz\x01written"), QStringLiteral("x"));
    if (before != after)
        __builtin_trap();
    return 0;
}
