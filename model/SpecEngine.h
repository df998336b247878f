#pragma once

// What the model asks of the specification engine: an object's own rows,
// whether a calculation header or system profile fits an object, the first
// fitting one, and the colour a new bar of a material takes. The engine lives
// above the model and implements this interface. Whoever makes a product
// hands it the engine (the program its own, a test its stand-in) and the
// product's parts reach it through the product. Without an engine an object
// gets no rows, finds nothing fitting and lets a new bar keep the colour it
// asks for.

#include "model/QXTypesNSTR4.h"

class QString;
class TCadObject;

class TSpecEngine
{
public:
    TSpecEngine() = default;
    TSpecEngine(const TSpecEngine &) = delete;
    TSpecEngine &operator=(const TSpecEngine &) = delete;
    virtual ~TSpecEngine() = default;

    // Empties the object's rows and fills them by its kind; the model drops
    // what it returns.
    virtual double CalcCadObjectSpec(TCadObject &object) = 0;
    // The joint test stores a corner's bisector length in the joint.
    virtual bool IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag) = 0;
    virtual bool IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag) = 0;
    virtual bool IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag) = 0;
    virtual bool IsSysProfilApplicable(TCadObject &object,
                                       const TQXSpr_Pr_Sys_Profils &profil) = 0;
    // Id of the first fitting header or profile (0 when none); the text gets
    // one "id=name" line per fitting one.
    virtual int GetApplicableVariants(TCadObject &object, QString &text) = 0;
    virtual TQXSpr_Color GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color) = 0;
};
