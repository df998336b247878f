/*
 * Carries settings archives and order packages between the exchange code and the cloud service.
 * Both carriers turn a call into a request on the shared client and reduce its CloudResult to a
 * plain number, byte array or optional, so callers of the exchange interfaces never see cloud
 * errors. Cloud2UpdateSession runs before every request. Version, price coefficient and waiting
 * count come straight from the TCloudState the carriers share, without a request, so they are as
 * fresh as its last update.
 */
#include "app/CloudCarriers.h"

#include "cloud/Cloud2Client.h"

namespace {

// Until a cloud login has found the service, ask the service itself.
void whenConnected(TCloudState &state, QObject *context, std::function<void(bool)> done)
{
    // Here done runs before this function returns, so a caller must be ready for its callback
    // inside the call itself.
    if (state.Available) {
        done(true);
        return;
    }
    Cloud2UpdateSession();
    Cloud2RefreshVersions(CloudClient(), state, context, std::move(done));
}

} // namespace

void TCloud2SettingsCarrier::Connected(QObject *context, std::function<void(bool)> done)
{
    whenConnected(m_state, context, std::move(done));
}

void TCloud2SettingsCarrier::Publish(const QByteArray &archive, QObject *context, std::function<void(int)> done)
{
    Cloud2UpdateSession();
    // Below 1: refused; the reason is in the log.
    Cloud2SendNstr(CloudClient(), archive, context,
                   [done = std::move(done)](const CloudResult<int> &version) { done(version.valueOr(0)); });
}

void TCloud2SettingsCarrier::Fetch(QObject *context, std::function<void(const QByteArray &)> done)
{
    Cloud2UpdateSession();
    // A failed fetch arrives as an empty array, which the caller can't tell from an empty archive.
    Cloud2GetNstrByCodename(CloudClient(), context, [done = std::move(done)](const CloudResult<QByteArray> &archive) {
        done(archive.valueOr(QByteArray()));
    });
}

int TCloud2SettingsCarrier::Version() const
{
    return m_state.NstrVer;
}

double TCloud2SettingsCarrier::PriceCoefficient() const
{
    return m_state.NstrKoeff;
}

void TCloud2PackCarrier::Connected(QObject *context, std::function<void(bool)> done)
{
    whenConnected(m_state, context, std::move(done));
}

int TCloud2PackCarrier::Waiting() const
{
    return m_state.WaitingPacks;
}

void TCloud2PackCarrier::Send(const QByteArray &archive, const exchange::PackCloudInfo &info, QObject *context,
                              std::function<void(int)> done)
{
    Cloud2UpdateSession();
    TQXCloud2_PacketInfo packet;
    packet.nstr_ver = info.nstrVer;
    packet.depno = info.depno;
    packet.pack_guid = info.guid;
    // A failed call gives -1; a code the service returned passes through unchanged.
    Cloud2PackSend(CloudClient(), archive, packet, context,
                   [done = std::move(done)](const CloudResult<int> &code) { done(code.valueOr(-1)); });
}

void TCloud2PackCarrier::List(QObject *context, std::function<void(const std::optional<QStringList> &)> done)
{
    Cloud2UpdateSession();
    Cloud2PackGetList(CloudClient(), context, [done = std::move(done)](const CloudResult<QList<int>> &list) {
        // Failure is nullopt, while an empty list means the service answered and has no packages.
        if (!list) {
            done(std::nullopt);
            return;
        }
        QStringList ids;
        for (int id : *list)
            ids << QString::number(id);
        done(ids);
    });
}

void TCloud2PackCarrier::Load(const QString &id, QObject *context,
                              std::function<void(const std::optional<exchange::PackCloudPacket> &)> done)
{
    bool number = false;
    const int idPack = id.toInt(&number);
    // Ids are the decimal texts List made. One such as "12a" is answered with nullopt at once, and
    // no request goes out.
    if (!number) {
        done(std::nullopt);
        return;
    }
    Cloud2UpdateSession();
    Cloud2PackLoad(CloudClient(), idPack, context,
                   [done = std::move(done)](const CloudResult<TQXCloud2_PacketInfo> &packet) {
                       if (!packet) {
                           done(std::nullopt);
                           return;
                       }
                       // A body that is no Base64 is no package.
                       const QByteArray::FromBase64Result body = QByteArray::fromBase64Encoding(
                           packet->pack_body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                       // Empty text decodes without an error, so the length is tested as well.
                       if (!body || body.decoded.isEmpty()) {
                           done(std::nullopt);
                           return;
                       }
                       done(exchange::PackCloudPacket{packet->pack_guid, body.decoded, packet->depno,
                                                      packet->depno_new});
                   });
}

void TCloud2PackCarrier::MarkTaken(const QString &guid, QObject *context, std::function<void(int)> done)
{
    Cloud2UpdateSession();
    // A failed call reports 1, so it can't pass for a returned code of 0.
    Cloud2PackSetStatus(CloudClient(), guid, context,
                        [done = std::move(done)](const CloudResult<int> &code) { done(code.valueOr(1)); });
}

void TCloud2PackCarrier::Received(int errors)
{
    // With 2 errors the stored count stays as it was and the hook is handed 2; with none both
    // become 0.
    if (errors == 0)
        m_state.WaitingPacks = 0;
    // The hook is filled from outside, and calling an empty std::function would throw.
    if (ShowWaiting)
        ShowWaiting(errors);
}
