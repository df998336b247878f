#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrameSprSysZapoln.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/SprSysFixture.h"

#include <QComboBox>
#include <QSplitter>

namespace {

using SprSysTabs = SprSysTest;

// A row stored through the level's book with these values (no dialog).
bool add(TSysLevel &level, const QVariantMap &values)
{
    return level.Book->Add([&](Dataset &row) {
        SetFields(row, values);
        return true;
    });
}

// Chooses the materials one after another in the materials book.
struct ChooseMaterials
{
    explicit ChooseMaterials(QList<std::pair<int, QString>> materials)
    {
        SysMaterialChooser() = [materials](QWidget *, const TChosenMaterial &chosen) {
            for (const auto &[id, name] : materials)
                chosen(id, name);
        };
    }
    ~ChooseMaterials() { SysMaterialChooser() = {}; }
};

} // namespace

TEST_F(SprSysTabs, FillingSettingsAreNumberedPerSystemAndTheirLinesAcrossTheSystem)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Раскладка 18"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(add(z.Zag, {{"NAME", "Б"}}));
    ASSERT_TRUE(add(z.Zag, {{"NAME", "А"}}));
    EXPECT_EQ(scalar(QStringLiteral("select list(id_soed_zapoln || ':' || name || ':' || idx || ':' || ugol_max || ':' "
                                    "|| radius_max, ' ') from (select * from spr_rsh_zapoln_zag where id_sys = 2 "
                                    "order by id_soed_zapoln)")),
              QStringLiteral("1:Б:1:360:10000 2:А:1:360:10000"));

    // Lines come through the materials book, one per chosen material, each
    // through its dialog; one numbering for the system.
    {
        ChooseMaterials chosen({{901, "Подставочный"}, {601, "Уплотнитель"}});
        int dialogs = 0;
        z.Spec.Pane->Edit = [&](Dataset &, bool isNew) { return isNew && ++dialogs > 0; };
        ASSERT_TRUE(z.Zag.Book->Locate(1));
        z.Spec.Pane->AAdd->trigger();
        ASSERT_TRUE(z.Zag.Book->Locate(2));
        z.Spec.Pane->AAdd->trigger();
        EXPECT_EQ(dialogs, 4);
    }
    EXPECT_EQ(scalar(QStringLiteral("select list(id_soed_zapoln || '/' || id_str || '/' || id_mat || '/' || kol || '/' "
                                    "|| alp_max, ' ') from (select * from spr_rsh_zapoln_spec where id_sys = 2 order by id_str)")),
              QStringLiteral("1/1/901/1.000000000000000/360 1/2/601/1.000000000000000/360 "
                             "2/3/901/1.000000000000000/360 2/4/601/1.000000000000000/360"));

    // A line of setting 0 shows under every setting, first.
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (2, 0, 9, 601)"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    EXPECT_EQ(z.Spec.Book->List.rowCount(), 3);
    EXPECT_EQ(z.Spec.Book->List.value(0, QStringLiteral("ID_STR")), 9);

    // Changing a line keeps its keys.
    ASSERT_TRUE(z.Spec.Book->Locate(2));
    ASSERT_TRUE(z.Spec.Book->Modify([](Dataset &row) {
        row.setField(QStringLiteral("KOL"), 3.0);
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select id_soed_zapoln || '/' || kol from spr_rsh_zapoln_spec where id_sys = 2 and id_str = 2")),
              QStringLiteral("1/3.000000000000000"));
}

TEST_F(SprSysTabs, ConditionsAreNumberedPerLineAndGoWithTheirLines)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    ASSERT_TRUE(z.Spec.Book->Locate(1));
    ASSERT_EQ(z.Prim.Book->List.rowCount(), 1);
    // Another kind's condition of the same numbers does not count.
    exec(QStringLiteral("insert into spr_rsh_param_prim values (1, 2, 1, 1, 7, 1, 11)"));
    ASSERT_TRUE(add(z.Prim, {{"ID_PARAM_NAME", 1}, {"ID_PARAM_VALUE", 12}}));
    EXPECT_EQ(scalar(QStringLiteral("select list(id_str || ':' || id_param_value) from spr_rsh_param_prim "
                                    "where id_sys = 1 and vid = 1 and id_obj_zag = 1 and id_obj_cnt = 1")),
              QStringLiteral("1:22,2:12"));
    EXPECT_EQ(z.Prim.Book->List.field(QStringLiteral("FVALUE")).toString().trimmed(), QStringLiteral("Правая"));

    // The condition dialog of this tab.
    bool shown = false;
    NextModal<TFrmSprSysSelectParam_ImgCmb> answer([&](TFrmSprSysSelectParam_ImgCmb &d) {
        shown = d.windowTitle() == QStringLiteral("Применимость по параметру");
        d.reject();
    });
    z.Prim.Pane->AAdd->trigger();
    EXPECT_TRUE(shown);

    // Three lines with conditions, one question for all of them.
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 1, 20, 601)"));
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 1, 21, 601)"));
    exec(QStringLiteral("insert into spr_rsh_param_prim values (1, 1, 1, 20, 1, 1, 11)"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    QList<int> three;
    for (int r = 0; r < z.Spec.Book->List.rowCount(); ++r)
        if (QList<int>{1, 20, 21}.contains(z.Spec.Book->List.value(r, QStringLiteral("ID_STR")).toInt()))
            three << r;
    ASSERT_EQ(three.size(), 3);
    z.Spec.Book->List.setSelectedRows(three);
    boxes.queueAnswer(MsgAnswer::No);
    z.Spec.Pane->ADel->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 1 and id_str in (1, 20, 21)")), 3);
    boxes.clear();
    z.Spec.Book->List.setSelectedRows(three);
    boxes.queueAnswer(MsgAnswer::Yes);
    z.Spec.Pane->ADel->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 1 and id_str in (1, 20, 21)")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 1 and id_obj_zag = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 2")), 2)
        << "another kind keeps its conditions";

    // With no line, adding a condition does nothing.
    exec(QStringLiteral("delete from spr_rsh_zapoln_spec where id_sys = 1"));
    z.Zag.Book->Refresh();
    ASSERT_TRUE(z.Spec.Book->IsEmpty());
    bool asked = false;
    NextModal<TFrmSprSysSelectParam_ImgCmb> none([&](TFrmSprSysSelectParam_ImgCmb &d) {
        asked = true;
        d.reject();
    });
    z.Prim.Pane->AAdd->trigger();
    EXPECT_FALSE(asked);
}

TEST_F(SprSysTabs, ADeletedSettingTakesItsElementsLinesAndConditions)
{
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 0, 30, 601)"));
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    z.Zag.Pane->ADel->trigger();
    for (const char *table : {"spr_rsh_zapoln_zag", "spr_rsh_zapoln_elem", "spr_rsh_zapoln_spec"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where id_sys = 1 and id_soed_zapoln = 1").arg(QLatin1String(table))), 0)
            << table;
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 1 and vid = 1 and id_obj_zag = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_sys = 1 and id_soed_zapoln = 0")), 1)
        << "the lines of every setting stay";
    // The next setting of the highest number starts empty.
    ASSERT_TRUE(add(z.Zag, {{"NAME", "Новая"}}));
    const int key = z.Zag.Book->CurrentKey().toInt();
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 1 and id_soed_zapoln = %1").arg(key)), 0);
}

TEST_F(SprSysTabs, AFillingElementNeedsAMaterial)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("Система 60"))));
    auto &z = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(z.Zag.Book->Locate(1));
    bool refused = false;
    NextModal<TFrmESprSysZapolnElem> answer([&](TFrmESprSysZapolnElem &d) {
        d.accept();
        refused = d.isVisible() && boxes.texts() == QStringList{msg(MsgId::ChooseMaterial)};
        QComboBox *mat = ComboOf(d, QStringLiteral("ID_MAT"));
        mat->setCurrentIndex(mat->findData(102));
        d.accept();
    });
    z.Elem.Pane->AAdd->trigger();
    EXPECT_TRUE(refused);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spr_rsh_zapoln_elem where id_sys = 1 and id_soed_zapoln = 1 and id_mat = 102")), 1);
}
