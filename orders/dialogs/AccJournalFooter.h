#pragma once

class TFrmMainBauart;

// The order journal's footer and group summaries and the money formats of
// the journal and of the order's lines, and the check marks of "Готов" and
// "Оплачен". Runs once the journal's columns are set.
void WireAccJournalFooter(TFrmMainBauart &window);
