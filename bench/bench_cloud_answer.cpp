// Reading a cloud answer at its size bound (128 MB once inflated) as the
// transport reads it: the body unchained, inflated and parsed into the
// response's values as it inflates. Four answers: an array of one-digit int
// items (33 bytes each) and one mostly of nil items (22 bytes each, the
// densest the services write), one large value (a base64 stream, as a settings archive
// or an order's stream travels), and empty elements of 16 bytes with names
// that differ (refused: each would be held as a value and a name of its
// own). Prints for each the peak memory the reading adds (the process's peak
// resident set, reset before each round) against the goal, six times the
// answer's inflated size (the bound the reader keeps its values within), and
// the median and slowest time; beside it, in turn in every round, the same
// answer inflated whole and then parsed, as it was read before.

#include "bench/Rounds.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/CloudTransport.h"
#include "cloud/Soap.h"
#include "tests/exchange/PeakMemory.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kMemoryMultiple = 6.0;

const QByteArray Head = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
                        "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                        "<NS1:ReceiveResponse xmlns:NS1=\"urn:UCloudOrdersIntf-ICloudOrdersWS\">";
const QByteArray Tail = "</NS1:ReceiveResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The room an answer of the bound leaves between its head and tail.
qint64 room()
{
    return MaxCloudAnswerSize - Head.size() - Tail.size() - 200;
}

// Int items as the services write them, up to the bound.
QByteArray intItems()
{
    QByteArray body = "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[]\">";
    QRandomGenerator digits(5);
    body.reserve(room());
    while (body.size() < room() - 9 - 33) {
        body += "<item xsi:type=\"xsd:int\">";
        body += char('0' + digits.bounded(10));
        body += "</item>";
    }
    return body + "</return>";
}

// Nil items as the services write them, one in four an int item of one
// digit (so that the answer packs as answers do, within the unpackers'
// ratio), up to the bound.
QByteArray nilItems()
{
    QByteArray body = "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[]\">";
    QRandomGenerator picks(9);
    body.reserve(room());
    while (body.size() < room() - 9 - 33) {
        const int pick = picks.bounded(40);
        if (pick < 10)
            body += "<item xsi:type=\"xsd:int\">" + QByteArray::number(pick) + "</item>";
        else
            body += "<item xsi:nil=\"true\"/>";
    }
    return body + "</return>";
}

// One base64 value standing for a stream of workshop text.
QByteArray oneValue()
{
    QByteArray stream;
    QRandomGenerator numbers(11);
    const qint64 streamSize = (room() - 60) / 4 * 3;
    stream.reserve(streamSize + 200);
    while (stream.size() < streamSize)
        stream += "<DOC_ACC_CNT id_str=\"" + QByteArray::number(numbers.bounded(100000)) + "\" width=\"" +
                  QByteArray::number(600 + numbers.bounded(2000)) + "\" zena=\"" +
                  QByteArray::number(numbers.bounded(1000000) / 100.0, 'f', 2) + "\"/>";
    stream.truncate(streamSize);
    return "<return xsi:type=\"xsd:base64Binary\">" + stream.toBase64() + "</return>";
}

// Empty elements of 16 bytes, their names of six letters differing (padded
// with blanks, so that the answer still fits the reply bound packed).
QByteArray emptyElements()
{
    QByteArray body = "<return>";
    QRandomGenerator letters(7);
    const qint64 count = (room() - 20) / 16;
    body.reserve(room());
    char element[17] = "<abcdef       />";
    for (qint64 i = 0; i < count; ++i) {
        for (int k = 1; k <= 6; ++k)
            element[k] = char('a' + letters.bounded(26));
        body.append(element, 16);
    }
    return body + "</return>";
}

struct Answer
{
    std::string name;
    QByteArray body; // as it comes over the wire: compressed
    qint64 inflated = 0;
};

std::vector<Answer> &answers()
{
    static std::vector<Answer> all;
    return all;
}

// Peaks and outcomes by answer and side.
std::map<std::string, std::vector<double>> g_peaks;
std::map<std::string, std::string> g_outcome;

const std::string Streamed = "read as it inflates";
const std::string Whole = "inflated whole, then parsed";

// The answer read as the transport reads it, or inflated whole first as it
// was read before; what it came to.
std::string read(const Answer &answer, bool streamed)
{
    TCloudCompression compression;
    SoapMessage message;
    if (streamed) {
        message = ReadSoapResponse(CloudService::Cloud2, answer.body, compression);
    } else {
        bool bomb = false;
        message = ParseSoapEnvelope(UnwrapResponse(CloudService::Cloud2, answer.body, compression, &bomb));
        if (bomb)
            message.refusal = xmlguard::Refusal::TooLarge;
    }
    if (message.refusal == xmlguard::Refusal::TooLarge)
        return "refused: too large";
    if (message.crowded)
        return "refused: crowded";
    if (!message.ok)
        return "refused";
    const SoapValue &value = message.body.child(QStringLiteral("return"));
    return "read, " + std::to_string(value.children.size()) + " items, " + std::to_string(value.text.size()) +
           " characters";
}

rounds::Side side(const Answer &answer, const std::string &name)
{
    return {name, [&answer, name] {
                std::string outcome;
                double seconds = 0;
                const qint64 peak = exchangetest::PeakGrowth(
                    [&] { seconds = rounds::Timed([&] { outcome = read(answer, name == Streamed); }); });
                g_peaks[answer.name + name].push_back(double(peak));
                g_outcome[answer.name + name] = outcome;
                return seconds;
            }};
}

void BM_ReadAnswer(benchmark::State &state)
{
    const Answer &answer = answers().at(std::size_t(state.range(0)));
    rounds::Run(state, answer.name, {side(answer, Streamed), side(answer, Whole)});
}

void printPeak(const Answer &answer, const std::string &name)
{
    const std::string key = answer.name + name;
    const std::vector<double> seconds = rounds::SecondsOf(answer.name, name);
    if (seconds.empty())
        return;
    rounds::PrintTime("  " + name + ": " + g_outcome[key], seconds, 0);
    const rounds::Stats peak = rounds::StatsOf(g_peaks[key]);
    if (peak.max < 0) {
        std::printf("  peak not measured here\n");
        return;
    }
    const double goal = kMemoryMultiple * double(answer.inflated);
    char text[3][32];
    std::snprintf(text[0], sizeof text[0], "%.0f MB", goal / 1048576);
    std::snprintf(text[1], sizeof text[1], "%.0f MB", peak.median / 1048576);
    std::snprintf(text[2], sizeof text[2], "%.0f MB", peak.max / 1048576);
    std::printf("  peak memory added (%.1f times the answer at its highest):\n", peak.max / double(answer.inflated));
    rounds::PrintGoalLine(text[0], text[1], peak.median <= goal, text[2], peak.max <= goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto add = [](const std::string &name, const QByteArray &inner) {
        const QByteArray envelope = Head + inner + Tail;
        answers().push_back({name, ZlibCompress(envelope), envelope.size()});
        if (answers().back().body.size() > MaxCloudReplySize)
            throw std::runtime_error("an answer that does not fit the reply bound");
    };
    add("int items of one digit", intItems());
    add("nil items (three in four) and int items", nilItems());
    add("one large value (base64 stream)", oneValue());
    add("empty elements of 16 bytes", emptyElements());
    for (std::size_t i = 0; i < answers().size(); ++i)
        benchmark::RegisterBenchmark(answers()[i].name.c_str(), BM_ReadAnswer)
            ->Arg(qint64(i))
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("The goal holds for the reading the transport does (%s); the other side shows what it saves.\n",
                Streamed.c_str());
    for (const Answer &answer : answers()) {
        std::printf("%s, %lld MB inflated (%lld MB packed):\n", answer.name.c_str(), answer.inflated >> 20,
                    qint64(answer.body.size()) >> 20);
        printPeak(answer, Streamed);
        printPeak(answer, Whole);
    }
    return 0;
}
