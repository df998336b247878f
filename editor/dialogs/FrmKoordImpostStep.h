#pragma once

// "Вставка импостов": the straight impost lines to put into the selected
// fillings, given as one impost at a coordinate, one inclined impost through
// two points or by an angle, or several parallel imposts placed evenly or
// with a step. The dialog does no model work: it hands back the lines with
// the chosen impost material and colour.

#include "core/forms/MyForm.h"
#include "editor/CmdGeomDialogs.h"

#include <QList>
#include <QPair>
#include <QString>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

struct TImpostExtent
{
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// Placement rules of the several-imposts page (RadioGroupType).
enum TImpostPlacement : int { PlaceEvenly = 0, PlaceFromLow = 1, PlaceFromHigh = 2, PlaceFromMiddle = 3 };

struct TImpostSeveral
{
    bool is_vert = false;
    double left = 0;  // offset from the low end of the axis
    double right = 0; // from the high end
    int count = 1;    // 0: as many as fit
    double step = 0;
    int placement = PlaceEvenly;
};

// The distinct profile materials of the system, in the order of its profile
// list: id and "(" article ") " name.
QList<QPair<int, QString>> SysProfilMats(const TQXSpr_Sys &sys);
// The colours the system allows for the material: an entry with colour 0
// allows every priced colour of its material. Each colour once: id and name.
QList<QPair<int, QString>> SysProfilColors(const TQXSpr_Sys &sys, int id_mat);

// One straight impost across the whole extent: vertical at x = coord, or
// horizontal at y = coord.
TImpostLine StraightImpost(bool vertical, double coord, const TImpostExtent &extent);
// The imposts of the several-imposts page across the whole extent.
QList<TImpostLine> SeveralImposts(const TImpostSeveral &page, const TImpostExtent &extent);
// Whether the imposts of the page fit into the usable span of the extent.
bool SeveralImpostsFit(const TImpostSeveral &page, const TImpostExtent &extent);
// The acute angle of the line from point 1 to point 2 with the horizontal.
double ImpostAngle(double x1, double y1, double x2, double y2);
// Pivots of a rotation (cxRadioGroupALP).
enum TImpostPivot : int { PivotFirst = 0, PivotMiddle = 1, PivotSecond = 2 };
// Turns the line counter-clockwise by delta degrees about the pivot.
void RotateImpost(int pivot, double delta, double &x1, double &y1, double &x2, double &y2);

// The refusal of OK: "Выберите материал", "Выберите цвет!", on the
// several-imposts page "Подправьте пожалуйста поля текст возле которых
// выделен красным" while the page shows a red warning and "Бесконечное
// количество импостов нельзя распределить равномерно, выберите пожалуйста
// тип установки" for count 0 placed evenly; empty when OK may close.
QString ImpostRefusal(int id_mat, int id_color, int page, bool page_warning, const TImpostSeveral &several);

class TFrmKoordImpostStep : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmKoordImpostStep(QWidget *parent = nullptr);

    // The command's input; shows the first page with its defaults.
    void SetInput(const TImpostDlgInput &input);
    // After OK: the lines, the material and the colour.
    TImpostDlgResult Result() const { return m_result; }
    // The lines of the page that is active (ARshKoord), without the checks.
    QList<TImpostLine> BuildLines() const;
    // Whether a label of the several-imposts page is red.
    bool PageWarning() const;

    QComboBox *CmbMat;
    QComboBox *CmbColor;
    QPushButton *Button1;
    QTabWidget *Pages;
    QButtonGroup *cxRadioGroupVert;
    QDoubleSpinBox *cxCalcDefaultEdit;
    QLineEdit *cxCalcX1;
    QLineEdit *cxCalcY1;
    QLineEdit *cxCalcX2;
    QLineEdit *cxCalcY2;
    QDoubleSpinBox *cxSpinEditALP;
    QButtonGroup *cxRadioGroupALP;
    QDoubleSpinBox *cxCalcLeft;
    QDoubleSpinBox *cxCalcRigth;
    QSpinBox *SpinEditCNT;
    QSpinBox *SpinEditStep;
    QButtonGroup *RadioGroupGab;
    QButtonGroup *RadioGroupType;
    QLabel *Label1;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    QLabel *Label12;
    QPushButton *BitBtnOk;
    QPushButton *BitBtnCancel;

    void accept() override;

protected:
    void FormShow() override;

private:
    // The constructor's steps.
    QLayout *materialRow();
    void addStraightPage();
    void addInclinedPage();
    void addSeveralPage();
    void connectInputs();
    TImpostSeveral Several() const;
    void FillColors();
    void MarkMaterial();
    void ShowWarnings();
    void PointsChanged(QLineEdit *edit);
    void AngleChanged(double angle);
    void OrientationChanged();

    TImpostDlgInput m_input;
    TImpostExtent m_extent;
    TImpostDlgResult m_result;
    double m_angle = 0;
    double m_points[4] = {}; // last accepted x1, y1, x2, y2
};
