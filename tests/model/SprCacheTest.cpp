#include "model/SprCache.h"

#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "model/SprLookups.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/model/RefDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

namespace {

const QDate kFeb15(2024, 2, 15); // the euro at 90

const TQXSpr_Mat *CachedMat(int id_mat)
{
    for (const TQXSpr_Mat &m : SprMatList)
        if (m.id_mat == id_mat)
            return &m;
    return nullptr;
}

// A log of its own in a temporary data folder for the length of a test.
class LogCapture
{
public:
    LogCapture() : m_oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        StartLog();
    }
    ~LogCapture() { qputenv("HOME", m_oldHome); }

    QString text() const
    {
        const QDir folder(GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex/LOG"));
        const QStringList files = folder.entryList(QDir::Files);
        if (files.size() != 1)
            return {};
        QFile file(folder.filePath(files.first()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QStringDecoder("windows-1251").decode(file.readAll());
    }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

class SprCache : public RefDataTest
{
protected:
    void load(const QDate &date = kFeb15) { LoadAllSpr(*m_tr, date); }
};

TQXSpr_Rsh_Zapoln_Pril_Params Cond(int id_param_name, const char *name, int id_param_value, const char *value)
{
    return {1, QString::fromUtf8(name), QString::fromUtf8(value), id_param_name, id_param_value};
}

TEST_F(SprCache, CurrenciesColoursAndGroups)
{
    load();
    ASSERT_EQ(SprValList.size(), 3);
    const TQXSpr_Val eur = GetSprValById(2);
    EXPECT_EQ(eur.short_name, QStringLiteral("EUR"));
    EXPECT_EQ(eur.rates, (QList<TQXSpr_Val_Kurs>{{QDateTime(QDate(2024, 1, 10), QTime(0, 0)), 90},
                                                 {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 100}}));

    // Plain colours take their own colour and id inside and outside.
    struct Case
    {
        int id, vid, color, id_in, id_out, color_in, color_out;
    };
    const Case cases[] = {
        {1, 0, 16777215, 1, 1, 16777215, 16777215},
        {2, 0, 1262987, 2, 2, 1262987, 1262987},
        {4, 1, 16777215, 1, 3, 16777215, 2139610},
    };
    ASSERT_EQ(SprColorList.size(), 4);
    for (const Case &c : cases) {
        TQXSpr_Color color;
        ASSERT_TRUE(GetSprColorById(c.id, color)) << c.id;
        EXPECT_EQ(color, (TQXSpr_Color{c.vid, c.id, c.color, c.id_in, c.id_out, color.name, c.color_in, c.color_out}))
            << c.id;
    }
    EXPECT_EQ(GetSprColorById(4).name, QStringLiteral("белый/золотой дуб"));

    EXPECT_EQ(SprTipGroupMatList, (QList<TQXSpr_Tip_Group_Mat>{{1, QStringLiteral("Профили")},
                                                               {2, QStringLiteral("Заполнения")}}));
    EXPECT_EQ(SprSysGroupList, (QList<TQXSpr_Sys_Group>{{1, 0, QStringLiteral("ПВХ системы")}}));
}

TEST_F(SprCache, MaterialsTakeOverlapDefaultsAndPricesAtTheLoadDaysRate)
{
    load();
    const TQXSpr_Mat *frame = CachedMat(101);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->art, QStringLiteral("R60"));
    EXPECT_EQ(frame->name, QStringLiteral("Рама 60"));
    EXPECT_EQ(frame->unit, QStringLiteral("м"));
    EXPECT_EQ(frame->unit2, QStringLiteral("шт"));
    EXPECT_EQ(frame->kod_so, QStringLiteral("SO-101"));
    EXPECT_EQ(frame->komment, QStringLiteral("основной профиль"));
    EXPECT_EQ(frame->is_mont, QStringLiteral("F"));
    EXPECT_EQ(frame->id_val, 2);
    EXPECT_EQ(frame->id_group, 1);
    EXPECT_EQ(frame->typel, 1);
    EXPECT_EQ(frame->vid_tip_mat, 2);
    EXPECT_EQ(frame->id_pred, 5);
    EXPECT_EQ(frame->tip_razmer, 1);
    EXPECT_EQ(frame->DUBLE_RASKR, 1);
    EXPECT_EQ(frame->w, 60);
    EXPECT_EQ(frame->l, 6000);
    EXPECT_EQ(frame->h_prof, 60);
    EXPECT_EQ(frame->massa, 1.25);
    EXPECT_EQ(frame->koeff, 1);
    EXPECT_TRUE(frame->mat_tips.isEmpty());

    // Overlap stored as 0 or not at all reads as 20.
    const std::pair<int, double> naplav[] = {{101, 20.0}, {102, 20.0}, {103, 8.0}};
    for (const auto &[id, expected] : naplav)
        EXPECT_EQ(CachedMat(id)->naplav, expected) << id;

    // Prices by colour name; cost = price x rate of the day (90), sale = cost
    // x the group's factor (1.5). Price group 2 gives two colours.
    struct Price
    {
        int id_color;
        const char *kod;
        double seb, exp;
    };
    const Price prices[] = {{1, "W", 900, 1350}, {4, "WD", 1350, 2025}, {3, "D", 1080, 1620}, {2, "B", 1080, 1620}};
    ASSERT_EQ(frame->prices.size(), qsizetype(std::size(prices)));
    for (int i = 0; i < frame->prices.size(); ++i) {
        const TQXSpr_Mat_Zena &p = frame->prices[i];
        EXPECT_EQ(p.color, GetSprColorById(prices[i].id_color)) << i;
        EXPECT_EQ(p.kod, QString::fromLatin1(prices[i].kod)) << i;
        EXPECT_DOUBLE_EQ(p.zena_seb, prices[i].seb) << i;
        EXPECT_DOUBLE_EQ(p.zena_exp, prices[i].exp) << i;
    }

    // Other currencies and groups: roubles with factor 2; dollars without a
    // rate yet; a group without a row sells at 0; a material without price
    // rows has no prices.
    struct Single
    {
        int id_mat;
        double seb, exp;
    };
    const Single singles[] = {{201, 500, 1000}, {301, 0, 0}, {501, 20, 0}};
    for (const Single &s : singles) {
        const TQXSpr_Mat *m = CachedMat(s.id_mat);
        ASSERT_EQ(m->prices.size(), 1) << s.id_mat;
        EXPECT_DOUBLE_EQ(m->prices[0].zena_seb, s.seb) << s.id_mat;
        EXPECT_DOUBLE_EQ(m->prices[0].zena_exp, s.exp) << s.id_mat;
    }
    EXPECT_TRUE(CachedMat(104)->prices.isEmpty());
}

TEST_F(SprCache, PricesFollowTheRateOfTheLoadDay)
{
    const std::pair<QDate, double> cases[] = {
        {QDate(2024, 1, 9), 0},     // before the first rate
        {QDate(2024, 1, 10), 900},  // on the day of the first
        {QDate(2024, 2, 29), 900},  // between the two
        {QDate(2024, 3, 1), 1000},  // on the day of the second
        {QDate::currentDate(), 1000},
    };
    for (const auto &[date, cost] : cases) {
        load(date);
        EXPECT_DOUBLE_EQ(CachedMat(101)->prices[0].zena_seb, cost) << date.toString(Qt::ISODate).toStdString();
    }
    LoadAllSpr(*m_tr);
    EXPECT_EQ(SprCacheRateDate, QDate::currentDate());
    EXPECT_DOUBLE_EQ(CachedMat(101)->prices[0].zena_seb, 1000);
}

TEST_F(SprCache, RateOfACurrencyOnADate)
{
    load();
    struct Case
    {
        int id_val;
        QDateTime date;
        double kurs;
    };
    const Case cases[] = {
        {2, QDateTime(QDate(2024, 1, 9), QTime(23, 59, 59)), 0},
        {2, QDateTime(QDate(2024, 1, 10), QTime(0, 0)), 90},
        {2, QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 90},
        {2, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 100},
        {2, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), 100},
        {3, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 0},
        {77, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 1.0},  // not in the database
        {77, QDateTime(QDate(2999, 1, 1), QTime(0, 0)), 1.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetSprValKurs(c.id_val, c.date), c.kurs) << c.id_val << " " << c.date.toString().toStdString();

    const TQXSpr_Val unknown = GetSprValById(77);
    EXPECT_EQ(unknown.name, QStringLiteral("<77>"));
    EXPECT_EQ(unknown.short_name, QStringLiteral("<77>"));
    EXPECT_EQ(SprValList.size(), 4);

    // A currency added after the load is read on first use.
    exec(QStringLiteral("insert into SPR_VAL (ID_VAL, SHORT_NAME, NAME) values (4, 'CNY', 'Юань')"));
    exec(QStringLiteral("insert into SPR_VAL_KURS (ID_VAL, FDATE, KURS) values (4, '2024-02-01', 12.5)"));
    EXPECT_EQ(GetSprValById(4).name, QStringLiteral("Юань"));
    EXPECT_EQ(GetSprValKurs(4, QDateTime(QDate(2024, 2, 2), QTime(0, 0))), 12.5);
}

TEST_F(SprCache, FillingTypesParametersElementsAndNets)
{
    load();
    ASSERT_EQ(SprZapolnZagList.size(), 1);
    const TQXSpr_Zapoln_Zag &zapoln = SprZapolnZagList[0];
    EXPECT_EQ(zapoln.name, QStringLiteral("4-16-4"));
    EXPECT_EQ(zapoln.thickness, 24);
    ASSERT_EQ(zapoln.layers.size(), 3);
    EXPECT_EQ(zapoln.layers[1].vid, 2);
    EXPECT_EQ(zapoln.layers[1].mat, *CachedMat(202));
    EXPECT_EQ(zapoln.layers[1].color.name, QStringLiteral("не определен"));

    ASSERT_EQ(RshParamNameList.size(), 3);
    EXPECT_EQ(RshParamNameList[0].name, QStringLiteral("Сторона открывания"));
    EXPECT_EQ(RshParamNameList[0].values, (QList<TQXRsh_Param_Value>{{11, QStringLiteral("Левая")},
                                                                      {12, QStringLiteral("Правая")}}));
    EXPECT_EQ(RshParamNameList[2].is_hide, QStringLiteral("T"));

    ASSERT_EQ(SprZapolnElemList.size(), 1);
    const TQXSpr_Zapoln_Elem &elem = SprZapolnElemList[0];
    EXPECT_EQ(elem.mat, *CachedMat(201));
    EXPECT_EQ(elem.w_max, 3000);
    ASSERT_EQ(elem.spec.size(), 2);
    EXPECT_EQ(elem.spec[0].id_str, 1);
    EXPECT_EQ(elem.spec[0].koeff, 1.05);
    EXPECT_EQ(elem.spec[0].sqrt_max, 6);
    EXPECT_EQ(elem.spec[1].razmer, -10);

    // Nets by name; a coefficient stored as 0 reads as 1.
    ASSERT_EQ(SprMoskZagList.size(), 2);
    EXPECT_EQ(SprMoskZagList[0].name, QStringLiteral("Антикошка"));
    const TQXSpr_mosk_zag &net = SprMoskZagList[1];
    EXPECT_EQ(net.delta_w, 30);
    ASSERT_EQ(net.lines.size(), 2);
    EXPECT_EQ(net.lines[0].koeff, 1.0);
    EXPECT_FALSE(net.lines[0].is_step);
    EXPECT_EQ(net.lines[0].params, (QList<TQXSpr_Mosk_Cnt_Params>{Cond(3, "Москитная сетка", 31, "Да")}));
    EXPECT_EQ(net.lines[1].koeff, 1.5);
    EXPECT_TRUE(net.lines[1].is_step);
    EXPECT_EQ(net.lines[1].w, 12.5);
    EXPECT_EQ(net.lines[1].delta_step, 100);
    EXPECT_EQ(net.lines[1].step_w, 500);
    EXPECT_TRUE(net.lines[1].params.isEmpty());
}

TEST_F(SprCache, FittingsVariantCarriesItsLinesSideLimitsAndKits)
{
    load();
    ASSERT_EQ(TipFurnVarList.size(), 1);
    const TQXRsh_Spr_Tip_Furn_Var &v = TipFurnVarList[0];
    EXPECT_EQ(v.tip_name, QStringLiteral("Поворотно-откидная"));
    EXPECT_EQ(v.name, QStringLiteral("Левая"));
    EXPECT_EQ(v.ID_PARAM_NAME_SIDE, 1);
    EXPECT_EQ(v.side_param_name, QStringLiteral("Сторона открывания"));
    EXPECT_EQ(v.side_left_value, QStringLiteral("Левая"));
    EXPECT_EQ(v.CNT_STOR, 4);
    EXPECT_EQ(v.STOR_RUCH, 2);
    EXPECT_FALSE(v.IS_SLIDING);
    EXPECT_TRUE(v.IS_LEFT_RIGHT);
    EXPECT_EQ(v.h_max, 2000);

    // One side limit per side, in side order.
    ASSERT_EQ(v.elems.size(), 4);
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(v.elems[side].w_min, (side + 1) * 100) << side;
        EXPECT_EQ(v.elems[side].is_rotate, side == 1) << side;
    }

    // Lines by group: the handle, then the hinge with what hangs on it.
    ASSERT_EQ(v.lines.size(), 2);
    EXPECT_EQ(v.lines[0].GROUP_NAME, QStringLiteral("Ручка"));
    EXPECT_TRUE(v.lines[0].elems.isEmpty());
    EXPECT_TRUE(v.lines[0].params.isEmpty());
    EXPECT_TRUE(v.lines[0].prims.isEmpty());
    EXPECT_TRUE(v.lines[0].kompls.isEmpty());
    const TQXSpr_Rsh_Str_Furns &hinge = v.lines[1];
    EXPECT_EQ(hinge.idx, 1);
    EXPECT_EQ(hinge.kol, 2);
    EXPECT_EQ(hinge.mat, *CachedMat(301));
    ASSERT_EQ(hinge.elems.size(), 2);
    EXPECT_EQ(hinge.elems[1].kol, 0.5);
    EXPECT_EQ(hinge.params, (QList<TQXSpr_Rsh_Str_Furns_Params>{
                                {QStringLiteral("Сторона открывания"), QStringLiteral("Левая"), 1, 11}}));
    EXPECT_EQ(hinge.prims, (QList<TQXSpr_Rsh_Str_Furns_Prim>{{400, 1200, 0, 360, 0, 0, 1}}));
    ASSERT_EQ(hinge.kompls.size(), 1);
    const TQXKompl_Zag &kit = hinge.kompls[0].kompl;
    EXPECT_EQ(kit.name, QStringLiteral("Комплект петель"));
    ASSERT_EQ(kit.lines.size(), 1);
    EXPECT_EQ(kit.lines[0].norma, 2);
    EXPECT_EQ(kit.lines[0].params, (QList<TQXKompl_Param>{{1, QStringLiteral("Цвет уплотнителя"),
                                                           QStringLiteral("Черный"), 2, 21}}));
    EXPECT_EQ(KomplZagList, QList<TQXKompl_Zag>{kit});
}

TEST_F(SprCache, SystemsCarryTheirSettingsAndConditions)
{
    load();
    ASSERT_EQ(SprSysList.size(), 2);
    const TQXSpr_Sys &sys = SprSysList[0];
    EXPECT_EQ(sys.cache_index, 0);
    EXPECT_EQ(sys.name, QStringLiteral("Система 60"));
    EXPECT_EQ(sys.is_hide, QStringLiteral("F"));
    EXPECT_EQ(sys.id_color_group, 1);
    EXPECT_EQ(sys.imp, *CachedMat(103));
    EXPECT_EQ(sys.rama4, *CachedMat(101));
    EXPECT_EQ(sys.stv1, *CachedMat(102));
    EXPECT_EQ(sys.zapoln, SprZapolnZagList[0]);
    EXPECT_FALSE(sys.has_tip_17_18);

    // Profiles by idx; the frame's lines with the colour of the profile and
    // the condition of kind 8.
    ASSERT_EQ(sys.profils.size(), 3);
    EXPECT_EQ(sys.profils[0].ID_SYS_STR, 2);
    const TQXSpr_Pr_Sys_Profils &frame = sys.profils[1];
    EXPECT_EQ(frame.mat, *CachedMat(101));
    ASSERT_EQ(frame.spec.size(), 2);
    EXPECT_EQ(frame.spec[0].mat, *CachedMat(401));
    EXPECT_EQ(frame.spec[0].razmer, -20);
    EXPECT_EQ(frame.spec[0].color_prof, GetSprColorById(1));
    EXPECT_EQ(frame.spec[0].params, QList{Cond(2, "Цвет уплотнителя", 21, "Черный")});
    EXPECT_EQ(frame.spec[1].ugol, 45);
    EXPECT_TRUE(frame.spec[1].params.isEmpty());

    ASSERT_EQ(sys.rsh_zapoln.size(), 2);
    const TQXSpr_Rsh_Zapoln_Zag &glazing = sys.rsh_zapoln[0];
    EXPECT_EQ(glazing.razmer, 14);
    EXPECT_EQ(glazing.w_max, 32);
    ASSERT_EQ(glazing.elems.size(), 1);
    EXPECT_EQ(glazing.elems[0].mat, *CachedMat(104));
    ASSERT_EQ(glazing.spec.size(), 1);
    EXPECT_EQ(glazing.spec[0].mat_prof, *CachedMat(101));
    EXPECT_EQ(glazing.spec[0].params, QList{Cond(2, "Цвет уплотнителя", 22, "Серый")});

    ASSERT_EQ(sys.params.size(), 2);
    EXPECT_EQ(sys.params[0].param_name, RshParamNameList[1]);
    EXPECT_EQ(sys.params[0].param_value, (TQXRsh_Param_Value{21, QStringLiteral("Черный")}));

    ASSERT_EQ(sys.rsh_pril.size(), 1);
    EXPECT_EQ(sys.rsh_pril[0].delta_w, 8);
    ASSERT_EQ(sys.rsh_pril[0].mats.size(), 2);
    EXPECT_EQ(sys.rsh_pril[0].mats[1].vid, 2);
    EXPECT_EQ(sys.rsh_pril[0].mats[1].mat, *CachedMat(102));
    ASSERT_EQ(sys.rsh_pril[0].cnt.size(), 1);
    EXPECT_EQ(sys.rsh_pril[0].cnt[0].params, QList{Cond(2, "Цвет уплотнителя", 21, "Черный")});

    // A joint stored with angles 0 and 0 takes any angle.
    ASSERT_EQ(sys.rsh_soed.size(), 2);
    const TQXSpr_Rsh_Soed_Zag &corner = sys.rsh_soed[0];
    EXPECT_EQ(corner.alp_min, 0);
    EXPECT_EQ(corner.alp_max, 360);
    ASSERT_EQ(corner.cnt.size(), 2);
    EXPECT_EQ(corner.cnt[1].idx_art, 2);
    EXPECT_EQ(corner.cnt[1].ugol, 45);
    EXPECT_EQ(corner.cnt[1].is_vert, QStringLiteral("F"));
    const TQXSpr_Rsh_Soed_Zag &tee = sys.rsh_soed[1];
    EXPECT_EQ(tee.alp_min, 80);
    EXPECT_EQ(tee.alp_max, 100);
    EXPECT_EQ(tee.delta_w_default, 3);
    ASSERT_EQ(tee.spec.size(), 1);
    EXPECT_EQ(tee.spec[0].mat, *CachedMat(601));
    EXPECT_EQ(tee.spec[0].params, QList{Cond(1, "Сторона открывания", 11, "Левая")});

    // Inserts by ID_POR.
    ASSERT_EQ(sys.vst.size(), 2);
    EXPECT_EQ(sys.vst[0].name, QStringLiteral("Расширитель 20"));
    ASSERT_EQ(sys.vst[1].spec.size(), 1);
    EXPECT_EQ(sys.vst[1].spec[0].kol, 1);
    EXPECT_EQ(sys.vst[1].spec[0].params, QList{Cond(3, "Москитная сетка", 31, "Да")});

    EXPECT_EQ(sys.furns, TipFurnVarList);

    ASSERT_EQ(sys.mont.size(), 1);
    ASSERT_EQ(sys.mont[0].spec.size(), 1);
    const TQXSpr_Sys_Mont_Spec &foam = sys.mont[0].spec[0];
    EXPECT_EQ(foam.prim_mat, *CachedMat(101));
    EXPECT_EQ(foam.mat, *CachedMat(902));
    EXPECT_EQ(foam.koeff, 0.1);
    EXPECT_EQ(foam.alp_max, 360);
    EXPECT_EQ(foam.params, QList{Cond(3, "Москитная сетка", 32, "Нет")});
    EXPECT_TRUE(sys.mont[0].params.isEmpty());

    // The glazing-bar system: its cross joint sets the flag; without a
    // default filling or materials it holds the not-found filling and the
    // empty material 0, which is cached.
    const TQXSpr_Sys &bars = SprSysList[1];
    EXPECT_EQ(bars.cache_index, 1);
    EXPECT_EQ(bars.vid, 1);
    EXPECT_EQ(bars.rskl_min_w, 18);
    EXPECT_EQ(bars.rskl_vid_basa, 1);
    EXPECT_TRUE(bars.has_tip_17_18);
    EXPECT_EQ(bars.rsh_soed[0].alp_max, 360);
    EXPECT_EQ(bars.zapoln.id_zapoln, 0);
    EXPECT_EQ(bars.zapoln.name, QStringLiteral("не определен"));
    EXPECT_EQ(bars.imp, (TQXSpr_Mat{}));
    EXPECT_TRUE(CachedMat(0));
}

TEST_F(SprCache, RowsWithoutTheirOwnerAreLeftOut)
{
    load();
    const QList<TQXSpr_Sys> systems = SprSysList;
    const QList<TQXRsh_Spr_Tip_Furn_Var> variants = TipFurnVarList;
    const QList<TQXSpr_Zapoln_Zag> fillings = SprZapolnZagList;

    const QString rows[] = {
        // a layer of an unknown filling type
        "insert into SPR_ZAPOLN_CNT (ID_ZAPOLN, ID_STR, ID_MAT, ID_COLOR, VID) values (99, 1, 201, 0, 1)",
        // lines of an unknown profile and of an unknown system
        "insert into SPR_SYSPROFILS_SPEC (ID_SYS, ID_SYS_STR, ID_OPER, ID_MAT) values (1, 9, 1, 401)",
        "insert into SPR_PR_SYS_PROFILS (ID_SYS, ID_SYS_STR, IDX, ID_MAT) values (99, 1, 1, 101)",
        "insert into SPR_RSH_SOED_CNT (ID_SYS, ID_SOED, ID_STR, ID_MAT) values (1, 9, 1, 101)",
        "insert into SPR_RSH_SYS_MONT_SPEC (ID_SYS, ID_MONT, ID_STR, ID_MAT) values (1, 9, 1, 902)",
        // conditions of an unknown line, header, kind and system
        "insert into SPR_RSH_PARAM_PRIM values (1, 1, 1, 9, 1, 2, 21)",
        "insert into SPR_RSH_PARAM_PRIM values (1, 3, 9, 1, 1, 2, 21)",
        "insert into SPR_RSH_PARAM_PRIM values (1, 9, 1, 1, 1, 2, 21)",
        "insert into SPR_RSH_PARAM_PRIM values (99, 8, 1, 1, 1, 2, 21)",
        // fittings rows of an unknown variant and of an unknown content line
        "insert into RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN) values (1, 9, 1, 1)",
        "insert into RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_MAT) values (9, 9, 1, 301)",
        "insert into RSH_STR_FURNS_ELEMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_MAT) values (1, 1, 7, 1, 601)",
        "insert into RSH_STR_FURNS_PARAMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_PARAM_NAME) values (1, 9, 1, 1, 1)",
        "insert into RSH_STR_FURNS_PRIM (ID_FURN, ID_FURN_VAR, IDX, N_STOR) values (1, 1, 7, 1)",
        "insert into RSH_STR_FURNS_KOMPL (ID_FURN, ID_FURN_VAR, IDX, ID, ID_KOMPL) values (1, 1, 7, 1, 1)",
    };
    for (const QString &row : rows)
        exec(row);
    load();
    EXPECT_EQ(SprSysList, systems);
    EXPECT_EQ(TipFurnVarList, variants);
    EXPECT_EQ(SprZapolnZagList, fillings);
}

TEST_F(SprCache, OrphanPriceRowsDoNotCostLaterMaterialsTheirPrices)
{
    load();
    const QList<TQXSpr_Mat> materials = SprMatList;

    // Price rows of materials that do not exist: before the first material,
    // between two, after the last.
    for (int id_mat : {50, 150, 5000})
        exec(QStringLiteral("insert into SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) "
                            "values (%1, 1, 1, 7)")
                 .arg(id_mat));
    exec(QStringLiteral("insert into SPR_MAT_ZENA values (150, 1, 2, 7)"));
    LogCapture log;
    load();
    EXPECT_EQ(SprMatList, materials);
    EXPECT_EQ(CachedMat(902)->prices.size(), 1);
    const QString text = log.text();
    for (const char *id : {"50", "150", "5000"})
        EXPECT_EQ(text.count(QStringLiteral("Prices of material %1 left out").arg(QLatin1String(id))), 1)
            << text.toStdString();
}

TEST_F(SprCache, UnknownFittingsVariantOfASystemIsLeftOutAndLogged)
{
    exec(QStringLiteral("insert into SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) values (1, 1, 9, 0)"));
    exec(QStringLiteral("insert into SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) values (2, 7, 1, 0)"));
    LogCapture log;
    load();
    EXPECT_EQ(SprSysList[0].furns, TipFurnVarList);
    EXPECT_TRUE(SprSysList[1].furns.isEmpty());
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Fittings variant 1/9 of system 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fittings variant 7/1 of system 2"))) << text.toStdString();
}

TEST_F(SprCache, EachRowStartsFromEmptyRecords)
{
    // The second layer names a colour and a material that do not exist; it
    // must not inherit the two-sided colour of the layer before it.
    exec(QStringLiteral("insert into SPR_ZAPOLN_ZAG (ID_ZAPOLN, NAME) values (3, 'Проверка')"));
    exec(QStringLiteral("insert into SPR_ZAPOLN_CNT (ID_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) values (3, 1, 201, 4)"));
    exec(QStringLiteral("insert into SPR_ZAPOLN_CNT (ID_ZAPOLN, ID_STR, ID_MAT, ID_COLOR) values (3, 2, 999, 99)"));
    load();
    const TQXSpr_Zapoln_Zag zapoln = GetSprZapolnZagById(3);
    ASSERT_EQ(zapoln.layers.size(), 2);
    EXPECT_EQ(zapoln.layers[0].color, GetSprColorById(4));
    EXPECT_EQ(zapoln.layers[1].color, (TQXSpr_Color{0, 99, 0, 0, 0, QStringLiteral("не определен"), 0, 0}));
    TQXSpr_Mat missing;
    missing.id_mat = 999;
    EXPECT_EQ(zapoln.layers[1].mat, missing);
    EXPECT_EQ(zapoln.thickness, 4);
}

TEST_F(SprCache, KitsAndAccessorySetsLoadOnFirstUseUntilTheNextReload)
{
    load();
    ASSERT_EQ(KomplZagList.size(), 1); // read for the fittings

    // A kit that is not in the database stays cached empty; it is not read
    // again even once it exists.
    EXPECT_EQ(GetKomplZag(55), (TQXKompl_Zag{55, {}, {}}));
    exec(QStringLiteral("insert into SPR_RSH_KOMPL_ZAG (ID_KOMPL, NAME) values (55, 'Новый')"));
    EXPECT_EQ(GetKomplZag(55).name, QString());
    EXPECT_EQ(KomplZagList.size(), 2);

    TQXAks_Nabor_Zag sill;
    ASSERT_TRUE(GetAksNaborZag(1, sill));
    EXPECT_EQ(sill.name, QStringLiteral("Подоконник 200"));
    EXPECT_EQ(sill.razmer, 200);
    EXPECT_TRUE(sill.s_not);
    EXPECT_EQ(sill.stor_def, 0);
    EXPECT_EQ(sill.mat, *CachedMat(801));
    EXPECT_EQ(sill.color, GetSprColorById(1));
    ASSERT_EQ(sill.lines.size(), 1);
    EXPECT_EQ(sill.lines[0].razmer, 50);
    EXPECT_EQ(sill.lines[0].alp_max, 360);
    EXPECT_EQ(sill.lines[0].params, (QList<TQXAks_Nabor_Cnt_Params>{
                                        {3, 31, QStringLiteral("Москитная сетка"), QStringLiteral("Да")}}));
    EXPECT_EQ(AksNaborZagList, QList{sill});

    // A set that is not in the database: id 0 and no name, the rest of the
    // caller's record kept, nothing cached.
    TQXAks_Nabor_Zag other;
    other.id_nabor = 3;
    other.name = QStringLiteral("прежний");
    other.razmer = 5;
    other.stor_def = 2;
    EXPECT_FALSE(GetAksNaborZag(7, other));
    EXPECT_EQ(other.id_nabor, 0);
    EXPECT_TRUE(other.name.isEmpty());
    EXPECT_EQ(other.razmer, 5);
    EXPECT_EQ(other.stor_def, 2);
    EXPECT_EQ(AksNaborZagList.size(), 1);

    load();
    EXPECT_EQ(KomplZagList.size(), 1);
    EXPECT_TRUE(AksNaborZagList.isEmpty());
    EXPECT_EQ(GetKomplZag(55).name, QStringLiteral("Новый"));
}

TEST_F(SprCache, DataModuleLoadsTheCacheThroughItsTransaction)
{
    TFrmData data;
    data.BASA.attach(s_db->params());
    InstallSprCacheHook(data);
    DataModuleHooks.LoadAllSpr();
    DataModuleHooks = {};
    EXPECT_EQ(SprCacheTransaction, &data.IBTransaction1);
    EXPECT_EQ(SprCacheRateDate, QDate::currentDate());
    EXPECT_EQ(SprSysList.size(), 2);
}

TEST_F(SprCache, DatabaseErrorsReachTheCaller)
{
    TempDatabase empty;
    fb::Transaction tr(empty.connection());
    EXPECT_THROW(LoadAllSpr(tr), fb::Error);
    SprCacheTransaction = nullptr;

    // Without a database a lookup that must read fails plainly.
    SprMatList.clear();
    EXPECT_THROW(GetSprMatById(101), fb::Error);
}

} // namespace
