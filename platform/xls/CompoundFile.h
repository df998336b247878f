#pragma once

#include <QByteArray>
#include <QString>

// The compound file that Excel 97-2003 and other legacy Office documents live
// in: a small file system of 512-byte sectors with one directory. We write
// only what a workbook needs, one stream below the root.
namespace cfb {

// A version 3 compound file holding the one stream `name` (at most 31
// characters) with `data`. A stream shorter than the mini-stream cutoff
// (4096 bytes) is padded with zeros up to it, so that it lives in ordinary
// sectors as every reader expects of a workbook stream.
QByteArray SingleStreamFile(const QString &name, QByteArray data);

} // namespace cfb
