#pragma once

// What the object commands (deleting, splitting, sliding units, level split,
// accessories and nets) ask the user in a dialog. The window answers with the
// real dialogs; tests answer with scripted values. Each call is one modal
// dialog: false for Cancel, true with the values read back after OK.

#include <QList>
#include <QString>
#include <QStringList>

class TQXIzd;
struct TQXSpr_Sys;

// "Вставка раздвижки": the fittings pair and the sash grid. grid[row][column]:
// row 0 the sash numbers, row 1 the plane numbers, rows 2 onward one fittings
// parameter each; column 0 the row names, column i sash i.
struct TRazdvAnswer
{
    int id_furn = 0;
    int id_furn_var = 0;
    int n = 0; // number of sashes
    QList<QStringList> grid;
};

// "Выбор аксессуара".
struct TSelectAksAnswer
{
    int id_nabor = 0;
    int id_color = 0;
    double w_mat_x = 0;
    QStringList params; // lines name=value
    bool chk_stor = false; // true: "Снаружи"
    double el1 = 0;
    double el2 = 0;
};

class TObjectCmdDialogs
{
public:
    virtual ~TObjectCmdDialogs() = default;
    // "Координаты": the four values are put in and read back.
    virtual bool GetKoord(double &x1, double &y1, double &x2, double &y2) = 0;
    virtual bool InsertRazdv(const TQXSpr_Sys &sys, TRazdvAnswer &answer) = 0;
    virtual bool SelectAks(const TQXIzd &izd, TSelectAksAnswer &answer) = 0;
    // "Выбор москитной сетки": the sash's net and a copy of its parameters
    // are put in and read back.
    virtual bool SelectMosk(const TQXIzd &izd, int &id_mosk, QStringList &params) = 0;
};
