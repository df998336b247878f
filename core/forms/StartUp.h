#pragma once

#include "core/DbError.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class TFrmData;
struct TLoginHooks;

namespace fb {
class AttachAttempt;
}

// The pieces of the program's start: the capture switch of the command line,
// the single-copy locks, the splash wait, the creation of the data module and
// the loop that connects to a database and logs a staff user in.

// True for a parameter whose first six characters, upper-cased, are
// "/TRANS" ("/trans", "/TRANSFER"; not "/TRAN").
bool IsTransParam(const QString &param);
// True when any parameter (the program's name excluded) turns capture on.
bool HasTransParam(const QStringList &params);

// Keeps a second copy of the program out while it is held; released when
// the object dies, and by the system when the process ends however it ends.
class TCopyLock
{
public:
    enum class Scope {
        User,    // one copy per user on this machine
        Machine, // one copy on this machine, whoever runs it
    };

    TCopyLock(Scope scope, const QString &path);
    ~TCopyLock();
    TCopyLock(const TCopyLock &) = delete;
    TCopyLock &operator=(const TCopyLock &) = delete;

    // False when another copy holds the lock.
    bool TryLock();

    // Where the program keeps its locks: the user's runtime folder (only the
    // user may write there), and the machine's temporary folder, or the
    // folder that ZB_MACHINE_LOCK names (made when missing). Every copy that
    // is to keep the others out must use the same folder.
    static QString UserLockPath();
    static QString MachineLockPath();

private:
    Scope m_scope;
    QString m_path;
    int m_fd = -1;
};

// The refusal when another copy holds the machine's lock while this user
// runs none: "Программа уже запущена", and that another user of the machine
// works with it.
void ShowMachineLockRefusal();

// The installation's code name, shown on the splash and copied by the
// settings read: the value CodeName under Install, empty when absent.
QString InstallCodeName();

// How long the splash stays before the data module is created, in ms: the
// value SPLASH_WAIT under Consts, 20000 when absent or not an integer.
int SplashWaitTime();
// Waits that long while the program keeps handling its events, so that the
// splash repaints and the desktop never sees a hung window.
void SplashWait(int milliseconds);


// Creates the data module. When that fails (the database client library is
// missing or broken) it writes the error to the log, shows "Не установлен
// драйвер базы данных Firebird" with it and returns null.
std::unique_ptr<TFrmData> CreateDataModule(const std::function<std::unique_ptr<TFrmData>()> &create);

// What the connect-and-login loop calls, so that it runs the same with the
// data module and the windows as with the answers of a test.
struct TConnectLoopServices
{
    std::function<int()> ConnectBasa;           // 0, 2, 3, 4 or 5
    std::function<qint64()> BasaVersion;        // the version read by the last connect
    std::function<bool()> UpdateBasaStructure;  // true when upgraded
    std::function<int()> ShowOldVerDlg;         // choice 0 to 3
    std::function<bool()> ExtractDistr;         // true when the installer was started
    std::function<int(bool)> LoginUser;         // 0 logged in, 1 cancelled, 2 change database
    std::function<bool()> ShowSetupUser;        // true on OK
    std::function<void()> CloseBasa;            // roll back and close what is open
};

enum class TConnectLoopResult {
    LoggedIn,
    Cancelled,  // the connection or the login window was cancelled
    EndProgram, // "Закрыть программу", or an installer was written out to replace the program
};

// Connects, checks the version, logs in, and asks for other connection
// values while none of that succeeds.
TConnectLoopResult RunConnectLoop(const TConnectLoopServices &services);

// The error box for a database of another program generation.
void ShowOtherGenerationMessage();

// Waits for a connection attempt with the windows alive. An attempt that
// ends within a moment (a local database) shows nothing, and the user's input
// waits meanwhile; a longer one shows the path and a Cancel button in an
// application-modal window.
void WaitForConnectionWindow(fb::AttachAttempt &attempt);
// The data module waits for its connections with that window.
void InstallConnectionWait(TFrmData &data);

// What SIGINT and SIGTERM do (the program hands them to fb::ShutdownGuard).
// Once the main event loop runs they end the session as a logout would: every
// event loop ends and none runs any more (a question the closing windows
// still ask gets its Escape answer at once, no window waits for the user),
// the modal windows are given up as their Cancel would, the session end
// (SetSessionEnd) closes the main window without the exit question, and the
// program closes its connection its own way. Before that the start-up waits
// only in its splash, its dialogs and its connection attempts, with nothing
// of the user's pending, and the process ends at once; so does it while a
// connection attempt is waited for later on.
void OnTerminationSignal();
// What closes the main window when the session ends by a signal, set for as
// long as the main event loop runs; empty while there is none.
void SetSessionEnd(std::function<void()> closeMainWindow);
// Gives up the open modal windows, the innermost first, each as its Cancel
// (or close box) would.
void GiveUpModalWindows();
// Ends the process with the code. A connection attempt still waiting for its
// server would hold an ordinary exit until the engine gives up, so then the
// process ends without the client library's clean-up (the log is written
// line by line and loses nothing).
[[noreturn]] void EndProcess(int code);

// The loop's services on the data module and the program's windows; the
// login takes the main window's steps from `login`, which outlives the loop.
TConnectLoopServices DataModuleServices(TFrmData &data, const TLoginHooks &login);
// The same for a change of database from the main window: a login that is
// cancelled or fails lets the new database go again (without commit) and
// leads back to the connection dialog, so that the program stays with the
// database it had until another one is open and logged in to.
TConnectLoopServices ChangeDatabaseServices(TFrmData &data, const TLoginHooks &login);
