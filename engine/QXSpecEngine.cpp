/*
 * Puts the engine's free functions behind the model's TSpecEngine interface. Each method passes
 * its arguments on and returns the result unchanged, keeping no state. The leading `::` is
 * essential: the methods share the functions' names, so an unqualified call would find the method
 * itself and recurse without end.
 */
#include "engine/QXSpecEngine.h"

#include "engine/SpecApplicable.h"
#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

double TQXSpecEngine::CalcCadObjectSpec(TCadObject &object)
{
    return ::CalcCadObjectSpec(object);
}

bool TQXSpecEngine::IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag)
{
    return ::IsSoedZagApplicable(object, zag);
}

bool TQXSpecEngine::IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag)
{
    return ::IsZapolnZagApplicable(object, zag);
}

bool TQXSpecEngine::IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag)
{
    return ::IsPrilZagApplicable(object, zag);
}

bool TQXSpecEngine::IsSysProfilApplicable(TCadObject &object, const TQXSpr_Pr_Sys_Profils &profil)
{
    return ::IsSysProfilApplicable(object, profil);
}

int TQXSpecEngine::GetApplicableVariants(TCadObject &object, QString &text)
{
    return ::GetApplicableVariants(object, text);
}

TQXSpr_Color TQXSpecEngine::GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    return ::GetMatColor(mat, color);
}
