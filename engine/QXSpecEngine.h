#pragma once

// The program's specification engine behind the model's interface: its
// applicability tests, variant list and colour choice, and the dispatch of
// an object's own rows.

#include "model/SpecEngine.h"

class TQXSpecEngine final : public TSpecEngine
{
public:
    double CalcCadObjectSpec(TCadObject &object) override;
    bool IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag) override;
    bool IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag) override;
    bool IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag) override;
    bool IsSysProfilApplicable(TCadObject &object, const TQXSpr_Pr_Sys_Profils &profil) override;
    int GetApplicableVariants(TCadObject &object, QString &text) override;
    TQXSpr_Color GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color) override;
};
