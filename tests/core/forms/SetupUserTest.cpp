#include "core/Folders.h"
#include "core/SecretStore.h"
#include "core/forms/SetupUser.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"

#include <QLineEdit>

namespace {

class SetupUserTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        BasaPath.clear();
        BasaUser.clear();
        BasaPass.clear();
    }
    static QString storedPass() { return reg::Key::open(QString()).readString(QStringLiteral("pass")); }
};

TEST_F(SetupUserTest, FirstStartTakesTheDefaults)
{
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPath, GetDataFolder() + QStringLiteral("furns.gdb"));
    EXPECT_EQ(BasaUser, QStringLiteral("sysdba"));
    EXPECT_EQ(BasaPass, QStringLiteral("pinecodex"));
    EXPECT_FALSE(reg::Key::open(QString()).valueExists(QStringLiteral("Path")));

    // The installation may ship other defaults.
    reg::Key::create(QStringLiteral("Install")).writeString(QStringLiteral("default_pass"), QStringLiteral("site"));
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QStringLiteral("site"));

    // A damaged value is no password either.
    reg::Key::create(QString()).writeInteger(QStringLiteral("pass"), 7);
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QStringLiteral("site"));
}

TEST_F(SetupUserTest, ConnectTimeoutIsASettingBesideThePath)
{
    const struct
    {
        QVariant stored;
        int seconds;
    } cases[] = {{QVariant(), 15}, {5, 5}, {0, 15}, {-3, 15}, {QStringLiteral("soon"), 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        reg::Key root = reg::Key::create(QString());
        if (!c.stored.isValid())
            root.deleteValue(QStringLiteral("ConnectTimeout"));
        else if (c.stored.typeId() == QMetaType::Int)
            root.writeInteger(QStringLiteral("ConnectTimeout"), c.stored.toInt());
        else
            root.writeString(QStringLiteral("ConnectTimeout"), c.stored.toString());
        BasaConnectTimeout = 99;
        LoadBasaConnectParams();
        EXPECT_EQ(BasaConnectTimeout, c.seconds);
    }
    EXPECT_EQ(DefaultBasaPath(), BasaPath);
}

TEST_F(SetupUserTest, SavedValuesComeBackWithThePasswordSealed)
{
    BasaPath = QStringLiteral("srv:/data/furns.fdb");
    BasaUser = QStringLiteral("ivanov");
    BasaPass = QStringLiteral("s3cret");
    SaveBasaConnectParams();
    EXPECT_TRUE(IsSealedSecret(storedPass()));
    EXPECT_FALSE(storedPass().contains(QStringLiteral("s3cret")));
    BasaPath.clear();
    BasaUser.clear();
    BasaPass.clear();
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPath, QStringLiteral("srv:/data/furns.fdb"));
    EXPECT_EQ(BasaUser, QStringLiteral("ivanov"));
    EXPECT_EQ(BasaPass, QStringLiteral("s3cret"));

    // An empty password is a password too, not an absent one.
    BasaPass.clear();
    SaveBasaConnectParams();
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QString());
}

TEST_F(SetupUserTest, ClearPasswordOfAnEarlierInstallationIsSealedAtTheNextSave)
{
    reg::Key::create(QString()).writeString(QStringLiteral("pass"), QStringLiteral("masterkey"));
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QStringLiteral("masterkey"));
    EXPECT_EQ(storedPass(), QStringLiteral("masterkey"));
    SaveBasaConnectParams();
    EXPECT_TRUE(IsSealedSecret(storedPass()));
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QStringLiteral("masterkey"));
}

TEST_F(SetupUserTest, SealedPasswordThatNoLongerOpensFallsBackToTheDefault)
{
    BasaPass = QStringLiteral("s3cret");
    SaveBasaConnectParams();
    ASSERT_TRUE(QFile::remove(SecretKeyPath()));
    LoadBasaConnectParams();
    EXPECT_EQ(BasaPass, QStringLiteral("pinecodex"));
}

TEST_F(SetupUserTest, DialogStoresTrimmedValuesOnOkOnly)
{
    BasaPath = QStringLiteral("/old/furns.gdb");
    BasaUser = QStringLiteral("sysdba");
    BasaPass = QStringLiteral("old");
    {
        TFrmSetupUser dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Подключение к базе"));
        dialog.FormShow();
        EXPECT_EQ(dialog.EPath->text(), QStringLiteral("/old/furns.gdb"));
        EXPECT_EQ(dialog.EPass->echoMode(), QLineEdit::Password);
        dialog.EPath->setText(QStringLiteral("  srv:/new/furns.fdb \t"));
        dialog.EUser->setText(QStringLiteral(" ivanov "));
        dialog.EPass->setText(QStringLiteral(" new "));
        dialog.reject();
    }
    EXPECT_EQ(BasaPath, QStringLiteral("/old/furns.gdb"));
    EXPECT_EQ(BasaPass, QStringLiteral("old"));
    {
        TFrmSetupUser dialog;
        dialog.FormShow();
        dialog.EPath->setText(QStringLiteral("  srv:/new/furns.fdb \t"));
        dialog.EUser->setText(QStringLiteral(" ivanov "));
        dialog.EPass->setText(QStringLiteral(" new "));
        dialog.accept();
    }
    EXPECT_EQ(BasaPath, QStringLiteral("srv:/new/furns.fdb"));
    EXPECT_EQ(BasaUser, QStringLiteral("ivanov"));
    EXPECT_EQ(BasaPass, QStringLiteral("new"));
    // Nothing reaches the registry before a login.
    EXPECT_FALSE(reg::Key::open(QString()).valueExists(QStringLiteral("Path")));
}

} // namespace
