#include "platform/xls/NumberFormat.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace xls {

namespace {

// 31.12.9999, the last day Excel counts.
constexpr double kLastSerial = 2958465;

DateShown shownOf(bool date, bool time)
{
    if (date && time)
        return DateShown::DateTime;
    if (date)
        return DateShown::Date;
    return time ? DateShown::Time : DateShown::None;
}

} // namespace

DateShown DateShownBy(int formatId, QStringView code)
{
    if (formatId >= 14 && formatId <= 17)
        return DateShown::Date;
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47))
        return DateShown::Time;
    if (formatId == 22)
        return DateShown::DateTime;
    if (formatId < 164)
        return DateShown::None; // the other built-in formats are numbers
    bool day = false, month = false, hour = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';')
            break; // the first section shows the positive numbers
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                break;
            // [h], [mm], [ss]: elapsed time; [Red], [$-419], [>100]: no letters of a date
            const QStringView inside = code.mid(i + 1, close - i - 1);
            if (!inside.isEmpty() &&
                std::all_of(inside.begin(), inside.end(), [](QChar x) { return QStringView(u"hHmMsS").contains(x); }))
                hour = true;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is, or is a width or a fill
        } else if (c == u'd' || c == u'y') {
            day = true;
        } else if (c == u'm') {
            month = true;
        } else if (c == u'h' || c == u's') {
            hour = true;
        }
    }
    // "m" is the month unless it stands with hours or seconds.
    return shownOf(day || (month && !hour), hour);
}

QString DateText(double serial, DateShown shown, bool from1904)
{
    if (shown == DateShown::None || !std::isfinite(serial) || serial < 0 || serial >= kLastSerial + 1)
        return QString::number(serial, 'g', 15);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate date;
    if (from1904)
        date = QDate(1904, 1, 1).addDays(days);
    else // Excel counts a 29 February 1900 that never was: the days before it start a day later
        date = QDate(1899, 12, days < 61 ? 31 : 30).addDays(days);
    const QString time = QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
    switch (shown) {
    case DateShown::Date:
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    case DateShown::Time:
        return time;
    case DateShown::DateTime:
        return date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + time;
    case DateShown::None:
        break;
    }
    return {};
}

} // namespace xls
