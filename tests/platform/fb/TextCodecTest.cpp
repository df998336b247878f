#include "platform/fb/TextCodec.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace {

// decodeInto gives decode()'s text whatever the string held before, and
// leaves alone a text that someone else still holds.
TEST(TextCodec, DecodingIntoAStringGivesTheSameTextAndSparesOtherHolders)
{
    const QByteArray cases[] = {
        QByteArray("Rama 1200"),
        QByteArray("\xD0\xA0\xD0\xB0\xD0\xBC\xD0\xB0 \xE2\x84\x96 7"), // Рама № 7 in UTF-8
        QByteArray("\xF0\x9F\x98\x80 four bytes"),
        QByteArray("\xEF\xBB\xBF" "byte order mark"),
        QByteArray("bad \x80 continuation \xC3"),
        QByteArray("\xC0\xAF overlong"),
        QByteArray("\xD0\xE0\xEC\xE0 \xB9 \x98"), // Рама № and the unassigned byte in WIN1251
        QByteArray("", 0),
        QByteArray(1, '\0'),
        QByteArray("\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C 12345"), // Профиль 12345
        QByteArray("\xC2\x80 and \xDF\xBF, the ends of two bytes; \xC3\x9C"),
        QByteArray("\xC1\xBF overlong in two bytes"),
        QByteArray("lead at the end \xD0"),
        QByteArray("lead before a letter \xD0" "A"),
        QByteArray("\xD0\xA0\x80 a continuation too many"),
        QByteArray("1234567\xD0\x9F"),                          // seven ASCII bytes, then a letter
        QByteArray("12345678\xD0\x9F\xD1\x80\xD0\xBE 123456789"), // eight, three letters, nine
        QByteArray("\xD0\x9F\xC1\xBF"),                          // a letter, then an overlong one
        QByteArray("\xD0\x9F\xD0\x41"),                          // a letter, then a lead before ASCII
        QByteArray("\xD0\x9F\xE2\x84\x96"),                      // a letter, then three bytes
        QByteArray("\xD0\x9F\xDF\xBF\xC2\x80"),                  // the ends of two bytes in one word
        // Words of four letters: whole, and with each kind of break at each place.
        QByteArray("\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBA\xD0\xBB\xD0\xBE\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82 4"), // Стеклопакет 4
        QByteArray("\xC2\x80\xDF\xBF\xC2\x80\xDF\xBF"),          // the ends of two bytes, four in a word
        QByteArray("\xC1\xBF\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8"),  // an overlong first
        QByteArray("\xD0\x9F\xD1\x80\xC0\x80\xD1\x84\xD0\xB8"),  // an overlong third
        QByteArray("\xD0\x9F\xD1\x80\xD0\xBE\xC1\xBF\xD0\xB8"),  // an overlong fourth
        QByteArray("\xD0\x9F\xD1" "A" "\xD0\xBE\xD1\x84\xD0\xB8"), // a lead before ASCII second
        QByteArray("\xD0\x9F\xD1\x80\xD0\xBE\xE2\x84\x96"),      // three bytes fourth
        QByteArray("\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\x80\x80"),  // a continuation for a lead
        QByteArray("\xD0\x9F\xD1\x80\xD0\xBE\xD1"),              // three letters and a lead at the end
    };
    for (const char *set : {"UTF8", "WIN1251"}) {
        const fb::TextCodec codec = fb::TextCodec::forName(QString::fromLatin1(set));
        QString reused = QStringLiteral("a text longer than any of the cases above, to be written over");
        for (const QByteArray &bytes : cases) {
            SCOPED_TRACE(std::string(set) + ": " + bytes.toHex().toStdString());
            const QString expected = codec.decode(bytes);

            QString fresh;
            codec.decodeInto(fresh, bytes.constData(), bytes.size());
            EXPECT_EQ(fresh, expected);
            EXPECT_EQ(fresh.isNull(), expected.isNull());

            codec.decodeInto(reused, bytes.constData(), bytes.size());
            EXPECT_EQ(reused, expected);
            EXPECT_EQ(reused.isNull(), expected.isNull());
            // Terminated as Qt terminates its own, for the C-string uses of utf16().
            EXPECT_EQ(reused.utf16()[reused.size()], 0);

            QString shared = QStringLiteral("held elsewhere, ") + QString::number(bytes.size());
            const QString holder = shared;
            const QString before = QString(holder.constData(), holder.size());
            codec.decodeInto(shared, bytes.constData(), bytes.size());
            EXPECT_EQ(shared, expected);
            EXPECT_EQ(holder, before);
        }
    }
}

} // namespace
