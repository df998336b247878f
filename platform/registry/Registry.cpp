#include "platform/registry/Registry.h"

#include "platform/file/PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace reg {

namespace {

// The file is a JSON object of "key/path/value" to {"<type>": value}, so that
// a value comes back with the type it was written with.
const QString kText = QStringLiteral("text");
const QString kInteger = QStringLiteral("integer");
const QString kReal = QStringLiteral("real");
const QString kBinary = QStringLiteral("binary");
const QString kDateTime = QStringLiteral("datetime");

// Keeps a settings file that cannot be read beside it, since the next write
// replaces the file with what the program holds, which is then nothing.
void keepUnreadable(QIODevice &device, const QByteArray &data)
{
    auto *file = qobject_cast<QFile *>(&device);
    if (!file)
        return;
    QFile copy(file->fileName() + QStringLiteral(".unreadable"));
    if (privatefile::Open(copy, QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(data);
}

// A value whose type this program does not know is left out; the others
// are read.
bool readFile(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        keepUnreadable(device, data);
        return false;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject typed = it.value().toObject();
        if (typed.size() != 1)
            continue;
        const QString type = typed.begin().key();
        const QJsonValue value = typed.begin().value();
        if (type == kText && value.isString())
            map.insert(it.key(), value.toString());
        else if (type == kInteger && value.isDouble())
            map.insert(it.key(), value.toInt());
        else if (type == kReal && value.isString())
            map.insert(it.key(), value.toString().toLatin1().toDouble());
        else if (type == kBinary && value.isString())
            map.insert(it.key(), QByteArray::fromBase64(value.toString().toLatin1()));
        else if (type == kDateTime && value.isString())
            map.insert(it.key(), QDateTime::fromString(value.toString(), Qt::ISODateWithMs));
    }
    return true;
}

bool writeFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &v = it.value();
        QJsonObject typed;
        switch (v.metaType().id()) {
        case QMetaType::QString:
            typed.insert(kText, v.toString());
            break;
        case QMetaType::Int:
            typed.insert(kInteger, v.toInt());
            break;
        case QMetaType::Double:
            // Text keeps every bit, infinities and NaN included.
            typed.insert(kReal, QString::fromLatin1(
                                    QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)));
            break;
        case QMetaType::QByteArray:
            typed.insert(kBinary, QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        case QMetaType::QDateTime:
            typed.insert(kDateTime, v.toDateTime().toString(Qt::ISODateWithMs));
            break;
        default:
            return false;
        }
        root.insert(it.key(), typed);
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

QString normalised(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return path.split(separators, Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QSettings::Format format()
{
    static const QSettings::Format f =
        QSettings::registerFormat(QStringLiteral("json"), readFile, writeFile);
    return f;
}

// Guards the files decided and kept below: keys are opened on any thread.
QMutex &filesMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &folderOverride()
{
    static QString folder;
    return folder;
}

// Takes away what the group and others may do with an existing file.
void keepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
}

// The settings writer replaces the file with a new one that takes the old
// one's permissions, so a file made private before the first write stays so.
void createPrivate(const QString &path)
{
    if (QFile::exists(path) || !QDir().mkpath(QFileInfo(path).path()))
        return;
    QFile file(path);
    privatefile::Open(file, QIODevice::NewOnly);
}

// Whether the settings writer can replace the file: it writes a new file
// beside it and renames that over it, and leaves alone a file that may not
// be written. Tested with the effective ids, as the writes are made.
bool canWrite(const QString &path)
{
    const auto may = [](const QString &p, int mode) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(p).constData(), mode, AT_EACCESS) == 0;
    };
    return may(path, W_OK) && may(QFileInfo(path).path(), W_OK | X_OK);
}

// Moves the file of an earlier version into place. QFile::rename falls back
// to copying and removing, and takes its copy back when that fails, so the
// settings are in one of the two places whatever happens.
void moveEarlierFile(const QString &earlier, const QString &path)
{
    if (QFile::exists(path) || !QFile::exists(earlier) || !QDir().mkpath(QFileInfo(path).path()))
        return;
    if (QFile::rename(earlier, path))
        QDir().rmdir(QFileInfo(earlier).path());
}

// The file for this folder and application name, decided once per run: the
// earlier version's file is moved on the first use and stays in use while
// it cannot be.
QString settingsFile()
{
    static QHash<QString, QString> decided;
    const QMutexLocker lock(&filesMutex());
    const QString folder = folderOverride().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : folderOverride();
    const QString name = QCoreApplication::applicationName() + QStringLiteral(".json");
    const QString path = folder + u'/' + name;
    if (const auto it = decided.constFind(path); it != decided.constEnd())
        return it.value();
    QString used = path;
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty()) {
        const QString earlier = folder + u'/' + organisation + u'/' + name;
        moveEarlierFile(earlier, path);
        if (!QFile::exists(path) && QFile::exists(earlier))
            used = earlier;
    }
    keepPrivate(used);
    decided.insert(path, used);
    return used;
}

// Qt keeps what it read of a settings file while a QSettings on the file
// lives, and after that only in a small cache that takes no file of more
// than some 360 values. A user's file, with the windows' layouts in it, is
// larger: every key opened would read and parse the whole file again (half
// a millisecond at 600 values, a hundred and more keys at each start). So
// the first use of a file keeps a QSettings on it to the end of the run;
// every later one shares what it read and reads the file again only when
// its size or time on disk changed, as Qt's cache would have it.
void keepRead(const QString &file)
{
    // Never freed: they end with the process, after everything that reads.
    static QHash<QString, QSettings *> kept;
    const QMutexLocker lock(&filesMutex());
    if (!kept.contains(file))
        kept.insert(file, new QSettings(file, format()));
}

std::unique_ptr<QSettings> openSettings()
{
    const QString file = settingsFile();
    keepRead(file);
    auto settings = std::make_unique<QSettings>(file, format());
    settings->setFallbacksEnabled(false);
    return settings;
}

bool groupExists(QSettings &settings, const QString &path)
{
    if (path.isEmpty())
        return true;
    settings.beginGroup(path);
    const bool exists = !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
    settings.endGroup();
    return exists;
}

ValueType typeOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return ValueType::Text;
    case QMetaType::Int:
        return ValueType::Integer;
    case QMetaType::Double:
        return ValueType::Real;
    case QMetaType::QByteArray:
        return ValueType::Binary;
    case QMetaType::QDateTime:
        return ValueType::DateTime;
    default:
        return ValueType::None;
    }
}

[[noreturn]] void typeError(const QString &name)
{
    throw Error(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
}

} // namespace

QString fileName()
{
    return settingsFile();
}

FolderScope::FolderScope(const QString &folder) : m_previous(std::exchange(folderOverride(), folder)) {}

FolderScope::~FolderScope()
{
    folderOverride() = m_previous;
}

Key::Key(const QString &path, bool mayCreate)
    : m_path(normalised(path))
{
    auto settings = openSettings();
    if (!mayCreate && !groupExists(*settings, m_path))
        return;
    if (!m_path.isEmpty())
        settings->beginGroup(m_path);
    m_settings = std::move(settings);
}

Key Key::open(const QString &path)
{
    return Key(path, false);
}

Key Key::create(const QString &path)
{
    return Key(path, true);
}

Key::Key(Key &&) noexcept = default;
Key &Key::operator=(Key &&) noexcept = default;
Key::~Key() = default;

QVariant Key::raw(const QString &name) const
{
    return m_settings ? m_settings->value(name) : QVariant();
}

bool Key::valueExists(const QString &name) const
{
    return m_settings && m_settings->contains(name);
}

ValueType Key::valueType(const QString &name) const
{
    return typeOf(raw(name));
}

QStringList Key::valueNames() const
{
    return m_settings ? m_settings->childKeys() : QStringList();
}

QStringList Key::subKeys() const
{
    return m_settings ? m_settings->childGroups() : QStringList();
}

QString Key::readString(const QString &name, const QString &def) const
{
    const QVariant v = raw(name);
    if (!v.isValid())
        return def;
    if (typeOf(v) != ValueType::Text)
        typeError(name);
    return v.toString();
}

int Key::readInteger(const QString &name, int def) const
{
    const QVariant v = raw(name);
    if (!v.isValid())
        return def;
    if (typeOf(v) != ValueType::Integer)
        typeError(name);
    return v.toInt();
}

bool Key::readBool(const QString &name, bool def) const
{
    return readInteger(name, def ? 1 : 0) != 0;
}

double Key::readReal(const QString &name, double def) const
{
    const QVariant v = raw(name);
    if (!v.isValid())
        return def;
    if (typeOf(v) != ValueType::Real)
        typeError(name);
    return v.toDouble();
}

QByteArray Key::readBinary(const QString &name, const QByteArray &def) const
{
    const QVariant v = raw(name);
    if (!v.isValid())
        return def;
    if (typeOf(v) != ValueType::Binary)
        typeError(name);
    return v.toByteArray();
}

QDateTime Key::readDateTime(const QString &name, const QDateTime &def) const
{
    const QVariant v = raw(name);
    if (!v.isValid())
        return def;
    if (typeOf(v) != ValueType::DateTime)
        typeError(name);
    return v.toDateTime();
}

bool Key::write(const QString &name, const QVariant &value)
{
    if (!m_settings)
        return false;
    // A value the file already holds, with its type, leaves the file as it
    // is: rewriting it costs a synchronous write, and windows save their
    // places and columns on every close.
    if (m_settings->contains(name)) {
        const QVariant held = m_settings->value(name);
        if (held.metaType() == value.metaType() && held == value)
            return true;
    }
    createPrivate(m_settings->fileName());
    if (!canWrite(m_settings->fileName()))
        return false;
    m_settings->setValue(name, value);
    return true;
}

bool Key::sync()
{
    if (!m_settings)
        return false;
    // A QSettings keeps the first error it met for good, one met before the
    // file could be written too: a new one on the file, which shares what
    // every other one in the process was given, writes it and tells how that
    // went. A file that could not be read (and is replaced) is no failed write.
    QSettings writer(m_settings->fileName(), format());
    writer.sync();
    return writer.status() != QSettings::AccessError;
}

bool Key::writeString(const QString &name, const QString &value)
{
    return write(name, value);
}

bool Key::writeInteger(const QString &name, int value)
{
    return write(name, value);
}

bool Key::writeBool(const QString &name, bool value)
{
    return write(name, value ? 1 : 0);
}

bool Key::writeReal(const QString &name, double value)
{
    return write(name, value);
}

bool Key::writeBinary(const QString &name, const QByteArray &value)
{
    return write(name, value);
}

bool Key::writeDateTime(const QString &name, const QDateTime &value)
{
    return write(name, value);
}

// QSettings::remove takes a name together with everything below it, while a
// value and a sub-key of the same name are two things: the one to keep is
// put back.
bool Key::deleteValue(const QString &name)
{
    if (!valueExists(name))
        return false;
    QSettings::SettingsMap below;
    m_settings->beginGroup(name);
    for (const QString &k : m_settings->allKeys())
        below.insert(k, m_settings->value(k));
    m_settings->endGroup();
    m_settings->remove(name);
    for (auto it = below.begin(); it != below.end(); ++it)
        m_settings->setValue(name + QLatin1Char('/') + it.key(), it.value());
    return true;
}

bool Key::deleteSubKey(const QString &name)
{
    if (!m_settings || !m_settings->childGroups().contains(name))
        return false;
    const QVariant value = m_settings->value(name);
    m_settings->remove(name);
    if (value.isValid())
        m_settings->setValue(name, value);
    return true;
}

bool keyExists(const QString &path)
{
    return Key::open(path).isOpen();
}

bool deleteKey(const QString &path)
{
    const QString p = normalised(path);
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    if (p.isEmpty())
        return false;
    Key parent = Key::open(cut < 0 ? QString() : p.left(cut));
    return parent.deleteSubKey(p.mid(cut + 1));
}

} // namespace reg
