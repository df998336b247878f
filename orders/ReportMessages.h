#pragma once

#include <QString>

// The report layer's resource file: the program file's name with ".frc", in
// the program's folder.
QString ReportResourceFileName();

// Gives the report layer its texts from the message table, so that its
// errors and refusals read like the program's other messages and follow the
// translation file; the texts of the resource file, when there is one, take
// the place of the message table's (not in capture mode, which translates
// nothing). The composition root calls it once at start-up.
//
// The resource file has the translation file's form (Windows-1251, one
// "section|key|text" a line): lines of the section "REPORT" whose key is the
// name of a report text (platform/report/ReportTexts.def, in any letter
// case) give that text. Its places are %s and %d in order, as in the
// message table, or %1, %2, ...; a text whose places differ from the
// message table's is passed over, and of two lines for one text the first
// counts. Other lines are ignored. A file of more than 4 MB, or one holding
// a NUL byte, is not read at all, with a line in the log.
void InstallReportTexts(const QString &resourceFile = ReportResourceFileName());

// A message-table text with its places (%s, %d) numbered %1, %2, ... in
// order, as QString::arg() fills them.
QString NumberedPlaces(const QString &message);
