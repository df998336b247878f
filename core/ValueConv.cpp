/*
 * Turns variants into text, numbers and dates, and converts dates, parameter lines and Base64
 * between their text and binary forms. VarToText is the base of the variant readers: they use its
 * spelling either as the text to parse or to detect an empty value. The readers differ in how they
 * treat bad input: VarToIntDef, TextToFloatAnySep and VarToFloatLocalSep give 0, whereas
 * VarToIntNull and VarToFloatNull give 0 for null or empty values and throw ConvertError for what
 * they cannot convert.
 */
#include "core/ValueConv.h"

#include "platform/fb/Decimal.h"

#include <QLocale>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Counts as "no date". With a time other than midnight a date-time on this day is still a value:
// 30.12.1899 08:00 is not zero.
const QDate kZeroDate(1899, 12, 30);

bool isZero(const QDate &d)
{
    return !d.isValid() || d == kZeroDate;
}

bool isZero(const QDateTime &dt)
{
    return !dt.isValid() || (dt.date() == kZeroDate && dt.time() == QTime(0, 0));
}

// Midnight is left out, so a date-time at 00:00:00 reads the same as a bare date.
QString dateTimeText(const QDate &date, const QTime &time)
{
    QString s = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (time.isValid() && time != QTime(0, 0))
        s += time.toString(QStringLiteral(" HH:mm:ss"));
    return s;
}

// General format with 15 significant digits and no trailing zeros.
QString realText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (x == 0)
        return QStringLiteral("0");
    char buf[40];
    // One digit before the point and 14 after it make the 15. For 1234.5 the buffer holds
    // 1.23450000000000e+03, from which the lines below take the digits "12345" and the exponent 3.
    // Rounding here also hides binary noise: 0.1 + 0.2 comes out as 0.3.
    std::snprintf(buf, sizeof buf, "%.14e", x); // [-]d.ddddddddddddddde[+-]xx
    const QString s = QString::fromLatin1(buf);
    const bool negative = s.startsWith(QLatin1Char('-'));
    const qsizetype ePos = s.indexOf(QLatin1Char('e'));
    QString digits = s.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0)).remove(QLatin1Char('.'));
    const int exponent = s.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result;
    // Plain notation covers magnitudes from 0.00001 to below 1e15. A negative exponent needs zeros
    // after the point: 0.00012 has digits "12" and exponent -4, so three zeros go in front of
    // them.
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // Puts back zeros that the trimming took from a whole number: 1200 is down to "12"
            // with exponent 3 and gets two of them again.
            if (digits.size() <= exponent)
                digits += QString(exponent + 1 - digits.size(), QLatin1Char('0'));
            result = digits.left(exponent + 1);
            if (digits.size() > exponent + 1)
                result += QLatin1Char('.') + digits.mid(exponent + 1);
        } else {
            result = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
        }
    } else {
        // Scientific form has no plus sign and no padded exponent: 1.5E20, 1E-7.
        result = digits.left(1);
        if (digits.size() > 1)
            result += QLatin1Char('.') + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    }
    return negative ? QLatin1Char('-') + result : result;
}

// Integers are kept apart from reals so that they are converted through 64-bit integers; by way of
// realText a long one would lose its digits after the 15th.
bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Tells the callers which 64-bit accessor to use: an unsigned value above the signed maximum does
// not fit toLongLong.
bool isUnsigned(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Decimal is a type of the program, without a QMetaType constant of its own, so it is compared by
// meta type instead of by id.
bool isReal(const QVariant &v)
{
    const int type = v.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float ||
           v.metaType() == QMetaType::fromType<fb::Decimal>();
}

double realOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<fb::Decimal>())
        return v.value<fb::Decimal>().toDouble();
    return v.toDouble();
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Whether the text is a real number with the given decimal separator: sign,
// digits with an optional fraction or a fraction alone, an optional
// exponent; ASCII digits only. A reader of documents asks thousands of
// times, so the text is walked once instead of matched against a pattern
// (each match allocates).
bool isRealText(QStringView s, QStringView separator)
{
    qsizetype at = 0;
    const qsizetype n = s.size();
    // Moves `at` past a run of digits and returns how many there were; the checks below rely on
    // that count to refuse empty parts.
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < n && s[at] >= u'0' && s[at] <= u'9')
            ++at;
        return at - from;
    };
    if (at < n && (s[at] == u'+' || s[at] == u'-'))
        ++at;
    const qsizetype whole = digits();
    // Digits are needed on at least one side of the separator: with a point, "5." and ".5" pass
    // and "." alone does not.
    if (!separator.isEmpty() && s.sliced(at).startsWith(separator)) {
        at += separator.size();
        if (digits() == 0 && whole == 0)
            return false;
    } else if (whole == 0) {
        return false;
    }
    if (at < n && (s[at] == u'e' || s[at] == u'E')) {
        ++at;
        if (at < n && (s[at] == u'+' || s[at] == u'-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Anything left over, such as a second separator or a unit, makes the text no number.
    return at == n;
}

// A separator that could be read as a digit, a sign or an exponent leaves
// more than one way to read a text: the pattern tries them all.
bool separatorIsPlain(QStringView separator)
{
    for (const QChar c : separator)
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E')
            return false;
    return true;
}

bool matchesRealPattern(const QString &s, const QString &separator)
{
    // Escaping makes a separator with a special meaning in patterns stand for itself.
    const QString sep = QRegularExpression::escape(separator);
    const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(sep));
    return re.match(s).hasMatch();
}

// A real number with the given decimal separator (isRealText); blanks
// around it are allowed.
bool readReal(const QString &text, const QString &separator, double &out)
{
    QString s = text.trimmed();
    // The check comes before the replacement, so that with a comma as separator "1.5" is refused
    // instead of slipping through as a number already in C form.
    if (!(separatorIsPlain(separator) ? isRealText(s, separator) : matchesRealPattern(s, separator)))
        return false;
    s.replace(separator, QStringLiteral("."));
    bool ok = false;
    // `out` is written even on failure, for instance for a number too large for a double. Callers
    // must go by the returned flag, not by `out`.
    out = QLocale::c().toDouble(s, &ok);
    return ok;
}

bool readInt(const QString &text, int &out)
{
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 and "0x10" is refused. Empty text and values outside the
    // range of int fail as well.
    out = text.trimmed().toInt(&ok, 10);
    return ok;
}

[[noreturn]] void notAnInteger(const QString &text)
{
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

[[noreturn]] void notAReal(const QString &text)
{
    throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

QString VarToText(const QVariant &v)
{
    if (isNull(v))
        return QString();
    if (isInteger(v))
        return isUnsigned(v) ? QString::number(v.toULongLong()) : QString::number(v.toLongLong());
    // A Decimal passes through double here, so its text too is limited to 15 significant digits.
    if (isReal(v))
        return realText(realOf(v));
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return isZero(d) ? QString() : dateTimeText(d, QTime());
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return isZero(dt) ? QString() : dateTimeText(dt.date(), dt.time());
    }
    case QMetaType::QTime: {
        // A time alone is a time of the zero day.
        const QTime t = v.toTime();
        return !t.isValid() || t == QTime(0, 0) ? QString() : dateTimeText(kZeroDate, t);
    }
    // A type not listed above, such as a byte array, gives the same empty text as null.
    default:
        return QString();
    }
}

QString VarToStrDef(const QVariant &v)
{
    return VarToText(v);
}

// Works on the text, so a real counts only when it is spelled without a fraction: 2.0 becomes "2"
// and gives 2, while 2.5 gives 0. It does not round as VarToIntNull does.
int VarToIntDef(const QVariant &v)
{
    int result = 0;
    return readInt(VarToStrDef(v), result) ? result : 0;
}

double TextToFloatAnySep(const QVariant &v)
{
    if (isNull(v))
        return 0;
    const QString text = VarToStrDef(v);
    double result = 0;
    if (!readReal(text, QStringLiteral("."), result))
        result = 0;
    // The comma is tried when the point gave nothing: "1,5" fails first and then reads as 1.5. A
    // genuine zero such as "0.0" also comes this way, fails with the comma and is still 0.
    if (result == 0 && !readReal(text, QStringLiteral(","), result))
        result = 0;
    return result;
}

double VarToFloatLocalSep(const QVariant &v)
{
    if (isNull(v))
        return 0;
    QString text = VarToStrDef(v);
    const QString point = QLocale().decimalPoint();
    const QString other = point == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
    const qsizetype at = text.indexOf(other);
    // VarToText writes reals with a point whatever the locale, so without this swap they would be
    // unreadable where the decimal sign is a comma. Just the first foreign separator is replaced:
    // there "1.5" becomes "1,5", but "1.234,5" becomes "1,234,5", which is refused and gives 0.
    if (at >= 0)
        text.replace(at, other.size(), point);
    double result = 0;
    return readReal(text, point, result) ? result : 0;
}

QDateTime VarAsDateTime(const QVariant &v)
{
    if (isNull(v))
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return isZero(v.toDateTime()) ? QDateTime() : v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return isZero(v.toDate()) ? QDateTime() : QDateTime(v.toDate(), QTime(0, 0));
    // Day, month and a four-digit year, then optionally a time whose seconds may be missing.
    // Values of other types are matched by their text, so a number such as 5 gives an invalid
    // date-time, while a lone time of 08:15 arrives as 30.12.1899 08:15:00 and is accepted.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(VarToStrDef(v));
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Missing seconds are an empty capture, which toInt reads as 0: "12:30" becomes 12:30:00.
    const QTime time = m.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const QDateTime result(date, time);
    // The pattern checks digits, not ranges, so 31.02.2024 or 25:00 gets as far as this and is
    // turned down here.
    return date.isValid() && time.isValid() && !isZero(result) ? result : QDateTime();
}

int VarToIntNull(const QVariant &v)
{
    const QString text = VarToStrDef(v);
    // The text is empty for a zero date and for types VarToText does not spell, so these give 0
    // too. Other dates and times reach the end and throw.
    if (isNull(v) || text.isEmpty())
        return 0;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isInteger(v)) {
        // The range is checked in 64 bits before narrowing: 3000000000 throws instead of wrapping
        // to a negative int.
        const bool fits = isUnsigned(v) ? v.toULongLong() <= quint64(std::numeric_limits<int>::max())
                                        : v.toLongLong() >= std::numeric_limits<int>::min() &&
                                              v.toLongLong() <= std::numeric_limits<int>::max();
        if (!fits)
            notAnInteger(text);
        return int(v.toLongLong());
    }
    if (isReal(v)) {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        const double r = std::nearbyint(realOf(v));
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
            notAnInteger(text);
        return int(r);
    }
    int result = 0;
    if (v.metaType().id() != QMetaType::QString || !readInt(text, result))
        notAnInteger(text);
    return result;
}

double VarToFloatNull(const QVariant &v)
{
    const QString text = VarToStrDef(v);
    if (isNull(v) || text.isEmpty())
        return 0;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isInteger(v))
        return isUnsigned(v) ? double(v.toULongLong()) : double(v.toLongLong());
    if (isReal(v))
        return realOf(v);
    double result = 0;
    // Text must use the locale's own decimal sign. With a comma there, "1.5" throws, although
    // VarToFloatLocalSep reads it as 1.5.
    if (v.metaType().id() != QMetaType::QString || !readReal(text, QLocale().decimalPoint(), result))
        notAReal(text);
    return result;
}

QString DateToTextDMY(const QDate &date)
{
    return isZero(date) ? QString() : date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Text of any length but ten gives an invalid date without an exception, so callers must check the
// result; ten characters that form no date throw. The characters between the parts are not
// examined: "01/02/2024" reads like "01.02.2024". Unlike VarAsDateTime, 30.12.1899 is returned as
// an ordinary date.
QDate TextDMYToDate(const QString &text)
{
    if (text.size() != 10)
        return QDate();
    int day = 0, month = 0, year = 0;
    if (!readInt(text.mid(0, 2), day) || !readInt(text.mid(3, 2), month) || !readInt(text.mid(6, 4), year))
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
    const QDate date(year, month, day);
    // readInt accepts a sign, so a year such as "-001" gets this far and is stopped by the lower
    // bound.
    if (!date.isValid() || year < 1 || year > 9999)
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
    return date;
}

// Removes every character up to U+0020 from both ends, control characters and NUL included. A
// no-break space stays, which QString::trimmed would remove.
QString TrimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// Lines that are blank after trimming are dropped, so a position in the list is not a line number
// of the text.
QStringList SplitParamLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    for (const QString &line : text.split(lineBreak)) {
        const QString trimmed = TrimBlanks(line);
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

// Encodes a copy filled up with zero bytes to whole groups of three, then overwrites one character
// at the end with '=' for each byte added. "M" gains two bytes, encodes as "TQAA" and becomes
// "TQ==".
QString StrToBase64(const QByteArray &bytes)
{
    // Filling up to at least one group of three keeps "A===" for the empty
    // input, which stored documents hold.
    QByteArray data = bytes;
    qsizetype added = 0;
    while (data.size() < 3 || data.size() % 3 != 0) {
        data.append('\0');
        ++added;
    }
    QString result;
    result.reserve(data.size() / 3 * 4);
    for (qsizetype i = 0; i < data.size(); i += 3) {
        // The casts to quint8 matter where char is signed: a byte from 0x80 up would otherwise
        // extend its sign over the rest of the group.
        const quint32 group = quint32(quint8(data[i])) << 16 | quint32(quint8(data[i + 1])) << 8 |
                              quint32(quint8(data[i + 2]));
        for (int shift = 18; shift >= 0; shift -= 6)
            result.append(QLatin1Char(kBase64Alphabet[(group >> shift) & 0x3f]));
    }
    result.replace(result.size() - added, added, QString(added, QLatin1Char('=')));
    return result;
}

// The reverse of StrToBase64, including its "A===" for empty input. Empty text is itself an error,
// since the shortest valid input is one group of four, and blanks or line breaks are not skipped.
QByteArray Base64ToStr(const QString &text)
{
    if (text.size() <= 3 || text.size() % 4 != 0)
        throw ConvertError("Base64ToStr: illegal input length!");
    qsizetype padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == QLatin1Char('='))
        ++padding;
    // Padding of more than one group would stand for bytes that are kept.
    if (padding > 3)
        throw ConvertError("Base64ToStr: illegal input character!");

    QByteArray result;
    result.reserve(text.size() / 4 * 3);
    quint32 group = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        quint32 value = 0;
        if (c >= u'A' && c <= u'Z')
            value = c - u'A';
        else if (c >= u'a' && c <= u'z')
            value = c - u'a' + 26;
        else if (c >= u'0' && c <= u'9')
            value = c - u'0' + 52;
        else if (c == u'+')
            value = 62;
        else if (c == u'/')
            value = 63;
        else if (!(c == u'=' && i >= text.size() - padding))
            throw ConvertError("Base64ToStr: illegal input character!");
        // An accepted '=' leaves `value` at 0, so padding shifts in zero bits and each group still
        // yields three bytes.
        group = group << 6 | value;
        if (i % 4 == 3) {
            result.append(char(group >> 16));
            result.append(char(group >> 8 & 0xff));
            result.append(char(group & 0xff));
            group = 0;
        }
    }
    // Each '=' stands for one filler byte: "TQ==" decodes to 4D 00 00 and loses two, leaving "M";
    // "A===" loses all three.
    result.chop(padding);
    return result;
}
