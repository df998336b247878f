#pragma once

// "Смещение": after a drag the user confirms or types the exact offset,
// either as a shift along x and y or as the moved point's distance from an
// edge of the product's overall size.

#include "core/forms/MyForm.h"
#include "editor/CmdGeomDialogs.h"

class QLineEdit;

// Which distance edit was typed into.
enum class TMoveGauge { Left, Right, Bottom, Top };

// The shift that a distance typed into one of the gauge edits gives, as the
// text of Ex (left, right) or Ey (bottom, top); false, with the shift left
// as it is, when the text is no number.
bool MoveGaugeShift(const TMoveDlgData &data, TMoveGauge gauge, const QString &text, QString &shift);
// The two shifts of OK; false after "Не правильно заданы значения!" when one
// of them is no number.
bool MoveShifts(const QString &ex, const QString &ey, double &dx, double &dy);

class TFrmEMove : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEMove(QWidget *parent = nullptr);

    QLineEdit *Ex;
    QLineEdit *Ey;
    QLineEdit *EGL;
    QLineEdit *EGR;
    QLineEdit *EGB;
    QLineEdit *EGT;

    // Fills the edits and the numbers; an edit whose text is "0" is disabled.
    void SetData(const TMoveDlgData &data);
    // The shifts after OK.
    double dx = 0;
    double dy = 0;

    void accept() override;

protected:
    void FormShow() override;

private:
    void GaugeChanged(TMoveGauge gauge, const QString &text);

    TMoveDlgData m_data;
};
