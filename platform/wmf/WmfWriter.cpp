#include "platform/wmf/WmfWriter.h"

#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint16 MemoryMetafile = 1;
constexpr quint16 HeaderWords = 9;
constexpr quint16 Version300 = 0x0300;
constexpr quint32 RecordHeaderWords = 3;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

bool fitsInt16(int value)
{
    return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
}

} // namespace

bool WmfWriter::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool WmfWriter::setPlaceableHeader(const QRect &bounds, quint16 unitsPerInch)
{
    if (!fitsInt16(bounds.left()) || !fitsInt16(bounds.top()) || !fitsInt16(bounds.left() + bounds.width())
        || !fitsInt16(bounds.top() + bounds.height()))
        return fail(QStringLiteral("Metafile bounds outside the 16-bit range"));
    if (unitsPerInch == 0)
        return fail(QStringLiteral("Metafile units per inch must not be 0"));
    m_placeable = true;
    m_bounds = bounds;
    m_unitsPerInch = unitsPerInch;
    return true;
}

bool WmfWriter::addRecord(quint16 function, const QByteArray &params)
{
    if (params.size() % 2 != 0)
        return fail(QStringLiteral("Metafile record parameters must be whole words"));
    const quint64 words = RecordHeaderWords + quint64(params.size()) / 2;
    // The file's size is counted in 32-bit words too.
    const quint64 total = HeaderWords + quint64(m_records.size()) / 2 + words + RecordHeaderWords;
    if (total > std::numeric_limits<quint32>::max())
        return fail(QStringLiteral("Metafile too large"));
    put32(m_records, quint32(words));
    put16(m_records, function);
    m_records.append(params);
    m_maxRecordWords = std::max(m_maxRecordWords, quint32(words));
    return true;
}

int WmfWriter::createObject(quint16 function, const QByteArray &params)
{
    const qsizetype free = m_objectSlots.indexOf(false);
    if (free < 0 && m_objectSlots.size() >= std::numeric_limits<quint16>::max()) {
        fail(QStringLiteral("Too many metafile objects"));
        return -1;
    }
    if (!addRecord(function, params))
        return -1;
    if (free >= 0) {
        m_objectSlots[free] = true;
        return int(free);
    }
    m_objectSlots.append(true);
    return int(m_objectSlots.size() - 1);
}

bool WmfWriter::deleteObject(int index)
{
    if (index < 0 || index >= m_objectSlots.size() || !m_objectSlots.at(index))
        return fail(QStringLiteral("No metafile object in slot %1").arg(index));
    QByteArray params;
    put16(params, quint16(index));
    if (!addRecord(MetaDeleteObject, params))
        return false;
    m_objectSlots[index] = false;
    return true;
}

bool WmfWriter::comment(const QByteArray &text)
{
    if (text.size() > std::numeric_limits<quint16>::max())
        return fail(QStringLiteral("Metafile comment longer than 65535 bytes"));
    QByteArray params;
    params.reserve(4 + text.size() + 1);
    put16(params, MfComment);
    put16(params, quint16(text.size()));
    params.append(text);
    if (params.size() % 2 != 0)
        params.append('\0');
    return addRecord(MetaEscape, params);
}

QByteArray WmfWriter::data() const
{
    QByteArray out;
    out.reserve(22 + HeaderWords * 2 + m_records.size() + RecordHeaderWords * 2);
    if (m_placeable) {
        put32(out, PlaceableKey);
        put16(out, 0);
        put16(out, quint16(qint16(m_bounds.left())));
        put16(out, quint16(qint16(m_bounds.top())));
        put16(out, quint16(qint16(m_bounds.left() + m_bounds.width())));
        put16(out, quint16(qint16(m_bounds.top() + m_bounds.height())));
        put16(out, m_unitsPerInch);
        put32(out, 0);
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= qFromLittleEndian<quint16>(out.constData() + 2 * i);
        put16(out, checksum);
    }
    const quint32 sizeWords = HeaderWords + quint32(m_records.size() / 2) + RecordHeaderWords;
    put16(out, MemoryMetafile);
    put16(out, HeaderWords);
    put16(out, Version300);
    put32(out, sizeWords);
    put16(out, quint16(m_objectSlots.size()));
    put32(out, m_maxRecordWords);
    put16(out, 0);
    out.append(m_records);
    put32(out, RecordHeaderWords);
    put16(out, MetaEof);
    return out;
}

bool WmfWriter::write(QIODevice *device)
{
    const QByteArray bytes = data();
    if (!device || device->write(bytes) != bytes.size())
        return fail(device ? device->errorString() : QStringLiteral("No device to write the metafile to"));
    return true;
}

bool WmfWriter::save(const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = data();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
