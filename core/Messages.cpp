/*
 * Keeps the program's message texts and turns them into finished strings. The defaults are a
 * constant array indexed by MsgId; a mutable copy of it starts out equal and takes translations
 * through setText, which compares placeholder letters with the default before it stores anything.
 * format walks a pattern and hands each placeholder with its argument to render, which uses the
 * shared number format. Only the revision counter is atomic: the texts and the number format have
 * no lock, so they must not be changed while another thread reads them.
 */
#include "core/Messages.h"

#include "core/ValueConv.h"
#include "platform/text/NumberFormat.h"

#include <QLocale>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

struct Entry
{
    const char16_t *text;
    bool translatable;
};

// The same list generates MsgId in the header, so an entry's position here equals its enumerator's
// value. The empty u"" joins with the plain literal after it and makes the whole text UTF-16.
constexpr Entry defaults[] = {
#define MSG(id, text) {u"" text, true},
#define MSG_UNTRANSLATED(id, text) {u"" text, false},
#include "core/messages.def"
#undef MSG
#undef MSG_UNTRANSLATED
};

constexpr int entryCount = int(std::size(defaults));

// Relaxed order is enough for a counter that only tells that something changed; it does not make
// the texts themselves visible to another thread.
std::atomic<quint64> changes{0};

// The current texts, filled with the defaults on first use so that readers in other
// translation units' static initialisers find them too.
std::vector<QString> &current()
{
    static std::vector<QString> texts = [] {
        std::vector<QString> list;
        list.reserve(entryCount);
        for (const Entry &e : defaults)
            list.push_back(QString::fromUtf16(e.text));
        return list;
    }();
    return texts;
}

struct NumberFormat
{
    QLocale fixed;
    QLocale currency;
    QString symbol;
};

NumberFormat makeNumberFormat(const QLocale &locale, const QString &currencySymbol)
{
    NumberFormat f{locale, locale, currencySymbol};
    // Only the copy for "%f" drops the group separator; the currency copy keeps the locale's own
    // options, so sums stay grouped.
    f.fixed.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return f;
}

NumberFormat &numberFormat()
{
    static NumberFormat f = makeNumberFormat(RussianLocale(), QStringLiteral("р."));
    return f;
}

int index(MsgId id)
{
    const int i = int(id);
    // The check vanishes in builds without assertions, so an id cast from a number must already be
    // in range.
    Q_ASSERT(i >= 0 && i < entryCount);
    return i;
}

bool isConversion(QChar c)
{
    switch (c.toLower().unicode()) {
    case u'd':
    case u's':
    case u'f':
    case u'm':
        return true;
    default:
        return false;
    }
}

QString fixed(double v)
{
    return numberFormat().fixed.toString(v, 'f', 2);
}

// The argument's kind decides first, the letter second. With the default locale the integer 5
// under "%f" gives "5,00", and the real 2.6 under "%d" gives "3". Halves go to the even neighbour
// in the usual rounding mode, so 2.5 gives "2". A text ignores the letter.
QString render(QChar conversion, const MsgArg &arg)
{
    const char16_t c = conversion.toLower().unicode();
    switch (arg.kind()) {
    case MsgArg::Kind::Text:
        return arg.text();
    case MsgArg::Kind::Integer:
        if (c == u'f')
            return fixed(double(arg.integer()));
        if (c == u'm')
            return numberFormat().currency.toCurrencyString(double(arg.integer()), numberFormat().symbol, 2);
        return QString::number(arg.integer());
    case MsgArg::Kind::Real:
        if (c == u'd')
            return QString::number(qint64(std::nearbyint(arg.real())));
        if (c == u'm')
            return numberFormat().currency.toCurrencyString(arg.real(), numberFormat().symbol, 2);
        return fixed(arg.real());
    }
    return {};
}

} // namespace

namespace Messages {

int count()
{
    return entryCount;
}

QString text(MsgId id)
{
    return current()[index(id)];
}

QString defaultText(MsgId id)
{
    return QString::fromUtf16(defaults[index(id)].text);
}

bool isTranslatable(MsgId id)
{
    return defaults[index(id)].translatable;
}

QString translationKey(MsgId id)
{
    return TrimBlanks(defaultText(id).toUpper());
}

bool setText(MsgId id, const QString &text)
{
    if (!isTranslatable(id))
        return false;
    // Compared with the default rather than the current text, so an entry can be translated again.
    if (placeholders(text).compare(placeholders(defaultText(id)), Qt::CaseInsensitive) != 0)
        return false;
    current()[index(id)] = text;
    changes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

quint64 revision()
{
    return changes.load(std::memory_order_relaxed);
}

QString placeholders(const QString &text)
{
    QString letters;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'%')
            continue;
        const QChar next = text.at(i + 1);
        if (next == u'%' || isConversion(next)) {
            if (next != u'%')
                letters += next.toLower();
            // Steps over the second character, so that "%%d" counts as a percent sign and a plain
            // d, not as "%d".
            ++i;
        }
    }
    return letters;
}

QString format(const QString &pattern, std::span<const MsgArg> args)
{
    QString out;
    out.reserve(pattern.size());
    size_t nextArg = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A percent sign at the very end has no letter to follow it and is copied as it is.
        if (c != u'%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const QChar next = pattern.at(i + 1);
        if (next == u'%') {
            out += u'%';
            ++i;
        } else if (isConversion(next)) {
            // Arguments left over when the pattern ends are ignored.
            if (nextArg < args.size())
                out += render(next, args[nextArg++]);
            else
                out += QStringView(pattern).mid(i, 2);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void setNumberFormat(const QLocale &locale, const QString &currencySymbol)
{
    numberFormat() = makeNumberFormat(locale, currencySymbol);
}

} // namespace Messages
