#include "PropDialogsFixture.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace propdlg;

namespace {

using ZapolnDialogTest = PropDialogsTest;

QStringList Rows(const QList<TZapolnRow> &rows)
{
    QStringList out;
    for (const TZapolnRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(r.id_str)
                   .arg(r.mat_art, r.mat_name, r.color_name)
                   .arg(r.vid)
                   .arg(r.w)
                   .arg(r.id_mat);
    return out;
}

TEST_F(ZapolnDialogTest, ShowsTheFixtureWindowsGlassUnit)
{
    TPropZapolnEdit e(ctl);
    ASSERT_TRUE(e.OpenSingle(fixed_glass));
    // Both cached types are 24 mm thick, which the system's glazing takes;
    // none is chosen.
    EXPECT_EQ(Texts(e.types), QStringList({"4-16-4=1", "4-16-4 белый=2"}));
    EXPECT_EQ(e.type_index, -1);
    EXPECT_EQ(e.area, "0.756");
    EXPECT_EQ(e.gab, "578 x 1,308");
    EXPECT_EQ(Rows(e.rows), QStringList({"0 G4W Стекло 4М1 белое белый 1 4 203", "1 D16 Рамка 16 белый 2 16 202",
                                         "2 G4W Стекло 4М1 белое белый 1 4 203"}));
    EXPECT_EQ(e.Thickness(), 24);
}

// In the Russian interface the area reads with its decimal comma, as the
// size beside it and every other figure of the windows.
TEST_F(ZapolnDialogTest, TheAreaReadsAsTheOtherFiguresOfTheInterface)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    TPropZapolnEdit e(ctl);
    ASSERT_TRUE(e.OpenSingle(fixed_glass));
    EXPECT_EQ(e.area, u"0,756");
    EXPECT_EQ(e.gab, u"578 x 1\u00a0308");
}

TEST_F(ZapolnDialogTest, LayerListEdits)
{
    TPropZapolnEdit e(ctl);
    ASSERT_TRUE(e.OpenSingle(fixed_glass));
    // A typical filling replaces every row, with the type's line ids (its
    // colourless layers name the colour 0 as the books do).
    e.ChooseType(0);
    EXPECT_EQ(Rows(e.rows), QStringList({"1 G4 Стекло 4М1 не определен 1 4 201", "2 D16 Рамка 16 не определен 2 16 202",
                                         "3 G4 Стекло 4М1 не определен 1 4 201"}));
    // The first row does not move up, the last not down.
    e.current = 0;
    e.MoveUp();
    e.current = 2;
    e.MoveDown();
    EXPECT_EQ(e.rows.first().id_str, 1);
    EXPECT_EQ(e.rows.last().id_str, 3);
    EXPECT_EQ(e.current, 2);
    e.current = 1;
    e.MoveUp();
    EXPECT_EQ(e.rows.first().vid, 2);
    EXPECT_EQ(e.current, 0);
    // Deleting a row: the list is no typical filling any more.
    EXPECT_EQ(e.type_index, 0);
    e.DeleteLayer();
    EXPECT_EQ(e.type_index, -1);
    EXPECT_EQ(e.rows.size(), 2);
    e.AddLayer(2, 202, 1);
    e.current = 0;
    e.ModifyLayer(1, 203, 1);
    EXPECT_EQ(Rows(e.rows), QStringList({"1 G4W Стекло 4М1 белое белый 1 4 203", "3 G4 Стекло 4М1 не определен 1 4 201",
                                         "0 D16 Рамка 16 белый 2 16 202"}));
    EXPECT_EQ(e.Thickness(), 24);
    // Nothing to change, delete or move in an empty list.
    e.rows.clear();
    e.current = -1;
    e.DeleteLayer();
    e.MoveUp();
    e.MoveDown();
    e.ModifyLayer(1, 203, 1);
    EXPECT_TRUE(e.rows.isEmpty());
}

TEST_F(ZapolnDialogTest, LayerDialogOffersTheKindsMaterials)
{
    TElemZapolnEdit l;
    l.Open(1, 203, 1);
    EXPECT_EQ(Texts(l.vids), QStringList({"Газозаполнение=0", "Стекло=1", "Рамка=2", "Пленка=3"}));
    EXPECT_EQ(Texts(l.mats), QStringList({"Стекло 4М1=201", "Стекло 4М1 белое=203"}));
    EXPECT_EQ(l.mat_index, 1);
    EXPECT_EQ(Texts(l.colors), QStringList{"белый=1"});
    EXPECT_EQ(l.color_index, 0);
    EXPECT_EQ(l.CheckOk(), QString());
    // Another kind: its materials, the first one taken.
    l.ChangeVid(2);
    EXPECT_EQ(Texts(l.mats), QStringList{"Рамка 16=202"});
    EXPECT_EQ(l.MatId(), 202);
    // A film: no material of that kind, and OK is refused.
    l.Open(3, 0, 0);
    EXPECT_TRUE(l.mats.items.isEmpty());
    EXPECT_EQ(l.CheckOk(), "Выберите материал");
    l.Open(1, 203, 0);
    l.color_index = -1;
    EXPECT_EQ(l.CheckOk(), "Выберите цвет!");
}

TEST_F(ZapolnDialogTest, OkGivesTheLayersWithOneSnapshotCancelNothing)
{
    const int snapshots = ctl.undo.Count();
    const QList<TQXSpr_Zapoln_Cnt> before = As<TQXZapoln>(fixed_glass)->layers;
    // Cancel after editing the list: nothing changes.
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmEPropZapoln &>(d);
        f.ADel->trigger();
        f.AMoveDown->trigger();
        return 2;
    };
    dialogs.EditZapolnProperties(ctl, fixed_glass);
    EXPECT_EQ(As<TQXZapoln>(fixed_glass)->layers, before);
    EXPECT_EQ(ctl.undo.Count(), snapshots);

    // A glass layer changed through the layer dialog, the frame moved up.
    answer = [&](QDialog &d) {
        if (auto *layer = qobject_cast<TFrmEElemZapoln *>(&d)) {
            // Shown: until then its change handlers stay quiet.
            layer->show();
            layer->cmbMat->setCurrentIndex(layer->cmbMat->findData(201));
            layer->done(1);
            return layer->result();
        }
        auto &f = dynamic_cast<TFrmEPropZapoln &>(d);
        f.cxGrid1->setCurrentIndex(f.dxMemData1->index(2, 0));
        f.AMod->trigger();
        f.cxGrid1->setCurrentIndex(f.dxMemData1->index(1, 0));
        f.AMoveUp->trigger();
        f.done(1);
        return f.result();
    };
    dialogs.EditZapolnProperties(ctl, fixed_glass);
    EXPECT_EQ(opened, QStringList({"FrmEPropZapoln", "FrmEPropZapoln", "FrmEElemZapoln"}));
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    const QList<TQXSpr_Zapoln_Cnt> &layers = As<TQXZapoln>(fixed_glass)->layers;
    ASSERT_EQ(layers.size(), 3);
    QStringList got;
    for (const TQXSpr_Zapoln_Cnt &l : layers)
        got << QStringLiteral("%1 %2 %3 %4").arg(l.id_str).arg(l.vid).arg(l.mat.id_mat).arg(l.color.id_color);
    EXPECT_EQ(got, QStringList({"0 2 202 1", "1 1 203 1", "2 1 201 1"}));
    // The other filling keeps its layers.
    EXPECT_EQ(As<TQXZapoln>(sash_glass)->layers.size(), 3);
}

TEST_F(ZapolnDialogTest, GroupGivesTheFirstFillingsLayersToAll)
{
    As<TQXZapoln>(sash_glass)->layers.removeLast();
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmEPropZapoln &>(d);
        EXPECT_TRUE(f.LGab->isHidden());
        f.done(1);
        return f.result();
    };
    Select({fixed_glass, sash_glass});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    EXPECT_EQ(As<TQXZapoln>(sash_glass)->layers, As<TQXZapoln>(fixed_glass)->layers);
    EXPECT_EQ(As<TQXZapoln>(sash_glass)->layers.size(), 3);
}

TEST_F(ZapolnDialogTest, GlazingBarsNeedASpacerFrameThickEnough)
{
    TQXZapoln *z = As<TQXZapoln>(sash_glass);
    z->has_rskl = true;
    z->rskl_sys.rskl_min_w = 18;
    TPropZapolnEdit e(ctl);
    ASSERT_TRUE(e.OpenSingle(sash_glass));
    EXPECT_EQ(e.CheckOk(), "Необходима толщина рамки не менее 18 мм");
    z->rskl_sys.rskl_min_w = 16;
    EXPECT_EQ(e.CheckOk(), QString());
    // No spacer frame at all.
    e.current = 1;
    e.DeleteLayer();
    EXPECT_EQ(e.CheckOk(), "Необходима толщина рамки не менее 16 мм");

    // In a group each filling with glazing bars is checked against the
    // layers it would get.
    Select({fixed_glass, sash_glass});
    ASSERT_TRUE(e.OpenGroup());
    e.current = 1;
    e.DeleteLayer();
    EXPECT_EQ(e.CheckOk(), "Необходима толщина рамки не менее 16 мм");

    // The window stays open with the message.
    TPropZapolnEdit single(ctl);
    ASSERT_TRUE(single.OpenSingle(sash_glass));
    z->rskl_sys.rskl_min_w = 20;
    TFrmEPropZapoln dialog(single);
    MsgRecorder boxes;
    dialog.done(1);
    EXPECT_EQ(boxes.texts(), QStringList{"Необходима толщина рамки не менее 20 мм"});
    EXPECT_EQ(dialog.result(), 0);
}

// Pictures of the element and filling dialogs of the fixture window, to be
// looked at.
TEST_F(ZapolnDialogTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    TPropZapolnEdit z(ctl);
    ASSERT_TRUE(z.OpenSingle(fixed_glass));
    TFrmEPropZapoln zapoln(z);
    zapoln.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&zapoln));
    EXPECT_TRUE(zapoln.grab().toImage().save(QDir(dir).filePath(QStringLiteral("dialog-zapoln.png"))));
    zapoln.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(zapoln.grab().toImage().save(QDir(dir).filePath(QStringLiteral("dialog-zapoln-spec.png"))));

    TElemArcEdit e(ctl);
    ASSERT_TRUE(e.OpenElem(frame[2]));
    TFrmElemArc elem(e);
    elem.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elem));
    EXPECT_TRUE(elem.grab().toImage().save(QDir(dir).filePath(QStringLiteral("dialog-elem.png"))));
    elem.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(elem.grab().toImage().save(QDir(dir).filePath(QStringLiteral("dialog-elem-spec.png"))));

    TElemZapolnEdit l;
    l.Open(1, 203, 1);
    TFrmEElemZapoln layer(l);
    layer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer));
    EXPECT_TRUE(layer.grab().toImage().save(QDir(dir).filePath(QStringLiteral("dialog-zapoln-layer.png"))));
}

} // namespace
