#include "model/SprCache.h"
#include "model/SprCacheBeside.h"

#include "core/DbUtils.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "model/SprLookups.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/model/RefDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

const QDate kFeb15(2024, 2, 15); // the euro at 90

const SprBooks &Books()
{
    return SprCache::current().books();
}

const TQXSpr_Mat *CachedMat(int id_mat)
{
    for (const TQXSpr_Mat &m : Books().mats)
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
        return QString::fromUtf8(file.readAll());
    }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

class SprCacheLoad : public RefDataTest
{
protected:
    void load(const QDate &date = kFeb15) { LoadAllSpr(*m_tr, date); }
};

TQXSpr_Rsh_Zapoln_Pril_Params Cond(int id_param_name, const char *name, int id_param_value, const char *value)
{
    return {1, QString::fromUtf8(name), QString::fromUtf8(value), id_param_name, id_param_value};
}

TEST_F(SprCacheLoad, CurrenciesColoursAndGroups)
{
    load();
    ASSERT_EQ(Books().vals.size(), 3);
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
    ASSERT_EQ(Books().colors.size(), 4);
    for (const Case &c : cases) {
        TQXSpr_Color color;
        ASSERT_TRUE(GetSprColorById(c.id, color)) << c.id;
        EXPECT_EQ(color, (TQXSpr_Color{c.vid, c.id, c.color, c.id_in, c.id_out, color.name, c.color_in, c.color_out}))
            << c.id;
    }
    EXPECT_EQ(GetSprColorById(4).name, QStringLiteral("белый/золотой дуб"));

    EXPECT_EQ(Books().tipGroupMats, (QList<TQXSpr_Tip_Group_Mat>{{1, QStringLiteral("Профили")},
                                                               {2, QStringLiteral("Заполнения")}}));
    EXPECT_EQ(Books().sysGroups, (QList<TQXSpr_Sys_Group>{{1, 0, QStringLiteral("ПВХ системы")}}));
}

TEST_F(SprCacheLoad, MaterialsTakeOverlapDefaultsAndPricesAtTheLoadDaysRate)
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
        EXPECT_EQ(*p.color, GetSprColorById(prices[i].id_color)) << i;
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

TEST_F(SprCacheLoad, PricesInOneColourShareOneRecordThatOutlivesTheCache)
{
    load();
    QHash<int, const TQXSpr_Color *> records;
    int shared = 0;
    for (const TQXSpr_Mat &m : Books().mats)
        for (const TQXSpr_Mat_Zena &p : m.prices) {
            const TQXSpr_Color *record = &*p.color;
            EXPECT_EQ(*record, GetSprColorById(p.color->id_color)) << m.id_mat;
            const auto first = records.constFind(p.color->id_color);
            if (first == records.cend()) {
                records.insert(p.color->id_color, record);
                continue;
            }
            EXPECT_EQ(*first, record) << m.id_mat << " colour " << p.color->id_color;
            ++shared;
        }
    ASSERT_GT(shared, 10);

    // A material copied out keeps its colours after the cache is gone.
    const TQXSpr_Mat frame = *CachedMat(101);
    const TQXSpr_Color white = GetSprColorById(1);
    SprCache::makeCurrent(nullptr);
    EXPECT_EQ(*frame.prices[0].color, white);
}

TEST_F(SprCacheLoad, PricesFollowTheRateOfTheLoadDay)
{
    const std::pair<QDate, double> cases[] = {
        {QDate(2024, 1, 9), 0},     // before the first rate
        {QDate(2024, 1, 10), 900},  // on the day of the first
        {QDate(2024, 2, 29), 900},  // between the two
        {QDate(2024, 3, 1), 1000},  // on the day of the second
        {QDate(2031, 6, 30), 1000}, // long after
    };
    for (const auto &[date, cost] : cases) {
        load(date);
        EXPECT_EQ(SprCache::current().rateDate(), date);
        EXPECT_DOUBLE_EQ(CachedMat(101)->prices[0].zena_seb, cost) << date.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(SprCacheLoad, RateOfACurrencyOnADate)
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
    EXPECT_EQ(Books().vals.size(), 3);

    // A currency added after the load comes with the next load.
    exec(QStringLiteral("insert into SPR_VAL (ID_VAL, SHORT_NAME, NAME) values (4, 'CNY', 'Юань')"));
    exec(QStringLiteral("insert into SPR_VAL_KURS (ID_VAL, FDATE, KURS) values (4, '2024-02-01', 12.5)"));
    const QDateTime feb2(QDate(2024, 2, 2), QTime(0, 0));
    EXPECT_EQ(GetSprValById(4).name, QStringLiteral("<4>"));
    EXPECT_EQ(GetSprValKurs(4, feb2), 1.0);
    load();
    EXPECT_EQ(GetSprValById(4).name, QStringLiteral("Юань"));
    EXPECT_EQ(GetSprValKurs(4, feb2), 12.5);
}

TEST_F(SprCacheLoad, FillingTypesParametersElementsAndNets)
{
    load();
    ASSERT_EQ(Books().zapolnZags.size(), 1);
    const TQXSpr_Zapoln_Zag &zapoln = Books().zapolnZags[0];
    EXPECT_EQ(zapoln.name, QStringLiteral("4-16-4"));
    EXPECT_EQ(zapoln.thickness, 24);
    ASSERT_EQ(zapoln.layers.size(), 3);
    EXPECT_EQ(zapoln.layers[1].vid, 2);
    EXPECT_EQ(zapoln.layers[1].mat, *CachedMat(202));
    EXPECT_EQ(zapoln.layers[1].color.name, QStringLiteral("не определен"));

    const QList<TQXRsh_Param_Name> &params = Books().paramNames;
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0].name, QStringLiteral("Сторона открывания"));
    EXPECT_EQ(params[0].values, (QList<TQXRsh_Param_Value>{{11, QStringLiteral("Левая")},
                                                                      {12, QStringLiteral("Правая")}}));
    EXPECT_EQ(params[2].is_hide, QStringLiteral("T"));

    ASSERT_EQ(Books().zapolnElems.size(), 1);
    const TQXSpr_Zapoln_Elem &elem = Books().zapolnElems[0];
    EXPECT_EQ(elem.mat, *CachedMat(201));
    EXPECT_EQ(elem.w_max, 3000);
    ASSERT_EQ(elem.spec.size(), 2);
    EXPECT_EQ(elem.spec[0].id_str, 1);
    EXPECT_EQ(elem.spec[0].koeff, 1.05);
    EXPECT_EQ(elem.spec[0].sqrt_max, 6);
    EXPECT_EQ(elem.spec[1].razmer, -10);
    EXPECT_EQ(SprCache::current().zapolnElemsOfMat(201), QList<qsizetype>{0});
    EXPECT_TRUE(SprCache::current().zapolnElemsOfMat(202).isEmpty());

    // Nets by name; a coefficient stored as 0 reads as 1.
    ASSERT_EQ(Books().moskZags.size(), 2);
    EXPECT_EQ(Books().moskZags[0].name, QStringLiteral("Антикошка"));
    const TQXSpr_mosk_zag &net = Books().moskZags[1];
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

TEST(SprCacheIndex, FillingElementsOfAMaterialInBookOrder)
{
    SprBooks books;
    for (const int id_mat : {7, 3, 7, 9, 7, 3}) {
        TQXSpr_Zapoln_Elem e;
        e.id_zapoln_elem = int(books.zapolnElems.size()) + 1;
        e.mat.id_mat = id_mat;
        books.zapolnElems.append(e);
    }
    const SprCache cache(books);
    const struct
    {
        int id_mat;
        QList<qsizetype> positions;
    } cases[] = {{7, {0, 2, 4}}, {3, {1, 5}}, {9, {3}}, {0, {}}, {8, {}}};
    for (const auto &c : cases)
        EXPECT_EQ(cache.zapolnElemsOfMat(c.id_mat), c.positions) << c.id_mat;
    EXPECT_TRUE(SprCache().zapolnElemsOfMat(7).isEmpty());
}

TEST_F(SprCacheLoad, FittingsVariantCarriesItsLinesSideLimitsAndKits)
{
    load();
    ASSERT_EQ(Books().tipFurnVars.size(), 1);
    const TQXRsh_Spr_Tip_Furn_Var &v = Books().tipFurnVars[0];
    EXPECT_EQ(v.tip_name, QStringLiteral("Поворотно-откидная"));
    EXPECT_EQ(v.name, QStringLiteral("Левая"));
    EXPECT_EQ(v.ID_PARAM_NAME_SIDE, 1);
    EXPECT_EQ(v.side_param_name, QStringLiteral("Сторона открывания"));
    EXPECT_EQ(v.side_left_value, QStringLiteral("Левая"));
    EXPECT_EQ(v.CNT_STOR, 4);
    EXPECT_EQ(v.STOR_RUCH, 4);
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
    EXPECT_EQ(v.lines[0].id_elem, 4) << "the handle on its side, across from the hinges";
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
    EXPECT_EQ(Books().kompls, QList<TQXKompl_Zag>{kit});
}

TEST_F(SprCacheLoad, SystemsCarryTheirSettingsAndConditions)
{
    load();
    ASSERT_EQ(Books().systems.size(), 2);
    const TQXSpr_Sys &sys = Books().systems[0];
    EXPECT_EQ(sys.cache_index, 0);
    EXPECT_EQ(sys.name, QStringLiteral("Система 60"));
    EXPECT_EQ(sys.is_hide, QStringLiteral("F"));
    EXPECT_EQ(sys.id_color_group, 1);
    EXPECT_EQ(sys.imp, *CachedMat(103));
    EXPECT_EQ(sys.rama4, *CachedMat(101));
    EXPECT_EQ(sys.stv1, *CachedMat(102));
    EXPECT_EQ(sys.zapoln, Books().zapolnZags[0]);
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
    EXPECT_EQ(sys.params[0].param_name, Books().paramNames[1]);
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

    EXPECT_EQ(sys.furns, Books().tipFurnVars);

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
    // empty material 0, which the cache does not take in.
    const TQXSpr_Sys &bars = Books().systems[1];
    EXPECT_EQ(bars.cache_index, 1);
    EXPECT_EQ(bars.vid, 1);
    EXPECT_EQ(bars.rskl_min_w, 18);
    EXPECT_EQ(bars.rskl_vid_basa, 1);
    EXPECT_TRUE(bars.has_tip_17_18);
    EXPECT_EQ(bars.rsh_soed[0].alp_max, 360);
    EXPECT_EQ(bars.zapoln.id_zapoln, 0);
    EXPECT_EQ(bars.zapoln.name, QStringLiteral("не определен"));
    EXPECT_EQ(bars.imp, (TQXSpr_Mat{}));
    EXPECT_FALSE(CachedMat(0));
}

// A line stored under setting 0 belongs to every filling setting of its
// system, ahead of the setting's own lines and with its conditions (header
// 0 in the condition rows); the other system does not get it.
TEST_F(SprCacheLoad, CommonFillingLinesBelongToEverySettingOfTheirSystem)
{
    exec("insert into SPR_RSH_ZAPOLN_SPEC (ID_SYS, ID_SOED_ZAPOLN, ID_STR, ID_MAT, ID_COLOR, VID_RASH, KOL) "
         "values (1, 0, 7, 501, 0, 1, 2)");
    exec("insert into SPR_RSH_PARAM_PRIM values (1, 1, 0, 7, 1, 2, 21)");
    exec("insert into SPR_RSH_ZAPOLN_ZAG (ID_SYS, ID_SOED_ZAPOLN, IDX, NAME) values (2, 1, 1, 'Раскладка')");
    load();
    const TQXSpr_Sys &sys = Books().systems[0];
    ASSERT_EQ(sys.rsh_zapoln.size(), 2);
    for (const TQXSpr_Rsh_Zapoln_Zag &zag : sys.rsh_zapoln) {
        SCOPED_TRACE(zag.id_soed_zapoln);
        ASSERT_FALSE(zag.spec.isEmpty());
        EXPECT_EQ(zag.spec[0].id_str, 7);
        EXPECT_EQ(zag.spec[0].mat, *CachedMat(501));
        EXPECT_EQ(zag.spec[0].kol, 2);
        EXPECT_EQ(zag.spec[0].params, QList{Cond(2, "Цвет уплотнителя", 21, "Черный")});
    }
    ASSERT_EQ(sys.rsh_zapoln[0].spec.size(), 2);
    EXPECT_EQ(sys.rsh_zapoln[0].spec[1].mat_prof, *CachedMat(101));
    EXPECT_EQ(sys.rsh_zapoln[1].spec.size(), 1);
    const TQXSpr_Sys &bars = Books().systems[1];
    ASSERT_EQ(bars.rsh_zapoln.size(), 1);
    EXPECT_TRUE(bars.rsh_zapoln[0].spec.isEmpty());
}

TEST_F(SprCacheLoad, RowsWithoutTheirOwnerAreLeftOut)
{
    load();
    const SprBooks before = Books();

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
    EXPECT_EQ(Books().systems, before.systems);
    EXPECT_EQ(Books().tipFurnVars, before.tipFurnVars);
    EXPECT_EQ(Books().zapolnZags, before.zapolnZags);
}

TEST_F(SprCacheLoad, OrphanPriceRowsDoNotCostLaterMaterialsTheirPrices)
{
    load();
    const QList<TQXSpr_Mat> materials = Books().mats;

    // Price rows of materials that do not exist: before the first material,
    // between two, after the last.
    for (int id_mat : {50, 150, 5000})
        exec(QStringLiteral("insert into SPR_MAT_ZENA (ID_MAT, ID_GROUP_COLOR, ID_GROUP_ZENA, ZENA) "
                            "values (%1, 1, 1, 7)")
                 .arg(id_mat));
    exec(QStringLiteral("insert into SPR_MAT_ZENA values (150, 1, 2, 7)"));
    LogCapture log;
    load();
    EXPECT_EQ(Books().mats, materials);
    EXPECT_EQ(CachedMat(902)->prices.size(), 1);
    const QString text = log.text();
    for (const char *id : {"50", "150", "5000"})
        EXPECT_EQ(text.count(QStringLiteral("Prices of material %1 left out").arg(QLatin1String(id))), 1)
            << text.toStdString();
}

TEST_F(SprCacheLoad, UnknownFittingsVariantOfASystemIsLeftOutAndLogged)
{
    exec(QStringLiteral("insert into SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) values (1, 1, 9, 0)"));
    exec(QStringLiteral("insert into SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) values (2, 7, 1, 0)"));
    LogCapture log;
    load();
    EXPECT_EQ(Books().systems[0].furns, Books().tipFurnVars);
    EXPECT_TRUE(Books().systems[1].furns.isEmpty());
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Fittings variant 1/9 of system 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fittings variant 7/1 of system 2"))) << text.toStdString();
}

TEST_F(SprCacheLoad, EachRowStartsFromEmptyRecords)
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

TEST_F(SprCacheLoad, KitsAndAccessorySetsComeWithTheLoad)
{
    // A second kit and set whose line ids repeat those of the first ones:
    // lines and conditions go to their own kit, set and net only.
    const QString rows[] = {
        "insert into SPR_RSH_KOMPL_ZAG (ID_KOMPL, NAME, VID) values (2, 'Комплект ручки', 0)",
        "insert into SPR_RSH_KOMPL_CNT (ID_KOMPL, ID_KOMPL_CNT, ID_MAT, ID_COLOR, NORMA) values (2, 1, 302, 1, 1)",
        "insert into SPR_RSH_KOMPL_CNT (ID_KOMPL, ID_KOMPL_CNT, ID_MAT, ID_COLOR, NORMA) values (2, 2, 601, 0, 3)",
        "insert into SPR_RSH_KOMPL_CNT_PARAMS (ID_KOMPL, ID_KOMPL_CNT, ID_KOMPL_STR, ID_PARAM_NAME, ID_PARAM_VALUE) "
        "values (2, 2, 1, 1, 12)",
        "insert into AKS_NABOR_ZAG (ID_NABOR, ID_GROUP, NAME, ID_MAT, ID_COLOR) values (2, 1, 'Отлив', 801, 0)",
        "insert into AKS_NABOR_CNT (ID_NABOR, ID_STR, ID_MAT, KOL) values (2, 1, 801, 1)",
        "insert into AKS_NABOR_CNT (ID_NABOR, ID_STR, ID_MAT, KOL) values (2, 2, 902, 2)",
        "insert into SPR_RSH_PARAM_PRIM values (0, 6, 2, 2, 1, 2, 22)",
        "insert into SPR_MOSK_CNT (ID_MOSK, ID_MOSK_STR, ID_MAT, ID_COLOR, NORMA) values (2, 1, 701, 1, 1)",
    };
    for (const QString &row : rows)
        exec(row);
    load();

    ASSERT_EQ(Books().kompls.size(), 2);
    const TQXKompl_Zag hinge = GetKomplZag(1);
    ASSERT_EQ(hinge.lines.size(), 1);
    EXPECT_EQ(hinge.lines[0].params.size(), 1);
    const TQXKompl_Zag handle = GetKomplZag(2);
    EXPECT_EQ(handle.name, QStringLiteral("Комплект ручки"));
    ASSERT_EQ(handle.lines.size(), 2);
    EXPECT_EQ(handle.lines[0].mat, *CachedMat(302));
    EXPECT_TRUE(handle.lines[0].params.isEmpty());
    EXPECT_EQ(handle.lines[1].norma, 3);
    EXPECT_EQ(handle.lines[1].params, (QList<TQXKompl_Param>{{1, QStringLiteral("Сторона открывания"),
                                                              QStringLiteral("Правая"), 1, 12}}));

    // A kit that is not in the cache reads as an empty kit with its id; one
    // added to the database comes with the next load.
    EXPECT_EQ(GetKomplZag(55), (TQXKompl_Zag{55, {}, {}}));
    exec(QStringLiteral("insert into SPR_RSH_KOMPL_ZAG (ID_KOMPL, NAME) values (55, 'Новый')"));
    EXPECT_EQ(GetKomplZag(55).name, QString());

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
    const TQXAks_Nabor_Zag drip = GetAksNaborZag(2);
    EXPECT_EQ(Books().aksNabors, (QList{sill, drip}));
    ASSERT_EQ(drip.lines.size(), 2);
    EXPECT_FALSE(drip.s_not);
    EXPECT_TRUE(drip.lines[0].params.isEmpty());
    EXPECT_EQ(drip.lines[1].kol, 2);
    EXPECT_EQ(drip.lines[1].params, (QList<TQXAks_Nabor_Cnt_Params>{
                                        {2, 22, QStringLiteral("Цвет уплотнителя"), QStringLiteral("Серый")}}));

    // A set that is not cached: id 0 and no name, the rest of the caller's
    // record kept.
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

    const TQXSpr_mosk_zag cat = GetSprMoskZagById(2);
    ASSERT_EQ(cat.lines.size(), 1);
    EXPECT_TRUE(cat.lines[0].params.isEmpty());

    load();
    EXPECT_EQ(Books().kompls.size(), 3);
    EXPECT_EQ(GetKomplZag(55).name, QStringLiteral("Новый"));
}

TEST_F(SprCacheLoad, LookupsNeedNoDatabase)
{
    load();
    const qsizetype materials = Books().mats.size();
    m_tr.reset();

    EXPECT_EQ(GetSprMatById(101).name, QStringLiteral("Рама 60"));
    TQXSpr_Mat missing;
    missing.id_mat = 4040;
    EXPECT_EQ(GetSprMatById(4040), missing);
    EXPECT_EQ(GetKomplZag(55), (TQXKompl_Zag{55, {}, {}}));
    EXPECT_EQ(GetAksNaborZag(7).id_nabor, 0);
    EXPECT_EQ(GetSprValKurs(77, QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 1.0);
    EXPECT_EQ(Books().mats.size(), materials);
}

TEST_F(SprCacheLoad, DataModuleLoadsWhatItCommittedAtTheDayOfItsClock)
{
    TFrmData data;
    data.BASA.attach(s_db->params());
    const auto writeSystem = [&](const QString &sql) {
        TUnitOfWork unit(data.IBTransaction1);
        fb::Query(data.IBTransaction1, sql).execute();
        unit.Commit();
    };
    // A system the data module's transaction wrote, as a book's edit does,
    // and one it has not committed yet.
    writeSystem(QStringLiteral("insert into SPR_PR_SYS (ID_SYS, NAME) values (3, 'Новая')"));
    const auto dropSystem = qScopeGuard([&] { writeSystem(QStringLiteral("delete from SPR_PR_SYS where ID_SYS = 3")); });
    fb::Query(data.IBTransaction1, QStringLiteral("insert into SPR_PR_SYS (ID_SYS, NAME) values (4, 'Черновая')"))
        .execute();
    SprCacheBeside beside;
    InstallSprCacheHook(data, beside, [] { return QDate(2024, 3, 1); });
    data.Hooks.LoadAllSpr();
    data.IBTransaction1.rollbackRetaining();
    EXPECT_EQ(SprCache::current().rateDate(), QDate(2024, 3, 1));
    ASSERT_EQ(Books().systems.size(), 3);
    EXPECT_EQ(Books().systems.last().id_sys, 3);
    EXPECT_DOUBLE_EQ(CachedMat(101)->prices[0].zena_seb, 1000);
}

TEST_F(SprCacheLoad, AFailedLoadKeepsTheCurrentCacheAndSaysWhy)
{
    load();
    const SprCache *loaded = &SprCache::current();
    const SprBooks books = Books();

    // A database without the books, and one that fails at the installations
    // of the systems, after every other book.
    TempDatabase empty;
    fb::Transaction emptyTr(empty.connection());
    EXPECT_THROW(LoadAllSpr(emptyTr, QDate(2024, 3, 1)), fb::Error);

    TempDatabase broken(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    fb::Transaction ddl(broken.connection());
    fb::Query(ddl, QStringLiteral("alter table SPR_RSH_SYS_MONT_SPEC drop PRIM_ID_COLOR")).execute();
    ddl.commit();
    fb::Transaction brokenTr(broken.connection());
    try {
        LoadAllSpr(brokenTr, QDate(2024, 3, 1));
        ADD_FAILURE() << "the load did not fail";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIM_ID_COLOR"))) << e.message().toStdString();
    }

    EXPECT_EQ(&SprCache::current(), loaded);
    EXPECT_EQ(SprCache::current().rateDate(), kFeb15);
    EXPECT_EQ(Books().mats, books.mats);
    EXPECT_EQ(Books().systems, books.systems);
}

// Runs the events until the load beside is settled, or gives up at the deadline.
bool SettledBeside(const SprCacheBeside &beside)
{
    QDeadlineTimer deadline(30000);
    while (beside.loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !beside.loading();
}

SprBooks OneSystem(int id)
{
    SprBooks books;
    books.systems.append(TQXSpr_Sys{});
    books.systems.first().id_sys = id;
    return books;
}

TEST_F(SprCacheLoad, DataModuleLoadsBesideThroughAReaderOfItsOwn)
{
    TFrmData data;
    data.BASA.attach(s_db->params());
    SprCacheBeside beside;
    InstallSprCacheHook(data, beside, [] { return QDate(2024, 3, 1); });

    // Settled where the data module says so.
    data.Hooks.LoadAllSprBeside();
    data.Hooks.SettleSprBeside();
    fb::Query count(data.IBTransaction1, QStringLiteral("select count(*) from SPR_PR_SYS"));
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(Books().systems.size(), count.value(0).toInt());
    EXPECT_EQ(SprCache::current().rateDate(), QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(CachedMat(101)->prices[0].zena_seb, 1000);
    EXPECT_FALSE(beside.loading());
    EXPECT_EQ(data.OwnReaders(), 0);

    // Settled by the event loop; and closing the database waits for a load
    // that runs, its reader gone with it.
    SprCache::makeCurrent(nullptr);
    data.Hooks.LoadAllSprBeside();
    EXPECT_TRUE(SettledBeside(beside));
    EXPECT_EQ(SprCache::current().rateDate(), QDate(2024, 3, 1));
    data.Hooks.LoadAllSprBeside();
    data.CloseBasa(false);
    EXPECT_FALSE(beside.loading());
    EXPECT_EQ(data.OwnReaders(), 0);
}

TEST_F(SprCacheLoad, TheReaderBesideNeverPassesForAnotherWorkstation)
{
    // The first start asks for the only attachment right after connecting,
    // while the books may still be loading beside.
    TFrmData data;
    data.BASA.attach(s_db->params());
    SprCacheBeside beside;
    InstallSprCacheHook(data, beside, [] { return kFeb15; });
    // The fixture's own connection and the module's.
    const qsizetype attached = data.AttachedUsers().size();
    for (int i = 0; i < 5; ++i) {
        data.Hooks.LoadAllSprBeside();
        EXPECT_EQ(data.AttachedUsers().size(), attached);
        data.Hooks.SettleSprBeside();
        EXPECT_EQ(data.AttachedUsers().size(), attached);
    }
}

// Reading the cache never waits for the load beside nor settles it: the
// cache read is the one current until a settle.
TEST_F(SprCacheLoad, ReadingTheCacheNeitherWaitsNorSettles)
{
    const SprCacheScope before(OneSystem(1), kFeb15);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    SprCacheBeside beside;
    beside.start(
        [released] {
            released.wait();
            return std::make_shared<const SprCache>(OneSystem(2), kFeb15);
        },
        [] {});
    EXPECT_EQ(Books().systems.first().id_sys, 1);
    EXPECT_TRUE(beside.loading());
    release.set_value();
    beside.settle();
    EXPECT_FALSE(beside.loading());
    EXPECT_EQ(Books().systems.first().id_sys, 2);

    // One that goes while its load runs waits for it and drops the cache.
    std::promise<void> release2;
    const std::shared_future<void> released2 = release2.get_future().share();
    {
        SprCacheBeside going;
        going.start(
            [released2] {
                released2.wait();
                return std::make_shared<const SprCache>(OneSystem(3), kFeb15);
            },
            [] {});
        release2.set_value();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Books().systems.first().id_sys, 2);
}

// Another workstation's price-list change that lands while a load is under
// way, after the rates are read and before the prices are: the engine
// evaluates a column added to the material kinds, which the load reads in
// between, by waiting until the change is committed. The change gives the
// euro a new rate and the frame a new price in euros, its price in roubles
// the same: a load that takes the new price at the old rate prices it wrong.
class PriceChangeMidLoad
{
public:
    PriceChangeMidLoad() : m_db(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")})
    {
        fb::Transaction ddl(m_db.connection());
        for (const char *sql : {
                 "create table LOAD_GATE (OPENED integer)",
                 // Each look at the gate in a transaction of its own, which sees
                 // the latest commit; given up after 30 seconds.
                 "create function WAIT_FOR_GATE returns integer as\n"
                 "declare deadline timestamp;\n"
                 "declare g integer = 0;\n"
                 "begin\n"
                 "  deadline = dateadd(30 second to cast('now' as timestamp));\n"
                 "  while (g = 0 and cast('now' as timestamp) < deadline) do\n"
                 "    in autonomous transaction do\n"
                 "      select OPENED from LOAD_GATE into :g;\n"
                 "  return g;\n"
                 "end",
             })
            fb::Query(ddl, QString::fromUtf8(sql)).execute();
        ddl.commitRetaining();
        fb::Query(ddl, QStringLiteral("alter table SPR_TIP_GROUP_MAT add GATE computed by (WAIT_FOR_GATE())")).execute();
        fb::Query(ddl, QStringLiteral("insert into LOAD_GATE values (1)")).execute();
        ddl.commit();
    }

    fb::ConnectionParams params() const { return m_db.params(); }

    // Back to the euro at 90 and the frame at 10 euros, the gate shut.
    void reset()
    {
        fb::Transaction tr(m_db.connection());
        change(tr, 90, 10, 0);
        tr.commit();
    }

    // Commits the change from an attachment of its own once a load reads the
    // material kinds; false when none does before the deadline.
    std::future<bool> commitDuringLoad()
    {
        return std::async(std::launch::async, [params = m_db.params()] {
            fb::Connection other(params);
            QDeadlineTimer deadline(30000);
            while (!loadReadsKinds(other))
                if (deadline.hasExpired())
                    return false;
            fb::Transaction tr(other);
            change(tr, 50, 18, 1);
            tr.commit();
            return true;
        });
    }

private:
    static void change(fb::Transaction &tr, int kurs, int zena, int opened)
    {
        fb::Query rate(tr, QStringLiteral("update SPR_VAL_KURS set KURS = :k where ID_VAL = 2 and FDATE = '2024-01-10'"));
        rate.setParam(QStringLiteral("k"), kurs);
        rate.execute();
        fb::Query price(tr, QStringLiteral("update SPR_MAT_ZENA set ZENA = :z where ID_MAT = 101 and "
                                           "ID_GROUP_COLOR = 1 and ID_GROUP_ZENA = 1"));
        price.setParam(QStringLiteral("z"), zena);
        price.execute();
        fb::Query gate(tr, QStringLiteral("update LOAD_GATE set OPENED = :o"));
        gate.setParam(QStringLiteral("o"), opened);
        gate.execute();
    }

    static bool loadReadsKinds(fb::Connection &other)
    {
        fb::Transaction look(other);
        fb::Query q(look, QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID <> "
                                         "current_connection and MON$STATE <> 0 and "
                                         "MON$SQL_TEXT containing 'from SPR_TIP_GROUP_MAT'"));
        q.execute();
        const bool reads = q.next() && q.value(0).toInt() > 0;
        q.close();
        look.commit();
        return reads;
    }

    TempDatabase m_db;
};

// The frame's white price in roubles and the euro's rate, as the current
// cache has them on the day of the load.
std::pair<double, double> FrameWhiteAndEuro()
{
    const TQXSpr_Mat *frame = CachedMat(101);
    double white = 0;
    for (const TQXSpr_Mat_Zena &price : frame ? frame->prices : QList<TQXSpr_Mat_Zena>{})
        if (price.color->id_color == 1)
            white = price.zena_seb;
    return {white, GetSprValKurs(2, QDateTime(kFeb15, QTime(0, 0)))};
}

TEST(SprCacheOneView, AChangeCommittedDuringALoadIsTakenWholeOrNotAtAll)
{
    PriceChangeMidLoad db;
    TFrmData data;
    data.BASA.attach(db.params());
    SprCacheBeside beside;
    InstallSprCacheHook(data, beside, [] { return kFeb15; });
    const auto unload = qScopeGuard([&] {
        RemoveSprCacheHook(data, beside);
        SprCache::makeCurrent(nullptr);
    });

    const struct
    {
        const char *name;
        std::function<void()> load;
    } loads[] = {
        {"beside", [&] {
             data.Hooks.LoadAllSprBeside();
             data.Hooks.SettleSprBeside();
         }},
        {"on the program's connection", [&] { data.Hooks.LoadAllSpr(); }},
    };
    for (const auto &load : loads) {
        SCOPED_TRACE(load.name);
        db.reset();
        std::future<bool> committed = db.commitDuringLoad();
        load.load();
        ASSERT_TRUE(committed.get()) << "no load read the material kinds";
        // As before the change: 10 euros at 90.
        EXPECT_EQ(FrameWhiteAndEuro(), std::make_pair(900.0, 90.0));
        // The next load has it all: 18 euros at 50.
        data.Hooks.LoadAllSpr();
        EXPECT_EQ(FrameWhiteAndEuro(), std::make_pair(900.0, 50.0));
    }
}

TEST_F(SprCacheLoad, AFailedLoadBesideIsLoadedAgainOnTheProgramsThread)
{
    const LogCapture log;
    MsgRecorder boxes;
    SprCacheBeside beside;

    // The load beside fails: the second load stands in, the first failure
    // only logged.
    beside.start([]() -> std::shared_ptr<const SprCache> { throw std::runtime_error("no reader attached"); },
                 [] { SprCache::makeCurrent(std::make_shared<const SprCache>(OneSystem(7), kFeb15)); });
    beside.settle();
    ASSERT_EQ(Books().systems.size(), 1);
    EXPECT_EQ(Books().systems.first().id_sys, 7);
    EXPECT_TRUE(log.text().contains(QStringLiteral("no reader attached"))) << log.text().toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Both fail: the cache read so far stays, and the second failure is shown
    // once the program's thread handles its events.
    beside.start([]() -> std::shared_ptr<const SprCache> { throw std::runtime_error("no reader attached"); },
                 [] { throw std::runtime_error("the books are unreadable"); });
    EXPECT_EQ(Books().systems.first().id_sys, 7);
    EXPECT_TRUE(boxes.shown().isEmpty());
    QDeadlineTimer deadline(30000);
    while (boxes.shown().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("the books are unreadable")));
}

} // namespace
