// The newcomer's first window on the demonstration settings, through the
// program as main() wires it: the empty database loads the archive the build
// makes, the wizard's defaults give a window that the editor divides by an
// impost and opens by a turn-and-tilt sash without a calculation message,
// and "Пересчет" keeps its price and its picture. Beside it, every system,
// filling and fittings variant the archive offers calculates cleanly.

#include "app/Program.h"
#include "core/CheckDB.h"
#include "core/Consts.h"
#include "core/MsgBox.h"
#include "core/forms/FirstStart.h"
#include "core/forms/LoginUser.h"
#include "editor/CmdImpost.h"
#include "editor/CmdRazmer.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/inspector/InspApply.h"
#include "editor/inspector/InspRows.h"
#include "editor/dialogs/FrmCADRasklProperty.h"
#include "editor/dialogs/FrmGetKoord.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "editor/dialogs/FrmKoordImpostStep.h"
#include "editor/dialogs/FrmSelectMosk.h"
#include "editor/inspector/Inspector.h"
#include "editor/dialogs/FrmSelectAks.h"
#include "editor/dialogs/ObjectDialogLists.h"
#include "editor/inspector/InspCalc.h"
#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/QXIzd.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXRsklElem.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "model/StvInsert.h"
#include "orders/AccIzd.h"
#include "orders/FrmMainBauart.h"
#include "orders/AccSide.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "tests/editor/GeomDialogsScript.h"
#include "orders/dialogs/FrmEDocAccCntAks.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "orders/dialogs/FrmIzdSpec.h"
#include "tests/app/demo/DemoSettings.h"
#include "platform/grid/GridView.h"
#include "platform/grid/ParamGrid.h"
#include "platform/registry/Registry.h"
#include "platform/wmf/WmfPlayer.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/FixtureWindow.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// What a calculation reports, as the editor lists it.
QStringList CalcMessages(const TQXIzd &izd)
{
    QStringList messages;
    AddCalcCheckMessages(izd, {Settings().RSH_CHECK_VST, Settings().RSH_CHECK_MONT}, messages);
    return messages;
}

// The texts of a metafile as an independent reader finds them, in order.
QString TextsByWmf2svg(const QByteArray &picture, const QString &folder)
{
    const QString wmf = QDir(folder).filePath(QStringLiteral("picture.wmf"));
    const QString svg = QDir(folder).filePath(QStringLiteral("picture.svg"));
    QFile file(wmf);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
        return {};
    file.close();
    QProcess reader;
    reader.start(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, wmf});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {};
    QFile out(svg);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    QString texts;
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (const QRegularExpressionMatch &m : text.globalMatch(QString::fromUtf8(out.readAll())))
        texts += m.captured(1);
    return texts;
}

using DemoRoad = DemoSettings;

// Selects an object of the product in the editor, as a click on it does.
void SelectInEditor(TFrmEDocAccCnt &w, TCadObject *object)
{
    w.Izd()->ClearSelection();
    object->selected = true;
    w.ctl.UpdateSelection();
    w.ctl.RefreshAfterSelect();
    w.ApplyStates();
}


// The ids of the profile systems in the wizard's tree, in its order.
QList<int> WizardSystems(fb::Transaction &transaction)
{
    QList<int> systems;
    const std::function<void(const QList<TSysTreeNode> &)> collect = [&](const QList<TSysTreeNode> &nodes) {
        for (const TSysTreeNode &node : nodes) {
            if (node.kind == 1)
                systems << node.id;
            collect(node.children);
        }
    };
    collect(BuildSysTree(transaction).topLevel);
    return systems;
}

// Chooses the door system in the wizard's tree.
bool SelectDoorSystem(fb::Transaction &transaction, TFrmCreateIzd &wizard)
{
    for (const int idSys : WizardSystems(transaction))
        if (wizard.SelectSys(idSys) && wizard.TVSys->currentItem()->text(0) == QStringLiteral("Дверь 70"))
            return true;
    return false;
}

TEST_F(DemoRoad, AWindowWithAnImpostAndATurnAndTiltSashFromTheWizardsDefaults)
{
    // An order.
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();

    // The wizard as it opens: nothing chosen, nothing typed, OK.
    bool wizardSeen = false;
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        wizardSeen = true;
        EXPECT_EQ(w.TVSys->currentItem()->text(0), QStringLiteral("Система 60"));
        EXPECT_EQ(w.CMBZapoln->currentText(), QStringLiteral("4-16-4"));
        shot(w, "demoroad-wizard.png");
        w.BitBtn1Click();
        if (w.isVisible()) {
            ADD_FAILURE() << "the wizard refused its own defaults: " << boxTexts().toStdString();
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        }
    });
    QStringList opened, divided, finished;
    QString title;
    double price = 0;
    QStringList sashParams;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        opened = w.ctl.Messages();
        title = w.windowTitle();
        const auto select = [&w](TCadObject *object) { SelectInEditor(w, object); };
        // A vertical impost where the dialog puts it.
        select(w.Izd()->konturs.front()->zapolns.front().get());
        NextModal<TFrmKoordImpostStep> impost([](TFrmKoordImpostStep &dlg) { dlg.accept(); });
        w.findChild<QAction *>(QStringLiteral("AZSplitH"))->trigger();
        divided = w.ctl.Messages();
        // A sash in one of the two openings with the fittings the dialog offers first.
        ASSERT_EQ(w.Izd()->konturs.front()->zapolns.size(), 2u);
        select(w.Izd()->konturs.front()->zapolns.back().get());
        NextModal<TFrmGetRshUser> fittings([&](TFrmGetRshUser &dlg) {
            ASSERT_GE(dlg.CurrentRow(), 0);
            EXPECT_EQ(dlg.Rows()[dlg.CurrentRow()].furn_name, QStringLiteral("Поворотно-откидная"));
            dlg.accept();
            if (dlg.isVisible()) {
                ADD_FAILURE() << "the fittings dialog refused its own defaults: " << boxTexts().toStdString();
                dlg.reject();
            }
        });
        w.findChild<QAction *>(QStringLiteral("AZStvIns"))->trigger();
        finished = w.ctl.Messages();
        price = w.ctl.Price();
        ASSERT_EQ(w.Izd()->konturs.size(), 2u);
        const TQXKontur &sash = *w.Izd()->konturs.back();
        EXPECT_TRUE(sash.is_stv);
        sashParams = sash.stv_params;
        shot(w, "demoroad-editor.png");
        saveEditor(w);
    });
    ASSERT_TRUE(m_main->AIzdAdd->isEnabled());
    m_main->AIzdAdd->trigger();
    ASSERT_TRUE(wizardSeen);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(divided.isEmpty()) << divided.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(finished.isEmpty()) << finished.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(title, QStringLiteral("Система 60"));
    EXPECT_TRUE(sashParams.contains(QStringLiteral("Сторона открывания=Левая")))
        << sashParams.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();

    // The line: its rows priced as the editor showed, its picture stored.
    const auto rowsTotal = [&] {
        return scalar(QStringLiteral("select sum(zena_exp * kol * koeff) from doc_acc_cnt_detals where id_doc = :d"),
                      {{"d", idDoc}})
            .toDouble();
    };
    const auto lineSum = [&] {
        return scalar(QStringLiteral("select syma_exp from doc_acc_cnt where id_doc = :d"), {{"d", idDoc}}).toDouble();
    };
    EXPECT_GT(price, 0);
    EXPECT_NEAR(rowsTotal(), price, 0.005);
    const double sum = lineSum();
    EXPECT_GT(sum, 0);
    const QByteArray saved = linePicture(idDoc);
    ASSERT_FALSE(saved.isEmpty());

    // "Пересчет" on the same books: the same rows, sum and picture.
    ASSERT_TRUE(m_main->ACntRecalc->isEnabled());
    m_main->ACntRecalc->trigger();
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_NEAR(rowsTotal(), price, 0.005);
    EXPECT_DOUBLE_EQ(lineSum(), sum);
    const QByteArray recalculated = linePicture(idDoc);
    EXPECT_EQ(recalculated, saved) << "the recalculation draws the picture as the editor saved it";

    // The picture of the 1 m window: the dimension band of its text height
    // (5 % of a metre, seven times over), and its two overall dimensions as
    // another reader reads them.
    WmfPlayer player;
    ASSERT_TRUE(player.load(recalculated)) << player.errorString().toStdString();
    EXPECT_EQ(player.bounds(), QRect(0, 0, 1000 + 35 + 50, 1000 + 35 + 50));
    const QString texts = TextsByWmf2svg(recalculated, m_temp.path());
    EXPECT_EQ(texts.count(QStringLiteral("1 000")), 2) << texts.toStdString();
    shot(*m_main, "demoroad-order.png");

    // Its bill of materials opens with the prices in sight.
    bool specSeen = false;
    NextModal<TFrmIzdSpec> spec([&](TFrmIzdSpec &w) {
        specSeen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        GridView *grid = w.cxGrid1DBTableView1_2;
        for (const char *column : {"ColZenaExp", "ColKol"}) {
            const int c = grid->columnByName(QLatin1String(column));
            EXPECT_LE(grid->header()->sectionViewportPosition(c) + grid->header()->sectionSize(c),
                      grid->viewport()->width())
                << column;
        }
        shot(w, "demoroad-spec.png");
        static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdModSpec->trigger();
    EXPECT_TRUE(specSeen);
}

// Glazing bars across the wizard's window: its glass unit takes the
// demonstration's glazing-bar system, whose dialog comes with the materials
// and colours filled in, and the bars add their rows without a message.
TEST_F(DemoRoad, GlazingBarsCrossTheWizardsWindowWithTheDialogsDefaults)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    NextModal<TFrmCreateIzd> wizard([](TFrmCreateIzd &w) {
        w.BitBtn1Click();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    QStringList systems, messages;
    bool filled = false;
    size_t bars = 0;
    double plain = 0, barred = 0;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        plain = w.ctl.Price();
        TQXZapoln *glass = w.Izd()->konturs.front()->zapolns.front().get();
        SelectInEditor(w, glass);
        NextModal<TFrmCADRasklProperty> layout([&](TFrmCADRasklProperty &dlg) {
            for (int i = 0; i < dlg.cmbSprRaskl->count(); ++i)
                systems << dlg.cmbSprRaskl->itemText(i);
            if (dlg.cmbSprRaskl->count() > 1)
                dlg.cmbSprRaskl->setCurrentIndex(1);
            filled = dlg.CmbElemVertMat->currentIndex() >= 0 && dlg.CmbElemHorMat->currentIndex() >= 0 &&
                     dlg.CmbElemVertColor->currentIndex() >= 0 && dlg.CmbElemHorColor->currentIndex() >= 0;
            static_cast<QDialog &>(dlg).accept();
            if (dlg.isVisible())
                static_cast<QDialog &>(dlg).reject();
        });
        QAction *lay = w.findChild<QAction *>(QStringLiteral("ARasklNew"));
        ASSERT_TRUE(lay && lay->isEnabled());
        lay->trigger();
        bars = glass->rskl_elems.size();
        messages = w.ctl.Messages();
        barred = w.ctl.Price();
        shot(w, "demoroad-glazing-bars.png");
        static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdAdd->trigger();
    ASSERT_GE(systems.size(), 2) << systems.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(systems[0], QStringLiteral("Без раскладки"));
    EXPECT_TRUE(filled) << "the system's bar materials and colours are chosen";
    EXPECT_EQ(bars, 4u) << "a vertical and a horizontal bar, each cut at their crossing, make 2 x 2 cells";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(barred, plain);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
}

// The sill an order gets as an accessory line, 1200 mm long as the dialog
// asks for it in millimetres, costs 1.2 metres of its price.
TEST_F(DemoRoad, ASillOfAnOrderCostsItsLengthInMetres)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();
    TAccSidePages *pages = AccSidePagesOf(*m_main);
    ASSERT_TRUE(pages);
    const int sill = scalar(QStringLiteral("select id_mat from spr_mat where art = 'PD200'")).toInt();
    ASSERT_GT(sill, 0);
    double price = 0;
    NextModal<TFrmEDocAccCntAks> line([&](TFrmEDocAccCntAks &dlg) {
        EXPECT_EQ(dlg.TipRazmer(), 1) << "sized by its length";
        dlg.EW->setText(QStringLiteral("1200"));
        price = dlg.EZenaExp->text().toDouble();
        dlg.BitBtn1->click();
        if (dlg.isVisible()) {
            ADD_FAILURE() << "the dialog refused: " << boxTexts().toStdString();
            static_cast<QDialog &>(dlg).reject();
        }
    });
    ASSERT_TRUE(pages->AAksAddMat(sill)) << boxTexts().toStdString();
    ASSERT_GT(price, 0);
    EXPECT_NEAR(scalar(QStringLiteral("select sum(zena_exp * kol * koeff) from doc_acc_cnt_aks where id_doc = :d"),
                       {{"d", idDoc}})
                    .toDouble(),
                1.2 * price, 0.005);
}

// The wizard's window divided by a vertical impost, and one of its two panes
// again by a horizontal one that meets the first: every joint is one the
// system knows, and the second impost adds its rows.
TEST_F(DemoRoad, AnImpostMeetingAnImpostCalculatesWithoutAMessage)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    NextModal<TFrmCreateIzd> wizard([](TFrmCreateIzd &w) {
        w.BitBtn1Click();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    QStringList messages;
    double once = 0, twice = 0;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const auto divide = [&w](const char *action) {
            SelectInEditor(w, w.Izd()->konturs.front()->zapolns.front().get());
            NextModal<TFrmKoordImpostStep> impost([](TFrmKoordImpostStep &dlg) { dlg.accept(); });
            w.findChild<QAction *>(QLatin1String(action))->trigger();
        };
        divide("AZSplitH");
        once = w.ctl.Price();
        divide("AZSplitB");
        ASSERT_EQ(w.Izd()->konturs.front()->zapolns.size(), 3u);
        messages = w.ctl.Messages();
        twice = w.ctl.Price();
        shot(w, "demoroad-two-imposts.png");
        static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdAdd->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(twice, once);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
}

// The wizard's window cut by a line through its frame into two frames, side by
// side or one above the other: the two frames are coupled by a setting the
// system has, so the product calculates without a message and is saved.
TEST_F(DemoRoad, TwoFramesCutFromTheWizardsWindowAreCoupledAndSaved)
{
    struct Cut
    {
        const char *action;
        double x1, y1, x2, y2;
    };
    for (const Cut &cut : {Cut{"AZSplitH", 400, 0, 400, 1000}, Cut{"AZSplitB", 0, 600, 1000, 600}}) {
        SCOPED_TRACE(cut.action);
        ASSERT_NO_FATAL_FAILURE(addOrder());
        const int idDoc = m_main->Journal->CurrentIdDoc();
        NextModal<TFrmCreateIzd> wizard([](TFrmCreateIzd &w) {
            w.BitBtn1Click();
            if (w.isVisible())
                static_cast<QDialog &>(w).done(QDialog::Rejected);
        });
        size_t frames = 0;
        QStringList messages;
        NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
            w.FormActivate();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
            SelectInEditor(w, w.Izd()->konturs.front()->elems.front().get());
            NextModal<TFrmGetKoord> line([&](TFrmGetKoord &dlg) {
                dlg.SetPoints(cut.x1, cut.y1, cut.x2, cut.y2);
                dlg.accept();
            });
            QAction *split = w.findChild<QAction *>(QLatin1String(cut.action));
            ASSERT_TRUE(split && split->isEnabled());
            split->trigger();
            frames = w.Izd()->konturs.size();
            messages = w.ctl.Messages();
            shot(w, "demoroad-two-frames.png");
            w.AOkExecute();
            if (w.isVisible())
                static_cast<QDialog &>(w).done(QDialog::Rejected);
        });
        m_main->AIzdAdd->trigger();
        EXPECT_EQ(frames, 2u);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt where id_doc = :d"), {{"d", idDoc}}).toInt(), 1)
            << "the product is a line of the order";
        m_boxes.clear();
    }
}

// A door frame cut in two stands as two frames side by side that fill the
// width they were cut from: the two frames are coupled frame to frame, not
// overlapped as a leaf is on its frame.
TEST_F(DemoRoad, ADoorFrameCutInTwoKeepsItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        for (QTreeWidgetItemIterator it(w.TVSys); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Дверь 70"))
                w.SelectSys((*it)->data(0, Qt::UserRole).toInt());
        w.EWidth->setText(QStringLiteral("2100"));
        w.EHeight->setText(QStringLiteral("2300"));
        w.BitBtn1Click();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    QString title;
    QStringList widths, messages;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        title = w.windowTitle();
        SelectInEditor(w, w.Izd()->konturs.front()->elems.front().get());
        NextModal<TFrmGetKoord> line([](TFrmGetKoord &dlg) {
            dlg.SetPoints(900, 0, 900, 2300);
            dlg.accept();
        });
        w.findChild<QAction *>(QStringLiteral("AZSplitH"))->trigger();
        for (const auto &k : w.Izd()->konturs)
            widths << QString::number(k->x_max - k->x_min);
        widths.sort();
        messages = w.ctl.Messages();
        static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdAdd->trigger();
    EXPECT_EQ(title, QStringLiteral("Система Дверь 70"));
    EXPECT_EQ(widths.join(u'|').toStdString(), "1200|900");
    EXPECT_EQ(messages.join(u'|').toStdString(), "");
}

// The wizard's window with its frame's top bar bent into an arch, as the
// inspector's "Высота дуги" bends it: the system's profiles take a bent bar,
// so the arched window is priced, calculates without a message and is saved.
TEST_F(DemoRoad, AnArchedFrameTopIsPricedAndSaved)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();
    NextModal<TFrmCreateIzd> wizard([](TFrmCreateIzd &w) {
        w.BitBtn1Click();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    QStringList messages;
    double straight = 0, arched = 0;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        straight = w.ctl.Price();
        TQXElem *top = nullptr;
        for (const auto &e : w.Izd()->konturs.front()->elems)
            if (!top || e->soed1->y + e->soed2->y > top->soed1->y + top->soed2->y)
                top = e.get();
        ASSERT_TRUE(top);
        top->h = 300;
        w.findChild<QAction *>(QStringLiteral("ARshIzd"))->trigger();
        messages = w.ctl.Messages();
        arched = w.ctl.Price();
        shot(w, "demoroad-arch.png");
        w.AOkExecute();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdAdd->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(arched, straight) << "the bent bar is longer than the straight one and priced";
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt where id_doc = :d"), {{"d", idDoc}}).toInt(), 1);
}

// A door as a workshop draws it: the door system chosen in the wizard, a
// transom cut off by an impost, a leaf in the opening below with the door
// fittings the dialog offers first. The editor shows no message, the leaf
// hangs on one jamb and takes its lock and handle on the other, the
// specification holds the threshold and the fittings, and the line is
// stored at the editor's price.
TEST_F(DemoRoad, ADoorWithATransomAndALeafIsPricedWithoutAMessage)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();
    bool doorSystem = false;
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        // The tree's item keeps the system's id in its user role.
        for (QTreeWidgetItemIterator it(w.TVSys); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Дверь 70"))
                doorSystem = w.SelectSys((*it)->data(0, Qt::UserRole).toInt());
        w.EWidth->setText(QStringLiteral("900"));
        w.EHeight->setText(QStringLiteral("2300"));
        w.BitBtn1Click();
        if (w.isVisible()) {
            ADD_FAILURE() << "the wizard refused the door: " << boxTexts().toStdString();
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        }
    });
    QString title, furn, impostArt;
    QStringList messages, arts;
    double price = 0;
    QString hangs; // the sides of the hinges and of the handle
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        title = w.windowTitle();
        const auto select = [&w](TCadObject *object) { SelectInEditor(w, object); };
        // The transom: a horizontal impost 300 mm under the top.
        select(w.Izd()->konturs.front()->zapolns.front().get());
        NextModal<TFrmKoordImpostStep> impost([](TFrmKoordImpostStep &dlg) {
            dlg.cxCalcDefaultEdit->setValue(2000);
            dlg.accept();
        });
        w.findChild<QAction *>(QStringLiteral("AZSplitB"))->trigger();
        ASSERT_EQ(w.Izd()->konturs.front()->zapolns.size(), 2u);
        for (const auto &e : w.Izd()->konturs.front()->elems)
            if (e->soed1 && e->soed2 && e->soed1->y == 2000 && e->soed2->y == 2000)
                impostArt = e->mat->art.trimmed();
        // The leaf in the opening below.
        TQXZapoln *below = nullptr;
        for (const auto &z : w.Izd()->konturs.front()->zapolns)
            if (!below || z->y_min < below->y_min)
                below = z.get();
        select(below);
        NextModal<TFrmGetRshUser> fittings([&](TFrmGetRshUser &dlg) {
            if (dlg.CurrentRow() >= 0)
                furn = dlg.Rows()[dlg.CurrentRow()].furn_name;
            dlg.accept();
            if (dlg.isVisible()) {
                ADD_FAILURE() << "the fittings dialog refused its own defaults: " << boxTexts().toStdString();
                dlg.reject();
            }
        });
        w.findChild<QAction *>(QStringLiteral("AZStvIns"))->trigger();
        messages = w.ctl.Messages();
        price = w.ctl.Price();
        ASSERT_EQ(w.Izd()->konturs.size(), 2u);
        const TQXKontur &leaf = *w.Izd()->konturs.back();
        EXPECT_TRUE(leaf.is_stv);
        const double middle = (leaf.x_min + leaf.x_max) / 2;
        QString hinges, handle;
        for (const auto &e : leaf.elems) {
            const QString side =
                (e->soed1->x + e->soed2->x) / 2 < middle ? QStringLiteral("left") : QStringLiteral("right");
            if (e->is_rotate)
                hinges += side;
            if (e->is_ruch)
                handle += side;
        }
        hangs = hinges + u'/' + handle;
        for (const TQXCadSpecDetals &row : w.Izd()->spec_detals)
            arts << row.mat->art.trimmed();
        shot(w, "demoroad-door.png");
        saveEditor(w);
    });
    m_main->AIzdAdd->trigger();
    ASSERT_TRUE(doorSystem) << "the wizard offers the door system";
    EXPECT_EQ(title, QStringLiteral("Система Дверь 70"));
    EXPECT_EQ(impostArt, QStringLiteral("DI70"));
    EXPECT_EQ(furn, QStringLiteral("Дверная"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(hangs, QStringLiteral("left/right")) << "a left-hand door: " << hangs.toStdString();
    for (const char *art : {"DR70", "DP20", "DI70", "DS70", "DP120", "DZ35", "DH1", "SH24", "G4"})
        EXPECT_TRUE(arts.contains(QLatin1String(art))) << art << " in " << arts.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(arts.count(QStringLiteral("DP120")), 1) << "one row of three hinges";
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_GT(price, 0);
    EXPECT_NEAR(scalar(QStringLiteral("select sum(zena_exp * kol * koeff) from doc_acc_cnt_detals where id_doc = :d"),
                       {{"d", idDoc}})
                    .toDouble(),
                price, 0.005);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_detals d join spr_mat m on m.id_mat = d.id_mat "
                                    "where d.id_doc = :d and m.art = 'DP120' and d.kol = 3"),
                     {{"d", idDoc}})
                  .toInt(),
              1)
        << "three hinges stored";
}

// A door with a window beside it, as a workshop draws it in one product of
// the door system: the door frame divided by an impost, or cut into two
// frames coupled frame to frame; a leaf with the door fittings in the wide
// opening and a window sash with the tilt-and-turn fittings in the narrow
// one. The wizard shows the door's product parameter, whose value chooses
// the rebate seal; the editor shows no message and the line is stored at
// the editor's price with the rows of both fittings.
TEST_F(DemoRoad, ADoorWithAWindowBesideItIsPricedInOneProduct)
{
    const struct
    {
        const char *coupling;
        bool cut; // two frames cut by a line, else one frame and an impost
        const char *seal; // the wizard's "Цвет уплотнителя"
        const char *sealArt;
        const char *otherSealArt;
    } cases[] = {
        {"impost", false, "Черный", "U2", "U2G"},
        {"frames", true, "Серый", "U2G", "U2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.coupling);
        ASSERT_NO_FATAL_FAILURE(addOrder());
        const int idDoc = m_main->Journal->CurrentIdDoc();
        QStringList wizardParams;
        NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
            for (QTreeWidgetItemIterator it(w.TVSys); *it; ++it)
                if ((*it)->text(0) == QStringLiteral("Дверь 70"))
                    w.SelectSys((*it)->data(0, Qt::UserRole).toInt());
            w.EWidth->setText(QStringLiteral("1500"));
            w.EHeight->setText(QStringLiteral("2100"));
            wizardParams = w.GrdParams->paramLines();
            for (int row = 0; row < w.GrdParams->paramCount(); ++row)
                if (w.GrdParams->paramName(row) == QStringLiteral("Цвет уплотнителя"))
                    w.GrdParams->setParamValue(row, QString::fromUtf8(c.seal));
            w.BitBtn1Click();
            if (w.isVisible()) {
                ADD_FAILURE() << "the wizard refused the door: " << boxTexts().toStdString();
                static_cast<QDialog &>(w).done(QDialog::Rejected);
            }
        });
        QStringList productParams, messages, arts, fittings;
        double door = 0, price = 0;
        size_t sashes = 0;
        NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
            w.FormActivate();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
            productParams = w.Izd()->params;
            const auto select = [&w](TCadObject *object) { SelectInEditor(w, object); };
            // 600 mm from the left: a frame of its own, or an impost.
            if (c.cut) {
                select(w.Izd()->konturs.front()->elems.front().get());
                NextModal<TFrmGetKoord> line([](TFrmGetKoord &dlg) {
                    dlg.SetPoints(600, 0, 600, 2100);
                    dlg.accept();
                });
                w.findChild<QAction *>(QStringLiteral("AZSplitH"))->trigger();
                ASSERT_EQ(w.Izd()->konturs.size(), 2u);
            } else {
                select(w.Izd()->konturs.front()->zapolns.front().get());
                NextModal<TFrmKoordImpostStep> impost([](TFrmKoordImpostStep &dlg) {
                    dlg.cxCalcDefaultEdit->setValue(600);
                    dlg.accept();
                });
                w.findChild<QAction *>(QStringLiteral("AZSplitH"))->trigger();
                ASSERT_EQ(w.Izd()->konturs.front()->zapolns.size(), 2u);
            }
            // The openings of the frames, left to right.
            const auto openings = [&w] {
                std::vector<TQXZapoln *> found;
                for (const auto &k : w.Izd()->konturs)
                    if (!k->is_stv)
                        for (const auto &z : k->zapolns)
                            found.push_back(z.get());
                std::sort(found.begin(), found.end(),
                          [](const TQXZapoln *a, const TQXZapoln *b) { return a->x_min < b->x_min; });
                return found;
            };
            // The leaf in the wide opening on the right, with what the
            // fittings dialog offers first; the window sash on the left
            // with the tilt-and-turn fittings.
            const struct
            {
                bool right;
                const char *furn;
            } sashOf[] = {{true, "Дверная"}, {false, "Поворотно-откидная"}};
            for (const auto &s : sashOf) {
                const std::vector<TQXZapoln *> found = openings();
                ASSERT_EQ(found.size(), s.right ? 2u : 1u) << "the leaf's opening is the leaf's";
                select(s.right ? found.back() : found.front());
                NextModal<TFrmGetRshUser> dialog([&](TFrmGetRshUser &dlg) {
                    for (int row = 0; row < dlg.Rows().size(); ++row)
                        if (dlg.Rows()[row].furn_name == QString::fromUtf8(s.furn)) {
                            dlg.SetCurrentRow(row);
                            break;
                        }
                    if (dlg.CurrentRow() >= 0)
                        fittings << dlg.Rows()[dlg.CurrentRow()].furn_name;
                    dlg.accept();
                    if (dlg.isVisible()) {
                        ADD_FAILURE() << "the fittings dialog refused: " << boxTexts().toStdString();
                        dlg.reject();
                    }
                });
                w.findChild<QAction *>(QStringLiteral("AZStvIns"))->trigger();
                if (s.right)
                    door = w.ctl.Price();
            }
            for (const auto &k : w.Izd()->konturs)
                sashes += k->is_stv;
            messages = w.ctl.Messages();
            price = w.ctl.Price();
            for (const TQXCadSpecDetals &row : w.Izd()->spec_detals)
                arts << row.mat->art.trimmed();
            shot(w, "demoroad-door-and-window.png");
            saveEditor(w);
        });
        m_main->AIzdAdd->trigger();
        EXPECT_TRUE(wizardParams.contains(QStringLiteral("Цвет уплотнителя=Черный")))
            << wizardParams.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(productParams.contains(QStringLiteral("Цвет уплотнителя=") + QString::fromUtf8(c.seal)))
            << productParams.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(fittings.join(u'|'), QStringLiteral("Дверная|Поворотно-откидная"));
        EXPECT_EQ(sashes, 2u);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
        // The door's fittings and the window's, and the seal the parameter chose.
        for (const char *art : {"DR70", "DP20", "DS70", "DP120", "DZ35", "DH1", "P100", "H10", c.sealArt})
            EXPECT_TRUE(arts.contains(QLatin1String(art))) << art << " in " << arts.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(arts.contains(QLatin1String(c.otherSealArt))) << arts.join(QLatin1Char(' ')).toStdString();
        EXPECT_GT(price, door) << "the window sash is priced";
        EXPECT_NEAR(scalar(QStringLiteral("select sum(zena_exp * kol * koeff) from doc_acc_cnt_detals where id_doc = :d"),
                           {{"d", idDoc}})
                        .toDouble(),
                    price, 0.005);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt where id_doc = :d"), {{"d", idDoc}}).toInt(), 1)
            << "one product, one line of the order";
        m_boxes.clear();
    }
}

// Where a door leaf's fittings and net rows sit: the article of each row of
// the leaf with the side of the leaf its bar is on ("left", "right", "top",
// "bottom"; "leaf" for a row of the whole leaf), sorted.
QStringList LeafRows(const TQXKontur &leaf, const QStringList &arts)
{
    const double middleX = (leaf.x_min + leaf.x_max) / 2;
    const double middleY = (leaf.y_min + leaf.y_max) / 2;
    QStringList found;
    for (const TQXCadSpecDetals &row : leaf.spec_detals) {
        const QString art = row.mat->art.trimmed();
        if (!arts.contains(art))
            continue;
        QString side = QStringLiteral("leaf");
        for (const auto &e : leaf.elems)
            if (e->id == row.id_obj && e->soed1 && e->soed2) {
                const double x = (e->soed1->x + e->soed2->x) / 2;
                const double y = (e->soed1->y + e->soed2->y) / 2;
                if (e->soed1->x == e->soed2->x)
                    side = x < middleX ? QStringLiteral("left") : QStringLiteral("right");
                else
                    side = y < middleY ? QStringLiteral("bottom") : QStringLiteral("top");
            }
        found << art + u' ' + side;
    }
    found.removeDuplicates();
    found.sort();
    return found;
}

// What a workshop sets on a door leaf acts on its rows: the fittings dialog
// offers the side the leaf opens to and a closer, the inspector changes
// them afterwards, and a mosquito net chosen for the leaf adds its cloth,
// frame and corners. The door product itself offers only the seal colour,
// the one product parameter its settings read.
TEST_F(DemoRoad, ADoorLeafsParametersChooseItsRows)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();
    QStringList wizardParams;
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        if (!SelectDoorSystem(m_data.IBTransaction1, w))
            ADD_FAILURE() << "no door system in the wizard";
        w.EWidth->setText(QStringLiteral("900"));
        w.EHeight->setText(QStringLiteral("2300"));
        wizardParams = w.GrdParams->paramLines();
        w.BitBtn1Click();
        if (w.isVisible()) {
            ADD_FAILURE() << "the wizard refused the door: " << boxTexts().toStdString();
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        }
    });
    const QStringList arts = {"DP120", "DZ35", "DH1", "DC80", "M1", "MP", "MU"};
    QStringList productParams, dialogParams;
    struct Step
    {
        QString name;
        QStringList rows;
        double price = 0;
    };
    QList<Step> steps;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        // An editor left open by a failed step is closed unsaved.
        const auto closeUnsaved = qScopeGuard([&w] {
            if (w.isVisible())
                static_cast<QDialog &>(w).done(QDialog::Rejected);
        });
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        productParams = w.Izd()->params;
        const auto select = [&w](TCadObject *object) { SelectInEditor(w, object); };
        select(w.Izd()->konturs.front()->zapolns.front().get());
        NextModal<TFrmGetRshUser> fittings([&](TFrmGetRshUser &dlg) {
            dialogParams = dlg.GrdParams->paramLines();
            dlg.accept();
            if (dlg.isVisible()) {
                ADD_FAILURE() << "the fittings dialog refused its own defaults: " << boxTexts().toStdString();
                dlg.reject();
            }
        });
        w.findChild<QAction *>(QStringLiteral("AZStvIns"))->trigger();
        ASSERT_EQ(w.Izd()->konturs.size(), 2u);
        TQXKontur &leaf = *w.Izd()->konturs.back();
        const auto record = [&](const char *name) {
            steps.append({QString::fromUtf8(name), LeafRows(leaf, arts), w.ctl.Price()});
        };
        record("dialog");

        // The inspector's rows of the leaf, as a click on its node gives them.
        TInspector &insp = *w.Inspector();
        const auto leafNode = [&] {
            for (int n = 0; n < insp.Nodes().size(); ++n)
                if (insp.Nodes()[n].obj == leaf.id) {
                    insp.TVH->setCurrentItem(insp.Item(n), 0, QItemSelectionModel::ClearAndSelect);
                    insp.TVHClick();
                    return true;
                }
            return false;
        };
        const auto edit = [&](const char *caption, const char *value) {
            ASSERT_TRUE(leafNode()) << "the leaf in the inspector's tree";
            const int row = insp.Rows().FindCaption(QString::fromUtf8(caption), QStringLiteral("Параметры"));
            ASSERT_GE(row, 0) << caption;
            const TInspRow &r = insp.Rows().rows[row];
            ASSERT_TRUE(r.editable) << caption;
            QVariant id;
            for (const TCmbItem &item : r.items)
                if (item.description == QString::fromUtf8(value))
                    id = item.value;
            ASSERT_TRUE(id.isValid()) << caption << " offers " << value;
            insp.EditRow(row, id);
        };
        ASSERT_NO_FATAL_FAILURE(edit("Сторона открывания", "Правая"));
        record("right-hand");
        ASSERT_NO_FATAL_FAILURE(edit("Доводчик", "Да"));
        record("closer");

        // The net of the leaf, as a click into its glass chooses it.
        select(leaf.zapolns.front().get());
        NextModal<TFrmSelectMosk> net([](TFrmSelectMosk &dlg) {
            dlg.cmbMosk->setCurrentIndex(dlg.cmbMosk->findText(QStringLiteral("Сетка оконная")));
            dlg.accept();
            if (dlg.isVisible())
                dlg.reject();
        });
        w.findChild<QAction *>(QStringLiteral("ASelectMosk"))->trigger();
        record("net");
        EXPECT_TRUE(w.ctl.Messages().isEmpty()) << w.ctl.Messages().join(QLatin1Char('|')).toStdString();
        shot(w, "demoroad-door-leaf.png");
        saveEditor(w);
    });
    m_main->AIzdAdd->trigger();
    EXPECT_EQ(wizardParams, QStringList{QStringLiteral("Цвет уплотнителя=Черный")});
    EXPECT_EQ(productParams, QStringList{QStringLiteral("Цвет уплотнителя=Черный")});
    EXPECT_EQ(dialogParams, (QStringList{QStringLiteral("Доводчик=Нет"), QStringLiteral("Сторона открывания=Левая")}));
    const struct
    {
        const char *step;
        const char *rows;
    } expected[] = {
        {"dialog", "DH1 right|DP120 left|DZ35 right"},
        {"right-hand", "DH1 left|DP120 right|DZ35 left"},
        {"closer", "DC80 top|DH1 left|DP120 right|DZ35 left"},
        {"net", "DC80 top|DH1 left|DP120 right|DZ35 left|M1 leaf|MP leaf|MU leaf"},
    };
    ASSERT_EQ(steps.size(), std::size(expected)) << boxTexts().toStdString();
    for (int i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].name.toStdString(), expected[i].step);
        EXPECT_EQ(steps[i].rows.join(u'|').toStdString(), expected[i].rows) << expected[i].step;
    }
    EXPECT_NEAR(steps[1].price, steps[0].price, 0.005) << "the other hand costs the same";
    EXPECT_NEAR(steps[2].price - steps[1].price, 4200 * 1.2, 0.005) << "the closer at its price";
    EXPECT_GT(steps[3].price, steps[2].price) << "the net is priced";
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_detals d join spr_mat m on m.id_mat = d.id_mat "
                                    "where d.id_doc = :d and m.art = 'DC80'"),
                     {{"d", idDoc}})
                  .toInt(),
              1)
        << "the closer stored with the door";
}

// Selects the lowest bar of the product's first frame in the editor, as a
// click on it does; false when the frame has no bar.
bool SelectBottomBar(TFrmEDocAccCnt &w)
{
    TQXElem *bottom = nullptr;
    for (const auto &e : w.Izd()->konturs.front()->elems)
        if (!bottom || e->soed1->y + e->soed2->y < bottom->soed1->y + bottom->soed2->y)
            bottom = e.get();
    if (!bottom)
        return false;
    SelectInEditor(w, bottom);
    return true;
}

// A sill laid under the wizard's window in the editor goes into the order's
// accessory lines, as long as the window is wide plus the set's allowance.
TEST_F(DemoRoad, ASillLaidInTheEditorBecomesAnAccessoryLineOfTheOrder)
{
    ASSERT_NO_FATAL_FAILURE(addOrder());
    const int idDoc = m_main->Journal->CurrentIdDoc();
    NextModal<TFrmCreateIzd> wizard([](TFrmCreateIzd &w) {
        w.BitBtn1Click();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    size_t laid = 0;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(SelectBottomBar(w));
        NextModal<TFrmSelectAks> sets([&](TFrmSelectAks &dlg) {
            EXPECT_GT(dlg.CurrentSet(), 0);
            dlg.accept();
            if (dlg.isVisible()) {
                ADD_FAILURE() << "the accessory dialog refused its own defaults: " << boxTexts().toStdString();
                static_cast<QDialog &>(dlg).reject();
            }
        });
        QAction *add = w.findChild<QAction *>(QStringLiteral("AAddAks"));
        ASSERT_TRUE(add && add->isEnabled());
        add->trigger();
        laid = w.Izd()->akss.size();
        saveEditor(w);
    });
    m_main->AIzdAdd->trigger();
    ASSERT_EQ(laid, 1u);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    fb::Query rows(m_data.IBTransaction1, QStringLiteral("select m.art, a.is_cad, a.w, a.zena_exp from doc_acc_cnt_aks a "
                                                         "join spr_mat m on m.id_mat = a.id_mat where a.id_doc = :d"));
    rows.setParam(QStringLiteral("d"), idDoc);
    rows.execute();
    ASSERT_TRUE(rows.next()) << "the sill is a line of the order";
    EXPECT_EQ(rows.value(0).toString().trimmed(), QStringLiteral("PD200"));
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("T"));
    EXPECT_GT(rows.value(2).toDouble(), 1000);
    EXPECT_GT(rows.value(3).toDouble(), 0);
    EXPECT_FALSE(rows.next());
    TAccSidePages *pages = AccSidePagesOf(*m_main);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->QSpDocAccAks.rowCount(), 1) << "the accessory page shows the sill at once";

    // Redrawn ("Чертеж") with a second sill under the same bar: the page
    // counts both as soon as the editor is closed.
    NextModal<TFrmEDocAccCnt> redraw([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(SelectBottomBar(w));
        NextModal<TFrmSelectAks> sets([](TFrmSelectAks &dlg) { dlg.accept(); });
        w.findChild<QAction *>(QStringLiteral("AAddAks"))->trigger();
        laid = w.Izd()->akss.size();
        w.AOkExecute();
        if (w.isVisible())
            static_cast<QDialog &>(w).done(QDialog::Rejected);
    });
    m_main->AIzdMake->trigger();
    ASSERT_EQ(laid, 2u);
    // Two sills of one length make one row of two.
    ASSERT_EQ(scalar(QStringLiteral("select cnt from doc_acc_cnt_aks where id_doc = :d"), {{"d", idDoc}}).toInt(), 2);
    ASSERT_EQ(pages->QSpDocAccAks.rowCount(), 1);
    EXPECT_EQ(pages->QSpDocAccAks.field(QStringLiteral("CNT")).toInt(), 2) << "the accessory page shows both sills at once";
}

// Each suite has a database of its own.
using DemoMaterials = DemoSettings;

TEST_F(DemoMaterials, StandUnderTheTypeTheirNamesSay)
{
    // What the materials book shows in its "Тип" column and filters by.
    const struct
    {
        const char *art;
        int type;
    } cases[] = {{"R60", 1}, {"MP", 1}, {"A15", 2}, {"G4", 3}, {"M1", 3}, {"U1", 4},
                 {"D16", 5}, {"C1", 6}, {"PN", 6}, {"H10", 7}, {"P100", 7}, {"MR", 8}};
    for (const auto &c : cases)
        EXPECT_EQ(scalar(QStringLiteral("select tip_mat from spr_mat where art = '%1'").arg(QLatin1String(c.art))).toInt(),
                  c.type)
            << c.art;
}

// The unit of the quantities the engine gives a material's rows, which the
// detail grids ("Ед.") and the element dialog's cut length show: every
// material has one, after how its rows are measured.
TEST_F(DemoMaterials, HaveTheUnitTheirRowsAreMeasuredIn)
{
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where coalesce(trim(unit2), '') = ''")).toInt(), 0)
        << "materials without a calculation unit";
    // The rows of a length come in millimetres, of an area in square
    // millimetres, both priced by the metre or square metre through the
    // coefficient; the net's cloth and the mounting work in square metres,
    // and a corner piece at a joint, a connector or a fitting by the piece.
    const struct
    {
        const char *art;
        const char *unit;
    } cases[] = {{"R60", "мм"}, {"SP18", "мм"}, {"SH20", "мм"}, {"U1", "мм"}, {"G4", "мм2"}, {"M1", "м2"},
                 {"MR", "м2"}, {"K2", "шт"},  {"C1", "шт"},  {"DC80", "шт"}};
    for (const auto &c : cases)
        EXPECT_EQ(scalar(QStringLiteral("select unit2 from spr_mat where art = '%1'").arg(QLatin1String(c.art))).toString(),
                  QString::fromUtf8(c.unit))
            << c.art;

    // The coefficient turns a row's quantity into the unit of the price, so
    // the two units and the coefficient agree for every material.
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select art, unit, unit2, koeff from spr_mat"));
    q.execute();
    while (q.next()) {
        const QString unit = q.value(1).toString().trimmed();
        const double koeff = q.value(3).toDouble();
        const QString expected = qFuzzyCompare(koeff, 1.0)                            ? unit
                                 : unit == u"м" && qFuzzyCompare(koeff, 0.001)       ? QStringLiteral("мм")
                                 : unit == u"м2" && qFuzzyCompare(koeff, 0.000001)   ? QStringLiteral("мм2")
                                                                                       : QStringLiteral("?");
        EXPECT_EQ(q.value(2).toString().trimmed().toStdString(), expected.toStdString())
            << q.value(0).toString().toStdString() << " priced by " << unit.toStdString() << " with " << koeff;
    }
}

using DemoArchive = DemoSettings;

// The database check ("Проверка базы полная") keeps a price row only under
// its material's colour group: the demonstration's prices all stay.
TEST_F(DemoArchive, TheDatabaseCheckKeepsEveryPrice)
{
    const auto priced = [&] {
        return scalar(QStringLiteral("select count(*) from spr_mat_zena where zena is not null")).toInt();
    };
    const int before = priced();
    ASSERT_GT(before, 0);
    const TCheckDBCounts counts = RunDatabaseCheck(m_data, {[](const QString &) {}, [](const QString &) {}}, [] {});
    EXPECT_EQ(counts.pricesDeleted, 0);
    EXPECT_EQ(priced(), before);
}

// The left-hand and the right-hand tilt-and-turn fittings hang the sash on
// opposite sides: each turns on its own side's bar and not on the other's,
// and takes its handle, the handle's row included, on the other upright; in
// the window system and in the door system, whose window sashes beside a
// leaf take them too.
TEST_F(DemoArchive, TheLeftAndTheRightFittingsTurnOnOppositeSides)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    for (const char *system : {"Система 60", "Дверь 70"}) {
        SCOPED_TRACE(system);
        bool chosen = false;
        for (const int idSys : WizardSystems(m_data.IBTransaction1))
            if (!chosen && wizard.SelectSys(idSys) && wizard.TVSys->currentItem()->text(0) == QString::fromUtf8(system))
                chosen = true;
        ASSERT_TRUE(chosen);
        wizard.EWidth->setText(QStringLiteral("700"));
        wizard.EHeight->setText(QStringLiteral("1400"));
        ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
        QString why;
        std::unique_ptr<TQXIzd> plain = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
        ASSERT_TRUE(plain) << why.toStdString();
        plain->Recalc(false);
        const QByteArray document = SaveIzdDocument(*plain);
        QMap<QString, QString> hinged; // variant -> "left" / "right"
        for (int variant = 0;; ++variant) {
            std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, fixturewindow::Engine(), why);
            ASSERT_TRUE(izd) << why.toStdString();
            izd->Recalc(false);
            ASSERT_TRUE(InsertStvInZapoln(izd->konturs.front()->zapolns.front().get()));
            izd->Recalc(false);
            TQXKontur &sash = *izd->konturs.back();
            ASSERT_TRUE(sash.parent_kontur) << "the sash";
            const QList<TFurnRow> rows = FurnRows(izd->sys, sash);
            if (variant >= rows.size())
                break;
            if (rows[variant].furn_name != QStringLiteral("Поворотно-откидная"))
                continue;
            ASSERT_TRUE(ApplyFurnRow(*izd, sash, rows[variant]));
            izd->Recalc(false);
            izd->Recalc(false);
            const std::string name = rows[variant].var_name.toStdString();
            const double middle = (sash.x_min + sash.x_max) / 2;
            const auto sideOf = [middle](const TQXElem &e) {
                return (e.soed1->x + e.soed2->x) / 2 < middle ? QStringLiteral("left") : QStringLiteral("right");
            };
            QStringList sides, handles;
            int handleBar = 0;
            for (const auto &e : sash.elems) {
                if (e->is_rotate && e->soed1 && e->soed2)
                    sides << sideOf(*e);
                if (e->is_ruch && e->soed1 && e->soed2) {
                    handles << sideOf(*e);
                    handleBar = e->id;
                }
            }
            ASSERT_EQ(sides.size(), 1) << name;
            ASSERT_EQ(handles.size(), 1) << name;
            EXPECT_NE(handles.front().toStdString(), sides.front().toStdString()) << name << ": the handle on the hinges' upright";
            QList<int> handleRows;
            for (const TQXCadSpecDetals &row : sash.spec_detals)
                if (row.mat->art.trimmed() == QStringLiteral("H10"))
                    handleRows << row.id_obj;
            EXPECT_EQ(handleRows, QList<int>{handleBar}) << name << ": the handle's row on its bar";
            hinged.insert(rows[variant].var_name, sides.front());
        }
        ASSERT_TRUE(hinged.contains(QStringLiteral("Левая")) && hinged.contains(QStringLiteral("Правая")));
        EXPECT_NE(hinged.value(QStringLiteral("Левая")), hinged.value(QStringLiteral("Правая")));
    }
}

// A door frame stands on its two jambs alike, the threshold between them:
// at either bottom corner, whichever way round its bars run, the threshold
// ends against the jamb, so both jambs are as high as the door and the
// threshold is the door's width less the two jambs. The drawing and the
// cutting list come from the same bar ends.
TEST_F(DemoArchive, TheDoorsThresholdLiesBetweenItsTwoJambs)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    ASSERT_TRUE(SelectDoorSystem(m_data.IBTransaction1, wizard));
    const struct
    {
        const char *width;
        const char *height;
        QStringList bars; // article and cut length of each frame bar
    } cases[] = {
        {"900", "2300", {"DP20 760", "DR70 2300", "DR70 2300", "DR70 900"}},
        {"1100", "2100", {"DP20 960", "DR70 1100", "DR70 2100", "DR70 2100"}},
    };
    for (const auto &c : cases) {
        wizard.EWidth->setText(QLatin1String(c.width));
        wizard.EHeight->setText(QLatin1String(c.height));
        ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
        QString why;
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
        ASSERT_TRUE(izd) << why.toStdString();
        izd->Recalc(false);
        izd->Recalc(false);
        EXPECT_EQ(CalcMessages(*izd), QStringList());
        QStringList bars;
        for (const TQXCadSpecDetals &row : izd->spec_detals) {
            const QString art = row.mat->art.trimmed();
            if (art == QStringLiteral("DR70") || art == QStringLiteral("DP20"))
                bars << art + u' ' + QString::number(row.w);
        }
        bars.sort();
        EXPECT_EQ(bars.join(u'|').toStdString(), c.bars.join(u'|').toStdString()) << c.width << " x " << c.height;
    }
}

// A door leaf divided by a rail (an impost in the leaf) calculates without
// a message, the rail with its connectors, glazed above and below and then
// with a panel below.
TEST_F(DemoArchive, ADoorLeafDividedByARailIsGlazedAboveAndPanelledBelow)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    ASSERT_TRUE(SelectDoorSystem(m_data.IBTransaction1, wizard));
    wizard.EWidth->setText(QStringLiteral("900"));
    wizard.EHeight->setText(QStringLiteral("2100"));
    ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
    QString why;
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
    ASSERT_TRUE(izd) << why.toStdString();
    izd->Recalc(false);
    ASSERT_TRUE(InsertStvInZapoln(izd->konturs.front()->zapolns.front().get()));
    izd->Recalc(false);
    TQXKontur &leaf = *izd->konturs.back();
    const QList<TFurnRow> rows = FurnRows(izd->sys, leaf);
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_TRUE(ApplyFurnRow(*izd, leaf, rows.front()));
    izd->Recalc(false);
    ASSERT_TRUE(SplitZapolnByImpost(leaf.zapolns.front().get(), 0, 0, -1, 900, 2000, 900));
    izd->Recalc(false);
    izd->Recalc(false);
    EXPECT_EQ(CalcMessages(*izd).join(u'|').toStdString(), "");
    int rails = 0;
    int connectors = 0;
    for (const TQXCadSpecDetals &row : izd->spec_detals) {
        rails += row.mat->art.trimmed() == QStringLiteral("DI70");
        connectors += row.mat->art.trimmed() == QStringLiteral("C1") ? row.qty : 0;
    }
    EXPECT_EQ(rails, 1);
    EXPECT_EQ(connectors, 4) << "two at the threshold, two at the rail";

    const int panel = scalar(QStringLiteral("select id_zapoln from spr_zapoln_zag where name = 'Сэндвич 24'")).toInt();
    ASSERT_GT(panel, 0);
    ASSERT_EQ(leaf.zapolns.size(), 2u);
    TQXZapoln *below = leaf.zapolns.front()->y_min < leaf.zapolns.back()->y_min ? leaf.zapolns.front().get()
                                                                                  : leaf.zapolns.back().get();
    below->zapoln_zag = GetSprZapolnZagById(panel);
    below->layers = below->zapoln_zag.layers;
    izd->Recalc(false);
    izd->Recalc(false);
    EXPECT_EQ(CalcMessages(*izd).join(u'|').toStdString(), "");
    QStringList sheets; // article and the number of rows of each sheet material
    QMap<QString, int> rowsOf;
    for (const TQXCadSpecDetals &row : izd->spec_detals)
        if (row.mat->art.trimmed() == QStringLiteral("G4") || row.mat->art.trimmed() == QStringLiteral("SP24")) {
            ++rowsOf[row.mat->art.trimmed()];
            EXPECT_GT(row.zena_exp * row.kol * row.koeff, 0) << row.mat->art.toStdString();
        }
    for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it)
        sheets << it.key() + u' ' + QString::number(it.value());
    EXPECT_EQ(sheets.join(u'|').toStdString(), "G4 2|SP24 1") << "two panes above, one panel below";
}

TEST_F(DemoArchive, EverySystemFillingAndFittingsVariantCalculatesWithoutAMessage)
{
    // Each system of the wizard's tree with each filling its list offers and
    // the wizard's other defaults; in the window, an impost in the middle
    // and a sash in the right opening on each variant the fittings dialog
    // offers, with the parameters it gives. A window is 1.4 m high, a door
    // (with a side light left of the impost) as high as a door leaf needs.
    const QHash<QString, QString> heights = {{QStringLiteral("Дверь 70"), QStringLiteral("2300")}};
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    const QList<int> systems = WizardSystems(m_data.IBTransaction1);
    ASSERT_FALSE(systems.isEmpty());
    QStringList walked;
    for (const int idSys : systems) {
        ASSERT_TRUE(wizard.SelectSys(idSys));
        ASSERT_GT(wizard.CMBZapoln->count(), 0);
        for (int filling = 0; filling < wizard.CMBZapoln->count(); ++filling) {
            wizard.CMBZapoln->setCurrentIndex(filling);
            wizard.EWidth->setText(QStringLiteral("1300"));
            wizard.EHeight->setText(heights.value(wizard.TVSys->currentItem()->text(0), QStringLiteral("1400")));
            const QString choice = wizard.TVSys->currentItem()->text(0) + u'/' + wizard.CMBZapoln->currentText();
            SCOPED_TRACE(choice.toStdString());
            ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
            const QByteArray document = BuildNewIzdDocument(wizard.Result());
            QString why;
            std::unique_ptr<TQXIzd> plain = LoadIzdDocument(document, fixturewindow::Engine(), why);
            ASSERT_TRUE(plain) << why.toStdString();
            plain->Recalc(false);
            plain->Recalc(false);
            EXPECT_EQ(CalcMessages(*plain), QStringList());
            EXPECT_GT(plain->SpecDetalsTotal(), 0);

            ASSERT_TRUE(SplitZapolnByImpost(plain->konturs.front()->zapolns.front().get(), 0, 0, 650, -1, 650, 2000));
            plain->Recalc(false);
            const TQXZapoln *right = RightmostZapoln(*plain);
            const QByteArray divided = SaveIzdDocument(*plain);
            int variants = 0;
            for (;; ++variants) {
                std::unique_ptr<TQXIzd> izd = LoadIzdDocument(divided, fixturewindow::Engine(), why);
                ASSERT_TRUE(izd) << why.toStdString();
                izd->Recalc(false);
                TQXZapoln *opening = nullptr;
                for (const auto &z : izd->konturs.front()->zapolns)
                    if (z->x_min == right->x_min)
                        opening = z.get();
                ASSERT_TRUE(opening && InsertStvInZapoln(opening));
                izd->Recalc(false);
                TQXKontur &sash = *izd->konturs.back();
                const QList<TFurnRow> rows = FurnRows(izd->sys, sash);
                if (variants >= rows.size())
                    break;
                const TFurnRow &row = rows[variants];
                ASSERT_TRUE(ApplyFurnRow(*izd, sash, row));
                izd->Recalc(false);
                izd->Recalc(false);
                const QString walk = choice + u'/' + row.furn_name + u'/' + row.var_name;
                EXPECT_EQ(CalcMessages(*izd), QStringList()) << walk.toStdString();
                EXPECT_GT(izd->SpecDetalsTotal(), plain->SpecDetalsTotal()) << walk.toStdString();
                walked << walk;
            }
            EXPECT_GT(variants, 0) << "no fittings for the sash";
        }
    }
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_GE(walked.size(), 6) << walked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(walked.contains(QStringLiteral("Дверь 70/4-16-4/Дверная/Распашная")))
        << walked.join(QLatin1Char('|')).toStdString();
}

// Each colour the wizard offers for each system colours every bar of a
// window with an impost and a sash (a door with a leaf beside its side
// light): a colour some profile of the system is not priced in leaves rows
// without a colour, and a product with a calculation message cannot be
// saved into an order.
TEST_F(DemoArchive, EveryColourOfTheWizardColoursEveryBarOfTheProduct)
{
    const QHash<QString, QString> heights = {{QStringLiteral("Дверь 70"), QStringLiteral("2300")}};
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    const QList<int> systems = WizardSystems(m_data.IBTransaction1);
    ASSERT_GE(systems.size(), 2);
    QStringList walked;
    for (const int idSys : systems) {
        ASSERT_TRUE(wizard.SelectSys(idSys));
        ASSERT_GT(wizard.CMBColor->count(), 1) << "the system offers more than one colour";
        for (int colour = 0; colour < wizard.CMBColor->count(); ++colour) {
            wizard.CMBColor->setCurrentIndex(colour);
            wizard.EWidth->setText(QStringLiteral("1300"));
            wizard.EHeight->setText(heights.value(wizard.TVSys->currentItem()->text(0), QStringLiteral("1400")));
            const QString choice = wizard.TVSys->currentItem()->text(0) + u'/' + wizard.CMBColor->currentText();
            SCOPED_TRACE(choice.toStdString());
            ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
            QString why;
            std::unique_ptr<TQXIzd> izd = WindowWithRightSash(wizard.Result(), why);
            ASSERT_TRUE(izd) << why.toStdString();
            TQXKontur &sash = *izd->konturs.back();
            const QList<TFurnRow> rows = FurnRows(izd->sys, sash);
            ASSERT_FALSE(rows.isEmpty());
            ASSERT_TRUE(ApplyFurnRow(*izd, sash, rows.front()));
            izd->Recalc(false);
            izd->Recalc(false);
            const QStringList messages = CalcMessages(*izd);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            QStringList otherColours;
            for (const auto &k : izd->konturs)
                for (const auto &e : k->elems)
                    if (e->color.id_color != izd->color.id_color)
                        otherColours << e->mat->art + u' ' + e->color.name;
            EXPECT_TRUE(otherColours.isEmpty()) << "every bar takes the product's colour: "
                                                << otherColours.join(u'|').toStdString();
            walked << choice;
        }
    }
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
    EXPECT_TRUE(walked.contains(QStringLiteral("Система 60/белый/золотой дуб"))) << walked.join(u'|').toStdString();
}

// Each mounting variant the wizard offers for each system prices its rows
// without a message (a product that cannot be calculated cleanly cannot be
// saved into an order), and mounting a product of the wizard's size costs
// less than the product itself.
TEST_F(DemoArchive, EveryMountingVariantOfTheWizardCalculatesWithoutAMessage)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    const auto total = [&](int mounting, QStringList &messages) {
        wizard.cmbMont->setCurrentIndex(mounting);
        EXPECT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
        QString why;
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
        EXPECT_TRUE(izd) << why.toStdString();
        if (!izd)
            return 0.0;
        izd->Recalc(false);
        izd->Recalc(false);
        messages = CalcMessages(*izd);
        return izd->SpecDetalsTotal();
    };
    const QList<int> systems = WizardSystems(m_data.IBTransaction1);
    ASSERT_GE(systems.size(), 2);
    for (const int idSys : systems) {
        ASSERT_TRUE(wizard.SelectSys(idSys));
        SCOPED_TRACE(wizard.TVSys->currentItem()->text(0).toStdString());
        QStringList none;
        const double bare = total(0, none);
        ASSERT_TRUE(none.isEmpty()) << none.join(QLatin1Char('|')).toStdString();
        ASSERT_GT(wizard.cmbMont->count(), 1) << "the system offers mounting variants";
        for (int mounting = 1; mounting < wizard.cmbMont->count(); ++mounting) {
            SCOPED_TRACE(wizard.cmbMont->itemText(mounting).toStdString());
            QStringList messages;
            const double mounted = total(mounting, messages);
            EXPECT_GT(mounted, bare);
            EXPECT_LT(mounted - bare, bare);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        }
    }
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
}

// Each mosquito net the editor offers, with the parameters its dialog shows
// as it opens, puts its cloth ("M1"), frame and corners on the sash and adds
// to the price: a net that added nothing was drawn, and named on the line's
// card, at no cost.
TEST_F(DemoArchive, EveryMosquitoNetOfTheEditorIsPricedWithItsCloth)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();
    QString why;
    std::unique_ptr<TQXIzd> plain = LoadIzdDocument(BuildNewIzdDocument(wizard.Result()), fixturewindow::Engine(), why);
    ASSERT_TRUE(plain) << why.toStdString();
    plain->Recalc(false);
    ASSERT_TRUE(InsertStvInZapoln(plain->konturs.front()->zapolns.front().get()));
    plain->Recalc(false);
    {
        TQXKontur &sash = *plain->konturs.back();
        const QList<TFurnRow> rows = FurnRows(plain->sys, sash);
        ASSERT_FALSE(rows.isEmpty());
        ASSERT_TRUE(ApplyFurnRow(*plain, sash, rows.front()));
    }
    plain->Recalc(false);
    plain->Recalc(false);
    ASSERT_EQ(CalcMessages(*plain), QStringList());
    const double bare = plain->SpecDetalsTotal();
    const QByteArray document = SaveIzdDocument(*plain);

    int nets = 0;
    for (const TIdName &net : MoskChoices()) {
        if (net.id == 0)
            continue;
        ++nets;
        SCOPED_TRACE(net.name.toStdString());
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, fixturewindow::Engine(), why);
        ASSERT_TRUE(izd) << why.toStdString();
        izd->Recalc(false);
        TQXKontur &sash = *izd->konturs.back();
        ASSERT_TRUE(sash.is_stv);
        QStringList list;
        sash.id_mosk = net.id;
        sash.mosk_params = MoskResult(net.id, MoskRows(net.id, izd.get(), list));
        izd->Recalc(false);
        izd->Recalc(false);
        EXPECT_EQ(CalcMessages(*izd), QStringList());
        QStringList parts;
        for (const TQXCadSpecDetals &row : izd->spec_detals)
            if (row.spr_vid == 3)
                parts << row.mat->art;
        parts.removeDuplicates();
        parts.sort();
        EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), "M1 MP MU")
            << sash.mosk_params.join(QLatin1Char('|')).toStdString();
        EXPECT_GT(izd->SpecDetalsTotal(), bare);
    }
    EXPECT_GE(nets, 3);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << boxTexts().toStdString();
}


} // namespace

// The product after a dimension edit is priced as a fresh calculation of the
// same document prices it, row for row: the brown window with an impost at
// 500 and a right-hand tilt-and-turn sash in its right opening, its colour
// changed in the inspector (white, golden oak, brown), widened and raised
// by its overall dimensions. The sash's rows by its adjacency follow its
// new size in the same calculation.
TEST_F(DemoArchive, ADimensionEditPricesTheProductAsAFreshCalculation)
{
    TLastNewIzd memory;
    TFrmCreateIzd wizard(m_data, 0, memory);
    bool chosen = false;
    for (const int idSys : WizardSystems(m_data.IBTransaction1))
        if (!chosen && wizard.SelectSys(idSys) && wizard.TVSys->currentItem()->text(0) == QStringLiteral("Система 60"))
            chosen = true;
    ASSERT_TRUE(chosen);
    wizard.EWidth->setText(QStringLiteral("1300"));
    wizard.EHeight->setText(QStringLiteral("1400"));
    ASSERT_TRUE(wizard.FormCloseQuery()) << boxTexts().toStdString();

    TEditorCtl ctl(fixturewindow::Engine());
    edtest::ScriptedGeomDialogs geom;
    ctl.geom_dialogs = &geom;
    ctl.FDoc = BuildNewIzdDocument(wizard.Result());
    QString why;
    ASSERT_TRUE(ctl.Open(why)) << why.toStdString();
    TQXIzd &izd0 = *ctl.FIzd;
    const auto colorId = [&](const char *name) {
        return scalar(QStringLiteral("select id_color from spr_color where name = :n"), {{"n", QString::fromUtf8(name)}})
            .toInt();
    };

    // The impost at 500.
    izd0.ClearSelection();
    izd0.konturs.front()->zapolns.front()->selected = true;
    geom.impost_result.lines = {{500, 500, 0, 1400}};
    geom.impost_result.id_mat = izd0.sys.imp.id_mat;
    geom.impost_result.id_color = izd0.color.id_color;
    AZSplitHExecute(ctl);
    ASSERT_EQ(ctl.FIzd->konturs.front()->zapolns.size(), 2u) << boxTexts().toStdString();

    // The right-hand sash in the right opening.
    {
        TQXIzd &izd = *ctl.FIzd;
        TEditScope scope(ctl);
        ASSERT_TRUE(InsertStvInZapoln(RightmostZapoln(izd)));
        izd.Recalc(false);
        TQXKontur *found = nullptr;
        for (const auto &k : izd.konturs)
            if (k->parent_kontur)
                found = k.get();
        ASSERT_TRUE(found);
        TQXKontur &sash = *found;
        bool put = false;
        for (const TFurnRow &row : FurnRows(izd.sys, sash))
            if (!put && row.furn_name == QStringLiteral("Поворотно-откидная") && row.var_name == QStringLiteral("Правая"))
                put = ApplyFurnRow(izd, sash, row);
        ASSERT_TRUE(put);
        ASSERT_TRUE(scope.Commit());
    }

    // The colour changed in the inspector's row of the product: the bars of
    // the old colour take the new one.
    for (const char *name : {"белый/золотой дуб", "коричневый"}) {
        const int id = colorId(name);
        ASSERT_GT(id, 0) << name;
        ctl.FIzd->ClearSelection();
        TInspContext context;
        context.izd = ctl.FIzd.get();
        context.node = {true, true, TCadObject::VidIzd, 0};
        TInspRows rows;
        AddProductRows(context, rows);
        const int row = rows.Find(QStringLiteral("sc"));
        ASSERT_GE(row, 0);
        rows.rows[row].value = id;
        TInspEdit(ctl).Edited(rows, row, context.node);
        ASSERT_EQ(ctl.FIzd->color.id_color, id) << boxTexts().toStdString();
    }

    const auto rowsOf = [](const TQXIzd &izd) {
        QStringList rows;
        for (const TQXCadSpecDetals &r : izd.spec_detals)
            rows << QStringLiteral("%1 %2 obj %3 kol %4 zena %5")
                        .arg(r.mat->art.trimmed(), r.color.name)
                        .arg(r.id_obj)
                        .arg(r.kol, 0, 'f', 4)
                        .arg(r.zena_exp, 0, 'f', 4);
        rows.sort();
        return rows;
    };
    const auto freshRows = [&](const TQXIzd &izd, double &total) {
        QString reason;
        std::unique_ptr<TQXIzd> fresh = LoadIzdDocument(SaveIzdDocument(izd), fixturewindow::Engine(), reason);
        EXPECT_TRUE(fresh) << reason.toStdString();
        if (!fresh)
            return QStringList();
        fresh->Recalc(false);
        fresh->Recalc(false);
        total = fresh->SpecDetalsTotal();
        return rowsOf(*fresh);
    };

    // The overall width twice, then the overall height, as the view lists
    // each under the pointer.
    const struct
    {
        int vid;
        double size;
    } edits[] = {{2, 1500}, {2, 1700}, {1, 1600}};
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.size);
        const bool vert = edit.vid == 1;
        const double now = vert ? ctl.FIzd->maxY - ctl.FIzd->minY : ctl.FIzd->maxX - ctl.FIzd->minX;
        ctl.FIzd->razmer_lines = {{edit.vid, now, vert ? ctl.FIzd->maxY : ctl.FIzd->maxX}};
        geom.razmer_answer = RazmerText(edit.size);
        ARazmerEdit(ctl, 0);
        ASSERT_EQ(vert ? ctl.FIzd->maxY - ctl.FIzd->minY : ctl.FIzd->maxX - ctl.FIzd->minX, edit.size)
            << boxTexts().toStdString();
        double total = 0;
        const QStringList fresh = freshRows(*ctl.FIzd, total);
        EXPECT_EQ(rowsOf(*ctl.FIzd).join(u'\n').toStdString(), fresh.join(u'\n').toStdString());
        EXPECT_NEAR(ctl.Price(), total, 0.005);
    }
}
