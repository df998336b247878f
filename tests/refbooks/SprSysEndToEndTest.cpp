#include "core/forms/FrmGetStr.h"
#include "engine/QXSpecEngine.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"
#include "orders/AccIzd.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "refbooks/FrameSprSysFurns.h"
#include "refbooks/FrameSprSysProfils.h"
#include "refbooks/FrameSprSysShared.h"
#include "refbooks/FrameSprSysSoed.h"
#include "refbooks/FrameSprSysZapoln.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/SprSysFixture.h"
#include "tests/support/FixtureWindow.h"

#include <QComboBox>
#include <QLineEdit>

#include <map>

namespace {

using SprSysEndToEnd = SprSysTest;

bool add(TSysLevel &level, const QVariantMap &values)
{
    return level.Book->Add([&](Dataset &row) {
        SetFields(row, values);
        return true;
    });
}

// Chooses the materials one after another in the materials book; the line
// or entry dialog each opens is confirmed with what `dialog` sets.
void chooseThrough(TFrameSprSysSettings &tab, TSysLevel &level, QList<int> materials, const QVariantMap &dialog = {})
{
    const TMaterialChooser book = tab.ChooseMaterial;
    tab.ChooseMaterial = [materials](QWidget *, const TChosenMaterial &chosen) {
        for (int id : materials)
            chosen(id, QStringLiteral("материал %1").arg(id));
    };
    level.Pane->Edit = [dialog](Dataset &row, bool) {
        SetFields(row, dialog);
        return true;
    };
    level.Pane->AAdd->trigger();
    tab.ChooseMaterial = book;
}

void pick(TFrameSprSysShared &shared, const QString &column, const QVariant &value)
{
    auto *combo = static_cast<QComboBox *>(shared.Editor(column));
    const int index = combo->findData(value);
    ASSERT_GE(index, 0) << column.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

// A system made in the book alone, from its name to its joints and
// fillings, is offered by the new-product wizard, and its product is
// calculated and priced by the engine from what the book stored.
TEST_F(SprSysEndToEnd, ASystemBuiltInTheBookIsPricedByTheEngine)
{
    open();
    ASSERT_TRUE(m_window->SelectNode(node(QStringLiteral("ПВХ системы"))));
    {
        NextModal<TFrmGetStr> name([](TFrmGetStr &d) {
            d.EStr->setText(QStringLiteral("Система 90"));
            d.accept();
        });
        m_window->AAddSys->trigger();
    }
    ASSERT_EQ(m_window->CurrentNode()->text(0), QStringLiteral("Система 90"));
    const int idSys = TFrmSprSys3::NodeData(m_window->CurrentNode()).Id;

    // Profiles: frame, sash and impost, named after their materials.
    auto &profils = tab<TFrameSprSysProfils>(TFrmSprSys3::Profils);
    chooseThrough(profils, profils.Zag, {101, 102, 103});
    ASSERT_EQ(profils.Zag.Book->List.rowCount(), 3);
    // The frame profile's own line: the bar by its length, cut at 45°.
    ASSERT_TRUE(profils.Zag.Book->List.locate(QStringLiteral("ID_MAT"), 101));
    ASSERT_TRUE(add(profils.Spec, {{"ID_MAT", 101}, {"ID_COLOR", -30}, {"VID_RSH", 1}, {"UGOL", 45}}));

    // General: colours and the default materials and filling.
    auto &shared = tab<TFrameSprSysShared>(TFrmSprSys3::Shared);
    pick(shared, QStringLiteral("ID_COLOR_GROUP"), 1);
    pick(shared, QStringLiteral("ID_COLOR"), 1);
    for (const char *column : {"ID_RAMA1", "ID_RAMA2", "ID_RAMA3", "ID_RAMA4"})
        pick(shared, QLatin1String(column), 101);
    for (const char *column : {"ID_STV1", "ID_STV2", "ID_STV3", "ID_STV4"})
        pick(shared, QLatin1String(column), 102);
    pick(shared, QStringLiteral("ID_IMP"), 103);
    pick(shared, QStringLiteral("ID_ZAPOLN"), 1);
    ASSERT_TRUE(shared.AApplyExecute());

    // Joints: the welded frame corner of two frame profiles, with one
    // corner connector per joint.
    auto &soed = tab<TFrameSprSysSoed>(TFrmSprSys3::Soed);
    ASSERT_TRUE(add(soed.Zag, {{"TIP", 11}, {"NAME", "Сварка рамы"}, {"ALP_MIN", 0}, {"ALP_MAX", 360}}));
    ASSERT_TRUE(add(soed.Elem, {{"IDX_ART", 1}, {"ID_MAT", 101}, {"ID_COLOR", 0}}));
    ASSERT_TRUE(add(soed.Elem, {{"IDX_ART", 2}, {"ID_MAT", 101}, {"ID_COLOR", 0}}));
    chooseThrough(soed, soed.Spec, {601}, {{"ID_COLOR", 1}});

    // Fillings: any unit in a frame profile, sealed along its length.
    auto &zapoln = tab<TFrameSprSysZapoln>(TFrmSprSys3::Zapoln);
    ASSERT_TRUE(add(zapoln.Zag, {{"NAME", "Пакет"}, {"W_MIN", 0}, {"W_MAX", 100}}));
    ASSERT_TRUE(add(zapoln.Elem, {{"ID_MAT", 101}, {"ID_COLOR", 0}}));
    chooseThrough(zapoln, zapoln.Spec, {501}, {{"ID_COLOR", 1}, {"VID_RASH", 1}});
    m_window->reject();

    LoadAllSpr(m_data.IBTransaction1, fixturewindow::RateDate());
    TQXSpecEngine engine;

    TLastNewIzd memory;
    const std::optional<TIzdWizardResult> wizard = RunCreateIzd(m_data, 1, memory, nullptr, [&](TFrmCreateIzd &w) {
        const QList<QTreeWidgetItem *> found = w.TVSys->findItems(QStringLiteral("Система 90"), Qt::MatchExactly | Qt::MatchRecursive);
        if (found.size() != 1)
            return int(QDialog::Rejected);
        w.TVSys->setCurrentItem(found.first());
        w.EWidth->setText(QStringLiteral("1300"));
        w.EHeight->setText(QStringLiteral("1400"));
        w.EKol->setText(QStringLiteral("1"));
        return w.BitBtn1Click() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    ASSERT_TRUE(wizard) << boxes.texts().join('|').toStdString();
    QString message;
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(BuildNewIzdDocument(*wizard), &engine, message);
    ASSERT_TRUE(izd) << message.toStdString();
    izd->Recalc(false);

    std::map<int, std::pair<int, double>> byMaterial; // pieces and quantity
    for (const TQXCadSpecDetals &row : std::as_const(izd->spec_detals)) {
        auto &[qty, kol] = byMaterial[row.mat->id_mat];
        qty += row.qty;
        kol += row.kol;
        if (row.mat->id_mat == 101) {
            EXPECT_EQ(row.color.id_color, 1) << "the product's colour for -30";
            EXPECT_EQ(row.alp1, 45);
        }
    }
    // Four frame bars of 1300 and 1400 mm, welded without allowance; a
    // connector per corner; the seal along the 1180 x 1280 mm light inside
    // the 60 mm frame; the filling's glass and spacer from the fillings book.
    EXPECT_EQ(byMaterial[101], (std::pair<int, double>{4, 5400.0}));
    EXPECT_EQ(byMaterial[601], (std::pair<int, double>{4, 4.0}));
    EXPECT_EQ(byMaterial[501], (std::pair<int, double>{4, 4920.0}));
    EXPECT_EQ(byMaterial[201].first, 2);
    EXPECT_EQ(byMaterial.size(), 5u);
    // 5.4 m of frame at 1350 a metre and four connectors at 36.
    EXPECT_DOUBLE_EQ(izd->SpecDetalsTotal(), 5.4 * 1350 + 4 * 36);
    EXPECT_TRUE(izd->calc_messages.isEmpty()) << izd->calc_messages.join('|').toStdString();
    EXPECT_EQ(wizard->page, 0);
    EXPECT_EQ(idSys, scalar(QStringLiteral("select id_sys from spr_pr_sys where name = 'Система 90'")).toInt());
}
