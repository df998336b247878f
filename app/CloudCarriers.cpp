#include "app/CloudCarriers.h"

#include "cloud/Cloud2Client.h"

namespace {

// Until a cloud login has found the service, ask the service itself.
bool cloudConnected()
{
    if (CloudState().Available)
        return true;
    Cloud2UpdateSession();
    return Cloud2RefreshVersions();
}

} // namespace

bool TCloud2SettingsCarrier::Connected() const
{
    return cloudConnected();
}

int TCloud2SettingsCarrier::Publish(const QByteArray &archive)
{
    Cloud2UpdateSession();
    // Below 1: refused; the reason is in the log.
    return Cloud2SendNstr(archive).valueOr(0);
}

QByteArray TCloud2SettingsCarrier::Fetch()
{
    Cloud2UpdateSession();
    return Cloud2GetNstrByCodename().valueOr(QByteArray());
}

int TCloud2SettingsCarrier::Version() const
{
    return CloudState().NstrVer;
}

double TCloud2SettingsCarrier::PriceCoefficient() const
{
    return CloudState().NstrKoeff;
}

bool TCloud2PackCarrier::Connected() const
{
    return cloudConnected();
}

int TCloud2PackCarrier::Waiting() const
{
    return CloudState().WaitingPacks;
}

int TCloud2PackCarrier::Send(const QByteArray &archive, const exchange::PackCloudInfo &info)
{
    Cloud2UpdateSession();
    TQXCloud2_PacketInfo packet;
    packet.nstr_ver = info.nstrVer;
    packet.depno = info.depno;
    packet.pack_guid = info.guid;
    return Cloud2PackSend(archive, packet).valueOr(-1);
}

std::optional<QStringList> TCloud2PackCarrier::List()
{
    Cloud2UpdateSession();
    const CloudResult<QList<int>> list = Cloud2PackGetList();
    if (!list)
        return std::nullopt;
    QStringList ids;
    for (int id : *list)
        ids << QString::number(id);
    return ids;
}

std::optional<exchange::PackCloudPacket> TCloud2PackCarrier::Load(const QString &id)
{
    bool number = false;
    const int idPack = id.toInt(&number);
    if (!number)
        return std::nullopt;
    Cloud2UpdateSession();
    const CloudResult<TQXCloud2_PacketInfo> packet = Cloud2PackLoad(idPack);
    if (!packet)
        return std::nullopt;
    // A body that is no Base64 is no package.
    const QByteArray::FromBase64Result body =
        QByteArray::fromBase64Encoding(packet->pack_body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!body || body.decoded.isEmpty())
        return std::nullopt;
    return exchange::PackCloudPacket{packet->pack_guid, body.decoded, packet->depno, packet->depno_new};
}

int TCloud2PackCarrier::MarkTaken(const QString &guid)
{
    Cloud2UpdateSession();
    return Cloud2PackSetStatus(guid).valueOr(1);
}

void TCloud2PackCarrier::Received(int errors)
{
    if (errors == 0)
        CloudState().WaitingPacks = 0;
    if (ShowWaiting)
        ShowWaiting(errors);
}
