#pragma once

#include "core/HookTable.h"
#include <QString>

#include <functional>

class QLabel;

// What the main window needs of the cloud client, which lies above the order
// code; the program's root fills it. While StartLogin is empty the cloud
// actions stay disabled.
struct TMainCloud
{
    // Starts a cloud login run in the background: the settings version only,
    // or with the news (banners) too. The run ends in
    // TFrmMainBauart::CloudLoginDone on the GUI thread.
    std::function<void(bool versionsOnly)> StartLogin;
    // The settings version that the last run found in the cloud; 0 for none.
    std::function<int()> NstrVer;
    // Reads the stored cloud login.
    std::function<void()> LoadLogin;
    // Shows the next strip banner in the picture, hiding it when there is
    // none or its file fails; and the link of the banner shown.
    std::function<void(QLabel *image)> ShowNextStripBanner;
    std::function<QString()> StripBannerLink;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TMainCloud, StartLogin),
                          ZB_HOOK(TMainCloud, NstrVer),
                          ZB_HOOK(TMainCloud, LoadLogin),
                          ZB_HOOK(TMainCloud, ShowNextStripBanner),
                          ZB_HOOK(TMainCloud, StripBannerLink)};
    }
};

// What a cloud login run found, as the main window shows it.
struct TCloudLoginOutcome
{
    bool LoggedIn = false;
    int NstrVer = 0;      // the settings version in the cloud, 0 for none
    int WaitingPacks = 0; // order packages waiting in the cloud
    int Measures = 0;     // finished measurements waiting
    int Requests = 0;     // requests for glass units waiting
};

// Whether a banner's link may be opened: a web address, "http://" or
// "https://", and nothing else.
bool IsWebLink(const QString &link);
