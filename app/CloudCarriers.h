#pragma once

#include "cloud/CloudState.h"
#include "exchange/ObmenRun.h"
#include "exchange/PackExport.h"

#include <functional>

// The settings exchange's cloud: the company-and-settings service. Until a
// cloud login has found the service, asking whether it is connected asks
// the service for its settings version.
class TCloud2SettingsCarrier : public exchange::SettingsCloud
{
public:
    // What the last cloud login found, which the carrier reads and updates;
    // it outlives the carrier.
    explicit TCloud2SettingsCarrier(TCloudState &state) : m_state(state) {}

    // On the GUI thread's client, returning at once.
    void Connected(QObject *context, std::function<void(bool)> done) override;
    void Publish(const QByteArray &archive, QObject *context, std::function<void(int)> done) override;
    void Fetch(QObject *context, std::function<void(const QByteArray &)> done) override;
    int Version() const override;
    double PriceCoefficient() const override;

private:
    TCloudState &m_state;
};

// The order packages' cloud: the company-and-settings service's package
// store, connected as the settings carrier is. Its calls go on the GUI
// thread's client and return at once.
class TCloud2PackCarrier : public exchange::PackCloud
{
public:
    // The program's cloud state, as the settings carrier's.
    explicit TCloud2PackCarrier(TCloudState &state) : m_state(state) {}

    void Connected(QObject *context, std::function<void(bool)> done) override;
    int Waiting() const override;
    void Send(const QByteArray &archive, const exchange::PackCloudInfo &info, QObject *context,
              std::function<void(int)> done) override;
    void List(QObject *context, std::function<void(const std::optional<QStringList> &)> done) override;
    void Load(const QString &id, QObject *context,
              std::function<void(const std::optional<exchange::PackCloudPacket> &)> done) override;
    void MarkTaken(const QString &guid, QObject *context, std::function<void(int)> done) override;
    void Received(int errors) override;

    // Shows the count of packages on the main window's cloud action.
    std::function<void(int waiting)> ShowWaiting;

private:
    TCloudState &m_state;
};
