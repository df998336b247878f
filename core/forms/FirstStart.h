#pragma once

#include "core/HookTable.h"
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
    // Whether the repository is reached over the network (an FTP server or
    // the web) rather than being a file on this machine; the question then
    // says that a connection is needed.
    std::function<bool()> RepositoryOverNetwork;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TFirstStartHooks, LoadRepositorySettings),
                          ZB_HOOK(TFirstStartHooks, RepositoryOverNetwork)};
    }
};

// When the database has no material, asks whether to load the repository's
// settings; on Yes waits (Retry/Cancel) until this workstation is alone on
// the database, then runs the window (which carries suppliers, reports and
// letterheads whenever it opens). True when the materials were missing,
// whatever the answer.
bool AskLoadSystemSettings(TFrmData &data, const TFirstStartHooks &hooks);
