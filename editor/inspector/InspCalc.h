#pragma once

// What the product's calculation reports beside its rows: a message for
// every place where the calculation settings could not serve the product,
// the price text and the lines of the accessory list.

#include <QString>
#include <QStringList>

class TQXIzd;

// Adds a message the way the message list takes it: trimmed, an empty one
// not at all, a text already there (letter case counting) not again.
void AddCalcMessage(QStringList &messages, const QString &text);

// Whether a product without an insert or a mounting is reported while its
// system offers some (the constants RSH_CHECK_VST and RSH_CHECK_MONT).
struct TCalcChecks
{
    bool vst = false;
    bool mont = false;
};

// Adds the messages of the product's last calculation, in the order of the
// checks: per contour its fittings, joints, fillings with their glazing bars
// and elements; the product's couplings, detail colours and parameters; the
// mounting and the insert.
void AddCalcCheckMessages(const TQXIzd &izd, const TCalcChecks &checks, QStringList &messages);

// "Цена: " and the price in "###,###,##0.00" in the locale's separators,
// then a blank and the currency's name.
QString PriceText(double price, const QString &currency);
// The editor's caption for the product's system: "Система" and its name, or
// the name alone where it begins with that word already ("Система 60").
QString SystemCaption(const QString &sysName);
// Seconds in "###,##0.0000", in the locale's separators as the other figures.
QString SecondsText(double seconds);
// "Расчет: " and the seconds as SecondsText gives them, then " сек.".
QString CalcTimeText(double seconds);
// One line per accessory of the product: "-- " when it is detached, its
// set's name, its angle and its length.
QStringList AksLines(const TQXIzd &izd);
