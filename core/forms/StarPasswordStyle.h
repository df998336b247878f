#pragma once

#include <QProxyStyle>

class QLineEdit;

// The application's style with one change: password boxes mask with "*"
// instead of the style's own bullet.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Makes `edit` a password box that shows stars; the style lives as long as the box.
    static void Apply(QLineEdit *edit);
};
