#pragma once

#include <QLineEdit>

// A telephone editor with a fixed layout, such as "+#(###)###-####" ('#' a
// digit place, anything else fixed). Its phone is the layout with each
// place a digit or a blank: "+7(912)345-6789", "+7(   )   -    ". Any digit
// place may stay blank: a half-typed number is kept as typed.
class TCloudPhoneEdit : public QLineEdit
{
    Q_OBJECT

public:
    // The layout of the cloud logins, and that of the rules, whose country
    // code is fixed.
    static constexpr const char *AnyCountry = "+#(###)###-####";
    static constexpr const char *Russia = "+7(###)###-####";

    explicit TCloudPhoneEdit(const QString &layout, QWidget *parent = nullptr);

    QString phone() const;
    // A text in the layout takes its places; any other text gives its
    // digits to the places in turn.
    void setPhone(const QString &phone);

private:
    QString m_layout;
};
