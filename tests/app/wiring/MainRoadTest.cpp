#include "core/Messages.h"
#include "core/forms/LoginUser.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXIzd.h"
#include "orders/AccMoney.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "platform/grid/GridView.h"
#include "platform/grid/ParamGrid.h"
#include "tests/app/wiring/ProgramFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <functional>

namespace {

// The program's main road on the fixture window's system: a new order
// through the header editor, a product through the new-product wizard and
// the construction editor, saved into the order with its prices and totals.
class MainRoad : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The base reference data leaves some rows of the system without a
        // colour (the frame's reinforcement and bead, the bead of the 24 mm
        // glazing, the fitting's reinforcement) and the bead without a price,
        // which the fixture window's golden rows keep; here they are white
        // and the bead is priced per metre of its millimetres, so that the
        // product calculates without messages.
        exec(QStringLiteral("update spr_sysprofils_spec set id_color = 1 where id_sys = 1 and id_color = 0"));
        exec(QStringLiteral("update spr_rsh_zapoln_spec set id_color = 1 where id_sys = 1 and id_color = 0"));
        exec(QStringLiteral("update rsh_str_furns_elems set id_color = 1 where id_color = 0"));
        exec(QStringLiteral("update or insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                            "values (104, 1, 1, 3) matching (id_mat, id_group_color, id_group_zena)"));
        exec(QStringLiteral("update spr_mat set koeff = 0.001 where id_mat = 104"));
        // Orders in roubles (rate 1) with a mounting surcharge of 3 %.
        exec(QStringLiteral("update or insert into spr_const (name, i_value) values ('VAL_BASE', 1) matching (name)"));
        exec(QStringLiteral("update or insert into spr_const (name, i_value) values ('PRC_MONT', 3) matching (name)"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name, adres) values (1, 'ООО Окна', 'ул. Садовая, 5')"));
        // The program as main() wires it: its engine, its editor, its windows.
        startProgram();
        m_main = &m_program->MainWindow();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_program->MainHooks().Login), LoginOk);
        ASSERT_TRUE(m_main->Journal);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main));
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
    }
    void shot(QWidget &w, const char *name)
    {
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(QLatin1String(name))));
    }
    // Fills a dialog and presses its OK. A dialog still open afterwards,
    // whether a check failed while filling it or its OK refused, fails the
    // test with the messages shown and is closed without a result, so that
    // its modal loop always ends.
    void fillAndOk(QDialog &dialog, const char *what, const std::function<void()> &fill,
                   const std::function<void()> &ok, const std::function<QString()> &details = {})
    {
        fill();
        if (!HasFatalFailure())
            ok();
        if (!dialog.isVisible())
            return;
        ADD_FAILURE() << what << " stayed open; messages: " << m_boxes.texts().join(QLatin1Char('|')).toStdString()
                      << (details ? "; " + details().toStdString() : std::string());
        dialog.done(QDialog::Rejected);
    }

    TFrmMainBauart *m_main = nullptr;
    QTemporaryDir m_temp;
    QString m_shots;
};

TEST_F(MainRoad, ANewOrderWithAProductFromTheWizardAndTheEditor)
{
    // The order's header.
    {
        bool seen = false;
        NextModal<TFrmEDocAccZag> answer([&](TFrmEDocAccZag &editor) {
            seen = true;
            fillAndOk(
                editor, "the header editor",
                [&] {
                    editor.cmbPred->setCurrentIndex(editor.cmbPred->findText(QStringLiteral("ООО Окна")));
                    editor.cxDBTextEdit1->setText(QStringLiteral("Д-17"));
                    editor.cxDBTextEdit2->setText(QStringLiteral("окна в дом"));
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
                    shot(editor, "mainroad-header.png");
                },
                [&] { editor.AOkExecute(); });
        });
        ASSERT_TRUE(m_main->AAccAdd->isEnabled());
        m_main->AAccAdd->trigger();
        ASSERT_TRUE(seen) << "the header editor did not open";
    }
    ASSERT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
    const int idDoc = m_main->Journal->CurrentIdDoc();
    ASSERT_GT(idDoc, 0);
    const QList<QVariantList> zag = rows(
        QStringLiteral("select docnum, p.name, dog_no, komment from doc_acc_zag z join spr_pred p on p.id_pred = z.id_pred "
                       "where id_doc = :id"),
        {{"id", idDoc}});
    ASSERT_EQ(zag.size(), 1);
    EXPECT_EQ(zag[0][0].toInt(), 1) << "the department's first number";
    EXPECT_EQ(zag[0][1].toString(), QStringLiteral("ООО Окна"));
    EXPECT_EQ(zag[0][2].toString(), QStringLiteral("Д-17"));
    EXPECT_EQ(zag[0][3].toString(), QStringLiteral("окна в дом"));

    // The product: the wizard on the fixture system, then the editor's OK.
    bool wizardSeen = false;
    NextModal<TFrmCreateIzd> wizard([&](TFrmCreateIzd &w) {
        wizardSeen = true;
        fillAndOk(
            w, "the wizard",
            [&] {
                const QList<QTreeWidgetItem *> found =
                    w.TVSys->findItems(QStringLiteral("Система 60"), Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1);
                w.TVSys->setCurrentItem(found.first());
                const int white = w.CMBZapoln->findText(QStringLiteral("4-16-4 белый"));
                ASSERT_GE(white, 0);
                w.CMBZapoln->setCurrentIndex(white);
                w.EWidth->setText(QStringLiteral("1300"));
                w.EHeight->setText(QStringLiteral("1400"));
                w.EKol->setText(QStringLiteral("2"));
                w.EName->setText(QStringLiteral("Окно в зал"));
                // A parameter without a value takes the first of its list,
                // as a user picks it.
                for (int row = 0; row < w.GrdParams->paramCount(); ++row) {
                    if (!w.GrdParams->paramValue(row).isEmpty())
                        continue;
                    ASSERT_TRUE(w.GrdParams->openValueList(row)) << w.GrdParams->paramName(row).toStdString();
                    QComboBox *list = w.GrdParams->valueList();
                    ASSERT_TRUE(list && list->count() > 0) << w.GrdParams->paramName(row).toStdString();
                    emit list->activated(0);
                    EXPECT_EQ(w.GrdParams->paramValue(row), list->itemText(0));
                }
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
                shot(w, "mainroad-wizard.png");
            },
            [&] { w.BitBtn1Click(); });
    });
    double shownPrice = 0;
    bool editorSeen = false;
    NextModal<TFrmEDocAccCnt> editor([&](TFrmEDocAccCnt &w) {
        editorSeen = true;
        fillAndOk(
            w, "the editor",
            [&] {
                // Opens the product now rather than on the activation's
                // timer, which then finds it open.
                w.FormActivate();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
                EXPECT_TRUE(w.ctl.Messages().isEmpty()) << w.ctl.Messages().join(QLatin1Char('|')).toStdString();
                shownPrice = w.ctl.Price();
                shot(w, "mainroad-editor.png");
            },
            [&] { w.AOkExecute(); },
            [&] { return QStringLiteral("calculation: ") + w.ctl.Messages().join(QLatin1Char('|')); });
    });
    ASSERT_TRUE(m_main->AIzdAdd->isEnabled());
    m_main->AIzdAdd->trigger();
    ASSERT_TRUE(wizardSeen);
    ASSERT_TRUE(editorSeen) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(shownPrice, 0);

    // The saved line, its prices from its specification rows and the
    // order's total from its line.
    const QList<QVariantList> lines = rows(
        QStringLiteral("select c.id_str, c.name, c.kol, c.typ_izd, s.name, c.w, c.h, c.zena_exp, c.syma_exp, c.kurs, "
                       "coalesce((select d.koeff from spr_diff d where d.id_diff = c.id_diff), 1) "
                       "from doc_acc_cnt c join spr_pr_sys s on s.id_sys = c.id_sys where c.id_doc = :id"),
        {{"id", idDoc}});
    ASSERT_EQ(lines.size(), 1);
    const QVariantList &line = lines[0];
    EXPECT_EQ(line[1].toString(), QStringLiteral("Окно в зал"));
    EXPECT_EQ(line[2].toInt(), 2);
    EXPECT_EQ(line[3].toInt(), 0) << "a constructed product";
    EXPECT_EQ(line[4].toString(), QStringLiteral("Система 60"));
    EXPECT_DOUBLE_EQ(line[5].toDouble(), 1300);
    EXPECT_DOUBLE_EQ(line[6].toDouble(), 1400);
    const double detals = scalar(QStringLiteral("select sum(zena_exp * kol * koeff) from doc_acc_cnt_detals "
                                                "where id_doc = :d and id_str = :s"),
                                 {{"d", idDoc}, {"s", line[0]}})
                              .toDouble();
    EXPECT_GT(detals, 0);
    EXPECT_NEAR(detals, shownPrice, 0.005) << "the rows saved are the product the editor priced";
    const double price = detals * line[10].toDouble() * line[9].toDouble();
    EXPECT_DOUBLE_EQ(line[9].toDouble(), 1) << "the order's rate";
    EXPECT_NEAR(line[7].toDouble(), price, 1e-6);
    EXPECT_NEAR(line[8].toDouble(), price * 2, 1e-6);
    // Kept to the cent, as every sum of the order.
    const double total = AccMoneyRound(price * 2 * 1.03);
    EXPECT_NEAR(scalar(QStringLiteral("select syma from doc_acc_zag where id_doc = :d"), {{"d", idDoc}}).toDouble(),
                total, 1e-6);
    EXPECT_NEAR(m_main->Journal->QSpDocAccZag.field(QStringLiteral("SYMA")).toDouble(), total, 1e-6)
        << "the journal's row is read again";
    EXPECT_EQ(m_main->ESyma->text(), QLocale().toString(total, 'f', 2));
    // Under the lines: two products of 1.3 x 1.4 m, their area and perimeter
    // with two decimals, not as their sums of doubles come out.
    EXPECT_EQ(m_main->EKolIzd->text().toStdString(), "2");
    EXPECT_EQ(m_main->ESquare->text().toStdString(), QLocale().toString(3.64, 'f', 2).toStdString());
    EXPECT_EQ(m_main->EPerim->text().toStdString(), QLocale().toString(10.8, 'f', 2).toStdString());

    // The grid of lines shows it.
    QAbstractItemModel *grid = m_main->GrdCnt->gridModel();
    ASSERT_EQ(grid->rowCount(), 1);
    QStringList cells;
    for (int col = 0; col < grid->columnCount(); ++col)
        cells << grid->index(0, col).data().toString();
    EXPECT_TRUE(cells.contains(QStringLiteral("Система 60"))) << cells.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_main->Journal->CurrentIdStr(), line[0].toInt());
    // The page "Изделия" shows the product's card with its picture.
    for (int page = 0; page < m_main->PCBottom->count(); ++page)
        if (m_main->PCBottom->widget(page)->isAncestorOf(m_main->CardIzd))
            m_main->PCBottom->setCurrentIndex(page);
    ASSERT_TRUE(m_main->CardIzd->isVisible());
    EXPECT_EQ(m_main->CardIzd->model()->rowCount(), 1);
    shot(*m_main, "mainroad-order.png");
}

} // namespace
