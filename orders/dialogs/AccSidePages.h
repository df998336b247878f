#pragma once

class TFrmMainBauart;
class TAccSidePages;

// The main window's pages of the current order's accessories ("Аксессуары"),
// jobs ("Работы"), payments ("Оплаты"), crew movements ("Движения по
// счету") and attached files ("Файлы сопровождения"), with their actions.

// Builds the pages and their actions into the window (its constructor).
void WireAccSidePages(TFrmMainBauart &window);
// At a login, once the journal is open: the pages' queries on the journal's
// current order (made at the first login).
void OpenAccSidePages(TFrmMainBauart &window);
// Enables the pages' actions by the user's rights.
void ApplyAccSideRights(TFrmMainBauart &window);
// The pages' datasets and actions; nullptr before the first login.
TAccSidePages *AccSidePagesOf(TFrmMainBauart &window);
