/*
 * Assembles one fixed window product in memory from reference books held in a temporary database.
 * A Books object must be alive first, because Build() looks up the system, colour, glass unit and
 * the rest by id in the current cache. Build() works from the product's settings to frame, impost,
 * sash, fittings and accessories, each step using pointers to parts made before it. BuildRskl()
 * lays glazing bars over the fixed glass of that finished window. The returned Window owns the
 * product through izd; its other pointers only point into it.
 */
#include "tests/support/FixtureWindow.h"

#include "tests/support/TempDatabase.h"

#include "engine/QXSpecEngine.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXRsklLayout.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Transaction.h"

#include <stdexcept>

namespace fixturewindow {

namespace {

// Keys of rows in the reference data, which must change together with the fixture scripts.
// LayoutColumns and LayoutRows alone are counts.
constexpr int System = 1;
constexpr int White = 1;
constexpr int Insert = 3;
constexpr int GlassUnit = 2;
constexpr int Mounting = 2;
constexpr int FittingsType = 1;
constexpr int FittingsVariant = 1;
constexpr int Net = 3;
constexpr int Sill = 1;
constexpr int GlazingBars = 2;
constexpr int BarMaterial = 101;
constexpr int LayoutColumns = 3;
constexpr int LayoutRows = 2;

// The impost stands at half the width (1300 / 2 = 650). In this file y grows upwards: 0 is the
// bottom bar, Height the top one.
constexpr double Width = 1300;
constexpr double Height = 1400;
constexpr double ImpostX = 650;

// The product's value of a parameter, replacing the line of that name.
void SetParam(TQXIzd &izd, const QString &name, const QString &value)
{
    // Going backwards keeps the indexes still to be visited valid after a removal. The "=" in the
    // prefix spares a longer name that merely begins with this one.
    for (qsizetype i = izd.params.size() - 1; i >= 0; --i)
        if (izd.params[i].startsWith(name + u'='))
            izd.params.removeAt(i);
    izd.AddParam(name + u'=' + value);
}

TQXSoed *AddJoint(TQXKontur &k, int tip, double x, double y)
{
    // The contour takes ownership, so the raw pointer is taken before the move empties the
    // unique_ptr.
    auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, k.izd, &k, 0);
    TQXSoed *raw = soed.get();
    k.AddSoed(std::move(soed));
    return raw;
}

// A filling of the product's type bounded by the bars in order around it.
TQXZapoln *AddFilling(TQXKontur &k, const TQXSpr_Zapoln_Zag &type, const std::vector<TQXElem *> &bars)
{
    // Each bar gets a joint of its own, with the filling as elem1 and the bar as elem2. The joints
    // carry no position of their own (0, 0); the bars say where the filling lies.
    TQXZapoln *z = k.AddZapoln(std::make_unique<TQXZapoln>(type, k.izd, &k, 0));
    for (TQXElem *bar : bars) {
        TQXSoed *s = AddJoint(k, TQXSoed::TipZapoln, 0, 0);
        s->elem1 = z;
        s->elem2 = bar;
        z->AddSoed(s);
    }
    return z;
}

// The joints refer to the filling, so they go before it. The loop runs over a copy of the list,
// which stays intact even if RemoveSoed changes z->soeds.
void DropFilling(TQXKontur &k, TQXZapoln *z)
{
    for (TQXSoed *joint : std::vector<TQXSoed *>(z->soeds))
        k.RemoveSoed(joint);
    k.RemoveZapoln(z);
}

} // namespace

QStringList Scripts()
{
    return {QStringLiteral("refdata.sql"), QStringLiteral("window.sql")};
}

QStringList RsklScripts()
{
    return Scripts() << QStringLiteral("rskl.sql");
}

QDate RateDate()
{
    // A fixed day keeps the rates, and so the prices, independent of when the tests run.
    return QDate(2024, 2, 15);
}

struct Books::Impl
{
    explicit Impl(const QStringList &scripts) : db(TempDatabase::basaScript(), scripts) {}

    TempDatabase db;
};

TSpecEngine *Engine()
{
    // Made at the first call and shared by all products until the program ends; callers must not
    // delete it.
    static TQXSpecEngine engine;
    return &engine;
}

Books::Books(const QStringList &scripts) : impl_(std::make_unique<Impl>(scripts))
{
    // The transaction ends with the constructor, while the database stays in impl_ for the
    // object's life.
    fb::Transaction tr(impl_->db.connection());
    LoadAllSpr(tr, RateDate());
}

Books::~Books()
{
    // The body runs before impl_ is destroyed, so the cache is no longer current by the time the
    // database goes.
    SprCache::makeCurrent(nullptr);
}

Window Build()
{
    Window w;
    w.izd = std::make_unique<TQXIzd>(Engine());
    TQXIzd &izd = *w.izd;
    izd.sys = GetSprSysById(System);
    // Arrays let one index pick the same side throughout: 0 bottom, 1 left, 2 top, 3 right, as in
    // frame_bars and sash_bars.
    const TQXSpr_Mat rama[4] = {izd.sys.rama1, izd.sys.rama2, izd.sys.rama3, izd.sys.rama4};
    const TQXSpr_Mat stv[4] = {izd.sys.stv1, izd.sys.stv2, izd.sys.stv3, izd.sys.stv4};
    for (int i = 0; i < 4; ++i) {
        izd.mat_rama[i] = rama[i];
        izd.mat_stv[i] = stv[i];
    }
    izd.mat_imp = izd.sys.imp;
    izd.color = GetSprColorById(White);
    izd.zapoln = GetSprZapolnZagById(GlassUnit);
    izd.vst = GetSysVstZag(izd.sys, Insert);
    izd.mont = GetSysMontZag(izd.sys, Mounting);
    izd.UpdateParamList();
    // Set after UpdateParamList(), so that this value replaces whatever line the list has under
    // the name.
    SetParam(izd, QStringLiteral("Москитная сетка"), QStringLiteral("Да"));

    // The new product's rectangle.
    izd.MakeRectangle(int(Width), int(Height));
    TQXKontur &frame = *izd.konturs.front();
    w.frame = &frame;
    for (int i = 0; i < 4; ++i)
        w.frame_bars[i] = frame.elems[std::size_t(i)].get();
    TQXElem *const *f = w.frame_bars;

    // A vertical impost from the bottom bar to the top bar splits the filling.
    TQXSoed *foot = AddJoint(frame, TQXSoed::TipT, ImpostX, 0);
    foot->elem2 = f[0];
    TQXSoed *head = AddJoint(frame, TQXSoed::TipT, ImpostX, Height);
    head->elem2 = f[2];
    w.impost = frame.AddElem(
        std::make_unique<TQXElem>(izd.mat_imp, izd.color, foot, head, &izd, &frame, 0, 0));
    // The rectangle's one filling spans both openings, so it makes way for one filling on each
    // side of the impost.
    DropFilling(frame, frame.zapolns.front().get());
    // The left filling is temporary: it lends its type and layers to the sash's glass and is
    // dropped after that.
    TQXZapoln *left = AddFilling(frame, izd.zapoln, {f[0], f[1], f[2], w.impost});
    w.fixed_glass = AddFilling(frame, izd.zapoln, {f[0], w.impost, f[2], f[3]});

    // A sash in the left opening, its corners on the opening's corners, its
    // bars bottom, left, top, right against the bars around the opening.
    TQXElem *const around[4] = {f[0], f[1], f[2], w.impost};
    const double corners[4][2] = {{0, 0}, {0, Height}, {ImpostX, Height}, {ImpostX, 0}};
    TQXKontur &sash = *izd.AddKontur(
        std::make_unique<TQXKontur>(&frame, &izd, 0, frame.a, frame.b, frame.c, frame.d));
    w.sash = &sash;
    TQXSoed *k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = AddJoint(sash, TQXSoed::TipCorner, corners[i][0], corners[i][1]);
    // Bar i joins corner i - 1, wrapping round, to corner i. Bar 0 goes from k[3] (650, 0) to k[0]
    // (0, 0), the bottom; bar 1 from k[0] to k[1] (0, 1400), the left side.
    for (int i = 0; i < 4; ++i)
        w.sash_bars[i] = sash.AddElem(std::make_unique<TQXElem>(izd.mat_stv[i], izd.color, k[(i + 3) % 4],
                                                                k[i], &izd, &sash, 0, 0));
    // These joints tie the sash to its opening and belong to the product, not to either contour.
    // Equal indexes face each other, so sash bar 3 meets the impost.
    for (int i = 0; i < 4; ++i) {
        auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, &sash, 0);
        pril->elem1 = w.sash_bars[i];
        pril->elem2 = around[i];
        izd.AddSoed(std::move(pril));
    }
    w.sash_glass = AddFilling(sash, left->zapoln_zag, {w.sash_bars[0], w.sash_bars[1], w.sash_bars[2],
                                                       w.sash_bars[3]});
    // Copied while left still exists; DropFilling comes next.
    w.sash_glass->layers = left->layers;
    DropFilling(frame, left);
    izd.Recalc(false);

    // Tilt-and-turn fittings opening to the left, and the net.
    TQXRsh_Spr_Tip_Furn_Var var;
    GetTipFurnVar(FittingsType, FittingsVariant, var);
    sash.is_stv = true;
    sash.stv_tip = var.id_tip;
    sash.stv_id_furn = var.id_tip_furn;
    sash.stv_id_furn_var = var.id_var;
    sash.stv_id_furn_name = var.tip_name;
    sash.stv_id_furn_var_name = var.name;
    sash.n_pl = 1;
    // The name and value of the opening side come from the variant's own data, so the line matches
    // what the books call it.
    sash.stv_params = {var.side_param_name + u'=' + var.side_left_value,
                       QStringLiteral("Цвет уплотнителя=Черный")};
    sash.id_mosk = Net;
    sash.mosk_params = {QStringLiteral("Москитная сетка=Да")};

    // Accessories: a sill from the bottom right corner to the bottom left one,
    // 50 past each; a piece behind the right opening from an anchor at the
    // impost's foot to the bottom right corner, with a parameter of its own.
    TQXSoed *const corner_right = frame.soeds[0].get();
    // Relies on the rectangle's corner joints standing first in the list, bottom right and then
    // bottom left; the impost's joints were added later.
    TQXSoed *const corner_left = frame.soeds[1].get();
    w.anchor = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, 0, 0, 0, &izd, nullptr, 0));
    w.anchor->elem1 = w.impost;
    w.anchor->elem2 = f[0];
    w.sill = izd.AddAks(
        std::make_unique<TQXAks>(Sill, corner_right, corner_left, &izd, 0, 50, 50, 0, izd.color));
    w.right_piece = izd.AddAks(
        std::make_unique<TQXAks>(Sill, w.anchor, corner_right, &izd, 0, 0, 0, 0, izd.color));
    w.right_piece->is_front = false;
    w.right_piece->params = {QStringLiteral("Крепление=Саморез")};
    // The first Recalc ran before the fittings, net and accessories were set; this one takes them
    // in.
    izd.Recalc(false);
    return w;
}

Window BuildRskl()
{
    Window w = Build();
    TRsklLayoutParams params;
    params.id_sys = GlazingBars;
    params.id_mat_vert = params.id_mat_hor = BarMaterial;
    params.id_color_vert = params.id_color_hor = White;
    params.vid_soed = TRsklLayoutParams::Cross;
    params.cnt_hor = LayoutColumns;
    params.cnt_vert = LayoutRows;
    QString message;
    // Only the fixed glass is passed, so the sash's glass gets no bars. On a refusal the exception
    // carries the message, and the half-made window is freed with w.
    if (!RsklLayoutNew(*w.izd, {w.fixed_glass}, params, message))
        throw std::runtime_error(message.toStdString());
    return w;
}

} // namespace fixturewindow
