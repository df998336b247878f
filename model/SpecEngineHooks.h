#pragma once

// What the model asks of the specification engine while it recalculates:
// whether a calculation header or system profile fits an object, the first
// fitting one, and the colour a new bar of a material takes. The engine lives
// above the model and fills these at start-up (InstallEngineHooks). While a
// hook is empty nothing fits, no variant is listed and a new bar keeps the
// colour it is given.

#include "model/QXTypesNSTR4.h"

#include <functional>

class QString;
class TCadObject;

struct TSpecEngineHooks
{
    // The joint test stores a corner's bisector length in the joint.
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Soed_Zag &)> IsSoedZagApplicable;
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Zapoln_Zag &)> IsZapolnZagApplicable;
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Pril_Zag &)> IsPrilZagApplicable;
    std::function<bool(TCadObject &, const TQXSpr_Pr_Sys_Profils &)> IsSysProfilApplicable;
    // Id of the first fitting header or profile (0 when none); the text gets
    // one "id=name" line per fitting one.
    std::function<int(TCadObject &, QString &)> GetApplicableVariants;
    std::function<TQXSpr_Color(const TQXSpr_Mat &, const TQXSpr_Color &)> GetMatColor;
};

extern TSpecEngineHooks SpecEngineHooks;
