#pragma once

#include "exchange/ObmenRun.h"

// The settings exchange's cloud: the company-and-settings service. Until a
// cloud login has found the service, asking whether it is connected asks
// the service for its settings version.
class TCloud2SettingsCarrier : public exchange::SettingsCloud
{
public:
    bool Connected() const override;
    int Publish(const QByteArray &archive) override;
    QByteArray Fetch() override;
    int Version() const override;
    double PriceCoefficient() const override;
};
