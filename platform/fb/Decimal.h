#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace fb {

// An exact NUMERIC/DECIMAL value: units / 10^scale. Query::value() gives
// scaled numerics as double; Query::decimal() gives them exactly, and a
// QVariant holding a Decimal is passed to the engine without rounding.
struct Decimal
{
    qint64 units = 0;
    int scale = 0; // 0..18

    QString toString() const;
    double toDouble() const;
    // Parses "-123.4500" style text; nullopt for anything else or overflow.
    static std::optional<Decimal> fromString(QStringView text);

    friend bool operator==(const Decimal &, const Decimal &) = default;
};

} // namespace fb

Q_DECLARE_METATYPE(fb::Decimal)
