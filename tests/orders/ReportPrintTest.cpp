/*
 * Prepares a stored report from rows in the database and checks the finished text of its bands.
 * The template takes values from a dataset, from the context given by the caller, from a stored
 * value row and from functions. The same form is then given a template that reads an undeclared
 * dataset, and preparing it must throw an error that says where.
 */
#include "orders/ReportPrint.h"
#include "orders/ReportVars.h"
#include "orders/ReportZip.h"
#include "platform/report/ReportEngine.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

#include <QTemporaryDir>

namespace {

using ReportPrint = MainWindowTest;

// The dataset's parameter is filled from Код_Счета, the context's accId, so the query reads order
// 9001. The summary joins two calls with no space between them; the space in "один рубль" comes
// from what the functions return.
const char *const OrderTemplate = R"(<report name="Счет">
  <dataset name="Zag" sql="select ID_DOC, DOCNUM, SOTR_NAME from DOC_ACC_ZAG where ID_DOC = :ID_DOC">
    <param name="ID_DOC" value="Код_Счета"/>
  </dataset>
  <page name="Page1">
    <band type="title" height="20"><text x="0" y="0" w="400" h="20">Счет № [Zag.DOCNUM], [Пользователь_Имя], [Группа]</text></band>
    <band type="summary" height="20"><text x="0" y="0" w="400" h="20">[Пропись(Zag.DOCNUM)][Рубль(Zag.DOCNUM, 'рубль;рубля;рублей')] ([Список_Счетов])</text></band>
  </page>
</report>)";

TEST_F(ReportPrint, StoredReportIsPreparedWithItsVariablesFunctionsAndFooter)
{
    exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCNUM, SOTR_NAME) values (9001, 21, 'Петров')"));
    exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX, FORM_BODY) "
                        "values (50, 'Счета.Счет', 1, 1, :body)"),
         {{"body", QByteArray(OrderTemplate)}});
    // This row gives the name Группа the value 12, which the title's last place must show.
    exec(QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values (50, 1, 1, 12, 'Группа')"));

    EXPECT_FALSE(ReadReportForm(m_data.IBTransaction1, 51).has_value());
    const std::optional<ReportForm> form = ReadReportForm(m_data.IBTransaction1, 50);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->name, QStringLiteral("Счета.Счет"));
    EXPECT_EQ(form->formTip, 1);

    ReportContext context;
    context.userName = QStringLiteral("petrov");
    context.accId = 9001;
    // The list is printed joined by commas without spaces; the test inserts no order 9002.
    context.selectedAccIds = {9001, 9002};
    QTemporaryDir work;
    const report::PreparedReport r = PrepareReportForm(*form, m_data, TEventScriptHooks{}, nullptr, context,
                                                       QStringLiteral("Подвал"), ReportArchives(work.path()),
                                                       QLocale::c());
    ASSERT_EQ(r.pages.size(), 1);
    const report::PreparedPage &page = r.pages[0];
    // The template has two bands; the third is the page footer made from the text passed in.
    ASSERT_EQ(page.bands.size(), 3);
    EXPECT_EQ(page.bands[0].objects[0].text, QStringLiteral("Счет № 21, petrov, 12"));
    EXPECT_EQ(page.bands[1].objects[0].text, QStringLiteral("Двадцать один рубль (9001,9002)"));
    EXPECT_EQ(page.bands[2].type, report::Band::PageFooter);
    EXPECT_EQ(page.bands[2].objects[0].text, QStringLiteral("Подвал"));

    // The new body declares no dataset, so its reference to Zag cannot be resolved.
    exec(QStringLiteral("update SPR_REP_FORMS set FORM_BODY = :body where ID_FORM = 50"),
         {{"body", QByteArray("<report><page name='Page1'><band type='title' height='9'>"
                              "<text x='0' y='0' w='9' h='9'>[Zag.NOPE]</text></band></page></report>")}});
    try {
        PrepareReportForm(*ReadReportForm(m_data.IBTransaction1, 50), m_data, TEventScriptHooks{}, nullptr, context, QString(),
                          ReportArchives(work.path()), QLocale::c());
        ADD_FAILURE() << "a broken template was prepared";
    } catch (const report::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Report template, page Page1, band title: [Zag.NOPE] reads the dataset "
                                              "Zag, which the report does not have"));
    }
    // The value row goes before the form whose ID_FORM it carries.
    exec(QStringLiteral("delete from SPR_REP_FORMS_VAL"));
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    exec(QStringLiteral("delete from DOC_ACC_ZAG where ID_DOC = 9001"));
}

} // namespace
