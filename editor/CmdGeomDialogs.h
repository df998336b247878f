#pragma once

// The dialogs the geometry commands of the editor ask: the offset of a drag,
// the impost lines, the two points of a dividing line and the new value of a
// dimension, and the fittings dialog a new sash opens with. The window
// answers them with its modal dialogs (CmdGeomWire.cpp); tests answer them
// with scripted values.

#include "model/QXTypesNSTR4.h"

#include <QList>
#include <QString>

class TEditorCtl;

// What the move dialog "Смещение" shows after a drag: the moved point's
// distances from the product's left, right, lower and upper edge and the
// shifts along x and y, as numbers and as the texts of its six edits. An
// edit whose text is "0" stays disabled.
struct TMoveDlgData
{
    double gl = 0;
    double gr = 0;
    double gb = 0;
    double gt = 0;
    double dx = 0;
    double dy = 0;
    QString ex = QStringLiteral("0");
    QString ey = QStringLiteral("0");
    QString egl = QStringLiteral("0");
    QString egr = QStringLiteral("0");
    QString egb = QStringLiteral("0");
    QString egt = QStringLiteral("0");
};

// One impost line from (x1, y1) to (x2, y2).
struct TImpostLine
{
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;

    bool operator==(const TImpostLine &) const = default;
};

// What the impost command hands the dialog "Вставка импостов".
struct TImpostDlgInput
{
    bool is_vert = false;
    // Geometric extent and light-opening extent of the selected fillings.
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    double light_x_min = 0, light_x_max = 0, light_y_min = 0, light_y_max = 0;
    TQXSpr_Sys sys;
    TQXSpr_Color color;
    int id_mat = 0;   // preselected material
    int id_color = 0; // preselected colour
    QString x1, x2, y1, y2; // the inclined impost's points
    double default_value = 0;
};

// What the dialog hands back on OK.
struct TImpostDlgResult
{
    QList<TImpostLine> lines;
    int id_mat = 0;
    int id_color = 0;
};

class TCmdGeomDialogs
{
public:
    virtual ~TCmdGeomDialogs() = default;
    // "Смещение": true on OK with the two shifts read from its edits.
    virtual bool Move(const TMoveDlgData &data, double &dx, double &dy) = 0;
    // "Вставка импостов": true on OK with the lines and the chosen ids.
    virtual bool Imposts(const TImpostDlgInput &input, TImpostDlgResult &result) = 0;
    // "Координаты", its edits preset to the numbers: true on OK with them
    // read back.
    virtual bool Koord(double &x1, double &y1, double &x2, double &y2) = 0;
    // "Ввод размера", preset to the text: true on OK with the text typed.
    virtual bool Razmer(QString &text) = 0;
    // The fittings dialog for the selected filling's sash.
    virtual void PropFurn(TEditorCtl &ctl) = 0;
};
