#pragma once

class TFrmMainBauart;

// Puts the order dialogs behind the main window: the new-product wizard and
// the line dialog of the product actions, the manual specification and the
// typical construction on the current line.
void WireOrderDialogs(TFrmMainBauart &window);
