#include "exchange/PackDocument.h"

#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "platform/guard/XmlGuard.h"

#include <QBuffer>
#include <QSet>

#include <iterator>

namespace exchange {

namespace {

// The attribute names the writer writes, each kept as a byte (its place
// here plus one); any other name is spelled out after a zero byte.
constexpr const char *KnownNames[] = {
"docnum",
"depno",
"docdate",
"dog_no",
"fin_vid",
"findate",
"seb_syma",
"syma",
"syma_dolg",
"komment",
"id_blank",
"typ_doma",
"sotr_name",
"prim",
"img_map",
"prc_mont",
"syma_mont",
"s_only_bauart",
"s_acc_prc",
"s_acc_syma",
"s_izd_prc",
"s_izd_syma",
"s_aks_prc",
"s_aks_syma",
"s_job_prc",
"s_job_syma",
"id_val",
"kurs",
"is_pack",
"is_fact",
"adres_dest",
"USERDATA1",
"USERDATA2",
"USERDATA3",
"USERSTR1",
"S_NOT_MONT",
"status",
"massa",
"id_pred",
"id_group",
"name",
"adres",
"phone",
"cod_pred",
"inn",
"ogrn",
"rs",
"ks",
"bik",
"bank",
"INN",
"passport",
"ordno",
"typ_izd",
"kol",
"scheme",
"scheme2",
"id_color",
"f_sqrt",
"spec_is_manual",
"perimetr",
"params",
"zena_seb",
"zena_exp",
"id_diff",
"w",
"h",
"id_mont",
"zena_mont",
"diff_name",
"id_sys",
"sys_name",
"id_cons",
"id_parent_kontur",
"stv_params",
"id_furn",
"id_furn_var",
"id_furn_tip",
"W",
"H",
"n_pl",
"name_furn",
"komp_furn",
"tip_otkr_furn",
"id_elem",
"spr_vid",
"spr_id",
"alp_gor",
"n_stor",
"alp1",
"alp2",
"r",
"x1",
"x2",
"y1",
"y2",
"corn1",
"corn2",
"is_quad",
"id_detal",
"id_mat",
"koeff",
"alp1d",
"alp2d",
"qty",
"id_elem2",
"id_oper",
"cnt",
"is_cad",
"id_nabor",
"id_aks_nabor",
"s_not",
"vid",
"group_name",
"art",
"unit",
"unit2",
"tip_mat",
"typel",
"h_prof",
"l",
"duble_raskr",
"colcode",
"id_group_color",
"color_group_name",
"id_group_zena",
"zena_group_name",
"color_name",
"zena",
"id_doc",
"version",
"more180"
};
constexpr int KnownCount = int(std::size(KnownNames));
static_assert(KnownCount < 255);

// An open-addressed table from a name's code units to its place, for
// names given as Latin-1, UTF-8 or UTF-16 alike.
class NameTable
{
public:
    NameTable()
    {
        for (int i = 0; i < KnownCount; ++i) {
            const QLatin1StringView name(KnownNames[i]);
            size_t slot = hashOf(name) & Mask;
            while (m_slots[slot])
                slot = (slot + 1) & Mask;
            m_slots[slot] = quint8(i + 1);
        }
    }

    // The name's byte, 0 when it is not a known one.
    template <typename View>
    int id(View name) const
    {
        if (name.size() == 0 || name.size() > 32)
            return 0;
        for (size_t slot = hashOf(name) & Mask;; slot = (slot + 1) & Mask) {
            const int id = m_slots[slot];
            if (id == 0)
                return 0;
            const char *known = KnownNames[id - 1];
            qsizetype i = 0;
            for (; i < name.size(); ++i)
                if (known[i] == 0 || uint(known[i]) != codeUnit(name, i))
                    break;
            if (i == name.size() && known[i] == 0)
                return id;
        }
    }

private:
    static constexpr size_t Mask = 511;
    static uint codeUnit(QLatin1StringView v, qsizetype i) { return uchar(v.data()[i]); }
    static uint codeUnit(QUtf8StringView v, qsizetype i) { return uchar(v.data()[i]); }
    static uint codeUnit(QStringView v, qsizetype i) { return v.data()[i].unicode(); }
    template <typename View>
    static size_t hashOf(View name)
    {
        size_t h = 2166136261u;
        for (qsizetype i = 0; i < name.size(); ++i)
            h = (h ^ codeUnit(name, i)) * 16777619u;
        return h ^ (h >> 11);
    }
    quint8 m_slots[Mask + 1] = {};
};

const NameTable &names()
{
    static const NameTable table;
    return table;
}

int knownId(QAnyStringView name)
{
    return name.visit([](auto view) { return names().id(view); });
}

void appendVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.append(char(value));
}

qsizetype readVarint(const char *&p)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = uchar(*p++);
        value |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return qsizetype(value);
    }
}

// UTF-8 of the text appended, without a temporary for plain ASCII.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *dst = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            out.resize(at + i);
            out += text.mid(i).toUtf8();
            return;
        }
        dst[i] = char(c);
    }
}

void appendName(QByteArray &out, QAnyStringView name)
{
    const int id = knownId(name);
    out.append(char(id));
    if (id == 0) {
        const QByteArray utf8 = name.toString().toUtf8();
        appendVarint(out, quint64(utf8.size()));
        out += utf8;
    }
}

// A value: its UTF-8 bytes after their length. Short ASCII is written straight
// after a one-byte length, which is fixed once the text is in.
void appendValue(QByteArray &out, QStringView value)
{
    if (value.size() < 0x80) {
        const qsizetype lengthAt = out.size();
        out.append(char(0));
        appendUtf8(out, value);
        const qsizetype size = out.size() - lengthAt - 1;
        if (size < 0x80) {
            out[lengthAt] = char(size);
            return;
        }
        const QByteArray utf8 = out.mid(lengthAt + 1);
        out.truncate(lengthAt);
        appendVarint(out, quint64(utf8.size()));
        out += utf8;
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    appendVarint(out, quint64(utf8.size()));
    out += utf8;
}

} // namespace

class PackNodeAccess
{
public:
    // What the node and its descendants hold of attributes, in bytes.
    static qsizetype attrBytes(const PackNode &node)
    {
        qsizetype bytes = node.m_attrs.size();
        for (const PackNode &c : node.children)
            bytes += attrBytes(c);
        return bytes;
    }

    // The element's attributes in the node's form, held without spare room.
    static void setAttributes(PackNode &node, const QXmlStreamAttributes &attributes, QByteArray &scratch)
    {
        scratch.clear();
        for (const QXmlStreamAttribute &a : attributes) {
            appendName(scratch, a.qualifiedName());
            appendValue(scratch, a.value());
        }
        node.m_attrs = QByteArray(scratch.constData(), scratch.size());
    }
};

bool PackNode::nextAttr(qsizetype &pos, QByteArrayView &attrName, QByteArrayView &attrValue) const
{
    if (pos >= m_attrs.size())
        return false;
    const char *p = m_attrs.constData() + pos;
    const uchar tag = uchar(*p++);
    if (tag) {
        attrName = QByteArrayView(KnownNames[tag - 1], qsizetype(qstrlen(KnownNames[tag - 1])));
    } else {
        const qsizetype size = readVarint(p);
        attrName = QByteArrayView(p, size);
        p += size;
    }
    const qsizetype size = readVarint(p);
    attrValue = QByteArrayView(p, size);
    pos = (p + size) - m_attrs.constData();
    return true;
}

qsizetype PackNode::attrCount() const
{
    qsizetype count = 0, pos = 0;
    QByteArrayView n, v;
    while (nextAttr(pos, n, v))
        ++count;
    return count;
}

QByteArrayView PackNode::raw(QAnyStringView attrName) const
{
    const int id = knownId(attrName);
    const char *p = m_attrs.constData();
    const char *const end = p + m_attrs.size();
    while (p < end) {
        const uchar tag = uchar(*p++);
        bool match = tag != 0 && tag == id;
        if (tag == 0) {
            const qsizetype size = readVarint(p);
            match = id == 0 && QAnyStringView::equal(QUtf8StringView(p, size), attrName);
            p += size;
        }
        const qsizetype size = readVarint(p);
        if (match)
            return QByteArrayView(p, size);
        p += size;
    }
    return {};
}

QString PackNode::value(QAnyStringView attrName) const
{
    return QString::fromUtf8(raw(attrName));
}

void PackNode::set(QAnyStringView attrName, const QString &value)
{
    const int id = knownId(attrName);
    const char *const begin = m_attrs.constData();
    const char *p = begin;
    const char *const end = p + m_attrs.size();
    while (p < end) {
        const uchar tag = uchar(*p++);
        bool match = tag != 0 && tag == id;
        if (tag == 0) {
            const qsizetype size = readVarint(p);
            match = id == 0 && QAnyStringView::equal(QUtf8StringView(p, size), attrName);
            p += size;
        }
        const qsizetype lengthAt = p - begin;
        const qsizetype size = readVarint(p);
        p += size;
        if (match) {
            // The value's length and the value are rewritten in place of the old ones.
            QByteArray rebuilt = m_attrs.left(lengthAt);
            const QByteArray utf8 = value.toUtf8();
            appendVarint(rebuilt, quint64(utf8.size()));
            rebuilt += utf8;
            rebuilt += QByteArrayView(m_attrs).sliced(p - begin);
            m_attrs = std::move(rebuilt);
            return;
        }
    }
    append(attrName, value);
}

void PackNode::append(QAnyStringView attrName, QByteArrayView utf8Value)
{
    appendName(m_attrs, attrName);
    appendVarint(m_attrs, quint64(utf8Value.size()));
    m_attrs.append(utf8Value);
}

void PackNode::append(QAnyStringView attrName, const QString &value)
{
    appendName(m_attrs, attrName);
    appendValue(m_attrs, value);
}

PackNode &PackNode::add(const QString &childName)
{
    children.emplace_back(childName);
    return children.back();
}

const PackNode *PackNode::child(QAnyStringView childName) const
{
    for (const PackNode &c : children)
        if (QAnyStringView::equal(c.name, childName))
            return &c;
    return nullptr;
}

QString PackRootName()
{
    return QStringLiteral("Orvanex-barter_4");
}

namespace {

// An attribute value as XML writes it: the markup characters and the line
// breaks and tabs escaped, the control characters XML cannot carry left out.
void appendEscaped(QByteArray &out, QByteArrayView value)
{
    const char *p = value.data();
    const char *const end = p + value.size();
    while (p < end) {
        const char *plain = p;
        while (p < end) {
            const uchar c = uchar(*p);
            if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"')
                break;
            // U+FFFE and U+FFFF are no characters of XML either.
            if (c == 0xEF && end - p >= 3 && uchar(p[1]) == 0xBF && (uchar(p[2]) & 0xFE) == 0xBE)
                break;
            ++p;
        }
        out.append(plain, p - plain);
        if (p == end)
            break;
        switch (*p) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\t': out.append("&#9;"); break;
        case '\n': out.append("&#10;"); break;
        case '\r': out.append("&#13;"); break;
        default: break;
        }
        p += uchar(*p) == 0xEF ? 3 : 1;
    }
}

void writeNode(QByteArray &out, const PackNode &node)
{
    const QByteArray name = node.name.toUtf8();
    out.append('<');
    out.append(name);
    qsizetype pos = 0;
    QByteArrayView attrName, attrValue;
    while (node.nextAttr(pos, attrName, attrValue)) {
        out.append(' ');
        out.append(attrName);
        out.append("=\"", 2);
        appendEscaped(out, attrValue);
        out.append('"');
    }
    if (node.children.empty()) {
        out.append("/>", 2);
        return;
    }
    out.append('>');
    for (const PackNode &c : node.children)
        writeNode(out, c);
    out.append("</", 2);
    out.append(name);
    out.append('>');
}

} // namespace

QByteArray WritePackXml(const PackNode &root)
{
    QByteArray out("<?xml version=\"1.0\"?>");
    // Names and quotes take about as much again as the values; room enough
    // so that the text is not copied as it grows.
    out.reserve(PackNodeAccess::attrBytes(root) * 5 / 2 + 4096);
    writeNode(out, root);
    out.append('\n');
    return out;
}

namespace {

// Element names repeat all through a package: each is kept once and shared
// by every node that carries it. The table is bounded, so a document of ever new names costs no
// more than one without the table.
class SharedTexts
{
public:
    QString get(QStringView text)
    {
        if (text.isEmpty() || text.size() > MaxSharedLength)
            return text.toString();
        const auto found = m_texts.constFind(QString::fromRawData(text.data(), text.size()));
        if (found != m_texts.constEnd())
            return *found;
        QString copy = text.toString();
        if (m_texts.size() < MaxShared)
            m_texts.insert(copy);
        return copy;
    }

private:
    static constexpr qsizetype MaxSharedLength = 24;
    static constexpr qsizetype MaxShared = 4096;
    QSet<QString> m_texts;
};

} // namespace

PackNode ReadPackXml(const QByteArray &text)
{
    // Read through a device, the reader decodes a piece at a time rather
    // than the whole text at once.
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    xmlguard::Reader xml(&device, MaxPackXmlSize);
    const auto fail = [&xml](const QString &reason) -> PackError {
        return PackError(msgFormat(MsgId::PackBadXml, reason, xml.lineNumber()));
    };
    PackNode root;
    std::vector<PackNode *> path;
    qint64 elements = 0;
    qint64 attributeCount = 0;
    SharedTexts shared;
    QByteArray scratch;
    while (!xml.atEnd()) {
        const xmlguard::Reader::TokenType token = xml.readNext();
        if (xml.refusal() == xmlguard::Refusal::TooLarge)
            throw PackError(msg(MsgId::PackArchiveTooLarge));
        if (xml.refusal() == xmlguard::Refusal::Dtd)
            throw fail(QStringLiteral("DOCTYPE"));
        switch (token) {
        case xmlguard::Reader::StartElement: {
            // Empty elements and attributes cost their node however short
            // their text: they are counted against the characters read so far.
            const qint64 read = xml.characterOffset();
            if (++elements > MaxPackElements || (elements > ElementsWithoutBytes && elements > read / MinPackBytesPerElement))
                throw fail(QStringLiteral("elements > %1").arg(elements - 1));
            if (int(path.size()) >= MaxPackDepth)
                throw fail(QStringLiteral("depth > %1").arg(MaxPackDepth));
            const QXmlStreamAttributes attributes = xml.attributes();
            attributeCount += attributes.size();
            if (attributeCount > AttributesWithoutBytes && attributeCount > read / MinPackBytesPerAttribute)
                throw fail(QStringLiteral("attributes > %1").arg(read / MinPackBytesPerAttribute));
            PackNode *node = path.empty() ? &root : &path.back()->add(shared.get(xml.name()));
            if (path.empty())
                root.name = xml.name().toString();
            if (!attributes.isEmpty())
                PackNodeAccess::setAttributes(*node, attributes, scratch);
            path.push_back(node);
            break;
        }
        case xmlguard::Reader::EndElement:
            // Its children are all read: no room kept for more.
            path.back()->children.shrink_to_fit();
            path.pop_back();
            break;
        default:
            break;
        }
    }
    // Qt's own texts are English: a cut file, the usual case, is told apart.
    if (xml.error() == xmlguard::Reader::PrematureEndOfDocumentError)
        throw PackError(msgFormat(MsgId::PackXmlCut, xml.lineNumber()));
    if (xml.hasError())
        throw PackError(msgFormat(MsgId::PackXmlMalformed, xml.lineNumber()));
    if (root.name.isEmpty())
        throw fail(QStringLiteral("no root"));
    return root;
}

} // namespace exchange
