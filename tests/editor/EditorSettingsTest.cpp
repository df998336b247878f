/*
 * Checks how LoadEditorSettings turns the rows of SPR_CONST into a TEditorSettings. One temporary
 * database serves the whole suite, and SetUp empties the table before each test, so a test sees
 * only the constants it has written itself. Set commits its row in a transaction of its own, and
 * Load then reads through a new one.
 */
#include "core/Consts.h"
#include "editor/EditorSettings.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EditorSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { db_ = std::make_unique<TempDatabase>(TempDatabase::basaScript()); }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override
    {
        fb::Transaction tr(db_->connection());
        fb::Query(tr, QStringLiteral("delete from SPR_CONST")).execute();
        tr.commit();
    }

    // The pointer picks the kind of constant: null stores an 'I' row whose value is i, a string
    // stores an 'S' row. An empty string still counts as text, which the auto zoom test relies on.
    static void Set(const char *name, int i, const char *s)
    {
        fb::Transaction tr(db_->connection());
        SetSprConst(tr, QString::fromLatin1(name), QLatin1Char(s ? 'S' : 'I'), QString::fromLatin1(s ? s : ""),
                    i, 0, {});
        tr.commit();
    }

    static TEditorSettings Load(int razmer_wmf = 0)
    {
        fb::Transaction tr(db_->connection());
        return LoadEditorSettings(tr, razmer_wmf);
    }

    static std::unique_ptr<TempDatabase> db_;
};

std::unique_ptr<TempDatabase> EditorSettingsTest::db_;

TEST_F(EditorSettingsTest, EmptyStoreGivesTheDefaults)
{
    // Load passes 0 as razmer_wmf here, and the settings come back with 5; a non-zero argument
    // such as 8 or 6 is kept in the tests below.
    const TEditorSettings s = Load();
    EXPECT_EQ(s.razmer_wmf, 5);
    EXPECT_EQ(s.razmer_cad, 5);
    EXPECT_EQ(s.grid_step_text, u"50");
    EXPECT_EQ(s.grid_step, 50);
    EXPECT_FALSE(s.show_grid);
    EXPECT_FALSE(s.smooth);
    EXPECT_TRUE(s.auto_zoom);
    EXPECT_FALSE(s.view_3d);
    EXPECT_TRUE(s.snap_grid);
    EXPECT_EQ(s.alfa, 0);
}

TEST_F(EditorSettingsTest, StoredValues)
{
    Set("RAZMER_CAD", 7, nullptr);
    Set("GRID_STEP", 25, nullptr);
    Set("GRID_SHOW", 0, "T");
    Set("CAD_SMOOTH", 0, "T");
    Set("CAD_ALFA", 40, nullptr);
    // A stored "T" does not switch the 3D view on: view_3d is expected to stay false.
    Set("CAD_3D", 1, "T");
    const TEditorSettings s = Load(8);
    EXPECT_EQ(s.razmer_wmf, 8);
    EXPECT_EQ(s.razmer_cad, 7);
    EXPECT_EQ(s.grid_step, 25);
    EXPECT_TRUE(s.show_grid);
    EXPECT_TRUE(s.smooth);
    EXPECT_EQ(s.alfa, 40);
    EXPECT_FALSE(s.view_3d);
}

TEST_F(EditorSettingsTest, AutoZoomIsOnForTOrEmpty)
{
    // Text other than "T" or empty, such as "X", turns auto zoom off.
    for (auto [value, on] : {std::pair{"F", false}, std::pair{"T", true}, std::pair{"", true},
                             std::pair{"X", false}}) {
        Set("CAD_AUTO_ZOOM", 0, value);
        EXPECT_EQ(Load().auto_zoom, on) << value;
    }
}

TEST_F(EditorSettingsTest, GridStepZeroMeansFifty)
{
    Set("GRID_STEP", 0, nullptr);
    EXPECT_EQ(Load().grid_step_text, u"50");
    EXPECT_EQ(Load().grid_step, 50);
}

TEST_F(EditorSettingsTest, UnreadableStoreGivesTheDefaults)
{
    // A connection that is gone: every statement fails.
    fb::Connection lost;
    // The load must swallow the failure and still return a full set of defaults, with the caller's
    // 6 kept.
    fb::Transaction tr(lost);
    const TEditorSettings s = LoadEditorSettings(tr, 6);
    EXPECT_EQ(s.razmer_wmf, 6);
    EXPECT_EQ(s.razmer_cad, 5);
    EXPECT_EQ(s.grid_step, 50);
    EXPECT_TRUE(s.auto_zoom);
}

} // namespace
