/*
 * Builds a one-line text for a construction object by switching on its vid, and sends each number
 * through one formatter so that rounding and grouping agree across the kinds. The object is only
 * read; null, or a vid without a case, gives an empty string. The casts are unchecked, so vid must
 * match the object's real type.
 */
#include "model/IzdHeader.h"

#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <cmath>

QString FormatHeaderNumber(double value, const QLocale &locale)
{
    // A locale may carry the option that drops digit grouping. It is cleared on a copy, and the
    // locale's other number options stay in force.
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Adding 0 turns a negative zero, left by a small negative value, into 0.
    const double tenths = std::nearbyint(value * 10) + 0.0;
    // Decided on the rounded tenths, not on value: 1200.04 gives 12000 tenths and no decimal,
    // while 1234.56 gives 12346 and shows 1234.6 with its grouping.
    const bool whole = std::fmod(tenths, 10) == 0;
    return grouped.toString(tenths / 10, 'f', whole ? 0 : 1);
}

QString GetCadObjectHeaderText(const TCadObject *object, const QLocale &locale)
{
    if (!object)
        return {};
    const auto F = [&](double v) { return FormatHeaderNumber(v, locale); };
    switch (object->vid) {
    case TCadObject::VidIzd:
        return static_cast<const TQXIzd *>(object)->sys.name;
    case TCadObject::VidElem: {
        const auto *e = static_cast<const TQXElem *>(object);
        // The bracket after the arc height stands unmatched in the text the
        // inspector has always shown.
        QString text = u'(' + e->mat->art + QStringLiteral(") w = ") + F(e->axis_length) +
            QStringLiteral(" (") + F(e->alp1) + QStringLiteral("; ") + F(e->alp2) + u')' + F(e->h) +
            QStringLiteral(") ");
        // A straight bar has h equal to 0 and so no radius to show.
        if (e->h != 0)
            text += QStringLiteral(" r = ") + F(e->r);
        return text;
    }
    case TCadObject::VidZapoln: {
        const auto *z = static_cast<const TQXZapoln *>(object);
        return u'(' + z->formula + QStringLiteral(") ") + F(z->w) + QStringLiteral(" x ") + F(z->h) +
            QStringLiteral(" x ") + F(z->thickness);
    }
    case TCadObject::VidKontur: {
        const auto *k = static_cast<const TQXKontur *>(object);
        return F(k->x_max - k->x_min) + QStringLiteral(" x ") + F(k->y_max - k->y_min);
    }
    case TCadObject::VidAks: {
        const auto *a = static_cast<const TQXAks *>(object);
        return a->aks_nabor.name + QStringLiteral(" (") + F(a->length) + u')';
    }
    case TCadObject::VidSoed: {
        const auto *s = static_cast<const TQXSoed *>(object);
        return u'(' + F(s->x) + u';' + F(s->y) + QStringLiteral(") - (") + F(s->x2) + u';' +
            F(s->y2) + u')';
    }
    default:
        return {};
    }
}
