#pragma once

#include "core/MsgBox.h"

// Shows every message box of the program as a modal QMessageBox over the
// active window while it lives. A box without a caption of its own is
// captioned with the program's name ("Zelko Bauart 4"). The program holds one
// for its whole run, made before anything can show a message.
class MsgBoxWindowScope : public MsgHandlerScope
{
public:
    MsgBoxWindowScope();
};
