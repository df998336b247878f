#pragma once

// The two division commands of the editor: "Деление по горизонтали"
// (AZSplitB, horizontal imposts) and "Деление по вертикали" (AZSplitH,
// vertical ones). With fillings selected they put the imposts of the impost
// dialog into them, each impost tried on a copy of the product first; with a
// single frame element selected they cut its contour along a line.

#include "editor/CmdGeomDialogs.h"

class TEditorCtl;
class TQXIzd;

void AZSplitBExecute(TEditorCtl &ctl);
void AZSplitHExecute(TEditorCtl &ctl);

// The dialog's input for the selected fillings (in selection order): both
// extents, the defaults of its edits, the system and colour records and the
// remembered impost material and colour. False when no filling is selected.
bool ImpostDialogInput(const TEditorCtl &ctl, bool vert, TImpostDlgInput &input);
