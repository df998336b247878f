/*
 * Checks the main window's order journal against a database filled by the fixture: which orders
 * and columns it lists, and how the lines, pictures and totals follow the current order. SetUp
 * writes the rows first, then each test builds a window, attaches the data, installs the login
 * hooks and logs in without a dialog. From there the tests move the journal's dataset with locate
 * and read the widgets that follow it. The second test adds a discounted order and compares its
 * total in the journal with the one in the header editor. Screenshots are saved along the way.
 */
#include "core/forms/LoginUser.h"
#include "orders/AccSums.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "platform/dataset/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/wmf/WmfWriter.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture of a window of w x h: frame, sash and the opening's diagonals.
QByteArray windowPicture(int w, int h)
{
    // The drawing area is 120 units larger than the window both ways, so the frame does not touch
    // the right and lower edges. A window of 1000 x 1400 gets a header and extent of 1120 x 1520.
    WmfWriter wmf;
    wmf.setPlaceableHeader(QRect(0, 0, w + 120, h + 120), 96);
    wmf.setWindowOrg(QPoint(0, 0));
    wmf.setWindowExt(QSize(w + 120, h + 120));
    wmf.selectObject(wmf.createPen(0, 4, 0x000000));
    wmf.selectObject(wmf.createBrush(0, 0xF0F0F0));
    wmf.rectangle(QRect(0, 0, w, h));
    wmf.selectObject(wmf.createBrush(0, 0xFFE0C0));
    // The inner rectangle keeps 70 units from the frame on all four sides: 1000 x 1400 leaves 860
    // x 1260.
    wmf.rectangle(QRect(70, 70, w - 140, h - 140));
    // The two lines run from the left corners of the sash to the middle of its right side, at
    // (930, 700) for 1000 x 1400.
    wmf.moveTo(QPoint(70, 70));
    wmf.lineTo(QPoint(w - 70, h / 2));
    wmf.lineTo(QPoint(70, h - 70));
    return wmf.data();
}

// The main window after a login on fixture orders: the journal, the lines
// as pictures and as a table. The pictures go to ZB_SHOTS_DIR when it is
// set, for a person to look at.
class JournalWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name, adres, phone) values (1, 'ООО Окна', 'ул. Садовая, 5', '123-45-67')"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name) values (2, 'Петров П.П.')"));
        const QDate today = QDate::currentDate();
        // Twelve orders of today with partners alternating and every third marked is_fact. fin_vid
        // is i % 4 for the first four, so order 4 holds 0 while orders 5 to 12 hold null; the test
        // of readiness names needs both to tell zero from not set.
        for (int i = 1; i <= 12; ++i)
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, id_pred, kurs, is_fact, "
                                "syma, syma_dolg, fin_vid) values (:id, 0, :id, :d, 'admin', :p, 1, :f, :s, :s, :v)"),
                 {{"id", i}, {"d", today}, {"p", 1 + i % 2}, {"f", i % 3 == 0 ? 1 : 0}, {"s", 1000.0 * i + 0.5},
                  {"v", i <= 4 ? QVariant(i % 4) : QVariant()}});
        // Only order 1 gets lines: three sizes with quantities 1, 2 and 3, and areas in square
        // metres, such as 1000 * 1400 / 1e6 = 1.4.
        const int sizes[][2] = {{1000, 1400}, {600, 800}, {1500, 1400}};
        for (int s = 0; s < 3; ++s)
            exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, w, h, f_sqrt, scheme, "
                                "zena_exp, kurs) values (1, :s, :s, 0, :n, :k, :w, :h, :a, :pic, 100, 1)"),
                 {{"s", s + 1}, {"n", QStringLiteral("Окно %1").arg(s + 1)}, {"k", s + 1}, {"w", sizes[s][0]},
                  {"h", sizes[s][1]}, {"a", sizes[s][0] * sizes[s][1] / 1e6}, {"pic", windowPicture(sizes[s][0], sizes[s][1])}});
    }
    void TearDown() override
    {
        // The rows go before the base fixture is taken down, the reverse of the order in SetUp.
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_pred"));
        MainWindowTest::TearDown();
    }
    void shoot(QWidget &window, const QString &name)
    {
        // Without ZB_SHOTS_DIR the picture goes to the temporary folder, so grabbing and saving
        // are exercised in either case.
        const QImage picture = window.grab().toImage();
        const QString folder =
            qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_folder.path();
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
    }
    QTemporaryDir m_folder;
};

TEST_F(JournalWindow, ShowsThePeriodsOrdersAndTheCurrentOrdersLines)
{
    // Declared before the window and therefore destroyed after it, since the window is built on
    // these hooks.
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    main.resize(1200, 800);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    ASSERT_TRUE(main.Journal);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    GridView &journal = *main.GrdSpisok;
    EXPECT_EQ(journal.gridModel()->rowCount(), 12);
    EXPECT_FALSE(journal.isColumnHidden(journal.columnByName(QStringLiteral("ColPredName"))));
    EXPECT_TRUE(journal.isColumnHidden(journal.columnByName(QStringLiteral("ColIdDoc"))));
    EXPECT_TRUE(journal.isColumnHidden(journal.columnByName(QStringLiteral("ColUserStr1")))) << "no caption set";
    EXPECT_TRUE(main.AIzdDel->isEnabled());
    EXPECT_FALSE(main.AIzdAdd->isEnabled()) << "no wizard yet";

    // The readiness kind by its name; none set, nothing shown.
    const int finVid = journal.columnByName(QStringLiteral("ColFinVid"));
    // The first number is the order, not the kind: order 4 stores 0 and reads "Монтаж", order 5
    // stores null and reads empty.
    const std::pair<int, const char *> kinds[] = {{4, "Монтаж"}, {1, "Доставка"}, {2, "Самовывоз"}, {3, "Прочее"}, {5, ""}};
    for (const auto &[id, name] : kinds) {
        ASSERT_TRUE(main.Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), id));
        // The dataset's row is translated into a grid index before the column is chosen, because
        // the two need not number rows alike.
        const QModelIndex cell = journal.indexOfRecord(main.Journal->QSpDocAccZag.currentRow()).siblingAtColumn(finVid);
        EXPECT_EQ(cell.data().toString(), QString::fromUtf8(name)) << id;
    }

    ASSERT_TRUE(main.Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    // Moving the dataset has to move the grid's current record with it.
    EXPECT_EQ(journal.currentRecord(), main.Journal->QSpDocAccZag.currentRow());
    EXPECT_EQ(main.CardSchemes->model()->rowCount(), 3);
    EXPECT_EQ(main.ESyma->text(), QLocale().toString(1000.5, 'f', 2));
    shoot(main, QStringLiteral("journal-pictures.png"));

    main.PCBottom->setCurrentIndex(1);
    EXPECT_EQ(main.GrdCnt->gridModel()->rowCount(), 3);
    shoot(main, QStringLiteral("journal-lines.png"));

    // Another order: its lines follow.
    ASSERT_TRUE(main.Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 2));
    // SetUp gave order 2 no lines, so rows left over from order 1 would show up here.
    EXPECT_EQ(main.GrdCnt->gridModel()->rowCount(), 0);

    // A period without orders.
    main.CalBeg->setDate(QDate::currentDate().addDays(-10));
    main.CalEnd->setDate(QDate::currentDate().addDays(-5));
    EXPECT_EQ(journal.gridModel()->rowCount(), 0);
    // With no current order the total is blank, not a formatted zero.
    EXPECT_TRUE(main.ESyma->text().isEmpty());
}

TEST_F(JournalWindow, TheJournalAndTheHeaderEditorShowTheSameTotal)
{
    // Lines 100 (20 of it mounting), accessories 50 + 50 (one without
    // discount), 10 % on products without their mounting and on accessories.
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, id_pred, kurs, is_fact, "
                        "s_izd_prc, s_aks_prc, s_not_mont) values (13, 0, 13, :d, 'admin', 1, 1, 0, 10, 10, 1)"),
         {{"d", QDate::currentDate()}});
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_exp, zena_mont, kurs) "
                        "values (13, 131, 1, 0, 'Окно', 1, 100, 20, 1)"));
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, zena_exp, koeff, kurs, is_cad, s_not) "
                        "values (13, 1, 0, 1, 50, 1, 1, 'F', 0)"));
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, zena_exp, koeff, kurs, is_cad, s_not) "
                        "values (13, 2, 0, 1, 50, 1, 1, 'F', 1)"));
    // The header was inserted without a sum, so it is calculated before the window loads the
    // journal. The product gives 100 - 10 % of (100 - 20) = 92, the accessories 45 and 50,
    // together 187.
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 13);

    TMainWindowHooks mainHooks;

    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    main.resize(1200, 800);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Dataset &zag = main.Journal->QSpDocAccZag;
    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 13));
    const QString total = QLocale().toString(187.0, 'f', 2);
    EXPECT_EQ(main.ESyma->text(), total);
    GridView &journal = *main.GrdSpisok;
    const QModelIndex cell =
        journal.indexOfRecord(zag.currentRow()).siblingAtColumn(journal.columnByName(QStringLiteral("ColSyma")));
    EXPECT_EQ(cell.data().toDouble(), 187);
    journal.scrollTo(cell);
    main.PCBottom->setCurrentIndex(1);
    shoot(main, QStringLiteral("journal-discounts.png"));

    // The editor works on the journal's own dataset, which is put into edit state first; reject
    // and cancel at the end drop the edit again.
    zag.edit();
    TFrmEDocAccZag editor(m_data, zag, 13, mainHooks.Windows);
    // Shown without a modal loop, so the test goes on and can read the fields itself.
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.ESymaAcc->text(), total);
    editor.PageControl->setCurrentIndex(1);
    shoot(editor, QStringLiteral("header-editor-discounts.png"));
    editor.reject();
    zag.cancel();
}

} // namespace
