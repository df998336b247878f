#include "cloud/Cloud2Scheme.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/OrdersPayloadDocs.h"
#include "cloud/OrdersPayloadPublish.h"
#include "cloud/Soap.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as the body of a cloud service's answer, the way the
// transport does: unchained (orders service) and parsed as a SOAP envelope
// as it inflates while compression is on, which must read as the body
// inflated whole and then parsed; the text of its result goes through
// the readers of the documents that travel inside answers. A refusal (too
// large, a document type declaration, not an envelope) is an answer; a
// crash, a sanitizer report, a leak, a hang or a blow-up of memory is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    for (CloudService service : {CloudService::Cloud2, CloudService::Orders}) {
        TCloudCompression switches;
        bool tooLarge = false;
        const QByteArray envelope = UnwrapResponse(service, body, switches, &tooLarge);
        if (tooLarge && !envelope.isEmpty())
            __builtin_trap();
        // Read as it inflates, the answer reads as inflated whole.
        TCloudCompression streamedSwitches;
        const SoapMessage message = ReadSoapResponse(service, body, streamedSwitches);
        const SoapMessage whole = ParseSoapEnvelope(envelope);
        if (message.ok != whole.ok)
            __builtin_trap();
        // A stream found damaged past the bound is told as the one or the
        // other by where each reading looked first; both refuse it.
        const bool streamedTooLarge = message.refusal == xmlguard::Refusal::TooLarge;
        if (!tooLarge && !streamedTooLarge && bool(streamedSwitches[service]) != bool(switches[service]))
            __builtin_trap();
        if (!message.ok)
            continue;
        if (message.body.child(QStringLiteral("return")).text != whole.body.child(QStringLiteral("return")).text)
            __builtin_trap();
        const QString text = message.body.child(QStringLiteral("return")).text;
        ReadCloud2Scheme(text);
        ReadDepsDocument(text.toUtf8());
        try {
            ParseReceiveNewDocs(text.toUtf8());
        } catch (const TPayloadError &) {
        }
    }
    return 0;
}
