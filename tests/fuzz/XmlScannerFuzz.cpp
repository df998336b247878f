#include "platform/guard/XmlGuard.h"
#include "platform/guard/XmlScanner.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes through the guard's light scanner, whole and in
// pieces, and through the guard's Reader. The scanner must read or refuse
// alike whichever way the bytes come; must never read a document the Reader
// refuses for a document type declaration; must hold no more than its
// bound; and where both read a document, they must read the same elements,
// attributes and text. The first byte picks the size of the pieces.

namespace {

constexpr qint64 kBound = 1 << 16;

struct Read
{
    QByteArrayList events;
    bool error = false;
    xmlguard::Refusal refusal = xmlguard::Refusal::None;
};

void text(Read &read, const QByteArray &t)
{
    if (!read.events.isEmpty() && read.events.last().startsWith('"'))
        read.events.last().append(t);
    else
        read.events.append('"' + t);
}

// The attributes are asked for by the names the Reader saw.
Read scan(const QByteArray &xml, qsizetype piece, const QList<QByteArrayList> &names)
{
    Read read;
    xmlguard::Scanner scanner(kBound);
    qsizetype fed = 0;
    qsizetype starts = 0;
    for (;;) {
        const auto token = scanner.next();
        if (token == xmlguard::Scanner::Token::NeedData) {
            if (fed >= xml.size()) {
                scanner.finish();
                continue;
            }
            const qsizetype size = std::min(piece, xml.size() - fed);
            scanner.addData(QByteArrayView(xml).sliced(fed, size));
            fed += size;
            continue;
        }
        if (token == xmlguard::Scanner::Token::EndDocument || token == xmlguard::Scanner::Token::Invalid)
            break;
        if (token == xmlguard::Scanner::Token::StartElement) {
            QByteArray event = "<" + scanner.name().toByteArray();
            if (starts < names.size()) {
                for (const QByteArray &name : names.at(starts))
                    if (const auto value = scanner.attribute(name))
                        event += " " + name + "=" + value->toByteArray();
            }
            ++starts;
            read.events.append(event);
        } else if (token == xmlguard::Scanner::Token::EndElement) {
            read.events.append("/" + scanner.name().toByteArray());
        } else {
            text(read, scanner.text().toByteArray());
        }
        if (scanner.chars() > kBound)
            __builtin_trap();
    }
    read.error = scanner.hasError();
    read.refusal = scanner.refusal();
    return read;
}

Read reader(const QByteArray &xml, QList<QByteArrayList> &names)
{
    Read read;
    xmlguard::Reader r(xml, kBound);
    int depth = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == xmlguard::Reader::StartElement) {
            ++depth;
            QByteArray event = "<" + r.name().toUtf8();
            QByteArrayList list;
            for (const QXmlStreamAttribute &a : r.attributes()) {
                list.append(a.name().toUtf8());
                event += " " + a.name().toUtf8() + "=" + a.value().toUtf8();
            }
            names.append(list);
            read.events.append(event);
        } else if (token == xmlguard::Reader::EndElement) {
            --depth;
            read.events.append("/" + r.name().toUtf8());
        } else if (token == xmlguard::Reader::Characters && depth > 0) {
            text(read, r.text().toUtf8());
        }
    }
    read.error = r.hasError();
    read.refusal = r.refusal();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray xml(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QList<QByteArrayList> names;
    const Read byReader = reader(xml, names);
    const Read whole = scan(xml, xml.size() + 1, names);
    const Read pieces = scan(xml, piece, names);
    // A refused document may be refused for another of its faults, and
    // after other tokens, when it comes in pieces.
    if (whole.error != pieces.error || (!whole.error && whole.events != pieces.events))
        __builtin_trap();
    if (!whole.error && byReader.refusal == xmlguard::Refusal::Dtd)
        __builtin_trap();
    if (!whole.error && !byReader.error && whole.events != byReader.events)
        __builtin_trap();
    return 0;
}
