/*
 * Gives each test a database file of its own inside m_dir. With a creation script, the constructor
 * copies a template that templateFor() builds at most once per script text and attaches to the
 * copy; without one it creates an empty database. Fixtures then run over the same connection, in
 * the order given. Script paths are resolved against the folders named by environment variables,
 * which have to be set before the helpers are called.
 */
#include "tests/support/TempDatabase.h"

#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

fb::ConnectionParams embedded(const QString &path)
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    return params;
}

// Running the creation script takes seconds and every test program would
// repeat it, so the database it makes is kept once per script text in the
// build folder and copied from there. Test programs run in parallel: each
// builds under a name of its own and the first rename wins.
QString templateFor(const QString &script)
{
    QFile file(script);
    if (!file.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Cannot read the script %1: %2").arg(script, file.errorString()));
    // The name comes from the script's contents, so an edited script gets a new template and the
    // old one is no longer picked up.
    const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    QDir dir(QDir(qEnvironmentVariable("ZB_BINARY_DIR", QDir::tempPath())).filePath(QStringLiteral("test-templates")));
    const QString path = dir.filePath(QString::fromLatin1(hash) + QStringLiteral(".fdb"));
    if (QFileInfo::exists(path))
        return path;
    if (!dir.mkpath(QStringLiteral(".")))
        throw fb::Error(QStringLiteral("Cannot create %1").arg(dir.path()));

    // Process 4711 builds <hash>.fdb.4711 in the same folder; a leftover of an earlier process
    // with that id is removed first.
    const QString building = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QFile::remove(building);
    {
        // The inner scope destroys the connection before the rename, so the final name never
        // stands for a database still being filled.
        fb::Connection connection;
        connection.create(embedded(building));
        try {
            fb::ScriptRunner(connection).runFile(script);
        } catch (...) {
            // A script that fails halfway must leave no file that could become a template.
            connection.drop();
            throw;
        }
    }
    if (!QFile::rename(building, path))
        QFile::remove(building); // another test program was first
    return path;
}

} // namespace

TempDatabase::TempDatabase(const QString &script, const QStringList &fixtures)
{
    if (!m_dir.isValid())
        throw fb::Error(QStringLiteral("Cannot create a temporary folder: %1").arg(m_dir.errorString()));
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (script.isEmpty()) {
        m_connection.create(params());
    } else {
        const QString source = templateFor(QFileInfo(script).isAbsolute() ? script : sourcePath(script));
        // QFile::copy carries the template's permissions over, so the copy is set readable and
        // writable for its owner before attaching.
        if (!QFile::copy(source, m_path) || !QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner))
            throw fb::Error(QStringLiteral("Cannot copy %1 to %2").arg(source, m_path));
        m_connection.attach(params());
    }
    for (const QString &fixture : fixtures)
        runScript(fixturePath(fixture));
}

TempDatabase::~TempDatabase()
{
    // Another attachment left open makes the drop fail; the folder goes anyway.
    try {
        if (m_connection.isAttached())
            m_connection.drop();
    } catch (const fb::Error &) {
        // No fb::Error may leave the destructor, or the program would terminate. m_dir is declared
        // before m_connection and so destroyed after it.
        try {
            m_connection.detach();
        } catch (const fb::Error &) {
        }
    }
}

fb::ConnectionParams TempDatabase::params() const
{
    return embedded(m_path);
}

void TempDatabase::runScript(const QString &file)
{
    const QString path = QFileInfo(file).isAbsolute() ? file : sourcePath(file);
    fb::ScriptRunner(m_connection).runFile(path);
}

QString TempDatabase::sourcePath(const QString &relative)
{
    const QString root = qEnvironmentVariable("ZB_SOURCE_DIR");
    if (root.isEmpty())
        throw fb::Error(QStringLiteral("ZB_SOURCE_DIR is not set: run the tests through ctest"));
    return QDir(root).filePath(relative);
}

QString TempDatabase::basaScript()
{
    const QString root = qEnvironmentVariable("ZB_BINARY_DIR");
    if (root.isEmpty())
        throw fb::Error(QStringLiteral("ZB_BINARY_DIR is not set: run the tests through ctest"));
    // With an absolute ZB_BINARY_DIR this path is absolute, and the constructor uses it without
    // putting the source tree in front.
    return QDir(root).filePath(QStringLiteral("sql/basa.sql"));
}

QString TempDatabase::fixturePath(const QString &name)
{
    return sourcePath(QStringLiteral("tests/fixtures/") + name);
}
