#include "core/StoredNumber.h"

#include "core/Messages.h"

NumberSign ColumnSign(const QString &column)
{
    if (column.startsWith(u"ZENA_", Qt::CaseInsensitive))
        return NumberSign::NotNegative;
    for (const char16_t *name : {u"ZENA", u"KURS", u"PRC_UNIT", u"KOL", u"NORMA"})
        if (column.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return NumberSign::NotNegative;
    return NumberSign::Any;
}

bool IsStorableNumber(double value, NumberSign sign)
{
    // NaN fails every comparison, the infinities the bound.
    const double least = sign == NumberSign::NotNegative ? 0.0 : -MaxStoredNumber;
    return value >= least && value <= MaxStoredNumber;
}

QString NumberRefusal(const QString &table, const QString &record, const QString &column, const QString &text,
                      NumberSign sign)
{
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
