#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1251, the code page of the database, the log, the translation files
// and the outline font's character codes. Every byte has a character: 0x98,
// unassigned, stands for U+0098 so that any bytes survive a round trip.
namespace cp1251 {

// The byte of one UTF-16 unit, or -1 when the code page lacks it.
int byteOf(char16_t c);

QString decode(QByteArrayView bytes);
// Writes the bytes' characters from out on (one each) and returns their end.
char16_t *decodeTo(char16_t *out, QByteArrayView bytes);

// A character outside the code page (a surrogate pair counts as one) becomes
// the substitute byte 0x1A and clears *complete.
QByteArray encode(QStringView text, bool *complete = nullptr);

} // namespace cp1251
