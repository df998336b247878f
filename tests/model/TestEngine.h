#pragma once

// A stand-in for the specification engine, for a test to hand the products
// it makes. Each answer is a function a test
// may set; one left unset answers as a product without an engine would: no
// rows, nothing fits, a new bar keeps the colour it asks for.

#include "model/CadObject.h"
#include "model/SpecEngine.h"

#include <QString>

#include <functional>

class TestEngine : public TSpecEngine
{
public:
    std::function<double(TCadObject &)> calc;
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Soed_Zag &)> soed_zag;
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Zapoln_Zag &)> zapoln_zag;
    std::function<bool(TCadObject &, const TQXSpr_Rsh_Pril_Zag &)> pril_zag;
    std::function<bool(TCadObject &, const TQXSpr_Pr_Sys_Profils &)> sys_profil;
    std::function<int(TCadObject &, QString &)> variants;
    std::function<TQXSpr_Color(const TQXSpr_Mat &, const TQXSpr_Color &)> mat_color;

    double CalcCadObjectSpec(TCadObject &object) override
    {
        object.spec_detals.clear();
        return calc ? calc(object) : 0;
    }
    bool IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag) override
    {
        return soed_zag && soed_zag(object, zag);
    }
    bool IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag) override
    {
        return zapoln_zag && zapoln_zag(object, zag);
    }
    bool IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag) override
    {
        return pril_zag && pril_zag(object, zag);
    }
    bool IsSysProfilApplicable(TCadObject &object, const TQXSpr_Pr_Sys_Profils &profil) override
    {
        return sys_profil && sys_profil(object, profil);
    }
    int GetApplicableVariants(TCadObject &object, QString &text) override
    {
        return variants ? variants(object, text) : 0;
    }
    TQXSpr_Color GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color) override
    {
        return mat_color ? mat_color(mat, color) : color;
    }
};
