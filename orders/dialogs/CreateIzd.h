#pragma once

// The new-product wizard without its widgets: the tree of profile systems,
// the defaults it remembers in the registry and for the session, the lists
// of a chosen system, the net parameters and the checks of its OK.

#include "platform/grid/ComboItems.h"
#include "platform/grid/ParamGrid.h"

#include <QList>
#include <QString>

namespace fb {
class Transaction;
}

// A node of the system tree: the root (kind 0, id 0), a group (kind 0, group
// flag 1) or a system (kind 1).
struct TSysTreeNode
{
    QString name;
    int id = 0;
    int kind = 0;
    int isGroup = 0;
    QList<TSysTreeNode> children;
};

struct TSysTree
{
    // The root "Профильные системы", then groups whose upper group has no
    // node, each sorted by name at every level.
    QList<TSysTreeNode> topLevel;
    // The first system met while building (0 when there is none).
    int fallbackSys = 0;
};

// Groups that hold a visible system (not hidden, kind 0) themselves or in a
// subgroup at most ten levels down, each with its visible systems; visible
// systems without a group under the root.
TSysTree BuildSysTree(fb::Transaction &transaction);
// Whether the id is a system of the tree.
bool SysTreeHasSystem(const TSysTree &tree, int idSys);

// What the wizard keeps in the registry key Default_New_Izd.
struct TNewIzdDefaults
{
    int id_sys = 0;
    int id_mat_rama[4] = {};
    int id_mat_stv[4] = {};
    int id_mat_imp = 0;
    int id_zapoln = 0;
    int id_color = 0;
    QString width = QStringLiteral("1000");
    QString height = QStringLiteral("1000");
};

// Reads the key in its order (id_sys, the frame, sash and impost materials,
// id_zapoln, Width, Height, id_color); a missing value ends the reading and
// the system becomes the fallback. A missing key keeps the defaults and the
// fallback system.
TNewIzdDefaults ReadNewIzdDefaults(int fallbackSys);
// Writes every value and the window's place and size.
// False when the settings file did not take them.
bool WriteNewIzdDefaults(const TNewIzdDefaults &defaults, int width, int height, const QRect &form);

// A profile system's row as the wizard takes it over.
struct TNewIzdSys
{
    bool found = false;
    QString name;
    int id_mat_rama[4] = {};
    int id_mat_stv[4] = {};
    int id_mat_imp = 0;
    int id_zapoln = 0;
    int id_color = 0;
    int id_color_group = 0;
};
TNewIzdSys ReadNewIzdSys(fb::Transaction &transaction, int idSys);

// The system's inserts (by order and name) and mounting variants (by idx
// and name), each after its "none" item of value 0.
ComboItems SysVstItems(fb::Transaction &transaction, int idSys);
ComboItems SysMontItems(fb::Transaction &transaction, int idSys);
// The parameters of the system's inserts and of its own conditions, with
// the system's values (empty where it has none).
QList<ParamRow> SysParamRows(fb::Transaction &transaction, int idSys);
// The filling types whose thickness the system takes, by name.
ComboItems SysZapolnItems(fb::Transaction &transaction, int idSys);
// The colours of the colour group, by name.
ComboItems ColorGroupItems(fb::Transaction &transaction, int idColorGroup);
// A net's parameters, each with the first value the net gives it.
QList<ParamRow> MoskParamRows(fb::Transaction &transaction, int idMosk);

// The last new construction of the session: written by the wizard on OK
// of its first page, offered again in the same order with the same system.
struct TLastNewIzd
{
    int idDoc = 0;
    int idSys = 0;
    QList<ParamRow> params;
    int idZapoln = 0;
    int idColor = 0;
    int idVst = 0;
    int idMont = 0;
};

// What the wizard's OK is checked on.
struct TNewIzdInput
{
    int page = 0;
    QString width, height, kol;
    // Page 0.
    int idZapoln = 0; // 0: none chosen
    int idVst = 0;
    int idMont = 0;
    bool sysHasVst = false;
    bool sysHasMont = false;
    QList<ParamRow> params;
    // Page 3: whether a filling type is chosen, and its limits.
    bool zapolnChosen = false;
    int zapolnMin = 0;
    int zapolnMax = 0;
};
// The sizes and count as integers; false for text that is none.
bool NewIzdSizes(const TNewIzdInput &input, int &w, int &h, int &kol);
// The checks in their order, each refusal with its message; true to close.
// A refusal for a parameter without a value names it and gives its row in
// emptyParam (-1 otherwise), for the cursor.
bool CheckNewIzdInput(const TNewIzdInput &input, int &emptyParam);
