/*
 * Runs stored reports whose template text calls functions that change orders, and checks both the
 * printed text and what is left in the database. The fixture stores two orders with a known total,
 * and its helpers read them through the program's transaction or through a separate connection,
 * which tells written from committed. The tests go from direct calls of the order functions to
 * whole reports shown in the preview, reports that print other reports, the demonstration order
 * read back from its PDF, and the main window's print menu. Message boxes are recorded, and modal
 * windows are answered by a handler set up before the call that opens them.
 */
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "model/SprCache.h"
#include "orders/FrmMainBauart.h"
#include "orders/FrmReportPreview.h"
#include "orders/FrmReports.h"
#include "orders/ReportFooter.h"
#include "orders/ReportOrderFuncs.h"
#include "orders/ReportPrint.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRender.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Running stored reports whose user functions change orders: the order
// code's own checks, locks and sums, and a stand-in for the filling writer.
class ReportRun : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the statements below need the data module and connection it
        // prepares.
        MainWindowTest::SetUp();
        m_data.Rights.fill(true);
        m_data.UserName = QStringLiteral("petrov");
        exec(QStringLiteral("delete from SPR_REP_FORMS"));
        exec(QStringLiteral("delete from LOCK_RECORDS"));
        exec(QStringLiteral("delete from DOC_PACK_ZAG"));
        // Order lines are deleted before the orders whose ID_DOC they carry.
        exec(QStringLiteral("delete from DOC_ACC_CNT"));
        exec(QStringLiteral("delete from DOC_ACC_ZAG"));
        // The total 999 is a marker. The lines added below have no price, so a recalculation turns
        // it into 0, and a total still at 999 means that nothing was written.
        for (int id : {1, 2})
            exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, SOTR_NAME, SYMA, KURS) "
                                "values (:id, :id, 'Petrov', 999, 1)"),
                 {{"id", id}});
        exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR) values (1, 100)"));
        exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR) values (2, 200)"));
        // A filling of no layers, for the report functions to add as a line.
        exec(QStringLiteral("update or insert into SPR_ZAPOLN_ZAG (ID_ZAPOLN, NAME) values (7, 'Стекло 4') matching (ID_ZAPOLN)"));
        // Called after the filling is stored, so that what is loaded can include filling 7.
        LoadAllSpr(m_data.IBTransaction1, QDate::currentDate());
    }
    void TearDown() override
    {
        // The current cache is unset before the base takes down what the test ran on.
        SprCache::makeCurrent(nullptr);
        MainWindowTest::TearDown();
    }

    // The order's total as this transaction and as another workstation see it.
    double syma(fb::Transaction &tr, int idDoc)
    {
        fb::Query q(tr, QStringLiteral("select SYMA from DOC_ACC_ZAG where ID_DOC = :id"));
        q.setParam(QStringLiteral("id"), idDoc);
        q.execute();
        // An order that is not there gives -1, which no test here expects as a total, so it cannot
        // pass for a sum of 0.
        return q.next() ? q.value(0).toDouble() : -1;
    }
    double published(int idDoc)
    {
        // A new connection and transaction for each call see what is committed at that moment, and
        // not the program's own pending writes.
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        return syma(tr, idDoc);
    }
    int locks()
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select count(*) from LOCK_RECORDS"));
        q.execute();
        // A count gives one row even for an empty table, so there is always a value to read.
        q.next();
        return q.value(0).toInt();
    }
    // Stores a report of one page with a title band; extra goes in as further bands after it.
    // Title is put into the XML as it stands, so it must hold no markup characters; the single
    // quotes of function arguments are fine there.
    void addReport(int id, const QString &title, const QString &extra = {})
    {
        // Both texts are filled in by one arg call, so a percent sign and digit inside title would
        // not be taken for a place.
        const QString body = QStringLiteral("<report><page name='Page1'><band type='title' height='20'>"
                                            "<text x='0' y='0' w='600' h='20'>%1</text></band>%2</page></report>")
                                 .arg(title, extra);
        exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, FORM_BODY) "
                            "values (:id, :name, 1, 1, :body)"),
             {{"id", id}, {"name", QStringLiteral("Отчет %1").arg(id)}, {"body", body.toUtf8()}});
    }

    // The filling lines of the order: "w x h komment" each.
    QStringList fillings(int idDoc)
    {
        // TYP_IZD 3 picks the filling lines, and the order by ID_STR keeps the list in a fixed
        // sequence for comparison.
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select w, h, komment from DOC_ACC_CNT "
                                                          "where ID_DOC = :id and TYP_IZD = 3 order by ID_STR"));
        q.setParam(QStringLiteral("id"), idDoc);
        q.execute();
        QStringList lines;
        while (q.next())
            lines << QStringLiteral("%1x%2 %3").arg(q.value(0).toDouble()).arg(q.value(1).toDouble()).arg(q.value(2).toString());
        return lines;
    }

    // Records the texts of message boxes, so that a test can demand a certain message or none.
    MsgRecorder boxes;
};

// Calls the order functions directly, without a report: first the calls that succeed on order 1,
// then refusals and failures, most of them on order 2, whose total must stay as it was.
TEST_F(ReportRun, OrderFunctionsCheckTheOrderLockItAndAnswerMinusOneOnRefusal)
{
    const TEventScriptHooks noWindow;
    TReportOrderFunctions f(m_data, noWindow, nullptr);
    EXPECT_EQ(f.RecalcOrder(1), 0);
    EXPECT_EQ(syma(m_data.IBTransaction1, 1), 0);
    EXPECT_EQ(f.RecalcLine(1, 100), 0);
    // A positive result is the ID_STR of the added line; 0 would not do here, though it is the
    // success answer of the recalculations.
    EXPECT_GT(f.AddZapoln(1, 7, 0, 1, 600, 800, QStringLiteral("Стекло")), 0);
    EXPECT_EQ(fillings(1), QStringList{QStringLiteral("600x800 Стекло")});
    // Each call must have released the lock it took on the order.
    EXPECT_EQ(locks(), 0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();

    // An empty message means that the refusal shows no box, and "*" stands for exactly one box
    // whose wording is left open. Otherwise the one box must have this text.
    struct Case
    {
        const char *what;
        std::function<int()> call;
        QString message;
    };
    const Case cases[] = {
        {"a line of another order", [&] { return f.RecalcLine(1, 200); }, {}},
        {"no line", [&] { return f.RecalcLine(1, 0); }, {}},
        {"no right to edit orders",
         [&] {
             // The loop below grants all rights again before each case, so this does not reach the
             // next one.
             m_data.Rights[Right::EditAccounts] = false;
             return f.RecalcLine(2, 200);
         },
         msg(MsgId::CanEditNoRight)},
        {"the order is in a package",
         [&] {
             // The package holds order 2, which is what blocks the recalculation.
             exec(QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCNUM) values (5, 1)"));
             exec(QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (5, 1, 2)"));
             // The result is kept so that the package can be removed before returning; otherwise
             // the cases after this one would meet it too.
             const int result = f.RecalcOrder(2);
             exec(QStringLiteral("delete from DOC_PACK_ZAG"));
             return result;
         },
         msg(MsgId::CanEditInPackage)},
        {"another user holds the lock",
         [&] {
             // The other session's lock lasts until the lambda returns, thus through the whole
             // call. Its user and time must appear in the message's second line.
             const OtherSessionLock holder(2, QStringLiteral("ivanov"), QStringLiteral("10:00"));
             return f.RecalcOrder(2);
         },
         msg(MsgId::MainDocumentInUse) + QStringLiteral("\nivanov с 10:00")},
        {"the write fails", [&] { return f.AddZapoln(2, 7, 0, 1, 600, 800, QString(300, QLatin1Char('x'))); },
         QStringLiteral("*")},
        {"no such filling", [&] { return f.AddZapoln(2, 8, 0, 1, 600, 800, {}); }, {}},
    };
    for (const Case &c : cases) {
        boxes.clear();
        m_data.Rights.fill(true);
        EXPECT_EQ(c.call(), -1) << c.what;
        if (c.message == QLatin1String("*"))
            EXPECT_EQ(boxes.texts().size(), 1) << c.what;
        else
            EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
        // Counted after refusals too, so a call that fails halfway must not leave its lock behind.
        EXPECT_EQ(locks(), 0) << c.what;
    }
    // CreateIzd answers this refusal with 1, not with the -1 of the functions above.
    EXPECT_EQ(f.CreateIzd(1, 200, QStringLiteral("x")), 1) << "a line of another order";
    EXPECT_EQ(syma(m_data.IBTransaction1, 2), 999) << "the refused and failed calls wrote nothing";
}

TEST_F(ReportRun, PreviewPublishesWhatTheReportWroteAndAFailedReportLeavesNothing)
{
    // The footer's [TotalPages] is known only after a layout, which forces a second pass over a
    // template whose functions write to the order.
    addReport(1, QStringLiteral("Счет [ПересчетСуммыСчета(Код_Счета)] [ДобавитьЗаполнение(Код_Счета, 7, 0, 1, 600, 800, 'Стекло')]"),
              QStringLiteral("<band type='pageFooter' height='20'><text x='0' y='0' w='300' h='20'>[Page]/[TotalPages]</text></band>"));
    // The recalculation stands before the call that fails on a word instead of a number, so there
    // is already a write to undo when the error comes.
    addReport(2, QStringLiteral("[ПересчетСуммыСчета(Код_Счета)] [Пропись('много')]"));
    ReportContext context;
    context.accId = 1;

    QStringList shown;
    {
        NextModal<TFrmReportPreview> close([&](TFrmReportPreview &preview) {
            shown << preview.Report().pages.at(0).bands.at(0).objects.at(0).text;
            // Read over another connection while the preview is still open: 0 instead of 999 shows
            // that the report's writes were committed before the window was shown.
            EXPECT_EQ(published(1), 0) << "published before the preview closes";
            // The preview is modal, so APrintReportForm returns only once it is closed.
            preview.reject();
        });
        EXPECT_TRUE(APrintReportForm(m_data, TEventScriptHooks{}, nullptr, nullptr, 1, context));
    }
    // Laid out twice for its page count, the report still adds one filling.
    EXPECT_EQ(fillings(1).size(), 1);
    // The new line's id is not known beforehand, so it is read from the table to build the
    // expected title.
    fb::Query added(m_data.IBTransaction1, QStringLiteral("select ID_STR from DOC_ACC_CNT where ID_DOC = 1 and TYP_IZD = 3"));
    added.execute();
    ASSERT_TRUE(added.next());
    // The 0 is the recalculation's answer and the number after it the id of the added filling.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Счет 0 %1").arg(added.value(0).toInt())});
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();

    context.accId = 2;
    EXPECT_FALSE(APrintReportForm(m_data, TEventScriptHooks{}, nullptr, nullptr, 2, context));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("Пропись"))) << boxes.texts()[0].toStdString();
    EXPECT_EQ(syma(m_data.IBTransaction1, 2), 999) << "the failed report's writes are undone";
    // Committing now would publish anything still pending; the total seen from outside must stay
    // 999 even so.
    m_data.CommitWork();
    EXPECT_EQ(published(2), 999);
    EXPECT_EQ(locks(), 0);

    boxes.clear();
    // No report 3 is stored, so loading fails before there is anything to show.
    EXPECT_FALSE(APrintReportForm(m_data, TEventScriptHooks{}, nullptr, nullptr, 3, context));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка загрузки отчета")});
}

TEST_F(ReportRun, PrintReportPrintsAnotherReportWithoutPreview)
{
    QTemporaryDir tmp;
    int printed = 0;
    TReportPrintHooks print;
    // Each print asks for a printer here. It gets one that writes a PDF of its own, so the counter
    // gives both the number of prints and the file names.
    print.NewPrinter = [&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(tmp.filePath(QStringLiteral("printed%1.pdf").arg(++printed)));
        return printer;
    };
    // Report 2 exists and answers 0; report 9 does not and answers -1, hence the expected "Main 0
    // -1".
    addReport(1, QStringLiteral("Main [ПечатьОтчета(2, '')] [ПечатьОтчета(9, '')]"));
    addReport(2, QStringLiteral("Invoice for order [Код_Счета]"));
    addReport(3, QStringLiteral("Again [ПечатьОтчета(3, '')]"));
    ReportContext context;
    context.accId = 1;
    const TEventScriptHooks noWindow;
    // The context and the footer given here also serve the reports printed from within a report,
    // as the PDF's text shows below.
    TReportRunner runner(m_data, noWindow, nullptr, context, QStringLiteral("Footer line"), ReportArchives(tmp.path()),
                         QLocale::c(), print);

    const report::PreparedReport main = runner.Prepare(*ReadReportForm(m_data.IBTransaction1, 1));
    EXPECT_EQ(main.pages.at(0).bands.at(0).objects.at(0).text, QStringLiteral("Main 0 -1"));
    // Report 1 was only prepared; the one print is that of report 2.
    EXPECT_EQ(printed, 1);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the tool just the PDF's text goes unchecked, and the test continues.
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {tmp.filePath(QStringLiteral("printed1.pdf")), QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("Invoice for order 1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Footer line"))) << text.toStdString();
    }

    // A report that prints itself stops after a few levels instead of
    // running out of stack.
    printed = 0;
    // The outermost print still succeeds although the nesting is cut off further down.
    EXPECT_EQ(runner.PrintReport(3), 0);
    // The count includes the outermost print: eight levels print, and the next is refused.
    EXPECT_EQ(printed, 8);
}

// The demonstration settings' order document, stored as the archive stores it.
class DemoOrderDocument : public ReportRun
{
protected:
    void SetUp() override
    {
        ReportRun::SetUp();
        // ZB_SOURCE_DIR must name the source tree, as the document is read from there.
        QFile demo(QDir(qEnvironmentVariable("ZB_SOURCE_DIR")).filePath(QStringLiteral("exchange/demo/order.xml")));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        // Id 1 is free because the base SetUp has emptied SPR_REP_FORMS.
        exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, FORM_BODY) "
                            "values (1, 'Заказ', 1, 1, :body)"),
             {{"body", demo.readAll()}});
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // These tests check nothing but the PDF's text, so a missing tool fails them instead of
        // skipping.
        ASSERT_FALSE(m_pdftotext.isEmpty()) << "poppler-utils reads the PDF";
    }
    // The document of order 1 exported to PDF, as pdftotext reads it.
    QString pdfText(const ReportContext &context)
    {
        // The form and its data are read anew on each call, so changes a test makes between calls
        // show in the next text.
        const report::PreparedReport prepared =
            PrepareReportForm(*ReadReportForm(m_data.IBTransaction1, 1), m_data, TEventScriptHooks{}, nullptr, context,
                              ReportFooterText(QString(), QStringLiteral("4.0.7.1")), ReportArchives(m_tmp.path()),
                              QLocale::c());
        const QString pdf = m_tmp.filePath(QStringLiteral("order.pdf"));
        report::exportPdf(prepared, pdf);
        QProcess p;
        p.start(m_pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        // The layout option keeps the cells of a row on one line; simplified() then turns each run
        // of spaces and line breaks into one space, so expected texts can be written with single
        // spaces.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    QString m_pdftotext;
    QTemporaryDir m_tmp;
};

// The order's number beside its date, a line without a name called by its
// system, a net line by its net, the manager who prints it and the footer line.
TEST_F(DemoOrderDocument, ReadsRightInItsPdf)
{
    exec(QStringLiteral("update or insert into SPR_PR_SYS (ID_SYS, NAME) values (1, 'Система 60') matching (ID_SYS)"));
    exec(QStringLiteral("update or insert into SPR_MOSK_ZAG (ID_MOSK, NAME) values (3, 'Сетка рамочная') matching (ID_MOSK)"));
    exec(QStringLiteral("update DOC_ACC_ZAG set DOCDATE = '2026-12-15' where ID_DOC = 1"));
    // The name is a single space, which must count as no name, so the row shows the system's. Its
    // sum is 2 x 1000.50 = 2,001.00.
    exec(QStringLiteral("update DOC_ACC_CNT set ORDNO = 1, TYP_IZD = 0, ID_SYS = 1, NAME = ' ', W = 1300, H = 1400, "
                        "KOL = 2, ZENA_EXP = 1000.5 where ID_DOC = 1 and ID_STR = 100"));
    // For this net line ID_SYS holds a net's id, so 3 leads to SPR_MOSK_ZAG and not to a system.
    exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, ORDNO, TYP_IZD, ID_SYS, KOL, ZENA_EXP) "
                        "values (1, 101, 2, 2, 3, 1, 10)"));
    // This line has a name of its own, which comes before that of its system.
    exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, ORDNO, TYP_IZD, ID_SYS, NAME, KOL, ZENA_EXP) "
                        "values (1, 102, 3, 0, 1, 'Дверь', 1, 20)"));
    ReportContext context;
    context.accId = 1;
    context.userName = QStringLiteral("petrov");
    context.userFullName = QStringLiteral("Петров Пётр");
    const QString text = pdfText(context);
    for (const QString &expected : {QStringLiteral("Заказ № 1 от 15.12.2026"), QStringLiteral("1 Система 60 1300 x 1400 2 1,000.50 2,001.00"),
                                    QStringLiteral("2 Сетка рамочная"), QStringLiteral("3 Дверь"),
                                    QStringLiteral("Менеджер: Петров Пётр"),
                                    QStringLiteral("Подготовлено в системе Zelko Bauart, версия 4.0.7.1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n in: " << text.toStdString();
    // Without a full name the user's name, without a staff user the database login.
    context.userFullName.clear();
    EXPECT_TRUE(pdfText(context).contains(QStringLiteral("Менеджер: petrov")));
    context.userName.clear();
    // SYSDBA is the login of the test's connection.
    EXPECT_TRUE(pdfText(context).contains(QStringLiteral("Менеджер: SYSDBA")));
}

// Under the total, the order's sum in words: roubles in words with their
// word form, kopecks in two digits with theirs, the sum rounded to kopecks
// first as the total beside it is.
TEST_F(DemoOrderDocument, SaysTheOrdersSumInWords)
{
    // The cases cover the word forms: 11 takes "рублей" although it ends in 1, while 21 kopecks
    // take "копейка". 999.996 rounds up to 1,000.00, which must carry into the roubles in words,
    // and a sum under one rouble starts with "Ноль".
    const struct
    {
        double sum;
        const char *total;
        const char *words;
    } cases[] = {
        {88581.19, "88,581.19", "Восемьдесят восемь тысяч пятьсот восемьдесят один рубль 19 копеек"},
        {2001, "2,001.00", "Две тысячи один рубль 00 копеек"},
        {3.02, "3.02", "Три рубля 02 копейки"},
        {11.21, "11.21", "Одиннадцать рублей 21 копейка"},
        {999.996, "1,000.00", "Одна тысяча рублей 00 копеек"},
        {0.5, "0.50", "Ноль рублей 50 копеек"},
    };
    ReportContext context;
    context.accId = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sum);
        // The total is written straight into SYMA and not recalculated, since the order's line has
        // no price.
        exec(QStringLiteral("update DOC_ACC_ZAG set SYMA = :s where ID_DOC = 1"), {{"s", c.sum}});
        const QString text = pdfText(context);
        EXPECT_TRUE(text.contains(QStringLiteral("Итого по заказу: %1 Сумма прописью: %2")
                                      .arg(QLatin1String(c.total), QString::fromUtf8(c.words))))
            << text.toStdString();
    }
}

// Follows the print menu through its life: built from the stored reports, used to preview one,
// left with an item whose report is gone, and rebuilt once the reports manager closes.
TEST_F(ReportRun, TheMainWindowPrintsFromItsMenuAndRebuildsItAfterTheManager)
{
    addReport(1, QStringLiteral("Для [Пользователь_Имя]"));
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    // The data is attached before the menus are built, since their items come from the stored
    // reports.
    main.AttachData(m_data);
    main.BuildReportMenus();
    ASSERT_EQ(main.PMPrintAcc->actions().size(), 1);
    // No production report: "Выполн." is not offered as an empty menu.
    main.show();
    // A button counts as visible only when its window is shown, so the checks below wait for that.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    const auto buttonShown = [&main](const QString &text) {
        for (QToolButton *button : main.findChildren<QToolButton *>())
            if (button->text() == text)
                return button->isVisible();
        // A button that is not found fails the test; otherwise the false returned would pass for a
        // hidden one.
        ADD_FAILURE() << text.toStdString();
        return false;
    };
    EXPECT_TRUE(buttonShown(QStringLiteral("Печать")));
    EXPECT_FALSE(buttonShown(QStringLiteral("Выполн.")));
    QAction *item = main.PMPrintAcc->actions().constFirst();
    ASSERT_TRUE(item->isEnabled());
    QString shown;
    {
        NextModal<TFrmReportPreview> close([&](TFrmReportPreview &preview) {
            shown = preview.Report().pages.at(0).bands.at(0).objects.at(0).text;
            preview.reject();
        });
        item->trigger();
    }
    EXPECT_EQ(shown, QStringLiteral("Для petrov"));

    // The menu is not rebuilt here, so its old item now points to a report that is no longer
    // stored.
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    item->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка загрузки отчета")});

    addReport(2, QStringLiteral("Второй"));
    // Enabled by hand, so the test does not depend on what else would enable the action.
    main.ASetupReports->setEnabled(true);
    {
        // Even a manager closed by rejecting must lead to a rebuilt menu.
        NextModal<TFrmReports> close([](TFrmReports &manager) { manager.reject(); });
        main.ASetupReports->trigger();
    }
    // Still one item: the deleted report's has gone and the new one's has come. It is taken from
    // the menu again because the earlier pointer belongs to the menu before the rebuild.
    ASSERT_EQ(main.PMPrintAcc->actions().size(), 1);
    EXPECT_EQ(main.PMPrintAcc->actions().constFirst()->text(), QStringLiteral("Отчет 2"));
}

} // namespace
