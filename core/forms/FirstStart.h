#pragma once

#include <QString>

#include <functional>

class TFrmData;

// The first start on an empty database: the offer to load the settings of
// the system's repository through the settings exchange window.

// The system's settings repository: the installation setting
// SettingsRepository (under Install), an address or a file's path; by
// default the demonstration settings archive installed with the program.
QString SettingsRepository();
// The demonstration settings archive installed with the program:
// "demo/obmen.zip" beside the executable; empty when there is none.
QString DemoSettingsArchive();

struct TFirstStartHooks
{
    // Shows the settings exchange window in its repository mode, which
    // loads the repository's settings and closes.
    std::function<void()> LoadRepositorySettings;
};
extern TFirstStartHooks FirstStartHooks;

// When the database has no material, asks whether to load the repository's
// settings; on Yes waits (Retry/Cancel) until this workstation is alone on
// the database, switches the exchange of suppliers, reports and letterheads
// on (key NSTR) and runs the window. True when the materials were missing,
// whatever the answer.
bool AskLoadSystemSettings(TFrmData &data);
