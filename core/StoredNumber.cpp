/*
 * Decides whether a number fits the column an import puts it in, and words the refusal when it
 * does not. IsStorableNumber and NumberRefusal derive their bounds from the same NumberSign in the
 * same way, so passing both the sign from ColumnSign makes the limits a user reads the ones
 * applied.
 */
#include "core/StoredNumber.h"

#include "core/Messages.h"

NumberSign ColumnSign(const QString &table, const QString &column)
{
    struct Column
    {
        const char16_t *table;
        const char16_t *column;
    };
    static constexpr Column notNegative[] = {
        {u"SPR_MAT_ZENA", u"ZENA"},     {u"SPR_MAT", u"ZENA"},          {u"SPR_MAT", u"ZENA_COLOR1"},
        {u"SPR_MAT", u"ZENA_COLOR2"},   {u"SPR_MAT_GROUP", u"PRC_UNIT"}, {u"SPR_VAL", u"KURS"},
        {u"SPR_VAL_KURS", u"KURS"},
    };
    // Table and column must both match in full, in whatever case. A pair missing from the list
    // falls through to Any, so a negative value for it is accepted.
    for (const Column &c : notNegative)
        if (table.compare(QStringView(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QStringView(c.column), Qt::CaseInsensitive) == 0)
            return NumberSign::NotNegative;
    return NumberSign::Any;
}

bool IsStorableNumber(double value, NumberSign sign)
{
    // NaN fails every comparison, the infinities the bound.
    const double least = sign == NumberSign::NotNegative ? 0.0 : -MaxStoredNumber;
    // Both bounds belong to the range: 0 and 1e12 themselves are stored.
    return value >= least && value <= MaxStoredNumber;
}

QString NumberRefusal(const QString &table, const QString &record, const QString &column, const QString &text,
                      NumberSign sign)
{
    // Format 'f' without decimals spells the bound as 1000000000000, not 1e+12.
    const QString most = QString::number(MaxStoredNumber, 'f', 0);
    const QString least = sign == NumberSign::NotNegative ? QStringLiteral("0") : QLatin1Char('-') + most;
    return msgFormat(MsgId::ImportNumberRefused, table, record, column, text, least, most);
}

QString RecordText(int number)
{
    return msgFormat(MsgId::ImportRecordNo, number);
}

QString OrderRecordText(int docnum, int depno, int number)
{
    return msgFormat(MsgId::ImportOrderRecordNo, docnum, depno, number);
}
