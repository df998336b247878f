#pragma once

// A bar reached through its joints: the cast from a joint's object and the
// end points, shared by the bar, joint and contour calculations.

#include "model/QXElem.h"
#include "model/QXSoed.h"

namespace elemends {

inline TQXElem *AsElem(TCadObject *object)
{
    return object && object->vid == TCadObject::VidElem ? static_cast<TQXElem *>(object) : nullptr;
}

inline bool HasEnds(const TQXElem *e)
{
    return e && e->soed1 && e->soed2;
}

inline TCadPoint Start(const TQXElem *e)
{
    return e->soed1->Point();
}

inline TCadPoint End(const TQXElem *e)
{
    return e->soed2->Point();
}

} // namespace elemends
