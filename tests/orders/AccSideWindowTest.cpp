/*
 * Runs the main orders window through one long scenario on a database filled by the fixture. SetUp
 * writes three orders, with side-page rows on order 1, before the test builds the window, attaches
 * the shared m_data and logs in; TearDown deletes the tables' rows it names. The checks go from
 * the journal's footer and groups to the lines and side pages of order 1, and end in the file
 * viewer. Later checks depend on the record, tab and grouping that earlier steps left.
 */
#include "core/forms/LoginUser.h"
#include "orders/AccSide.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/FrmFileView.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QPainter>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns a JPEG of exactly w by h pixels, drawn in memory. The line joins opposite corners of the
// box: at 800 x 500 it runs from (100, 62) to (700, 437), by integer division.
QByteArray picture(int w, int h, const QColor &colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 4));
    painter.setBrush(colour);
    painter.drawRect(w / 8, h / 8, w * 3 / 4, h * 3 / 4);
    painter.drawLine(w / 8, h / 8, w * 7 / 8, h * 7 / 8);
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return out;
}

// The main window after a login on fixture orders with rows on every side
// page; the pictures go to ZB_SHOTS_DIR when it is set, for a person to look at.
class AccSideWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        const QDate today = QDate::currentDate();
        // Three orders: 1 ready with 2 + 3 products, 2 with one, 3 ready and empty.
        const double syma[] = {1234567.891, 2500.5, 0};
        // The debts are typed in, not worked out, but they fit the rows: order 1's 1234567.891
        // less its payment of 234567.89 is 1000000 to the cent.
        const double dolg[] = {1000000, 2500.5, 0};
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact, "
                                "syma, syma_dolg) values (:id, 0, :id, :d, 'admin', 1, :f, :s, :g)"),
                 {{"id", i}, {"d", today}, {"f", i == 2 ? 0 : 1}, {"s", syma[i - 1]}, {"g", dolg[i - 1]}});
        const struct
        {
            int doc, str, kol;
            double area, perim;
            const char *manual;
        } lines[] = {{1, 1, 2, 1.4, 4.8, "F"}, {1, 2, 3, 0.48, 2.8, "T"}, {2, 3, 1, 2.1, 5.8, "F"}};
        for (const auto &l : lines)
            exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, f_sqrt, perimetr, "
                                "zena_exp, kurs, is_manual) values (:d, :s, :s, 0, 'Окно', :k, :a, :p, 1500.25, 1, :m)"),
                 {{"d", l.doc}, {"s", l.str}, {"k", l.kol}, {"a", l.area}, {"p", l.perim},
                  {"m", QString::fromLatin1(l.manual)}});
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, unit, unit2) values (9601, 'OT-200', "
                            "'Отлив 200', 5, 'м', 'м')"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, unit) values (9602, 'MNT', "
                            "'Монтаж окна', 8, 'шт')"));
        exec(QStringLiteral("insert into spr_tip_plat (id_tip_plat, name) values (1, 'Наличные')"));
        exec(QStringLiteral("insert into spr_brig (id_brig, name) values (1, 'Бригада Сидорова')"));
        exec(QStringLiteral("insert into spr_brig_moves (id_move, name) values (1, 'Замер')"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, cnt, w, koeff, "
                                "zena_exp, zena_seb, kurs, is_cad) values (1, :i, 1, 9601, :k, 2, 1200, 1, 350.5, 200, 1, :c)"),
                 {{"i", i}, {"k", 2.4 * i}, {"c", i == 1 ? QStringLiteral("T") : QStringLiteral("F")}});
        exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, id_mat, kol, zena_exp, kurs) "
                            "values (1, 1, 9602, 5, 1200, 1)"));
        exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, docdate, syma, vid, not_act, komment) "
                            "values (1, 1, :d, 234567.89, 1, 0, 'аванс')"),
             {{"d", today}});
        exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move, fdate, id_brig, id_vid_move, komment, "
                            "cloud_id_doc) values (1, 1, :d, 1, 1, 'замер из облака', 15)"),
             {{"d", QDateTime(today, QTime(10, 0))}});
        // The preview has the 8:5 shape of the body but is far smaller, so the size label checked
        // later tells that the viewer opened the body.
        exec(QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, body, preview) "
                            "values (1, 1, 'фасад.jpg', 'jpg', :b, :p)"),
             {{"b", picture(800, 500, QColor(120, 170, 230))}, {"p", picture(160, 100, QColor(120, 170, 230))}});
        exec(QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, body) "
                            "values (1, 2, 'договор.pdf', 'PDF', :b)"),
             {{"b", QByteArray("%PDF-1.4")}});
    }
    // Removes the rows while the base fixture is still up, and hands over to it last. lock_records
    // is emptied too, although SetUp writes nothing there.
    void TearDown() override
    {
        for (const char *table : {"doc_acc_zag", "spr_tip_plat", "spr_brig", "spr_brig_moves", "lock_records"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        exec(QStringLiteral("delete from spr_mat where id_mat > 9600"));
        MainWindowTest::TearDown();
    }
    // Renders the widget and saves it under the given name, whose extension picks the format.
    // QImage::save makes no folders, so ZB_SHOTS_DIR must name an existing one. A failed save
    // marks the test as failed but lets it go on.
    void shoot(QWidget &window, const QString &name)
    {
        const QImage image = window.grab().toImage();
        const QString folder =
            qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_folder.path();
        EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
    }
    QTemporaryDir m_folder;
};

TEST_F(AccSideWindow, JournalFooterAndSidePages)
{
    // Fixes commas between thousands and a point before decimals, as the expected texts need. It
    // comes before the window is built, since a new default does not change QLocale objects that
    // already exist.
    QLocale::setDefault(QLocale::c());
    TMainWindowHooks mainHooks;
    // The materials book the program installs; these pages only need one.
    mainHooks.Windows.ChooseMat = [](QWidget *, int, const std::function<void(int)> &, bool) {};
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    main.resize(1250, 900);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    ASSERT_TRUE(main.Journal);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // The footer: two ready orders of three, 6 products, money in its format.
    auto *footer = main.findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
    ASSERT_TRUE(footer);
    // The sums may arrive after the window shows, so the event loop runs for up to five seconds
    // until ColSyma has text; the other cells are read only then.
    ASSERT_TRUE(QTest::qWaitFor([footer] { return !footer->text(QStringLiteral("ColSyma")).isEmpty(); }, 5000));
    EXPECT_EQ(footer->text(QStringLiteral("ColDocNum")), QStringLiteral("3"));
    EXPECT_EQ(footer->text(QStringLiteral("ColIsFact")), QStringLiteral("2"));
    EXPECT_EQ(footer->text(QStringLiteral("ColKolIzd")), QStringLiteral("6"));
    EXPECT_EQ(footer->text(QStringLiteral("ColSquare")), QStringLiteral("6.34")); // 2 x 1.4 + 3 x 0.48 + 2.1
    EXPECT_EQ(footer->text(QStringLiteral("ColPerim")), QStringLiteral("23.8"));  // 2 x 4.8 + 3 x 2.8 + 5.8
    EXPECT_EQ(footer->text(QStringLiteral("ColSyma")), QStringLiteral("1,237,068.39"));
    EXPECT_EQ(footer->text(QStringLiteral("ColSymaDolg")), QStringLiteral("1,002,500.50"));

    GridView &journal = *main.GrdSpisok;
    // locate moves the dataset's current row, and indexOfRecord turns that record number into the
    // grid's own index, so the check does not depend on where the grid shows the order.
    ASSERT_TRUE(main.Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    const QModelIndex first = journal.indexOfRecord(main.Journal->QSpDocAccZag.currentRow());
    EXPECT_EQ(first.siblingAtColumn(journal.columnByName(QStringLiteral("ColSyma"))).data().toString(),
              QStringLiteral("1,234,567.89"));
    EXPECT_EQ(first.siblingAtColumn(journal.columnByName(QStringLiteral("ColSymaDolg"))).data().toString(),
              QStringLiteral("1,000,000.00"));
    // "Готов" and "Оплачен" show a check mark for a set flag and no digits.
    int marks = 0;
    for (const char *name : {"ColIsFact", "ColIsPlat"}) {
        const int column = journal.columnByName(QLatin1String(name));
        for (int record = 0; record < main.Journal->QSpDocAccZag.rowCount(); ++record) {
            const QModelIndex cell = journal.indexOfRecord(record).siblingAtColumn(column);
            // The expected mark comes from the record, through the column's own field, and not
            // from the fixture. A null flag reads as 0 and so expects no mark.
            const bool set = main.Journal->QSpDocAccZag.value(record, journal.gridModel()->columns().at(column).field).toInt() == 1;
            EXPECT_EQ(cell.data(Qt::DecorationRole).typeId() == QMetaType::QPixmap, set) << name << " " << record;
            EXPECT_TRUE(cell.data().toString().isEmpty());
            marks += set;
        }
    }
    // Guards the loop above, which would also pass if no flag were set anywhere. Orders 1 and 3
    // give two marks through ColIsFact; ColIsPlat may add more.
    EXPECT_GE(marks, 2) << "two ready orders at least";
    // Scrolled so that the summed columns show.
    journal.horizontalScrollBar()->setValue(
        journal.header()->sectionPosition(journal.columnByName(QStringLiteral("ColKurs"))));
    shoot(main, QStringLiteral("journal-footer.png"));

    // Grouped by readiness: each group sums its own orders.
    journal.setGrouping({journal.columnByName(QStringLiteral("ColIsFact"))});
    QStringList groups;
    for (int row = 0; row < journal.gridModel()->rowCount(); ++row)
        groups << journal.gridModel()->index(row, 0).data().toString();
    // Ready group: 2 + 3 = 5 pieces, area 2 x 1.4 + 3 x 0.48 = 4.24, perimeter 2 x 4.8 + 3 x 2.8 =
    // 18. Order 3 has no lines, so it adds to the count of ready orders alone.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Готов : 0   Готов: 0   Число изделий: 1   Площадь: 2.1   Периметр: 5.8"),
                                   QStringLiteral("Готов : 1   Готов: 2   Число изделий: 5   Площадь: 4.24   Периметр: 18")}));
    journal.expandAll();
    shoot(main, QStringLiteral("journal-groups.png"));
    journal.setGrouping({});
    // Puts the journal back on order 1, because the lines and side pages checked from here on are
    // those of the current order.
    ASSERT_TRUE(main.Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));

    // A line priced by hand shows its price red; money as the cards show it.
    GridView &lines = *main.GrdCnt;
    const int zenaExp = lines.columnByName(QStringLiteral("ColZenaExp"));
    ASSERT_EQ(lines.gridModel()->rowCount(), 2);
    EXPECT_EQ(lines.gridModel()->index(0, zenaExp).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(lines.gridModel()->index(1, zenaExp).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(lines.gridModel()->index(1, zenaExp).data().toString(), QStringLiteral("1,500.25"));

    // Every page shows its rows; with every right the actions are on.
    TAccSidePages *pages = AccSidePagesOf(main);
    ASSERT_TRUE(pages);
    // The entries must stand in tab order: the loop steps through the tabs by number but finds
    // each grid by name.
    const struct
    {
        const char *grid;
        int rows;
        const char *shot;
    } grids[] = {{"TVAks", 3, "side-accessories.png"},
                 {"TVJob", 1, "side-jobs.png"},
                 {"TVPlat", 1, "side-payments.png"},
                 {"TVMoves", 1, "side-moves.png"}};
    // The loop uses tabs 2 to 5 and leaves 6 in page, which is the tab opened for the files
    // afterwards.
    int page = 2;
    for (const auto &g : grids) {
        SCOPED_TRACE(g.grid);
        main.PCBottom->setCurrentIndex(page++);
        auto *grid = main.findChild<GridView *>(QLatin1String(g.grid));
        ASSERT_TRUE(grid);
        // A grid on a tab that is not current is hidden, so this ties the tab number to the grid's
        // name.
        EXPECT_TRUE(grid->isVisible());
        EXPECT_EQ(grid->gridModel()->rowCount(), g.rows);
        shoot(main, QLatin1String(g.shot));
    }
    for (const char *name : {"AAksAdd", "AAksAddKompl", "AAksMod", "AAksDel", "AJobAdd", "AJobMod", "AJobDel",
                             "APlatAdd", "APlatMod", "APlatDel", "AReklZagAdd", "AReklZagMod", "AReklZagDel", "AFileView"})
        EXPECT_TRUE(main.findChild<QAction *>(QLatin1String(name))->isEnabled()) << name;
    auto *payments = main.findChild<GridView *>(QStringLiteral("TVPlat"));
    EXPECT_EQ(payments->gridModel()->index(0, payments->columnByName(QStringLiteral("ColSyma"))).data().toString(),
              QStringLiteral("234,567.89"));

    // Files as cards; the JPEG opens in the viewer beside the window.
    main.PCBottom->setCurrentIndex(page);
    auto *cards = main.findChild<QListView *>(QStringLiteral("CardFiles"));
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->model()->rowCount(), 2);
    shoot(main, QStringLiteral("side-files.png"));
    ASSERT_TRUE(pages->QSpDocAccFiles.locate(QStringLiteral("ID_FILE"), 1));
    main.findChild<QAction *>(QStringLiteral("AFileView"))->trigger();
    auto *view = main.findChild<TFrmFileView *>(QStringLiteral("FrmFileView"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_EQ(view->LblSize->text(), QStringLiteral("Размер: 800 x 500"));
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->Image1->pixmap().width() > 400; }, 5000))
        << "fitted to the window";
    shoot(*view, QStringLiteral("side-file-view.png"));
    // Turned to the right, the viewer shows it standing.
    main.findChild<QAction *>(QStringLiteral("ARotateRight"))->trigger();
    EXPECT_EQ(view->LblSize->text(), QStringLiteral("Размер: 500 x 800"));
    // The PDF is not shown: the viewer keeps the picture.
    ASSERT_TRUE(pages->QSpDocAccFiles.locate(QStringLiteral("ID_FILE"), 2));
    // The current record is now the PDF, yet the label keeps the turned size: moving to a file
    // that cannot be viewed neither clears the viewer nor undoes the turn.
    EXPECT_FALSE(pages->CanViewFile());
    EXPECT_EQ(view->LblSize->text(), QStringLiteral("Размер: 500 x 800"));
    view->close();
    // The default locale is shared by the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

} // namespace
