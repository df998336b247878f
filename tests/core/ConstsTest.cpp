#include "core/Consts.h"
#include "core/DbUtils.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

namespace {

// One database for the suite; each test starts with no constants.
class ConstsTest : public DataModuleTest
{
protected:
    static void SetUpTestSuite() { m_db = std::make_unique<TempDatabase>(basaScript()); }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        DataModuleTest::SetUp();
        m_tr = std::make_unique<fb::Transaction>(m_db->connection());
        fb::Query(*m_tr, QStringLiteral("delete from SPR_CONST")).execute();
        m_tr->commitRetaining();
    }
    void TearDown() override
    {
        m_tr.reset();
        DataModuleTest::TearDown();
    }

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

    const TSpConstValue p = SpConstGet(tr, QStringLiteral("VAL_BASE"));
    EXPECT_EQ(p.i_value, 0);
    EXPECT_TRUE(p.s_value.isEmpty());
    EXPECT_FALSE(p.d_value.isValid());
}

TEST_F(ConstsTest, WritingTwiceKeepsOneUpperCaseRow)
{
    fb::Transaction &tr = *m_tr;
    const QDateTime backup(QDate(2024, 3, 15), QTime(10, 30, 5));
    SetSprConst(tr, QStringLiteral("date_last_backup"), QLatin1Char('D'), QString(), 0, 0, backup);
    SetSprConst(tr, QStringLiteral("Date_Last_Backup"), QLatin1Char('D'), QString(), 0, 0, backup.addDays(1));
    EXPECT_EQ(rows(QStringLiteral("DATE_LAST_BACKUP")), 1);
    EXPECT_EQ(GetSprConstDate(tr, QStringLiteral("date_last_backup")), backup.addDays(1));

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
    fb::Transaction otherTr(other);
    EXPECT_EQ(GetSprConstStr(otherTr, QStringLiteral("DIVIDE_FORM_ZAPOLN")), QStringLiteral(" / "));
}

// Inside a caller's unit of work a constant is published with the unit, or
// undone with it: a failure half way leaves the table as it was.
TEST_F(ConstsTest, WritesInsideACallersUnitArePublishedOrUndoneWithIt)
{
    fb::Transaction &tr = *m_tr;
    fb::Connection other(m_db->params());
    const auto published = [&](const char *name) {
        fb::Transaction otherTr(other);
        const TSpConstValue v = SpConstGet(otherTr, QLatin1String(name));
        return QStringLiteral("%1/%2").arg(v.i_value).arg(v.s_value);
    };
    const auto set = [&](const QString &name, int value) {
        SetSprConst(tr, name, QLatin1Char('I'), QString::number(value), value, 0, QDateTime());
    };
    set(QStringLiteral("VAL_BASE"), 1);
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("1/1"));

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
    EXPECT_EQ(GetSprConstInt(tr, QStringLiteral("VAL_BASE")), 1);
    EXPECT_EQ(rows(QStringLiteral("BLANK_DEFAULT")), 0);
    // The next commit publishes nothing of the failed unit.
    tr.commitRetaining();
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("1/1"));
    EXPECT_EQ(published("BLANK_DEFAULT"), QStringLiteral("0/"));

    {
        TUnitOfWork unit(tr);
        set(QStringLiteral("VAL_BASE"), 2);
        set(QStringLiteral("BLANK_DEFAULT"), 3);
        unit.Commit();
    }
    EXPECT_EQ(published("VAL_BASE"), QStringLiteral("2/2"));
    EXPECT_EQ(published("BLANK_DEFAULT"), QStringLiteral("3/3"));
}

TEST_F(ConstsTest, SettingsGlobalsTakeTheirDefaultsOnAnEmptyDatabase)
{
    CAD_BACKGROUND = {0.5f, 0.5f, 0.5f};
    const TJournalPeriod period = ReadSettingsGlobals(*m_tr, QStringLiteral("Abc12"));
    EXPECT_EQ(PREVIEW_SIZE, 200);
    EXPECT_EQ(CLOUD_REFRESH_TIME, 5);
    EXPECT_EQ(CAD_RAZMER, 1);
    EXPECT_EQ(CAD_LEVEL_LINE, 0);
    EXPECT_FLOAT_EQ(CAD_BACKGROUND.red, 1.0f);
    EXPECT_FLOAT_EQ(CAD_BACKGROUND.green, 1.0f);
    EXPECT_FLOAT_EQ(CAD_BACKGROUND.blue, 1.0f);
    EXPECT_EQ(DIVIDE_FORM_ZAPOLN, QStringLiteral("x"));
    EXPECT_EQ(IMPORT_RECALC_OTHER_DEPS, QStringLiteral("F"));
    EXPECT_EQ(ADMIN_PERIOD_BACKUP, 7);
    EXPECT_FALSE(RSH_CHECK_VST);
    EXPECT_FALSE(AUTO_FILTER_MAT);
    EXPECT_TRUE(ACC_USERDATA1.isEmpty());
    EXPECT_EQ(NSTR_VER, 0);
    EXPECT_FALSE(NSTR_DATETIME.isValid());
    EXPECT_EQ(CodeName, QStringLiteral("Abc12"));
    EXPECT_EQ(PackPassword, QStringLiteral("abc12"));
    EXPECT_EQ(form_vid, 0);
    EXPECT_TRUE(cad_super_draw);
    EXPECT_EQ(period.PER_VID_BEG, 0);
    EXPECT_FALSE(period.PER_DATE_END.isValid());
    // Reading settings creates no registry key.
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Consts")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("CAD")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms")));
}

TEST_F(ConstsTest, SettingsGlobalsFollowTheirRules)
{
    fb::Transaction &tr = *m_tr;
    const auto setI = [&](const char *name, int value) {
        SetSprConst(tr, QLatin1String(name), QLatin1Char('I'), QString(), value, 0, QDateTime());
    };
    const auto setS = [&](const char *name, const QString &value) {
        SetSprConst(tr, QLatin1String(name), QLatin1Char('S'), value, 0, 0, QDateTime());
    };
    setI("PREVIEW_SIZE", 0);
    setI("ADMIN_PERIOD_BACKUP", 0);
    setI("CAD_RAZMER", 3);
    setI("RSH_CHECK_VST", 1);
    setI("RSH_CHECK_MONT", 2);
    setI("CAD_SHOW_HINT", 1);
    setI("IMPORT_UPDATE_ACC_BLOCK_PLAT", 1);
    setI("VAL_BASE", 4);
    setS("DIVIDE_FORM_ZAPOLN", QStringLiteral("   "));
    setS("ACC_USERSTR1", QStringLiteral("Этаж"));
    setS("AUTO_FILTER_MAT", QStringLiteral("T"));
    SetSprConst(tr, QStringLiteral("PER_VID_END"), QLatin1Char('I'), QString(), 4, 0, QDateTime());
    SetSprConst(tr, QStringLiteral("PER_DATE_END"), QLatin1Char('D'), QString(), 0, 0, QDateTime(QDate(2024, 6, 30), QTime()));
    SetSprConst(tr, QStringLiteral("NSTR_DATETIME"), QLatin1Char('D'), QString(), 0, 0, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 0);
    reg::Key::create(QStringLiteral("CAD")).writeReal(QStringLiteral("CAD_BACKGROUND_GREEN"), 0.25);
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("cad_super_draw"), 0);

    const TJournalPeriod period = ReadSettingsGlobals(tr, QString());
    EXPECT_EQ(PREVIEW_SIZE, 200);
    EXPECT_EQ(ADMIN_PERIOD_BACKUP, 7);
    EXPECT_EQ(CAD_RAZMER, 3);
    EXPECT_TRUE(RSH_CHECK_VST);
    EXPECT_FALSE(RSH_CHECK_MONT);
    EXPECT_TRUE(CAD_SHOW_HINT);
    EXPECT_TRUE(IMPORT_UPDATE_ACC_BLOCK_PLAT);
    EXPECT_FALSE(IMPORT_UPDATE_ACC);
    EXPECT_EQ(VAL_BASE, 4);
    EXPECT_EQ(DIVIDE_FORM_ZAPOLN, QStringLiteral("x"));
    EXPECT_EQ(ACC_USERSTR1, QStringLiteral("Этаж"));
    EXPECT_TRUE(AUTO_FILTER_MAT);
    EXPECT_EQ(CLOUD_REFRESH_TIME, 0);
    EXPECT_FLOAT_EQ(CAD_BACKGROUND.green, 0.25f);
    EXPECT_FLOAT_EQ(CAD_BACKGROUND.red, 1.0f);
    EXPECT_FALSE(cad_super_draw);
    EXPECT_EQ(NSTR_DATETIME, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(period.PER_VID_END, 4);
    EXPECT_EQ(period.PER_DATE_END.date(), QDate(2024, 6, 30));

    struct Case
    {
        int stored;
        const char *read;
    };
    for (const Case c : {Case{1, "T"}, Case{2, "C"}, Case{3, "F"}, Case{0, "F"}}) {
        setI("IMPORT_RECALC_OTHER_DEPS", c.stored);
        ReadSettingsGlobals(tr, QString());
        EXPECT_EQ(IMPORT_RECALC_OTHER_DEPS, QLatin1String(c.read)) << c.stored;
    }
    setS("DIVIDE_FORM_ZAPOLN", QStringLiteral(" / "));
    ReadSettingsGlobals(tr, QString());
    EXPECT_EQ(DIVIDE_FORM_ZAPOLN, QStringLiteral(" / "));
}

TEST_F(ConstsTest, RegistryReadersGiveDefaultsAndCreateNothing)
{
    EXPECT_EQ(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5), 5);
    EXPECT_EQ(GetRegConstStr(QStringLiteral("backup_path"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(RegReadSubkeyStr(QStringLiteral("NSTR"), QStringLiteral("move_pred"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("NSTR"), QStringLiteral("move_rep"), 3), 3);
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
    EXPECT_EQ(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5), 5);
    EXPECT_EQ(GetRegConstStr(QStringLiteral("CLOUD_REFRESH_TIME"), QString()), QStringLiteral("ten"));
    RegWriteSubkeyInt(QStringLiteral("CAD"), QStringLiteral("CAD_BACKGROUND_RED"), 1);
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
    EXPECT_EQ(InstallDefaultBasaPass(), QStringLiteral("other"));
}

} // namespace
