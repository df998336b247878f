#include "InspFixture.h"

#include "editor/inspector/PropGrid.h"

#include <QTest>

using namespace insptest;

namespace {

class InspApplyTest : public InspTest
{
protected:
    // An edit of the row with this key (or caption in category) as the grid
    // makes it; checks that it cost exactly `calcs` calculations and as many
    // undo snapshots.
    void Edit(int row, const QVariant &value, int calcs = 1)
    {
        ASSERT_GE(row, 0);
        const int before = ctl.undo.Count();
        recalcs = 0;
        insp->EditRow(row, value);
        EXPECT_EQ(recalcs, calcs);
        EXPECT_EQ(ctl.undo.Count(), before + calcs);
    }
    void Edit(const QString &key, const QVariant &value, int calcs = 1) { Edit(Row(key), value, calcs); }
};

TEST_F(InspApplyTest, ProductRows)
{
    Open();
    Select({});
    Edit("sv", 0);
    EXPECT_EQ(ctl.FIzd->vst.id_vst, 0);
    Edit("sm", 0);
    EXPECT_EQ(ctl.FIzd->mont.id_mont, 0);
    EXPECT_EQ(ctl.FIzd->mont.name, u"Без монтажа");
    // A parameter line is replaced where it stands.
    Edit("sp1", QStringLiteral("Правая"));
    EXPECT_EQ(ctl.FIzd->params,
              (QStringList{"Москитная сетка=Да", "Сторона открывания=Правая", "Цвет уплотнителя=Черный"}));
    // The product's colour goes to the bars that had the old one.
    As<TQXElem>(ids.impost).color = GetSprColorById(2);
    Edit("sc", 3);
    EXPECT_EQ(ctl.FIzd->color.id_color, 3);
    EXPECT_EQ(ctl.FIzd->color.name, u"золотой дуб");
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[0]).color.id_color, 3);
    EXPECT_EQ(As<TQXElem>(ids.sash_bars[2]).color.id_color, 3);
    EXPECT_EQ(As<TQXElem>(ids.impost).color.id_color, 2);

    // A row without a key changes nothing, not even the undo stack.
    Edit(Row("Система", "Основные"), QStringLiteral("x"), 0);
    // The snapshots hold the edits: an undo brings the old colour back.
    ctl.Undo();
    EXPECT_EQ(ctl.FIzd->color.id_color, 1);
}

TEST_F(InspApplyTest, AccessoryRows)
{
    Open();
    Select({ids.sill});
    Edit("Aks_Stor", 1);
    EXPECT_FALSE(As<TQXAks>(ids.sill).is_front);
    Edit("Aks_Stor", 0);
    EXPECT_TRUE(As<TQXAks>(ids.sill).is_front);
    Edit("Aks_W_mat_X", 120);
    EXPECT_EQ(As<TQXAks>(ids.sill).w_mat_x, 120);
    EXPECT_EQ(As<TQXAks>(ids.sill).w_mat, 120);
    Edit("Aks_L1", 70);
    EXPECT_EQ(As<TQXAks>(ids.sill).l1, 70);
    EXPECT_DOUBLE_EQ(As<TQXAks>(ids.sill).length, 1420);

    // Several: the width sets w_mat_x alone; both change.
    Select({ids.sill, ids.right_piece});
    const double w_mat = As<TQXAks>(ids.right_piece).w_mat;
    Edit("Aks_W_mat_X", 90);
    EXPECT_EQ(As<TQXAks>(ids.right_piece).w_mat_x, 90);
    EXPECT_EQ(As<TQXAks>(ids.right_piece).w_mat, w_mat);
    Edit("Aks_L2", 5);
    EXPECT_EQ(As<TQXAks>(ids.sill).l2, 5);
    EXPECT_EQ(As<TQXAks>(ids.right_piece).l2, 5);
}

TEST_F(InspApplyTest, FillingLayers)
{
    Open();
    Select({ids.fixed_glass});
    const auto layer = [&](int n) { return As<TQXZapoln>(ids.fixed_glass).layers.at(n); };

    // A laminated glass; its colour is kept when the other glass offers it,
    // else the other glass's first colour is taken.
    Edit("Zapoln_Mat0", 201);
    EXPECT_EQ(layer(0).mat.id_mat, 201);
    EXPECT_EQ(layer(0).color.id_color, 1);
    Edit("Zapoln_Clr0", 3);
    EXPECT_EQ(layer(0).color.id_color, 3);
    Edit("Zapoln_Mat0", 203);
    EXPECT_EQ(layer(0).mat.id_mat, 203);
    EXPECT_EQ(layer(0).color.id_color, 1);
    EXPECT_EQ(RowAt(Row("Zapoln_Clr0")).items, (QList<TCmbItem>{{"белый", 1}}));

    // The spacer becomes glass: the first glass by name, the kept colour,
    // its thickness.
    Edit("Zapoln_Vid1", 1);
    EXPECT_EQ(layer(1).vid, 1);
    EXPECT_EQ(layer(1).mat.id_mat, 201);
    EXPECT_EQ(layer(1).color.id_color, 1);
    EXPECT_EQ(layer(1).mat.l, 4);
    EXPECT_EQ(RowAt(Row("Zapoln_W1")).value.toString(), u"4мм");
    EXPECT_EQ(RowAt(Row("Zapoln_Mat1")).value, 201);

    // Choosing the kind it has changes nothing, yet calculates and pushes.
    const QList<TQXSpr_Zapoln_Cnt> before = As<TQXZapoln>(ids.fixed_glass).layers;
    Edit("Zapoln_Vid1", 1);
    EXPECT_EQ(As<TQXZapoln>(ids.fixed_glass).layers, before);

    // A type's layers replace the filling's; its own type stays.
    const TQXSpr_Zapoln_Zag own = As<TQXZapoln>(ids.fixed_glass).zapoln_zag;
    Edit("Zapoln_sostav", 1);
    const TQXZapoln &z = As<TQXZapoln>(ids.fixed_glass);
    ASSERT_EQ(z.layers.size(), 3);
    EXPECT_EQ(z.layers[0].mat.id_mat, 201);
    EXPECT_EQ(z.layers[1].mat.id_mat, 202);
    EXPECT_EQ(z.layers[1].vid, 2);
    EXPECT_EQ(z.zapoln_zag, own);
}

TEST_F(InspApplyTest, GlazingBarSystemOfAFilling)
{
    Open(true);
    Select({ids.fixed_glass});
    // The system again: its first profile's material and its colour.
    for (const auto &bar : As<TQXZapoln>(ids.fixed_glass).rskl_elems)
        bar->color = GetSprColorById(3);
    Edit("Zapoln_Rskl", 2);
    for (const auto &bar : As<TQXZapoln>(ids.fixed_glass).rskl_elems) {
        EXPECT_EQ(bar->mat.id_mat, 101);
        EXPECT_EQ(bar->color.id_color, 1);
    }
    // No system: no glazing bars.
    Edit("Zapoln_Rskl", 0);
    const TQXZapoln &z = As<TQXZapoln>(ids.fixed_glass);
    EXPECT_EQ(z.rskl_sys.id_sys, 0);
    EXPECT_FALSE(z.has_rskl);
    EXPECT_TRUE(z.rskl_elems.empty());
    EXPECT_TRUE(z.rskl_soeds.empty());
    insp->RefreshOIZag();
    EXPECT_EQ(Row("Zapoln_Rskl"), -1);
}

TEST_F(InspApplyTest, ElementRows)
{
    Open();
    Select({ids.frame_bars[3]});
    const QString element = msg(MsgId::ElementCaption);
    const QString arch = msg(MsgId::InspArch);
    Edit(Row("Цвет", element), 2);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[3]).color.id_color, 2);
    EXPECT_EQ(insp->Rows().Text(Row("Цвет", element)), u"коричневый");

    // An arc outwards, then the rows shown again from the model.
    Edit(Row("Высота дуги", arch), 100);
    const TQXElem &e = As<TQXElem>(ids.frame_bars[3]);
    EXPECT_DOUBLE_EQ(e.h, 100);
    EXPECT_FALSE(RowAt(Row("Больше 180 градусов", arch)).read_only);
    EXPECT_EQ(RowAt(Row("Радиус", arch)).value.toDouble(), RoundTenth(e.r));
    EXPECT_NEAR(e.r, (700.0 * 700 + 100 * 100) / 200, 0.01);
    // Counter-clockwise turns it round; its box follows the model.
    Edit(Row("Против часовой стрелки", arch), true);
    EXPECT_DOUBLE_EQ(As<TQXElem>(ids.frame_bars[3]).h, -100);
    Edit(Row("Против часовой стрелки", arch), false);
    EXPECT_DOUBLE_EQ(As<TQXElem>(ids.frame_bars[3]).h, 100);
    // The long arc of its radius, then the short one again.
    const double r = As<TQXElem>(ids.frame_bars[3]).r;
    Edit(Row("Больше 180 градусов", arch), true);
    EXPECT_NEAR(As<TQXElem>(ids.frame_bars[3]).h, 2 * r - 100, 0.01);
    Edit(Row("Больше 180 градусов", arch), false);
    EXPECT_NEAR(As<TQXElem>(ids.frame_bars[3]).h, 100, 0.01);

    // A radius shorter than half the chord is ignored, without a calculation.
    Edit(Row("Радиус", arch), 600.0, 0);
    EXPECT_NEAR(As<TQXElem>(ids.frame_bars[3]).h, 100, 0.01);
    // A radius that fits: the short arc.
    Edit(Row("Радиус", arch), 1250.0);
    EXPECT_NEAR(As<TQXElem>(ids.frame_bars[3]).h, 1250 - std::sqrt(1250.0 * 1250 - 700 * 700), 0.01);

    // Straight again: the boxes are read-only.
    Edit(Row("Высота дуги", arch), 0);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[3]).h, 0);
    EXPECT_TRUE(RowAt(Row("Больше 180 градусов", arch)).read_only);
    EXPECT_TRUE(RowAt(Row("Против часовой стрелки", arch)).read_only);

    // Another profile: the variants follow the material.
    Edit(Row("Артикул", element), 103);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[3]).mat->id_mat, 103);
    EXPECT_EQ(RowAt(Row("Вариант", element)).items, (QList<TCmbItem>{{"Импост", 3}}));
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[3]).sys_profil->ID_SYS_STR, 3);
}

TEST_F(InspApplyTest, BarChangeThatBreaksTheGeometryIsTakenBack)
{
    Open();
    Select({ids.frame_bars[3]});
    const QString arch = msg(MsgId::InspArch);
    const QByteArray top = ctl.undo.At(ctl.undo.Top());
    const int depth = ctl.undo.Count();
    MsgRecorder boxes;
    // Bent inwards past the impost.
    insp->EditRow(Row("Высота дуги", arch), -700);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::OperationImpossible)});
    EXPECT_EQ(ctl.undo.Count(), depth);
    EXPECT_EQ(ctl.undo.At(ctl.undo.Top()), top);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[3]).h, 0);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
}

TEST_F(InspApplyTest, GlazingBarRows)
{
    Open(true);
    const int bar = As<TQXZapoln>(ids.fixed_glass).rskl_elems.front()->id;
    Select({bar});
    Edit("Rskl_color", 3);
    EXPECT_EQ(As<TQXRsklElem>(bar).color.id_color, 3);
    EXPECT_EQ(RowAt(Row("Rskl_color")).value, 3);
    const double chord = std::hypot(As<TQXRsklElem>(bar).s2->x - As<TQXRsklElem>(bar).s1->x,
                                    As<TQXRsklElem>(bar).s2->y - As<TQXRsklElem>(bar).s1->y);
    // A radius too short for the chord: nothing.
    Edit("Rskl_R", chord / 2 - 1, 0);
    EXPECT_EQ(As<TQXRsklElem>(bar).Rskl_h, 0);
    Edit("Rskl_H", 20);
    EXPECT_EQ(As<TQXRsklElem>(bar).Rskl_h, 20);
    EXPECT_FALSE(RowAt(Row("Больше 180 градусов", msg(MsgId::InspArch))).read_only);
    EXPECT_EQ(RowAt(Row("Rskl_H")).value, 20);
    Edit("Rskl_H", 0);
    EXPECT_TRUE(RowAt(Row("Против часовой стрелки", msg(MsgId::InspArch))).read_only);

    // Several: the colour of all, and only by the capital key.
    const int other = As<TQXZapoln>(ids.fixed_glass).rskl_elems.back()->id;
    Select({bar, other});
    Edit("Rskl_Color", 2);
    EXPECT_EQ(As<TQXRsklElem>(bar).color.id_color, 2);
    EXPECT_EQ(As<TQXRsklElem>(other).color.id_color, 2);
}

TEST_F(InspApplyTest, SeveralElementsAndTheirSash)
{
    Open();
    Select({ids.frame_bars[0], ids.frame_bars[2]});
    Edit("Elem_Color", 4);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[0]).color.id_color, 4);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[2]).color.id_color, 4);
    EXPECT_EQ(As<TQXElem>(ids.frame_bars[1]).color.id_color, 1);

    // Bars of a sash: not applied, yet one calculation and one snapshot.
    Select({ids.sash_bars[0], ids.sash_bars[1]});
    TInspRows rows;
    AddElemsRows(*ctl.FIzd, {ids.frame_bars[0], ids.frame_bars[1]}, rows);
    rows.rows[rows.Find("Elem_Art")].value = 103;
    TInspEdit edit(ctl);
    const int depth = ctl.undo.Count();
    recalcs = 0;
    edit.Edited(rows, rows.Find("Elem_Art"), insp->CurrentNode());
    EXPECT_EQ(As<TQXElem>(ids.sash_bars[0]).mat->id_mat, 102);
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
}

TEST_F(InspApplyTest, SashFittingsParameter)
{
    Open();
    ClickNodes({ids.sash});
    const int row = Row("Цвет уплотнителя", "Параметры");
    Edit(row, 22);
    const TQXKontur &k = As<TQXKontur>(ids.sash);
    EXPECT_EQ(k.stv_params.last(), u"Цвет уплотнителя=Серый");
    EXPECT_EQ(k.stv_params.filter(QStringLiteral("Цвет уплотнителя")).size(), 1);
    EXPECT_EQ(RowAt(row).key, u"Серый");
}

// The grid's own path: a choice in the model reaches the product after the
// editor has closed.
TEST_F(InspApplyTest, ChoiceInTheGridAppliesOnce)
{
    Open();
    Select({ids.sill});
    TPropGridModel &model = *insp->GrdProp->Model();
    const QModelIndex index = model.IndexOf(Row("Aks_Stor"), 1);
    ASSERT_TRUE(index.isValid());
    EXPECT_TRUE(model.flags(index) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.IndexOf(Row("Aks_Kol"), 1)) & Qt::ItemIsEditable);
    const int depth = ctl.undo.Count();
    recalcs = 0;
    ASSERT_TRUE(model.setData(index, 1, Qt::EditRole));
    EXPECT_TRUE(As<TQXAks>(ids.sill).is_front);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recalcs > 0; }, 5000));
    EXPECT_FALSE(As<TQXAks>(ids.sill).is_front);
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), u"Снаружи");

    // An edit raised for rows since rebuilt is dropped.
    ASSERT_TRUE(model.setData(index, 0, Qt::EditRole));
    Select({ids.right_piece});
    QTest::qWait(0);
    EXPECT_FALSE(As<TQXAks>(ids.sill).is_front);
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
}

} // namespace
