#pragma once

// "Вставка элемента раскладки": the number of bars of a star, its centre and
// the sector the bars fan over.

#include "core/forms/MyForm.h"
#include "editor/RsklState.h"

class QDoubleSpinBox;
class QSpinBox;

class TFrmRsklStar : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmRsklStar(QWidget *parent = nullptr);

    // The controls from the values, and back.
    void SetValues(const TRsklStarValues &v);
    TRsklStarValues Values() const;

    QSpinBox *ECnt;
    QDoubleSpinBox *EX;
    QDoubleSpinBox *EY;
    QSpinBox *EAlpMin;
    QSpinBox *EAlpMax;
};
