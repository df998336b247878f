#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the currency book with their rules, without a window: the
// currencies and the dated rates of the current currency. A currency stored
// while the database has no base currency becomes the base currency, so that
// a new database can take orders once its currency and today's rate are
// entered. Deleting a currency deletes its rates; one that orders or
// materials use stays.
class TCurrencyBooks
{
public:
    // Sets the rules on `currencies` and makes the rate list, a child of
    // `owner` that follows the current currency.
    TCurrencyBooks(TFrmData &data, TRefBook &currencies, QObject *owner);
    TCurrencyBooks(const TCurrencyBooks &) = delete;
    TCurrencyBooks &operator=(const TCurrencyBooks &) = delete;

    TRefBook &Currencies;
    TRefBook *Kurs;
};
