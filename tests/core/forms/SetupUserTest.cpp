/*
 * Checks how the database connection settings pass between the registry, the connection dialog and
 * the data module. The registry tests write raw values or save a whole parameter set, then look at
 * what loading makes of them; the password is also read raw, because loading gives it back in
 * clear text and would hide how it is stored. The dialog tests hand over a parameter set, edit the
 * boxes and end with OK or Cancel. The tests count on starting without settings left by another
 * one, since the first expects nothing but defaults.
 */
#include "core/Folders.h"
#include "core/SecretStore.h"
#include "core/forms/LoginUser.h"
#include "core/forms/SetupUser.h"
#include "core/forms/StartUp.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/NextModal.h"

#include <QLineEdit>

namespace {

class SetupUserTest : public DataModuleTest
{
protected:
    // Reads the value as it is stored, past the unsealing that loading does, so that a test can
    // tell a sealed password from a clear one.
    static QString storedPass() { return reg::Key::open(QString()).readString(QStringLiteral("pass")); }
};

TEST_F(SetupUserTest, FirstStartTakesTheDefaults)
{
    const TBasaConnectParams first = LoadBasaConnectParams();
    EXPECT_EQ(first.Path, GetDataFolder() + QStringLiteral("furns.gdb"));
    EXPECT_EQ(first.User, QStringLiteral("sysdba"));
    EXPECT_EQ(first.Pass, QStringLiteral("pinecodex"));
    EXPECT_EQ(first.ConnectTimeout, 15);
    // Loading must not write the defaults back: once stored, they would look like the user's own
    // settings and hide a later change of the defaults.
    EXPECT_FALSE(reg::Key::open(QString()).valueExists(QStringLiteral("Path")));

    // The installation may ship other defaults.
    reg::Key::create(QStringLiteral("Install")).writeString(QStringLiteral("default_pass"), QStringLiteral("site"));
    // The root key still has no password here, so the one under Install takes the place of the
    // built-in default.
    EXPECT_EQ(LoadBasaConnectParams().Pass, QStringLiteral("site"));

    // A damaged value is no password either.
    reg::Key::create(QString()).writeInteger(QStringLiteral("pass"), 7);
    // The integer 7 is neither turned into the text "7" nor taken as empty. The value under
    // Install is still there, so the result is "site" again and not the built-in default.
    EXPECT_EQ(LoadBasaConnectParams().Pass, QStringLiteral("site"));
}

TEST_F(SetupUserTest, ConnectTimeoutIsASettingBesideThePath)
{
    const struct
    {
        // An invalid variant stands for an absent value; otherwise the variant's type decides
        // whether a number or a text is written. Only a positive number is taken: 5 gives 5, while
        // 0, -3 and the text "soon" give 15.
        QVariant stored;
        int seconds;
    } cases[] = {{QVariant(), 15}, {5, 5}, {0, 15}, {-3, 15}, {QStringLiteral("soon"), 15}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        reg::Key root = reg::Key::create(QString());
        // The cases share one store, so the absent case deletes the value instead of relying on
        // its never having been written.
        if (!c.stored.isValid())
            root.deleteValue(QStringLiteral("ConnectTimeout"));
        else if (c.stored.typeId() == QMetaType::Int)
            root.writeInteger(QStringLiteral("ConnectTimeout"), c.stored.toInt());
        else
            root.writeString(QStringLiteral("ConnectTimeout"), c.stored.toString());
        EXPECT_EQ(LoadBasaConnectParams().ConnectTimeout, c.seconds);
    }
    // The store now holds a timeout but no path. A stored timeout must not make the path count as
    // set.
    EXPECT_EQ(DefaultBasaPath(), LoadBasaConnectParams().Path);
}

TEST_F(SetupUserTest, SavedValuesComeBackWithThePasswordSealed)
{
    TBasaConnectParams saved{QStringLiteral("srv:/data/furns.fdb"), QStringLiteral("ivanov"), QStringLiteral("s3cret")};
    SaveBasaConnectParams(saved);
    EXPECT_TRUE(IsSealedSecret(storedPass()));
    // Rules out a sealed form that merely puts a mark before the clear text.
    EXPECT_FALSE(storedPass().contains(QStringLiteral("s3cret")));
    const TBasaConnectParams loaded = LoadBasaConnectParams();
    EXPECT_EQ(loaded.Path, QStringLiteral("srv:/data/furns.fdb"));
    EXPECT_EQ(loaded.User, QStringLiteral("ivanov"));
    EXPECT_EQ(loaded.Pass, QStringLiteral("s3cret"));

    // Saved again unchanged, the sealed form stays byte for byte; another
    // password is sealed anew.
    const QString sealed = storedPass();
    SaveBasaConnectParams(loaded);
    EXPECT_EQ(storedPass(), sealed);
    saved.Pass = QStringLiteral("n3w");
    SaveBasaConnectParams(saved);
    // Path and user are the same as before, so the new password alone has to cause the new sealed
    // form.
    EXPECT_NE(storedPass(), sealed);
    EXPECT_EQ(LoadBasaConnectParams().Pass, QStringLiteral("n3w"));

    // An empty password is a password too, not an absent one.
    saved.Pass.clear();
    SaveBasaConnectParams(saved);
    // Were an empty password taken as missing, the default would come back here.
    EXPECT_EQ(LoadBasaConnectParams().Pass, QString());
}

TEST_F(SetupUserTest, ClearPasswordOfAnEarlierInstallationIsSealedAtTheNextSave)
{
    reg::Key::create(QString()).writeString(QStringLiteral("pass"), QStringLiteral("masterkey"));
    const TBasaConnectParams loaded = LoadBasaConnectParams();
    EXPECT_EQ(loaded.Pass, QStringLiteral("masterkey"));
    // Loading leaves the clear text where it is; the sealing is the work of the save below.
    EXPECT_EQ(storedPass(), QStringLiteral("masterkey"));
    // The password is unchanged here, yet it must be written again: equal passwords are a reason
    // to keep the stored form only if that form is already sealed.
    SaveBasaConnectParams(loaded);
    EXPECT_TRUE(IsSealedSecret(storedPass()));
    EXPECT_EQ(LoadBasaConnectParams().Pass, QStringLiteral("masterkey"));
}

TEST_F(SetupUserTest, SealedPasswordThatNoLongerOpensFallsBackToTheDefault)
{
    SaveBasaConnectParams({DefaultBasaPath(), QStringLiteral("sysdba"), QStringLiteral("s3cret")});
    // The sealed value stays in the registry, but the key to open it is gone. The assertion also
    // proves that the save put a key file at this path.
    ASSERT_TRUE(QFile::remove(SecretKeyPath()));
    EXPECT_EQ(LoadBasaConnectParams().Pass, QStringLiteral("pinecodex"));
}

TEST_F(SetupUserTest, DialogStoresTrimmedValuesOnOkOnly)
{
    // The timeout of 7 differs from the default of 15, so a dialog that reset it would be noticed.
    const TBasaConnectParams old{QStringLiteral("/old/furns.gdb"), QStringLiteral("sysdba"), QStringLiteral("old"), 7};
    {
        TFrmSetupUser dialog(old);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Подключение к базе"));
        dialog.FormShow();
        EXPECT_EQ(dialog.EPath->text(), QStringLiteral("/old/furns.gdb"));
        EXPECT_EQ(dialog.EPass->echoMode(), QLineEdit::Password);
        dialog.EPath->setText(QStringLiteral("  srv:/new/furns.fdb \t"));
        dialog.EUser->setText(QStringLiteral(" ivanov "));
        dialog.EPass->setText(QStringLiteral(" new "));
        dialog.reject();
        // The comparison covers the whole set: text typed into the boxes must not reach the values
        // unless the dialog is accepted.
        EXPECT_TRUE(dialog.Values() == old);
    }
    {
        TFrmSetupUser dialog(old);
        dialog.FormShow();
        dialog.EPath->setText(QStringLiteral("  srv:/new/furns.fdb \t"));
        dialog.EUser->setText(QStringLiteral(" ivanov "));
        dialog.EPass->setText(QStringLiteral(" new "));
        dialog.accept();
        EXPECT_EQ(dialog.Values().Path, QStringLiteral("srv:/new/furns.fdb"));
        EXPECT_EQ(dialog.Values().User, QStringLiteral("ivanov"));
        // The password is trimmed like the other boxes, so one that begins or ends with a blank
        // cannot be entered here.
        EXPECT_EQ(dialog.Values().Pass, QStringLiteral("new"));
        // The timeout is no box of the dialog: it stays as given.
        EXPECT_EQ(dialog.Values().ConnectTimeout, 7);
    }
    // Nothing reaches the registry before a login.
    EXPECT_FALSE(reg::Key::open(QString()).valueExists(QStringLiteral("Path")));
}

// The start-up's dialog edits the data module's values: OK hands the edited
// values to the data module, which the next connection then uses; Cancel
// leaves them.
TEST_F(SetupUserTest, StartUpDialogHandsTheValuesToTheDataModule)
{
    const TBasaConnectParams old{QStringLiteral("/old/furns.gdb"), QStringLiteral("sysdba"), QStringLiteral("old"), 7};
    const struct
    {
        bool ok;
        const char *path;
    } cases[] = {{false, "/old/furns.gdb"}, {true, "/new/furns.gdb"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ok);
        TFrmData data;
        data.Connection = old;
        const TLoginHooks login;
        // The answer must be in place before ShowSetupUser is called, because that call returns
        // only after the dialog has been closed.
        NextModal<TFrmSetupUser> answer([&](TFrmSetupUser &dialog) {
            EXPECT_EQ(dialog.EPass->text(), QStringLiteral("old"));
            dialog.EPath->setText(QStringLiteral("/new/furns.gdb"));
            c.ok ? dialog.accept() : dialog.reject();
        });
        EXPECT_EQ(DataModuleServices(data, login).ShowSetupUser(), c.ok);
        EXPECT_EQ(data.Connection.Path, QLatin1String(c.path));
        // Only the path was edited, so the other three values must match the old ones after OK as
        // well as after Cancel.
        EXPECT_EQ(data.Connection.User, old.User);
        EXPECT_EQ(data.Connection.Pass, old.Pass);
        EXPECT_EQ(data.Connection.ConnectTimeout, old.ConnectTimeout);
    }
}

} // namespace
