/*
 * Checks how program constants are stored and read back, from the SPR_CONST table and from the
 * registry-style settings store, and how both feed the settings the program runs with. The
 * database tests share one temporary database and one transaction per test; they write through the
 * constant setters and read back through the getters, a raw query or a second connection that sees
 * just committed data. Settings are then built from those values by TSettings::read, or built and
 * made current by LoadSettings. The current settings are state shared by the whole process, so
 * tests that replace them hold a TSettingsScope that puts the former ones back.
 */
#include "core/Consts.h"
#include "core/BasaConnect.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// One database for the suite; each test starts with no constants.
class ConstsTest : public DataModuleTest
{
protected:
    // The database is built from the script once, because doing so for each test would be slow;
    // SetUp therefore has to remove what the previous test stored.
    static void SetUpTestSuite() { m_db = std::make_unique<TempDatabase>(basaScript()); }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        DataModuleTest::SetUp();
        m_tr = std::make_unique<fb::Transaction>(m_db->connection());
        fb::Query(*m_tr, QStringLiteral("delete from SPR_CONST")).execute();
        // The deletion is committed so that a second connection also sees an empty table, and
        // retaining keeps m_tr usable for the test itself.
        m_tr->commitRetaining();
    }
    void TearDown() override
    {
        // The transaction ends before the base class tears down; its connection belongs to m_db,
        // which lives on until the suite ends.
        m_tr.reset();
        DataModuleTest::TearDown();
    }

    // Counts the rows stored under exactly this name. The name is not upper-cased here, so a test
    // passes it in the form it expects in the table. A count yields one row even when nothing
    // matches, so the result of next() needs no check.
    int rows(const QString &name)
    {
        fb::Query query(*m_tr, QStringLiteral("select count(*) from SPR_CONST where name = :name"));
        query.setParam(QStringLiteral("name"), name);
        query.execute();
        query.next();
        return query.value(0).toInt();
    }

    static std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<fb::Transaction> m_tr;
};
std::unique_ptr<TempDatabase> ConstsTest::m_db;

TEST_F(ConstsTest, MissingConstantsReadAsTheirDefaults)
{
    fb::Transaction &tr = *m_tr;
    QVariant v;
    // The default belongs to the constant and not just to the type letter: this one reads as 1 and
    // the next integer as 0. The lower-case name shows that the default is found whatever the
    // case.
    GetSprConst(tr, QStringLiteral("cad_razmer"), QLatin1Char('I'), v);
    EXPECT_EQ(v, QVariant(1));
    GetSprConst(tr, QStringLiteral("CAD_LEVEL_LINE"), QLatin1Char('I'), v);
    EXPECT_EQ(v, QVariant(0));
    GetSprConst(tr, QStringLiteral("ACC_USERDATA1"), QLatin1Char('S'), v);
    EXPECT_EQ(v, QVariant(QString()));
    GetSprConst(tr, QStringLiteral("ANY"), QLatin1Char('F'), v);
    EXPECT_EQ(v, QVariant(0.0));
    GetSprConst(tr, QStringLiteral("DATE_LAST_BACKUP"), QLatin1Char('D'), v);
    EXPECT_FALSE(v.toDateTime().isValid());
    // Another letter leaves the value as it was.
    v = QStringLiteral("kept");
    GetSprConst(tr, QStringLiteral("ANY"), QLatin1Char('X'), v);
    EXPECT_EQ(v, QVariant(QStringLiteral("kept")));

    // SpConstGet returns all values of a constant together; for a missing row they are zero, empty
    // text and an invalid date, with no exception.
    const TSpConstValue p = SpConstGet(tr, QStringLiteral("VAL_BASE"));
    EXPECT_EQ(p.i_value, 0);
    EXPECT_TRUE(p.s_value.isEmpty());
    EXPECT_FALSE(p.d_value.isValid());
}

TEST_F(ConstsTest, WritingTwiceKeepsOneUpperCaseRow)
{
    fb::Transaction &tr = *m_tr;
    // The time has non-zero seconds, so the comparison below also proves that the time of day
    // survives storage to the second.
    const QDateTime backup(QDate(2024, 3, 15), QTime(10, 30, 5));
    SetSprConst(tr, QStringLiteral("date_last_backup"), QLatin1Char('D'), QString(), 0, 0, backup);
    // Differs from the first write in the case of the name and by one day. One row holding the
    // later date proves that the second write updated the first row instead of adding another.
    SetSprConst(tr, QStringLiteral("Date_Last_Backup"), QLatin1Char('D'), QString(), 0, 0, backup.addDays(1));
    EXPECT_EQ(rows(QStringLiteral("DATE_LAST_BACKUP")), 1);
    EXPECT_EQ(GetSprConstDate(tr, QStringLiteral("date_last_backup")), backup.addDays(1));

    // The type letter does not limit what is stored: text, integer and real are all written, and
    // each is read back below under its own letter. The letter itself goes to vid_value.
    SetSprConst(tr, QStringLiteral("DIVIDE_FORM_ZAPOLN"), QLatin1Char('S'), QStringLiteral(" / "), 7, 2.5, QDateTime());
    QVariant v;
    GetSprConst(tr, QStringLiteral("DIVIDE_FORM_ZAPOLN"), QLatin1Char('S'), v);
    EXPECT_EQ(v, QVariant(QStringLiteral(" / ")));
    GetSprConst(tr, QStringLiteral("DIVIDE_FORM_ZAPOLN"), QLatin1Char('I'), v);
    EXPECT_EQ(v, QVariant(7));
    GetSprConst(tr, QStringLiteral("DIVIDE_FORM_ZAPOLN"), QLatin1Char('F'), v);
    EXPECT_EQ(v, QVariant(2.5));
    // A date of 0 is stored as null.
    fb::Query query(tr, QStringLiteral("select d_value, vid_value from SPR_CONST where name = 'DIVIDE_FORM_ZAPOLN'"));
    query.execute();
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.isNull(0));
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("S"));
    query.close();
    EXPECT_EQ(SpConstGet(tr, QStringLiteral("divide_form_zapoln")).s_value, QStringLiteral(" / "));

    // Published: another attachment reads it.
    fb::Connection other(m_db->params());
    // No commit was made by this test after SetSprConst, so the value can be seen here just
    // because the setter commits when no unit of work is open.
    fb::Transaction otherTr(other);
    EXPECT_EQ(GetSprConstStr(otherTr, QStringLiteral("DIVIDE_FORM_ZAPOLN")), QStringLiteral(" / "));
}

// Inside a caller's unit of work a constant is published with the unit, or
// undone with it: a failure half way leaves the table as it was.
TEST_F(ConstsTest, WritesInsideACallersUnitArePublishedOrUndoneWithIt)
{
    fb::Transaction &tr = *m_tr;
    fb::Connection other(m_db->params());
    // Reads a constant as another workstation would, as "integer/text". Each call starts a new
    // transaction, so the answer reflects what is committed at that moment and not an earlier
    // snapshot. A missing constant gives "0/".
    const auto published = [&](const char *name) {
        fb::Transaction otherTr(other);
        const TSpConstValue v = SpConstGet(otherTr, QLatin1String(name));
        return QStringLiteral("%1/%2").arg(v.i_value).arg(v.s_value);
    };
    // Stores the number both as integer and as text, so that value 2 is published as "2/2" and a
    // half-written row would show.
    const auto set = [&](const QString &name, int value) {
        SetSprConst(tr, name, QLatin1Char('I'), QString::number(value), value, 0, QDateTime());
    };
    set(QStringLiteral("VAL_BASE"), 1);
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("1/1"));

    // The over-long name makes the third write throw, so Commit is not reached and leaving the
    // block destroys the unit, which undoes the two writes before it. The check in the middle
    // shows that inside a unit the setter no longer commits by itself.
    EXPECT_THROW(
        {
            TUnitOfWork unit(tr);
            set(QStringLiteral("VAL_BASE"), 2);
            set(QStringLiteral("BLANK_DEFAULT"), 3);
            EXPECT_EQ(published("VAL_BASE"), QStringLiteral("1/1"));
            set(QString(101, QLatin1Char('X')), 4); // longer than a constant's name may be
            unit.Commit();
        },
        fb::Error);
    // Read through the same transaction that made the writes, so the old value proves they were
    // undone there and not merely hidden from other connections.
    EXPECT_EQ(GetSprConstInt(tr, QStringLiteral("VAL_BASE")), 1);
    EXPECT_EQ(rows(QStringLiteral("BLANK_DEFAULT")), 0);
    // The next commit publishes nothing of the failed unit.
    tr.commitRetaining();
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("1/1"));
    EXPECT_EQ(published("BLANK_DEFAULT"), QStringLiteral("0/"));

    {
        // The same two writes without the failure: both become visible to the other connection
        // once the unit commits.
        TUnitOfWork unit(tr);
        set(QStringLiteral("VAL_BASE"), 2);
        set(QStringLiteral("BLANK_DEFAULT"), 3);
        unit.Commit();
    }
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("2/2"));
    EXPECT_EQ(published("BLANK_DEFAULT"), QStringLiteral("3/3"));
}

TEST_F(ConstsTest, SettingsTakeTheirDefaultsOnAnEmptyDatabase)
{
    TJournalPeriod period;
    // A non-zero start value, so that the 0 expected below proves that read overwrites the
    // caller's period even when the table holds no constant for it.
    period.PER_VID_BEG = 3;
    const TSettings s = TSettings::read(*m_tr, QStringLiteral("Abc12"), period);
    EXPECT_EQ(s.PREVIEW_SIZE, 200);
    EXPECT_EQ(s.CLOUD_REFRESH_TIME, 5);
    EXPECT_EQ(s.CAD_RAZMER, 1);
    EXPECT_EQ(s.CAD_LEVEL_LINE, 0);
    EXPECT_FLOAT_EQ(s.CAD_BACKGROUND.red, 1.0f);
    EXPECT_FLOAT_EQ(s.CAD_BACKGROUND.green, 1.0f);
    EXPECT_FLOAT_EQ(s.CAD_BACKGROUND.blue, 1.0f);
    // This default comes from reading the settings; GetSprConst itself gives empty text for a
    // missing text constant.
    EXPECT_EQ(s.DIVIDE_FORM_ZAPOLN, QStringLiteral("x"));
    EXPECT_EQ(s.IMPORT_RECALC_OTHER_DEPS, QStringLiteral("F"));
    EXPECT_EQ(s.ADMIN_PERIOD_BACKUP, 7);
    EXPECT_FALSE(s.RSH_CHECK_VST);
    EXPECT_FALSE(s.AUTO_FILTER_MAT);
    EXPECT_TRUE(s.ACC_USERDATA1.isEmpty());
    EXPECT_EQ(s.NSTR_VER, 0);
    EXPECT_FALSE(s.NSTR_DATETIME.isValid());
    EXPECT_EQ(s.CodeName, QStringLiteral("Abc12"));
    // PackPassword is derived from the code name by lower-casing it, while CodeName keeps its
    // case.
    EXPECT_EQ(s.PackPassword, QStringLiteral("abc12"));
    EXPECT_EQ(s.form_vid, 0);
    EXPECT_TRUE(s.cad_super_draw);
    EXPECT_EQ(period.PER_VID_BEG, 0);
    EXPECT_FALSE(period.PER_DATE_END.isValid());
    // Reading settings creates no registry key.
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Consts")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("CAD")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms")));
}

// Stores values at the edges of each rule and checks what the settings make of them: a zero that
// counts as unset, a flag other than 1, a blank divider, and values from the registry beside those
// from the table.
TEST_F(ConstsTest, SettingsFollowTheirRules)
{
    fb::Transaction &tr = *m_tr;
    const auto setI = [&](const char *name, int value) {
        SetSprConst(tr, QLatin1String(name), QLatin1Char('I'), QString(), value, 0, QDateTime());
    };
    const auto setS = [&](const char *name, const QString &value) {
        SetSprConst(tr, QLatin1String(name), QLatin1Char('S'), value, 0, 0, QDateTime());
    };
    // A stored 0 counts as not set for this constant and the next, so they read as 200 and 7.
    // CLOUD_REFRESH_TIME below is different: its stored 0 is kept.
    setI("PREVIEW_SIZE", 0);
    setI("ADMIN_PERIOD_BACKUP", 0);
    setI("CAD_RAZMER", 3);
    setI("RSH_CHECK_VST", 1);
    // A flag stored as 2 reads as false, whereas 1 reads as true; the flag is not a plain non-zero
    // test.
    setI("RSH_CHECK_MONT", 2);
    setI("CAD_SHOW_HINT", 1);
    setI("IMPORT_UPDATE_ACC_BLOCK_PLAT", 1);
    setI("VAL_BASE", 4);
    // Text of spaces alone falls back to "x". The value " / " at the end of the test keeps its
    // outer spaces, so blank text is detected without trimming what is stored.
    setS("DIVIDE_FORM_ZAPOLN", QStringLiteral("   "));
    setS("ACC_USERSTR1", QStringLiteral("Этаж"));
    // This flag is kept as the text "T", unlike the integer flags above.
    setS("AUTO_FILTER_MAT", QStringLiteral("T"));
    SetSprConst(tr, QStringLiteral("PER_VID_END"), QLatin1Char('I'), QString(), 4, 0, QDateTime());
    SetSprConst(tr, QStringLiteral("PER_DATE_END"), QLatin1Char('D'), QString(), 0, 0, QDateTime(QDate(2024, 6, 30), QTime()));
    SetSprConst(tr, QStringLiteral("NSTR_DATETIME"), QLatin1Char('D'), QString(), 0, 0, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 0);
    // Just one colour component is stored; red must still read as 1.0, since each component takes
    // its default separately.
    reg::Key::create(QStringLiteral("CAD")).writeReal(QStringLiteral("CAD_BACKGROUND_GREEN"), 0.25);
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("cad_super_draw"), 0);

    TJournalPeriod period;
    const TSettings s = TSettings::read(tr, QString(), period);
    EXPECT_EQ(s.PREVIEW_SIZE, 200);
    EXPECT_EQ(s.ADMIN_PERIOD_BACKUP, 7);
    EXPECT_EQ(s.CAD_RAZMER, 3);
    EXPECT_TRUE(s.RSH_CHECK_VST);
    EXPECT_FALSE(s.RSH_CHECK_MONT);
    EXPECT_TRUE(s.CAD_SHOW_HINT);
    EXPECT_TRUE(s.IMPORT_UPDATE_ACC_BLOCK_PLAT);
    EXPECT_FALSE(s.IMPORT_UPDATE_ACC);
    EXPECT_EQ(s.VAL_BASE, 4);
    EXPECT_EQ(s.DIVIDE_FORM_ZAPOLN, QStringLiteral("x"));
    EXPECT_EQ(s.ACC_USERSTR1, QStringLiteral("Этаж"));
    EXPECT_TRUE(s.AUTO_FILTER_MAT);
    EXPECT_EQ(s.CLOUD_REFRESH_TIME, 0);
    EXPECT_FLOAT_EQ(s.CAD_BACKGROUND.green, 0.25f);
    EXPECT_FLOAT_EQ(s.CAD_BACKGROUND.red, 1.0f);
    EXPECT_FALSE(s.cad_super_draw);
    EXPECT_EQ(s.NSTR_DATETIME, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(period.PER_VID_END, 4);
    EXPECT_EQ(period.PER_DATE_END.date(), QDate(2024, 6, 30));

    struct Case
    {
        int stored;
        const char *read;
    };
    // The stored integer maps to a letter: 1 gives "T", 2 gives "C", and both 0 and the unlisted 3
    // give "F". Each pass overwrites the same constant and reads the settings anew.
    for (const Case c : {Case{1, "T"}, Case{2, "C"}, Case{3, "F"}, Case{0, "F"}}) {
        setI("IMPORT_RECALC_OTHER_DEPS", c.stored);
        EXPECT_EQ(TSettings::read(tr, QString(), period).IMPORT_RECALC_OTHER_DEPS, QLatin1String(c.read)) << c.stored;
    }
    setS("DIVIDE_FORM_ZAPOLN", QStringLiteral(" / "));
    EXPECT_EQ(TSettings::read(tr, QString(), period).DIVIDE_FORM_ZAPOLN, QStringLiteral(" / "));
}

// Loaded settings are current as a whole; a read that fails leaves the
// settings in force as they were.
TEST_F(ConstsTest, LoadedSettingsAreCurrentWholeAndAFailedLoadKeepsThePrevious)
{
    // LoadSettings and ChangeSettings replace settings the whole process shares; this scope puts
    // the former ones back when the test ends, even after a failed assertion.
    const TSettingsScope restore;
    SetSprConst(*m_tr, QStringLiteral("VAL_BASE"), QLatin1Char('I'), QString(), 4, 0, QDateTime());
    SetSprConst(*m_tr, QStringLiteral("ACC_USERSTR1"), QLatin1Char('S'), QStringLiteral("Этаж"), 0, 0, QDateTime());
    SetSprConst(*m_tr, QStringLiteral("PER_VID_END"), QLatin1Char('I'), QString(), 2, 0, QDateTime());
    // Changes the settings in memory without storing a row, so the load that follows must return
    // this field to its default of 0.
    ChangeSettings([](TSettings &s) { s.CAD_LEVEL_LINE = 2; });

    EXPECT_EQ(LoadSettings(*m_tr, QStringLiteral("Abc12")).PER_VID_END, 2);
    EXPECT_EQ(Settings().VAL_BASE, 4);
    EXPECT_EQ(Settings().ACC_USERSTR1, QStringLiteral("Этаж"));
    EXPECT_EQ(Settings().PackPassword, QStringLiteral("abc12"));
    EXPECT_EQ(Settings().CAD_LEVEL_LINE, 0) << "a change made before the read is gone";

    // Built without the script, this database has no SPR_CONST table, so the load fails. The
    // different code name passed with it would show below if the failed load had replaced even
    // part of the settings.
    TempDatabase noTables;
    fb::Transaction other(noTables.connection());
    EXPECT_THROW(LoadSettings(other, QStringLiteral("Other")), fb::Error);
    EXPECT_EQ(Settings().VAL_BASE, 4);
    EXPECT_EQ(Settings().CodeName, QStringLiteral("Abc12"));
}

// A change copies the settings in force and keeps what it does not touch; a
// scope makes current again what it replaced, whatever was made current
// inside it, and snapshots handed out never change.
TEST(SettingsSnapshot, ChangesKeepTheRestAndAScopeRestoresWhatItReplaced)
{
    // This test needs no database and starts from whatever settings are current, so its
    // expectations are relative to these two values.
    const int base = Settings().VAL_BASE;
    const int level = Settings().CAD_LEVEL_LINE;
    {
        const TSettingsScope scope([&](TSettings &s) {
            s.VAL_BASE = base + 7;
            s.CodeName = QStringLiteral("scope");
        });
        EXPECT_EQ(Settings().VAL_BASE, base + 7);
        // Passing null makes default settings current and returns the snapshot that was in force,
        // which is made current again a few lines below.
        const std::shared_ptr<const TSettings> held = MakeSettingsCurrent(nullptr);
        EXPECT_EQ(Settings().VAL_BASE, 0);
        EXPECT_TRUE(Settings().CodeName.isEmpty());
        EXPECT_FLOAT_EQ(Settings().CAD_BACKGROUND.red, 1.0f);
        MakeSettingsCurrent(held);

        // Picks a value sure to differ from the starting one: a level of 2 becomes 1, any other
        // becomes 2.
        ChangeSettings([&](TSettings &s) { s.CAD_LEVEL_LINE = level == 2 ? 1 : 2; });
        EXPECT_EQ(Settings().CAD_LEVEL_LINE, level == 2 ? 1 : 2);
        EXPECT_EQ(Settings().VAL_BASE, base + 7);
        EXPECT_EQ(Settings().CodeName, QStringLiteral("scope"));
        // The change replaced the current snapshot with an altered copy, so the one still held
        // here keeps its old level.
        EXPECT_EQ(held->CAD_LEVEL_LINE, level);
    }
    // The scope restores what was current before it was created, although three further
    // replacements happened inside it.
    EXPECT_EQ(Settings().VAL_BASE, base);
    EXPECT_EQ(Settings().CAD_LEVEL_LINE, level);
}

TEST_F(ConstsTest, RegistryReadersGiveDefaultsAndCreateNothing)
{
    EXPECT_EQ(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5), 5);
    EXPECT_EQ(GetRegConstStr(QStringLiteral("backup_path"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(RegReadSubkeyStr(QStringLiteral("NSTR"), QStringLiteral("move_pred"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("NSTR"), QStringLiteral("move_rep"), 3), 3);
    // Checked before the first write, since the writers below do create these keys.
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Consts")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("NSTR")));

    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 9);
    SetRegConstStr(QStringLiteral("backup_path"), QStringLiteral("/backup"));
    EXPECT_TRUE(RegWriteSubkeyStr(QStringLiteral("NSTR"), QStringLiteral("move_pred"), QStringLiteral("1")));
    EXPECT_EQ(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5), 9);
    EXPECT_EQ(GetRegConstStr(QStringLiteral("backup_path"), QString()), QStringLiteral("/backup"));
    EXPECT_EQ(RegReadSubkeyStr(QStringLiteral("NSTR"), QStringLiteral("move_pred"), QString()), QStringLiteral("1"));

    // A value of another type is a damaged setting: the default, no failure.
    SetRegConstStr(QStringLiteral("CLOUD_REFRESH_TIME"), QStringLiteral("ten"));
    // The text stays stored, as the next line reads it back; just the integer reader rejects it
    // and gives its default.
    EXPECT_EQ(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5), 5);
    EXPECT_EQ(GetRegConstStr(QStringLiteral("CLOUD_REFRESH_TIME"), QString()), QStringLiteral("ten"));
    RegWriteSubkeyInt(QStringLiteral("CAD"), QStringLiteral("CAD_BACKGROUND_RED"), 1);
    // The stored integer 1 is not converted to a real: types must match, so the default of 0.5
    // comes back.
    EXPECT_DOUBLE_EQ(RegReadSubkeyFloat(QStringLiteral("CAD"), QStringLiteral("CAD_BACKGROUND_RED"), 0.5), 0.5);
    EXPECT_EQ(RegReadSubkeyStr(QStringLiteral("CAD"), QStringLiteral("CAD_BACKGROUND_RED"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(ConstsTest, InstallationSettingsHaveTheShippedDefaults)
{
    EXPECT_EQ(InstallDefaultBasaUser(), QStringLiteral("sysdba"));
    EXPECT_EQ(InstallDefaultBasaPass(), QStringLiteral("pinecodex"));
    EXPECT_TRUE(InstallMakerAddress().isEmpty());
    EXPECT_TRUE(InstallDistrPublicKey().isEmpty());
    RegWriteSubkeyStr(QStringLiteral("Install"), QStringLiteral("default_pass"), QStringLiteral("other"));
    // A value under the Install key wins over the built-in default and takes effect on the next
    // call, so the earlier answer was not cached.
    EXPECT_EQ(InstallDefaultBasaPass(), QStringLiteral("other"));
}

// A settings file that may not be written: every writer says the value was
// not stored, the connection saved after a login too, and the user reads why.
TEST_F(ConstsTest, WritesToAReadOnlySettingsFileAreToldToTheUser)
{
    // Creates the settings file and gives backup_path a known value, which must survive the
    // refused writes below.
    ASSERT_TRUE(RegWriteSubkeyStr(QStringLiteral("Consts"), QStringLiteral("backup_path"), QStringLiteral("/a/")));
    TBasaConnectParams params;
    params.Path = QStringLiteral("/data/furns.gdb");
    params.User = QStringLiteral("SYSDBA");
    params.Pass = QStringLiteral("secret");
    const QString file = reg::fileName();
    // One entry for each kind of writer, run twice: first against the read-only file, then against
    // a writable one. The connection entry refers to params, which has to outlive this array.
    const struct
    {
        const char *what;
        std::function<bool()> write;
    } writers[] = {
        {"backup folder", [] { return SetRegConstStr(QStringLiteral("backup_path"), QStringLiteral("/b/")); }},
        {"constant", [] { return SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 7); }},
        {"text", [] { return RegWriteSubkeyStr(QStringLiteral("FormsDefault"), QStringLiteral("font"), QStringLiteral("x")); }},
        {"integer", [] { return RegWriteSubkeyInt(QStringLiteral("FormsDefault"), QStringLiteral("form_vid"), 2); }},
        {"real", [] { return RegWriteSubkeyFloat(QStringLiteral("CAD"), QStringLiteral("CAD_BACKGROUND_RED"), 0.5); }},
        {"connection", [&params] { return SaveBasaConnectParams(params); }},
    };
    {
        // Root may write a file whatever its permission bits say, so the refusal can be tested
        // only as another user. The block limits how long that user is in effect.
        OtherUser user({QFileInfo(file).path(), file});
        if (!user.ok())
            GTEST_SKIP() << "no switch to a user who is not root here";
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        for (const auto &w : writers)
            EXPECT_FALSE(w.write()) << w.what;
        MsgRecorder boxes;
        EXPECT_FALSE(CheckSettingsSaved(false));
        // Six refused writes lead to a single message, which names the file.
        EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::SettingsNotSaved, file)});
        // The wording is also compared literally, because msgFormat alone would follow a changed
        // message text unnoticed.
        EXPECT_EQ(boxes.texts().value(0),
                  QStringLiteral("Настройки не сохранены: не удалось записать файл настроек %1.").arg(file));
        // The refused "/b/" is not visible in memory either: readers still get the value that is
        // in the file.
        EXPECT_EQ(GetRegConstStr(QStringLiteral("backup_path"), QString()), QStringLiteral("/a/"));
        // The file is made writable again before the second run of the writers, which must
        // succeed.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // The same writers now succeed, which shows that the permission alone caused the refusals.
    for (const auto &w : writers)
        EXPECT_TRUE(w.write()) << w.what;
    MsgRecorder boxes;
    // After successful writes the check returns true and shows no message, so the earlier failure
    // is not reported again.
    EXPECT_TRUE(CheckSettingsSaved(true));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(LoadBasaConnectParams().Path, params.Path);
}

} // namespace
