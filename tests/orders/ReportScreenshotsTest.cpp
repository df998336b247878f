/*
 * Saves pictures of a report page, a preview, a report manager, a designer and an event list as
 * PNG files, checking that the files can be written and that the windows are drawn. A single test
 * builds them one after another over m_data from the base fixture, inserting the database rows
 * that the manager, the designer and the event list are to show. The order of the steps matters:
 * the report row inserted for the manager supplies the id the designer opens with, and order 17
 * must be in the tables before the designer is pointed at it.
 */
#include "orders/FrmEventsScript.h"
#include "orders/FrmReportDesigner.h"
#include "orders/FrmReportPreview.h"
#include "orders/FrmReports.h"
#include "platform/report/ReportRender.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/platform/report/ReportFixture.h"
#include "orders/EventScripts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTest>

namespace {

// An order document over the program's own order tables.
const char *const OrderTemplate = R"(<report name="Счет">
  <dataset name="Zag" sql="select ID_DOC, DOCNUM, SOTR_NAME from DOC_ACC_ZAG where ID_DOC = :ID_DOC">
    <param name="ID_DOC" value="Код_Счета"/>
  </dataset>
  <dataset name="Lines" master="Zag" sql="select ORDNO, NAME, KOL from DOC_ACC_CNT where ID_DOC = :ID_DOC order by ORDNO"/>
  <page name="Page1">
    <band type="title" height="40">
      <text x="0" y="0" w="500" h="30" size="16" bold="true">Счет № [Zag.DOCNUM]</text>
    </band>
    <band type="masterData" dataset="Zag" height="24">
      <text x="0" y="0" w="500" h="20">Менеджер: [Zag.SOTR_NAME]</text>
    </band>
    <band type="detailData" dataset="Lines" height="20">
      <text x="0" y="0" w="60" h="20" frame="true">[Lines.ORDNO]</text>
      <text x="60" y="0" w="500" h="20" frame="true">[Lines.NAME]</text>
      <text x="560" y="0" w="100" h="20" frame="true" align="right">[Lines.KOL]</text>
    </band>
    <band type="summary" height="24">
      <text x="0" y="4" w="660" h="20" align="right" bold="true">Изделий: [COUNT(Lines)]</text>
    </band>
  </page>
</report>
)";

// Pictures of the report and script windows, and the fixture report's first
// page, for a person to look at: in the folder ZB_SHOTS_DIR names, else in a
// temporary one. Each must be the whole window with something drawn.
class ReportScreenshots : public MainWindowTest
{
protected:
    QString file(const QString &name) const
    {
        // A variable that is set but empty still counts as set; the name is then resolved against
        // the current directory, not the temporary folder.
        const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR")
                                                                          : m_folder.path();
        return QDir(folder).filePath(name);
    }
    // Waits for the window to be exposed before grabbing it. A failed ASSERT here returns from
    // this function only, so the test carries on with the next window.
    void save(QWidget &window, const QString &name)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage picture = window.grab().toImage();
        // grab() yields device pixels while size() is in logical ones: a 1000 by 520 window at a
        // ratio of 2 must give 2000 by 1040.
        EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio()) << name.toStdString();
        // The conversion builds a colour table from the picture, so a window of one flat fill ends
        // up with too few entries to pass.
        EXPECT_GT(picture.convertToFormat(QImage::Format_Indexed8).colorCount(), 2) << name.toStdString() << " is blank";
        EXPECT_TRUE(picture.save(file(name))) << name.toStdString();
    }

    // Deleted together with the fixture, so the pictures outlast the run only when ZB_SHOTS_DIR is
    // set.
    QTemporaryDir m_folder;
};

TEST_F(ReportScreenshots, PreviewManagerDesignerAndEventList)
{
    const report::PreparedReport fixture = reporttest::prepareFixture();
    const QImage page = report::pageImage(fixture.pages.at(0), 96);
    EXPECT_TRUE(page.save(file(QStringLiteral("report_page1.png"))));

    // Filled before the first window that takes m_data is built; the later windows share the same
    // rights.
    m_data.Rights.fill(true);
    TFrmReportPreview preview(m_data, fixture, QStringLiteral("Счет 2026-17"));
    preview.resize(1000, 820);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // Zoom and search are applied to the exposed window, so the picture taken by save() shows the
    // preview after both.
    preview.SetZoom(1);
    preview.Find(QStringLiteral("Итого по группе A"));
    save(preview, QStringLiteral("report_preview.png"));
    preview.reject();

    // Rows left by other tests would show up in the manager's picture. The value rows go first
    // because they refer to forms through ID_FORM.
    exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    exec(QStringLiteral("delete from SPR_TIP_GROUP_MAT"));
    exec(QStringLiteral("insert into SPR_TIP_GROUP_MAT (ID_TIP_GROUP, NAME) values (7, 'Профиль')"));
    m_data.QSprReports.Open();
    // The returned id is used twice below: as ID_FORM of the value row and as the report the
    // designer opens. IMG is RTF with its letters as windows-1251 hex escapes, which keeps the
    // literal plain ASCII.
    const int invoice = m_data.QSprReports.Insert(
        {{"FORM_NAME", QStringLiteral("Счета.Счет покупателю")},
         {"FORM_TIP", 1},
         {"IDX", 1},
         {"USER_LEVEL", 0},
         {"IMG", QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'d1\\'f7\\'e5\\'f2 \\'f1 \\'ef\\'e5\\'f7\\'e0\\'f2\\'fc\\'fe\\par "
                            "\\'c4\\'eb\\'ff \\'ea\\'eb\\'e8\\'e5\\'ed\\'f2\\'e0}")},
         {"FORM_BODY", QByteArray(OrderTemplate)}});
    m_data.QSprReports.Insert({{"FORM_NAME", QStringLiteral("Счета.Договор")}, {"FORM_TIP", 1}, {"IDX", 2}, {"USER_LEVEL", 0}});
    m_data.QSprReports.Insert({{"FORM_NAME", QStringLiteral("Производство.Раскрой")}, {"FORM_TIP", 2}, {"IDX", 1}, {"USER_LEVEL", 1}});
    m_data.QSprReports.Insert({{"FORM_NAME", QStringLiteral("Пакет заказов")}, {"FORM_TIP", 3}, {"IDX", 1}, {"USER_LEVEL", 0}});
    // ID 7 is the SPR_TIP_GROUP_MAT row inserted above, so the value points at an existing group.
    exec(QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values (:id, 1, 1, 7, 'Группа профиля')"),
         {{"id", invoice}});
    TFrmReports manager(m_data);
    manager.resize(1000, 520);
    save(manager, QStringLiteral("report_manager.png"));
    manager.reject();

    exec(QStringLiteral("delete from DOC_ACC_ZAG where ID_DOC = 17"));
    exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, SOTR_NAME) values (17, 117, 'Петров')"));
    // Rows get ID_STR 1701 to 1703, and i serves as both ORDNO and KOL: the second row is 2, "Окно
    // ПВХ 2", 2.
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, ORDNO, NAME, KOL) values (17, :s, :n, :name, :n)"),
             {{"s", 1700 + i}, {"n", i}, {"name", QStringLiteral("Окно ПВХ %1").arg(i)}});
    TFrmReportDesigner designer(m_data, OrderTemplate, 1, invoice);
    // Picks the order inserted just above, before the template is validated and the window is
    // pictured.
    designer.EAccId->setValue(17);
    EXPECT_TRUE(designer.Validate().isEmpty());
    save(designer, QStringLiteral("report_designer.png"));
    designer.reject();

    exec(QStringLiteral("delete from SPR_EVENTS"));
    // One event has IS_ACT 'T' and the other 'F', so the list is pictured with both states.
    exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME) values (1, 101, 1, 'T', 'Наценка на цвет')"));
    exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME) values (2, 301, 1, 'F', 'Округление суммы')"));
    // Declared before the window that receives it, and so destroyed after it.
    const TEventScriptHooks noWindow;
    TFrmEventsScript events(m_data, noWindow);
    save(events, QStringLiteral("events_list.png"));
    events.reject();
}

} // namespace
