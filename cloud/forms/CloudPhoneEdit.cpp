/*
 * Edits a telephone number under an input mask derived from the layout string. The same layout
 * drives reading and writing, so position i in the text always corresponds to position i in the
 * layout.
 */
#include "cloud/forms/CloudPhoneEdit.h"

namespace {

constexpr QChar Place = u'#';
constexpr QChar Blank = u'_';

// Qt's mask: '0' an optional digit, other characters fixed.
QString phoneMask(const QString &layout)
{
    QString mask;
    for (const QChar c : layout) {
        if (c == Place) {
            mask += QLatin1Char('0');
        } else {
            // Escaped because some characters, such as '#' or '9', have a meaning of their own in
            // a mask: "+7(#" becomes "\+\7\(0".
            mask += QLatin1Char('\\');
            mask += c;
        }
    }
    return mask + QLatin1Char(';') + Blank;
}

bool fitsLayout(const QString &text, const QString &layout)
{
    if (text.size() != layout.size())
        return false;
    for (qsizetype i = 0; i < layout.size(); ++i)
        if (layout[i] == Place ? !(text[i].isDigit() || text[i] == u' ') : text[i] != layout[i])
            return false;
    return true;
}

} // namespace

TCloudPhoneEdit::TCloudPhoneEdit(const QString &layout, QWidget *parent) : QLineEdit(parent), m_layout(layout)
{
    setInputMask(phoneMask(layout));
}

QString TCloudPhoneEdit::phone() const
{
    // text() would drop the blanks and shift the digits, whereas displayText() keeps every
    // position.
    QString text = displayText();
    for (qsizetype i = 0; i < text.size() && i < m_layout.size(); ++i)
        if (m_layout[i] == Place && !text[i].isDigit())
            text[i] = u' ';
    return text;
}

void TCloudPhoneEdit::setPhone(const QString &phone)
{
    QString text = m_layout;
    if (fitsLayout(phone, m_layout)) {
        text = phone;
    } else {
        QString digits;
        for (const QChar c : phone)
            if (c.isDigit())
                digits += c;
        // A fixed country code is not a digit of the number.
        if (!m_layout.startsWith(QLatin1String("+#")) && m_layout.size() > 1 && digits.startsWith(m_layout[1]) &&
            digits.size() > m_layout.count(Place))
            digits.remove(0, 1);
        // For "+7(###)###-####" the digits 79123456789 have lost their leading 7 by now, and the
        // other ten fill the ten places. Missing digits leave blanks; surplus ones are dropped.
        qsizetype next = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == Place)
                text[i] = next < digits.size() ? digits[next++] : u' ';
    }
    // Blanks as the mask's blank character keep every digit in its place.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (m_layout[i] == Place && text[i] == u' ')
            text[i] = Blank;
    setText(text);
}
