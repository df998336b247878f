#pragma once

// Connects the editor window's division, sash and contour actions, the
// release of a drag and the dialogs of these commands.

class TFrmEDocAccCnt;

void WireCmdGeom(TFrmEDocAccCnt &window);
