/*
 * Checks which rows the inspector's property grid builds for what is chosen in a product: nothing,
 * a bar, a glazing bar, a filling, an accessory, several objects or a sash's node. A test opens
 * its own copy of the fixture window, chooses objects through Select or ClickNodes and compares
 * the rows, dumped as text, with the expected list. Choice lists, editors and value types are
 * missing from that dump, so they are read from single rows. After a direct change to the product
 * the tests refresh or choose again, since the grid does not hear of it. The arc test fills a row
 * list straight from the model instead.
 */
#include "InspFixture.h"

using namespace insptest;

namespace {

using InspRowsTest = InspTest;

// Keeps the names in list order and drops the values, so a check through it covers wording and
// order but not ids. Where ids matter the tests compare whole TCmbItem lists.
QStringList Descriptions(const QList<TCmbItem> &items)
{
    QStringList out;
    for (const TCmbItem &item : items)
        out << item.description;
    return out;
}

TEST_F(InspRowsTest, ProductRows)
{
    Open();
    Select({});
    // A parameter's key is "sp" and the index of its line in the product's params, so the third
    // line is sp2. The system row has no key and can only be found by its caption.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Основные]",
                          "Система||Система 60|-",
                          "Цвет|sc|белый|",
                          "Вставка|sv|Подставочный профиль в цвет|",
                          "Монтаж|sm|Монтаж стандарт|",
                          "[Параметры]",
                          "Москитная сетка|sp0|Да|",
                          "Сторона открывания|sp1||",
                          "Цвет уплотнителя|sp2|Черный|",
                      }));
    EXPECT_TRUE(insp->Rows().data_editing);
    // The colours of the system's colour group, read from the database by name.
    EXPECT_EQ(RowAt(Row("sc")).items,
              (QList<TCmbItem>{{"белый", 1}, {"белый/золотой дуб", 4}, {"золотой дуб", 3}, {"коричневый", 2}}));
    // The order is checked along with the ids: 0 comes first, then 2, 1, 3, which follows neither
    // the ids nor the names. Sorting this list as the colours are sorted would fail here.
    EXPECT_EQ(RowAt(Row("sv")).items, (QList<TCmbItem>{{"Без вставки", 0},
                                                        {"Расширитель 20", 2},
                                                        {"Подставочный профиль", 1},
                                                        {"Подставочный профиль в цвет", 3}}));
    EXPECT_EQ(RowAt(Row("sm")).items,
              (QList<TCmbItem>{{"Без монтажа", 0}, {"Монтаж на пену", 1}, {"Монтаж стандарт", 2}}));
    // A product parameter offers bare texts. The sash's parameter of the same name offers items
    // with ids, as SashFittingsRows shows, so the two kinds of row are checked through different
    // fields.
    EXPECT_EQ(RowAt(Row("sp1")).texts, (QStringList{"Левая", "Правая"}));
    EXPECT_EQ(RowAt(Row("sp1")).editor, TInspEditor::FixedCombo);
    EXPECT_TRUE(insp->grd2Model->rowCount() == 0);

    // A line whose name is blank gets no row but counts; a name the cache
    // does not know gets no values; a name keeps its blanks.
    ctl.FIzd->params = {"Москитная сетка=Нет", " =x", " Свой =1"};
    insp->RefreshOIZag();
    // mid(5) skips the [Основные] header and its four rows. The third line keeps index 2, hence
    // sp2 directly after sp0: renumbering the rows without gaps would tie a key to the wrong line.
    EXPECT_EQ(J(Dump().mid(5)), J(QStringList{"[Параметры]", "Москитная сетка|sp0|Нет|", " Свой |sp2|1|"}));
    EXPECT_TRUE(RowAt(Row("sp2")).texts.isEmpty());
}

TEST_F(InspRowsTest, ElementRows)
{
    Open();
    Select({ids.impost});
    // These rows carry no keys, so they are looked up by caption together with category; "X" alone
    // would fit both joints. The blank after "1,280" is where a unit would stand, and it belongs
    // to the expected text. Thousands are grouped in the length but not in the coordinates.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Элемент]",
                          "Артикул||(I60) Импост 60|",
                          "Цвет||белый|",
                          "Вариант||Импост|",
                          "Номер стороны||0|R",
                          "Угол наклона||90|R",
                          "Длина после распила||1,280 |R",
                          "[Арка]",
                          "Высота дуги||0|",
                          "Радиус||0|",
                          "Больше 180 градусов||0|R",
                          "Против часовой стрелки||0|R",
                          "[Соединение 1]",
                          "X||650|R",
                          "Y||0|R",
                          "Угол||90|R",
                          "Размер||-60|R",
                          "[Соединение 2]",
                          "X||650|R",
                          "Y||1400|R",
                          "Угол||90|R",
                          "Размер||-60|R",
                      }));
    EXPECT_EQ(J(Descriptions(RowAt(Row("Артикул", "Элемент")).items)),
              J(QStringList{"(S60) Створка 60", "(R60) Рама 60", "(I60) Импост 60"}));
    EXPECT_EQ(RowAt(Row("Вариант", "Элемент")).items, (QList<TCmbItem>{{"Импост", 3}}));
    // Both X rows show 650, so the dump cannot tell their types apart. The second joint's is a
    // Double and the first one's an Integer, which is why the types are compared by themselves.
    EXPECT_EQ(RowAt(Row("X", "Соединение 2")).value_type, u"Double");
    EXPECT_EQ(RowAt(Row("X", "Соединение 1")).value_type, u"Integer");
    // Its specification rows in the details grid.
    EXPECT_EQ(insp->grd2Model->rowCount(), int(Obj(ids.impost)->spec_detals.size()));
    // Without this the comparison above would also hold for an impost without specification rows
    // and an empty grid.
    EXPECT_GT(insp->grd2Model->rowCount(), 0);

    // A frame bar's length with its unit; a sash bar has no arc rows.
    Select({ids.frame_bars[3]});
    EXPECT_EQ(insp->Rows().Text(Row("Длина после распила", "Элемент")), u"1,400 шт");
    Select({ids.sash_bars[0]});
    // FindCaption answers -1 for a row that is not there. The last row being a joint's size shows
    // that only the arc part is left out and the joint rows still close the list.
    EXPECT_EQ(Row("Высота дуги", "Арка"), -1);
    EXPECT_EQ(insp->Rows().rows.last().caption, u"Размер");
}

// The arc rows by arc height and radius.
TEST_F(InspRowsTest, ArcRowsFollowHeightAndRadius)
{
    Open();
    // The radius is shown with at most one decimal: 812.46 reads 812.5 and 812.45 reads 812.4. An
    // arc is over 180 degrees when its height without the sign exceeds the radius, so 300 against
    // 250 gives 1 and 100 against 812.46 gives 0. A negative height means counter-clockwise. With
    // height 0 the bar is straight and neither check box can be changed.
    struct Case
    {
        double h, r;
        QString radius, big, ccw;
        bool editable;
    } cases[] = {
        {0, 0, "0", "0", "0", false},
        {300, 250, "250", "1", "0", true},
        {-300, 250, "250", "1", "1", true},
        {100, 812.46, "812.5", "0", "0", true},
        {-100, 812.45, "812.4", "0", "1", true},
    };
    auto &e = As<TQXElem>(ids.frame_bars[1]);
    for (const Case &c : cases) {
        e.h = c.h;
        e.r = c.r;
        TInspRows rows;
        // Height and radius are set on the one bar and the rows built directly from it, so no
        // selection, refresh or recalculation can alter the figures between cases.
        AddElemRows(*ctl.FIzd, e.id, rows);
        const int big = rows.FindCaption("Больше 180 градусов", "Арка");
        const int ccw = rows.FindCaption("Против часовой стрелки", "Арка");
        EXPECT_EQ(rows.rows[rows.FindCaption("Радиус", "Арка")].value.toString(), c.radius) << c.h;
        EXPECT_EQ(QString::number(rows.rows[big].value.toBool()), c.big) << c.h;
        EXPECT_EQ(QString::number(rows.rows[ccw].value.toBool()), c.ccw) << c.h;
        // One flag is read from each row: the first must be editable exactly when the bar has an
        // arc, the second read-only exactly when it has none.
        EXPECT_EQ(rows.rows[big].editable, c.editable) << c.h;
        EXPECT_EQ(rows.rows[ccw].read_only, !c.editable) << c.h;
    }
}

TEST_F(InspRowsTest, GlazingBarRows)
{
    Open(true);
    const TQXZapoln &z = As<TQXZapoln>(ids.fixed_glass);
    const TQXRsklElem &bar = *z.rskl_elems.front();
    Select({bar.id});
    // The bar runs from (965, 46) to (965, 700), hence the angle of 90. Its joint kind can be
    // edited at the second end, where it is 1, but not at the first, where it is 0.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Элемент раскладки]",
                          "Цвет|Rskl_color|белый|",
                          "Угол наклона|Rskl_AlpGor|90|R",
                          "[Арка]",
                          "Высота дуги|Rskl_H|0|",
                          "Радиус|Rskl_R|0|",
                          "Больше 180 градусов||0|R",
                          "Против часовой стрелки||0|R",
                          "[Соединение 1]",
                          "X|Rskl_Soed1_X|965|R",
                          "Y|Rskl_Soed1_Y|46|R",
                          "Размер|Rskl_Soed1_Razmer|0|R",
                          "Вид соединения|Rskl_Soed1_TipSoed|0|R",
                          "[Соединение 2]",
                          "X|Rskl_Soed2_X|965|R",
                          "Y|Rskl_Soed2_Y|700|R",
                          "Размер|Rskl_Soed2_Razmer|1|R",
                          "Вид соединения|Rskl_Soed2_TipSoed|1|",
                      }));
    EXPECT_EQ(insp->grd2Model->rowCount(), int(bar.spec_detals.size()));

    // Several glazing bars: one colour row of every colour of their materials.
    Select({bar.id, z.rskl_elems.back()->id});
    // The key is spelt Rskl_Color here but Rskl_color for a single bar, so code that handles edits
    // by key meets both spellings.
    EXPECT_EQ(J(Dump()), J(QStringList{"^Цвет|Rskl_Color|белый|"}));
    EXPECT_EQ(J(Descriptions(RowAt(0).items)),
              J(QStringList{"белый", "белый/золотой дуб", "золотой дуб", "коричневый"}));
    As<TQXRsklElem>(z.rskl_elems.back()->id).color = GetSprColorById(3);
    insp->RefreshOIZag();
    EXPECT_TRUE(RowAt(0).value.isNull());
}

TEST_F(InspRowsTest, FillingRows)
{
    // The grid uses glazing-bar system 2, whose least spacer Books sets to 16. The unit's spacer
    // is also 16 mm, so the system is offered only as long as the comparison includes equality.
    Open(true);
    Select({ids.fixed_glass});
    // Each layer has its own category, and its keys end in the layer's index from the outside in:
    // 0 and 2 are the panes, 1 is the spacer. Two categories share the caption [G4W/белый], so the
    // layer rows are told apart by key.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Заполнение]",
                          "Формула|Zapoln_formula|4М1Wx16Wx4М1W|-",
                          "Площадь|Zapoln_SQR|0.8|-",
                          "Периметр|Zapoln_Perimetr|3.8|-",
                          "^Состав|Zapoln_sostav||",
                          "Раскладка|Zapoln_Rskl|Раскладка 18|",
                          "[G4W/белый]",
                          "Вид|Zapoln_Vid0|Стекло|",
                          "Материал|Zapoln_Mat0|Стекло 4М1 белое|",
                          "Цвет|Zapoln_Clr0|белый|",
                          "Толщина|Zapoln_W0|4мм|R",
                          "[D16/белый]",
                          "Вид|Zapoln_Vid1|Рамка|",
                          "Материал|Zapoln_Mat1|Рамка 16|",
                          "Цвет|Zapoln_Clr1|белый|",
                          "Толщина|Zapoln_W1|16мм|R",
                          "[G4W/белый]",
                          "Вид|Zapoln_Vid2|Стекло|",
                          "Материал|Zapoln_Mat2|Стекло 4М1 белое|",
                          "Цвет|Zapoln_Clr2|белый|",
                          "Толщина|Zapoln_W2|4мм|R",
                      }));
    // Entry 0 is the filling's own formula and the others are the system's types. Состав lists the
    // types alone, and its value is null rather than 0 while none is picked.
    EXPECT_EQ(RowAt(Row("Zapoln_formula")).items,
              (QList<TCmbItem>{{"4М1Wx16Wx4М1W", 0}, {"4-16-4", 1}, {"4-16-4 белый", 2}}));
    EXPECT_TRUE(RowAt(Row("Zapoln_formula")).editor_read_only);
    EXPECT_EQ(RowAt(Row("Zapoln_sostav")).items, (QList<TCmbItem>{{"4-16-4", 1}, {"4-16-4 белый", 2}}));
    EXPECT_TRUE(RowAt(Row("Zapoln_sostav")).value.isNull());
    // Systems whose least spacer the 16 mm frame reaches.
    EXPECT_EQ(RowAt(Row("Zapoln_Rskl")).items, (QList<TCmbItem>{{"Без раскладки", 0}, {"Раскладка 18", 2}}));
    // Glass materials of the filling elements, by name.
    EXPECT_EQ(J(Descriptions(RowAt(Row("Zapoln_Mat0")).items)), J(QStringList{"Стекло 4М1", "Стекло 4М1 белое"}));
    EXPECT_EQ(J(Descriptions(RowAt(Row("Zapoln_Vid0")).items)),
              J(QStringList{"Газозаполнение", "Стекло", "Рамка", "Пленка"}));

    // A system without filling settings offers no types; the formula stays.
    ctl.FIzd->sys.rsh_zapoln.clear();
    insp->RefreshOIZag();
    // Entry 0 survives because it comes from the filling and not from the system's settings.
    EXPECT_EQ(RowAt(Row("Zapoln_formula")).items, (QList<TCmbItem>{{"4М1Wx16Wx4М1W", 0}}));
    EXPECT_TRUE(RowAt(Row("Zapoln_sostav")).items.isEmpty());
}

TEST_F(InspRowsTest, SeveralFillings)
{
    Open(true);
    // A joint in the selection does not count.
    const int corner = As<TQXKontur>(ids.frame).soeds.front()->id;
    Select({ids.fixed_glass, ids.sash_glass, corner});
    // Areas are held in square millimetres, so the sum is divided by 1e6 to give square metres.
    // The perimeter is summed as well: 3.8 for the fixed glass alone becomes 7 for both.
    const QString area = FormatGrouped1((As<TQXZapoln>(ids.fixed_glass).area + As<TQXZapoln>(ids.sash_glass).area) / 1e6);
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Заполнения]",
                          "Формула|Zapoln_formula|4М1Wx16Wx4М1W|-",
                          "Площадь|Zapoln_SQR|" + area + "|-",
                          "Периметр|Zapoln_Perimetr|7|-",
                          "^Состав|Zapoln_sostav||",
                      }));
    EXPECT_EQ(insp->grd2Model->rowCount(), 0);
    // Different formulas: no formula; both with a layout: the common system.
    As<TQXZapoln>(ids.sash_glass).formula = "x";
    // Until now only the fixed glass had a layout, and the list above has no Zapoln_Rskl row. The
    // row appears once both fillings have one.
    As<TQXZapoln>(ids.sash_glass).has_rskl = true;
    insp->RefreshOIZag();
    EXPECT_TRUE(RowAt(Row("Zapoln_formula")).items.isEmpty());
    EXPECT_TRUE(RowAt(Row("Zapoln_formula")).value.isNull());
    EXPECT_EQ(RowAt(Row("Zapoln_Rskl")).value, 0);
}

TEST_F(InspRowsTest, AccessoryRows)
{
    Open();
    Select({ids.sill});
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Аксессуар]",
                          "Набор|Aks_Nabor|Подоконник 200|",
                          "Цвет|Aks_color|белый|",
                          "Ширина|Aks_W_mat_X|0|",
                          "Размер слева|Aks_L1|50|",
                          "Размер справа|Aks_L2|50|",
                          "Количество|Aks_Kol|1|R",
                          "Сторона|Aks_Stor|Внутри|",
                          "Угол|Aks_AlpGor|0|R",
                      }));
    Select({ids.right_piece});
    EXPECT_EQ(insp->Rows().Text(Row("Aks_AlpGor")), u"180");
    EXPECT_EQ(insp->Rows().Text(Row("Aks_Stor")), u"Снаружи");

    // Two that differ in side and l1 but not in l2: no value where they
    // differ, the count, no angle; the left size is l1 as for one.
    As<TQXAks>(ids.right_piece).l2 = 50;
    Select({ids.sill, ids.right_piece});
    // The quantity is the number of chosen accessories here. Equal values stay visible, differing
    // ones are blank but keep their row, and only the angle's row goes.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Аксессуар]",
                          "Набор|Aks_Nabor|Подоконник 200|",
                          "Цвет|Aks_color|белый|",
                          "Ширина|Aks_W_mat_X|0|",
                          "Размер слева|Aks_L1||",
                          "Размер справа|Aks_L2|50|",
                          "Количество|Aks_Kol|2|R",
                          "Сторона|Aks_Stor||",
                      }));
}

TEST_F(InspRowsTest, SeveralElementsAndMixedSelections)
{
    Open();
    // Two frame bars of one material: article, colour and variant.
    Select({ids.frame_bars[0], ids.frame_bars[1]});
    // The caret marks rows without a category, so positions count from the first row: article 0,
    // colour 1, variant 2.
    EXPECT_EQ(J(Dump()), J(QStringList{"^Артикул|Elem_Art|(R60) Рама 60|", "^Цвет|Elem_Color|белый|",
                                   "^Вариант|Elem_Var|Рама|"}));
    EXPECT_EQ(J(Descriptions(RowAt(1).items)), J(QStringList{"белый", "белый/золотой дуб", "золотой дуб", "коричневый"}));
    // With the impost: no common article, no variant.
    Select({ids.frame_bars[0], ids.impost});
    // A differing article keeps its row with a blank value, while the variant's row disappears
    // altogether.
    EXPECT_EQ(J(Dump()), J(QStringList{"^Артикул|Elem_Art||", "^Цвет|Elem_Color|белый|"}));
    // Two bars and a filling: nothing.
    Select({ids.frame_bars[0], ids.impost, ids.fixed_glass});
    EXPECT_TRUE(Dump().isEmpty());
    // Bars of a sash: no bar rows.
    Select({ids.sash_bars[0], ids.sash_bars[1]});
    EXPECT_TRUE(Dump().isEmpty());
}

TEST_F(InspRowsTest, SashFittingsRows)
{
    Open();
    // The sash's node selects its bars, which show no rows: its fittings do.
    ClickNodes({ids.sash});
    // The key column of a sash parameter holds the text of its current value, not an identifier,
    // so it changes with the value. These rows have to be found by caption and category.
    EXPECT_EQ(J(Dump()), J(QStringList{
                          "[Фурнитура:]",
                          "Тип||Поворотно-откидная|",
                          "Компл.||Левая|",
                          "[Параметры]",
                          "Сторона открывания|Левая|Левая|",
                          "Цвет уплотнителя|Черный|Черный|",
                      }));
    EXPECT_EQ(RowAt(1).editor, TInspEditor::Button);
    EXPECT_EQ(RowAt(Row("Сторона открывания", "Параметры")).items, (QList<TCmbItem>{{"Левая", 11}, {"Правая", 12}}));

    // A value its parameter does not have, a locked parameter, one the cache
    // does not know, and a blank line.
    As<TQXKontur>(ids.sash).stv_params = {"Сторона открывания=Вверх", "Москитная сетка=Да", "  ", "Своя=1"};
    ClickNodes({ids.sash});
    // mid(3) skips the fittings header and its two rows. A value unknown to its parameter leaves
    // the key "не найден" and shows blank, a parameter unknown to the cache has neither key nor
    // value, and the blank line gives no row.
    EXPECT_EQ(J(Dump().mid(3)), J(QStringList{"[Параметры]", "Сторона открывания|не найден||",
                                          "Москитная сетка|Да|Да|-", "Своя|||"}));
    EXPECT_TRUE(RowAt(Row("Своя", "Параметры")).value.isNull());
}

} // namespace
