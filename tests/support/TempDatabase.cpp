#include "tests/support/TempDatabase.h"

#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"

#include <QDir>
#include <QFileInfo>

TempDatabase::TempDatabase(const QString &script, const QStringList &fixtures)
{
    if (!m_dir.isValid())
        throw fb::Error(QStringLiteral("Cannot create a temporary folder: %1").arg(m_dir.errorString()));
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    m_connection.create(params());
    if (!script.isEmpty())
        runScript(script);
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
        try {
            m_connection.detach();
        } catch (const fb::Error &) {
        }
    }
}

fb::ConnectionParams TempDatabase::params() const
{
    fb::ConnectionParams params;
    params.database = m_path;
    params.user = QStringLiteral("SYSDBA");
    return params;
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
    return QDir(root).filePath(QStringLiteral("sql/basa.sql"));
}

QString TempDatabase::fixturePath(const QString &name)
{
    return sourcePath(QStringLiteral("tests/fixtures/") + name);
}
