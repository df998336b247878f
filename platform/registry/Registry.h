#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A registry of typed values in keys and sub-keys, kept in one per-user
// settings file of the application's own: "<application name>.json" in the
// user's configuration folder. Key paths are relative to its root; "\" and
// "/" both separate their parts. Names are case-sensitive. Value names hold
// no "\" or "/".
//
// The file holds sealed passwords, so only the user may read it. A file that
// an earlier version kept one level down, in a folder named after the
// organisation ("<organisation>/<application name>.json"), is moved up the
// first time the registry is used; while it cannot be moved it stays in use.
//
// Values keep their type in the file: reading a value of another type is an
// error, as on the platform the program comes from. A key exists while it
// holds a value or a sub-key that does.
namespace reg {

enum class ValueType { None, Text, Integer, Real, Binary, DateTime };

class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Key
{
public:
    // Opens an existing key for reading and writing. When the key does not
    // exist the result is not open: reads give their defaults, writes do
    // nothing and nothing is created.
    static Key open(const QString &path);
    // Opens a key for reading and writing; it comes into being with the
    // first value written.
    static Key create(const QString &path);

    Key(Key &&) noexcept;
    Key &operator=(Key &&) noexcept;
    ~Key();

    bool isOpen() const { return m_settings != nullptr; }
    // The key's path below the root, parts separated by "/".
    QString path() const { return m_path; }

    bool valueExists(const QString &name) const;
    ValueType valueType(const QString &name) const;
    QStringList valueNames() const;
    QStringList subKeys() const;

    // An absent value gives the default; a value of another type throws
    // reg::Error. Booleans are integers (non-zero is true).
    QString readString(const QString &name, const QString &def = {}) const;
    int readInteger(const QString &name, int def = 0) const;
    bool readBool(const QString &name, bool def = false) const;
    double readReal(const QString &name, double def = 0) const;
    QByteArray readBinary(const QString &name, const QByteArray &def = {}) const;
    QDateTime readDateTime(const QString &name, const QDateTime &def = {}) const;

    // False when the key is not open or the settings file cannot be written
    // (a file or folder that may not be written): the value is then lost.
    // Values written go to the file when the key ends or at sync().
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, int value);
    bool writeBool(const QString &name, bool value);
    bool writeReal(const QString &name, double value);
    bool writeBinary(const QString &name, const QByteArray &value);
    bool writeDateTime(const QString &name, const QDateTime &value);

    // Writes what the key was given to the file now. False when the file
    // could not be written (read-only, a full disk): what was written since
    // the last sync is lost.
    bool sync();

    // A sub-key of the same name is left alone; false when there was no value.
    bool deleteValue(const QString &name);
    // Removes the sub-key with everything below it; a value of the same name
    // is left alone. False when there was no such sub-key.
    bool deleteSubKey(const QString &name);

private:
    Key(const QString &path, bool mayCreate);
    QVariant raw(const QString &name) const;
    bool write(const QString &name, const QVariant &value);

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

bool keyExists(const QString &path);
// Removes the key with everything below it; false when it did not exist.
bool deleteKey(const QString &path);

// The registry file's path.
QString fileName();
// Keeps the registry file in another folder while it lives (tests and
// benchmarks do), then in the folder before: at first the user's
// configuration folder.
class FolderScope
{
public:
    explicit FolderScope(const QString &folder);
    ~FolderScope();
    FolderScope(const FolderScope &) = delete;
    FolderScope &operator=(const FolderScope &) = delete;

private:
    QString m_previous;
};

} // namespace reg
