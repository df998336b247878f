/*
 * Checks the Windows-1251 conversion in both directions: bytes survive a round trip, and
 * characters without a byte become 0x1A and are reported.
 */
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteComesBackThroughItsCharacter)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = cp1251::decode(all);
    ASSERT_EQ(text.size(), 256);
    // 0x98 has no character in the code page, so it maps to the code point of the same number and
    // can still come back.
    EXPECT_EQ(text.at(0x98).unicode(), 0x0098);
    EXPECT_EQ(text.at(0x88).unicode(), 0x20AC);
    EXPECT_EQ(text.at(0xC0).unicode(), 0x0410);
    EXPECT_EQ(text.at(0xFF).unicode(), 0x044F);
    // Starts false, so encode has to set it.
    bool complete = false;
    EXPECT_EQ(cp1251::encode(text, &complete), all);
    EXPECT_TRUE(complete);
}

TEST(Cp1251, CharacterOutsideTheCodePageBecomesOneSubstituteByte)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {QStringLiteral("a\u00E9z"), QByteArray("a\x1az")},
        // A surrogate pair is one character; a lone surrogate is one too.
        {QString::fromUtf8("a\xF0\x9F\x98\x80z"), QByteArray("a\x1az")},
        {QString(QChar(0xD800)), QByteArray("\x1a")},
    };
    for (const Case &c : cases) {
        // Starts true, so encode has to clear it.
        bool complete = true;
        EXPECT_EQ(cp1251::encode(c.text, &complete), c.bytes) << c.text.toStdString();
        EXPECT_FALSE(complete);
    }
}
