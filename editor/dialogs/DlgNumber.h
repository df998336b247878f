#pragma once

// Numbers typed into the editor's small dialogs: the user's number format,
// or a point or comma as the decimal separator.

#include <QLocale>
#include <QString>

#include <cmath>

inline bool ReadDlgNumber(const QString &text, double &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    value = QLocale().toDouble(t, &ok);
    if (!ok) {
        QString c = t;
        c.replace(u',', u'.');
        value = QLocale::c().toDouble(c, &ok);
    }
    return ok && std::isfinite(value);
}
