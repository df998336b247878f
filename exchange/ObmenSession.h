#pragma once

#include "exchange/ObmenRun.h"

#include <functional>

class QWidget;
class TFrmData;

// The settings exchange window over the data module: its context, and the
// window shown modally.
namespace exchange {

// The session's transaction, the program's version and the installed
// demonstration archive (trusted); after an import the reference cache is
// loaded anew, the staff and report lists reopened and `reopenMainWindow`
// runs (settings globals, report menus, journal).
ObmenContext DataModuleObmenContext(TFrmData &data, std::function<void()> reopenMainWindow);

// Shows the window modally in the mode (0 manual, 1 repository); returns
// whether an import replaced the settings.
bool ShowObmenWindow(QWidget *parent, int mode, const ObmenContext &context);

} // namespace exchange
