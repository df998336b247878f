/*
 * Spells whole numbers in words and picks the word form that agrees with a number. NumberToWords
 * works from trillions down to thousands, spelling each part of up to three digits in the gender
 * of its group word, and then spells the rest below a thousand as masculine. The WordFormFor
 * functions serve a caller's own noun, given as three forms divided by semicolons. Nothing here
 * puts spaces between words, so the spacing depends on the texts joined.
 */
#include "core/AmountWords.h"

#include "core/Messages.h"

#include <QStringList>

namespace {

enum class Gender { Masculine, Feminine };

// Indexed by value; the slots without a word of their own are never read.
constexpr MsgId unitWords[20] = {
    MsgId::WordZero,        MsgId::WordOneMasculine, MsgId::WordTwoMasculine, MsgId::WordThree,
    MsgId::WordFour,        MsgId::WordFive,         MsgId::WordSix,          MsgId::WordSeven,
    MsgId::WordEight,       MsgId::WordNine,         MsgId::WordTen,          MsgId::WordEleven,
    MsgId::WordTwelve,      MsgId::WordThirteen,     MsgId::WordFourteen,     MsgId::WordFifteen,
    MsgId::WordSixteen,     MsgId::WordSeventeen,    MsgId::WordEighteen,     MsgId::WordNineteen,
};

// Read with the tens digit of 20 to 99 only; the first two slots keep the index equal to the
// digit.
constexpr MsgId tensWords[10] = {
    MsgId::WordZero,   MsgId::WordZero,   MsgId::WordTwenty,  MsgId::WordThirty,
    MsgId::WordForty,  MsgId::WordFifty,  MsgId::WordSixty,   MsgId::WordSeventy,
    MsgId::WordEighty, MsgId::WordNinety,
};

constexpr MsgId hundredsWords[10] = {
    MsgId::WordZero,         MsgId::WordOneHundred,   MsgId::WordTwoHundred,
    MsgId::WordThreeHundred, MsgId::WordFourHundred,  MsgId::WordFiveHundred,
    MsgId::WordSixHundred,   MsgId::WordSevenHundred, MsgId::WordEightHundred,
    MsgId::WordNineHundred,
};

struct Group
{
    qint64 size;
    Gender gender;
    MsgId one;
    MsgId few;
    MsgId many;
};

// Must run from the largest to the smallest: each group leaves a remainder below its size, which
// keeps the next quotient under 1000.
constexpr Group groups[] = {
    {1'000'000'000'000, Gender::Masculine, MsgId::WordTrillionOne, MsgId::WordTrillionFew, MsgId::WordTrillionMany},
    {1'000'000'000, Gender::Masculine, MsgId::WordBillionOne, MsgId::WordBillionFew, MsgId::WordBillionMany},
    {1'000'000, Gender::Masculine, MsgId::WordMillionOne, MsgId::WordMillionFew, MsgId::WordMillionMany},
    {1'000, Gender::Feminine, MsgId::WordThousandOne, MsgId::WordThousandFew, MsgId::WordThousandMany},
};

// A thousand times the largest group, so the count of trillions stays within the three digits that
// the tables can index.
constexpr qint64 spelledLimit = 1'000'000'000'000'000;

// Appends q (0 to 999) in words; returns its last part (0 to 19), which chooses the form of
// the group word that follows.
int appendThreeDigits(int q, Gender gender, QString &out)
{
    if (q >= 100)
        out += msg(hundredsWords[q / 100]);
    int r = q % 100;
    // 342 leaves 42, adds the word for forty and returns 2; 15 stays whole and returns 15, so it
    // is not mistaken for a number ending in 5.
    if (r > 19) {
        out += msg(tensWords[r / 10]);
        r %= 10;
    }
    if (r == 1)
        out += msg(gender == Gender::Feminine ? MsgId::WordOneFeminine : MsgId::WordOneMasculine);
    else if (r == 2)
        out += msg(gender == Gender::Feminine ? MsgId::WordTwoFeminine : MsgId::WordTwoMasculine);
    else if (r > 0)
        out += msg(unitWords[r]);
    return r;
}

template <typename Int>
void appendForm(const QString &forms, Int n, QString &text)
{
    const auto parts = SplitWordForms(forms);
    const Int m100 = n % 100;
    const Int m10 = n % 10;
    // The teens come first because their last digit misleads: 111 takes the third form, 121 the
    // first and 122 the second.
    if (m100 >= 11 && m100 <= 19)
        text += parts[2];
    else if (m10 == 1)
        text += parts[0];
    else if (m10 >= 2 && m10 <= 4)
        text += parts[1];
    else
        text += parts[2];
}

} // namespace

QString NumberToWords(qint64 n, bool *ok)
{
    const bool spelled = n >= 0 && n < spelledLimit;
    if (ok)
        *ok = spelled;
    if (!spelled)
        return {};
    // Zero needs its own answer, as appendThreeDigits adds nothing for it.
    if (n == 0)
        return msg(MsgId::WordZero);
    QString out;
    for (const Group &g : groups) {
        // An empty group is skipped with its word, so 1 000 005 mentions no thousands.
        if (n < g.size)
            continue;
        const qint64 q = n / g.size;
        // For 2 021 005 the millions give 2 and the "few" form, the thousands give 21, whose last
        // part 1 takes the "one" form, and 5 is left for the end.
        const int last = appendThreeDigits(int(q), g.gender, out);
        out += msg(last == 1 ? g.one : (last >= 2 && last <= 4) ? g.few : g.many);
        n -= q * g.size;
    }
    appendThreeDigits(int(n), Gender::Masculine, out);
    return out;
}

void WordFormForInt64(const QString &forms, qint64 n, QString &text)
{
    appendForm(forms, n, text);
}

void WordFormFor(int n, const QString &forms, QString &text)
{
    appendForm(forms, n, text);
}

std::array<QString, 3> SplitWordForms(const QString &forms)
{
    std::array<QString, 3> parts;
    const QStringList pieces = forms.split(u';');
    // Missing forms stay empty and further ones are ignored, so callers can index all three parts.
    for (int i = 0; i < 3 && i < pieces.size(); ++i)
        parts[i] = pieces.at(i);
    return parts;
}
