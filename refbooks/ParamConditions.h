#pragma once

// Parameter conditions of specification lines (SPR_RSH_PARAM_PRIM): a line
// applies only when every one of its conditions "parameter = value" holds
// for the construction. A condition belongs to an owner line named by its
// kind (VID), system (0 for accessory sets and nets), header and line
// number.

#include "core/forms/RefBook.h"

#include <QString>

class QWidget;
class TBookPane;
namespace fb {
class Transaction;
}

// Owner kinds of conditions.
enum class TConditionKind {
    FillingLine = 1,
    AdjacencyLine = 2,
    JointLine = 3,
    InsertLine = 4,
    MountingLine = 5, // line 0: the installation header itself
    AccessorySetLine = 6,
    NetLine = 7,
    ProfileLine = 8,
};

// Deletes the conditions of one line (`idObjCnt`), or with `idObjCnt` 0 of
// every line of the header; nothing of other kinds, systems or headers. It
// does not commit: the caller deletes its line or header in the same unit
// of work.
void DeleteParamConditions(fb::Transaction &transaction, int idSys, TConditionKind vid, int idObjCnt, int idObjZag);

// The list of the conditions of the current row of a book's line list, with
// the parameter's name and the value's text (PARAM_NAME, PARAM_VALUE). The
// owner comes from the line list's fields: `sysField` (empty: system 0),
// `zagField` and `cntField`, which are also the columns of the lines' table
// `linesTable`: a new condition is stored only while its line is there. A
// new condition is numbered one above the line's largest; a condition is
// chosen in the parameter picker, which needs a parameter and one of its
// values.
//
//   Prim = new TParamConditions(Data, TConditionKind::NetLine, Cnt->List, "spr_mosk_cnt", {}, "ID_MOSK",
//                               "ID_MOSK_STR", this);
//   PrimPane = Prim->NewPane("Prim", this);
class TParamConditions : public TRefBook
{
    Q_OBJECT

public:
    TParamConditions(TFrmData &data, TConditionKind vid, Dataset &lines, const QString &linesTable,
                     const QString &sysField, const QString &zagField, const QString &cntField,
                     QObject *parent = nullptr);

    // The conditions' pane ("Параметр", "Значение"), adding and changing
    // through the picker; adding needs a current line.
    TBookPane *NewPane(const QString &prefix, QWidget *parent);

private:
    Dataset &m_lines;
};
