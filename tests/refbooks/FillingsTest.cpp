/*
 * Tests the window of filling elements, typical fillings and their layers against a database,
 * including the refusals shown to the user, the rights, and the effect of an edit on a calculated
 * total. The fixture inserts its rows by SQL, builds the window on m_data and then opens its four
 * books, so they start from known rows. Tests act through the books, dialogs or actions and check
 * stored rows, list counts or message texts. An answer to a question box has to be queued before
 * the call that asks it.
 */
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "engine/QXSpecEngine.h"
#include "model/QXIzd.h"
#include "model/SpecEngine.h"
#include "model/SprCache.h"
#include "refbooks/FrmSprZapoln.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/refbooks/ScopedHook.h"
#include "tests/support/FixtureWindow.h"

#include <QAction>
#include <QComboBox>

namespace {

// Material 1 priced in colours 5 and 7, material 2 in none; elements of
// material 1 for colours 5 and 7; typical filling 1 with three layers.
class Fillings : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        // The priced colours of material 1 come through two tables: its colour group 1 and price
        // group 1 in spr_mat_zena lead to colours 5 and 7 in spr_color_group3. Material 2 is in
        // group 2, which has no row in either table.
        for (const char *sql : {
                 "insert into spr_mat (id_mat, art, name, id_group_color) values (1, 'G4', 'Стекло 4', 1)",
                 "insert into spr_mat (id_mat, art, name, id_group_color) values (2, 'R16', 'Рамка 16', 2)",
                 "insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0)",
                 "insert into spr_color (id_color, name, vid) values (7, 'Зелёный', 0)",
                 "insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 5)",
                 "insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 7)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 1, 100)",
                 "insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, name, vid, w_min, w_max) "
                 "values (1, 1, 5, 'G', 1, 0, 10000)",
                 "insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, name, vid, w_min, w_max) "
                 "values (2, 1, 7, 'G', 1, 0, 10000)",
                 "insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, id_mat, id_color, kol) values (2, 1, 2, -30, 1)",
                 "insert into spr_zapoln_zag (id_zapoln, name) values (1, '4-16-4')",
                 "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 1, 1, 5, 1)",
                 "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 2, 2, 0, 2)",
                 "insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) values (1, 3, 1, 7, 1)"})
            exec(QString::fromUtf8(sql));
        // Built after the rights and rows are in place, because the tests expect an editable
        // window whose books already hold them.
        m_window = std::make_unique<TFrmSprZapoln>(m_data);
        for (TRefBook *b : {m_window->Book, m_window->ElemCnt, m_window->Zag, m_window->Cnt})
            b->Open();
    }
    void TearDown() override
    {
        // The window works on m_data, so it goes before its rows are deleted and the base fixture
        // is torn down.
        m_window.reset();
        // SetUp puts nothing into spr_pr_sys, but the delete test does, and a failed ASSERT there
        // would leave before its own clean-up.
        for (const char *table : {"spr_mat", "spr_color", "spr_color_group3", "spr_mat_zena", "spr_zapoln_elem",
                                  "spr_zapoln_elem_spec", "spr_zapoln_zag", "spr_zapoln_cnt", "spr_pr_sys"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Gives one "id_str:id_mat:id_color:vid" string per stored layer of filling 1, in layer order;
    // the rows of SetUp give 1:1:5:1, 2:2:0:2, 3:1:7:1. It reads the table and not the window's
    // list, so a move that was only shown and not stored would be noticed.
    QStringList layers()
    {
        QStringList out;
        for (const QVariant &v : column(QStringLiteral("select id_str || ':' || id_mat || ':' || id_color || ':' || vid "
                                                       "from spr_zapoln_cnt where id_zapoln = 1 order by id_str")))
            out << v.toString();
        return out;
    }

    std::unique_ptr<TFrmSprZapoln> m_window;
};

} // namespace

TEST_F(Fillings, AnElementIsEitherOneForAnyColourOrOnePerColour)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    struct Case
    {
        // Key of the element being edited, which must not count against itself; null for a new
        // element. With key 1, colour 5 is free because element 1 itself holds it, while colour 7
        // is taken by element 2.
        QVariant self;
        int mat;
        int color;
        bool taken;
    } const cases[] = {
        {{}, 1, 9, false}, // another colour
        {{}, 1, 5, true},  // the same colour
        {{}, 1, 0, true},  // any colour beside concrete ones
        {1, 1, 5, false},  // the element itself
        {1, 1, 7, true},   // onto its neighbour's colour
        {{}, 2, 0, false}, // a material without elements
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsZapolnElemTaken(tr, c.self, c.mat, c.color), c.taken) << c.mat << '/' << c.color;
    // Inserted only after the loop, whose last case needs material 2 without elements. No element
    // names colour 4, so the next check can only be true through this row's colour 0.
    exec(QStringLiteral("insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, vid) values (3, 2, 0, 2)"));
    EXPECT_TRUE(IsZapolnElemTaken(tr, {}, 2, 4)) << "one for any colour excludes every other";

    // The dialog says so and stays open.
    m_window->Book->List.append();
    // The dialog edits the row just appended to the list. Element 1 already holds material 1 in
    // colour 5, so accept() has to refuse, and the appended row is cancelled at the end instead of
    // stored.
    TFrmEZapolnElem dialog(m_data, m_window->Book->List);
    dialog.SetEditorValue(QStringLiteral("ID_MAT"), 1);
    dialog.SetEditorValue(QStringLiteral("ID_COLOR"), 5);
    dialog.accept();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::FillingElementExists)});
    EXPECT_EQ(dialog.result(), 0);
    m_window->Book->List.cancel();
}

TEST_F(Fillings, LayersMoveByTheirContentsAndStopAtTheEnds)
{
    ASSERT_TRUE(m_window->Cnt->Locate(1));
    // False moves up and true moves down. The id_str numbers stay 1, 2, 3 and the contents change
    // places.
    m_window->MoveLayer(false);
    EXPECT_EQ(layers(), (QStringList{"1:1:5:1", "2:2:0:2", "3:1:7:1"})) << "the first does not go up";
    m_window->AMatMoveDown->trigger();
    EXPECT_EQ(layers(), (QStringList{"1:2:0:2", "2:1:5:1", "3:1:7:1"}));
    EXPECT_EQ(m_window->Cnt->CurrentKey(), 2) << "the moved layer stays current";
    // The moved layer is at 2 now: the first call swaps it with 3, and the second finds no layer
    // below and must change nothing.
    m_window->MoveLayer(true);
    m_window->MoveLayer(true);
    EXPECT_EQ(layers(), (QStringList{"1:2:0:2", "2:1:7:1", "3:1:5:1"})) << "the last does not go down";
}

TEST_F(Fillings, TheLayerDialogNeedsAMaterialAndAColourAndTakesTheElementsKind)
{
    // Gives material 2 an element for any colour, with kind 2; it still has no priced colour when
    // the dialog is accepted with it.
    exec(QStringLiteral("insert into spr_zapoln_elem (id_zapoln_elem, id_mat, id_color, vid) values (3, 2, 0, 2)"));
    m_window->Cnt->List.append();
    {
        // The inner block destroys the dialog before the appended row it edits is cancelled.
        TFrmESprZapolnCnt dialog(m_data, m_window->Cnt->List);
        dialog.accept();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ChooseMaterial)});
        dialog.SetEditorValue(QStringLiteral("ID_MAT"), 2);
        // Cleared so that the second refusal is compared alone, without the text of the first.
        boxes.clear();
        dialog.accept();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::FillingContentChooseColor)}) << "material 2 has no priced colour";
        // Only the material is set here; the kind and colour checked below must be filled in by
        // the dialog. Both elements of material 1 have kind 1.
        dialog.SetEditorValue(QStringLiteral("ID_MAT"), 1);
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("VID")), 1);
        EXPECT_EQ(dialog.EditorValue(QStringLiteral("ID_COLOR")), 5) << "the first priced colour";
    }
    m_window->Cnt->List.cancel();
}

TEST_F(Fillings, DeletedHeadersTakeTheirLinesAndUsedFillingsStay)
{
    // The highest element and typical filling deleted and made again.
    ASSERT_TRUE(m_window->Book->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Book->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_zapoln_elem_spec")), 0);
    // Element 1 is left, so the new element gets number 2 again. A specification line that
    // outlived the old element 2 would now show up under the new one, hence the empty list
    // expected below.
    ASSERT_TRUE(m_window->Book->Add([](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), 2);
        row.setField(QStringLiteral("ID_COLOR"), 0);
        return true;
    }));
    EXPECT_EQ(m_window->Book->CurrentKey(), 2);
    EXPECT_EQ(m_window->ElemCnt->List.rowCount(), 0);

    exec(QStringLiteral("insert into spr_pr_sys (id_sys, name, id_zapoln) values (1, 'Система', 1)"));
    ASSERT_TRUE(m_window->Zag->Locate(1));
    // The answer is Yes, so the refusal must come from the system that uses filling 1 and not from
    // the user.
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(m_window->Zag->Delete());
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::BookItemInUse));
    exec(QStringLiteral("delete from spr_pr_sys"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Zag->Delete());
    QVariantMap made;
    ASSERT_TRUE(m_window->Zag->Add([&](Dataset &row) {
        made = RowValues(row);
        return true;
    }));
    EXPECT_GT(m_window->Zag->CurrentKey().toInt(), 1) << "a deleted filling's number is not given again";
    EXPECT_EQ(m_window->Cnt->List.rowCount(), 0) << "no layer of the deleted filling";
}

TEST_F(Fillings, WithoutRightTwoNothingIsEdited)
{
    m_data.Rights[Right::TechBooksEdit] = false;
    // The window from SetUp was built with all rights, so a new one is built after the right is
    // taken away.
    m_window.reset();
    TFrmSprZapoln window(m_data);
    window.show();
    for (TBookPane *pane : {window.Pane, window.ElemCntPane, window.ZagPane, window.CntPane})
        for (QAction *a : {pane->AAdd, pane->ADel, pane->AMod})
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_FALSE(window.AMatMoveUpper->isVisible());
    EXPECT_FALSE(window.AMatMoveDown->isVisible());
}

// The fixture window priced before and after its glass unit gets a fourth
// layer in the book: the book's close reads the cache again, and the next
// calculation uses it.
TEST_F(Fillings, TheNextCalculationSeesALayerAddedInTheBook)
{
    m_window.reset();
    // Removes the rows of SetUp so that the fixture window's scripts fill these tables with their
    // own rows only.
    for (const char *table : {"spr_mat", "spr_color", "spr_color_group3", "spr_mat_zena", "spr_zapoln_elem",
                              "spr_zapoln_elem_spec", "spr_zapoln_zag", "spr_zapoln_cnt"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    for (const QString &script : fixturewindow::Scripts())
        s_db->runScript(TempDatabase::fixturePath(script));
    // One loader serves both the first reading and the hook, so both totals rest on the same rate
    // date and differ only by the edit in the book.
    const auto load = [this] { LoadAllSpr(m_data.IBTransaction1, fixturewindow::RateDate()); };
    load();
    const ScopedHook reloads(m_data.Hooks.LoadAllSpr, std::function<void()>(load));
    // The built window is a temporary that ends with this statement; only its total is kept. The
    // second total comes from a new build, not from a recalculation of this one.
    const double before = fixturewindow::Build().izd->SpecDetalsTotal();

    TFrmSprZapoln window(m_data);
    window.show();
    // The new layer goes under the current filling, so filling 2 has to be located before Add.
    ASSERT_TRUE(window.Zag->Locate(2));
    ASSERT_TRUE(window.Cnt->Add([](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), 203);
        row.setField(QStringLiteral("ID_COLOR"), 1);
        row.setField(QStringLiteral("VID"), 1);
        return true;
    }));
    // Closing has to come before the second build: it triggers the reload, and with the old cache
    // the total would not change.
    window.reject();
    const double after = fixturewindow::Build().izd->SpecDetalsTotal();
    EXPECT_GT(after, before + 100) << before << " -> " << after;
    // The current cache is set through a static call and would outlast this test, while TearDown
    // deletes the rows it was read from.
    SprCache::makeCurrent(nullptr);
}
