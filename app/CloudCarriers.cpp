#include "app/CloudCarriers.h"

#include "cloud/Cloud2Client.h"

bool TCloud2SettingsCarrier::Connected() const
{
    if (CloudState().Available)
        return true;
    Cloud2UpdateSession();
    return Cloud2RefreshVersions();
}

int TCloud2SettingsCarrier::Publish(const QByteArray &archive)
{
    Cloud2UpdateSession();
    return Cloud2SendNstr(archive);
}

QByteArray TCloud2SettingsCarrier::Fetch()
{
    Cloud2UpdateSession();
    return Cloud2GetNstrByCodename();
}

int TCloud2SettingsCarrier::Version() const
{
    return CloudState().NstrVer;
}

double TCloud2SettingsCarrier::PriceCoefficient() const
{
    return CloudState().NstrKoeff;
}
