/*
 * Exercises the report manager from its file functions up to its windows: export and import, RTF
 * descriptions, the list window, the header and variable dialogs, and the template designer.
 * Reports are put in through QSprReports, the window's actions are triggered, and the result is
 * read back through the same table or by a count in SQL. Modal dialogs block the action that opens
 * them, so a NextModal with the steps to take is set up before the trigger. Message boxes are
 * caught by the fixture's recorder, which also gives the queued answers. Later tests bring in a
 * second connection, a hostile template and a full disk.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "orders/EventScripts.h"
#include "orders/EventScriptsModule.h"
#include "orders/FrmReportDesigner.h"
#include "orders/FrmReports.h"
#include "orders/ReportForms.h"
#include "platform/grid/GridView.h"
#include "platform/report/ReportTexts.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/platform/report/TemplateBombs.h"
#include "tests/support/FullDisk.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// The smallest template with a page, a band and one field. Tests derive others by replacing
// "Отчет" or the field in brackets, so both have to stay in the text.
const char *const SimpleTemplate = "<report><page name='Page1'><band type='title' height='20'>"
                                   "<text x='0' y='0' w='300' h='20'>Отчет [Пользователь_Имя]</text></band></page></report>";

// Gives each test empty report tables, two material groups with the ids 7 and 8, full rights and
// an opened report table. Tests that need less take a right away before they build the window.
class ReportManager : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The variables refer to their report by ID_FORM, so they are deleted before the reports.
        exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
        exec(QStringLiteral("delete from SPR_REP_FORMS"));
        exec(QStringLiteral("delete from SPR_TIP_GROUP_MAT"));
        // By id "Профиль" comes first, by name "Арматура" does, so a list's order shows which of
        // the two it is sorted by.
        exec(QStringLiteral("insert into SPR_TIP_GROUP_MAT (ID_TIP_GROUP, NAME) values (7, 'Профиль')"));
        exec(QStringLiteral("insert into SPR_TIP_GROUP_MAT (ID_TIP_GROUP, NAME) values (8, 'Арматура')"));
        m_data.Rights.fill(true);
        m_data.UserName = QStringLiteral("petrov");
        // Opened after the deletes, so that the table starts without reports left by an earlier
        // test.
        m_data.QSprReports.Open();
    }

    // Returns the new report's ID_FORM. The RTF in IMG is the word "Описание" in code page 1251,
    // which the test of the browsing mode expects as plain text. Values such as IDX 3 and
    // USER_LEVEL 2 differ from the dialog's defaults of 1 and 0, so a copy that lost them would
    // show.
    int addReport(const QString &name, int tip, const QByteArray &body = SimpleTemplate)
    {
        return m_data.QSprReports.Insert({{"FORM_NAME", name},
                                          {"FORM_TIP", tip},
                                          {"IDX", 3},
                                          {"USER_LEVEL", 2},
                                          {"KOMMENT", QStringLiteral("Для клиента")},
                                          {"IMG", QByteArray("{\\rtf1 \\'ce\\'ef\\'e8\\'f1\\'e0\\'ed\\'e8\\'e5}")},
                                          {"FORM_BODY", body}});
    }
    // The argument is pasted after "from", so a caller may add a condition to the table's name, as
    // in "SPR_REP_FORMS_VAL where ID_FORM = 5".
    int count(const QString &table)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select count(*) from ") + table);
        q.execute();
        q.next();
        return q.value(0).toInt();
    }
    // Reads through QSprReports and not by SQL, so it shows what the window works with. The report
    // has to exist, as Locate gives -1 for an unknown id and that would be passed on as the row.
    QVariant field(int idForm, const char *name)
    {
        return m_data.QSprReports.FieldByName(m_data.QSprReports.Locate(idForm), QString::fromLatin1(name));
    }

    MsgRecorder boxes;
    QTemporaryDir tmp;
};

TEST_F(ReportManager, ExportThenImportGivesANewReportWithTheSameContentAndItsVariablesNumbered)
{
    const int id = addReport(QStringLiteral("Счета/Заказ: копия"), 1);
    // A zero in the second place, ID_VAL, marks a row not yet stored; saving it puts the number it
    // was given into the row.
    TReportVarRow b{id, 0, 1, 8, QStringLiteral("Б")};
    TReportVarRow a{id, 0, 1, 7, QStringLiteral("А")};
    SaveReportVar(m_data.IBTransaction1, b);
    SaveReportVar(m_data.IBTransaction1, a);
    DeleteReportVar(m_data.IBTransaction1, id, b.ID_VAL);
    // Back to 0, so that the row is stored as a new one. The numbers run: Б gets 1, А gets 2, Б is
    // deleted and comes back as 3. The report is left with 2 and 3, a gap that the import has to
    // close.
    b.ID_VAL = 0;
    SaveReportVar(m_data.IBTransaction1, b);
    ASSERT_EQ(b.ID_VAL, 3);

    // The slash and the colon cannot stand in a file's name and become underscores; the name
    // inside the file keeps them.
    const QString file = tmp.filePath(ReportFileName(QStringLiteral("Счета/Заказ: копия")) + QStringLiteral(".xmlb"));
    EXPECT_TRUE(file.endsWith(QStringLiteral("Счета_Заказ_ копия.xmlb")));
    ExportReportFile(m_data, m_data.QSprReports.Locate(id), file);
    ASSERT_EQ(ImportReportFiles(m_data, {file}), 1);
    // No other report is added in between, so the copy has the next id.
    const int copy = id + 1;
    for (const char *name : {"FORM_NAME", "FORM_TIP", "IDX", "USER_LEVEL", "KOMMENT", "IMG", "FORM_BODY"})
        EXPECT_EQ(field(copy, name), field(id, name)) << name;
    const QList<TReportVarRow> vars = LoadReportVars(m_data.IBTransaction1, copy);
    ASSERT_EQ(vars.size(), 2);
    // Numbered from 1 again in the order of the old numbers: А goes from 2 to 1 and Б from 3 to 2.
    EXPECT_EQ(vars[0].ID_VAL, 1);
    EXPECT_EQ(vars[0].NAME, QStringLiteral("А"));
    EXPECT_EQ(vars[0].ID, 7);
    EXPECT_EQ(vars[1].ID_VAL, 2);
    EXPECT_EQ(vars[1].NAME, QStringLiteral("Б"));

    // Deleting a report takes its variables with it.
    DeleteReport(m_data, m_data.QSprReports.Locate(id));
    EXPECT_EQ(m_data.QSprReports.Locate(id), -1);
    EXPECT_EQ(count(QStringLiteral("SPR_REP_FORMS_VAL where ID_FORM = ") + QString::number(id)), 0);
    EXPECT_EQ(LoadReportVars(m_data.IBTransaction1, copy).size(), 2);
}

TEST_F(ReportManager, ABrokenFileStopsTheImportAndTheFilesBeforeItStay)
{
    // The file is closed when f goes out of scope, so its bytes are on the disk before the import
    // opens the returned path.
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile f(tmp.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The template attribute is base64: 'PHI+' stands for the three bytes "<r>", which the last
    // check of this test reads back.
    const QString good = write("good.xmlb", "<?xml version='1.0'?><Отчет Наименование='Хороший' Шаблон='PHI+' Тип='2'>"
                                            "<var tip_val='1' id='7' name='Группа'/></Отчет>");
    // Three characters are not a whole base64 group of four, so this file is good XML with a
    // template that cannot be decoded.
    const QString badBase64 = write("bad.xmlb", "<Отчет Наименование='Плохой' Шаблон='abc'/>");
    const QString badXml = write("broken.xmlb", "<Отчет Наименование='Обрыв'");
    // Past the size bound (a sparse file): refused unread.
    const QString huge = write("huge.xmlb", {});
    ASSERT_TRUE(QFile::resize(huge, kMaxReportFileBytes + 1));
    // The good file stands on both sides of the bad one. Three runs keep one report each, 3 in
    // all; had a run gone on past its broken file, the counts below would be higher.
    for (const QString &bad : {badBase64, badXml, huge}) {
        try {
            ImportReportFiles(m_data, {good, bad, good});
            ADD_FAILURE() << "a broken file was imported";
        } catch (const ReportFileError &e) {
            // The message begins with the path, so that with several files chosen the user sees
            // which one stopped the import.
            EXPECT_TRUE(e.message().startsWith(bad)) << e.message().toStdString();
        }
    }
    // Each run kept the good file before its broken one.
    EXPECT_EQ(count(QStringLiteral("SPR_REP_FORMS")), 3);
    EXPECT_EQ(count(QStringLiteral("SPR_REP_FORMS_VAL")), 3);
    EXPECT_EQ(m_data.QSprReports.RecordCount(), 3) << "the table is shown as it is";
    EXPECT_EQ(field(m_data.QSprReports.Key(0), "FORM_BODY").toByteArray(), QByteArray("<r>"));
}

TEST_F(ReportManager, RtfDescriptionsAreShownAsText)
{
    const struct
    {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
         "\\f0\\fs20 \\'cf\\'e5\\'f7\\'e0\\'f2\\'fc\\par second\\tab line}",
         QStringLiteral("Печать\nsecond\tline")},
        {"{\\rtf1{\\*\\generator Riched20;}\\uc1\\u1071?\\u-4064? \\{x\\}}", QString(QChar(0x42F)) + QChar(0xF020) + QStringLiteral(" {x}")},
        {"plain text", QStringLiteral("plain text")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.rtf.constData();
}

TEST_F(ReportManager, WithoutTheRightOnlyBrowsingRemains)
{
    addReport(QStringLiteral("Счет"), 1);
    // Taken away before the window is built, so that it opens without the right.
    m_data.Rights[Right::ReportsEditBook] = false;
    TFrmReports window(m_data);
    window.show();
    // Picks the window's actions by their object names, which begin with "A", so a new action
    // named in this way has to be denied here too or added to the browsing ones.
    for (QAction *a : window.findChildren<QAction *>(QRegularExpression(QStringLiteral("^A")))) {
        const bool browsing = a == window.ARefresh || a == window.AClose;
        EXPECT_EQ(a->isEnabled(), browsing) << a->objectName().toStdString();
    }
    EXPECT_EQ(window.CurrentRow(), 0);
    EXPECT_EQ(window.MemoImg->toPlainText(), QStringLiteral("Описание"));
    window.reject();
}

TEST_F(ReportManager, TheListIsOnThePageReportsAndTheDescriptionShowsFirst)
{
    addReport(QStringLiteral("Счет"), 1);
    TFrmReports window(m_data);
    window.show();
    auto *reports = window.findChild<QTabWidget *>(QStringLiteral("PageControlReports"));
    ASSERT_TRUE(reports);
    EXPECT_EQ(reports->tabText(0), QStringLiteral("Отчеты"));
    EXPECT_TRUE(reports->isAncestorOf(window.GrdReports));
    // The description has its own tab widget, PageControl, apart from the one that holds the list.
    EXPECT_EQ(window.PageControl->tabText(window.PageControl->currentIndex()), QStringLiteral("Описание"));
    window.reject();
}

TEST_F(ReportManager, AddEditVariablesAndDeleteThroughTheWindow)
{
    TFrmReports window(m_data);
    window.show();
    EXPECT_EQ(window.CurrentRow(), -1);
    window.AVarAdd->trigger(); // no report: nothing happens

    {
        // Set up before the trigger, because trigger() returns only after the dialog has been
        // closed by this handler.
        NextModal<TFrmEReport> answer([](TFrmEReport &d) {
            EXPECT_EQ(d.EIdx->value(), 1);
            EXPECT_EQ(d.ELevel->value(), 0);
            d.EName->setText(QStringLiteral("Пакеты.Сводка"));
            // The kind is found by its data and not by its position, so a new order of the combo
            // box does not matter.
            d.CmbTip->setCurrentIndex(d.CmbTip->findData(3));
            d.accept();
        });
        window.AZagAdd->trigger();
    }
    ASSERT_EQ(m_data.QSprReports.RecordCount(), 1);
    const int id = m_data.QSprReports.Key(0);
    EXPECT_EQ(field(id, "FORM_NAME").toString(), QStringLiteral("Пакеты.Сводка"));
    EXPECT_EQ(field(id, "FORM_TIP").toInt(), 3);
    EXPECT_EQ(window.CurrentRow(), 0);

    {
        NextModal<TFrmEReportVal> answer([](TFrmEReportVal &d) {
            // The groups are sorted by name: "Арматура" with id 8 stands before "Профиль" with id
            // 7.
            EXPECT_EQ(d.CmbValue->itemText(0), QStringLiteral("Арматура"));
            d.EName->setText(QStringLiteral("Группа"));
            d.CmbValue->setCurrentIndex(d.CmbValue->findData(7));
            d.accept();
        });
        window.AVarAdd->trigger();
    }
    ASSERT_EQ(window.Vars().size(), 1);
    EXPECT_EQ(window.Vars()[0].ID, 7);
    // The row stores the group's id 7, while the grid shows the name that belongs to it.
    EXPECT_EQ(window.GrdVars->gridModel()->index(0, 2).data().toString(), QStringLiteral("Профиль"));

    // Refusing has to leave the report in place; the second trigger, answered with Yes, deletes it
    // together with its variable.
    boxes.queueAnswer(MsgAnswer::No);
    window.AZagDel->trigger();
    EXPECT_EQ(m_data.QSprReports.RecordCount(), 1);
    boxes.queueAnswer(MsgAnswer::Yes);
    window.AZagDel->trigger();
    EXPECT_EQ(m_data.QSprReports.RecordCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SPR_REP_FORMS_VAL")), 0);
    EXPECT_EQ(window.CurrentRow(), -1);
    window.reject();
}

TEST_F(ReportManager, ANegativeKindTakesItsTemplateFromAFileAsBytes)
{
    // A negative kind has no built-in designer: the same action asks for a file instead, and the
    // report starts with an empty body to be filled from it.
    const int id = addReport(QStringLiteral("Внешний"), -1, QByteArray());
    // The byte 0xff is not valid UTF-8, and the line ends with \r\n. Reading the file as text
    // would change one or both, so equality below proves that the bytes were stored as they are.
    const QByteArray frx("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Report ScriptLanguage=\"CSharp\">\xff</Report>");
    QFile f(tmp.filePath(QStringLiteral("external.frx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(frx);
    f.close();
    TFrmReports window(m_data);
    window.show();
    NextModal<QFileDialog> choose([&](QFileDialog &d) {
        EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Отчеты FastReport.NET (*.frx)")});
        d.selectFile(f.fileName());
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; the call
        // still reaches the file dialog's own version.
        static_cast<QDialog &>(d).accept();
    });
    window.AZagDesign->trigger();
    EXPECT_EQ(field(id, "FORM_BODY").toByteArray(), frx);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    window.reject();
}

TEST_F(ReportManager, TheDesignerChecksAsItIsTypedAndSavesOnlyARunnableTemplate)
{
    const int id = addReport(QStringLiteral("Счет"), 1);
    TFrmReports window(m_data);
    window.show();
    // Set inside the handler: if the designer never opened, its checks would not run and the test
    // would otherwise pass without them.
    bool checked = false;
    NextModal<TFrmReportDesigner> design([&](TFrmReportDesigner &d) {
        checked = true;
        EXPECT_TRUE(d.Validate().isEmpty()) << d.LStatus->text().toStdString();
        EXPECT_FALSE(d.LPreview->pixmap().isNull()) << "the first page is shown";
        // The outline follows the nesting of the template: the report, its page, then the band.
        EXPECT_EQ(d.TVOutline->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("band title"));

        // The XML stays well formed and just the field is unknown, so the check has to look at the
        // expressions as well as at the markup.
        d.EBody->setPlainText(QString::fromUtf8(SimpleTemplate).replace(QStringLiteral("[Пользователь_Имя]"),
                                                                         QStringLiteral("[Нет.Поля]")));
        EXPECT_TRUE(d.Modified());
        EXPECT_FALSE(d.Validate().isEmpty());
        EXPECT_EQ(d.LStatus->text(), d.Validate());
        EXPECT_FALSE(d.Save());
        // Validate shows its result in the status line without a box, although it has been called
        // several times by now; the one message comes from Save.
        EXPECT_EQ(boxes.texts().size(), 1) << "the refusal says why";

        d.EBody->setPlainText(QString::fromUtf8(SimpleTemplate).replace(QStringLiteral("Отчет"), QStringLiteral("Изменен")));
        EXPECT_TRUE(d.Save());
        EXPECT_FALSE(d.Modified());
        // Nothing is unsaved any more, so closing asks no question and no answer has to be queued.
        d.reject();
    });
    window.AZagDesign->trigger();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(field(id, "FORM_BODY").toByteArray().contains("Изменен [Пользователь_Имя]"));
    window.reject();
}

// Another workstation changes or deletes a template while this one has it
// open: a save writes what was edited here and keeps what was written there,
// and a template gone says so instead of a save that wrote nothing.
TEST_F(ReportManager, AnotherWorkstationsWorkOnTheSameTemplateIsKept)
{
    // Works on a connection and a transaction of its own and commits before it returns, so the
    // change is complete by the time the window saves.
    const auto elsewhere = [](const QString &sql) {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    };
    const QByteArray changed = QString::fromUtf8(SimpleTemplate).replace(QStringLiteral("Отчет"), QStringLiteral("Здесь")).toUtf8();

    // The designer here, the header there.
    int id = addReport(QStringLiteral("Счет"), 1);
    TFrmReports window(m_data);
    window.show();
    bool saved = false;
    {
        NextModal<TFrmReportDesigner> design([&](TFrmReportDesigner &d) {
            // Runs while the designer is already open, so the designer still holds the header as
            // it was before this change.
            elsewhere(QStringLiteral("update SPR_REP_FORMS set FORM_NAME = 'Счет там', KOMMENT = 'там' where ID_FORM = %1").arg(id));
            d.EBody->setPlainText(QString::fromUtf8(changed));
            saved = d.Save();
            d.reject();
        });
        window.AZagDesign->trigger();
    }
    EXPECT_TRUE(saved);
    // The designer's save writes the body alone. Had it written the whole row as it was loaded,
    // the name and the comment set elsewhere would be lost.
    EXPECT_EQ(field(id, "FORM_BODY").toByteArray(), changed);
    EXPECT_EQ(field(id, "FORM_NAME").toString(), QStringLiteral("Счет там"));
    EXPECT_EQ(field(id, "KOMMENT").toString(), QStringLiteral("там"));

    // The header here, the template there.
    window.SelectReport(id);
    {
        NextModal<TFrmEReport> answer([&](TFrmEReport &d) {
            // The reverse case: the header dialog is open while the body changes, and its save
            // must not put back the old template.
            elsewhere(QStringLiteral("update SPR_REP_FORMS set FORM_BODY = 'там' where ID_FORM = %1").arg(id));
            d.EName->setText(QStringLiteral("Счет здесь"));
            d.accept();
        });
        window.AZagEdit->trigger();
    }
    EXPECT_EQ(field(id, "FORM_NAME").toString(), QStringLiteral("Счет здесь"));
    EXPECT_EQ(field(id, "FORM_BODY").toByteArray(), QByteArray("там"));
    EXPECT_EQ(field(id, "KOMMENT").toString(), QStringLiteral("там"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();

    // Deleted there while the designer or the header is open here.
    struct Case
    {
        const char *name;
        std::function<void()> open;
        QStringList messages;
    };
    // The lambdas take id and saved by reference, so they work on the report that the loop below
    // adds for each case and not on the one at the top.
    const Case cases[] = {
        {"designer",
         [&] {
             NextModal<TFrmReportDesigner> design([&](TFrmReportDesigner &d) {
                 elsewhere(QStringLiteral("delete from SPR_REP_FORMS where ID_FORM = %1").arg(id));
                 d.EBody->setPlainText(QString::fromUtf8(changed));
                 saved = d.Save();
                 EXPECT_TRUE(d.Modified()) << "the work stays in the window";
                 // The text is still unsaved, so closing asks whether to save it; this answer has
                 // to wait in the queue before reject(). It accounts for the second expected
                 // message.
                 boxes.queueAnswer(MsgAnswer::No);
                 d.reject();
             });
             window.AZagDesign->trigger();
         },
         {msg(MsgId::MainRowNotFound), msg(MsgId::SystemSharedAskSave)}},
        {"header",
         [&] {
             NextModal<TFrmEReport> answer([&](TFrmEReport &d) {
                 elsewhere(QStringLiteral("delete from SPR_REP_FORMS where ID_FORM = %1").arg(id));
                 d.EName->setText(QStringLiteral("Счет здесь"));
                 d.accept();
             });
             window.AZagEdit->trigger();
             // The dialog gives no result of its own here, so the case counts as saved if the
             // report is still in the table.
             saved = m_data.QSprReports.Locate(id) >= 0;
         },
         {msg(MsgId::MainRowNotFound)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes its report, so each needs a new one; the refresh makes it known to the
        // window before it is selected.
        id = addReport(QStringLiteral("Счет"), 1);
        window.ARefresh->trigger();
        window.SelectReport(id);
        boxes.clear();
        // Starts as true, so a case whose handler never ran fails instead of passing.
        saved = true;
        c.open();
        EXPECT_FALSE(saved);
        EXPECT_EQ(boxes.texts(), c.messages);
        EXPECT_EQ(m_data.QSprReports.Locate(id), -1);
        // The one row left is the report from the top of the test; a save that inserted the
        // deleted one again would make it 2.
        EXPECT_EQ(count(QStringLiteral("SPR_REP_FORMS")), 1) << "nothing written back";
    }
    window.reject();
}

// A stored template whose DTD would multiply it into gigabytes opens in the
// designer with the refusal as its status and no outline, without expanding.
TEST_F(ReportManager, TheDesignerRefusesAnEntityBombTemplateWithoutExpandingIt)
{
    // Measured before the template is built. A peak does not fall when memory is freed, so even an
    // expansion that was released at once would show in the difference.
    const qint64 before = reporttest::PeakMemory();
    addReport(QStringLiteral("Бомба"), 1, reporttest::TemplateEntityBomb(304 * 1024, false));
    TFrmReports window(m_data);
    window.show();
    bool opened = false;
    NextModal<TFrmReportDesigner> design([&](TFrmReportDesigner &d) {
        opened = true;
        // The status is read without calling Validate first: opening the designer is enough to
        // check the stored text.
        EXPECT_TRUE(d.LStatus->text().endsWith(report::reportText(report::Text::TemplateDtd))) << d.LStatus->text().toStdString();
        EXPECT_EQ(d.TVOutline->topLevelItemCount(), 0);
        d.reject();
    });
    window.AZagDesign->trigger();
    EXPECT_TRUE(opened);
    window.reject();
    EXPECT_LT(reporttest::PeakMemory() - before, reporttest::RefusalMemoryBound);
}

TEST_F(ReportManager, ExportOffersTheNameWithoutSeparators)
{
    addReport(QStringLiteral("Счета/Заказ:2"), 1);
    TFrmReports window(m_data);
    window.show();
    NextModal<QFileDialog> save([&](QFileDialog &d) {
        EXPECT_EQ(d.defaultSuffix(), QStringLiteral("xmlb"));
        // The slash at the front makes this the whole file name, so nothing may stand before
        // "Счета".
        EXPECT_TRUE(d.selectedFiles().value(0).endsWith(QStringLiteral("/Счета_Заказ_2.xmlb"))) << d.selectedFiles().value(0).toStdString();
        d.selectFile(tmp.filePath(QStringLiteral("out.xmlb")));
        static_cast<QDialog &>(d).accept();
    });
    window.AZagSave->trigger();
    QFile out(tmp.filePath(QStringLiteral("out.xmlb")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The replacement concerns the file's name alone; the report inside is still called by its own
    // name, so an import gives it back unchanged.
    EXPECT_EQ(ReadReportFile(out.readAll()).name, QStringLiteral("Счета/Заказ:2"));
    window.reject();
}

// A file the disk cannot take is reported with the disk's reason, not
// "Unknown error", and nothing is left under its name: each writer gets more
// than one buffer's worth (a report's template, a script, a comment).
TEST_F(ReportManager, AFileTheDiskCannotTakeIsReportedWithTheDisksReason)
{
    // 40000 bytes against a limit of 1000, so the failure comes during the writing, or when a
    // buffer is flushed, and not when the file is opened.
    const QByteArray big(40000, 'x');
    const int id = m_data.QSprReports.Insert({{"FORM_NAME", QStringLiteral("Заказ")},
                                              {"FORM_TIP", 1},
                                              {"IMG", QByteArray("{\\rtf1 ") + big + '}'},
                                              {"FORM_BODY", QByteArray("<report><!-- ") + big + QByteArray(" --></report>")}});
    TEventScriptRow script;
    script.VID = EventVidAksNaborAdd;
    script.NAME = QStringLiteral("Наценка");
    script.BODY = QStringLiteral("// ") + QString::fromLatin1(big);
    // Also fills in script.ID_EVENT, which the script's writer below passes to the export.
    ASSERT_TRUE(SaveEventScript(m_data, script));
    TFrmReports window(m_data);
    window.show();

    // Brings two ways of reporting to one text: a writer called directly may throw, while the
    // comment's export goes through the window and leaves its reason in a message box.
    const auto failure = [&](const std::function<void()> &write) {
        try {
            write();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return boxes.texts().join(QLatin1Char('\n'));
    };
    const struct
    {
        const char *name;
        std::function<void(const QString &)> write;
    } writers[] = {
        {"report", [&](const QString &path) { ExportReportFile(m_data, m_data.QSprReports.Locate(id), path); }},
        {"script", [&](const QString &path) { ExportEventModule(m_data.IBTransaction1, script.ID_EVENT, path); }},
        {"comment",
         [&](const QString &path) {
             NextModal<QFileDialog> save([&](QFileDialog &d) {
                 d.selectFile(path);
                 static_cast<QDialog &>(d).accept();
             });
             window.AKommentExport->trigger();
         }},
    };
    // The expected reason is the system's own text for a file that has grown too large, so the
    // check does not depend on the language of the machine.
    const QString diskFull = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString path = tmp.filePath(QString::fromLatin1(writer.name) + QStringLiteral(".out"));
        QString text;
        {
            // Kept in a block of its own, so that the limit is gone before the checks and before
            // the next writer starts.
            const ScopedFullDisk full(1000);
            ASSERT_TRUE(full.Set());
            text = failure([&] { writer.write(path); });
        }
        EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + diskFull)) << text.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        // Otherwise the text of this failure would be joined to that of the next writer.
        boxes.clear();
    }
    window.reject();
}

} // namespace
