#pragma once

#include "core/forms/LoginUser.h"

// The login of a test: the remembered user, with the password window
// answered by its defaults (the user's stored password) without being shown.
inline int LoginWithoutWindow(TFrmData &data, const TLoginHooks &hooks)
{
    return LoginUser(data, hooks, true, [](const QStringList &, int, bool) { return TEnterPassAnswer(); });
}
