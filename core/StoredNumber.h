#pragma once

#include <QString>

// The one rule for a number that an import stores (a settings archive, a
// price list, an order package): finite and no larger than MaxStoredNumber
// either way, and not negative in a price, a rate or a quantity. Every such
// column is DOUBLE PRECISION, which holds 1e308 as well; but one price near
// that makes every sum it enters infinite, while 1e12 is the largest price
// the materials book takes from a user and the largest payment an order
// takes, far above anything a workshop sells.

constexpr double MaxStoredNumber = 1e12;

enum class NumberSign {
    Any,         // sizes, angles, offsets, coefficients, sums, discounts and surcharges, constants
    NotNegative, // prices, rates, quantities
};

// The sign a column allows, by its name in the database: prices (ZENA and
// every ZENA_...), currency rates (KURS), the price factor of a material
// group (PRC_UNIT) and quantities (KOL, NORMA) are not negative.
NumberSign ColumnSign(const QString &column);

bool IsStorableNumber(double value, NumberSign sign);

// The refusal of a value: "Таблица <table>, <record>, поле <column>:
// значение "<text>" не подходит (допустимо число от <least> до <most>)".
QString NumberRefusal(const QString &table, const QString &record, const QString &column, const QString &text,
                      NumberSign sign);

// How a refusal names a record: by its place among the table's records
// ("запись 5"), or in an order ("счет 12/3, запись 5").
QString RecordText(int number);
QString OrderRecordText(int docnum, int depno, int number);
