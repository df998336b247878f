#pragma once

// What the last cloud login run found. The program owns one: the login
// run's last step writes it on the GUI thread; the main window's cloud
// actions and the exchange windows' cloud carriers read it there.
struct TCloudState
{
    bool Available = false; // the last login run reached the service
    int NstrVer = 0;        // settings version published in the cloud, 0 for none
    double NstrKoeff = 0;   // price coefficient granted with those settings
    int WaitingPacks = 0;   // order packages waiting in the cloud
};
