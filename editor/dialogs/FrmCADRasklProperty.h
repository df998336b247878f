#pragma once

// "Раскладка": the glazing-bar system of a layout, the materials and colours
// of its vertical and horizontal bars, how the bars cross, and either the
// number of cells or the spacing of the bars. The lists and the OK test are
// plain functions over the reference cache; the window shows them.

#include "core/forms/MyForm.h"
#include "model/QXRsklLayout.h"
#include "model/QXTypesNSTR4.h"

#include <QList>
#include <QString>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;

// One item of a choice list: its text and value.
struct TRsklItem
{
    QString text;
    int value = 0;
    bool operator==(const TRsklItem &) const = default;
};

// "Без раскладки" (0), then every glazing-bar system of the cache that is
// not hidden and needs no thicker spacer frame than the one given.
QList<TRsklItem> RsklSystemItems(int frame_thickness);
// The system's profile materials, each once, in the system's order.
QList<TRsklItem> RsklMaterialItems(const TQXSpr_Sys &sys);
// The priced colours of the material that one of the system's profiles of
// that material allows, each once; selected: the index of the system's
// colour, else 0 (-1 for an empty list).
QList<TRsklItem> RsklColorItems(const TQXSpr_Sys &sys, int id_mat, int &selected);
// How the bars may cross: "Крестовая" with a cross joint setting,
// "Вертикальная" and "Горизонтальная" with a through joint setting.
QList<TRsklItem> RsklJointKindItems(const TQXSpr_Sys &sys);
// The fewest cells across and upwards a crossing kind needs.
void RsklCellMinima(int vid_soed, int &min_hor, int &min_vert);

// What OK is refused with, empty when the values may be taken: no system,
// a material or colour missing, or (while the geometry is asked) neither
// every cell count at its minimum nor both spacings given.
QString RsklPropertyRefusal(const TRsklLayoutParams &params, bool geometry);

class TFrmCADRasklProperty : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmCADRasklProperty(QWidget *parent = nullptr);

    // The thinnest spacer frame of the fillings; set before showing.
    int frame_thickness = 0;
    // The system last chosen, while the dialog is used.
    TQXSpr_Sys FSys;

    // The star and line tools ask only for the system and the materials.
    void DisableGeometry();
    // What the controls hold.
    TRsklLayoutParams Values() const;

    // Handlers.
    bool FormCloseQuery();
    void cmbSprRasklPropertiesChange();
    void cmbVidSoedPropertiesChange();
    void ARefreshColorExecute();
    void Cnt_HorEditing();
    void Cnt_VertEditing();
    void Step_VertEditing();
    void Step_gorEditing();

    QLabel *PnlInfo;
    QComboBox *cmbSprRaskl;
    QComboBox *CmbElemVertMat;
    QComboBox *CmbElemVertColor;
    QComboBox *CmbElemHorMat;
    QComboBox *CmbElemHorColor;
    QGroupBox *GrpProperty;
    QComboBox *cmbVidSoed;
    QSpinBox *Cnt_Hor;
    QSpinBox *Cnt_Vert;
    QSpinBox *Step_Vert;
    QSpinBox *Step_gor;
    QAction *ARefreshColor;

protected:
    void FormShow() override;
    void done(int result) override;

private:
    void countEdited(QSpinBox *count);
    bool m_geometry = true;
};
