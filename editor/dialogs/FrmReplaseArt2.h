#pragma once

// The article replacement dialog: one profile material (in one colour or in
// any) of the product's bars is replaced by another material and colour in
// a single step. The lists and the change to the product are functions of
// their own; the window shows them and collects the choice.

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"

class QComboBox;
class QPushButton;
class TQXIzd;

// The materials of the product's bars, once each in order of first
// occurrence: "(article) name", value id_mat.
ComboItems ReplaceSrcMatItems(const TQXIzd &izd);
// "Любой" (0), then the colours of the material.
ComboItems ReplaceSrcColorItems(int id_mat);
// The profile materials of the product's system, once each.
ComboItems ReplaceDestMatItems(const TQXIzd &izd);
// The colours of the material.
ComboItems ReplaceDestColorItems(int id_mat);
// Every bar of the source material (and colour, unless 0) takes the
// destination material and colour; the number of bars changed.
int ReplaceArt(TQXIzd &izd, int src_mat, int src_color, int dest_mat, int dest_color);

class TFrmReplaseArt2 : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmReplaseArt2(const TQXIzd &izd, QWidget *parent = nullptr);

    QComboBox *cmbSrcMat;
    QComboBox *cmbSrcColor;
    QComboBox *cmbDestMat;
    QComboBox *cmbDestColor;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;

    // The OK check: all four chosen, else "Заполните материалы и цвета".
    bool CloseQueryOk();

protected:
    void done(int result) override;

private:
    void cmbSrcMatPropertiesChange();
    void cmbDestMatPropertiesChange();
};
