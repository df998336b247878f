#pragma once

#include "cloud/CloudEnvelope.h"
#include "platform/guard/XmlGuard.h"

#include <QByteArray>
#include <QList>
#include <QString>

// SOAP 1.1 rpc/encoded messages of the cloud services, written and read with
// Qt's XML stream classes.

// One encoded value: a leaf with its xsi:type and text, a struct with its
// properties in order, or an array (type "SOAP-ENC:Array") of items.
struct SoapValue
{
    QString name;
    QString type;        // "xsd:string", "xsd:int", "NS2:TQXCloud2_DB", ...
    QString itemType;    // arrays: the items' type
    QString text;        // leaves
    QList<SoapValue> children;
    bool isNull = false; // xsi:nil

    static SoapValue string(const QString &name, const QString &value);
    static SoapValue integer(const QString &name, qint64 value);
    static SoapValue real(const QString &name, double value);
    static SoapValue boolean(const QString &name, bool value);
    static SoapValue bytes(const QString &name, const QByteArray &value); // base64Binary

    // The property or item named so; an empty value when there is none.
    const SoapValue &child(const QString &name) const;
    bool has(const QString &name) const;
    int toInt() const;
    double toDouble() const;
    bool toBool() const;
};
// Held in lists by the million in a large answer: grown in place.
Q_DECLARE_TYPEINFO(SoapValue, Q_RELOCATABLE_TYPE);

// The type namespace of a service's records ("urn:" + the interface unit).
QString SoapTypeNamespace(const QString &serviceNamespace);

// The request envelope: the body element is the operation in the service's
// namespace, its children the parameters in order.
QString SoapRequestEnvelope(const QString &serviceNamespace, const QString &operation,
                            const QList<SoapValue> &parameters);
// A response envelope in UTF-8 with its declaration: "<operation>Response"
// holding "return" (no return for an operation without a result), then the
// out parameters.
QByteArray SoapResponseEnvelope(const QString &serviceNamespace, const QString &operation,
                                const SoapValue *result, const QList<SoapValue> &outParameters = {});
QByteArray SoapFaultEnvelope(const QString &faultCode, const QString &faultString);

// What a body element holds: the operation element with its children, or a
// fault; `ok` false when the document is no SOAP envelope, or when it was
// refused (`refusal` says why).
struct SoapMessage
{
    bool ok = false;
    bool fault = false;
    QString faultString;
    SoapValue body; // the element inside SOAP-ENV:Body, by local name
    xmlguard::Refusal refusal = xmlguard::Refusal::None; // TooLarge also for a body inflating too far
    bool crowded = false; // refused: its values would take more memory than its size warrants
};
// Each element read is held as a value of its own, with its name, type and
// text where they are not shared with others: the values read may take at
// most that many bytes of memory per byte or character of the envelope read
// so far, beyond a first allowance. The densest answer the services write,
// an array of one-digit int items of 33 bytes each, takes under five.
constexpr qint64 SoapMemoryPerByte = 6;
constexpr qint64 SoapMemoryWithoutBytes = qint64(8) << 20;
// Reads an envelope from bytes (their XML declaration gives the encoding),
// from text, or from a device as it gives its bytes. A document type
// declaration is refused, and so is an envelope holding more than
// MaxCloudAnswerSize characters or values taking more memory than its size
// warrants.
SoapMessage ParseSoapEnvelope(const QByteArray &bytes);
SoapMessage ParseSoapEnvelope(const QString &text);
SoapMessage ParseSoapEnvelope(QIODevice *device);
// A response body as it comes over the wire, unwrapped as UnwrapResponse()
// does (a body that inflates too far is refused as TooLarge) and read as it
// inflates, so that the inflated envelope is never held whole.
SoapMessage ReadSoapResponse(CloudService service, QByteArray body, TCloudCompression &compression);

// The same rule for the XML documents that travel inside an answer's values:
// None when the document may be read.
xmlguard::Refusal CheckCloudXml(const QString &xml);
