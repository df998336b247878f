/*
 * Exercises the materials book from its SQL helpers up to its window: filtering, adding, copying,
 * bulk edits, deletes, group moves, marks, suppliers and keys. The helpers for the list SQL, the
 * id chunks and the bulk assignments run without a database; the other tests share a fixture that
 * seeds a few rows and builds the window on first request. A dialog test first sets up a NextModal
 * with what to do in the dialog, then runs the window's action, then reads the database or the
 * window. Answers to message boxes are likewise queued before the action that asks. Several tests
 * let another workstation change or delete a row between the choice and the storing, and expect a
 * message and no write to the gone or changed row.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "platform/grid/GridView.h"
#include "platform/grid/RadioGroup.h"
#include "refbooks/FrmESprMat.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/MatEditors.h"
#include "refbooks/RefBookWindows.h"
#include "refbooks/SprMat.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// Ids run from 1, so the id at position p is p + 1: range(3) gives 1, 2, 3, and range(0) gives an
// empty list.
QList<int> range(int count)
{
    QList<int> ids;
    for (int i = 1; i <= count; ++i)
        ids.append(i);
    return ids;
}

// Seeds four materials that the tests address in two ways: by id (1 to 4) and by list row. The
// list is sorted by article, so rows 0 to 3 are A-1 (id 4), J-1 (id 3), P-100 (id 1) and P-200 (id
// 2). A changed article or a further seeded material shifts the rows that selectRows relies on.
class Materials : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        // Tests start with the full set of rights; one about a missing right switches it off
        // itself, before it builds the window.
        m_data.Rights.fill(true);
        // New materials are numbered as on a new database, whatever
        // materials the suite's earlier tests made and deleted.
        exec(QStringLiteral("set generator gen_id_mat to 0"));
        // The seeded materials name currency 1, and VAL_BASE is 1 as well, so a new material's
        // default currency can be checked against this row.
        exec(QStringLiteral("insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб')"));
        // Colour group 1 with three price groups, 2 with one.
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (2, 'Алюминий')"));
        for (const char *row : {"(1, 1, 'Белый')", "(1, 2, 'Ламинация')", "(1, 3, 'Окраска')", "(2, 1, 'Серебро')"})
            exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values %1").arg(QString::fromUtf8(row)));
        // Groups: 1 Профили > 2 Рамы > 3 Узкие; 4 Работы.
        for (const char *row : {"(1, 0, 'Профили', 1.5)", "(2, 1, 'Рамы', 1)", "(3, 2, 'Узкие', 1)", "(4, 0, 'Работы', 2)"})
            exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values %1").arg(QString::fromUtf8(row)));
        // The arguments are id, article, type, group, colour group and unit. Types 1, 8 and 5 let
        // the type filter be told apart; groups 1, 2, 4 and 3 give each group one material of its
        // own.
        material(1, "P-100", 1, 1, 1, "м");
        material(2, "P-200", 1, 2, 1, "шт");
        // Colour group 0 has no row in the colour tables: this material belongs to no colour group
        // and has no prices.
        material(3, "J-1", 8, 4, 0, "шт");
        material(4, "A-1", 5, 3, 2, "м");
        // P-100 gets prices for two of the three price groups of colour group 1, and not zero
        // ones. Kept prices (1/1=10.00, 1/2=12.00) therefore cannot be mistaken for renewed ones,
        // which would be three zero rows.
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 1, 10)"));
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (1, 1, 2, 12)"));
        exec(QStringLiteral("insert into spr_tip_group_mat (id_tip_group, name) values (1, 'Акция')"));
        exec(QStringLiteral("insert into spr_mat_tip (id_mat, id_tip_group) values (1, 1)"));
    }
    // The window goes first, while the rows its lists were read from and the connection still
    // exist; then the seeded tables are emptied, and the base fixture finishes last.
    void TearDown() override
    {
        m_window.reset();
        for (const char *table : {"spr_mat", "spr_mat_zena", "spr_mat_tip", "spr_mat_group", "spr_tip_group_mat",
                                  "spr_color_group1", "spr_color_group2"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Stores a material with fixed values for what the tests do not vary: koeff 1, currency 1 and
    // zena_color1 7.5, a column the dialog has no editor for. massa stays null, which lets the
    // copy test tell a copied null from the default 0 of a new material.
    void material(int id, const char *art, int tip, int group, int colorGroup, const char *unit)
    {
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, "
                            "id_val, zena_color1) values (:id, :art, :name, :tip, :grp, :cg, :unit, 1, 1, 7.5)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("art"), QLatin1String(art)},
              {QStringLiteral("name"), QStringLiteral("Материал ") + QLatin1String(art)}, {QStringLiteral("tip"), tip},
              {QStringLiteral("grp"), group}, {QStringLiteral("cg"), colorGroup}, {QStringLiteral("unit"), QString::fromUtf8(unit)}});
    }
    // Builds and shows the window on the first call and returns the same one afterwards. Rights
    // and rows set before that call are what the window starts from; after m_window.reset() the
    // next call builds a new one. Tests that call it as a bare statement do so to have the lists
    // open before something changes.
    TFrmSprMat &window()
    {
        if (!m_window) {
            m_window = std::make_unique<TFrmSprMat>(m_data, m_tree);
            m_window->show();
        }
        return *m_window;
    }
    QStringList arts()
    {
        QStringList out;
        Dataset &list = window().Book->List;
        // Rows may be loaded in portions, so the rest is fetched before rowCount is trusted as the
        // full length.
        list.fetchAll();
        for (int row = 0; row < list.rowCount(); ++row)
            out << list.value(row, QStringLiteral("ART")).toString();
        return out;
    }
    // Gives one text per price row, colour group / price group = price, in that order of keys. The
    // cast fixes two decimals, so a stored 10 for colour group 1, price group 1 reads "1/1=10.00";
    // a material without prices gives an empty list.
    QStringList prices(int idMat)
    {
        QStringList out;
        for (const QVariant &v :
             column(QStringLiteral("select id_group_color || '/' || id_group_zena || '=' || cast(zena as numeric(18, 2)) from spr_mat_zena "
                                   "where id_mat = %1 order by id_group_color, id_group_zena").arg(idMat)))
            out << v.toString();
        return out;
    }
    // The group "Профили" in the book's tree.
    static QTreeWidgetItem *profiles(TFrmSprMat &book)
    {
        // Without MatchRecursive findItems compares top-level items only, and the group would be
        // missed once it hangs under another item.
        const QList<QTreeWidgetItem *> found =
            book.TV->findItems(QStringLiteral("Профили"), Qt::MatchExactly | Qt::MatchRecursive);
        // Null when the tree does not show the group, so callers assert the result before they use
        // it.
        return found.isEmpty() ? nullptr : found.first();
    }
    // Takes positions in the list, not material ids. The list must not be empty, because its first
    // entry becomes the current row before the whole selection is set.
    void selectRows(const QList<int> &rows)
    {
        window().Book->List.setCurrentRow(rows.first());
        window().Book->List.setSelectedRows(rows);
    }

    // The base currency of the settings: the rouble.
    const TSettingsScope m_settings{[](TSettings &s) { s.VAL_BASE = 1; }};
    // The state of the tree's branches, kept outside the window so that it survives
    // m_window.reset(). It is declared before m_window and is therefore destroyed after it, as the
    // window refers to it.
    TMatTreeState m_tree;
    std::unique_ptr<TFrmSprMat> m_window;
};

} // namespace

// An empty set of types and the full set must give the same text, since neither narrows the list.
// Types 1 and 8 add "tip_mat in (1,8)", and a single type such as 100 is a filter like any other.
TEST(MatList, TheTypeFilterIsAddedOnlyWhenSomeButNotAllTypesAreChecked)
{
    const QString base = MatListSql({});
    // Group 0 passes the first half of the condition for every row and so lists the materials of
    // all groups; another id matches the group's own materials, not those of its sub-groups.
    EXPECT_TRUE(base.contains(QStringLiteral("where ((:id = 0) or (m.id_group = :id)) order by m.art")));
    EXPECT_EQ(MatListSql(MatTypes()), base);
    EXPECT_TRUE(MatListSql({1, 8}).contains(QStringLiteral("and tip_mat in (1,8) order by m.art")));
    EXPECT_TRUE(MatListSql({100}).contains(QStringLiteral("tip_mat in (100)")));
}

// A chunk ends on the id the next one begins with, so work done per chunk must bear meeting that
// id twice. With 2500 ids the chunks cover positions 0 to 1000, 1000 to 2000 and 2000 to 2499,
// that is ids 1 to 1001, 1001 to 2001 and 2001 to 2500.
TEST(MatList, IdsAreCutIntoChunksThatShareTheirLastId)
{
    struct Case
    {
        int count;
        QList<QPair<int, int>> bounds; // first and last position of each chunk
    };
    // The counts sit around the edges: 1000 ids still fit one chunk, while 1001 give a second one
    // that holds just the shared last id. 2000 end inside the second chunk, one id makes one
    // chunk, and no ids make no chunk at all.
    for (const Case &c : {Case{2500, {{0, 1000}, {1000, 2000}, {2000, 2499}}}, Case{2000, {{0, 1000}, {1000, 1999}}},
                          Case{1000, {{0, 999}}}, Case{1001, {{0, 1000}, {1000, 1000}}}, Case{1, {{0, 0}}}, Case{0, {}}}) {
        const QList<int> ids = range(c.count);
        const QList<QList<int>> chunks = MatIdChunks(ids);
        ASSERT_EQ(chunks.size(), c.bounds.size()) << c.count;
        for (int k = 0; k < chunks.size(); ++k) {
            EXPECT_EQ(chunks[k].first(), ids[c.bounds[k].first]) << c.count << " chunk " << k;
            EXPECT_EQ(chunks[k].last(), ids[c.bounds[k].second]) << c.count << " chunk " << k;
        }
    }
}

// The columns are given out of order on purpose: the lines come back in the fixed order of the
// columns, starting with tip_mat and ending with naplav. Columns that were not passed produce no
// line, and an empty edit produces none at all.
TEST(MatList, BulkAssignmentsFollowTheirFixedOrderAndOnlyTheChangedColumns)
{
    EXPECT_TRUE(MatBulkEdit({}).lines.isEmpty());
    const TMatBulkEdit edit = MatBulkEdit({{QStringLiteral("NAPLAV"), 3.5},
                                           {QStringLiteral("TYPEL"), 3},
                                           {QStringLiteral("DUBLE_RASKR"), 1},
                                           {QStringLiteral("UNIT"), QStringLiteral("м")},
                                           {QStringLiteral("TIP_MAT"), 5},
                                           {QStringLiteral("IS_MONT"), QStringLiteral("T")}});
    // Two ways of writing a value meet here: duble_raskr and typel stand as numbers in the text,
    // the others as named parameters.
    EXPECT_EQ(edit.lines, (QStringList{QStringLiteral("tip_mat=:tip_mat"), QStringLiteral("unit=:unit"),
                                       QStringLiteral("is_mont=:is_mont"), QStringLiteral("duble_raskr=1"),
                                       QStringLiteral("typel=3"), QStringLiteral("naplav=:naplav")}));
    EXPECT_EQ(edit.params.value(QStringLiteral("unit")), QStringLiteral("м"));
    // A value written into the text must not be bound as well, since the statement has no
    // parameter of that name.
    EXPECT_FALSE(edit.params.contains(QStringLiteral("typel")));
}

// Group and type filters are checked one after the other on the same window. With types 1 and 8
// checked A-1 drops out, because it is of type 5.
TEST_F(Materials, TheListShowsTheGroupsOwnMaterialsOfTheCheckedTypes)
{
    EXPECT_EQ(arts(), (QStringList{"A-1", "J-1", "P-100", "P-200"}));
    window().SelectGroup(1);
    EXPECT_EQ(arts(), QStringList{"P-100"}) << "not the materials of its sub-groups";
    window().SelectGroup(0);
    window().SetTypeFilter({1, 8});
    EXPECT_EQ(arts(), (QStringList{"J-1", "P-100", "P-200"}));
    window().SetTypeFilter({});
    EXPECT_EQ(arts().size(), 4);
    window().Pane->Grd->keyboardSearch(QStringLiteral("P-2"));
    EXPECT_EQ(window().Book->List.field(QStringLiteral("ART")).toString(), QStringLiteral("P-200")) << "typing finds the article";
    // Unchecks the items one by one as a user would, not through SetTypeFilter, and ends in the
    // state with nothing checked, which shows the same four materials as no filter.
    for (int i = 0; i < window().TipList->count(); ++i)
        window().TipList->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(arts().size(), 4) << "none checked filters nothing";
}

TEST_F(Materials, ANewMaterialGetsItsDefaultsAndOneZeroPricePerPriceGroup)
{
    // The new material goes into the selected group, so group 2 is the last value of the row
    // checked below.
    window().SelectGroup(2);
    NextModal<TFrmESprMat> dialog([](TFrmESprMat &d) {
        EXPECT_EQ(d.Editors->EName->text(), msg(MsgId::MaterialsNewObject));
        d.Editors->EArt->setText(QStringLiteral("NEW-1"));
        SelectComboValue(*d.Editors->CmbColorGroup, 1);
        d.accept();
    });
    window().AAddExecute();
    const QVariant id = scalar(QStringLiteral("select id_mat from spr_mat where art = 'NEW-1'"));
    // The generator was set to 0 while ids 1 to 4 were inserted with their own numbers. Getting 5
    // shows that numbering passes the ids already stored instead of handing out 1.
    ASSERT_EQ(id.toInt(), 5);
    // The defaults are joined into one text, so they are compared at once. Joining with a null
    // gives null in SQL, so the check would also fail if one of these columns were left empty.
    EXPECT_EQ(scalar(QStringLiteral("select name || '|' || tip_mat || '|' || is_mont || '|' || koeff || '|' || tip_razmer "
                                    "|| '|' || id_val || '|' || massa || '|' || id_group from spr_mat where id_mat = 5"))
                  .toString(),
              msg(MsgId::MaterialsNewObject) + QStringLiteral("|1|L|1.000000000000000|0|1|0.000000000000000|2"));
    EXPECT_EQ(prices(5), (QStringList{"1/1=0.00", "1/2=0.00", "1/3=0.00"}));

    // With no colour group chosen there are no price groups to make prices for: the material is
    // stored, but without a price row.
    NextModal<TFrmESprMat> none([](TFrmESprMat &d) {
        d.Editors->EArt->setText(QStringLiteral("NEW-2"));
        d.Editors->CmbColorGroup->setCurrentIndex(-1);
        d.accept();
    });
    window().AAddExecute();
    EXPECT_TRUE(prices(scalar(QStringLiteral("select id_mat from spr_mat where art = 'NEW-2'")).toInt()).isEmpty());
}

TEST_F(Materials, AnotherColourGroupRenewsThePricesAndOtherChangesKeepThem)
{
    ASSERT_TRUE(window().Book->Locate(1));
    NextModal<TFrmESprMat> rename([](TFrmESprMat &d) {
        EXPECT_TRUE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled()) << "its own article counts for nothing";
        d.Editors->EName->setText(QStringLiteral("Рама 70"));
        d.accept();
    });
    window().AModExecute();
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=12.00"}));
    EXPECT_EQ(scalar(QStringLiteral("select zena_color1 from spr_mat where id_mat = 1")).toDouble(), 7.5)
        << "columns without an editor keep their values";

    // Moving P-100 from colour group 1 to 2 drops its prices 10 and 12 and makes one zero price,
    // as colour group 2 has a single price group.
    NextModal<TFrmESprMat> regroup([](TFrmESprMat &d) {
        SelectComboValue(*d.Editors->CmbColorGroup, 2);
        d.accept();
    });
    window().AModExecute();
    EXPECT_EQ(prices(1), QStringList{"2/1=0.00"});
}

TEST_F(Materials, TheArticleCheckKeepsOkDisabledWhileAnotherMaterialHasIt)
{
    ASSERT_TRUE(window().Book->Locate(1));
    // A copy opens with the article of its source, which is taken by then, so OK starts disabled
    // and the warning shows. accept() is called directly to prove that the dialog itself refuses
    // and not merely its button; the same callback then goes on with a free article.
    NextModal<TFrmESprMat> copy([](TFrmESprMat &d) {
        EXPECT_FALSE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_TRUE(d.Editors->LArtWarning->isVisible());
        d.accept();
        EXPECT_TRUE(d.isVisible()) << "OK refused";
        d.Editors->EArt->setText(QStringLiteral("P-100A"));
        EXPECT_TRUE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_FALSE(d.Editors->LArtWarning->isVisible());
        d.accept();
    });
    window().ADubleExecute();
    const int id = scalar(QStringLiteral("select id_mat from spr_mat where art = 'P-100A'")).toInt();
    ASSERT_GT(id, 4);
    EXPECT_EQ(prices(id), prices(1)) << "same colour group: the source's prices";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip where id_mat = %1 and id_tip_group = 1").arg(id)).toInt(), 1);
    // The source has no massa, and the copy keeps it null. A material made from the defaults would
    // have 0 here, so this shows that the values come from the source row.
    EXPECT_TRUE(scalar(QStringLiteral("select massa from spr_mat where id_mat = %1").arg(id)).isNull());

    // The copy works on the current material, so the source is located again before the second
    // copy. This time the colour group differs, and the prices are made anew as a zero instead of
    // being copied.
    ASSERT_TRUE(window().Book->Locate(1));
    NextModal<TFrmESprMat> moved([](TFrmESprMat &d) {
        d.Editors->EArt->setText(QStringLiteral("P-100B"));
        SelectComboValue(*d.Editors->CmbColorGroup, 2);
        d.accept();
    });
    window().ADubleExecute();
    EXPECT_EQ(prices(scalar(QStringLiteral("select id_mat from spr_mat where art = 'P-100B'")).toInt()),
              QStringList{"2/1=0.00"});
}

// Types 1, 3 and 5 have pages of their own, while 6 and 100 share the piece page.
TEST_F(Materials, TheExtraPageFollowsTheMaterialType)
{
    struct Case
    {
        int tip;
        TMatExtraPage page;
    };
    for (const Case &c : {Case{1, TMatExtraPage::Profile}, Case{3, TMatExtraPage::Sheet}, Case{5, TMatExtraPage::Accessory},
                          Case{6, TMatExtraPage::Piece}, Case{100, TMatExtraPage::Piece}}) {
        ASSERT_TRUE(window().Book->Locate(1));
        NextModal<TFrmESprMat> dialog([&c](TFrmESprMat &d) {
            SelectComboValue(*d.Editors->CmbTipMat, c.tip);
            d.Editors->Pages->setCurrentIndex(1);
            EXPECT_EQ(d.Editors->ShownExtraPage(), c.page) << c.tip;
            // The values of TMatExtraPage are also the positions of the tabs, so the loop proves
            // that exactly one of the four is visible. A changed order of the tabs must be matched
            // in the enumeration.
            for (int page = 0; page < 4; ++page)
                EXPECT_EQ(d.Editors->ExtraPages->isTabVisible(page), page == int(c.page)) << c.tip;
            // The type is changed in the editor only: rejecting leaves P-100 stored as type 1 for
            // the next case.
            d.reject();
        });
        window().AModExecute();
    }
    // The kinds in their order.
    TFrmESprMat probe(m_data, window().Book->List);
    // The stored values are not in the order shown: 4 comes before 3. Code that took a button's
    // position for its value would store the wrong kind.
    QList<int> profile, sheet, acc;
    for (const ComboItem &i : probe.Editors->RgVidProfil->items())
        profile << i.value.toInt();
    for (const ComboItem &i : probe.Editors->RgVidSheet->items())
        sheet << i.value.toInt();
    for (const ComboItem &i : probe.Editors->RgVidAcc->items())
        acc << i.value.toInt();
    EXPECT_EQ(profile, (QList<int>{2, 4, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sheet, (QList<int>{2, 4, 3, 5, 6}));
    EXPECT_EQ(acc, (QList<int>{2, 4, 3, 5, 6, 7, 8}));
}

TEST_F(Materials, ProfileGeometryIsStoredFromTheProfilePage)
{
    ASSERT_TRUE(window().Book->Locate(1));
    NextModal<TFrmESprMat> dialog([](TFrmESprMat &d) {
        d.Editors->Pages->setCurrentIndex(1);
        // The height is typed with a decimal comma and must arrive in the database as 70.5.
        d.Editors->EHProf->setText(QStringLiteral("70,5"));
        d.Editors->ELProf->setText(QStringLiteral("3"));
        // 4 is the value of the kind, not its position. It is the second entry of the group, so a
        // stored 1 or 2 would show that the position was written.
        d.Editors->RgVidProfil->setValue(4);
        d.accept();
    });
    window().AModExecute();
    EXPECT_EQ(scalar(QStringLiteral("select h_prof || '|' || l || '|' || typel from spr_mat where id_mat = 1")).toString(),
              QStringLiteral("70.50000000000000|3|4"));
}

TEST_F(Materials, UsedMaterialsStayAndTheOthersGoWithTheirPricesAndMarks)
{
    // A row in this table that names material 2 makes P-200 a material in use, which the delete
    // has to leave alone.
    exec(QStringLiteral("insert into aks_nabor_zag (id_nabor, id_mat) values (1, 2)"));
    window();
    selectRows({0, 2, 3}); // A-1, P-100, P-200
    boxes.queueAnswer(MsgAnswer::Yes);
    window().ADelExecute();
    // The question before the delete is a box too, so the notice about materials left behind is
    // looked for as the last text.
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::MaterialsNotAllDeleted));
    EXPECT_EQ(arts(), (QStringList{"J-1", "P-200"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_zena where id_mat = 1")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip where id_mat = 1")).toInt(), 0);

    exec(QStringLiteral("delete from aks_nabor_zag"));
    // With its use removed P-200 can go now. J-1 gets a mark first, so the final count of zero
    // proves that marks go with a material that has no prices.
    exec(QStringLiteral("insert into spr_mat_tip (id_mat, id_tip_group) values (3, 1)"));
    selectRows({0, 1});
    boxes.queueAnswer(MsgAnswer::Yes);
    window().ADelExecute();
    EXPECT_TRUE(arts().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip")).toInt(), 0);
}

// Walks through what choosing does in each state. A caller's action runs and leaves the book open;
// without the focus in the grid nothing happens; in edit mode the material's dialog opens even
// though an action is still set; with neither, the book closes as accepted.
TEST_F(Materials, SelectRunsTheCallersActionOrClosesOrEdits)
{
    int chosen = 0;
    window().SelectAction = [&] { chosen = window().Book->List.field(QStringLiteral("ID_MAT")).toInt(); };
    window().Pane->Grd->setFocus();
    ASSERT_TRUE(window().Book->Locate(3));
    window().SelectExecute();
    window().SelectExecute();
    EXPECT_EQ(chosen, 3);
    EXPECT_TRUE(window().isVisible()) << "the book stays open for the next choice";

    window().TV->setFocus();
    chosen = 0;
    window().SelectExecute();
    EXPECT_EQ(chosen, 0) << "the grid does not hold the focus";

    window().Pane->Grd->setFocus();
    window().EditMode = true;
    bool edited = false;
    NextModal<TFrmESprMat> dialog([&](TFrmESprMat &d) {
        edited = true;
        d.reject();
    });
    window().SelectExecute();
    EXPECT_TRUE(edited);

    window().EditMode = false;
    window().SelectAction = nullptr;
    window().SelectExecute();
    EXPECT_EQ(window().result(), QDialog::Accepted);
}

TEST_F(Materials, PurchasePricesAndTheTypeFilterFollowTheRights)
{
    // The rights are taken away before the first call of window(), so the window is built without
    // them.
    m_data.Rights[Right::ViewPurchasePrices] = false;
    m_data.Rights[Right::ChangeMatTypeFilter] = false;
    GridView *grid = window().Pane->Grd;
    EXPECT_TRUE(grid->isColumnHidden(grid->columnByName(QStringLiteral("ColPRC_UNIT"))));
    EXPECT_TRUE(window().GrdZena->isColumnHidden(window().GrdZena->columnByName(QStringLiteral("ColZena"))));
    EXPECT_FALSE(window().ChkSeb->isEnabled());
    EXPECT_FALSE(window().TipList->isEnabled());
    EXPECT_FALSE(window().Pane->Tools->actions().contains(window().Pane->AAdd)) << "reached through its key only";

    TFrmESprGMat group(m_data);
    // The editor of the markup is hidden but still holds its value, so 1.7 is not lost for a user
    // who may not see it.
    group.EKoeff_Put->setValue(1.7);
    group.show();
    EXPECT_FALSE(group.EKoeff_Put->isVisible());
    EXPECT_DOUBLE_EQ(group.EKoeff_Put->value(), 1.7);
}

// Three bulk edits follow one another on P-100 and P-200: one changed field, none, then two. An
// editor shows a value when the selected materials agree on it and stays empty when they differ,
// so leaving it alone is no wish to clear the column.
TEST_F(Materials, BulkEditWritesOnlyWhatWasChangedToEverySelectedMaterial)
{
    window();
    selectRows({2, 3}); // P-100 (м), P-200 (шт)
    NextModal<TFrmESelSprMat> dialog([](TFrmESelSprMat &d) {
        EXPECT_TRUE(d.Editors->EUnit->text().isEmpty()) << "the units differ";
        EXPECT_EQ(d.Editors->CmbTipMat->currentData().toInt(), 1) << "both are profiles";
        EXPECT_EQ(d.Editors->ChkRaskr->checkState(), Qt::PartiallyChecked);
        d.Editors->EUnit->setText(QStringLiteral("м"));
        d.accept();
    });
    window().AModExecute();
    EXPECT_EQ(column(QStringLiteral("select unit from spr_mat where id_mat in (1, 2)")),
              (QVariantList{QStringLiteral("м"), QStringLiteral("м")}));
    EXPECT_EQ(prices(1).size(), 2) << "prices kept";
    // koeff and type were shown but not touched, and both materials still have them as seeded.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where id_mat in (1, 2) and koeff = 1 and tip_mat = 1")).toInt(), 2);

    selectRows({2, 3});
    // Accepting the dialog untouched must work as well; there is then nothing to assign.
    NextModal<TFrmESelSprMat> untouched([](TFrmESelSprMat &d) { d.accept(); });
    window().AModExecute();

    selectRows({2, 3});
    NextModal<TFrmESelSprMat> raskr([](TFrmESelSprMat &d) {
        d.Editors->ChkRaskr->setCheckState(Qt::Checked);
        // P-200 had colour group 1 but no prices, P-100 had two. Renewal does not depend on what
        // was there: both end with the single zero price of colour group 2.
        SelectComboValue(*d.Editors->CmbColorGroup, 2);
        d.accept();
    });
    window().AModExecute();
    EXPECT_EQ(column(QStringLiteral("select duble_raskr from spr_mat where id_mat in (1, 2)")), (QVariantList{1, 1}));
    EXPECT_EQ(prices(1), QStringList{"2/1=0.00"});
    EXPECT_EQ(prices(2), QStringList{"2/1=0.00"});
}

// Another workstation deletes the colour group chosen in the bulk edit while
// the dialog is open: the selected materials keep their colour group and
// prices, nothing else of the edit is written, and the user is told.
TEST_F(Materials, BulkEditGivesNoMaterialAColourGroupDeletedElsewhere)
{
    window();
    selectRows({2, 3}); // P-100, P-200
    NextModal<TFrmESelSprMat> dialog([this](TFrmESelSprMat &d) {
        d.Editors->EUnit->setText(QStringLiteral("кг"));
        SelectComboValue(*d.Editors->CmbColorGroup, 2);
        // Runs after the choice and before accept(), so the dialog still holds a colour group that
        // no longer exists. The price groups and their colour group go in one block, leaving no
        // state between the two.
        otherWorkstation(QStringLiteral("execute block as begin delete from spr_color_group2 where id_group = 2; "
                                        "delete from spr_color_group1 where id_group = 2; end"));
        d.accept();
    });
    boxes.clear();
    window().AModExecute();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // The unit was changed in the same dialog and must be unchanged too: the edit is written as a
    // whole or not at all.
    EXPECT_EQ(column(QStringLiteral("select id_group_color || ':' || trim(unit) from spr_mat where id_mat in (1, 2) order by id_mat")),
              (QVariantList{QStringLiteral("1:м"), QStringLiteral("1:шт")}));
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=12.00"}));

    // The same for a supplier.
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (7, 'Поставщик')"));
    otherWorkstation(QStringLiteral("delete from spr_pred where id_pred = 7"));
    // Called without the window, the function reports the gone row by throwing TBookConflict;
    // showing a message is left to the caller. The unit is in the edit to prove that the valid
    // part is not written either.
    EXPECT_THROW(ApplyMatBulkEdit(m_data.IBTransaction1, {1, 2},
                                  MatBulkEdit({{QStringLiteral("ID_PRED"), 7}, {QStringLiteral("UNIT"), QStringLiteral("кг")}})),
                 TBookConflict);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where id_pred = 7 or unit = 'кг'")).toInt(), 0);

    // And for a currency.
    exec(QStringLiteral("insert into spr_val (id_val, name, short_name) values (7, 'Евро', 'евро')"));
    otherWorkstation(QStringLiteral("delete from spr_val where id_val = 7"));
    EXPECT_THROW(ApplyMatBulkEdit(m_data.IBTransaction1, {1, 2},
                                  MatBulkEdit({{QStringLiteral("ID_VAL"), 7}, {QStringLiteral("UNIT"), QStringLiteral("кг")}})),
                 TBookConflict);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where id_val = 7 or unit = 'кг'")).toInt(), 0);
}

// 2500 ids are the three-chunk case of the MatIdChunks test, with two ids shared between chunks.
TEST_F(Materials, BulkEditOverThousandsOfMaterialsRenewsEveryPrice)
{
    // Makes materials 100 to 2599, the upper bound being excluded, in one statement; the loop over
    // ids below must cover the same range.
    exec(QStringLiteral("execute block as declare i integer = 100; begin while (i < 2600) do begin "
                        "insert into spr_mat (id_mat, art, tip_mat, id_group_color) values (:i, 'B' || :i, 1, 1); "
                        "i = i + 1; end end"));
    QList<int> ids;
    for (int id = 100; id < 2600; ++id)
        ids.append(id);
    TMatBulkEdit edit = MatBulkEdit({{QStringLiteral("ID_GROUP_COLOR"), 2}, {QStringLiteral("KOD_SO"), QStringLiteral("X")}});
    ApplyMatBulkEdit(m_data.IBTransaction1, ids, edit);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where kod_so = 'X' and id_group_color = 2")).toInt(), 2500);
    // One price per material gives exactly 2500. Fewer would mean materials passed over, more
    // would mean a material given its price twice, as could happen with an id shared by two
    // chunks.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_zena where id_group_color = 2 and id_mat >= 100")).toInt(), 2500);
}

TEST_F(Materials, GroupsMoveOnlyOutsideTheirOwnSubTreeAndLeaveNothingBehind)
{
    window();
    fb::Transaction &tr = m_data.IBTransaction1;
    // The groups nest 1 > 2 > 3. Hanging 1 under 3 would close a loop and cut the branch off from
    // the root, so the move is refused, and likewise a move of a group onto itself.
    EXPECT_FALSE(MoveMatGroup(tr, 1, 3)) << "onto its grandchild";
    EXPECT_FALSE(MoveMatGroup(tr, 1, 1));
    window().MoveGroup(1, 3);
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::MaterialsMoveImpossible));
    // Upper group 0 is the top level. The move back under 2 restores the nesting that the delete
    // below counts on.
    EXPECT_TRUE(MoveMatGroup(tr, 3, 0));
    EXPECT_EQ(scalar(QStringLiteral("select id_upper from spr_mat_group where id_group = 3")).toInt(), 0);
    EXPECT_TRUE(MoveMatGroup(tr, 3, 2));

    // Deleting "Рамы" hands its sub-group and material to "Профили".
    window().TVRequery();
    // The moves above went past the window, so its tree is read again before a group is selected
    // in it.
    window().SelectGroup(2);
    boxes.queueAnswer(MsgAnswer::Yes);
    window().ADelZagExecute();
    EXPECT_EQ(scalar(QStringLiteral("select id_upper from spr_mat_group where id_group = 3")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select id_group from spr_mat where id_mat = 2")).toInt(), 1);
    // The deleted group cannot stay selected; the selection passes to its upper group, which also
    // makes "Профили" the parent of the group added next.
    EXPECT_EQ(window().SelectedGroup(), 1);

    NextModal<TFrmGetStr> name([](TFrmGetStr &d) {
        d.EStr->setText(QStringLiteral("Новая"));
        d.accept();
    });
    window().AAddZagExecute();
    // Reads 5/1/1: the number after the largest id 4, the selected group as the upper one, and a
    // markup of 1.
    EXPECT_EQ(scalar(QStringLiteral("select id_group || '/' || id_upper || '/' || prc_unit from spr_mat_group where name = 'Новая'"))
                  .toString(),
              QStringLiteral("5/1/1.000000000000000"));
}

// Each level by name, a markup left empty as 1; groups that hang under no
// group of the tree (a loop, an upper left empty) stay out.
TEST_F(Materials, TheTreeHoldsEachLevelByName)
{
    // Groups 7 and 8 hang under each other, 11 under itself and 9 under nothing, so none can be
    // reached from the root. Following the first three without a check would never end.
    for (const char *row : {"(5, 1, 'Арки', NULL)", "(6, 0, 'Двери', 3)", "(7, 8, 'Петля', 1)", "(8, 7, 'Круг', 1)",
                            "(9, NULL, 'Сирота', 1)", "(11, 11, 'Сам себе', 1)"})
        exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values %1").arg(QString::fromUtf8(row)));
    const TMatGroupNode root = ReadMatGroupTree(m_data.IBTransaction1, QStringLiteral("Все"));
    // Writes a node as id:name:markup with its children in brackets, which puts the whole tree,
    // its nesting and its order into one comparable text. It is a std::function because the lambda
    // calls itself by that name.
    std::function<QString(const TMatGroupNode &)> shown = [&shown](const TMatGroupNode &n) {
        QStringList children;
        for (const TMatGroupNode &c : n.children)
            children << shown(c);
        return QStringLiteral("%1:%2:%3").arg(n.id).arg(n.name).arg(n.prcUnit) +
               (children.isEmpty() ? QString() : QStringLiteral("(") + children.join(u' ') + QStringLiteral(")"));
    };
    EXPECT_EQ(shown(root), QStringLiteral("0:Все:1(6:Двери:3 1:Профили:1.5(5:Арки:1 2:Рамы:1(3:Узкие:1)) 4:Работы:2)"));
}

TEST_F(Materials, TheTreeStopsBelowTenLevels)
{
    // Builds one chain of fifteen groups, 10 to 24, each under the one before; group 10 is on the
    // top level.
    for (int id = 10; id < 25; ++id)
        exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name) values (%1, %2, 'L%1')").arg(id).arg(id == 10 ? 0 : id - 1));
    const TMatGroupNode root = ReadMatGroupTree(m_data.IBTransaction1, QStringLiteral("Все"));
    const TMatGroupNode *n = &root;
    QStringList chain;
    // The first step searches by name because the root has the seeded groups as children too.
    // Below that the chain has no branches, so the first child is the next link, and an empty name
    // ends the walk at the last node read.
    for (QString name = QStringLiteral("L10"); !name.isEmpty();) {
        const auto next = std::find_if(n->children.begin(), n->children.end(),
                                       [&name](const TMatGroupNode &c) { return c.name == name; });
        if (next == n->children.end())
            break;
        n = &*next;
        chain << n->name;
        name = n->children.isEmpty() ? QString() : n->children.first().name;
    }
    // Eleven nodes are L10 to L20. L21 to L24 are stored but not read, so a chain that is too deep
    // is cut off without an error.
    EXPECT_EQ(chain.size(), 11) << "levels 0 to 10 below the root";
    EXPECT_TRUE(n->children.isEmpty());
}

TEST_F(Materials, GroupingTypesMarkOnlyTheUnmarkedAndGoWithTheirMarks)
{
    exec(QStringLiteral("insert into spr_tip_group_mat (id_tip_group, name) values (2, 'Склад')"));
    window();
    // One of the three selected materials already has the mark, and marking again must not add a
    // second row for it: the result is 1, 2, 3 and not four rows.
    selectRows({1, 2, 3}); // J-1, P-100 (marked), P-200
    ASSERT_TRUE(window().QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), 1));
    window().ATipGroupMark(true);
    EXPECT_EQ(column(QStringLiteral("select id_mat from spr_mat_tip where id_tip_group = 1 order by id_mat")),
              (QVariantList{1, 2, 3}));
    // Rows 2 and 3 are P-100 and P-200, so removing the mark leaves that of J-1, id 3.
    selectRows({2, 3});
    ASSERT_TRUE(window().QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), 1));
    window().ATipGroupMark(false);
    EXPECT_EQ(column(QStringLiteral("select id_mat from spr_mat_tip where id_tip_group = 1")), QVariantList{3});

    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(window().QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), 1));
    window().ADelTypExecute();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("select name from spr_tip_group_mat")), QVariantList{QStringLiteral("Склад")});
}

// Another workstation deletes the grouping type, or one of the selected
// materials, before the marks are set here: no mark is stored, for the gone
// row or any other, and the user is told.
TEST_F(Materials, NoMarkIsSetWhenTheTypeOrAMaterialIsDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        const char *elsewhere;
    };
    const QList<Case> cases{
        {"the type", "execute block as begin delete from spr_mat_tip where id_tip_group = 2; "
                     "delete from spr_tip_group_mat where id_tip_group = 2; end"},
        {"a material", "execute block as begin delete from spr_mat_tip where id_mat = 2; "
                       "delete from spr_mat_zena where id_mat = 2; delete from spr_mat where id_mat = 2; end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has deleted this type, so it is put back before the next one runs.
        exec(QStringLiteral("update or insert into spr_tip_group_mat (id_tip_group, name) values (2, 'Склад') matching (id_tip_group)"));
        // A new window reads the lists before the other workstation deletes, so it still shows a
        // row that is gone by the time the marks are set.
        m_window.reset();
        window();
        selectRows({1, 2, 3}); // J-1, P-100, P-200
        ASSERT_TRUE(window().QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), 2));
        otherWorkstation(QString::fromUtf8(c.elsewhere));
        boxes.clear();
        window().ATipGroupMark(true);
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // Counts the marks of the type for all materials: the two that still exist must not get
        // theirs when the third is gone.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip where id_tip_group = 2")).toInt(), 0);
    }

    // A new type is stored when the current material is gone, unmarked.
    m_window.reset();
    window();
    selectRows({1});
    // The id is read before the dialog opens, because the row is deleted while the name is being
    // typed.
    const int current = window().Book->List.field(QStringLiteral("ID_MAT")).toInt();
    boxes.clear();
    NextModal<TFrmGetStr> name([&](TFrmGetStr &d) {
        otherWorkstation(QStringLiteral("execute block as begin delete from spr_mat_tip where id_mat = %1; "
                                        "delete from spr_mat_zena where id_mat = %1; delete from spr_mat where id_mat = %1; end")
                             .arg(current));
        d.EStr->setText(QStringLiteral("Распродажа"));
        d.accept();
    });
    window().AAddTypExecute();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // Storing the type and marking the current material are separate here: the new type is kept,
    // while the mark for the gone material is not made and is reported.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_tip_group_mat where name = 'Распродажа'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_tip where id_mat = %1").arg(current)).toInt(), 0);
}

// Another workstation deletes the group that materials or a group are
// dragged onto, or the group dragged: nothing moves under a gone group, and
// the user is told instead of seeing the move succeed.
TEST_F(Materials, NothingMovesUnderAGroupDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        const char *elsewhere;
        std::function<void(TFrmSprMat &)> move;
        // Counts the rows that would be left under the gone group, or the gone group itself if the
        // move had brought it back; it must be 0 in each case.
        const char *moved;
    };
    const QList<Case> cases{
        {"materials onto a gone group",
         "execute block as begin update spr_mat set id_group = 0 where id_group = 4; "
         "delete from spr_mat_group where id_group = 4; end",
         [](TFrmSprMat &w) { w.MoveMaterials(4); }, "select count(*) from spr_mat where id_group = 4"},
        {"a group under a gone group",
         "execute block as begin update spr_mat_group set id_upper = 2 where id_upper = 3; "
         "update spr_mat set id_group = 2 where id_group = 3; delete from spr_mat_group where id_group = 3; end",
         [](TFrmSprMat &w) { w.MoveGroup(1, 3); }, "select count(*) from spr_mat_group where id_upper = 3"},
        {"a gone group", "execute block as begin update spr_mat_group set id_upper = 0 where id_upper = 2; "
                         "update spr_mat set id_group = 0 where id_group = 2; delete from spr_mat_group where id_group = 2; end",
         [](TFrmSprMat &w) { w.MoveGroup(2, 1); }, "select count(*) from spr_mat_group where id_group = 2"},
    };
    // The cases build on one another: groups 4, 3 and 2 disappear in turn and are not put back.
    // The window is rebuilt each time, so its tree matches the database until the delete runs.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_window.reset();
        window();
        selectRows({0, 1});
        otherWorkstation(QString::fromUtf8(c.elsewhere));
        boxes.clear();
        c.move(window());
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.moved)).toInt(), 0);
    }
}

TEST_F(Materials, TheSupplierGoesToTheShownListOnly)
{
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (7, 'Поставщик')"));
    // Group 4 holds J-1 alone, so of the four materials just id 3 may get the supplier.
    window().SelectGroup(4);
    window().SetPred(7);
    EXPECT_EQ(window().LPred->text(), QStringLiteral("Поставщик"));
    window().APredListExecute();
    EXPECT_EQ(column(QStringLiteral("select id_mat from spr_mat where id_pred = 7")), QVariantList{3});
    EXPECT_EQ(window().Book->List.field(QStringLiteral("PRED_NAME")).toString(), QStringLiteral("Поставщик"));
    // 0 means that no supplier is chosen, and the label says so instead of showing a name.
    window().SetPred(0);
    EXPECT_EQ(window().LPred->text(), msg(MsgId::MaterialsNotChosen));
}

// Another workstation deletes the supplier chosen in the window before it
// is given to the materials: no material gets the gone supplier, and the
// user is told.
TEST_F(Materials, NoMaterialGetsASupplierDeletedElsewhere)
{
    struct Case
    {
        const char *what;
        // The way the supplier is given, as a pointer to the window's method: once to the whole
        // list shown, once to the current material.
        void (TFrmSprMat::*give)();
    };
    for (const Case &c : {Case{"the list", &TFrmSprMat::APredListExecute}, Case{"the current", &TFrmSprMat::APredItemExecute}}) {
        SCOPED_TRACE(c.what);
        // The first round deleted the supplier; it must exist again when SetPred chooses it, so
        // that the choice is valid and only goes stale afterwards.
        exec(QStringLiteral("update or insert into spr_pred (id_pred, name) values (7, 'Поставщик') matching (id_pred)"));
        window().SetPred(7);
        otherWorkstation(QStringLiteral("delete from spr_pred where id_pred = 7"));
        boxes.clear();
        (window().*c.give)();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where id_pred = 7")).toInt(), 0);
    }
}

TEST_F(Materials, TheBookOpensFromTheMainWindowAndChoosesForTheOrderDialogs)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    // Puts the book windows into the hooks that the main window and the order dialogs call;
    // ChooseMat, used further down, is one of them.
    InstallRefBookWindows(m_data, mainHooks.Windows);
    main.resize(1280, 800);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTemporaryDir temp;
    // Screenshots go to the directory named by the environment variable; without it they land in a
    // temporary one that is removed at the end of the test.
    const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    QAction *open = main.findChild<QAction *>(QStringLiteral("ASprMat"));
    ASSERT_TRUE(open && open->isEnabled());
    // The checks inside the callback run only if the book opens. The flag makes the test fail when
    // it does not, instead of passing with nothing checked.
    bool opened = false;
    NextModal<TFrmSprMat> book([&](TFrmSprMat &w) {
        opened = true;
        EXPECT_TRUE(w.EditMode);
        ASSERT_TRUE(w.Book->Locate(1));
        w.PagesBottom->setCurrentIndex(1);
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("materials_book.png"))));
        // "Выбрать" in book mode changes the material; a taken article is refused.
        NextModal<TFrmESprMat> refused([&](TFrmESprMat &d) {
            d.Editors->EArt->setText(QStringLiteral("P-200"));
            EXPECT_FALSE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
            EXPECT_TRUE(d.grab().save(QDir(shots).filePath(QStringLiteral("material_refused.png"))));
            d.reject();
        });
        w.Pane->Grd->setFocus();
        w.ASelect->trigger();
        // A branch opened here is open in the next book that shows the tree.
        ASSERT_TRUE(profiles(w));
        EXPECT_FALSE(profiles(w)->isExpanded());
        profiles(w)->setExpanded(true);
        // The book is left by cancelling, and the opened branch must be remembered all the same.
        w.reject();
    });
    open->trigger();
    EXPECT_TRUE(opened);

    // The accessory and job dialogs choose through the book, which closes
    // with the material chosen.
    ASSERT_TRUE(mainHooks.Windows.ChooseMat);
    QComboBox combo(&main);
    setComboItems(combo, MaterialItems(m_data.IBTransaction1));
    // The chooser is limited to type 8, so the book opens with that one type checked and J-1 as
    // its only row. Choosing then needs no search, and the combo ends on id 3.
    QWidget *row = MaterialChooserRow(combo, mainHooks.Windows, 8);
    NextModal<TFrmSprMat> choose([&](TFrmSprMat &w) {
        ASSERT_TRUE(profiles(w));
        EXPECT_TRUE(profiles(w)->isExpanded());
        EXPECT_EQ(w.CheckedTypes(), QList<int>{8});
        EXPECT_EQ(w.Book->List.rowCount(), 1);
        w.Pane->Grd->setFocus();
        w.SelectExecute();
    });
    row->findChild<QToolButton *>()->click();
    EXPECT_EQ(CurrentComboValue(combo).toInt(), 3);
    // A book of another tree's state opens its own branches.
    ASSERT_TRUE(profiles(window()));
    EXPECT_FALSE(profiles(window())->isExpanded());
}

TEST_F(Materials, TheHiddenActionsAnswerTheirKeysOnlyWithTheEditRight)
{
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        m_data.Rights[Right::MaterialsEdit] = right;
        // The window is rebuilt in each round, so its actions are set up under the right being
        // tested.
        m_window.reset();
        window().activateWindow();
        // Shortcuts are delivered to the active window only, so the keys must wait until it is
        // active and the grid has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        window().Pane->Grd->setFocus();
        for (const QKeySequence &key : {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_D),
                                        QKeySequence(Qt::Key_Insert)}) {
            bool opened = false;
            NextModal<TFrmESprMat> dialog([&](TFrmESprMat &d) {
                opened = true;
                d.reject();
            });
            QTest::keySequence(window().Pane->Grd, key);
            // Each of the three keys must open the material's dialog with the right and do nothing
            // without it.
            EXPECT_EQ(opened, right) << key.toString().toStdString();
        }
        // Answering No keeps the seeded materials for the second round; the question itself is
        // enough to show that the key was taken.
        boxes.queueAnswer(MsgAnswer::No);
        QTest::keyClick(window().Pane->Grd, Qt::Key_Delete);
        EXPECT_EQ(boxes.texts().contains(msg(MsgId::AskDelete)), right);
        boxes.clear();
    }
}

TEST_F(Materials, GroupMarkupsAndPurchasePricesAreChangedInTheBook)
{
    window();
    boxes.queueAnswer(MsgAnswer::Yes);
    NextModal<TFrmGetKoeffGroup> all([](TFrmGetKoeffGroup &d) {
        EXPECT_DOUBLE_EQ(d.cxSpinEdit1->value(), 1.0);
        d.cxSpinEdit1->setValue(1.25);
        d.accept();
    });
    window().AGroupPrcUnitAllExecute();
    // One distinct value over the whole table means that no group was left out.
    EXPECT_EQ(column(QStringLiteral("select distinct prc_unit from spr_mat_group")), QVariantList{1.25});
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::MaterialsAskMarkupAllGroups), msg(MsgId::MaterialsMarkupSet)}));

    window().SelectGroup(1);
    NextModal<TFrmESprGMat> group([](TFrmESprGMat &d) {
        EXPECT_EQ(d.EName->text(), QStringLiteral("Профили"));
        // The blanks around the name are typed on purpose: the stored name and the tree's text
        // must come without them.
        d.EName->setText(QStringLiteral("  Профили ПВХ "));
        d.EKoeff_Put->setValue(2);
        d.accept();
    });
    window().AModZagExecute();
    EXPECT_EQ(scalar(QStringLiteral("select name || '|' || prc_unit from spr_mat_group where id_group = 1")).toString(),
              QStringLiteral("Профили ПВХ|2.000000000000000"));
    EXPECT_EQ(window().TV->currentItem()->text(0), QStringLiteral("Профили ПВХ"));
    EXPECT_EQ(window().Book->List.field(QStringLiteral("PRC_UNIT")).toDouble(), 2.0) << "the list shows the new markup";

    ASSERT_TRUE(window().Book->Locate(1));
    // The first argument is the row in the price list, not a price group. Row 1 is the second
    // price, 1/2, which goes from 12 to 11.50 while 1/1 stays.
    window().SetPrice(1, 11.5);
    EXPECT_EQ(prices(1), (QStringList{"1/1=10.00", "1/2=11.50"}));
    EXPECT_TRUE(window().Dirty());
}

// Reading the list again (after a change, a bulk change, a price load or
// "Обновить") keeps the grid's open groups, selected rows, focused row and
// top row, by the materials' keys: another workstation's new material ahead
// of them moves them down a row and they are still found.
TEST_F(Materials, TheGridKeepsItsStateThroughEveryReopen)
{
    // Adds materials 10 to 89, even ids of type 1 and odd ones of type 5. That is enough rows to
    // scroll, and two large groups when the grid groups by type.
    exec(QStringLiteral("execute block as declare i integer = 10; begin while (i < 90) do begin "
                        "insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                        "values (:i, 'M-' || :i, 'Материал ' || :i, iif(mod(:i, 2) = 0, 1, 5), 1, 0, 'шт', 1, 1); "
                        "i = i + 1; end end"));
    GridView *grid = window().Pane->Grd;
    grid->setGrouping({grid->columnByName(QStringLiteral("ColTIP_MAT"))});
    const GroupingProxyModel &model = *grid->gridModel();
    const auto rowOf = [&](int key) { return model.indexOfRecord(model.recordByKey(key)); };
    const auto keyOf = [&](const QModelIndex &row) { return model.recordKey(model.record(row)).toString(); };
    // Describes the grid by group captions and material ids, not by row numbers, so a list that
    // has moved by a row still compares equal. The selected keys are sorted, as the order of a
    // selection carries no meaning.
    const auto state = [&] {
        QStringList expanded, selected;
        for (int r = 0; r < model.rowCount(); ++r)
            if (grid->isExpanded(model.index(r, 0)))
                expanded << model.index(r, 0).data().toString();
        for (const QModelIndex &row : grid->selectionModel()->selectedRows())
            selected << keyOf(row);
        selected.sort();
        return QStringLiteral("open: %1; selected: %2; focused: %3; top: %4")
            .arg(expanded.join(u','), selected.join(u','), keyOf(grid->currentIndex()), keyOf(grid->indexAt(QPoint(0, 0))));
    };

    struct Case
    {
        const char *what;
        // The number of selected materials decides which dialog AModExecute opens: one opens the
        // material's own, two the bulk one.
        QList<int> selected;
        std::function<void()> reopen;
    };
    int newId = 200;
    const Case cases[] = {
        {"Обновить", {20, 32},
         [&] {
             // The article A-200 sorts ahead of the M- materials, so they shift down by a row when
             // the list is read again.
             otherWorkstation(QStringLiteral("insert into spr_mat (id_mat, art, tip_mat, id_group) values (%1, 'A-%1', 1, 1)").arg(newId++));
             window().ARefresh->trigger();
         }},
        {"a change", {32},
         [&] {
             NextModal<TFrmESprMat> dialog([](TFrmESprMat &d) {
                 d.Editors->EName->setText(QStringLiteral("Материал 32, новый"));
                 d.accept();
             });
             window().AModExecute();
             EXPECT_EQ(scalar(QStringLiteral("select name from spr_mat where id_mat = 32")), QStringLiteral("Материал 32, новый"));
         }},
        {"a bulk change", {20, 32},
         [&] {
             NextModal<TFrmESelSprMat> dialog([](TFrmESelSprMat &d) {
                 d.Editors->EUnit->setText(QStringLiteral("м"));
                 d.accept();
             });
             window().AModExecute();
             EXPECT_EQ(column(QStringLiteral("select unit from spr_mat where id_mat in (20, 32)")),
                       (QVariantList{QStringLiteral("м"), QStringLiteral("м")}));
         }},
        {"a price load given up", {20, 32},
         [&] {
             // The file dialog is cancelled, so no prices are loaded, yet the grid must come back
             // in the same state.
             NextModal<QFileDialog> choose([](QFileDialog &d) { static_cast<QDialog &>(d).reject(); });
             window().ALoadPrice->trigger();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid->collapseAll();
        // Opens the groups by type of materials 20 and 3. The group of type 5 stays closed, which
        // lets the comparison catch a reopen that expands everything.
        grid->expand(rowOf(20).parent());
        grid->expand(rowOf(3).parent()); // "Работа"
        grid->clearSelection();
        for (int key : c.selected)
            grid->selectionModel()->select(rowOf(key), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the focus without touching the selection just made.
        grid->selectionModel()->setCurrentIndex(rowOf(32), QItemSelectionModel::NoUpdate);
        grid->scrollTo(rowOf(24), QAbstractItemView::PositionAtTop);
        const QString before = state();
        // Makes sure that the starting state was reached. If the scroll had not worked, equal
        // texts before and after would prove nothing.
        ASSERT_TRUE(before.endsWith(QStringLiteral("focused: 32; top: 24"))) << before.toStdString();

        c.reopen();
        EXPECT_EQ(state().toStdString(), before.toStdString());
        EXPECT_EQ(window().Book->List.field(QStringLiteral("ID_MAT")), 32) << "the list's current material follows";
        // Painting must be switched on again once the list has been read.
        EXPECT_TRUE(grid->updatesEnabled());
    }
    // Exactly one material was inserted, by the "Обновить" case.
    EXPECT_EQ(newId, 201);
}

// A group's markup changed on another workstation while the group dialog is
// open is not written over: the user is told, and the tree and the list
// show the group as stored.
TEST_F(Materials, AGroupChangedElsewhereWhileItsDialogIsOpenIsNotWrittenOver)
{
    window().SelectGroup(1);
    NextModal<TFrmESprGMat> group([this](TFrmESprGMat &d) {
        otherWorkstation(QStringLiteral("update spr_mat_group set prc_unit = 3 where id_group = 1"));
        d.EName->setText(QStringLiteral("Профили ПВХ"));
        d.EKoeff_Put->setValue(2);
        d.accept();
    });
    window().AModZagExecute();
    // Neither field of the dialog is stored: the changed name is given up together with the markup
    // that collided.
    EXPECT_EQ(scalar(QStringLiteral("select name || '|' || prc_unit from spr_mat_group where id_group = 1")).toString(),
              QStringLiteral("Профили|3.000000000000000"));
    // The row still exists with other values, so the message is that of a conflict and not the one
    // for a row that is gone.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorLockConflict)});
    EXPECT_EQ(window().TV->currentItem()->text(0), QStringLiteral("Профили"));
    EXPECT_EQ(window().Book->List.field(QStringLiteral("PRC_UNIT")).toDouble(), 3.0) << "the list shows the stored markup";
}

// The window fits a screen of 1024 pixels: the top panel puts the supplier
// box under the price controls where both do not fit side by side, and every
// text of the panel shows whole at either width.
TEST_F(Materials, TheTopPanelFitsTheSmallestScreenAndShowsItsTextsWhole)
{
    TFrmSprMat &w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_LE(w.minimumSizeHint().width(), 1024);
    auto *supplier = w.findChild<QGroupBox *>(QStringLiteral("GbPred"));
    ASSERT_TRUE(supplier);
    // 1000 pixels is the narrow layout, with room for a frame on a screen of 1024; 1600 is the
    // wide one.
    for (const int width : {1000, 1600}) {
        w.resize(width, 640);
        // Resizing takes effect through the event loop. The layout requests are then delivered at
        // once, so the sizes measured below are final.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == width; }, 5000)) << width;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The panel's own texts: the cost price, its coefficient, the price
        // lists and the supplier box.
        QList<QWidget *> texts{w.ChkSeb, w.ECalcKoeff};
        for (QToolButton *b : w.findChildren<QToolButton *>())
            if (b->defaultAction() == w.ALoadPrice || b->defaultAction() == w.ASavePrice)
                texts << b;
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Коэфф. на отпускную цену"))
                texts << l;
        texts << supplier->findChildren<QWidget *>();
        // Two widgets named directly, two price list buttons, one label and six in the supplier
        // box. The count fails when a renamed text or a replaced action drops out of the search
        // and would go unchecked.
        ASSERT_EQ(texts.size(), 2 + 2 + 1 + 6);
        for (QWidget *t : texts) {
            if (!t->isVisible())
                continue;
            // A widget narrower than its minimum hint would cut its text; the next check maps it
            // to window coordinates to see that it does not stick out of the window.
            EXPECT_GE(t->width(), t->minimumSizeHint().width()) << width << " " << t->objectName().toStdString();
            EXPECT_TRUE(w.rect().contains(QRect(t->mapTo(&w, QPoint(0, 0)), t->size())))
                << width << " " << t->objectName().toStdString();
        }
        EXPECT_GE(supplier->width(), supplier->minimumSizeHint().width()) << width;
    }
}

// On a screen of 1024 pixels the groups pane is narrow: the pages beside the
// groups are a click away, their tabs shortened instead of hidden behind the
// tab bar's arrows.
TEST_F(Materials, ThePagesOfTheGroupsPaneAreInReachAt1024)
{
    TFrmSprMat &w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(1000, 640);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == 1000; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QTabWidget *pages : {w.PagesTop, w.PagesBottom}) {
        QTabBar *bar = pages->tabBar();
        // The tool buttons inside a tab bar are its scroll arrows, shown when the tabs do not fit.
        // None may be visible, and every tab must lie wholly within the bar.
        for (QToolButton *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible()) << pages->objectName().toStdString();
        for (int i = 0; i < pages->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << pages->tabText(i).toStdString();
    }
    // The shortening affects what is painted, not the text kept by the tab, which is still the
    // full caption.
    EXPECT_EQ(w.PagesTop->tabText(1), QStringLiteral("Отбор по типам материала"));
}
