/*
 * Checks how a typed password is compared with a stored value, which is either a protected form
 * made by HashPassword() or clear text. CheckPassword() tells the two apart by the marker at the
 * start of the stored value and reports Match for the first and MatchLegacy for the second, so a
 * caller can see which kind it met.
 */
#include "core/PasswordHash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, ProtectedFormVerifiesOnlyThePassword)
{
    const QString password = QStringLiteral("Пароль 1");
    const QString hash = HashPassword(password);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_FALSE(hash.contains(password));
    // A fresh salt each time.
    EXPECT_NE(HashPassword(password), hash);

    EXPECT_EQ(CheckPassword(password, hash), PasswordCheck::Match);
    // Differs from the password only in the case of its first letter.
    EXPECT_EQ(CheckPassword(QStringLiteral("пароль 1"), hash), PasswordCheck::Wrong);
    EXPECT_EQ(CheckPassword(QString(), hash), PasswordCheck::Wrong);
    // An empty password can be protected too, and then gives Match, unlike an empty stored value,
    // which gives MatchLegacy.
    EXPECT_EQ(CheckPassword(QString(), HashPassword(QString())), PasswordCheck::Match);
    // A damaged value never matches.
    EXPECT_EQ(CheckPassword(password, hash.left(hash.size() - 4)), PasswordCheck::Wrong);
}

TEST(PasswordHash, ClearValuesOfEarlierInstallations)
{
    struct Case
    {
        QString typed;
        QString stored;
        PasswordCheck expected;
    };
    // Clear values must agree exactly: case counts and a trailing space is not trimmed. The marker
    // of the last row lacks the "d" of "$argon2id$".
    const Case cases[] = {
        {QStringLiteral("secret"), QStringLiteral("secret"), PasswordCheck::MatchLegacy},
        {QStringLiteral("secret"), QStringLiteral("secreT"), PasswordCheck::Wrong},
        {QStringLiteral("secret"), QStringLiteral("secret "), PasswordCheck::Wrong},
        {QString(), QString(), PasswordCheck::MatchLegacy}, // an empty value is the empty password
        {QStringLiteral("x"), QString(), PasswordCheck::Wrong},
        {QStringLiteral("ключ"), QStringLiteral("ключ"), PasswordCheck::MatchLegacy},
        // Another scheme's marker is no protected value of ours: compared in clear.
        {QStringLiteral("$argon2i$v"), QStringLiteral("$argon2i$v"), PasswordCheck::MatchLegacy},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckPassword(c.typed, c.stored), c.expected) << c.typed.toStdString() << " / "
                                                                << c.stored.toStdString();
}

} // namespace
