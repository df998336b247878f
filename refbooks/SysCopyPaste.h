#pragma once

#include <QList>

// The program-wide buffer of specification lines that the reference books
// copy from one header's lines and paste into other headers. It lives in
// memory from start to exit; it is not the system clipboard.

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

// The buffer: a plain list of lines, with no owner, system or header.
using TSysCopyPaste = QList<TSysElemSpec>;

// The one buffer of the program. It starts empty, so that no book offers to
// paste before something was copied.
TSysCopyPaste &SpecRowsClipboard();
