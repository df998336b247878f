#pragma once

#include <QByteArray>
#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <vector>

// An order package document held in memory: elements with their attributes
// in written order and their children; the package carries everything in
// attributes, so text content is not kept. The reader takes outside input:
// it refuses document type declarations (and so every entity but the five
// predefined ones), nesting deeper than the format has and more elements
// than a package of sane size holds.
namespace exchange {

// A package that cannot be read or imported, with the reason for the user.
class PackError : public std::runtime_error
{
public:
    explicit PackError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// An element of a package document. Its attributes are kept in written
// order in one block of bytes: the names the format uses as a byte each,
// other names spelled out, every value as its UTF-8 text, so that a node
// holds less than its XML took; values are converted where they are used.
// Nodes are values: a copy is changed without touching the original.
struct PackNode
{
    QString name;
    std::vector<PackNode> children;

    PackNode() = default;
    explicit PackNode(const QString &elementName) : name(elementName) {}

    // The attribute's value as UTF-8, a null view (isNull()) when the
    // element does not carry it. Valid until the node is changed.
    QByteArrayView raw(QAnyStringView attrName) const;
    bool has(QAnyStringView attrName) const { return !raw(attrName).isNull(); }
    // The value, empty when missing.
    QString value(QAnyStringView attrName) const;
    // Replaces the attribute's value, or appends it.
    void set(QAnyStringView attrName, const QString &value);
    // Appends an attribute the element does not carry yet (the writer's way).
    void append(QAnyStringView attrName, QByteArrayView utf8Value);
    void append(QAnyStringView attrName, const QString &value);
    // The attribute at `pos` (0 for the first) as UTF-8 name and value,
    // moving `pos` to the next one; false past the last.
    bool nextAttr(qsizetype &pos, QByteArrayView &attrName, QByteArrayView &attrValue) const;
    qsizetype attrCount() const;
    // Appends a child and returns it.
    PackNode &add(const QString &childName);
    // The first child of that name, or null.
    const PackNode *child(QAnyStringView childName) const;

private:
    friend class PackNodeAccess;
    QByteArray m_attrs;
};

// The document's root element name.
QString PackRootName();

// UTF-8 XML with the declaration "<?xml version="1.0"?>" (no encoding named).
QByteArray WritePackXml(const PackNode &root);
// The document's root element. Throws PackError for a text that is no
// well-formed XML, has a document type declaration, nests deeper than
// MaxPackDepth, or holds more elements than MaxPackElements or, past the
// first ElementsWithoutBytes, than one per MinPackBytesPerElement of the
// characters read, or past the first AttributesWithoutBytes more attributes
// than one per MinPackBytesPerAttribute, and "Архив пакета заказов слишком велик" for more
// characters than MaxPackXmlSize.
PackNode ReadPackXml(const QByteArray &xml);

constexpr int MaxPackDepth = 16;
constexpr int MaxPackElements = 4'000'000;
// An element the writer writes takes far more with its attributes (a line
// some hundreds of bytes, a detail some two hundred): a document of empty
// elements, which would fill the memory from a small archive, does not.
constexpr int MinPackBytesPerElement = 16;
constexpr int ElementsWithoutBytes = 1 << 16;
// The same for attributes: the writer's take some ten to twenty bytes each
// with their names, while a document of empty ones with names of their own
// would be held at several times its size.
constexpr int MinPackBytesPerAttribute = 8;
constexpr int AttributesWithoutBytes = 1 << 16;

} // namespace exchange
