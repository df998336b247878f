#pragma once

// "Ввод размера": the new value of the dimension the user pressed.

#include "core/forms/MyForm.h"

class QLineEdit;

// The refusal of the text on OK ("Размер не может быть отрицательным",
// "Не правильно введено значение"); empty when it is a size of 0 or more.
QString RazmerRefusal(const QString &text);

class TFrmEnterRazmer : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEnterRazmer(QWidget *parent = nullptr);

    QLineEdit *ERazmer;

    void accept() override;

protected:
    void FormShow() override;
};
