/*
 * Masks password boxes with an asterisk by answering one style hint itself; other hints go on to
 * the proxied style.
 */
#include "core/forms/StarPasswordStyle.h"

#include <QLineEdit>

int StarPasswordStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                 QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void StarPasswordStyle::Apply(QLineEdit *edit)
{
    auto *style = new StarPasswordStyle;
    // QWidget::setStyle takes no ownership, so the parent frees the style.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
