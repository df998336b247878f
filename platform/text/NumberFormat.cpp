#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

QString formatFloat(double value, const QString &format, const QLocale &locale)
{
    // The number pattern is the first run of "#0,."; text around it is copied.
    // Lists format a cell at a time and a search formats every row it passes,
    // so the pattern is read in place and the text built once.
    const auto isPattern = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    qsizetype first = 0;
    while (first < format.size() && !isPattern(format.at(first)))
        ++first;
    if (first == format.size())
        return format;
    qsizetype last = first;
    while (last + 1 < format.size() && isPattern(format.at(last + 1)))
        ++last;
    // Before the first point: grouping and the least count of whole digits;
    // after it: the most decimals, and the least (the "0"s before any "#").
    bool pointSeen = false;
    bool grouping = false;
    int minInt = 0;
    int maxFrac = 0;
    int minFrac = 0;
    bool fracFixed = true;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = format.at(i);
        if (!pointSeen) {
            if (c == QLatin1Char('.'))
                pointSeen = true;
            else if (c == QLatin1Char(','))
                grouping = true;
            else if (c == QLatin1Char('0'))
                ++minInt;
        } else if (c == QLatin1Char('0')) {
            ++maxFrac;
            if (fracFixed)
                ++minFrac;
        } else if (c == QLatin1Char('#')) {
            ++maxFrac;
            fracFixed = false;
        }
    }
    const QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const qsizetype intLen = dot < 0 ? digits.size() : dot;
    qsizetype fracLen = dot < 0 ? 0 : digits.size() - dot - 1;
    while (fracLen > minFrac && digits.at(dot + fracLen) == QLatin1Char('0'))
        --fracLen;
    const qsizetype shownInt = intLen == 1 && digits.at(0) == QLatin1Char('0') && minInt == 0 ? 0 : intLen;
    const qsizetype padding = std::max<qsizetype>(0, minInt - shownInt);
    const qsizetype wholeLen = padding + shownInt;
    const QString group = grouping && wholeLen > 3 ? locale.groupSeparator() : QString();
    const QString decimal = fracLen > 0 ? locale.decimalPoint() : QString();

    QString number;
    number.reserve(wholeLen + (wholeLen / 3) * group.size() + decimal.size() + fracLen);
    for (qsizetype i = 0; i < wholeLen; ++i) {
        if (i > 0 && (wholeLen - i) % 3 == 0)
            number += group;
        number += i < padding ? QLatin1Char('0') : digits.at(i - padding);
    }
    if (fracLen > 0) {
        number += decimal;
        number += QStringView(digits).mid(dot + 1, fracLen);
    }
    if (number.isEmpty())
        number = QStringLiteral("0");
    bool nonZero = false;
    for (QChar c : std::as_const(number))
        nonZero = nonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    const bool negative = value < 0 && nonZero;

    QString text;
    text.reserve(format.size() + number.size() + 1);
    text += QStringView(format).left(first);
    if (negative)
        text += QLatin1Char('-');
    text += number;
    text += QStringView(format).mid(last + 1);
    return text;
}

QLocale RussianLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

void UseRussianLocale()
{
    QLocale::setDefault(RussianLocale());
}
