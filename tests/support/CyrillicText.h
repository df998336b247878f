#pragma once

#include <QString>

// Every letter of the Russian alphabet and the signs of Windows-1251 that
// people type, over and over to the length asked for: a text that fills a
// column with two- and three-byte letters.
inline QString cyrillic(int length)
{
    const QString letters = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№«»—€");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += letters.at(i % letters.size());
    return text;
}
