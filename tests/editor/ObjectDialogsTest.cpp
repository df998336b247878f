/*
 * Tests the choice of accessories, mosquito nets and sliding sashes on two levels: the functions
 * that build lists, defaults and checks are called directly, and the dialogs are driven through
 * their widgets up to the answer they return. Both levels rest on the reference cache and on the
 * suite's one transaction in a temporary database. A refused OK is seen as text in a MsgRecorder,
 * which has to exist before the call that raises the message. The steps inside a dialog test
 * depend on their order, since changing one widget can rebuild others and drop what was entered.
 */
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/FrmInsertRazdv.h"
#include "editor/dialogs/FrmSelectAks.h"
#include "editor/dialogs/FrmSelectMosk.h"
#include "editor/dialogs/ObjectDialogLists.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fixture window's reference books with a few more accessory sets and
// a sliding fittings type.
class ObjectDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QStringList scripts = fixturewindow::Scripts();
        // Appended last, so the extra rows can build on what the fixture's own scripts have put
        // in.
        scripts << QStringLiteral("objdialogs.sql");
        db_ = std::make_unique<TempDatabase>(TempDatabase::basaScript(), scripts);
        tr_ = std::make_unique<fb::Transaction>(db_->connection());
        LoadAllSpr(*tr_, fixturewindow::RateDate());
    }
    static void TearDownTestSuite()
    {
        // Torn down in the reverse of the set-up: the current cache first, then the transaction,
        // which runs on the database's connection and so must end before the database goes.
        SprCache::makeCurrent(nullptr);
        tr_.reset();
        db_.reset();
    }
    static std::unique_ptr<TempDatabase> db_;
    static std::unique_ptr<fb::Transaction> tr_;
};

std::unique_ptr<TempDatabase> ObjectDialogsTest::db_;
std::unique_ptr<fb::Transaction> ObjectDialogsTest::tr_;

TEST_F(ObjectDialogsTest, AccessoryListsAndTheDefaultsOfASet)
{
    const QList<TAksGroupRow> groups = AksGroups(*tr_);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("Отливы"));
    EXPECT_EQ(groups[1].name, QStringLiteral("Подоконники"));
    // Ordered by name and not by id, which puts set 3 before set 2.
    EXPECT_EQ(AksSets(*tr_, 2), (QList<TIdName>{{3, "Водоотлив"}, {2, "Отлив 60"}}));

    // A set of its own colour offers that one; a set of any colour every
    // priced colour of its material, the first by name chosen.
    EXPECT_EQ(AksColors(*tr_, 801, 1), (QList<TIdName>{{1, "белый"}}));
    // The last argument is the set's own colour, and 0 stands for any. Name order gives ids 1, 3,
    // 2; the accessory dialog test relies on this when it picks a colour by index.
    EXPECT_EQ(AksColors(*tr_, 801, 0), (QList<TIdName>{{1, "белый"}, {3, "золотой дуб"}, {2, "коричневый"}}));
    const TQXAks_Nabor_Zag drip = GetAksNaborZag(2);
    // The defaults come from the set together with its group's razmer, so a set has to be paired
    // with its own group: set 2 with groups[0], set 1 with groups[1].
    TAksSetDefaults d = AksSetDefaults(*tr_, drip, groups[0].razmer);
    EXPECT_TRUE(d.chk_stor);
    EXPECT_EQ(d.el1, 30);
    EXPECT_EQ(d.el2, 30);
    EXPECT_EQ(d.w_mat_x, 200);
    EXPECT_EQ(d.id_color, 1);
    d = AksSetDefaults(*tr_, GetAksNaborZag(1), groups[1].razmer);
    EXPECT_FALSE(d.chk_stor);
    EXPECT_EQ(d.el1, 100);

    // Parameters once each in order of use, with the system's defaults.
    fixturewindow::Window window = fixturewindow::Build();
    // The system has a default for the first parameter only, so the second stays empty. Without a
    // product, as in the next check, both names are still listed but neither has a value.
    EXPECT_EQ(AksParams(drip, window.izd.get()),
              (QList<TDlgParam>{{"Цвет уплотнителя", "Черный"}, {"Сторона открывания", ""}}));
    EXPECT_EQ(AksParams(drip, nullptr), (QList<TDlgParam>{{"Цвет уплотнителя", ""}, {"Сторона открывания", ""}}));
    EXPECT_TRUE(AksParams(GetAksNaborZag(3), window.izd.get()).isEmpty());
}

TEST_F(ObjectDialogsTest, AccessoryOkNeedsASetEveryValueAndAColour)
{
    // The second value is two spaces, not an empty string: a blank value must count as not chosen.
    const QList<TDlgParam> missing{{"Цвет уплотнителя", "Черный"}, {"Сторона открывания", "  "}};
    const QList<TDlgParam> full{{"Цвет уплотнителя", "Черный"}, {"Сторона открывания", "Левая"}};
    struct Case
    {
        bool has_set;
        QList<TDlgParam> params;
        int id_color;
        bool ok;
        QStringList messages;
    };
    // Without a set the check fails silently. With one, the parameters and the colour are tested
    // independently, so the fourth case yields both messages, parameters first. A set with no
    // parameters passes as long as it has a colour.
    const Case cases[] = {
        {false, full, 1, false, {}},
        {true, missing, 1, false, {msg(MsgId::SelectAccessoryParamsNotChosen)}},
        {true, full, 0, false, {msg(MsgId::ChooseColor)}},
        {true, missing, 0, false, {msg(MsgId::SelectAccessoryParamsNotChosen), msg(MsgId::ChooseColor)}},
        {true, {}, 1, true, {}},
        {true, full, 1, true, {}},
    };
    for (const Case &c : cases) {
        // A new recorder for each case, so that texts() holds the messages of that case alone.
        MsgRecorder boxes;
        QStringList lines;
        EXPECT_EQ(AksCheckOk(c.has_set, c.params, c.id_color, lines), c.ok);
        EXPECT_EQ(boxes.texts(), c.messages);
        if (c.ok) {
            EXPECT_EQ(lines.size(), c.params.size());
        }
    }
    QStringList lines;
    ASSERT_TRUE(AksCheckOk(true, full, 1, lines));
    // The lines keep the order of the parameters, unlike those of MoskResult, which come out
    // sorted.
    EXPECT_EQ(lines, (QStringList{"Цвет уплотнителя=Черный", "Сторона открывания=Левая"}));
}

TEST_F(ObjectDialogsTest, SlidingInsertOffersTheSlidingPairsAndASashGrid)
{
    const TQXSpr_Sys sys = GetSprSysById(1);
    const QList<TFurnPair> pairs = SlidingPairs(sys);
    ASSERT_EQ(pairs.size(), 1);
    // The fittings id, the variant id and the joint caption; the sliding dialog returns the same
    // two ids in its answer.
    EXPECT_EQ(pairs[0], (TFurnPair{2, 12345, "Раздвижная - Двухрельсовая"}));

    // Each inner list is one row: the caption, then one cell for each of the three sashes. Planes
    // start at "1", and a parameter without a default starts empty.
    const QList<QStringList> grid = RazdvGrid(*tr_, sys, 2, 12345, 3);
    EXPECT_EQ(grid, (QList<QStringList>{{"№ створки", "1", "2", "3"},
                                        {"№ плоскости", "1", "1", "1"},
                                        {"Сторона открывания", "", "", ""},
                                        {"Цвет уплотнителя", "Черный", "Черный", "Черный"}}));
    // With no pair chosen there are no parameters, which leaves the sash numbers and the planes.
    EXPECT_EQ(RazdvGrid(*tr_, sys, 0, 0, 2).size(), 2);
    EXPECT_EQ(RazdvPlaneValues(), (QStringList{"1", "2"}));
    // This check returns its message instead of showing it; an empty string means that OK may go
    // on.
    EXPECT_EQ(RazdvCheckOk(false), msg(MsgId::SlidingChooseFittings));
    EXPECT_TRUE(RazdvCheckOk(true).isEmpty());
}

TEST_F(ObjectDialogsTest, NetRowsTakeStoredOverProductOverSystemValues)
{
    const QList<TIdName> choices = MoskChoices();
    // "Без москитной сетки", then the cached nets in the cache's order.
    QList<TIdName> cached{{0, "Без москитной сетки"}};
    for (const TQXSpr_mosk_zag &m : SprCache::current().books().moskZags)
        cached.append({m.id_mosk, m.name});
    EXPECT_EQ(choices, cached);
    // The comparison above would also hold for an empty cache; the fixed size proves that three
    // nets were really loaded.
    EXPECT_EQ(choices.size(), 4);

    fixturewindow::Window window = fixturewindow::Build();
    const TQXIzd *izd = window.izd.get();
    // The product says "Да", the system "Нет"; the list stored with the net wins.
    QStringList list{"Прочее=1", "Москитная сетка=Нет"};
    // The list is also an output: the line "Прочее=1", which is no parameter of this net, is gone
    // from it after the call.
    QList<TDlgParam> rows = MoskRows(3, izd, list);
    EXPECT_EQ(rows, (QList<TDlgParam>{{"Москитная сетка", "Нет"}}));
    EXPECT_EQ(list, QStringList{"Москитная сетка=Нет"});
    // The call above left its line in the list, and a stored line wins, so the list is emptied
    // before the product's value can show.
    list.clear();
    EXPECT_EQ(MoskRows(3, izd, list), (QList<TDlgParam>{{"Москитная сетка", "Да"}}));
    list.clear();
    // Shares only the system with the fixture product and has no parameter values of its own, so
    // the lookup falls through to the system's "Нет".
    TQXIzd bare{nullptr};
    bare.sys = izd->sys;
    EXPECT_EQ(MoskRows(3, &bare, list), (QList<TDlgParam>{{"Москитная сетка", "Нет"}}));
    // Nets whose content tests nothing, and no net: no rows, accepted at once.
    EXPECT_TRUE(MoskRows(2, izd, list).isEmpty());
    EXPECT_TRUE(MoskRows(0, izd, list).isEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(MoskCheckOk({}).isEmpty());

    EXPECT_EQ(MoskCheckOk({{"a", "1"}, {"b", " "}}), msg(MsgId::MosquitoParamsMissing));
    // The row without a name is dropped and the rest sorted, "Агрегат" before "Цвет". Of the
    // spaces around "белый" only the trailing one goes.
    EXPECT_EQ(MoskResult(3, {{"Цвет", " белый "}, {"Агрегат", "x"}, {"", ""}}),
              (QStringList{"Агрегат=x", "Цвет= белый"}));
    EXPECT_TRUE(MoskResult(0, {{"a", "1"}}).isEmpty());
}

TEST_F(ObjectDialogsTest, NetDialogShowsTheSashNetAndStoresSortedLines)
{
    fixturewindow::Window window = fixturewindow::Build();
    TFrmSelectMosk dialog(databaseValueSource(*tr_));
    // The product, the net and its stored lines are handed over before show(), and the widgets are
    // read only after the window is exposed.
    dialog.izd = window.izd.get();
    dialog.id_mosk = 3;
    dialog.params = {"Москитная сетка=Да"};
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.cmbMosk->currentText(), QStringLiteral("Сетка оконная"));
    EXPECT_EQ(dialog.cmbMosk->itemText(0), QStringLiteral("Без москитной сетки"));
    ASSERT_FALSE(dialog.GrdParams->isHidden());
    ASSERT_EQ(dialog.GrdParams->paramCount(), 1);
    EXPECT_EQ(dialog.GrdParams->paramValue(0), QStringLiteral("Да"));
    // The value list comes from the database.
    ASSERT_TRUE(dialog.GrdParams->openValueList(0));
    QComboBox *list = dialog.GrdParams->valueList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("Да"));
    // A persistent editor stays in its cell until it is closed, and would otherwise be in the
    // picture taken next.
    dialog.GrdParams->closePersistentEditor(dialog.GrdParams->currentItem());
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    ASSERT_TRUE(dialog.grab().save(QDir(dir).filePath(QStringLiteral("net-dialog-screenshot.png"))));

    // An empty value keeps the dialog open.
    dialog.GrdParams->setParamValue(0, QStringLiteral(" "));
    MsgRecorder boxes;
    dialog.BitBtn1->click();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MosquitoParamsMissing)});
    EXPECT_TRUE(dialog.isVisible());
    dialog.GrdParams->setParamValue(0, QStringLiteral("Нет"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.id_mosk, 3);
    EXPECT_EQ(dialog.params, QStringList{"Москитная сетка=Нет"});

    // "Без москитной сетки": no grid, and nothing stored; Esc cancels.
    TFrmSelectMosk none(databaseValueSource(*tr_));
    none.izd = window.izd.get();
    none.id_mosk = 3;
    none.params = {"Москитная сетка=Да"};
    none.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&none));
    // Index 0 is the entry for no net. OK must then clear the id and also the line that was passed
    // in above.
    none.cmbMosk->setCurrentIndex(0);
    EXPECT_TRUE(none.GrdParams->isHidden());
    none.BitBtn1->click();
    EXPECT_EQ(none.id_mosk, 0);
    EXPECT_TRUE(none.params.isEmpty());
    TFrmSelectMosk escaped(databaseValueSource(*tr_));
    escaped.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&escaped));
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

TEST_F(ObjectDialogsTest, SlidingDialogRebuildsItsGridAndNeedsAPair)
{
    const TQXSpr_Sys sys = GetSprSysById(1);
    TFrmInsertRazdv dialog(*tr_, sys, databaseValueSource(*tr_));
    EXPECT_EQ(dialog.cmbFurn->count(), 1);
    // The only pair is offered but not preselected, so the first accept() below has to be refused.
    EXPECT_EQ(dialog.cmbFurn->currentIndex(), -1);
    // The caption column and two sashes, the count the dialog starts with.
    EXPECT_EQ(dialog.GrdFurns->columnCount(), 3);
    MsgRecorder boxes;
    dialog.accept();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SlidingChooseFittings)});

    dialog.cmbFurn->setCurrentIndex(0);
    // Parameter row 0 is the plane, as the sash numbers are not counted among the parameters, and
    // column 2 is the second sash, column 0 being the caption. The value is set only to be lost
    // when the sash count changes.
    dialog.GrdFurns->setParamValue(0, QStringLiteral("2"), 2);
    dialog.Ekol->setValue(3);
    // Rebuilt: every plane back to "1".
    ASSERT_EQ(dialog.GrdFurns->paramCount(), 3);
    EXPECT_EQ(dialog.GrdFurns->paramValue(0, 2), QStringLiteral("1"));
    ASSERT_TRUE(dialog.GrdFurns->openValueList(0, 2));
    QStringList planes;
    for (int i = 0; i < dialog.GrdFurns->valueList()->count(); ++i)
        planes.append(dialog.GrdFurns->valueList()->itemText(i));
    EXPECT_EQ(planes, (QStringList{"1", "2"}));
    dialog.GrdFurns->closePersistentEditor(dialog.GrdFurns->currentItem());
    // Entered again after the rebuild: the second sash goes to plane 2, and the third gets its
    // opening side in column 3.
    dialog.GrdFurns->setParamValue(0, QStringLiteral("2"), 2);
    dialog.GrdFurns->setParamValue(1, QStringLiteral("Левая"), 3);
    dialog.accept();
    const TRazdvAnswer a = dialog.Answer();
    EXPECT_EQ(a.id_furn, 2);
    EXPECT_EQ(a.id_furn_var, 12345);
    EXPECT_EQ(a.n, 3);
    // The answer has four rows where the grid counted three parameters, because the row of sash
    // numbers is back at the top.
    EXPECT_EQ(a.grid, (QList<QStringList>{{"№ створки", "1", "2", "3"},
                                          {"№ плоскости", "1", "2", "1"},
                                          {"Сторона открывания", "", "", "Левая"},
                                          {"Цвет уплотнителя", "Черный", "Черный", "Черный"}}));
}

TEST_F(ObjectDialogsTest, AccessoryDialogFollowsTheCurrentSet)
{
    fixturewindow::Window window = fixturewindow::Build();
    TFrmSelectAks dialog(*tr_, window.izd.get(), databaseValueSource(*tr_));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.cxGrid1DBTableView1->rowCount(), 2);
    EXPECT_EQ(dialog.cxGrid1DBTableView1->item(0, 0)->text(), QStringLiteral("Отливы"));
    ASSERT_EQ(dialog.cxGrid2DBTableView1->rowCount(), 2);
    // "Водоотлив": no lines, so no parameters.
    EXPECT_EQ(dialog.CurrentSet(), 3);
    EXPECT_FALSE(dialog.GrdParams->isEnabled());
    // Moving the current cell is enough to switch the set; its parameters, sizes and colours are
    // then filled in anew.
    dialog.cxGrid2DBTableView1->setCurrentCell(1, 0);
    EXPECT_EQ(dialog.CurrentSet(), 2);
    EXPECT_TRUE(dialog.GrdParams->isEnabled());
    EXPECT_EQ(dialog.GrdParams->paramCount(), 2);
    // This entry corresponds to chk_stor being true, both in the set's defaults and in the answer
    // at the end.
    EXPECT_EQ(dialog.ChkStor->currentText(), QStringLiteral("Снаружи"));
    EXPECT_EQ(dialog.EL1->value(), 30);
    EXPECT_EQ(dialog.EW_Mat_X->value(), 200);
    EXPECT_EQ(dialog.CmbColor->count(), 3);
    EXPECT_EQ(dialog.CmbColor->currentData().toInt(), 1);

    // A typed value is lost when the colour changes.
    dialog.GrdParams->setParamValue(1, QStringLiteral("Левая"));
    // Index 2 is "коричневый" with id 2, since the colours are listed by name as 1, 3, 2.
    dialog.CmbColor->setCurrentIndex(2);
    EXPECT_TRUE(dialog.GrdParams->paramValue(1).isEmpty());
    MsgRecorder boxes;
    dialog.accept();
    // The colour change emptied the opening side, so OK is refused until the value is typed again.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SelectAccessoryParamsNotChosen)});
    dialog.GrdParams->setParamValue(1, QStringLiteral("Левая"));
    // After this button the answer holds 0 for both el values, where the set's default was 30.
    dialog.BtnVRazmer->click();
    dialog.accept();
    const TSelectAksAnswer a = dialog.Answer();
    EXPECT_EQ(a.id_nabor, 2);
    EXPECT_EQ(a.id_color, 2);
    EXPECT_EQ(a.el1, 0);
    EXPECT_EQ(a.el2, 0);
    EXPECT_TRUE(a.chk_stor);
    EXPECT_EQ(a.params, (QStringList{"Цвет уплотнителя=Черный", "Сторона открывания=Левая"}));
}

} // namespace
