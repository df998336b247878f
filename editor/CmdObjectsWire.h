#pragma once

// Connects the editor window's actions, keys and accessory-list buttons to
// the object commands: deleting, splitting, sliding units, level split,
// equalising, mirror, view turn, accessories and nets.

class TFrmEDocAccCnt;

void WireObjectCommands(TFrmEDocAccCnt &window);
