/*
 * Runs a private Firebird server for tests on a loopback port, with its files in a temporary
 * folder. Construction checks the installation, fills the folder, creates a security database with
 * a random SYSDBA password, then picks a port, writes the configuration and starts the process,
 * trying other ports if another listener gets there first. The port, password, process id and
 * folder are shared state: connection parameters are built from them, and a restart reuses them.
 * Helpers read /proc to tell this server's listener from another one. Errors raised during setup
 * end up as text in m_error, and destruction stops the process before the folder goes.
 */
#include "tests/support/FbServer.h"

#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"

#include <ibase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

const char kServerBinary[] = "/usr/sbin/firebird";
const char kConfigDir[] = "/etc/firebird/3.0";

// The package's library root (intl/, firebird.msg), which holds the arch in its path.
QString installRoot()
{
    // The first match wins, /usr/lib before /usr/lib64, for example
    // /usr/lib/x86_64-linux-gnu/firebird/3.0. An empty result means that no library root was
    // found.
    for (const QString &lib : {QStringLiteral("/usr/lib"), QStringLiteral("/usr/lib64")}) {
        const QDir dir(lib);
        for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString root = dir.filePath(entry + QStringLiteral("/firebird/3.0"));
            if (QFileInfo::exists(root + QStringLiteral("/intl/libfbintl.so")))
                return root;
        }
    }
    return {};
}

// Binds to port 0 so that the kernel picks a free port, then reads the choice back. The socket is
// closed before returning, so the port is not reserved. Returns 0 on failure.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tests the port with a real TCP connection, closed at once. It says that something answers, not
// who; ownsListener() settles that.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The socket inodes listening on 127.0.0.1:port, from the kernel's table.
std::vector<QByteArray> listeningInodes(int port)
{
    std::vector<QByteArray> inodes;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    // The first line holds the column titles.
    table.readLine();
    while (!table.atEnd()) {
        // Columns are padded with spaces; simplified() folds each run into one, so the indexes
        // below stay fixed. State 0A is a listening socket.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
            inodes.push_back(fields[9]);
    }
    return inodes;
}

// True when the process pid itself holds the listening socket of the port,
// not another test's server that took the same port first.
bool ownsListener(pid_t pid, int port)
{
    const std::vector<QByteArray> inodes = listeningInodes(port);
    if (inodes.empty())
        return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Descriptors of sockets are neither plain files nor folders, so QDir lists them only with the
    // System filter.
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char link[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fd.filePath()).constData(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        // A socket's link reads like socket:[12345], where the number is the inode that the TCP
        // table shows as well.
        const QByteArray name(link, static_cast<int>(n));
        for (const QByteArray &inode : inodes) {
            if (name == "socket:[" + inode + ']')
                return true;
        }
    }
    return false;
}

// Draws 24 characters from the system's random source. The alphabet has no quote or backslash,
// which lets createSecurityDatabase() put the password straight into an SQL literal.
QString generatePassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

} // namespace

// An empty string means the server can be started. The checks only look at the file system, so a
// caller can ask before constructing a server.
QString FbServer::unavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(kServerBinary)).isExecutable())
        return QStringLiteral("%1 is missing: install firebird3.0-server (scripts/setup.sh does)")
            .arg(QString::fromLatin1(kServerBinary));
    if (!QFileInfo::exists(QString::fromLatin1(kConfigDir) + QStringLiteral("/firebird.conf")))
        return QStringLiteral("%1/firebird.conf is missing").arg(QString::fromLatin1(kConfigDir));
    if (installRoot().isEmpty())
        return QStringLiteral("Firebird's intl/libfbintl.so is missing");
    return {};
}

FbServer::FbServer()
{
    m_error = unavailableReason();
    if (!m_error.isEmpty())
        return;
    if (!m_root.isValid()) {
        m_error = QStringLiteral("Cannot create a temporary folder: %1").arg(m_root.errorString());
        return;
    }
    // An fb::Error does not leave the constructor: its text goes to m_error, and stop() ends a
    // process if one is still recorded.
    try {
        start();
    } catch (const fb::Error &e) {
        m_error = e.message();
        stop();
    }
}

FbServer::~FbServer()
{
    // Members are destroyed after this body, so the server has ended before m_root is.
    stop();
}

QString FbServer::dataDir() const
{
    return m_root.filePath(QStringLiteral("data"));
}

QString FbServer::serverPath(const QString &fileName) const
{
    // QDir::filePath() returns an absolute file name unchanged; a relative one lands in the data
    // folder.
    return QDir(dataDir()).filePath(fileName);
}

QString FbServer::databaseUrl(const QString &fileName) const
{
    // Gives, for example, localhost/3050:/tmp/x/data/a.fdb. The path is inserted last, so a
    // percent sign in it is not taken for a placeholder.
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(serverPath(fileName));
}

fb::ConnectionParams FbServer::params(const QString &fileName) const
{
    fb::ConnectionParams params;
    params.database = databaseUrl(fileName);
    params.user = user();
    params.password = m_password;
    return params;
}

void FbServer::start()
{
    // The folder and the security database do not depend on the port, so they are made once,
    // outside the retry loop.
    prepareRoot(installRoot());
    createSecurityDatabase();
    // A port found free can be taken by another test before the server binds
    // it; the server then exits at start, and the next free port is tried.
    for (int attempt = 1;; ++attempt) {
        m_port = freePort();
        if (m_port == 0)
            throw fb::Error(QStringLiteral("No free port on 127.0.0.1"));
        // Written anew for each attempt, since the file carries the port just chosen.
        writeConfig();
        try {
            spawn();
            return;
        } catch (const fb::Error &) {
            // spawn() has already reaped its process when it throws, so a listener still on the
            // port belongs to someone else and another port is worth trying. With no listener the
            // cause lies elsewhere and the error goes up at once, as it does after the fifth
            // attempt.
            if (attempt == 5 || listeningInodes(m_port).empty())
                throw;
        }
    }
}

// Starts the server again on the folder, port and password that start() left, so earlier database
// URLs stay good. It does not look for another port; on failure the reason is in m_error.
bool FbServer::restart()
{
    if (isRunning())
        return true;
    try {
        spawn();
        return true;
    } catch (const fb::Error &e) {
        m_error = e.message();
        return false;
    }
}

void FbServer::spawn()
{
    const QByteArray root = QFile::encodeName(m_root.path());
    const QByteArray log = QFile::encodeName(m_root.filePath(QStringLiteral("firebird.log")));
    // The inherited FIREBIRD, FIREBIRD_LOCK and ISC_ variables are dropped below, so the caller's
    // environment cannot override these two or bring in ISC_ settings.
    std::vector<QByteArray> environment = {"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "/lock"};
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("FIREBIRD=") && !entry.startsWith("FIREBIRD_LOCK=") && !entry.startsWith("ISC_"))
            environment.push_back(entry);
    }
    // These pointers lead into the buffers of environment, which must stay unchanged until
    // posix_spawn() returns.
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of earlier attempts and restarts. Standard error joins the same
    // file through the dup2 action, which has to come after this one.
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the test's terminal signals do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char *argv[] = {const_cast<char *>(kServerBinary), nullptr};
    pid_t pid = 0;
    // posix_spawn() returns the error number itself instead of setting errno.
    const int rc = posix_spawn(&pid, kServerBinary, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        throw fb::Error(QStringLiteral("Cannot start %1: %2").arg(QString::fromLatin1(kServerBinary)).arg(rc));
    m_pid = pid;

    QElapsedTimer timer;
    timer.start();
    // Another test's server may have taken the port between its choice and
    // now: the port then answers, but not from this server, which keeps
    // trying to bind it.
    const auto fail = [&](const QString &why) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Cleared once reaped, so that stop() cannot signal a process id that may since belong to
        // another process.
        m_pid = 0;
        throw fb::Error(why);
    };
    // Ownership is tested first, so no connection is made to another test's server. The loop ends
    // when this process holds the listener and it answers.
    while (!(ownsListener(m_pid, m_port) && accepts(m_port))) {
        int status = 0;
        // WNOHANG makes this a poll: it returns the pid only if the server has exited, and that
        // call also reaps it.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            QFile logFile(QString::fromLocal8Bit(log));
            logFile.open(QIODevice::ReadOnly);
            throw fb::Error(
                QStringLiteral("The server exited at start: %1").arg(QString::fromLocal8Bit(logFile.readAll())));
        }
        // Without shared ports no second listener binds beside the first, so
        // a listener that is not this server's means the port went elsewhere.
        if (!listeningInodes(m_port).empty() && !ownsListener(m_pid, m_port))
            fail(QStringLiteral("Port %1 is taken by another listener").arg(m_port));
        if (timer.elapsed() > 10000)
            fail(QStringLiteral("The server did not open port %1 within 10 s").arg(m_port));
        QThread::msleep(20);
    }
}

void FbServer::prepareRoot(const QString &install)
{
    const QDir root(m_root.path());
    for (const char *dir : {"intl", "lock", "data"}) {
        if (!root.mkpath(QString::fromLatin1(dir)))
            throw fb::Error(QStringLiteral("Cannot create %1").arg(root.filePath(QString::fromLatin1(dir))));
    }
    // Real copies: the engine resolves links to the package's own root.
    const QString config = QString::fromLatin1(kConfigDir);
    const QString copies[][2] = {
        {install + QStringLiteral("/intl/libfbintl.so"), QStringLiteral("intl/libfbintl.so")},
        {config + QStringLiteral("/fbintl.conf"), QStringLiteral("intl/fbintl.conf")},
        {config + QStringLiteral("/plugins.conf"), QStringLiteral("plugins.conf")},
        {install + QStringLiteral("/firebird.msg"), QStringLiteral("firebird.msg")},
    };
    for (const auto &copy : copies) {
        // QFile::copy() does not overwrite, so this works once per folder.
        if (!QFile::copy(copy[0], root.filePath(copy[1])))
            throw fb::Error(QStringLiteral("Cannot copy %1 into %2").arg(copy[0], root.path()));
    }

    // Opening for writing is enough to create the file; it stays empty, with no aliases.
    QFile aliases(root.filePath(QStringLiteral("databases.conf")));
    if (!aliases.open(QIODevice::WriteOnly))
        throw fb::Error(QStringLiteral("Cannot write the server's configuration in %1").arg(root.path()));
}

void FbServer::writeConfig()
{
    const QDir root(m_root.path());
    QFile source(QString::fromLatin1(kConfigDir) + QStringLiteral("/firebird.conf"));
    if (!source.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Cannot read %1").arg(source.fileName()));
    QByteArray conf;
    // Our settings replace the package's, wherever it sets them.
    const QList<QByteArray> ours = {"RemoteServicePort", "RemoteBindAddress", "SecurityDatabase", "RemoteServiceName"};
    for (const QByteArray &line : source.readAll().split('\n')) {
        // The key is the text before the first equals sign. "RemoteServicePort = 3050" gives
        // RemoteServicePort and is dropped, while a commented-out "#RemoteServicePort = 3050"
        // keeps its # in the key and is copied.
        const QByteArray key = line.trimmed().split('=').first().trimmed();
        if (!ours.contains(key))
            conf += line + '\n';
    }
    // RemoteServiceName is removed above and not set again, which leaves the port number as the
    // only choice of port.
    conf += "RemoteServicePort = " + QByteArray::number(m_port) + '\n';
    conf += "RemoteBindAddress = 127.0.0.1\n";
    conf += "SecurityDatabase = " + QFile::encodeName(root.filePath(QStringLiteral("security3.fdb"))) + '\n';
    QFile target(root.filePath(QStringLiteral("firebird.conf")));
    // Opening for writing truncates, so a retry replaces the previous attempt's file.
    if (!target.open(QIODevice::WriteOnly) || target.write(conf) != conf.size())
        throw fb::Error(QStringLiteral("Cannot write the server's configuration in %1").arg(root.path()));
}

void FbServer::createSecurityDatabase()
{
    // An embedded attachment that takes the new file as its own security
    // database, so that CREATE USER lands there and nowhere else.
    const QString path = m_root.filePath(QStringLiteral("security3.fdb"));
    fb::ParamBuffer dpb(isc_dpb_version1);
    dpb.string(isc_dpb_user_name, "SYSDBA");
    dpb.string(isc_dpb_config, "SecurityDatabase = " + QFile::encodeName(path));
    const QByteArray name = QFile::encodeName(path);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_create_database(status, 0, name.constData(), &db, dpb.size(), dpb.data(), 0);
    fb::check(status);

    m_password = generatePassword();
    // The handle is nonzero only while a transaction is open: a successful commit sets it back to
    // 0, and the rollback below is then skipped.
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    if (status[1] == 0) {
        // DDL takes no parameters; the password is our own alphanumeric text.
        const QByteArray sql = "CREATE USER SYSDBA PASSWORD '" + m_password.toLatin1() + "' USING PLUGIN Srp";
        isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
        if (status[1] == 0)
            isc_commit_transaction(status, &tr);
    }
    // The message is taken before the cleanup calls, which report into a status vector of their
    // own. The detach runs on success and failure alike, and only then is the error thrown.
    QString failure;
    if (status[1] != 0)
        failure = fb::Error::fromStatus(status).message();
    ISC_STATUS_ARRAY ignored;
    if (tr)
        isc_rollback_transaction(ignored, &tr);
    isc_detach_database(ignored, &db);
    if (!failure.isEmpty())
        throw fb::Error(QStringLiteral("Cannot set up the server's SYSDBA: %1").arg(failure));
}

// Does nothing without a recorded process, so a second call is harmless. Otherwise it asks with
// SIGTERM and allows 10 seconds before SIGKILL.
void FbServer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // waitpid() returns 0 while the server still runs. Its pid, now reaped, or an error ends the
    // loop.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (timer.elapsed() > 10000) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        QThread::msleep(20);
    }
    m_pid = 0;
}
