#pragma once

// "Координаты": the two end points of a dividing line, in millimetres of the
// product's coordinates.

#include "core/forms/MyForm.h"

class QLineEdit;

class TFrmGetKoord : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmGetKoord(QWidget *parent = nullptr);

    QLineEdit *EX1;
    QLineEdit *EY1;
    QLineEdit *EX2;
    QLineEdit *EY2;

    // The edits preset as whole numbers.
    void SetPoints(double x1, double y1, double x2, double y2);
    // The four numbers; false when one of the texts is no number.
    bool Points(double &x1, double &y1, double &x2, double &y2) const;

    // A text that is no number keeps the dialog open with
    // "Не правильно введено значение".
    void accept() override;
};
