#pragma once

#include <QString>

// The one rule for a number that an import stores (a settings archive, a
// price list, an order package): finite and no larger than MaxStoredNumber
// either way, and not negative where no window of the program can make it
// so (the purchase prices, the rates and the markup). Every such
// column is DOUBLE PRECISION, which holds 1e308 as well; but one price near
// that makes every sum it enters infinite, while 1e12 is the largest price
// the materials book takes from a user and the largest payment an order
// takes, far above anything a workshop sells.

constexpr double MaxStoredNumber = 1e12;

enum class NumberSign {
    Any,         // everything a window lets a user make negative: order prices, quantities, norms, sizes...
    NotNegative, // purchase prices, currency rates, a group's markup
};

// The sign a column allows, by its table and column in the database. Only
// the columns whose every editor refuses a negative number are not
// negative: a material's purchase prices (SPR_MAT_ZENA.ZENA, SPR_MAT.ZENA,
// ZENA_COLOR1, ZENA_COLOR2), the markup of a material group
// (SPR_MAT_GROUP.PRC_UNIT) and the currency rates (SPR_VAL.KURS,
// SPR_VAL_KURS.KURS). The job and accessory dialogs take a negative price,
// the books' row dialogs a negative quantity or norm: an import takes them.
NumberSign ColumnSign(const QString &table, const QString &column);

bool IsStorableNumber(double value, NumberSign sign);

// The refusal of a value: "Таблица <table>, <record>, поле <column>:
// значение "<text>" не подходит (допустимо число от <least> до <most>)".
QString NumberRefusal(const QString &table, const QString &record, const QString &column, const QString &text,
                      NumberSign sign);

// How a refusal names a record: by its place among the table's records
// ("запись 5"), or in an order ("счет 12/3, запись 5").
QString RecordText(int number);
QString OrderRecordText(int docnum, int depno, int number);
