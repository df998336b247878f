#include "core/SecretStore.h"
#include "tests/core/FrmDataFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

using SecretStoreTest = DataModuleTest;

TEST_F(SecretStoreTest, SealedSecretOpensAgainAndShowsNothingInClear)
{
    const QString secret = QStringLiteral("pинекодекс'\"; x");
    const std::optional<QString> sealed = SealSecret(secret);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(IsSealedSecret(*sealed));
    EXPECT_FALSE(sealed->contains(secret));
    EXPECT_EQ(UnsealSecret(*sealed), secret);
    // A fresh nonce every time.
    EXPECT_NE(SealSecret(secret), sealed);
    EXPECT_EQ(UnsealSecret(*SealSecret(QString())), QString());

    // The key is the user's alone.
    const QFileInfo key(SecretKeyPath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(SecretStoreTest, ClearLegacyValueIsReadAsItIs)
{
    EXPECT_FALSE(IsSealedSecret(QStringLiteral("masterkey")));
    EXPECT_EQ(UnsealSecret(QStringLiteral("masterkey")), QStringLiteral("masterkey"));
    EXPECT_EQ(UnsealSecret(QString()), QString());
    // Reading never makes a key.
    EXPECT_FALSE(QFile::exists(SecretKeyPath()));
}

TEST_F(SecretStoreTest, DamagedOrForeignSealedValueDoesNotOpen)
{
    const QString sealed = *SealSecret(QStringLiteral("secret"));
    // A character inside the text carries six bits of the box; one of the
    // last characters may carry padding bits that decoding ignores.
    QString tampered = sealed;
    const qsizetype inside = sealed.indexOf(QLatin1Char(':')) + 10;
    tampered[inside] = tampered[inside] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(UnsealSecret(tampered));
    EXPECT_FALSE(UnsealSecret(sealed.left(12)));
    EXPECT_FALSE(UnsealSecret(sealed + QStringLiteral("*")));

    // Sealed under another key (another user, a lost key file).
    ASSERT_TRUE(QFile::remove(SecretKeyPath()));
    EXPECT_FALSE(UnsealSecret(sealed));
    ASSERT_TRUE(SealSecret(QStringLiteral("new")));
    EXPECT_FALSE(UnsealSecret(sealed));
}

} // namespace
