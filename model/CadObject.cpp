#include "model/CadObject.h"

std::function<double(TCadObject &)> SpecHook;

void TCadObject::CalcSpec()
{
    spec_detals.clear();
    if (SpecHook)
        SpecHook(*this);
}
