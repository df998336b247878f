#include "orders/SaveIzdAks.h"

#include "core/Consts.h"
#include "model/QXAks.h"
#include "model/QXIzd.h"
#include "tests/orders/MainWindowFixture.h"

namespace {

// A set of two lines: a sill by length in the accessory's outer colour
// (priced in colour 7, angles 0..90) and two end caps counted per product in
// colour 5, which has no price.
TQXAks_Nabor_Zag sillSet()
{
    TQXAks_Nabor_Zag set;
    set.id_nabor = 40;
    TQXAks_Nabor_Cnt sill;
    sill.mat.id_mat = 501;
    sill.mat.tip_razmer = 1;
    // Must not show in the stored quantity: three products give 3 x 1015 = 3045, without the 1.1.
    sill.mat.koeff = 1.1;
    TQXSpr_Mat_Zena price;
    price.color.edit().id_color = 7;
    price.zena_seb = 2;
    price.zena_exp = 3;
    sill.mat.prices = {price};
    sill.color.id_color = -32;
    sill.kol = 1;
    sill.razmer = 10;
    sill.koeff = 1;
    sill.step_round = 5;
    sill.vid_rsh = 1;
    sill.alp_min = 0;
    sill.alp_max = 90;
    TQXAks_Nabor_Cnt caps;
    caps.mat.id_mat = 502;
    caps.color.id_color = 5;
    caps.kol = 2;
    caps.koeff = 1;
    caps.vid_rsh = 0;
    caps.alp_min = 0;
    caps.alp_max = 359;
    set.lines = {sill, caps};
    return set;
}

class SaveIzdAks : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, kurs) values (1, 0, 1, 2)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol) values (1, 7, 3)"));
        // Takes id_oper 4 in the order, so the rows saved by the tests are expected from 5 on.
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, is_cad) values (1, 4, 'F')"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from doc_acc_zag"));
        MainWindowTest::TearDown();
    }
    TQXAks *addAks(TQXIzd &izd, double length, int angle, bool detached = false)
    {
        TQXSpr_Color color;
        color.id_color = 3;
        color.id_color_out = 7;
        color.id_color_in = 8;
        auto aks = std::make_unique<TQXAks>(40, nullptr, nullptr, &izd, 0, 0, 0, 0, color);
        aks->aks_nabor = sillSet();
        aks->length = length;
        aks->angle = angle;
        aks->is_del = detached;
        // The product owns the accessory from here on; the returned pointer lets a test change it
        // before saving.
        return izd.AddAks(std::move(aks));
    }
    QStringList rows()
    {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("select id_oper, id_mat, id_color, is_cad, cnt, w, kol, zena_exp, id_aks_nabor, kurs "
                                   "from doc_acc_cnt_aks where id_str = 7 order by id_oper"));
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < q.fieldCount(); ++i)
                v << (q.isNull(i) ? QStringLiteral("-") : QString::number(q.value(i).toDouble(), 'g', 10));
            v[3] = q.value(3).toString();
            out << v.join(QLatin1Char(' '));
        }
        return out;
    }
};

TEST_F(SaveIzdAks, EqualRowsOfASetMergeUnlessSplitBySetting)
{
    TQXIzd izd{nullptr};
    addAks(izd, 1003, 0);
    addAks(izd, 1003, 45);
    addAks(izd, 1003, 180); // the sill line does not apply: only the caps
    SaveIzdAksToAcc(m_data.IBTransaction1, izd, 1, 3, 7);
    // Sill: 3 products x 1 piece, RS(1003 + 10) to 5 = 1015; outer colour 7
    // and its price. Caps: 2 per accessory, no price in colour 5, no count.
    EXPECT_EQ(rows(), (QStringList{"5 501 7 T 6 1015 6090 3 0 2", "6 502 5 T - - 18 0 0 2"}));

    // Emptied so that numbering starts at 5 again. With the split the sill's 6090 becomes two rows
    // of 3045, the caps' 18 three rows of 6, and id_aks_nabor tells the accessories apart.
    exec(QStringLiteral("delete from doc_acc_cnt_aks where id_str = 7"));
    const TSettingsScope split([](TSettings &s) { s.AKS_SPLIT_NABOR = true; });
    SaveIzdAksToAcc(m_data.IBTransaction1, izd, 1, 3, 7);
    EXPECT_EQ(rows(), (QStringList{"5 501 7 T 3 1015 3045 3 1 2", "6 502 5 T - - 6 0 1 2", "7 501 7 T 3 1015 3045 3 2 2",
                                   "8 502 5 T - - 6 0 2 2", "9 502 5 T - - 6 0 3 2"}));
}

TEST_F(SaveIzdAks, DetachedAccessoriesAndParameterConditionsStandApart)
{
    TQXIzd izd{nullptr};
    TQXAks *kept = addAks(izd, 1003, 0);
    addAks(izd, 1003, 0, true);
    // A condition on the sill line: only an accessory with the entry gets it.
    TQXAks_Nabor_Cnt_Params condition;
    condition.name = QStringLiteral("Сторона");
    condition.fvalue = QStringLiteral("Низ");
    for (const auto &a : izd.akss)
        a->aks_nabor.lines[0].params = {condition};
    // Matches the condition although the letter case differs.
    kept->params = {QStringLiteral("сторона=НИЗ"), QStringLiteral("X=1")};
    // The count comes from this argument, 1, not from the line's kol of 3. The two cap rows differ
    // only in is_cad, T against F, which keeps them from merging.
    SaveIzdAksToAcc(m_data.IBTransaction1, izd, 1, 1, 7);
    EXPECT_EQ(rows(), (QStringList{"5 501 7 T 1 1015 1015 3 0 2", "6 502 5 T - - 2 0 0 2", "7 502 5 F - - 2 0 0 2"}));
}

} // namespace
