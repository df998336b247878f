#pragma once

#include "cloud/Cloud2Client.h"

#include <QList>
#include <QString>

// The exchange scheme of one information base of the company (the
// scheme_xml text of TQXCloud2_DB) and the request-processing rules the
// scheme stands for.

// One listed user of a supplying base.
struct TCloud2SchemeUser
{
    bool is_act = true;
    QString user_name = QStringLiteral("+7(   )   -    ");
    bool is_nstr = true;   // the user gets the settings
    double koeff = 1;      // the user's price coefficient
    bool is_pack = true;   // packages from the user are accepted
    int depno_old = 0;     // only packages from this department; 0 any
    int depno_new = 0;     // department they are filed under; 0 unchanged
    bool operator==(const TCloud2SchemeUser &) const = default;
};

struct TCloud2Scheme
{
    int vid = 0;           // 0 a dealer base, 1 a manufacturer's or supplier's
    QString diler_nstr;    // the company whose settings the base receives
    QString diler_pack;    // the company the base sends its packages to
    bool default_load = false; // settings offered to every user
    double default_koeff = 0;  // coefficient of users not listed
    QList<TCloud2SchemeUser> users;
    bool operator==(const TCloud2Scheme &) const = default;
};

// Reads the scheme; a missing or unreadable value counts as 0 (or empty),
// "." and "," both separate decimals, and a text that is no scheme gives
// the empty one.
TCloud2Scheme ReadCloud2Scheme(const QString &xml);
QString WriteCloud2Scheme(const TCloud2Scheme &scheme);

// A telephone that names nobody: no digit after the country code, as the
// empty mask "+7(   )   -    " or an editor never typed into.
bool IsEmptyCloudPhone(const QString &phone);

// The rules that the scheme of base `idDb` stands for, in their order.
QList<TQXCloud2_Condition> Cloud2SchemeConditions(const TCloud2Scheme &scheme, int idDb);
// Replaces the rules generated for base `idDb` by those of its new scheme;
// the other rules keep their places.
void ReplaceCloud2BaseConditions(QList<TQXCloud2_Condition> &rules, int idDb, const TCloud2Scheme &scheme);
