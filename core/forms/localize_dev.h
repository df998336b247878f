#pragma once

// Gives the component set the program's Russian texts: the grid's own texts
// (header menu, empty grid) and the editors' context menus take entries of
// the message table, so a translation file reaches them too; texts that Qt
// shows of its own (standard dialog buttons and the like) come from Qt's
// Russian translation. Called once, after the translation has run and
// before the main window shows.
void LocalizeDevExpress();
