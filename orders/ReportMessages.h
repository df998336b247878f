#pragma once

#include <QString>

// Gives the report layer its texts from the message table, so that its
// errors and refusals read like the program's other messages and follow the
// translation file. The composition root calls it once.
void InstallReportTexts();

// A message-table text with its places (%s, %d) numbered %1, %2, ... in
// order, as QString::arg() fills them.
QString NumberedPlaces(const QString &message);
