#pragma once

class TFrmData;

// Fills the main window's seams of the package windows (the journal, the
// choice of a package) over the data module.
namespace exchange {

void InstallPackWindows(TFrmData &data);

} // namespace exchange
