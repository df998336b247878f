#include "platform/guard/XmlGuard.h"
#include "platform/guard/XmlScanner.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What a document says, as the guard's Reader tells it: elements with their
// attributes, and the text inside the root (pieces next to each other as one).
struct Said
{
    QByteArrayList events;
    QList<QList<QPair<QByteArray, QByteArray>>> attributes; // for each "<name" event
    xmlguard::Refusal refusal = xmlguard::Refusal::None;
    bool error = false;
};

void addText(Said &said, const QByteArray &text)
{
    if (!said.events.isEmpty() && said.events.last().startsWith('"'))
        said.events.last().append(text);
    else
        said.events.append('"' + text);
}

Said byReader(const QByteArray &xml)
{
    Said said;
    xmlguard::Reader reader(xml, 1 << 20);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case xmlguard::Reader::StartElement: {
            ++depth;
            said.events.append("<" + reader.name().toUtf8());
            QList<QPair<QByteArray, QByteArray>> list;
            for (const QXmlStreamAttribute &a : reader.attributes())
                list.append({a.name().toUtf8(), a.value().toUtf8()});
            said.attributes.append(list);
            break;
        }
        case xmlguard::Reader::EndElement:
            --depth;
            said.events.append("/" + reader.name().toUtf8());
            break;
        case xmlguard::Reader::Characters:
            if (depth > 0)
                addText(said, reader.text().toUtf8());
            break;
        default:
            break;
        }
    }
    said.error = reader.hasError();
    said.refusal = reader.refusal();
    return said;
}

// The same through the scanner, fed `piece` bytes at a time (all at once
// for 0); the attributes asked for by the names the Reader gave.
Said byScanner(const QByteArray &xml, qsizetype piece, const Said &reference, qint64 bound = 1 << 20)
{
    Said said;
    xmlguard::Scanner scanner(bound);
    qsizetype fed = 0;
    qsizetype starts = 0;
    for (;;) {
        const xmlguard::Scanner::Token token = scanner.next();
        if (token == xmlguard::Scanner::Token::NeedData) {
            if (fed >= xml.size()) {
                scanner.finish();
                continue;
            }
            const qsizetype size = piece == 0 ? xml.size() : std::min(piece, xml.size() - fed);
            scanner.addData(QByteArrayView(xml).sliced(fed, size));
            fed += size;
            continue;
        }
        if (token == xmlguard::Scanner::Token::EndDocument || token == xmlguard::Scanner::Token::Invalid)
            break;
        if (token == xmlguard::Scanner::Token::StartElement) {
            said.events.append("<" + scanner.name().toByteArray());
            QList<QPair<QByteArray, QByteArray>> list;
            if (starts < reference.attributes.size()) {
                for (const auto &a : reference.attributes.at(starts)) {
                    if (const auto value = scanner.attribute(a.first.mid(a.first.indexOf(':') + 1)))
                        list.append({a.first, value->toByteArray()});
                }
            }
            said.attributes.append(list);
            ++starts;
        } else if (token == xmlguard::Scanner::Token::EndElement) {
            said.events.append("/" + scanner.name().toByteArray());
        } else {
            addText(said, scanner.text().toByteArray());
        }
    }
    said.error = scanner.hasError();
    said.refusal = scanner.refusal();
    if (said.error)
        said.events.append("!" + scanner.errorString().toUtf8());
    return said;
}

QByteArray utf16(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(text);
}

} // namespace

// Whatever the scanner reads, it reads as the guard's Reader does, however
// the bytes come: the same elements, attributes and text, and the same
// verdict on what is malformed or refused.
TEST(XmlScanner, ReadsWhatTheReaderReads)
{
    const struct {
        const char *what;
        QByteArray xml;
        const char *refusal; // "dtd", "error" or nullptr when read whole (Qt's parser tells an
                             // entity never declared as an error, the scanner refuses it)
    } cases[] = {
        {"a sheet", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"urn:s\" "
                    "xmlns:r=\"urn:r\"><sheetData><row r=\"1\" spans=\"1:7\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                    "<c r=\"B1\" s=\"2\"/><c r=\"C1\"><v>1.15</v></c></row></sheetData></worksheet>",
         nullptr},
        {"references", "<a t=\"x&amp;y&#x41;&#66;&lt;\" u='&quot;&apos;'>1&lt;2&gt;&quot;&apos;&#1071;&#x1F600;</a>",
         nullptr},
        {"comments, instructions, character data",
         "<!-- before --><a><!-- c --><?p d?>x<![CDATA[<b>&amp;]]>y</a><!-- after -->\n", nullptr},
        {"line ends and white space in values", "<a b='x\r\ny\tz\n'>l1\r\nl2\rl3</a>", nullptr},
        {"prefixed names", "<x:a xmlns:x=\"urn:x\"><x:b x:r=\"5\"/></x:a>", nullptr},
        {"Cyrillic in UTF-8 with its mark", "\xEF\xBB\xBF<a n=\"\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0\">"
                                            "\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB9\xD1\x81</a>",
         nullptr},
        {"UTF-16 with its mark", utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a n=\"Цена\">Прайс</a>")),
         nullptr},
        // Its pieces may part a pair of surrogates.
        {"UTF-16 with a character past 16 bits", utf16(QStringLiteral("<a n=\"\U0001F600\">\U0001F600 \U0008FEFF</a>")),
         nullptr},
        {"a declared single-byte encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", nullptr},
        {"a document type declaration", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "dtd"},
        {"a document type declaration in UTF-16", utf16(QStringLiteral("<!DOCTYPE a><a/>")), "dtd"},
        {"an entity never declared, in text", "<a>&e;</a>", "dtd"},
        {"an entity never declared, in a value", "<a b=\"&e;\"/>", "dtd"},
        {"a declaration inside the root", "<a><!ENTITY x \"y\"></a>", "dtd"},
        {"tags that do not match", "<a><b></a></b>", "error"},
        {"no end", "<a><b/>", "error"},
        {"two roots", "<a/><b/>", "error"},
        {"text before the root", "x<a/>", "error"},
        {"a control character", "<a>\x01</a>", "error"},
        {"bytes that are no UTF-8", "<a>\xC3\x28</a>", "error"},
        {"a comment of bytes that are no UTF-8, then a declaration",
         "<!-- \xC7\xE0 --><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", "error"},
        {"an attribute twice", "<a b=\"1\" b=\"2\"/>", "error"},
        {"a value without quotes", "<a b=1/>", "error"},
        {"a declaration not at the start", " <?xml version=\"1.0\"?><a/>", "error"},
        {"a reference to no character", "<a>&#0;</a>", "error"},
        {"a '<' in a value", "<a b=\"<\"/>", "error"},
        {"nothing", "", "error"},
    };
    for (const auto &c : cases) {
        const Said reference = byReader(c.xml);
        ASSERT_EQ(reference.error, c.refusal != nullptr) << c.what;
        const bool dtd = c.refusal && QByteArray(c.refusal) == "dtd";
        for (const qsizetype piece : {0, 1, 3, 7}) {
            const Said scanned = byScanner(c.xml, piece, reference);
            EXPECT_EQ(scanned.error, reference.error) << c.what << " in pieces of " << piece;
            EXPECT_EQ(scanned.refusal, dtd ? xmlguard::Refusal::Dtd : xmlguard::Refusal::None)
                << c.what << " in pieces of " << piece;
            if (!reference.error) {
                EXPECT_EQ(scanned.events, reference.events) << c.what << " in pieces of " << piece;
                EXPECT_EQ(scanned.attributes, reference.attributes) << c.what << " in pieces of " << piece;
            }
        }
    }
}

// The scanner compares each attribute with every one before it: an element
// of more attributes than the Reader takes is refused as the Reader refuses
// it, and one at the bound reads.
TEST(XmlScanner, RefusesAnElementOfMoreAttributesThanTheReaderTakes)
{
    for (const int count : {xmlguard::MaxAttributes, xmlguard::MaxAttributes + 1}) {
        QByteArray xml = "<r><c";
        for (int i = 0; i < count; ++i)
            xml += " a" + QByteArray::number(i) + "=\"1\"";
        xml += "/></r>";
        for (const qsizetype piece : {0, 5}) {
            const Said scanned = byScanner(xml, piece, {});
            EXPECT_EQ(scanned.error, count > xmlguard::MaxAttributes) << count;
            EXPECT_EQ(scanned.refusal,
                      count > xmlguard::MaxAttributes ? xmlguard::Refusal::TooLarge : xmlguard::Refusal::None);
        }
    }
}

// What is held is bounded as the Reader bounds it: text, names and values
// past the bound refuse the document, however it comes.
TEST(XmlScanner, RefusesMoreThanItsBound)
{
    const QByteArray text = "<a>" + QByteArray(100, 'x') + "</a>";
    const QByteArray values = "<a><b v=\"" + QByteArray(40, 'y') + "\"/><b v=\"" + QByteArray(40, 'y') + "\"/></a>";
    for (const QByteArray &xml : {text, values}) {
        for (const qsizetype piece : {0, 5}) {
            const Said scanned = byScanner(xml, piece, {}, 60);
            EXPECT_TRUE(scanned.error) << xml.constData();
            EXPECT_EQ(scanned.refusal, xmlguard::Refusal::TooLarge) << xml.constData();
        }
        EXPECT_FALSE(byScanner(xml, 0, {}, 1000).error);
    }
}
