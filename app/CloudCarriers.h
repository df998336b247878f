#pragma once

#include "exchange/ObmenRun.h"
#include "exchange/PackExport.h"

#include <functional>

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

// The order packages' cloud: the company-and-settings service's package
// store, connected as the settings carrier is.
class TCloud2PackCarrier : public exchange::PackCloud
{
public:
    bool Connected() const override;
    int Waiting() const override;
    int Send(const QByteArray &archive, const exchange::PackCloudInfo &info) override;
    std::optional<QStringList> List() override;
    std::optional<exchange::PackCloudPacket> Load(const QString &id) override;
    int MarkTaken(const QString &guid) override;
    void Received(int errors) override;

    // Shows the count of packages on the main window's cloud action.
    std::function<void(int waiting)> ShowWaiting;
};
