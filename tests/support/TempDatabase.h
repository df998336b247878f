#pragma once

#include "platform/fb/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh embedded database (WIN1251, page size 8192) in a temporary folder,
// attached as SYSDBA with a UTF8 connection and dropped at the end.
//
//   TempDatabase db(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
//   fb::Transaction tr(db.connection());
//
// Scripts run through fb::ScriptRunner; a failing one throws fb::Error.
class TempDatabase
{
public:
    // `script`: a creation script, relative to the source tree or absolute.
    // `fixtures`: scripts under tests/fixtures/, run after it in order.
    explicit TempDatabase(const QString &script = {}, const QStringList &fixtures = {});
    ~TempDatabase();
    TempDatabase(const TempDatabase &) = delete;
    TempDatabase &operator=(const TempDatabase &) = delete;

    const QString &path() const { return m_path; }
    // For further attachments to the same database.
    fb::ConnectionParams params() const;
    fb::Connection &connection() { return m_connection; }

    // Runs a script file (relative to the source tree or absolute).
    void runScript(const QString &file);

    // A path inside the source tree (ZB_SOURCE_DIR, which CTest sets).
    static QString sourcePath(const QString &relative);
    // A file in tests/fixtures/.
    static QString fixturePath(const QString &name);
    // The program's creation script as the build configured it (with the
    // version number filled in): ZB_BINARY_DIR/sql/basa.sql.
    static QString basaScript();

private:
    QTemporaryDir m_dir;
    QString m_path;
    fb::Connection m_connection;
};
