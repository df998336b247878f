#include "core/Messages.h"
#include "orders/FrmReportPreview.h"
#include "orders/ReportOrderFuncs.h"
#include "orders/ReportPrint.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/report/ReportEngine.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Running stored reports whose user functions change orders, against a
// stand-in of the order code that writes the order's comment.
class ReportRun : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_REP_FORMS"));
        exec(QStringLiteral("delete from DOC_ACC_CNT"));
        exec(QStringLiteral("delete from DOC_ACC_ZAG"));
        exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, KOMMENT) values (1, 11, '')"));
        exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, KOMMENT) values (2, 22, '')"));
        exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR) values (1, 100)"));
        exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR) values (2, 200)"));
        TReportOrderHooks &h = ReportOrderHooks;
        h.CanEditAcc = [this](int idDoc) {
            calls << QStringLiteral("can %1").arg(idDoc);
            return canEdit;
        };
        h.LockRecord = [this](int idDoc) {
            calls << QStringLiteral("lock %1").arg(idDoc);
            return lockFree;
        };
        h.UnlockRecord = [this](int idDoc) { calls << QStringLiteral("unlock %1").arg(idDoc); };
        h.GetAccKurs = [](int) { return 2.5; };
        h.RecalcAccZagSyma = [this](int idDoc) {
            calls << QStringLiteral("order %1").arg(idDoc);
            note(idDoc, QStringLiteral("order"));
        };
        h.RecalcAccCntZena = [this](int idDoc, int idStr) {
            calls << QStringLiteral("line %1/%2").arg(idDoc).arg(idStr);
            note(idDoc, QStringLiteral("line"));
        };
        h.SaveZapolnIzdToAcc = [this](const TReportNewLine &line) {
            calls << QStringLiteral("filling %1 %2x%3 kurs %4 %5")
                         .arg(line.idItem)
                         .arg(line.w)
                         .arg(line.h)
                         .arg(line.kurs)
                         .arg(line.komment);
            if (line.komment == QLatin1String("fail"))
                throw fb::Error(QStringLiteral("the filling cannot be written"));
            return 300 + int(calls.size());
        };
    }
    void TearDown() override
    {
        ReportOrderHooks = {};
        ReportPrintHooks = {};
        MainWindowTest::TearDown();
    }

    void note(int idDoc, const QString &text)
    {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("update DOC_ACC_ZAG set KOMMENT = KOMMENT || :t where ID_DOC = :id"));
        q.setParam(QStringLiteral("t"), text);
        q.setParam(QStringLiteral("id"), idDoc);
        q.execute();
    }
    // The order's comment as this transaction and as another workstation see it.
    QString komment(fb::Transaction &tr, int idDoc)
    {
        fb::Query q(tr, QStringLiteral("select KOMMENT from DOC_ACC_ZAG where ID_DOC = :id"));
        q.setParam(QStringLiteral("id"), idDoc);
        q.execute();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    QString published(int idDoc)
    {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        return komment(tr, idDoc);
    }
    void addReport(int id, const QString &title, const QString &extra = {})
    {
        const QString body = QStringLiteral("<report><page name='Page1'><band type='title' height='20'>"
                                            "<text x='0' y='0' w='600' h='20'>%1</text></band>%2</page></report>")
                                 .arg(title, extra);
        exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, FORM_BODY) "
                            "values (:id, :name, 1, 1, :body)"),
             {{"id", id}, {"name", QStringLiteral("Отчет %1").arg(id)}, {"body", body.toUtf8()}});
    }

    QStringList calls;
    bool canEdit = true;
    bool lockFree = true;
};

TEST_F(ReportRun, OrderFunctionsCheckTheOrderLockItAndAnswerMinusOneOnRefusal)
{
    TReportOrderFunctions f(m_data.IBTransaction1);
    MsgRecorder boxes;
    EXPECT_EQ(f.RecalcOrder(1), 0);
    EXPECT_EQ(calls, QStringList({"can 1", "lock 1", "order 1", "unlock 1"}));

    struct Case
    {
        const char *what;
        std::function<int()> call;
        QStringList calls;
    };
    const Case cases[] = {
        {"a line of another order", [&] { return f.RecalcLine(1, 200); }, {}},
        {"no line", [&] { return f.RecalcLine(1, 0); }, {}},
        {"may not edit", [&] { canEdit = false; return f.RecalcLine(1, 100); }, {"can 1"}},
        {"locked by another", [&] { lockFree = false; return f.RecalcOrder(2); }, {"can 2", "lock 2"}},
        {"the write fails", [&] { return f.AddZapoln(1, 7, 0, 1, 600, 800, QStringLiteral("fail")); },
         {"can 1", "lock 1", "filling 7 600x800 kurs 2.5 fail", "unlock 1"}},
        {"no order code yet", [&] { ReportOrderHooks.AddAksNaborToAcc = nullptr; return f.AddAksNabor(1, 100, 5, 1, 0, 0, 0, {}, 0, 0); }, {}},
        {"no net writer yet", [&] { return f.AddMosk(1, 3, 0, 1, 600, 800, {}, {}); }, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        canEdit = true;
        lockFree = true;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
    EXPECT_EQ(f.CreateIzd(1, 200, QStringLiteral("x")), 1) << "a line of another order";
    EXPECT_EQ(f.CreateIzd(1, 0, QStringLiteral("x")), 1) << "no product scripts yet";
    EXPECT_EQ(boxes.texts().size(), 1) << "the failed write is shown";

    calls.clear();
    EXPECT_EQ(f.AddZapoln(2, 7, 0, 1, 600, 800, QStringLiteral("Стекло")), 303);
    EXPECT_EQ(komment(m_data.IBTransaction1, 1), QStringLiteral("order")) << "the refused and failed calls wrote nothing";
}

TEST_F(ReportRun, PreviewPublishesWhatTheReportWroteAndAFailedReportLeavesNothing)
{
    bool refreshed = false;
    ReportPrintHooks.RefreshAfterPrint = [&] { refreshed = true; };
    addReport(1, QStringLiteral("Счет [ПересчетСуммыСчета(Код_Счета)] [ДобавитьЗаполнение(Код_Счета, 7, 0, 1, 600, 800, 'Стекло')]"),
              QStringLiteral("<band type='pageFooter' height='20'><text x='0' y='0' w='300' h='20'>[Page]/[TotalPages]</text></band>"));
    addReport(2, QStringLiteral("[ПересчетСуммыСчета(Код_Счета)] [Пропись('много')]"));
    ReportContext context;
    context.accId = 1;

    MsgRecorder boxes;
    QStringList shown;
    {
        NextModal<TFrmReportPreview> close([&](TFrmReportPreview &preview) {
            shown << preview.Report().pages.at(0).bands.at(0).objects.at(0).text;
            EXPECT_EQ(published(1), QStringLiteral("order")) << "published before the preview closes";
            preview.reject();
        });
        EXPECT_TRUE(APrintReportForm(nullptr, 1, context));
    }
    // Laid out twice for its page count, the report still adds one filling.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Счет 0 307")});
    EXPECT_EQ(calls.filter(QStringLiteral("filling")).size(), 1);
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();

    calls.clear();
    refreshed = false;
    context.accId = 2;
    EXPECT_FALSE(APrintReportForm(nullptr, 2, context));
    EXPECT_EQ(calls, QStringList({"can 2", "lock 2", "order 2", "unlock 2"}));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("Пропись"))) << boxes.texts()[0].toStdString();
    EXPECT_EQ(komment(m_data.IBTransaction1, 2), QString()) << "the failed report's writes are undone";
    m_data.CommitWork();
    EXPECT_EQ(published(2), QString());
    EXPECT_FALSE(refreshed);

    boxes.clear();
    EXPECT_FALSE(APrintReportForm(nullptr, 3, context));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка загрузки отчета")});
}

TEST_F(ReportRun, PrintReportPrintsAnotherReportWithoutPreview)
{
    QTemporaryDir tmp;
    int printed = 0;
    ReportPrintHooks.NewPrinter = [&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(tmp.filePath(QStringLiteral("printed%1.pdf").arg(++printed)));
        return printer;
    };
    addReport(1, QStringLiteral("Main [ПечатьОтчета(2, '')] [ПечатьОтчета(9, '')]"));
    addReport(2, QStringLiteral("Invoice for order [Код_Счета]"));
    addReport(3, QStringLiteral("Again [ПечатьОтчета(3, '')]"));
    ReportContext context;
    context.accId = 1;
    TReportRunner runner(m_data.IBTransaction1, context, QStringLiteral("Footer line"), ReportArchives(tmp.path()));

    const report::PreparedReport main = runner.Prepare(*ReadReportForm(m_data.IBTransaction1, 1));
    EXPECT_EQ(main.pages.at(0).bands.at(0).objects.at(0).text, QStringLiteral("Main 0 -1"));
    EXPECT_EQ(printed, 1);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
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
    EXPECT_EQ(runner.PrintReport(3), 0);
    EXPECT_EQ(printed, 8);
}

} // namespace
