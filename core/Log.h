#pragma once

#include <QChar>
#include <QString>

// One log file per run in the folder LOG of the per-user data folder, in
// Windows-1251 with CRLF line ends, every line flushed as it is written so
// that the log survives a crash. Only the GUI thread writes to it.

// Opens a new log file; call once after the QApplication exists. When the
// folders or the file cannot be made it shows "Error start log" and the
// program goes on without a log.
void StartLog();

// Short date, long time and the message. A message with line breaks is
// written as it is; the format applies to its first line.
void WriteLog(const QString &message);
// As WriteLog with a code letter between colons after the date: 'E' for
// errors, 'I' for information.
void WriteLogCode(QChar code, const QString &message);

// False until StartLog succeeded; writes do nothing while it is false.
bool LogOpen();
