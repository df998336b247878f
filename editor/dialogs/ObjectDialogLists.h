#pragma once

// What the accessory selection, sliding insert and net selection dialogs
// offer and check, without their windows: the lists they read from the
// database and the reference cache, the parameter rows they build, their
// checks on OK and the values they hand back. The windows show these and
// call them; tests call them directly.

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}
class TQXIzd;
struct TQXAks_Nabor_Zag;
struct TQXSpr_Sys;

// One parameter row of a dialog's grid.
struct TDlgParam
{
    QString name;
    QString value;

    bool operator==(const TDlgParam &) const = default;
};

// ---- "Выбор аксессуара" ----

struct TAksGroupRow
{
    int id_group = 0;
    QString name;
    double razmer = 0;
};

struct TIdName
{
    int id = 0;
    QString name;

    bool operator==(const TIdName &) const = default;
};

// Every accessory group by name.
QList<TAksGroupRow> AksGroups(fb::Transaction &transaction);
// The sets of a group by name.
QList<TIdName> AksSets(fb::Transaction &transaction, int id_group);
// The priced colours of a material by name, only the given one unless it is 0.
QList<TIdName> AksColors(fb::Transaction &transaction, int id_mat, int id_color);

// What the dialog shows when a set becomes current.
struct TAksSetDefaults
{
    bool chk_stor = false; // true: "Снаружи"
    double el1 = 0;
    double el2 = 0;
    double w_mat_x = 0;
    int id_color = 0; // 0: none
};
TAksSetDefaults AksSetDefaults(fb::Transaction &transaction, const TQXAks_Nabor_Zag &set, double group_razmer);
// The parameters the set's lines test, each once in order of first use,
// with the value the product's system gives it by default.
QList<TDlgParam> AksParams(const TQXAks_Nabor_Zag &set, const TQXIzd *izd);
// The check on OK: false, after the messages in order, to keep the dialog
// open. With a set chosen and every value given, `lines` gets the
// parameter list.
bool AksCheckOk(bool has_set, const QList<TDlgParam> &params, int id_color, QStringList &lines);

// ---- "Вставка раздвижки" ----

struct TFurnPair
{
    int id_furn = 0;
    int id_var = 0;
    QString text; // type name, " - ", variant name

    bool operator==(const TFurnPair &) const = default;
};
// The system's sliding fittings pairs in the system's order.
QList<TFurnPair> SlidingPairs(const TQXSpr_Sys &sys);
// The sash grid for n sashes: grid[row][column], row 0 "№ створки" and the
// sash numbers, row 1 "№ плоскости" and "1" for each sash, then one row per
// parameter of the pair (its content lines and kits, by name) with the
// system's default value in every sash column.
QList<QStringList> RazdvGrid(fb::Transaction &transaction, const TQXSpr_Sys &sys, int id_furn, int id_var,
                             int n);
// The values the plane row offers.
QStringList RazdvPlaneValues();
// The check on OK: the message, or empty when the dialog may close.
QString RazdvCheckOk(bool has_pair);

// ---- "Выбор москитной сетки" ----

// "Без москитной сетки" (0), then every cached net type.
QList<TIdName> MoskChoices();
// The rows for a net type: each parameter its content lines test, once;
// values from the system's defaults, then the product's parameters, then the
// dialog's list, each overriding the one before. The list is sorted and
// then replaced by the rows' lines.
QList<TDlgParam> MoskRows(int id_mosk, const TQXIzd *izd, QStringList &list);
// The check on OK while the grid is shown: the message, or empty.
QString MoskCheckOk(const QList<TDlgParam> &rows);
// The stored list: for a net, "name=value" per row trimmed, lines of one
// character or less left out, sorted; empty without a net.
QStringList MoskResult(int id_mosk, const QList<TDlgParam> &rows);
