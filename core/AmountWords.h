#pragma once

// Whole numbers in Russian words, and the choice among a noun's three plural forms, for the
// sums that printed documents state in words. The words come from the message table, so a
// translation replaces them.

#include <QString>

#include <array>

// The number in words, ending with the blank of its last word ("двадцать одна тысяча ").
// Numbers from 0 to 999 999 999 999 999 are spelled and *ok set to true. Negative numbers and
// numbers from 10^15 on have no words here: the result is empty and *ok false, so that a
// document can state such a sum in digits instead of a wrong one in words.
QString NumberToWords(qint64 n, bool *ok = nullptr);

// Appends to text the form of forms ("рубль;рубля;рублей": one, few, many) that goes with n.
void WordFormForInt64(const QString &forms, qint64 n, QString &text);
void WordFormFor(int n, const QString &forms, QString &text);

// The three forms of a word-form text, split at ";"; missing forms are empty.
std::array<QString, 3> SplitWordForms(const QString &forms);
