#pragma once

class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;
struct TProgramWindows;

// Fills the package windows of the program's table (the journal, the choice
// of a package, the inbox, the batch import) over the data module.
// The cloud carrier is the cloud client's; without one the cloud counts as
// not connected. The event scripts of the windows' imports and reports call
// `events`, which outlives the windows; the products they recalculate
// calculate with `engine`.
namespace exchange {

class PackCloud;

void InstallPackWindows(TFrmData &data, TProgramWindows &windows, const TEventScriptHooks &events,
                        TSpecEngine *engine, PackCloud *cloud = nullptr);

} // namespace exchange
