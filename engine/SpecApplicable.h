#pragma once

// Which calculation headers and system profiles of a profile system fit a
// joint, an element-filling joint, a contour-to-contour joint, a bar or a
// glazing-bar joint, and the list of those that fit.

#include "model/QXTypesNSTR4.h"

#include <QString>

class TCadObject;

// Some content line has the material and the colour (a line colour of 0
// fits any); a line of the right material in another colour does not end
// the search.
bool SoedZagHasMat(const TQXSpr_Mat &mat, const TQXSpr_Color &color,
                   const QList<TQXSpr_Rsh_Soed_Cnt> &lines);

// For a joint or a glazing-bar joint. A welded-corner test stores the
// corner's bisector length in the joint's len.
bool IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag);
// For an element-filling joint.
bool IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag);
// For a contour-to-contour joint.
bool IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag);
// For a bar.
bool IsSysProfilApplicable(TCadObject &object, const TQXSpr_Pr_Sys_Profils &profil);

// The id of the first fitting header or profile of the object's system, 0
// when none fits; text gets one "id=name" line, ended by CR LF, per fitting
// one in the system's order. Joint headers must also be active. For a
// contour-to-contour joint the place of the last fitting adjacency header is
// kept in the joint's pril_idx.
int GetApplicableVariants(TCadObject &object, QString &text);
