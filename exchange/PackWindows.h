#pragma once

class TFrmData;
struct TProgramWindows;

// Fills the package windows of the program's table (the journal, the choice
// of a package, the inbox, the batch import) over the data module.
// The cloud carrier is the cloud client's; without one the cloud counts as
// not connected.
namespace exchange {

class PackCloud;

void InstallPackWindows(TFrmData &data, TProgramWindows &windows, PackCloud *cloud = nullptr);

} // namespace exchange
