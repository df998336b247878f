#pragma once

#include <QList>
#include <QString>

// The buffer of specification lines that the reference books copy from one
// header's lines and paste into other headers, with the routines that fill
// it and paste it. The program's books share one from start to exit (the
// book windows the program installs hold it, RefBookWindows.h); it is not
// the system clipboard.
//
// A book with specification lines gives its line list "Копировать" and its
// header list "Вставить" through TSpecRowsActions (SpecRowsActions.h), or
// calls CopySpecRows and PasteSpecRows itself.

class Dataset;
namespace fb {
class Transaction;
}

// One condition of a buffered line.
struct TSysElemSpecParam
{
    int id_param_name = 0;
    int id_param_value = 0;
};

// One buffered line; fields the source book does not have stay 0.
struct TSysElemSpec
{
    int id_mat = 0;
    int id_color = 0;
    int vid_rsh = 0;
    // Kept with its fraction: the lines of most kinds hold fractional
    // quantities.
    double kol = 0;
    int ugol = 0;
    int alp_min = 0;
    int alp_max = 0;
    int id_mat2 = 0;
    int id_color2 = 0;
    int vid_prim = 0;
    int r_min = 0;
    int r_max = 0;
    double razmer = 0;
    double koeff = 0;
    double step = 0;
    QList<TSysElemSpecParam> params;
};

// The buffer: a plain list of lines, with no owner, system or header. It
// starts empty, so that no book offers to paste before something was copied.
using TSysCopyPaste = QList<TSysElemSpec>;

// The books whose lines the buffer serves, by the kind of their conditions
// (SPR_RSH_PARAM_PRIM.VID).
enum class TSpecKind {
    Filling = 1,     // SPR_RSH_ZAPOLN_SPEC of a filling setting (id_soed_zapoln)
    Adjacency = 2,   // SPR_RSH_PRIL_CNT of an adjacency setting (id_pril)
    Joint = 3,       // SPR_RSH_SOED_SPEC of a joint setting (id_soed), numbered by id_oper
    Mounting = 5,    // SPR_RSH_SYS_MONT_SPEC of an installation (id_mont)
    AccessorySet = 6, // AKS_NABOR_CNT of an accessory set (id_nabor), no system
    Profile = 8,     // SPR_SYSPROFILS_SPEC of a profile entry (id_sys_str), numbered by id_oper
};

// The header and line-number columns of the kind's line table, as its
// lists name them (upper case).
QString SpecHeaderColumn(TSpecKind kind);
QString SpecLineColumn(TSpecKind kind);

// The lines `lines` (line numbers) of the header `idZag` of system `idSys`
// (ignored for accessory sets), each with its conditions in their order,
// replace the buffer's contents. Lines that no longer exist are skipped.
// Reads only.
void CopySpecRows(TSysCopyPaste &buffer, TSpecKind kind, fb::Transaction &transaction, int idSys, int idZag,
                  const QList<int> &lines);
// Copies of the buffered lines with their conditions go under every header
// of `headers` of system `idSys`, numbered after each header's largest line
// number, their conditions numbered 0, 1, 2, ...; fields a kind lacks are
// not written. One unit of work: every line of every header, or (on an
// error, which is thrown) nothing; a header that another workstation
// deleted meanwhile throws TBookConflict (gone).
void PasteSpecRows(const TSysCopyPaste &buffer, TSpecKind kind, fb::Transaction &transaction, int idSys,
                   const QList<int> &headers);

// The integer values of the column in every selected row of the list, in
// the order in which the list has its rows selected; the value of the
// current row, -1 when there is none.
int CollectSelectedIds(const QString &column, Dataset &view, QList<int> &ids);

// The same, from a book's lists: copy the rows selected in `lines` (the
// lines of one header) under the system and header of its current row;
// paste into the headers selected in `headers`, under the system of its
// current row. Copying with no row selected empties the buffer; pasting an
// empty buffer or into an empty list does nothing.
void CopySpecRows(TSysCopyPaste &buffer, TSpecKind kind, Dataset &lines, fb::Transaction &transaction);
void PasteSpecRows(const TSysCopyPaste &buffer, TSpecKind kind, Dataset &headers, fb::Transaction &transaction);
