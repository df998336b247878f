#pragma once

// The engine's entry for an object's own rows, and what every row
// calculator shares: building a row, its price from the reference cache, the
// side colours of a two-sided colour and the rounding of counts.

#include "model/QXCadSpecDetals.h"

#include "core/Messages.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

class TCadObject;
class TQXIzd;
struct TQXSpr_SysPprofils_Spec;

// Empties the object's rows and fills them by its kind: the product (its
// insert, then its mounting), joints, profile elements, fillings, sashes,
// glazing bars and glazing-bar joints have calculators here; every other kind (accessories included) keeps an
// empty list.
// The result is the calculator's.
double CalcCadObjectSpec(TCadObject &object);

namespace spec {

// Appends a zero row to the object's list with its two captions, the
// object's id, the material and the material's koeff.
TQXCadSpecDetals &AddRow(TCadObject &object, const QString &group_text, const QString &object_text,
                         const TQXSpr_Mat &mat);

// AddRow and then SetColorAndPrice with the colour.
TQXCadSpecDetals &AddPricedRow(TCadObject &object, const QString &group_text, const QString &object_text,
                               const TQXSpr_Mat &mat, const TQXSpr_Color &color);

// Appends a copy of the row to the object's list: the further pieces of a
// row cut in several.
TQXCadSpecDetals &AddRowCopy(TCadObject &object, const TQXCadSpecDetals &row);

// Sets the row's colour and its prices: the first entry of the cached
// material's colour price list with that colour. Without one the prices are
// 0 and the colour becomes id 0, "не определен".
void SetColorAndPrice(TQXCadSpecDetals &row, const TQXSpr_Color &color);

// Texts equal because they are one: the same characters in the same place,
// told without reading them (the message table and the reference data hand
// out the one string again and again).
inline bool SameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && a.data_ptr().data() == b.data_ptr().data();
}

// Equal texts, told at once when they are one.
inline bool EqualText(const QString &a, const QString &b)
{
    return SameText(a, b) || a == b;
}

// The texts of the last few objects a calculator named under one caption, so
// that its rows share them; a change of caption (another language) forgets
// them.
template <typename Known, std::size_t Remembered = 8>
class RecentTexts
{
public:
    // The caption of the message table's entry, looked up again only when
    // the table changed; what was kept under another caption is forgotten.
    const QString &under(MsgId entry)
    {
        const quint64 revision = Messages::revision();
        if (revision != m_revision) {
            under(msg(entry));
            m_revision = revision;
        }
        return m_caption;
    }
    // Forgets what was kept under another caption.
    void under(const QString &caption)
    {
        if (SameText(caption, m_caption))
            return;
        const bool same = caption == m_caption;
        m_caption = caption;
        if (same)
            return;
        m_count = 0;
        m_next = 0;
    }
    template <typename Matches>
    const Known *find(Matches matches) const
    {
        for (std::size_t i = 0; i < m_count; ++i)
            if (matches(m_known[i]))
                return &m_known[i];
        return nullptr;
    }
    // Keeps `known` in place of the oldest once all places are taken.
    const Known &add(Known known)
    {
        Known &slot = m_known[m_next];
        slot = std::move(known);
        m_next = (m_next + 1) % Remembered;
        m_count = std::min(m_count + 1, Remembered);
        return slot;
    }

private:
    QString m_caption;
    quint64 m_revision = ~quint64(0);
    std::array<Known, Remembered> m_known;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
};

// "<caption><separator><name>", the caption from the message table. The
// rows of one calculator mostly share their texts, the objects of a product
// taking turns between a handful of names: the texts of the last few names
// are kept, built again only when the caption changes, not for every row of
// a product of thousands, and their rows share the one string.
class RowText
{
public:
    RowText(MsgId caption, const QString &separator) : m_caption(caption), m_separator(separator) {}

    // Valid until the next call.
    const QString &operator()(const QString &name);

private:
    struct Known
    {
        QString name;
        QString text;
    };

    MsgId m_caption;
    QString m_separator;
    RecentTexts<Known> m_known;
};

// "<caption><separator><art>) <name>" of a material, the caption from the
// message table. The lines of fillings, nets and inserts take turns between a
// handful of materials: the texts of the last few are kept.
class ArticleText
{
public:
    ArticleText(MsgId caption, const QString &separator) : m_caption(caption), m_separator(separator) {}

    // Valid until the next call.
    const QString &operator()(const TQXSpr_Mat &mat);

private:
    struct Known
    {
        QString art;
        QString name;
        QString text;
    };

    MsgId m_caption;
    QString m_separator;
    RecentTexts<Known> m_known;
};

// "ПС: " and the name of the product's profile system.
QString GroupText(const TQXIzd *izd);

// The inner (or outer) colour of `color`: the colour itself when it is
// one-sided, the cached inner (outer) colour when two-sided, `fallback` for
// any other kind of colour.
TQXSpr_Color SideColor(const TQXSpr_Color &color, bool inner, const TQXSpr_Color &fallback);

// A bar's row colour: the line's colour, or what its code stands for: the
// bar's colour (-30) or its inner (-31) or outer (-32) side, the product's
// colour (-41) or its outer (-42) or inner (-43) side.
TQXSpr_Color BarLineColor(const TQXSpr_Color &line_color, const TQXSpr_Color &bar,
                          const TQXSpr_Color &product);

// To the nearest integer, halves to even.
int RoundCount(double value);

// The amount of a profile line's row on a bar of `length` mm with radius r:
// its total, and by the material's cutting kind one row for the whole amount
// or pieces of one length each (square ends for a 90 line). False, with the
// total set, for a material that is neither counted nor cut.
bool SetProfileLineAmount(TQXCadSpecDetals &row, const TQXSpr_SysPprofils_Spec &line, double length,
                          double r);

} // namespace spec
