#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include "model/IzdDocument.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"

#include <QFile>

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
                       QString::number(row.mat.id_mat),
                       row.mat.art,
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
    return in.readAll();
}

class FixtureWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books = new fixturewindow::Books; }
    static void TearDownTestSuite()
    {
        delete books;
        books = nullptr;
    }

    static inline fixturewindow::Books *books = nullptr;
};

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
    std::unique_ptr<TQXIzd> loaded = LoadIzdDocument(golden, message);
    ASSERT_TRUE(loaded) << message.toStdString();
    loaded->Recalc(false);
    ExpectSameLines(SpecLines(*w.izd), SpecLines(*loaded));

    // What a loaded window writes reads back to the same bytes. (A joint's
    // contour and second point are written, not read: the built window's
    // document carries them, the loaded one's only after recalculation.)
    const QByteArray again = SaveIzdDocument(*loaded);
    std::unique_ptr<TQXIzd> reloaded = LoadIzdDocument(again, message);
    ASSERT_TRUE(reloaded) << message.toStdString();
    reloaded->Recalc(false);
    ExpectSameLines(Nodes(again), Nodes(SaveIzdDocument(*reloaded)));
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
    const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(request, message);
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
        EXPECT_EQ(izd->spec_detals[i].mat.id_mat, own[i].id_mat);
        EXPECT_DOUBLE_EQ(izd->spec_detals[i].kol, own[i].kol);
    }
    // Every frame bar gets its profile, the glass unit its glass and spacer.
    int bars = 0;
    int glass = 0;
    for (const TQXCadSpecDetals &row : izd->spec_detals) {
        bars += row.spr_vid == 1 && row.mat.id_mat == 101;
        glass += row.spr_vid == 2 && row.mat.id_mat == 203;
    }
    EXPECT_EQ(bars, 4);
    EXPECT_EQ(glass, 2);
    EXPECT_GT(izd->SpecDetalsTotal(), 0);
}
