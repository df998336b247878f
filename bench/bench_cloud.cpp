// A round trip of the orders service through the loopback server: a request
// carrying an order of 100 lines, every attribute filled, as its XML stream
// (envelope, UTF-16LE, zlib, XOR chain, tag; the server unwraps, parses and
// echoes the stream back the same way; the client unwraps and parses). Target: under 50 ms a round trip
// (a call the user waits for) by the median of the rounds, the first call
// counted; the median and the slowest round are printed at the end.

#include "bench/Rounds.h"
#include "cloud/CloudTransport.h"
#include "core/Consts.h"
#include "platform/registry/Registry.h"
#include "tests/cloud/CloudTestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr double kRoundTripTarget = 0.050;

QByteArray OrderDocument()
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("QXCloud2"));
    w.writeStartElement(QStringLiteral("DOC_ACC_ZAG"));
    w.writeAttribute(QStringLiteral("id_doc"), QStringLiteral("1001"));
    w.writeAttribute(QStringLiteral("company_sender"), QStringLiteral("Окна Севера"));
    w.writeAttribute(QStringLiteral("depno"), QStringLiteral("3"));
    w.writeAttribute(QStringLiteral("docdate"), QStringLiteral("15.12.2026 09:17:43"));
    w.writeAttribute(QStringLiteral("summ"), QStringLiteral("312456.78"));
    w.writeAttribute(QStringLiteral("cnt_izd"), QStringLiteral("200"));
    w.writeAttribute(QStringLiteral("f_sqrt"), QStringLiteral("268.35"));
    w.writeAttribute(QStringLiteral("komment"), QStringLiteral("Объект: г. Город, ул. Садовая, д. 12; монтаж в январе"));
    w.writeAttribute(QStringLiteral("id_blank"), QStringLiteral("2"));
    for (int line = 1; line <= 100; ++line) {
        w.writeStartElement(QStringLiteral("DOC_ACC_CNT"));
        w.writeAttribute(QStringLiteral("id_str"), QString::number(line));
        w.writeAttribute(QStringLiteral("vid"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("id"), QString::number(100 + line % 7));
        w.writeAttribute(QStringLiteral("cnt"), QString::number(1 + line % 3));
        w.writeAttribute(QStringLiteral("width"), QString::number(600 + line * 7));
        w.writeAttribute(QStringLiteral("height"), QString::number(900 + line * 5));
        w.writeAttribute(QStringLiteral("zena"), QString::number(1234.56 + line * 17.25, 'f', 2));
        w.writeAttribute(QStringLiteral("summ"), QString::number((1234.56 + line * 17.25) * (1 + line % 3), 'f', 2));
        w.writeAttribute(QStringLiteral("form_name"), QStringLiteral("4М1-16-4М1"));
        w.writeAttribute(QStringLiteral("komment"), QStringLiteral("Стеклопакет однокамерный, строка %1").arg(line));
        w.writeEndElement();
    }
    w.writeEndDocument();
    return xml;
}

void BM_OrdersRoundTrip(benchmark::State &state)
{
    const QByteArray document = OrderDocument();
    SoapValue stream{QStringLiteral("ConstStream"), QStringLiteral("NS2:TStreamContainer"), {}, {},
                     {SoapValue::bytes(QStringLiteral("Storage"), document),
                      SoapValue::integer(QStringLiteral("Size"), document.size())},
                     false};
    rounds::Run(state, "round trip", [&] {
        SoapValue r;
        const double seconds = rounds::Timed([&] {
            r = CloudCall(CloudService::Orders, QStringLiteral("SendSprConsts"),
                          {SoapValue::string(QStringLiteral("Login"), QStringLiteral("+7(912)345-6789")),
                           SoapValue::string(QStringLiteral("Password"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF")),
                           SoapValue::integer(QStringLiteral("Sort"), 1), stream});
        });
        if (QByteArray::fromBase64(r.child(QStringLiteral("Storage")).text.toLatin1()) != document)
            throw std::runtime_error("the stream came back changed");
        return seconds;
    });
    state.counters["request_bytes"] = double(document.size());
}
// The first call, with its connection's handshake, counts.
BENCHMARK(BM_OrdersRoundTrip)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CloudTestServer loopback;
    if (!loopback.start()) {
        std::fprintf(stderr, "loopback server: %s\n", qPrintable(loopback.error()));
        return 1;
    }
    loopback.setHandler([](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        return call.request.child(QStringLiteral("ConstStream"));
    });
    // The endpoint goes in a registry of the run's own.
    QTemporaryDir registry;
    if (!registry.isValid()) {
        std::fprintf(stderr, "registry folder: %s\n", qPrintable(registry.errorString()));
        return 1;
    }
    const reg::FolderScope registryFolder(registry.path());
    RegWriteSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("Url"), loopback.url().toString());
    RegWriteSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("CaFile"), loopback.caFile());
    RegWriteSubkeyInt(QStringLiteral("Cloud"), QStringLiteral("Timeout"), 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rounds::PrintTime("orders round trip with a 100-line order", rounds::SecondsOf("round trip"), kRoundTripTarget);
    return 0;
}
