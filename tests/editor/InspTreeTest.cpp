#include "InspFixture.h"

#include "editor/inspector/InspTree.h"
#include "model/IzdHeader.h"

using namespace insptest;

namespace {

using InspTreeTest = InspTest;

// "depth kind id image text" per node.
QStringList NodeList(const QList<TInspNode> &nodes)
{
    QStringList out;
    for (const TInspNode &n : nodes) {
        int depth = 0;
        for (int p = n.parent; p >= 0; p = nodes[p].parent)
            ++depth;
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(depth).arg(n.vid).arg(n.id).arg(n.image).arg(n.text);
    }
    return out;
}

TEST_F(InspTreeTest, FixtureWindowNodesInTheirOrder)
{
    Open(true);
    const TQXIzd &izd = *ctl.FIzd;
    const QList<TInspNode> nodes = insp->Nodes();
    const auto header = [&](int id) { return GetCadObjectHeaderText(Obj(id)); };
    QStringList expected;
    expected << QStringLiteral("0 0 0 11 Система 60");
    expected << QStringLiteral("1 4 %1 7 1,300 x 1,400").arg(ids.frame);
    for (int id : ids.frame_bars)
        expected << QStringLiteral("2 2 %1 9 %2").arg(id).arg(header(id));
    expected << QStringLiteral("2 2 %1 6 %2").arg(ids.impost).arg(header(ids.impost));
    expected << QStringLiteral("2 3 %1 5 %2").arg(ids.fixed_glass).arg(header(ids.fixed_glass));
    // Its glazing bars: material and colour, no id, no picture.
    const TQXZapoln &fixed = As<TQXZapoln>(ids.fixed_glass);
    ASSERT_EQ(fixed.rskl_elems.size(), 4u);
    for (int i = 0; i < 4; ++i)
        expected << QStringLiteral("3 6 0 17 Рама 60 белый");
    expected << QStringLiteral("1 4 %1 8 %2").arg(ids.sash).arg(header(ids.sash));
    for (int id : ids.sash_bars)
        expected << QStringLiteral("2 2 %1 9 %2").arg(id).arg(header(id));
    expected << QStringLiteral("2 3 %1 5 %2").arg(ids.sash_glass).arg(header(ids.sash_glass));
    expected << QStringLiteral("1 8 %1 13 Подоконник 200 (1,400)").arg(ids.sill);
    expected << QStringLiteral("1 8 %1 13 Подоконник 200 (650)").arg(ids.right_piece);
    // The sash's couplings to the frame get no node.
    EXPECT_EQ(J(NodeList(nodes)), J(expected));
    EXPECT_EQ(izd.soeds.size(), 5u); // four couplings and the anchor

    // The glazing-bar nodes still carry their objects.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nodes[8 + i].obj, fixed.rskl_elems[std::size_t(i)]->id);
    // Every node is shown, expanded, with its picture.
    EXPECT_EQ(insp->TVH->topLevelItemCount(), 1);
    EXPECT_TRUE(insp->Item(1)->isExpanded());
    EXPECT_FALSE(insp->Item(0)->icon(0).isNull());
    EXPECT_TRUE(insp->Item(8)->icon(0).isNull());
}

TEST_F(InspTreeTest, CouplingOnlyBetweenTwoFramesAndBarsOnlyWithALayout)
{
    Open(true);
    TQXIzd &izd = *ctl.FIzd;
    // A filling that has glazing bars but no layout shows none of them.
    As<TQXZapoln>(ids.fixed_glass).has_rskl = false;
    // A coupling of two bars that lie in frames (contours without parent).
    auto coupling = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 10, 20, 0, &izd, nullptr, 0);
    coupling->elem1 = &As<TQXElem>(ids.impost);
    coupling->elem2 = &As<TQXElem>(ids.frame_bars[0]);
    const int coupling_id = izd.AddSoed(std::move(coupling))->id;
    const QList<TInspNode> nodes = BuildInspTree(izd);
    int zapoln_children = 0;
    for (const TInspNode &n : nodes)
        zapoln_children += n.vid == TCadObject::VidRsklElem;
    EXPECT_EQ(zapoln_children, 0);
    EXPECT_EQ(nodes.last().vid, TCadObject::VidSoed);
    EXPECT_EQ(nodes.last().obj, coupling_id);
    EXPECT_EQ(nodes.last().image, ImgKonturSoed);
    EXPECT_EQ(nodes.last().parent, 0);
    EXPECT_EQ(nodes.last().text, u"(10;20) - (0;0)");

    // A product without contours: the product's node alone.
    TQXIzd empty{nullptr};
    empty.sys.name = QStringLiteral("Пусто");
    EXPECT_EQ(J(NodeList(BuildInspTree(empty))), J(QStringList{QStringLiteral("0 0 0 11 Пусто")}));
}

// The tree follows the drawing's selection: objects of four kinds select
// their nodes, first replacing, then adding; joints select none.
TEST_F(InspTreeTest, DrawingSelectionSelectsNodes)
{
    Open(true);
    const auto selected = [&] {
        QList<int> out;
        for (int n = 0; n < insp->Nodes().size(); ++n)
            if (insp->Item(n)->isSelected())
                out << insp->Nodes()[n].obj;
        return out;
    };
    Select({});
    EXPECT_EQ(selected(), QList<int>{0});
    EXPECT_EQ(insp->TVH->currentItem(), insp->Item(0));

    const int bar = As<TQXZapoln>(ids.fixed_glass).rskl_elems.front()->id;
    Select({ids.impost, ids.sash_glass, bar, ids.sill});
    EXPECT_EQ(selected(), (QList<int>{ids.impost, bar, ids.sash_glass, ids.sill}));
    // The grid shows the rows of the object selected last: none for a mix.
    EXPECT_EQ(insp->CurrentNode().obj, ids.sill);
    EXPECT_TRUE(insp->Rows().rows.isEmpty());

    // A corner joint selects no node, and its grid stays empty.
    const int corner = As<TQXKontur>(ids.frame).soeds.front()->id;
    Select({corner});
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(insp->Rows().rows.isEmpty());
    EXPECT_FALSE(insp->CurrentNode().valid);

    // Nothing is built before the window was shown.
    ctl.shown = false;
    Select({ids.impost});
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(InspTreeTest, ClickInTheTreeSelectsTheModel)
{
    Open();
    int refreshed = 0;
    insp->refresh_after_select = [&] { ++refreshed; };
    // A frame's node selects all of its bars.
    ClickNodes({ids.frame});
    QList<int> frame_bars(std::begin(ids.frame_bars), std::end(ids.frame_bars));
    frame_bars.append(ids.impost);
    EXPECT_EQ(ctl.Selection(), frame_bars);
    EXPECT_TRUE(Obj(ids.frame)->selected);
    EXPECT_EQ(refreshed, 1);
    // Five frame bars: the rows of several elements.
    EXPECT_EQ(Row(QStringLiteral("Elem_Art")), 0);

    // A coupling is selected only from the tree; a click on it shows its rows.
    TQXIzd &izd = *ctl.FIzd;
    auto coupling = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    coupling->elem1 = &As<TQXElem>(ids.impost);
    coupling->elem2 = &As<TQXElem>(ids.frame_bars[3]);
    const int coupling_id = izd.AddSoed(std::move(coupling))->id;
    insp->RefreshOIZag();
    ClickNodes({coupling_id});
    EXPECT_EQ(ctl.Selection(), QList<int>{coupling_id});
    EXPECT_EQ(insp->Rows().rows.first().caption, msg(MsgId::Joint));

    // Ctrl-clicking the selection away leaves the grid as it was.
    const QStringList before = Dump();
    insp->TVH->clearSelection();
    insp->TVHClick();
    EXPECT_TRUE(ctl.Selection().isEmpty());
    EXPECT_EQ(J(Dump()), J(before));
}

} // namespace
