#include "platform/fb/Decimal.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace fb {

namespace {

constexpr qint64 kPowers[] = {1LL,
                              10LL,
                              100LL,
                              1000LL,
                              10000LL,
                              100000LL,
                              1000000LL,
                              10000000LL,
                              100000000LL,
                              1000000000LL,
                              10000000000LL,
                              100000000000LL,
                              1000000000000LL,
                              10000000000000LL,
                              100000000000000LL,
                              1000000000000000LL,
                              10000000000000000LL,
                              100000000000000000LL,
                              1000000000000000000LL};

} // namespace

QString Decimal::toString() const
{
    // Through unsigned so that the most negative value keeps its digits.
    const bool negative = units < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(units) : static_cast<quint64>(units);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        // Pads so that one digit stays before the point: units 5 with scale 3 becomes "0005", then
        // "0.005".
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

double Decimal::toDouble() const
{
    // Both operands are exact below 2^53, so one division rounds once;
    // larger values go through the correctly rounded text conversion.
    constexpr qint64 exactLimit = qint64(1) << 53;
    // The scale test also keeps the index inside kPowers. Powers up to 10^18 convert to double
    // exactly, although the largest exceed 2^53.
    if (scale >= 0 && scale <= 18 && units > -exactLimit && units < exactLimit)
        return static_cast<double>(units) / static_cast<double>(kPowers[scale]);
    return std::strtod(toString().toLatin1().constData(), nullptr);
}

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    quint64 magnitude = 0;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    // 2^63, the magnitude of the most negative qint64, one more than a positive value may have.
    constexpr quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max()) + 1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        // isDigit() also accepts digits of other scripts, hence the upper bound. A second point
        // ends up here too.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        anyDigit = true;
        const unsigned digit = c.unicode() - '0';
        // Tested before multiplying, so magnitude cannot wrap: after 922337203685477580 a digit 8
        // passes and a 9 fails. Trailing zeros count towards scale, so "1.50" gives units 150,
        // scale 2, and differs from "1.5" under ==.
        if (magnitude > (limit - digit) / 10 || (point && ++scale > 18))
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!anyDigit || (!negative && magnitude == limit))
        return std::nullopt;
    Decimal d;
    // Unsigned negation lets 2^63 become the minimum value without signed overflow.
    d.units = negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    d.scale = scale;
    return d;
}

} // namespace fb
