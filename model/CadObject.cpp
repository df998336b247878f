#include "model/CadObject.h"

#include "model/QXIzd.h"
#include "model/SpecEngine.h"

TSpecEngine *TCadObject::Engine() const
{
    return izd ? izd->engine : nullptr;
}

void TCadObject::CalcSpec()
{
    if (TSpecEngine *engine = Engine())
        engine->CalcCadObjectSpec(*this);
    else
        spec_detals.clear();
}
