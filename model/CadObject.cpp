#include "model/CadObject.h"

#include "model/QXIzd.h"
#include "model/SpecEngine.h"

TSpecEngine *TCadObject::Engine() const
{
    // A product made before the program installed its engine calculates with
    // the program's, not to no rows.
    if (izd && izd->engine)
        return izd->engine;
    return izd ? InstalledSpecEngine() : nullptr;
}

void TCadObject::CalcSpec()
{
    spec_detals.clear();
    if (TSpecEngine *engine = Engine())
        engine->CalcCadObjectSpec(*this);
}
