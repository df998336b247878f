#pragma once

class TFrmData;
struct TProgramWindows;

// Fills the program's table of windows (orders/ProgramWindows.h) with the
// reference books: the books of the main window's menus, and the
// counterparty book and new-client dialog of the order header.
void InstallRefBookWindows(TFrmData &data, TProgramWindows &windows);
