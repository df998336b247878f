#include "platform/text/NumberFormat.h"

#include <QRegularExpression>

#include <cmath>

QString formatFloat(double value, const QString &format, const QLocale &locale)
{
    // The number pattern is the first run of "#0,."; text around it is copied.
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
    const QString pattern = format.mid(first, last - first + 1);
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    int minFrac = 0;
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0'))
            ++minFrac;
        else if (c == QLatin1Char('#'))
            break;
    }
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = digits.section(QLatin1Char('.'), 1, 1);
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (grouping) {
        const QString group = locale.groupSeparator();
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, group);
    }
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += locale.decimalPoint() + fracDigits;
    if (number.isEmpty())
        number = QStringLiteral("0");
    const bool negative = value < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return format.left(first) + (negative ? QStringLiteral("-") : QString()) + number + format.mid(last + 1);
}

QLocale RussianLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

void UseRussianLocale()
{
    QLocale::setDefault(RussianLocale());
}
