#pragma once

class TFrmMainBauart;

// Connects the main window's copy, paste and search actions ("Копия",
// "Копировать изделие", the two pastes, "Найти") to the order operations.
void WireAccOperations(TFrmMainBauart &window);
