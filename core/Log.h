#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

class QLocale;

// One log file per run in the folder LOG of the per-user data folder, in the
// system's encoding (UTF-8 on Linux) with CRLF line ends, every line flushed
// as it is written so that the log survives a crash. The file is made with
// the first line: a run that writes nothing leaves no file. Only the GUI
// thread writes to it.

// Starts the run's log; call once after the QApplication exists (a second
// call starts another log). When the folders cannot be made or written to it
// shows "Error start log" and the program goes on without a log. A log file
// that cannot be made at the first line counts as a failed write.
void StartLog();

// Short date, long time and the message. A message with line breaks is
// written as it is, its line ends made CR LF; the format applies to its first
// line.
void WriteLog(const QString &message);
// As WriteLog with a code letter between colons after the date: 'E' for
// errors, 'I' for information.
void WriteLogCode(QChar code, const QString &message);

// The locale's long time format without its time zone, which log lines
// never showed.
QString LongTimeFormat(const QLocale &locale);

// The log's short date and long time, in the Russian form whatever the
// system's locale: "15.12.2026", "16:13:17". The backup windows show dates
// in the same form.
QString LogDateText(const QDate &date);
QString LogTimeText(const QTime &time);
// A moment in a file name, in the same form without blanks or colons:
// "15.12.2026_16_13_17".
QString FileNameStamp(const QDateTime &when);

// False until StartLog succeeded; writes do nothing while it is false.
bool LogOpen();
