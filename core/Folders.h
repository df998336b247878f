#pragma once

#include <QString>

// The folders of the workstation that the program uses. Folder paths that
// end in a separator use "/".

enum class SpecialFolder {
    AppData, // the user's application-data folder
    Desktop,
    Documents,
};

// The folder's path without a trailing separator; empty when the system does
// not know it.
QString GetSpecialFolder(SpecialFolder folder);

// The per-user data folder "Orvanex" in the application-data folder, ending
// with "/". It is not created here.
QString GetDataFolder();
QString GetDesktopFolder();
// The user's documents folder (the desktop's XDG setting, else ~/Documents),
// ending with "/": the default place of the files the program writes for the
// user (packages, exports, backups). Created when missing, as it is on a
// fresh account; the home folder when it cannot be.
QString GetDocumentsFolder();
// The system's folder for temporary files, ending with "/".
QString GetTempDir();

// Creates a new empty file of a unique name in the folder: the prefix,
// hexadecimal digits and ".tmp", as the system's temporary-file naming does.
// Only the user may read and write it. Returns its path, empty on failure.
QString CreateUniqueTempFile(const QString &folder, const QString &prefix);

// Makes a file that the program created readable and writable by its owner
// alone, for files that hold secrets or password hashes. Only a local path
// (one that SplitServerPath leaves without a server) is touched; false when
// the file's mode could not be set.
bool MakeLocalFilePrivate(const QString &path);

// Splits a database path into the server and the path on it. Result 2 with
// the server for "srv:/base/furns.gdb", "srv/3051:/base/furns.gdb" and a
// Windows server's "srv:D:\base\furns.gdb"; result 1 with an empty server
// and the whole text as the path for a local path ("/base/furns.gdb",
// "D:\base\furns.gdb").
int SplitServerPath(const QString &text, QString &server, QString &path);
