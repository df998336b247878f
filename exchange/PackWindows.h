#pragma once

class TFrmData;

// Fills the main window's seams of the package windows (the journal, the
// choice of a package, the inbox, the batch import) over the data module.
// The cloud carrier is the cloud client's; without one the cloud counts as
// not connected.
namespace exchange {

class PackCloud;

void InstallPackWindows(TFrmData &data, PackCloud *cloud = nullptr);

} // namespace exchange
