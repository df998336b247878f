#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include "core/Version.h"
#include "model/IzdDocument.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"

#include <QFile>
#include <QPolygonF>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One line of the bill of materials as the golden file keeps it.
QString SpecLine(const TQXCadSpecDetals &row)
{
    const auto num = [](double v) { return QString::number(v, 'f', 3); };
    return QStringList{QString::number(row.spr_vid),
                       QString::number(row.id_obj),
                       row.vid_name,
                       row.obj_name,
                       QString::number(row.mat->id_mat),
                       row.mat->art,
                       QString::number(row.color.id_color),
                       row.color.name,
                       QString::number(row.qty),
                       num(row.w),
                       num(row.h),
                       num(row.alp1),
                       num(row.alp2),
                       num(row.kol),
                       num(row.koeff),
                       num(row.zena_exp)}
        .join(u'\t');
}

const QString SpecHeader = QStringLiteral(
    "kind\tobject\tgroup\tobject text\tmaterial\tarticle\tcolour\tcolour name\tqty\tlength\twidth\t"
    "angle 1\tangle 2\ttotal\tkoeff\tprice");

QStringList SpecLines(const TQXIzd &izd)
{
    QStringList lines{SpecHeader};
    for (const TQXCadSpecDetals &row : izd.spec_detals)
        lines.append(SpecLine(row));
    lines.append(QStringLiteral("price\t") + QString::number(izd.SpecDetalsTotal(), 'f', 2));
    return lines;
}

// Set ZB_WRITE_GOLDEN=1 to write the golden files anew from what the
// program makes now; review every changed line before committing them.
QByteArray Golden(const QString &name, const QByteArray &now)
{
    const QString path = TempDatabase::fixturePath(name);
    if (qEnvironmentVariableIsSet("ZB_WRITE_GOLDEN")) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(now);
        ADD_FAILURE() << "wrote " << path.toStdString();
        return now;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    // A document carries the version of the program that wrote it: the
    // golden one stands for what this build writes.
    QByteArray golden = in.readAll();
    static const QRegularExpression written(QStringLiteral("<izd ver=\"[^\"]*\""));
    return QString::fromUtf8(golden)
        .replace(written, QStringLiteral("<izd ver=\"%1\"").arg(QLatin1String(zb::kProgramVersion)))
        .toUtf8();
}

// A suite over the books of Scripts::list(), made once for the suite.
template <typename Scripts>
class BooksSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books = new fixturewindow::Books(Scripts::list()); }
    static void TearDownTestSuite()
    {
        delete books;
        books = nullptr;
    }

    static inline fixturewindow::Books *books = nullptr;
};

struct WindowBooks
{
    static QStringList list() { return fixturewindow::Scripts(); }
};
// With filling lines common to every setting of the window's system.
struct CommonLinesBooks
{
    static QStringList list() { return fixturewindow::Scripts() << QStringLiteral("glazing_common.sql"); }
};
// With the 3 x 2 layout in the right opening's glass unit.
struct RsklBooks
{
    static QStringList list() { return fixturewindow::RsklScripts(); }
};

using FixtureWindowTest = BooksSuite<WindowBooks>;
using FixtureWindowCommonLinesTest = BooksSuite<CommonLinesBooks>;
using FixtureWindowRsklTest = BooksSuite<RsklBooks>;

// A document one node a line, for a readable difference.
QStringList Nodes(const QByteArray &document)
{
    return QString::fromUtf8(document).replace(QStringLiteral("><"), QStringLiteral(">\n<")).split(u'\n');
}

void ExpectSameLines(const QStringList &golden, const QStringList &now)
{
    for (qsizetype i = 0; i < std::max(golden.size(), now.size()); ++i) {
        const QString g = i < golden.size() ? golden[i] : QStringLiteral("(none)");
        const QString n = i < now.size() ? now[i] : QStringLiteral("(none)");
        EXPECT_EQ(n.toStdString(), g.toStdString()) << "line " << i + 1;
    }
}


// Every part whose rows the product's recalculation gathers, the product too.
std::vector<TCadObject *> Parts(TQXIzd &izd)
{
    std::vector<TCadObject *> parts{&izd};
    for (const auto &soed : izd.soeds)
        parts.push_back(soed.get());
    for (const auto &kontur : izd.konturs) {
        parts.push_back(kontur.get());
        for (const auto &soed : kontur->soeds)
            parts.push_back(soed.get());
        for (const auto &zapoln : kontur->zapolns) {
            parts.push_back(zapoln.get());
            for (const auto &elem : zapoln->rskl_elems)
                parts.push_back(elem.get());
            for (const auto &soed : zapoln->rskl_soeds)
                parts.push_back(soed.get());
        }
        for (const auto &elem : kontur->elems)
            parts.push_back(elem.get());
    }
    return parts;
}

// After a recalculation each part holds the rows of its shape as the
// recalculation left it: calculated once more alone, none changes.
void ExpectEveryPartKeepsTheRowsOfItsFinalShape(TQXIzd &izd, const char *edit)
{
    izd.Recalc(false);
    for (TCadObject *part : Parts(izd)) {
        if (part == &izd)
            continue;
        const QList<TQXCadSpecDetals> rows = part->spec_detals;
        izd.engine->CalcCadObjectSpec(*part);
        EXPECT_EQ(part->spec_detals, rows) << edit << ": part " << part->id << " of kind " << part->vid;
    }
}

// Moves the joints at x `from` of the contour to x `to`.
void MoveJoints(TQXKontur &kontur, float from, float to)
{
    for (const auto &soed : kontur.soeds)
        if (soed->x == from)
            soed->x = to;
}

struct Edit
{
    const char *name;
    std::function<void(fixturewindow::Window &)> apply;
};

const Edit WindowEdits[] = {
    {"as built", [](fixturewindow::Window &) {}},
    {"the frame 150 wider", [](fixturewindow::Window &w) { MoveJoints(*w.frame, 1300, 1450); }},
    {"the impost moved left",
     [](fixturewindow::Window &w) {
         for (TQXSoed *end : {w.impost->soed1, w.impost->soed2})
             end->x -= 40;
     }},
    {"a division point on the impost",
     [](fixturewindow::Window &w) {
         auto point = std::make_unique<TQXSoed>(TQXSoed::TipPoint, 650, 700, 0, w.izd.get(), w.frame, 0);
         point->elem1 = w.impost;
         w.frame->AddSoed(std::move(point));
     }},
};

} // namespace

TEST_F(FixtureWindowTest, BillOfMaterialsAndPriceAreTheGoldenOnes)
{
    const fixturewindow::Window w = fixturewindow::Build();
    EXPECT_TRUE(w.izd->calc_messages.isEmpty()) << w.izd->calc_messages.join(u'\n').toStdString();
    EXPECT_TRUE(w.izd->IsGeometryValid());
    const QStringList now = SpecLines(*w.izd);
    const QString golden =
        QString::fromUtf8(Golden(QStringLiteral("window_spec.tsv"), now.join(u'\n').toUtf8() + '\n'));
    ExpectSameLines(golden.split(u'\n', Qt::SkipEmptyParts), now);
}

TEST_F(FixtureWindowTest, DocumentIsTheGoldenOneAndRebuildsTheSameWindow)
{
    const fixturewindow::Window w = fixturewindow::Build();
    const QByteArray document = SaveIzdDocument(*w.izd);
    const QByteArray golden = Golden(QStringLiteral("window.xml"), document);
    ExpectSameLines(Nodes(golden), Nodes(document));

    QString message;
    std::unique_ptr<TQXIzd> loaded = LoadIzdDocument(golden, fixturewindow::Engine(), message);
    ASSERT_TRUE(loaded) << message.toStdString();
    loaded->Recalc(false);
    ExpectSameLines(SpecLines(*w.izd), SpecLines(*loaded));

    // What a loaded window writes reads back to the same bytes. (A joint's
    // contour and second point are written, not read: the built window's
    // document carries them, the loaded one's only after recalculation.)
    const QByteArray again = SaveIzdDocument(*loaded);
    std::unique_ptr<TQXIzd> reloaded = LoadIzdDocument(again, fixturewindow::Engine(), message);
    ASSERT_TRUE(reloaded) << message.toStdString();
    reloaded->Recalc(false);
    ExpectSameLines(Nodes(again), Nodes(SaveIzdDocument(*reloaded)));
}

// The handle mark of a sash stands on the bar that carries the handle, in the
// middle of its length and of its width, from the very calculation that
// chose that bar: the editor draws it from there. The handle is on the
// upright across from the hinges, and so is the handle's row.
TEST_F(FixtureWindowTest, TheHandleMarkStandsOnItsBarFromTheCalculationThatChoseIt)
{
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<TQXIzd>(fixturewindow::Window &)> product;
        int handle_side;
        int hinge_side;
    };
    const auto sash_of = [](TQXIzd &izd) -> TQXKontur & { return *izd.konturs.back(); };
    const Case cases[] = {
        // Build() calculates the window once after giving the sash its fittings.
        {"fittings just chosen, left", [](fixturewindow::Window &w) { return std::move(w.izd); }, 2, 4},
        {"turned to the right",
         [&](fixturewindow::Window &w) {
             QStringList &params = sash_of(*w.izd).stv_params;
             params.replaceInStrings(QStringLiteral("=Левая"), QStringLiteral("=Правая"));
             w.izd->Recalc(false);
             return std::move(w.izd);
         },
         4, 2},
        {"read from its document",
         [](fixturewindow::Window &w) {
             QString message;
             std::unique_ptr<TQXIzd> loaded =
                 LoadIzdDocument(SaveIzdDocument(*w.izd), fixturewindow::Engine(), message);
             if (loaded)
                 loaded->Recalc(false);
             return loaded;
         },
         2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixturewindow::Window w = fixturewindow::Build();
        const std::unique_ptr<TQXIzd> izd = c.product(w);
        ASSERT_TRUE(izd);
        const TQXKontur &sash = sash_of(*izd);
        ASSERT_TRUE(sash.parent_kontur);
        ASSERT_EQ(sash.elem_chain.size(), 4u);
        QList<int> handleRows;
        for (const TQXCadSpecDetals &row : sash.spec_detals)
            if (row.mat->art.trimmed() == u"H10")
                handleRows << row.id_obj;
        EXPECT_EQ(handleRows, QList<int>{sash.elem_chain[c.handle_side - 1]->id}) << "the handle's row on its bar";
        for (int side = 1; side <= 4; ++side) {
            const TQXElem &bar = *sash.elem_chain[side - 1];
            EXPECT_EQ(bar.is_rotate, side == c.hinge_side) << "side " << side;
            EXPECT_EQ(bar.is_ruch, side == c.handle_side) << "side " << side;
            if (!bar.is_ruch)
                continue;
            const TCadPoint mid{(bar.soed1->x + bar.soed2->x) / 2, (bar.soed1->y + bar.soed2->y) / 2, 0};
            EXPECT_NEAR(std::hypot(bar.ruch_pos.x - mid.x, bar.ruch_pos.y - mid.y), bar.w_mat / 2, 0.01);
            QPolygonF outline;
            for (const TCadPoint &p : bar.outline)
                outline << QPointF(p.x, p.y);
            EXPECT_TRUE(outline.containsPoint(QPointF(bar.ruch_pos.x, bar.ruch_pos.y), Qt::OddEvenFill))
                << bar.ruch_pos.x << ", " << bar.ruch_pos.y;
            // The lever runs along the bar.
            const double along = std::abs((bar.soed2->x - bar.soed1->x) * bar.ruch_dir.x +
                                          (bar.soed2->y - bar.soed1->y) * bar.ruch_dir.y) /
                std::hypot(bar.soed2->x - bar.soed1->x, bar.soed2->y - bar.soed1->y);
            EXPECT_NEAR(along, 100, 0.01);
        }
    }
}

TEST_F(FixtureWindowTest, RequestDocumentBuildsAPricedRectangle)
{
    const QByteArray request =
        "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"0\" id_sys=\"1\" w=\"1000\" h=\"1500\" id_color=\"1\" "
        "id_mat_rama1=\"101\" id_mat_rama2=\"101\" id_mat_rama3=\"101\" id_mat_rama4=\"101\" "
        "id_mat_stv1=\"102\" id_mat_stv2=\"102\" id_mat_stv3=\"102\" id_mat_stv4=\"102\" id_mat_imp=\"103\" "
        "id_zapoln=\"2\" id_vst=\"3\" id_mont=\"2\" "
        "params=\"Москитная сетка=Да&#10;Цвет уплотнителя=Черный\"/></Orvanex_4>";
    QString message;
    const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(request, fixturewindow::Engine(), message);
    ASSERT_TRUE(izd) << message.toStdString();
    izd->Recalc(false);
    EXPECT_TRUE(izd->calc_messages.isEmpty());
    EXPECT_EQ(izd->last_id, 14);
    EXPECT_DOUBLE_EQ(izd->perimeter, 5000);
    EXPECT_DOUBLE_EQ(izd->area, 1.5e6);

    // Insert and mounting first: the sill support along the perimeter, a
    // connector for the one filling, two cans of foam for 5 m, 1.5 m2 of work.
    const struct
    {
        int kind, id_mat;
        double kol;
    } own[] = {{9, 901, 5000}, {9, 601, 1}, {11, 902, 2}, {11, 903, 1.5}};
    ASSERT_GT(izd->spec_detals.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(izd->spec_detals[i].spr_vid, own[i].kind);
        EXPECT_EQ(izd->spec_detals[i].mat->id_mat, own[i].id_mat);
        EXPECT_DOUBLE_EQ(izd->spec_detals[i].kol, own[i].kol);
    }
    // Every frame bar gets its profile, the glass unit its glass and spacer.
    int bars = 0;
    int glass = 0;
    for (const TQXCadSpecDetals &row : izd->spec_detals) {
        bars += row.spr_vid == 1 && row.mat->id_mat == 101;
        glass += row.spr_vid == 2 && row.mat->id_mat == 203;
    }
    EXPECT_EQ(bars, 4);
    EXPECT_EQ(glass, 2);
    EXPECT_GT(izd->SpecDetalsTotal(), 0);
}

// Each glazed edge (four per glass unit, two units) gets the common
// connector line ahead of its bead; the common line whose condition the
// window does not meet gives nothing.
TEST_F(FixtureWindowCommonLinesTest, CommonFillingLinesReachTheBillOfMaterials)
{
    const fixturewindow::Window w = fixturewindow::Build();
    const QString glazing = QStringLiteral("Заполнение: Стеклопакет 24 со штапиком");
    QList<int> connectors;
    int beads = 0;
    int corners = 0;
    for (const TQXCadSpecDetals &row : w.izd->spec_detals) {
        if (row.spr_vid != 0 || row.obj_name != glazing)
            continue;
        if (row.mat->id_mat == 601) {
            connectors.append(row.id_obj);
            EXPECT_EQ(row.qty, 2);
            EXPECT_DOUBLE_EQ(row.kol, 2);
        } else if (row.mat->id_mat == 105) {
            ++beads;
            EXPECT_TRUE(!connectors.isEmpty() && connectors.last() == row.id_obj) << row.id_obj;
        }
        corners += row.mat->id_mat == 704;
    }
    EXPECT_EQ(connectors.size(), 8);
    EXPECT_EQ(beads, 8);
    EXPECT_EQ(corners, 0);
}

TEST_F(FixtureWindowRsklTest, BillOfMaterialsAndPriceAreTheGoldenOnes)
{
    const fixturewindow::Window w = fixturewindow::BuildRskl();
    EXPECT_TRUE(w.izd->calc_messages.isEmpty()) << w.izd->calc_messages.join(u'\n').toStdString();
    EXPECT_TRUE(w.izd->IsGeometryValid());
    const QStringList now = SpecLines(*w.izd);
    const QString golden =
        QString::fromUtf8(Golden(QStringLiteral("window_rskl_spec.tsv"), now.join(u'\n').toUtf8() + '\n'));
    ExpectSameLines(golden.split(u'\n', Qt::SkipEmptyParts), now);
}

TEST_F(FixtureWindowRsklTest, DocumentIsTheGoldenOneAndRebuildsTheSameWindow)
{
    const fixturewindow::Window w = fixturewindow::BuildRskl();
    const QByteArray document = SaveIzdDocument(*w.izd);
    const QByteArray golden = Golden(QStringLiteral("window_rskl.xml"), document);
    ExpectSameLines(Nodes(golden), Nodes(document));

    QString message;
    std::unique_ptr<TQXIzd> loaded = LoadIzdDocument(golden, fixturewindow::Engine(), message);
    ASSERT_TRUE(loaded) << message.toStdString();
    // The document keeps no joint settings: the first recalculation chooses
    // them after the bars, the second gives the bars their allowances, as
    // the editor and the order recalculation do on opening.
    loaded->Recalc(false);
    loaded->Recalc(false);
    ExpectSameLines(SpecLines(*w.izd), SpecLines(*loaded));

    // The layout reads back and writes the same bytes again (the joints'
    // unread fields aside, as for the window itself).
    const QByteArray again = SaveIzdDocument(*loaded);
    std::unique_ptr<TQXIzd> reloaded = LoadIzdDocument(again, fixturewindow::Engine(), message);
    ASSERT_TRUE(reloaded) << message.toStdString();
    reloaded->Recalc(false);
    reloaded->Recalc(false);
    ExpectSameLines(Nodes(again), Nodes(SaveIzdDocument(*reloaded)));
    EXPECT_EQ(static_cast<const TQXZapoln *>(reloaded->FindObjectById(w.fixed_glass->id))->rskl_elems.size(), 7u);
}

// The golden layout rows worked out by hand from the books (rskl.sql on
// window.sql):
// - Light opening of the right glass unit: x 690 (impost axis 650 + half its
//   80) to 1240 (frame 1300 - 60), y 60 to 1340. Three columns: 690 +
//   550 / 3 = 873.33 and 690 + 1100 / 3 = 1056.67 round to 873 and 1057; two
//   rows: 700. So two nodes, (873, 700) and (1057, 700), and seven bars: up
//   and down from each node, left from the first, right from the second and
//   one between them.
// - Edge ends are laid on the light opening and carried by the bars onto
//   the glass outline, 14 mm deeper into the rebate: x 676 and 1254, y 46
//   and 1354.
// - Length = chord + allowance at each end (content line delta_w: edge 0.5,
//   node 1) + default reach beyond the joint (node 2, edge 0): a vertical
//   bar 654 + 0.5 + 1 + 2 = 657.5, an outer horizontal one 197 + 3.5 =
//   200.5, the middle one 184 + 1 + 1 + 2 + 2 = 190.
// - Rows: "Шпрос 18"'s one line, R60 cut (DUBLE_RASKR 1), ugol 90: qty 1,
//   w = kol = length, angles 90 and 90; a node's connector line, A15 white
//   by count: qty 1, kol 1; an edge setting has no lines and no rows.
// - Price: Σ kol × koeff × price: 3221 mm of bars × 0.001 × 1350 = 4348.35
//   and 2 × 1 × 0.001 × 270 = 0.54 on top of the window's 28339.31, 32688.20.
TEST_F(FixtureWindowRsklTest, LayoutRowsAreTheHandCheckedOnes)
{
    const fixturewindow::Window w = fixturewindow::BuildRskl();
    const TQXZapoln &glass = *w.fixed_glass;
    const auto at = [](const TQXRsklSoed *s) { return std::pair{s->x, s->y}; };
    using Pt = std::pair<float, float>;
    const struct
    {
        Pt s1, s2;
        int tip1, tip2;
        double length;
    } bars[] = {
        {{873, 46}, {873, 700}, 0, 1, 657.5},   {{873, 700}, {873, 1354}, 1, 0, 657.5},
        {{676, 700}, {873, 700}, 0, 1, 200.5},  {{1057, 46}, {1057, 700}, 0, 1, 657.5},
        {{1057, 700}, {1057, 1354}, 1, 0, 657.5}, {{1057, 700}, {873, 700}, 1, 1, 190},
        {{1254, 700}, {1057, 700}, 0, 1, 200.5},
    };
    ASSERT_EQ(glass.rskl_elems.size(), std::size(bars));
    EXPECT_EQ(glass.rskl_soeds.size(), 8u); // two nodes, six edge ends
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        SCOPED_TRACE(i);
        const TQXRsklElem &bar = *glass.rskl_elems[i];
        EXPECT_EQ(at(bar.s1), bars[i].s1);
        EXPECT_EQ(at(bar.s2), bars[i].s2);
        EXPECT_EQ(bar.s1->tip_soed, bars[i].tip1);
        EXPECT_EQ(bar.s2->tip_soed, bars[i].tip2);
        EXPECT_DOUBLE_EQ(bar.length, bars[i].length);
    }

    // The window's own rows stay as they are, in order; the layout's come
    // after its glass unit's.
    const fixturewindow::Window plain = fixturewindow::Build();
    QList<TQXCadSpecDetals> own;
    QList<TQXCadSpecDetals> layout;
    for (const TQXCadSpecDetals &row : w.izd->spec_detals)
        (row.vid_name.startsWith(QStringLiteral("Раскладка: ")) ? layout : own).append(row);
    QStringList own_lines;
    QStringList plain_lines;
    for (const TQXCadSpecDetals &row : own)
        own_lines.append(SpecLine(row));
    for (const TQXCadSpecDetals &row : plain.izd->spec_detals)
        plain_lines.append(SpecLine(row));
    ExpectSameLines(plain_lines, own_lines);

    ASSERT_EQ(layout.size(), 9);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TQXCadSpecDetals &row = layout[i];
        EXPECT_EQ(row.spr_vid, 4);
        EXPECT_EQ(row.id_obj, glass.rskl_elems[std::size_t(i)]->id);
        EXPECT_EQ(row.obj_name, QStringLiteral("Используемые профили: Шпрос 18"));
        EXPECT_EQ(row.mat->id_mat, 101);
        EXPECT_EQ(row.color.id_color, 1);
        EXPECT_EQ(row.qty, 1);
        EXPECT_DOUBLE_EQ(row.w, bars[i].length);
        EXPECT_DOUBLE_EQ(row.kol, bars[i].length);
        EXPECT_EQ(row.alp1, 90);
        EXPECT_EQ(row.alp2, 90);
    }
    for (int i = 7; i < 9; ++i) {
        SCOPED_TRACE(i);
        const TQXCadSpecDetals &row = layout[i];
        EXPECT_EQ(row.spr_vid, 0);
        const auto *node = glass.FindRsklSoedById(row.id_obj);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->tip_soed, TQXRsklSoed::TipNode);
        EXPECT_EQ(row.obj_name, QStringLiteral("Соединение: Узел раскладки"));
        EXPECT_EQ(row.mat->id_mat, 401);
        EXPECT_EQ(row.color.id_color, 1);
        EXPECT_EQ(row.qty, 1);
        EXPECT_DOUBLE_EQ(row.kol, 1);
    }
    EXPECT_NEAR(w.izd->SpecDetalsTotal() - plain.izd->SpecDetalsTotal(), 3221 * 0.001 * 1350 + 2 * 0.001 * 270,
                1e-6);
    EXPECT_NEAR(w.izd->SpecDetalsTotal(), 32688.20, 0.005);
}

TEST_F(FixtureWindowTest, EveryPartKeepsTheRowsOfItsFinalShape)
{
    for (const Edit &edit : WindowEdits) {
        fixturewindow::Window w = fixturewindow::Build();
        edit.apply(w);
        ExpectEveryPartKeepsTheRowsOfItsFinalShape(*w.izd, edit.name);
        // Once more with the shape unchanged: the rows stay those of it.
        ExpectEveryPartKeepsTheRowsOfItsFinalShape(*w.izd, edit.name);
    }
}

// Recalculated once more unchanged, every part's rows and the product's own
// come out as they were, their texts included: no rows revision moves.
void ExpectAnUnchangedRecalculationMovesNoRevision(TQXIzd &izd, const char *edit)
{
    izd.Recalc(false);
    izd.Recalc(false);
    std::vector<std::pair<TCadObject *, std::uint64_t>> revisions;
    for (TCadObject *part : Parts(izd))
        revisions.emplace_back(part, part->rows_revision);
    izd.Recalc(false);
    for (const auto &[part, revision] : revisions)
        EXPECT_EQ(part->rows_revision, revision) << edit << ": part " << part->id << " of kind " << part->vid;
}

TEST_F(FixtureWindowTest, AnUnchangedRecalculationLeavesEveryPartsRows)
{
    for (const Edit &edit : WindowEdits) {
        fixturewindow::Window w = fixturewindow::Build();
        edit.apply(w);
        ExpectAnUnchangedRecalculationMovesNoRevision(*w.izd, edit.name);
    }
}

TEST_F(FixtureWindowRsklTest, AnUnchangedRecalculationLeavesEveryPartsRows)
{
    for (const Edit &edit : WindowEdits) {
        fixturewindow::Window w = fixturewindow::BuildRskl();
        edit.apply(w);
        ExpectAnUnchangedRecalculationMovesNoRevision(*w.izd, edit.name);
    }
}

TEST_F(FixtureWindowRsklTest, EveryPartKeepsTheRowsOfItsFinalShape)
{
    for (const Edit &edit : WindowEdits) {
        fixturewindow::Window w = fixturewindow::BuildRskl();
        edit.apply(w);
        ExpectEveryPartKeepsTheRowsOfItsFinalShape(*w.izd, edit.name);
    }
}
