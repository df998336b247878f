#pragma once

#include "platform/guard/ZipGuard.h"

#include <QByteArray>
#include <QIODevice>

#include <zlib.h>

namespace zipguard {

// A zlib stream (RFC 1950) inflated as it is read, under the bounds of
// Inflate(), so that a reader takes the inflated bytes a piece at a time and
// they are never held whole. Reading ends at the stream's end mark (what
// follows it is ignored); a damaged stream, or one inflating past the limits,
// ends reading with an error (read() gives -1) and says which.
class InflateDevice : public QIODevice
{
public:
    InflateDevice(const QByteArray &packed, const Limits &limits);
    ~InflateDevice() override;

    bool isSequential() const override { return true; }
    // The end mark was read.
    bool finished() const { return m_finished; }
    bool damaged() const { return m_damaged; }
    bool tooLarge() const { return m_tooLarge; }
    // Bytes inflated so far.
    qint64 inflated() const { return m_out; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_packed;
    Limits m_limits;
    z_stream m_z{};
    qint64 m_out = 0;
    bool m_finished = false;
    bool m_damaged = false;
    bool m_tooLarge = false;
};

} // namespace zipguard
