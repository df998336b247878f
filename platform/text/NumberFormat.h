#pragma once

#include <QLocale>
#include <QString>

// Display formats as the program's grids and documents use them:
// "###,###,##0.00", "##0.###", "0.00 руб.": the first run of "#0,." is the
// number, in which '0' is a digit always shown, '#' a digit shown when
// significant, ',' anywhere before the point groups the thousands, '.' the
// decimal point; other characters are copied. Separators come from the locale.
QString formatFloat(double value, const QString &format, const QLocale &locale);

// The locale of every number, date and month name that the program shows or
// reads: Russian (Russia), whatever the system's.
QLocale RussianLocale();
// Makes RussianLocale the process's default, so that QLocale() and every
// widget without a locale of its own (date and number editors, calendars)
// format and read with it. The program calls it at start, before any window.
void UseRussianLocale();
