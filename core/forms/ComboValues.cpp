/*
 * Loads choice lists from the database, puts them into combo boxes, and turns numbers into edit
 * text and back. Each combo entry carries its caption for the user and its key as item data, and
 * selection goes by that key, not by the caption. For number fields the validator only limits what
 * can be typed; NumberValue still decides whether the text is a number.
 */
#include "core/forms/ComboValues.h"

#include "platform/fb/Query.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

ComboItems PricedColorItems(fb::Transaction &transaction, int idMat, int idColorOnly)
{
    // Several price rows can match one colour, and the grouping folds them into one entry. An
    // :id_color of 0 makes the filter true for every row.
    fb::Query q(transaction,
                QStringLiteral("select c.id_color, c.name from spr_color c "
                               "join spr_color_group3 g3 on g3.id_color = c.id_color "
                               "join spr_mat_zena mz on mz.id_group_color = g3.id_group and "
                               "mz.id_group_zena = g3.id_group_zena "
                               "where mz.id_mat = :id_mat and (:id_color = 0 or c.id_color = :id_color) "
                               "group by c.id_color, c.name order by c.name"));
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.setParam(QStringLiteral("id_color"), idColorOnly);
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(1).toString(), q.value(0)});
    return items;
}

ComboItems MaterialItems(fb::Transaction &transaction)
{
    fb::Query q(transaction, QStringLiteral("select id_mat, art, name from SPR_MAT order by art"));
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString(), q.value(0)});
    return items;
}

void SelectComboValue(QComboBox &combo, const QVariant &value)
{
    int index = -1;
    if (!value.isNull()) {
        for (int i = 0; i < combo.count(); ++i) {
            const QVariant v = combo.itemData(i);
            // Compared as text, so an integer 5 matches a 64-bit 5 or the string "5". A null never
            // matches, and the first match wins.
            if (!v.isNull() && v.toString() == value.toString()) {
                index = i;
                break;
            }
        }
    }
    combo.setCurrentIndex(index);
}

void FillCombo(QComboBox &combo, const ComboItems &items, const QVariant &value)
{
    // Handlers connected to the combo's own signals don't run during the refill, so a caller that
    // depends on them must update its state itself.
    const QSignalBlocker block(combo);
    combo.clear();
    for (const ComboItem &item : items)
        combo.addItem(item.caption, item.value);
    SelectComboValue(combo, value);
}

QVariant CurrentComboValue(const QComboBox &combo)
{
    return combo.currentIndex() >= 0 ? combo.itemData(combo.currentIndex()) : QVariant();
}

QString NumberText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // Whole numbers skip the conversion to double, which is exact only up to 2^53.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    // Fifteen significant digits drop binary noise: 0.1 + 0.2 shows as 0.3.
    return QString::number(value.toDouble(), 'g', 15);
}

QVariant NumberValue(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    if (t.isEmpty())
        return QVariant();
    bool good = false;
    // A figure as the windows show it has its thousands grouped.
    static const QRegularExpression groups(QStringLiteral("(?<=\\d)[ \\x{00a0}\\x{202f}](?=\\d{3}(\\D|$))"));
    // "1 234 567,5" becomes 1234567.5. In "12 34" the space isn't followed by exactly three
    // digits, so it stays and the conversion fails.
    const double d = QString(t).remove(groups).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&good);
    if (ok)
        *ok = good;
    return good ? QVariant(d) : QVariant();
}

void MakeNumberEdit(QLineEdit &edit, bool integer)
{
    // Besides plain digits, a figure with its thousands grouped as the windows show it.
    const QString whole = QStringLiteral("(\\d{0,12}|\\d{1,3}([ \\x{00a0}\\x{202f}]\\d{3}){1,3})");
    // Nine digits keep an integer within 32 bits. A lone "-" passes the pattern, yet NumberValue
    // reports it as no number.
    const QRegularExpression re(integer ? QStringLiteral("-?\\d{0,9}") : QStringLiteral("-?") + whole + QStringLiteral("([.,]\\d{0,6})?"));
    edit.setValidator(new QRegularExpressionValidator(re, &edit));
}
