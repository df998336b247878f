#pragma once

// Makes every message box of the program a modal QMessageBox over the active
// window. The program installs it before anything can show a message.
void InstallMsgBoxWindow();
