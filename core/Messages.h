#pragma once

// The message table: every text that code shows, logs or hands on (as opposed to the texts
// laid out on windows) is an entry of this table, named by its identifier and never spelled
// in code. The entries and their default texts live in core/messages.def.
//
//   QMessageBox::warning(..., msg(MsgId::ProgramAlreadyRunning));
//   log(msgFormat(MsgId::AboutUsersConnected, users));
//
// At start-up, before any window exists, the translation replaces translatable entries
// through Messages::setText; after that the table does not change.

#include <QString>

#include <array>
#include <concepts>
#include <span>

class QLocale;

enum class MsgId : int {
#define MSG(id, text) id,
#define MSG_UNTRANSLATED(id, text) id,
#include "core/messages.def"
#undef MSG
#undef MSG_UNTRANSLATED
};

// One argument of a formatted message: an integer for "%d", a real number for "%f" and
// "%m", a text for "%s".
class MsgArg
{
public:
    enum class Kind { Integer, Real, Text };

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    MsgArg(T value) : kind_(Kind::Integer), integer_(static_cast<qint64>(value))
    {
    }
    MsgArg(double value) : kind_(Kind::Real), real_(value) {}
    MsgArg(const QString &value) : kind_(Kind::Text), text_(value) {}

    Kind kind() const { return kind_; }
    qint64 integer() const { return integer_; }
    double real() const { return real_; }
    const QString &text() const { return text_; }

private:
    Kind kind_;
    qint64 integer_ = 0;
    double real_ = 0;
    QString text_;
};

namespace Messages {

int count();
QString text(MsgId id);
QString defaultText(MsgId id);
bool isTranslatable(MsgId id);

// The key under which a translation file names the entry: the default text upper-cased and
// stripped of leading and trailing blanks. Entries with equal defaults share a key.
QString translationKey(MsgId id);

// Replaces the entry's text with its translation. Refused (returns false, the entry keeps
// its text) for entries that are not translated and for a translation whose placeholders
// differ from the default's: the translation file comes from outside the program, and a
// placeholder it adds or drops would take arguments the caller never passed.
bool setText(MsgId id, const QString &text);

// Moves on with every text setText replaces: a reader that keeps texts made
// from the table's entries makes them again when it moved, instead of asking
// for every entry each time.
quint64 revision();

// The placeholder letters of a text in order ("%d", "%s", "%f", "%m"; "%%" is a plain percent
// sign), e.g. "dd" for "Счет № %d Отдел № %d".
QString placeholders(const QString &text);

// Fills the placeholders of a text from args, in order. An argument of another kind than its
// placeholder is shown in its own form; a placeholder without an argument stays as it is.
QString format(const QString &pattern, std::span<const MsgArg> args);

// Numbers for "%f" (two decimals, no grouping) and "%m" (grouped, two decimals, followed by
// the currency symbol) follow this locale. The default is Russian with the symbol "р.".
void setNumberFormat(const QLocale &locale, const QString &currencySymbol);

} // namespace Messages

inline QString msg(MsgId id)
{
    return Messages::text(id);
}

template <typename... Args>
QString msgFormat(MsgId id, const Args &...args)
{
    const std::array<MsgArg, sizeof...(Args)> list{MsgArg(args)...};
    return Messages::format(Messages::text(id), list);
}
