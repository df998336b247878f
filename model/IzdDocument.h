#pragma once

// The product document: the XML form of one product, root "Orvanex_4" with
// one "izd" element. Kind 1 carries the whole product tree and is what the
// program writes; kind 0 asks for a new rectangular product by reference ids,
// sizes and parameters. Documents come from order lines, typical
// constructions, packages and the cloud, so the reader takes no DTD or
// entity reference and bounds the document's size and depth.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TQXIzd;
class TSpecEngine;

// Why a document could not be read, as a text of the message table.
class IzdDocumentError
{
public:
    explicit IzdDocumentError(QString text) : text(std::move(text)) {}
    QString text;
};

constexpr qsizetype MaxIzdDocumentSize = 32 * 1024 * 1024;
// Levels of elements below the document: the program writes five at most.
constexpr int MaxIzdDocumentDepth = 16;
// What a document may hold: elements below the root, accessories and lines
// of parameters (the product's, its sashes' and nets', its accessories').
// Far above any product drawn in the editor, they keep the product read from
// a document within a small multiple of the document in memory.
constexpr int MaxIzdDocumentNodes = 131072;
constexpr int MaxIzdDocumentAks = 4096;
constexpr int MaxIzdDocumentParamLines = 65536;

// A parameter list as a document holds it: every line followed by CR LF.
QString ParamListText(const QStringList &lines);
// Lines split at CR LF, CR or LF; a break after the last line ends it.
QStringList ParamListFromText(const QString &text);

// The whole kind-1 document of the product: declaration version "1.0"
// without encoding, UTF-8.
QByteArray SaveIzdDocument(const TQXIzd &izd);
// Why a written document may not be stored: larger than the reader takes, or
// holding more than it takes, it could never be opened again. Empty when it
// may.
QString IzdDocumentSaveRefusal(const QByteArray &document);

// A new product built from a kind-0 or kind-1 document, calculating with
// `engine` (TQXIzd). Null when the document cannot be read, with the reason
// in `message`; nothing of a document that fails half-way is kept.
std::unique_ptr<TQXIzd> LoadIzdDocument(const QByteArray &document, TSpecEngine *engine, QString &message);
