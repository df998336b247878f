// What the inspector shows after the product was replaced by an undo and
// after the glazing-bar branches of the element dialog: the tree, the
// property grid and the details grid always show the product as it now is.

#include "InspFixture.h"

#include "editor/dialogs/FrmElemArc.h"
#include "editor/dialogs/PropDialogs.h"
#include "editor/inspector/InspTree.h"
#include "editor/inspector/PropGrid.h"
#include "model/QXRsklElem.h"

#include <QComboBox>
#include <QStandardItemModel>

#include <functional>

using namespace insptest;

namespace {

class InspRefreshTest : public InspTest
{
protected:
    InspRefreshTest()
    {
        dialogs.run = [this](QDialog &d) { return answer ? answer(d) : 2; };
        ctl.dialogs = &dialogs;
    }

    // A click on the product's node alone.
    void ClickProduct()
    {
        insp->TVH->clearSelection();
        insp->TVH->setCurrentItem(insp->Item(0), 0, QItemSelectionModel::ClearAndSelect);
        insp->TVHClick();
    }

    // An edit of the row with this key as the grid makes it.
    void Edit(const QString &key, const QVariant &value)
    {
        const int row = Row(key);
        ASSERT_GE(row, 0) << key.toStdString();
        insp->EditRow(row, value);
    }

    // The node of a glazing bar.
    QTreeWidgetItem *NodeOf(int id) const
    {
        for (int n = 0; n < insp->Nodes().size(); ++n)
            if (insp->Nodes()[n].obj == id && insp->Nodes()[n].vid == TCadObject::VidRsklElem)
                return insp->Item(n);
        return nullptr;
    }

    // Everything the inspector shows: the tree's nodes ("*" before a chosen
    // one), the property rows with the number the grid lays out at its top,
    // and the details grid's rows.
    QStringList Shown() const
    {
        QStringList out;
        for (int n = 0; n < insp->Nodes().size(); ++n)
            out << (insp->Item(n)->isSelected() ? QStringLiteral("*") : QString()) + insp->Item(n)->text(0);
        out << QStringLiteral("-- rows: %1").arg(insp->GrdProp->Model()->rowCount());
        out << Dump();
        out << QStringLiteral("-- details");
        const QStandardItemModel &details = *insp->grd2Model;
        for (int r = 0; r < details.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < details.columnCount(); ++c)
                cells << details.index(r, c).data().toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // The glazing bars of the fixed glass.
    QList<int> Bars() const
    {
        QList<int> bars;
        for (const auto &bar : As<TQXZapoln>(ids.fixed_glass).rskl_elems)
            bars << bar->id;
        return bars;
    }

    TEditorPropDialogs dialogs;
    std::function<int(QDialog &)> answer;
};

// An undo shows the product it restored as the inspector showed it before
// the change: the tree with the product chosen and the product's rows, not
// an empty grid; and the grid works on: the same change again shows what
// it showed the first time.
TEST_F(InspRefreshTest, UndoShowsTheRestoredProduct)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the product's colour in the grid",
         [this] {
             ClickProduct();
             Edit(QStringLiteral("sc"), 3);
         }},
        {"a glazing bar's colour in the grid",
         [this] {
             ClickNodes({Bars().front()});
             Edit(QStringLiteral("Rskl_color"), 3);
         }},
        {"a filling's glazing-bar system in the grid",
         [this] {
             ClickNodes({ids.fixed_glass});
             Edit(QStringLiteral("Zapoln_Rskl"), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        ClickProduct();
        const QStringList opened = Shown();
        ASSERT_GT(Dump().size(), 3) << J(opened);
        c.change();
        ASSERT_EQ(ctl.undo.Count(), 2);
        const QStringList changed = Shown();
        ASSERT_NE(J(changed), J(opened));

        ctl.Undo();
        ASSERT_EQ(ctl.undo.Count(), 1);
        EXPECT_EQ(J(Shown()), J(opened));

        c.change();
        EXPECT_EQ(ctl.undo.Count(), 2);
        EXPECT_EQ(J(Shown()), J(changed));
    }
}

// OK in the element dialog of one glazing bar or of several shows the bars'
// new colour at once: on their nodes, in the grid's rows and in the details
// of the chosen bar, as a fresh rebuild of the inspector shows them.
TEST_F(InspRefreshTest, GlazingBarDialogsShowTheirChangeAtOnce)
{
    const QString gold = GetSprColorById(3).name;
    ASSERT_FALSE(gold.isEmpty());
    struct Case
    {
        const char *what;
        int bars;
    };
    for (const Case &c : {Case{"one glazing bar", 1}, Case{"two glazing bars", 2}}) {
        SCOPED_TRACE(c.what);
        Open(true);
        const QList<int> chosen = Bars().mid(0, c.bars);
        ClickNodes(chosen);
        ASSERT_EQ(ctl.Selection(), chosen);
        for (int id : chosen)
            ASSERT_FALSE(NodeOf(id)->text(0).contains(gold));
        bool asked = false;
        answer = [&](QDialog &d) {
            auto &f = dynamic_cast<TFrmElemArc &>(d);
            asked = true;
            f.CmbColor->setCurrentIndex(f.CmbColor->findData(3));
            EXPECT_GE(f.CmbColor->currentIndex(), 0);
            f.done(1);
            return f.result();
        };
        ASelectPropertyExecute(ctl, dialogs);
        ASSERT_TRUE(asked);
        ASSERT_EQ(ctl.undo.Count(), 2);
        for (int id : chosen) {
            ASSERT_EQ(As<TQXRsklElem>(id).color.id_color, 3);
            EXPECT_TRUE(NodeOf(id)->text(0).endsWith(gold)) << NodeOf(id)->text(0).toStdString();
            EXPECT_TRUE(NodeOf(id)->isSelected());
        }
        EXPECT_EQ(ctl.Selection(), chosen);
        const QStringList shown = Shown();
        insp->RefreshOIZag();
        EXPECT_EQ(J(shown), J(Shown()));
    }
}

// An edit in the grid that changes what the tree shows (glazing bars taken
// away with their filling's system, a glazing bar's colour, a filling's
// composition) leaves the tree as a fresh build from the product has it,
// with the edited object still chosen: no node of a bar that is gone, no
// node text of what an object was.
TEST_F(InspRefreshTest, GridEditsThatChangeTheTreeShowInIt)
{
    struct Case
    {
        const char *what;
        std::function<int()> choose; // the object chosen
        const char *key;
        QVariant value;
    };
    const Case cases[] = {
        {"no glazing-bar system for a filling", [this] { return ids.fixed_glass; }, "Zapoln_Rskl", 0},
        {"a glazing bar's colour", [this] { return Bars().front(); }, "Rskl_color", 3},
        {"a filling's composition", [this] { return ids.sash_glass; }, "Zapoln_sostav", 1},
    };
    const auto texts = [](const QList<TInspNode> &nodes) {
        QStringList out;
        for (const TInspNode &n : nodes)
            out << QStringLiteral("%1 %2 %3").arg(n.vid).arg(n.obj).arg(n.text);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        const int chosen = c.choose();
        ClickNodes({chosen});
        const QStringList before = texts(insp->Nodes());
        Edit(QString::fromLatin1(c.key), c.value);
        ASSERT_EQ(ctl.undo.Count(), 2);
        const QStringList fresh = texts(BuildInspTree(*ctl.FIzd));
        ASSERT_NE(J(fresh), J(before)) << "the edit changes what the tree shows";
        EXPECT_EQ(J(texts(insp->Nodes())), J(fresh));
        QStringList items;
        for (int n = 0; n < insp->Nodes().size(); ++n)
            items << texts({insp->Nodes()[n]}).front().section(u' ', 0, 1) + u' ' + insp->Item(n)->text(0);
        EXPECT_EQ(J(items), J(fresh));
        EXPECT_EQ(ctl.Selection(), QList<int>{chosen});
        const QTreeWidgetItem *current = insp->TVH->currentItem();
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->isSelected());
        EXPECT_EQ(insp->CurrentNode().obj, chosen);
        EXPECT_EQ(insp->Rows().spec_object, chosen) << "the grid shows the chosen object's rows";
    }
}

} // namespace
