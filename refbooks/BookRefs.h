#pragma once

// The rows of other books that a book's rows name by their columns, as the
// book's references (TRefBook::Refs): a row is not stored naming a
// material, colour, kit, parameter or value another workstation deleted
// meanwhile.

#include "core/forms/RefBook.h"

#include <QList>
#include <QString>
#include <QStringList>

// The parameter a row names by `nameField` and each of its values named by
// `valueFields`.
QList<TRefBook::Ref> ParamRefs(const QString &nameField, const QStringList &valueFields);

// The rows named by those of `columns` whose names say what they name:
// ID_MAT, PRIM_ID_MAT and ID_MAT_PROF a material, ID_COLOR and
// PRIM_ID_COLOR a colour (a special colour code names none), ID_PARAM_NAME
// with ID_PARAM_VALUE a parameter and its value. Other columns name nothing.
QList<TRefBook::Ref> NamedBookRows(const QStringList &columns);

// A kit named by `field`.
TRefBook::Ref KitRef(const QString &field);
