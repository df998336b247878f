#pragma once

// What the last cloud login run found. The login run's last step writes it
// on the GUI thread; the main window's cloud actions, the exchange windows'
// cloud carriers and the order dialogs read it there.
struct TCloudState
{
    bool Available = false; // the last login run reached the service
    int NstrVer = 0;        // settings version published in the cloud, 0 for none
    double NstrKoeff = 0;   // price coefficient granted with those settings
    int WaitingPacks = 0;   // order packages waiting in the cloud
};

TCloudState &CloudState();
