#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

// Values as text for the database, XML documents, exchange packages and web
// services. Written texts use fixed formats whatever the user's locale:
// dates "dd.mm.yyyy", times "hh:mm:ss", "." before decimals, booleans "1"
// and "0". A null or invalid QDate/QDateTime is the zero date, and so is
// 30.12.1899 00:00, the zero of the date-times that older data holds.

// A value that cannot be converted: a text that is no number or no date,
// or Base64 text of a bad length or with a character outside its alphabet.
class ConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Integers in decimal, reals with up to 15 significant digits (fixed
// notation from 0.00001 up to 15 digits before the point, else "1E20",
// "1.5E-6"), date-times as "dd.mm.yyyy" plus " hh:mm:ss" unless at
// midnight (empty for the zero date), booleans "1"/"0", texts unchanged;
// empty for null and for other kinds.
QString VarToText(const QVariant &v);

// The value as text (texts unchanged, other kinds as VarToText writes them);
// empty for null.
QString VarToStrDef(const QVariant &v);
inline QString VarAsText(const QVariant &v)
{
    return VarToStrDef(v);
}
inline QString VarToStrNull(const QVariant &v)
{
    return VarToStrDef(v);
}

// The value's text read as a 32-bit integer; 0 for null or a text that is
// not one.
int VarToIntDef(const QVariant &v);
inline int VarAsInt(const QVariant &v)
{
    return VarToIntDef(v);
}

// The text read with "." as the decimal separator, then, when that gives 0,
// with ","; 0 for null or unreadable text.
double TextToFloatAnySep(const QVariant &v);
// The text read with the locale's decimal separator after the first of the
// other separator ("," or ".") was turned into it; 0 for null or on error.
double VarToFloatLocalSep(const QVariant &v);
// A date, optionally followed by a time, in the fixed formats; the zero
// date (invalid QDateTime) for null or unreadable text.
QDateTime VarAsDateTime(const QVariant &v);

// 0 for null or an empty text; otherwise the value as an integer (reals are
// rounded half to even) or a real. A text that is not a number throws
// ConvertError, and so does an integer outside the 32-bit range.
int VarToIntNull(const QVariant &v);
double VarToFloatNull(const QVariant &v);

// "dd.mm.yyyy"; empty for the zero date.
QString DateToTextDMY(const QDate &date);
// Day from characters 1-2, month 4-5, year 7-10 of a 10-character text; the
// zero date (invalid QDate) for any other length. Throws ConvertError when
// the digits make no valid date.
QDate TextDMYToDate(const QString &text);

// Trims spaces and control characters only; a no-break space is part of the
// text.
QString TrimBlanks(const QString &s);

// The lines "name=value" of a parameter text: split at any line break (CR LF,
// LF or CR), each line trimmed of blanks, empty lines dropped. Every reader
// of parameter texts splits them here, so that a text typed on another
// system reads the same everywhere.
QStringList SplitParamLines(const QString &text);

// Standard Base64 without line breaks; the empty input gives "A===".
QString StrToBase64(const QByteArray &bytes);
// Decodes what StrToBase64 writes ("A===" gives no bytes). Throws
// ConvertError "Base64ToStr: illegal input length!" for 3 characters or
// fewer or a length that is not a multiple of 4, and "Base64ToStr: illegal
// input character!" for a character outside the alphabet, padding that is
// not at the end included.
QByteArray Base64ToStr(const QString &text);
