#pragma once

// Which number cells a workbook shows as dates or times. A cell holds only
// a number; its number format decides whether Excel shows "46154" or
// "12.05.2026".

#include <QString>
#include <QStringView>

namespace xls {

enum class DateShown {
    None, // a number
    Date,
    Time,
    DateTime,
};

// What a number format shows: a built-in format by its id alone (dates
// 14-17, times 18-21 and 45-47, date and time 22), any other by its code,
// whose day, month, year, hour or second letters outside quotes, brackets
// and escapes make it a date or a time.
DateShown DateShownBy(int formatId, QStringView code);

// The text a date cell reads as: "dd.MM.yyyy", "hh:mm:ss" or both, from
// the day's serial number counted from 1900 or, in a workbook so marked,
// from 1904. A serial outside Excel's calendar gives the number as text.
QString DateText(double serial, DateShown shown, bool from1904);

} // namespace xls
