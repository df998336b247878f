/*
 * Tests the counterparties window: a tree of groups that chooses the list shown, the
 * counterparties themselves, and the requisites of the current one. The tree builder is tested
 * alone on plain rows, the rest through the window on stored rows, with SQL reading back what was
 * written. Selecting a group or locating a counterparty comes first, since it decides where the
 * next add, move or delete applies. Handlers for modal dialogs and answers to questions are set up
 * before the call that opens them. Several tests let another workstation change a row in between,
 * to see that the window notices.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "refbooks/FrmNewPred.h"
#include "refbooks/FrmSD_Pred.h"
#include "refbooks/PredTree.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Flattens the tree depth first, a node before its children, with two more spaces for each level.
// A group under the root thus reads "  Архив" and its child "    Поздний", so one list comparison
// checks order and nesting together.
QStringList captions(const QList<TPredTreeNode> &nodes, const QString &indent = {})
{
    QStringList out;
    for (const TPredTreeNode &n : nodes)
        out << indent + n.caption << captions(n.children, indent + QStringLiteral("  "));
    return out;
}

// Groups 1 and 2 lie at the top and 3 under 1, with one counterparty in each, numbered like its
// group. Counterparty 1 alone has a requisite value. Counterparties and groups both end at 3, so
// the first one a test adds is number 4.
class Counterparties : public RefBookTest
{
protected:
    // The rows are stored before the tree and the lists are read, and the counterparties open
    // before the requisites, which show the values of the current counterparty.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (1, 0, 'Юр. лица')"));
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (2, 0, 'Частные')"));
        exec(QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (3, 1, 'Дилеры')"));
        // The code 7 and the bank are not shown by the dialog; a later test checks that a change
        // of name leaves them alone.
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name, cod_pred, bank) values (1, 1, 'ООО Окна', 7, 'Банк')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (2, 2, 'Петров')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, id_group, name) values (3, 3, 'Дилер')"));
        exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'Директор')"));
        exec(QStringLiteral("insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (1, 1, 'Иванов')"));
        m_window = std::make_unique<TFrmSD_Pred>(m_data);
        m_window->TVRequeryExecute();
        m_window->Book->Open();
        m_window->Rekv->Open();
    }
    // The window refers to the fixture's data, so it is destroyed before the base takes that down.
    void TearDown() override
    {
        m_window.reset();
        RefBookTest::TearDown();
    }
    // Names in the order the list shows them, read by row number; the tests compare the order too.
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < m_window->Book->List.rowCount(); ++row)
            out << m_window->Book->List.value(row, QStringLiteral("NAME")).toString();
        return out;
    }

    std::unique_ptr<TFrmSD_Pred> m_window;
};

} // namespace

TEST(PredTree, GroupsHangUnderTheLastNodeOfTheirParentSortedByCaption)
{
    // Read by id_upper, then id_group: 4's parent 9 comes after it, 5's parent is gone.
    const QList<TPredGroupRow> groups = {
        {2, 0, QStringLiteral("  Юг")}, {7, 0, QStringLiteral("Архив")}, {3, 2, QStringLiteral("Дилеры")},
        {1, 2, QStringLiteral("Агенты")}, {4, 9, QStringLiteral("Ранний")}, {5, 6, QStringLiteral("Сирота")},
        {9, 7, QStringLiteral("Поздний")}};
    // Archive group 7 and group 2 have parent 0 and go under the root. Group 4 is read before its
    // parent 9 and group 5 has no parent at all, so both end up as extra top-level nodes beside
    // the root. Siblings are sorted by caption, not by key: 1 comes before 3 because of its name.
    EXPECT_EQ(captions(BuildPredTree(groups, QStringLiteral("Контрагенты"))),
              (QStringList{QStringLiteral("Контрагенты"), QStringLiteral("  Архив"), QStringLiteral("    Поздний"),
                           QStringLiteral("  Юг"), QStringLiteral("    Агенты"), QStringLiteral("    Дилеры"),
                           QStringLiteral("Ранний"), QStringLiteral("Сирота")}));
    // Index 1 because the other group under the root sorts first. The caption loses the leading
    // spaces, the name does not.
    EXPECT_EQ(BuildPredTree(groups, QStringLiteral("Контрагенты")).at(0).children.at(1).name, QStringLiteral("  Юг"))
        << "the node keeps the stored name";
    // With no groups the root is still there.
    EXPECT_EQ(captions(BuildPredTree({}, QStringLiteral("Контрагенты"))), QStringList{QStringLiteral("Контрагенты")});
}

TEST_F(Counterparties, TheTreeChoosesTheListAndAddingNeedsAGroup)
{
    // No group has been selected yet, so the list holds the counterparties of every group.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Дилер"), QStringLiteral("ООО Окна"), QStringLiteral("Петров")}));
    boxes.clear();
    m_window->Pane->AAdd->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::CounterpartyChooseGroupFirst)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred")), 3);

    m_window->SelectGroup(1);
    // Counterparty 3 is missing here although its group 3 lies under group 1: sub-groups are not
    // included.
    EXPECT_EQ(names(), QStringList{QStringLiteral("ООО Окна")}) << "a group's own counterparties";
    // Has to exist before the trigger, which does not return until the modal dialog is closed.
    NextModal<TFrmD_Pred> ok([](TFrmD_Pred &dialog) {
        dialog.SetEditorValue(QStringLiteral("PHONE"), QStringLiteral("123"));
        dialog.accept();
    });
    m_window->Pane->AAdd->trigger();
    // The handler typed a phone number and nothing else: the name is the default for a new
    // counterparty and the group is the one selected in the tree.
    EXPECT_EQ(scalar(QStringLiteral("select name || '/' || id_group || '/' || phone from spr_pred where id_pred = 4")).toString(),
              QStringLiteral("Новый контрагент/1/123"));
    EXPECT_EQ(scalar(QStringLiteral("select s_acc_prc from spr_pred where id_pred = 4")), 0.0);

    // Changing keeps the columns the dialog does not show.
    ASSERT_TRUE(m_window->Book->Locate(1));
    ASSERT_TRUE(m_window->Book->Modify([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("ООО Окна и двери"));
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select cod_pred || '/' || bank from spr_pred where id_pred = 1")), QStringLiteral("7/Банк"));
}

TEST_F(Counterparties, AnOrdersCustomerIsNotDeletedAndADeletedOneTakesItsRequisites)
{
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, id_pred) values (1, 1)"));
    ASSERT_TRUE(m_window->Book->Locate(1));
    // No answer is queued: the refusal comes without asking first, as the single message below
    // confirms.
    EXPECT_FALSE(m_window->Book->Delete());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::BookItemInUse)});
    exec(QStringLiteral("delete from doc_acc_zag"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_window->Book->Delete());
    // The one stored value belonged to counterparty 1, so an empty table means it went with its
    // owner.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_value")), 0);
}

TEST_F(Counterparties, RequisiteNamesAreEveryonesAndValuesEachOnes)
{
    // Counterparty 2 has no value row of its own, so the requisite appears by its name with a null
    // value.
    ASSERT_TRUE(m_window->Book->Locate(2));
    EXPECT_EQ(m_window->Rekv->List.rowCount(), 1) << "every name, with an empty value";
    EXPECT_TRUE(m_window->Rekv->List.field(QStringLiteral("FVALUE")).isNull());

    // Renaming while another counterparty is current: the name changes for
    // all and this one gets a value row.
    ASSERT_TRUE(m_window->Rekv->Modify([](Dataset &row) {
        // The spaces around the name are there to show that it is stored trimmed.
        row.setField(QStringLiteral("NAME"), QStringLiteral("  Руководитель "));
        row.setField(QStringLiteral("FVALUE"), QStringLiteral("Петрова"));
        return true;
    }));
    EXPECT_EQ(column(QStringLiteral("select name from spr_pred_rekv_name")), QVariantList{QStringLiteral("Руководитель")});
    // The value of counterparty 1 is untouched, and counterparty 2 has gained a row instead of
    // changing that one.
    EXPECT_EQ(column(QStringLiteral("select id_pred || ':' || fvalue from spr_pred_rekv_value order by id_pred")),
              (QVariantList{QStringLiteral("1:Иванов"), QStringLiteral("2:Петрова")}));

    ASSERT_TRUE(m_window->Rekv->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("ОКПО"));
        row.setField(QStringLiteral("FVALUE"), QStringLiteral("42"));
        return true;
    }));
    EXPECT_EQ(column(QStringLiteral("select id_rekv || ':' || name from spr_pred_rekv_name order by id_rekv")),
              (QVariantList{QStringLiteral("1:Руководитель"), QStringLiteral("2:ОКПО")}));
    // One Add writes two tables: the name under the next key, 2, and the value for the current
    // counterparty.
    EXPECT_EQ(scalar(QStringLiteral("select fvalue from spr_pred_rekv_value where id_pred = 2 and id_rekv_name = 2")),
              QStringLiteral("42"));

    ASSERT_TRUE(m_window->Rekv->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    // Deleting removes the name for everyone, and with it the values of both counterparties.
    m_window->ARecDelExecute();
    // The boxes were not cleared before, so this also shows that the change and the add above gave
    // no message.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::CounterpartyAskDeleteDetail)});
    EXPECT_EQ(column(QStringLiteral("select id_rekv from spr_pred_rekv_name")), QVariantList{2});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_value where id_rekv_name = 1")), 0);
    EXPECT_EQ(m_window->Rekv->List.rowCount(), 1);
}

// A requisite value another workstation stored since the list was read is
// not written over; read again, the change goes through.
TEST_F(Counterparties, AnotherWorkstationsRequisiteValueIsNotWrittenOver)
{
    ASSERT_TRUE(m_window->Book->Locate(1));
    otherWorkstation(QStringLiteral("update spr_pred_rekv_value set fvalue = 'Сидоров' where id_pred = 1"));
    // The same edit is tried twice, and only what the list has read in between makes the second
    // try succeed.
    const auto store = [this] {
        return m_window->Rekv->Modify([](Dataset &row) {
            row.setField(QStringLiteral("FVALUE"), QStringLiteral("Кузнецов"));
            return true;
        });
    };
    boxes.clear();
    // The list still holds the old value while the table has the new one, and the change is
    // refused for that difference.
    EXPECT_FALSE(store());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorLockConflict)});
    EXPECT_EQ(scalar(QStringLiteral("select fvalue from spr_pred_rekv_value where id_pred = 1")),
              QStringLiteral("Сидоров"));
    // The refused change has already read the row again, so the second try starts from the value
    // now stored.
    EXPECT_EQ(m_window->Rekv->List.field(QStringLiteral("FVALUE")), QStringLiteral("Сидоров"));
    EXPECT_TRUE(store());
    EXPECT_EQ(scalar(QStringLiteral("select fvalue from spr_pred_rekv_value where id_pred = 1")),
              QStringLiteral("Кузнецов"));
}

TEST_F(Counterparties, MovedOutOfTheShownGroupACounterpartyLeavesTheList)
{
    // MovePred moves the current counterparty, so it must be located first.
    ASSERT_TRUE(m_window->Book->Locate(2));
    m_window->MovePred(1);
    EXPECT_EQ(names().size(), 3) << "all counterparties stay listed";
    EXPECT_EQ(scalar(QStringLiteral("select id_group from spr_pred where id_pred = 2")), 1);
    m_window->SelectGroup(1);
    ASSERT_TRUE(m_window->Book->Locate(2));
    // Group 1 now lists counterparties 1 and 2; moving 2 back to its old group leaves 1.
    m_window->MovePred(2);
    EXPECT_EQ(names(), QStringList{QStringLiteral("ООО Окна")});
}

TEST_F(Counterparties, GroupsAreAddedRenamedAndDeletedInTheTree)
{
    // Group 0 is the root, which makes the new group a top one with id_upper 0.
    m_window->SelectGroup(0);
    NextModal<TFrmGetStr> add([](TFrmGetStr &dialog) {
        dialog.EStr->setText(QStringLiteral("  Опт "));
        dialog.accept();
    });
    m_window->AddZagExecute();
    EXPECT_EQ(scalar(QStringLiteral("select id_upper || ':' || name from spr_pred_group where id_group = 4")), QStringLiteral("0:Опт"));

    // Deleting "Юр. лица": its sub-group and counterparty move up a level.
    m_window->SelectGroup(1);
    boxes.queueAnswer(MsgAnswer::Yes);
    m_window->DelZagExecute();
    // Group 1 had 0 above it, so whatever pointed to 1 now points to 0.
    EXPECT_EQ(scalar(QStringLiteral("select id_upper from spr_pred_group where id_group = 3")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select id_group from spr_pred where id_pred = 1")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_group where id_group = 1")), 0);
    EXPECT_EQ(m_window->TV->topLevelItemCount(), 1);
    // Groups 2, 3 and 4 are left, all directly under the root.
    EXPECT_EQ(m_window->TV->topLevelItem(0)->childCount(), 3);

    // A group deleted on another workstation.
    m_window->SelectGroup(2);
    otherWorkstation(QStringLiteral("delete from spr_pred_group where id_group = 2"));
    boxes.clear();
    boxes.queueAnswer(MsgAnswer::Yes);
    m_window->DelZagExecute();
    // The question still comes first, since the loss is noticed when the deletion is tried.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::CounterpartyDeleteError)}));
    EXPECT_EQ(m_window->TV->topLevelItem(0)->childCount(), 2) << "its node leaves the tree";

    // A sub-group of a group deleted on another workstation is not stored.
    m_window->SelectGroup(3);
    otherWorkstation(QStringLiteral("delete from spr_pred_group where id_group = 3"));
    boxes.clear();
    NextModal<TFrmGetStr> sub([](TFrmGetStr &dialog) {
        dialog.EStr->setText(QStringLiteral("Розница"));
        dialog.accept();
    });
    m_window->AddZagExecute();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_group where name = 'Розница'")), 0);
    // Group 4, added at the start of the test, is the last one left.
    EXPECT_EQ(m_window->TV->topLevelItem(0)->childCount(), 1) << "the gone group leaves the tree";
}

TEST_F(Counterparties, TheNewClientDialogListsGroupsAndRequisites)
{
    TPredValues given;
    given.id_group = 2;
    given.name = QStringLiteral("Сидоров");
    // Set before the dialog is built, because the check below looks at its state straight after
    // construction.
    m_data.Rights[Right::AssignClientDiscounts] = false;
    TFrmNewPred dialog(m_data, given, true);
    EXPECT_EQ(dialog.cxGroup->itemText(0), msg(MsgId::BookAll));
    EXPECT_EQ(dialog.cxGroup->currentText(), QStringLiteral("Частные"));
    EXPECT_FALSE(dialog.EAccPrc->isEnabled()) << "discounts need right 32";
    ASSERT_EQ(dialog.Grd->rowCount(), 1);
    // Column 1 holds the value. The spaces here and in the address test that Values() trims what
    // was typed.
    dialog.Grd->item(0, 1)->setText(QStringLiteral(" 12 "));
    dialog.cxEAdres->setText(QStringLiteral(" ул. Мира "));
    const TPredValues v = dialog.Values();
    EXPECT_EQ(v.adres, QStringLiteral("ул. Мира"));
    EXPECT_EQ(v.id_group, 2);
    // Each pair is the requisite's key and its value, which lets a reopened dialog match values to
    // rows.
    EXPECT_EQ(v.requisites, (QList<QPair<int, QString>>{{1, QStringLiteral("12")}}));

    // Opened again with what was entered, it shows the values of the
    // requisites still there.
    TFrmNewPred again(m_data, v, true);
    ASSERT_EQ(again.Grd->rowCount(), 1);
    EXPECT_EQ(again.Grd->item(0, 1)->text(), QStringLiteral("12"));
    EXPECT_EQ(again.Values().requisites, v.requisites);

    // With false the dialog changes an existing client, and its second tab is hidden.
    TFrmNewPred change(m_data, given, false);
    EXPECT_FALSE(change.PageControl->isTabVisible(1));
}
