/*
 * Pins down the conversions between variants, text, numbers, dates and Base64, and the splitting
 * of parameter lines. The tests mostly walk a table of inputs with expected results and print the
 * input that fails. Two families of readers are told apart: lenient ones that answer unreadable
 * input with zero or an invalid date, and strict ones that throw ConvertError. LocaleScope changes
 * the default locale wherever a decimal separator could otherwise slip in from the machine's
 * settings.
 */
#include "core/ValueConv.h"

#include "platform/fb/Decimal.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

namespace {

// Runs a test body under a given default locale and restores the old one.
class LocaleScope
{
public:
    // A default-constructed QLocale is a copy of the current default. It is taken before the body
    // replaces that default, so scopes can be nested and unwind in reverse order.
    explicit LocaleScope(const QLocale &locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Russian writes a decimal comma and US English a point, so together they show up a conversion
// that leans on the locale.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The text is UTF-8. An empty expected text matches a null QString as well, since QString compares
// the two as equal.
struct TextCase
{
    QVariant value;
    const char *text;
};

TEST(ValueConv, VarToTextUsesFixedFormats)
{
    // Under this locale a locale-aware conversion would write 1,5, while the table expects 1.5.
    LocaleScope ru(kRussian);
    // Reals carry at most 15 significant digits, so 0.1 + 0.2 comes out as 0.3 and the float 0.1f
    // shows its widening error. 123456789012345 is still written in full, whereas 1e15 switches to
    // an exponent. 30.12.1899 serves as the zero date: at midnight it gives an empty text, and a
    // bare time is written with it as its day.
    const TextCase cases[] = {
        {QVariant(), ""},
        {QVariant(QMetaType::fromType<int>()), ""},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {100.0, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-1.5e-6, "-1.5E-6"},
        {0.00001, "0.00001"},
        {0.1f, "0.100000001490116"},
        {QVariant::fromValue(fb::Decimal{12345, 2}), "123.45"},
        {true, "1"},
        {false, "0"},
        {42, "42"},
        {-7, "-7"},
        // Beyond 32 bits the full number is written.
        {qlonglong(5000000000), "5000000000"},
        {qlonglong(std::numeric_limits<int>::min()) - 1, "-2147483649"},
        {std::numeric_limits<qulonglong>::max(), "18446744073709551615"},
        {QDateTime(QDate(2024, 12, 13), QTime(0, 0)), "13.12.2024"},
        {QDateTime(QDate(2024, 12, 13), QTime(14, 5, 9)), "13.12.2024 14:05:09"},
        {QDate(2024, 12, 13), "13.12.2024"},
        {QDate(), ""},
        {QDateTime(), ""},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), ""},
        {QTime(14, 5, 9), "30.12.1899 14:05:09"},
        {QStringLiteral("1,5 как есть"), "1,5 как есть"},
        {QByteArray("bytes"), ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(VarToText(c.value), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(VarAsText(QVariant()), QString());
    EXPECT_EQ(VarToStrNull(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(VarToStrDef(2.5), QStringLiteral("2.5"));
}

// The comparison with the expected value is exact, so a reader has to return the very double that
// the literal denotes.
struct RealCase
{
    QVariant value;
    double expected;
};

TEST(ValueConv, LenientRealReaders)
{
    // Either separator is read, but not both at once: "1.234,5" is not taken as a grouped number
    // and gives 0. A result of 0 can therefore mean a real zero, a null or an unreadable text.
    const RealCase anySep[] = {
        {QStringLiteral("1,25"), 1.25}, {QStringLiteral("1.25"), 1.25}, {QStringLiteral(" -2.5 "), -2.5},
        {QStringLiteral("0"), 0},       {QStringLiteral("abc"), 0},     {QStringLiteral("1.234,5"), 0},
        {QVariant(), 0},                {3.5, 3.5},                     {QStringLiteral("1e3"), 1000},
    };
    for (const RealCase &c : anySep)
        EXPECT_EQ(TextToFloatAnySep(c.value), c.expected) << c.value.toString().toStdString();

    // The number's form to the character: a fraction alone, a separator
    // after the digits, signs and exponents where they may stand, ASCII
    // digits only, nothing after the number but blanks.
    const RealCase forms[] = {
        {QStringLiteral(".5"), 0.5},        {QStringLiteral(",5"), 0.5},      {QStringLiteral("5."), 5},
        {QStringLiteral("5,"), 5},          {QStringLiteral("+.5e-2"), 0.005}, {QStringLiteral("1,5e3"), 1500},
        {QStringLiteral("1.5E+2"), 150},    {QStringLiteral("\t2.5\n"), 2.5}, {QStringLiteral("-0,25"), -0.25},
        {QStringLiteral("1e"), 0},          {QStringLiteral("e5"), 0},        {QStringLiteral("."), 0},
        {QStringLiteral("-"), 0},           {QStringLiteral("+"), 0},         {QStringLiteral("1.5."), 0},
        {QStringLiteral("1..5"), 0},        {QStringLiteral("1 5"), 0},       {QStringLiteral("1e5.0"), 0},
        {QStringLiteral("--1"), 0},         {QStringLiteral("1e+"), 0},       {QStringLiteral(".e5"), 0},
        {QString(QChar(0x0661)), 0},        {QStringLiteral(""), 0},          {QStringLiteral("0x10"), 0},
    };
    for (const RealCase &c : forms)
        EXPECT_EQ(TextToFloatAnySep(c.value), c.expected) << c.value.toString().toStdString();

    // Both separators have to work under both locales; "1,5" and "1.5" read as 1.5 each time. The
    // scope ends with each pass, so the next locale starts from the original default.
    for (const QLocale &locale : {kRussian, kEnglish}) {
        LocaleScope scope(locale);
        const RealCase localSep[] = {
            {QStringLiteral("1,5"), 1.5}, {QStringLiteral("1.5"), 1.5}, {QStringLiteral("1.234,5"), 0},
            {QStringLiteral("x"), 0},     {QVariant(), 0},              {2.25, 2.25},
        };
        for (const RealCase &c : localSep)
            EXPECT_EQ(VarToFloatLocalSep(c.value), c.expected)
                << c.value.toString().toStdString() << " in " << locale.name().toStdString();
    }
}

TEST(ValueConv, IntegerReadersWithDefaults)
{
    // A text with a fraction is refused, not rounded, so "4.5" gives 0, while the double 2.0 gives
    // 2. 5000000000 does not fit 32 bits and gives 0; plain truncation would have left 705032704.
    const std::pair<QVariant, int> cases[] = {
        {QStringLiteral("42"), 42}, {QStringLiteral(" -7"), -7}, {QStringLiteral("4.5"), 0},
        {QStringLiteral("abc"), 0}, {QVariant(), 0},             {qlonglong(5000000000), 0},
        {2.0, 2},                   {true, 1},                   {QStringLiteral(""), 0},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(VarToIntDef(value), expected) << value.toString().toStdString();
        EXPECT_EQ(VarAsInt(value), expected) << value.toString().toStdString();
    }
}

TEST(ValueConv, NullReadersThrowOnWhatIsNoNumber)
{
    // Null and empty text both count as zero here; other text that is no whole number throws.
    EXPECT_EQ(VarToIntNull(QVariant()), 0);
    EXPECT_EQ(VarToIntNull(QStringLiteral("")), 0);
    EXPECT_EQ(VarToIntNull(QStringLiteral("12")), 12);
    // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. Rounding halves up
    // would give 13 for the first.
    EXPECT_EQ(VarToIntNull(12.5), 12);
    EXPECT_EQ(VarToIntNull(13.5), 14);
    EXPECT_EQ(VarToIntNull(qlonglong(-5)), -5);
    EXPECT_THROW(VarToIntNull(QStringLiteral("x1")), ConvertError);
    // Rounding applies to numeric values only; the same kind of fraction written as text throws.
    EXPECT_THROW(VarToIntNull(QStringLiteral("1.5")), ConvertError);
    EXPECT_THROW(VarToIntNull(qlonglong(5000000000)), ConvertError);
    EXPECT_THROW(VarToIntNull(QDate(2024, 1, 1)), ConvertError);

    LocaleScope ru(kRussian);
    EXPECT_EQ(VarToFloatNull(QVariant()), 0);
    EXPECT_EQ(VarToFloatNull(QStringLiteral("")), 0);
    EXPECT_EQ(VarToFloatNull(7), 7.0);
    EXPECT_EQ(VarToFloatNull(QStringLiteral("1,5")), 1.5);
    EXPECT_THROW(VarToFloatNull(QStringLiteral("abc")), ConvertError);
}

TEST(ValueConv, DatesInTheFixedFormat)
{
    // The order is day, month, year, and a missing time means midnight.
    EXPECT_EQ(VarAsDateTime(QStringLiteral("13.12.2024")), QDateTime(QDate(2024, 12, 13), QTime(0, 0)));
    EXPECT_EQ(VarAsDateTime(QStringLiteral("13.12.2024 14:05:09")), QDateTime(QDate(2024, 12, 13), QTime(14, 5, 9)));
    // Single-digit days, months and hours are accepted, and missing seconds count as zero.
    EXPECT_EQ(VarAsDateTime(QStringLiteral("1.2.2024 7:05")), QDateTime(QDate(2024, 2, 1), QTime(7, 5)));
    EXPECT_EQ(VarAsDateTime(QDate(2024, 2, 1)), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // Bad input yields an invalid value without an exception. 31.02 does not roll over into March,
    // and hour 25 spoils the whole value, not just its time.
    for (const QVariant &bad : {QVariant(), QVariant(QStringLiteral("31.02.2024")), QVariant(QStringLiteral("2024-12-13")),
                                QVariant(QStringLiteral("13.12.2024 25:00"))})
        EXPECT_FALSE(VarAsDateTime(bad).isValid()) << bad.toString().toStdString();

    EXPECT_EQ(DateToTextDMY(QDate(2024, 12, 13)), QStringLiteral("13.12.2024"));
    EXPECT_EQ(DateToTextDMY(QDate()), QString());
    // The zero date is written as an empty text, just like an invalid date.
    EXPECT_EQ(DateToTextDMY(QDate(1899, 12, 30)), QString());

    EXPECT_EQ(TextDMYToDate(QStringLiteral("13.12.2024")), QDate(2024, 12, 13));
    // The separators may be other characters than points. "1.12.2024", one character short,
    // quietly gives an invalid date, whereas the full-length texts below that name no real date
    // throw.
    EXPECT_EQ(TextDMYToDate(QStringLiteral("13-12/2024")), QDate(2024, 12, 13));
    EXPECT_FALSE(TextDMYToDate(QStringLiteral("1.12.2024")).isValid());
    EXPECT_FALSE(TextDMYToDate(QString()).isValid());
    EXPECT_THROW(TextDMYToDate(QStringLiteral("31.02.2024")), ConvertError);
    EXPECT_THROW(TextDMYToDate(QStringLiteral("ab.cd.efgh")), ConvertError);
}

TEST(ValueConv, Base64EncoderKeepsItsFormForEmptyInput)
{
    // Empty input is encoded as "A===", where standard Base64 gives an empty text, and the decoder
    // has to turn it back into nothing. The zero bytes need an explicit length, as a plain literal
    // would end at the first of them.
    const std::pair<QByteArray, const char *> cases[] = {
        {QByteArray(), "A==="}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {QByteArray("\0\0\0", 3), "AAAA"}, {QByteArray("\xff\xfe", 2), "//4="},
    };
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(StrToBase64(bytes), QString::fromLatin1(text)) << text;
        EXPECT_EQ(Base64ToStr(QString::fromLatin1(text)), bytes) << text;
    }
    // Every length round-trips and, from one byte on, is the standard form.
    QByteArray data;
    // One byte is appended per pass, so the data holds n bytes when it is checked. Lengths 0 to 69
    // cover every remainder by three, and thus every padding. The byte values wrap around: n = 7
    // gives 270, stored as 14.
    for (int n = 0; n < 70; ++n) {
        const QString text = StrToBase64(data);
        if (n > 0) {
            EXPECT_EQ(text, QString::fromLatin1(data.toBase64())) << n;
        }
        EXPECT_EQ(Base64ToStr(text), data) << n;
        data.append(char(n * 37 + 11));
    }
}

TEST(ValueConv, Base64DecoderRejectsWhatItCannotRead)
{
    // The lengths are 0, 2, 3, 5 and 10, none a positive multiple of four. A trailing line break
    // counts too, which is what spoils the last text.
    const char *badLength[] = {"", "Zg", "Zm8", "Zg==A", "Zm9vYg==\r\n"};
    for (const char *text : badLength) {
        // The message is checked as well as the type, so that a length error cannot pass for a
        // character error.
        try {
            Base64ToStr(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const ConvertError &e) {
            EXPECT_STREQ(e.what(), "Base64ToStr: illegal input length!") << text;
        }
    }
    // Line breaks, blanks, misplaced padding and foreign letters would
    // otherwise turn into wrong bytes.
    const char *badCharacter[] = {"Zm9\nYg==", "Zm9v Yg=", "Zm=vYg==", "Zg=A", "AAAA====", "Zm9vYg-_", "Zm9vYgé="};
    // These texts are 4 or 8 characters long and so get past the length check. The last must be
    // read as UTF-8: as Latin-1 its accented letter would become two characters and make the
    // length 9.
    for (const char *text : badCharacter) {
        try {
            Base64ToStr(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const ConvertError &e) {
            EXPECT_STREQ(e.what(), "Base64ToStr: illegal input character!") << text;
        }
    }
}

TEST(ValueConv, ParameterTextsSplitAtAnyLineBreak)
{
    // Blanks around a line are trimmed and empty lines dropped, while the order stays. A lone
    // carriage return separates lines too.
    const QStringList expected = {QStringLiteral("Тип=B"), QStringLiteral("Цвет=Белый")};
    for (const char *text : {"Тип=B\r\nЦвет=Белый", "Тип=B\nЦвет=Белый\n", "Тип=B\rЦвет=Белый", " Тип=B \r\n\r\n\tЦвет=Белый\r\n"})
        EXPECT_EQ(SplitParamLines(QString::fromUtf8(text)), expected) << text;
    EXPECT_TRUE(SplitParamLines(QString()).isEmpty());
}

} // namespace
