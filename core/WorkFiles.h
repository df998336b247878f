#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Files the program writes under a name of its own before they take their
// place (a backup archive, a restored database, an upgrade's schema script),
// the private work folders of a backup or restore, and what a process that
// was killed leaves of them.
//
// Such a name carries its owner: this computer's name, the process id and
// the time the process started (so that a process id taken again later is
// not mistaken for it). What a process of this computer that has ended left
// behind is removed by a later run; the files of a live process, or of
// another computer sharing the folder, are never touched.

// A name beside `target` that nothing uses yet, with its owner:
// "<target>.<kind>-<computer>_<process>_<start>-<8 hexadecimal digits>".
QString OwnedNameBeside(const QString &target, const QString &kind);

// A private folder (mode 0700) for the owner's work in the temporary-files
// folder, "zb4-<kind>-<computer>_<process>_<start>-XXXXXX", removed with what
// it holds when the object dies; the files' room is given back on a thread
// of its own (LetGoInBackground).
class TWorkFolder
{
public:
    explicit TWorkFolder(const QString &kind);
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder &) = delete;
    TWorkFolder &operator=(const TWorkFolder &) = delete;
    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Makes the file's content durable (fsync); false when the system refuses.
bool SyncFile(const QString &path);

// Starts the writing to the disk of what another writer (the engine) put in
// a file so far, without waiting for it, at most every few tens of
// milliseconds however often it is poked: the sync that makes the finished
// file durable then has little left to write. An empty name, or a file that
// is not there yet, does nothing.
class TWriteBehind
{
public:
    explicit TWriteBehind(const QString &file);
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind &) = delete;
    TWriteBehind &operator=(const TWriteBehind &) = delete;

    void Poke();

private:
    QByteArray m_file;
    int m_fd = -1;
    QElapsedTimer m_clock;
};
// Closes `fd` on a thread of its own. Where it is the last hold on a file
// whose names are gone, the system frees the file's blocks in that close,
// and on a disk mounted with discard it waits for the device to drop them:
// tens of milliseconds for a database, which no one needs to wait for.
void LetGoInBackground(int fd);

// Puts `from` in place of `to` in one step, `from` made durable before and
// the folder after, so that after a crash or a power cut the folder holds
// either the old file or the whole new one. The file replaced is held until
// the folder is synced and let go in the background, so that its blocks are
// freed only once the new name is durable, and off the caller's time. False
// (errno set) on failure; `from` then stays.
bool RenameSynced(const QString &from, const QString &to);

// Writes `content` into a new file of the folder named "<prefix>", eight
// hexadecimal digits and ".tmp", for its owner alone: the file appears under
// that name only whole and durable. Returns its path; empty on failure.
QString WriteNewFile(const QString &folder, const QString &prefix, const QByteArray &content);

// Removes the leftovers of ended processes of this computer: the files named
// by OwnedNameBeside with one of `kinds` in the folders, and the work folders
// of those kinds in the temporary-files folder. Returns how many it removed.
int RemoveLeftovers(const QStringList &folders, const QStringList &kinds);
