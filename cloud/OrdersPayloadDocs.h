#pragma once

// The XML documents the orders service carries in its byte containers:
// root "QXCloud2", one element per record, values as attributes. Numbers
// are written as plain decimal text with '.'; read with '.' or ',' (an
// integer through its text, 0 when absent or not a number); dates read as
// "dd.mm.yyyy hh:mm:ss", the time optional.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <stdexcept>
#include <vector>

class QXmlStreamAttributes;

// A document that is not one (not XML, another root, a document type, more
// than a cloud answer holds): what is wrong with it.
class TPayloadError : public std::runtime_error
{
public:
    explicit TPayloadError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The attribute read as the documents read numbers and dates.
int PayloadInt(const QXmlStreamAttributes &attributes, const QString &name);
double PayloadFloat(const QXmlStreamAttributes &attributes, const QString &name);
// Invalid when absent or not a date.
QDateTime PayloadDate(const QXmlStreamAttributes &attributes, const QString &name);
// Plain decimal text with '.', no exponent: 12, 0.5, 1234.25.
QString PayloadNumber(double value);

// One line of a request: a filling ordered on the web.
struct TCloudDocLine
{
    int id_doc = 0;
    int id_str = 0;
    int vid = 0;
    int id = 0;
    int cnt = 0;
    int id_zapoln = 0; // the matching filling type, 0 when none (filled by the window)
    int width = 0;     // millimetres
    int height = 0;
    double zena = 0;
    double summ = 0;
    QString form_name;
    QString komment;
};

// A new request a dealer placed on the web.
struct TCloudDoc
{
    int id_doc = 0; // cloud id
    QString company_sender;
    int depno = 0;
    QDateTime docdate;
    double summ = 0;
    double f_sqrt = 0;
    int cnt_izd = 0;
    QString komment;
    int id_blank = 0;
    int VidError = 0; // filled by the window
    std::vector<TCloudDocLine> lines;
};

// "ReceiveNewDocs": the requests in document order, their lines in received
// order. An empty stream is no requests. Throws TPayloadError.
std::vector<TCloudDoc> ParseReceiveNewDocs(const QByteArray &document);

// A request turned into an order, as "AcceptNewDocs" confirms it.
struct TAcceptedDoc
{
    int id_doc = 0; // the request's cloud id
    int docnum = 0; // the order's number
    double summ = 0;
    QList<double> zena; // the order's line prices in line order
};
QByteArray AcceptNewDocsDocument(const QList<TAcceptedDoc> &docs);

// "SendCancelled": the cloud ids of the rejected requests.
QByteArray SendCancelledDocument(const QList<int> &ids);

// A document of "QXCloud2" with one element of the given name per record,
// each holding its attributes in order: the writer of the flat documents.
using TPayloadAttributes = QList<std::pair<QString, QString>>;
QByteArray PayloadDocument(const QString &element, const QList<TPayloadAttributes> &records);
