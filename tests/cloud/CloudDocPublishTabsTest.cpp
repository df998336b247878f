/*
 * Drives the three tabs that publish filling variants, blanks and departments to the orders
 * service, with a test database on one side and a small imitation of the web on the other. A
 * refresh brings the web's list, which the first two tabs match against the database, while the
 * departments tab shows it as it came. Marks and edits stay in the tab until a save sends them,
 * and the tests read the bytes the web then holds. Calls run in the background, so each action
 * that starts one is followed by settle() before its outcome is checked.
 */
#include "cloud/forms/CloudDocPublishTabs.h"

#include "cloud/Cloud2Client.h"
#include "cloud/OrdersClient.h"
#include "cloud/forms/FrmECloudDocDep.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/core/FrmDataFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Login = QStringLiteral("79001112233");
// A password outside ASCII makes the hash depend on how the text is turned into bytes, so the
// client's encoding is exercised by each login.
const QString Pass = QStringLiteral("пароль");

// The service wraps a stream in a structure with the bytes and their count. Size counts bytes and
// not characters, which matters for Cyrillic text in UTF-8.
SoapValue container(const QString &name, const QByteArray &bytes)
{
    return {name, QStringLiteral("NS2:TStreamContainer"), {}, {},
            {SoapValue::bytes(QStringLiteral("Storage"), bytes), SoapValue::integer(QStringLiteral("Size"), bytes.size())},
            false};
}

// The variants list travels as windows-1251 text, unlike the blanks and departments, which are
// UTF-8 XML.
QByteArray cp1251(const QString &text)
{
    return QStringEncoder("windows-1251")(text);
}

// The web's side of the orders service: what it offers, kept between calls.
struct WebStore
{
    // A send overwrites the matching array and a receive returns it unchanged, so a test can save,
    // refresh and see its own data come back.
    QByteArray consts, blanks, deps; // as last received (or set by the test)
    QStringList calls;
    int answer = 1; // 0: answers false to everything

    // Plays the service for one call: records the name, checks the login, then stores or offers a
    // stream. Names it does not know fall through to the plain answer with no stream.
    CloudTestServer::Reply operator()(const CloudTestServer::Call &call)
    {
        const SoapValue &r = call.request;
        calls << r.name;
        // The password is never sent as typed: the client must send the hash of login, colon and
        // password together.
        if (r.child(QStringLiteral("Login")).text != Login ||
            r.child(QStringLiteral("Password")).text != OrdersPasswordHash(Login + u':' + Pass))
            throw std::runtime_error("not logged in");
        // Unpacks a stream parameter of the request, the reverse of container() above.
        const auto received = [&](const char *name) {
            return QByteArray::fromBase64(r.child(QLatin1String(name)).child(QStringLiteral("Storage")).text.toLatin1());
        };
        QList<SoapValue> outs;
        if (r.name == u"ReceiveSprConsts") {
            // The variants are asked for with an empty Codename and a Sort of 0; another
            // combination would mean a different list and is refused.
            if (!r.child(QStringLiteral("Codename")).text.isEmpty() || r.child(QStringLiteral("Sort")).toInt() != 0)
                throw std::runtime_error("not the variants");
            outs << container(QStringLiteral("ConstStream"), consts);
        } else if (r.name == u"SendSprConsts") {
            consts = received("ConstStream");
        } else if (r.name == u"ReceiveSprBlanks") {
            outs << container(QStringLiteral("SprStream"), blanks);
        } else if (r.name == u"SendSprBlanks") {
            blanks = received("SprStream");
        } else if (r.name == u"ReceiveDeps") {
            outs << container(QStringLiteral("DepsStream"), deps);
        } else if (r.name == u"SendDeps") {
            deps = received("DepsStream");
        }
        // An answer of 0 returns false and leaves the streams out. A send has stored its bytes by
        // then, so 0 makes the call fail for the client but does not protect the store.
        return {SoapValue::boolean({}, answer != 0), answer ? outs : QList<SoapValue>{}};
    }
};

const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class PublishTabs : public CloudServerFixture<ConnectedDataModuleTest>
{
protected:
    // The login is saved and the session then emptied, so the tabs have to work from the stored
    // login. The tabs are added last, when the login, the server's handler and the rows are in
    // place.
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        CloudClient().Session.user_name = Login;
        CloudClient().Session.pass = Pass;
        ASSERT_TRUE(SaveCloud2Login());
        CloudClient().Session = {};
        server->setHandler([this](const CloudTestServer::Call &call) { return m_web(call); });
        // The name 4-16-4 is entered twice, under ids 1 and 3, to show that the tab merges equal
        // names.
        exec("insert into spr_zapoln_zag (id_zapoln, name) values (1, '4-16-4')");
        exec("insert into spr_zapoln_zag (id_zapoln, name) values (2, 'Сэндвич 24')");
        exec("insert into spr_zapoln_zag (id_zapoln, name) values (3, '4-16-4')");
        exec("insert into spr_zapoln_zag (id_zapoln, name) values (4, '4-10-4-10-4')");
        // The blanks are inserted in the order 5, 2, 9, so that a list in order of id cannot come
        // from the order of insertion.
        exec("insert into spr_blank (id_blank, name) values (5, 'Окна')");
        exec("insert into spr_blank (id_blank, name) values (2, 'Стеклопакеты')");
        exec("insert into spr_blank (id_blank, name) values (9, 'Двери')");
        m_tabs = AddCloudDocPublishTabs(m_window, m_data);
    }
    void TearDown() override
    {
        CloudClient().Session = {};
        CloudServerFixture::TearDown();
    }
    // Commits after each statement, so the rows are there for whatever transaction the tabs read
    // in.
    void exec(const char *sql)
    {
        fb::Query q(m_data.IBTransaction1, QString::fromUtf8(sql));
        q.execute();
        m_data.CommitWork();
    }
    // One field of every row: 0 "+" or "-" for offered or not, 1 the name, 2 the id.
    static QStringList column(const TCloudDocOfferTab &tab, int field)
    {
        QStringList out;
        for (const TCloudOffer &row : tab.Rows())
            out << (field == 0 ? QString(row.is_act ? u'+' : u'-') : field == 1 ? row.name : QString::number(row.id));
        return out;
    }
    // The calls the tabs started have come back.
    void settle()
    {
        // Waits for all three tabs and not just the one used, so no late answer can fall into the
        // next step of a test.
        ASSERT_TRUE(settled([this] { return !m_tabs.zapoln->Busy() && !m_tabs.blank->Busy() && !m_tabs.deps->Busy(); }));
    }
    // Changes the selection but not the current row. The tests rely on this to set the focus and
    // the selection apart from each other.
    static void select(GridView *grid, const QList<int> &rows)
    {
        grid->selectionModel()->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->indexOfRecord(r),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    WebStore m_web;
    QTabWidget m_window;
    TCloudDocPublishTabs m_tabs;
};

TEST_F(PublishTabs, TheThreeTabsFollowTheRequestsWindowsOwn)
{
    QTabWidget window;
    window.addTab(new QWidget, QStringLiteral("Новые заявки"));
    // The tabs are appended after the pages already there: one page plus three makes four.
    AddCloudDocPublishTabs(window, m_data);
    ASSERT_EQ(window.count(), 4);
    EXPECT_EQ(window.tabText(1), u"Варианты заполнений");
    EXPECT_EQ(window.tabText(2), u"Бланки");
    EXPECT_EQ(window.tabText(3), u"Отделы");
}

TEST_F(PublishTabs, FillingVariantsLoadMarkAndSave)
{
    // One variant is in the database and one is not, so the load has to both mark a row and drop a
    // name.
    m_web.consts = cp1251(QStringLiteral("4-16-4\r\nСтарый вариант\r\n"));
    TCloudDocZapolnTab &tab = *m_tabs.zapoln;
    // Before the first load there are no rows, and saving then would wipe the web's list; the tab
    // must not call the service at all.
    tab.ASave->trigger();
    settle();
    EXPECT_TRUE(m_web.calls.isEmpty()) << "nothing to send before a load";

    tab.ARefresh->trigger();
    settle();
    // A name twice in the book is one row; a variant the book lacks is gone.
    EXPECT_EQ(column(tab, 1), (QStringList{"4-10-4-10-4", "4-16-4", "Сэндвич 24"}));
    EXPECT_EQ(column(tab, 0), (QStringList{"-", "+", "-"}));
    // The ids shown are numbers given in order of name, not those of the table: 4-10-4-10-4 has id
    // 4 there and 1 here.
    EXPECT_EQ(column(tab, 2), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(tab.ARefresh->isEnabled());

    // "Активно" with no selection changes nothing; "Не активно" clears the
    // focused row when it was active.
    tab.Grd->setCurrentIndex(tab.Grd->indexOfRecord(0));
    // With the selection empty only the focus is left, and the two actions treat it differently:
    // making active needs a selected row, making inactive falls back to the focused one.
    select(tab.Grd, {});
    tab.AAct->trigger();
    EXPECT_EQ(column(tab, 0), (QStringList{"-", "+", "-"}));
    tab.Grd->setCurrentIndex(tab.Grd->indexOfRecord(1));
    select(tab.Grd, {});
    tab.AUnAct->trigger();
    EXPECT_EQ(column(tab, 0), (QStringList{"-", "-", "-"}));

    // No active variant: an empty text.
    tab.ASave->trigger();
    settle();
    EXPECT_EQ(m_web.consts, QByteArray());

    // Rows 0 and 2 are marked, and the save writes just their names in row order, each ended by CR
    // LF, the last one too.
    select(tab.Grd, {0, 2});
    tab.AAct->trigger();
    EXPECT_EQ(column(tab, 0), (QStringList{"+", "-", "+"}));
    tab.ASave->trigger();
    settle();
    EXPECT_EQ(m_web.consts, cp1251(QStringLiteral("4-10-4-10-4\r\nСэндвич 24\r\n")));

    // The focus comes back to the same row after a refresh.
    tab.Grd->setCurrentIndex(tab.Grd->indexOfRecord(2));
    // The refresh reads back what was just saved, so the marks must match as well as the focus.
    tab.ARefresh->trigger();
    settle();
    EXPECT_EQ(tab.Grd->currentRecord(), 2);
    EXPECT_EQ(column(tab, 0), (QStringList{"+", "-", "+"}));
}

TEST_F(PublishTabs, BlanksLoadFromTheWebsListAndSaveTheOfferedOnes)
{
    TCloudDocBlankTab &tab = *m_tabs.blank;
    // Nothing offered yet: every blank is there to be offered.
    tab.ARefresh->trigger();
    settle();
    EXPECT_EQ(column(tab, 1), (QStringList{"Стеклопакеты", "Окна", "Двери"}));
    EXPECT_EQ(column(tab, 0), (QStringList{"-", "-", "-"}));

    // The web offers 9, 5 and 77. The rows follow the database in order of id, so 2, 5 and 9
    // appear with the last two marked, and 77 has no row.
    m_web.blanks = "<QXCloud2><SPR_COMPANY_BLANK id_blank=\"9\"/><SPR_COMPANY_BLANK id_blank=\"5\"/>"
                   "<SPR_COMPANY_BLANK id_blank=\"77\"/></QXCloud2>";
    tab.ARefresh->trigger();
    settle();
    EXPECT_EQ(column(tab, 0), (QStringList{"-", "+", "+"}));
    EXPECT_EQ(column(tab, 2), (QStringList{"2", "5", "9"}));

    // The numbers are rows, not ids: row 2 is blank 9, which is withdrawn, and row 0 is blank 2,
    // which is offered.
    select(tab.Grd, {2});
    tab.AUnAct->trigger();
    select(tab.Grd, {0});
    tab.AAct->trigger();
    tab.ASave->trigger();
    settle();
    // Only offered blanks are sent, in row order and with their names from the database, although
    // the web's own list came without names.
    EXPECT_EQ(m_web.blanks, Head + "<QXCloud2><SPR_COMPANY_BLANK id_blank=\"2\" name=\"Стеклопакеты\"/>"
                                   "<SPR_COMPANY_BLANK id_blank=\"5\" name=\"Окна\"/></QXCloud2>\n");
    tab.ARefresh->trigger();
    settle();
    EXPECT_EQ(column(tab, 0), (QStringList{"+", "+", "-"}));
}

TEST_F(PublishTabs, DepartmentsAreAddedChangedDeletedAndSentWhole)
{
    // The first department has a decimal comma and an escaped ampersand. The second has a depno
    // that is no number and no koeff_price or user_code, which must read as 0, 0 and an empty
    // string.
    m_web.deps = "<QXCloud2><SPR_COMPANY_DEPS id_dep=\"3\" user_name=\"79005556677\" depno=\"2\" name=\"Дилер &amp; Ко\" "
                 "koeff_price=\"1,25\" is_act=\"1\" user_code=\"D2\"/>"
                 "<SPR_COMPANY_DEPS user_name=\"79008889900\" depno=\"x\" name=\"Север\" is_act=\"0\"/></QXCloud2>";
    TCloudDocDepsTab &tab = *m_tabs.deps;
    tab.ADepRefreshExecute();
    settle();
    ASSERT_EQ(tab.Deps().size(), 2);
    EXPECT_EQ(tab.Deps().at(0), (TCloudDep{"79005556677", 2, "Дилер & Ко", 1.25, true, "D2"}));
    EXPECT_EQ(tab.Deps().at(1), (TCloudDep{"79008889900", 0, "Север", 0, false, ""}));

    // A new department starts active, number 1, coefficient 1; Cancel adds
    // nothing.
    QList<TCloudDep> shown;
    bool ok = false;
    // Stands in for the dialog: it keeps the department as it was offered, fills in new values and
    // returns ok, which the test switches to play Cancel or OK.
    tab.EditDep = [&](QWidget *, TCloudDep &dep) {
        shown << dep;
        dep.user_name = QStringLiteral("79001234567");
        dep.name = QStringLiteral("Юг");
        dep.depno = 4;
        return ok;
    };
    // The department is changed although the answer is false, so the tab must add it only on true
    // and not rely on it being untouched.
    tab.ADepAddExecute();
    EXPECT_EQ(tab.Deps().size(), 2);
    EXPECT_EQ(shown.at(0), (TCloudDep{"", 1, "", 1, true, ""}));
    ok = true;
    tab.ADepAddExecute();
    ASSERT_EQ(tab.Deps().size(), 3);
    EXPECT_EQ(tab.Deps().at(2), (TCloudDep{"79001234567", 4, "Юг", 1, true, ""}));

    // Changing edits the current one.
    tab.Grd->setCurrentIndex(tab.Grd->indexOfRecord(1));
    // Here ok is still true, so the edit is accepted. The copy in shown was taken before the edit,
    // which is why it has the old telephone while the list has the new name.
    tab.ADepModExecute();
    EXPECT_EQ(shown.last().user_name, u"79008889900");
    EXPECT_EQ(tab.Deps().at(1).name, u"Юг");

    // Deleting asks first.
    {
        MsgRecorder box;
        // The answers are used in order: the first delete meets No and leaves three departments,
        // the second meets Yes and leaves two.
        box.queueAnswer(MsgAnswer::No);
        box.queueAnswer(MsgAnswer::Yes);
        tab.ADepDelExecute();
        EXPECT_EQ(tab.Deps().size(), 3);
        tab.ADepDelExecute();
        ASSERT_EQ(box.texts(), (QStringList{"Удалить?", "Удалить?"}));
        EXPECT_EQ(box.shown().at(0).caption, u"Требуется подтверждение");
    }
    ASSERT_EQ(tab.Deps().size(), 2);

    tab.ADepSaveExecute();
    settle();
    // Row 1 was the one deleted: what is left beside D2 is the added department, active with
    // coefficient 1. The id_dep of 3 that came from the web is not kept; each row goes out with 0,
    // and the coefficient with a decimal point.
    EXPECT_EQ(m_web.deps,
              Head + "<QXCloud2><SPR_COMPANY_DEPS id_dep=\"0\" user_code=\"D2\" user_name=\"79005556677\" is_act=\"1\" "
                     "depno=\"2\" name=\"Дилер &amp; Ко\" koeff_price=\"1.25\"/>"
                     "<SPR_COMPANY_DEPS id_dep=\"0\" user_code=\"\" user_name=\"79001234567\" is_act=\"1\" depno=\"4\" "
                     "name=\"Юг\" koeff_price=\"1\"/></QXCloud2>\n");
    tab.ADepRefreshExecute();
    settle();
    EXPECT_EQ(tab.Deps().size(), 2);
}

TEST_F(PublishTabs, FailuresShowTheirCodeAndKeepWhatIsThere)
{
    m_web.consts = cp1251(QStringLiteral("4-16-4\r\n"));
    m_web.deps = "<QXCloud2><SPR_COMPANY_DEPS user_name=\"7900\" depno=\"1\" is_act=\"1\"/></QXCloud2>";
    // All three tabs load properly first, so there is something that a later failure could damage.
    m_tabs.zapoln->Refresh();
    settle();
    m_tabs.deps->ADepRefreshExecute();
    settle();
    m_tabs.blank->Refresh();
    settle();
    MsgRecorder box;

    // From here the web answers false, which the messages show as code 101. Calls that get no
    // usable answer, dropped or with broken XML, show 102.
    m_web.answer = 0;
    m_tabs.zapoln->Refresh();
    settle();
    m_tabs.zapoln->Save();
    settle();
    m_tabs.blank->Refresh();
    settle();
    m_tabs.deps->ADepSaveExecute();
    settle();
    // The handler is no longer what fails the calls: the server drops them, and the same tabs must
    // now report 102.
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    m_tabs.deps->ADepRefreshExecute();
    settle();
    m_tabs.blank->Save();
    settle();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    m_web.answer = 1;
    // The call itself succeeds here, with a true answer and a stream. Only parsing can find that
    // the closing tag is missing, and the rows must survive that as well.
    m_web.blanks = "<QXCloud2><SPR_COMPANY_BLANK id_blank=\"5\">"; // cut short
    m_tabs.blank->Refresh();
    settle();
    EXPECT_EQ(box.texts(), (QStringList{"Ошибка получения списка заполнений из облака [101]",
                                        "Ошибка отправки списка заполнений в облако [101]",
                                        "Ошибка получения списка бланков из облака [101]",
                                        "Ошибка отправки списка отделов в облако [101]",
                                        "Ошибка получения списка отделов из облака [102]",
                                        "Ошибка отправки списка бланков в облако [102]",
                                        "Ошибка получения списка бланков из облака [102]"}));
    // The texts differ by tab and direction, but each failure is shown as an error box under the
    // same caption.
    for (const MsgRequest &shown : box.shown()) {
        EXPECT_EQ(shown.caption, u"Ошибка");
        EXPECT_EQ(shown.icon, MsgIcon::Error);
    }
    EXPECT_EQ(column(*m_tabs.zapoln, 0), (QStringList{"-", "+", "-"})) << "a failed load keeps the rows";
    // One department and three blanks are what the first loads left, so neither the failed calls
    // nor the broken list has emptied a tab.
    EXPECT_EQ(m_tabs.deps->Deps().size(), 1);
    EXPECT_EQ(m_tabs.blank->Rows().size(), 3);
    // The actions must be usable again after a failure, or the user could not try a second time.
    for (QAction *a : {m_tabs.zapoln->ARefresh, m_tabs.zapoln->ASave, m_tabs.blank->ARefresh, m_tabs.deps->ADepSave,
                       m_tabs.deps->ADepRefresh})
        EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
}

// Pictures of the tabs and the dialog for a person to look at: in the folder
// ZB_SHOTS_DIR names, else in a temporary one.
TEST_F(PublishTabs, Screenshots)
{
    m_web.consts = cp1251(QStringLiteral("4-16-4\r\n"));
    m_web.blanks = "<QXCloud2><SPR_COMPANY_BLANK id_blank=\"5\"/></QXCloud2>";
    m_web.deps = "<QXCloud2><SPR_COMPANY_DEPS user_name=\"79005556677\" depno=\"2\" name=\"Дилер\" "
                 "koeff_price=\"1.25\" is_act=\"1\" user_code=\"D2\"/></QXCloud2>";
    m_tabs.zapoln->Refresh();
    settle();
    m_tabs.blank->Refresh();
    settle();
    m_tabs.deps->ADepRefreshExecute();
    settle();
    // The temporary folder is removed when the test ends, so the pictures last only if
    // ZB_SHOTS_DIR is set. The grabbing and saving are checked either way.
    QTemporaryDir temporary;
    const QDir folder(qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temporary.path());
    m_window.resize(760, 420);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    for (int i = 0; i < m_window.count(); ++i) {
        // A tab is brought to the front before the grab, since the picture shows only the current
        // page; the files are numbered from 0 in tab order.
        m_window.setCurrentIndex(i);
        EXPECT_TRUE(m_window.grab().save(folder.filePath(QStringLiteral("cloud_publish_%1.png").arg(i))));
    }
    TFrmECloudDocDep dialog(m_tabs.deps->Deps().at(0));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(folder.filePath(QStringLiteral("cloud_dep_dialog.png"))));
}

TEST(FrmECloudDocDep, ShowsTheDepartmentAndGivesBackWhatWasTyped)
{
    TFrmECloudDocDep dialog({"79005556677", 2, "Дилер", 1.25, true, "D2"});
    EXPECT_EQ(dialog.windowTitle(), u"Отдел / дилер");
    EXPECT_TRUE(dialog.EIsAct->isChecked());
    EXPECT_EQ(dialog.EDepno->value(), 2);
    EXPECT_EQ(dialog.EUserName->text(), u"79005556677");
    EXPECT_DOUBLE_EQ(dialog.EKoeffPrice->value(), 1.25);
    // The spaces around the telephone must be gone in the result, as it serves as the user's login
    // name.
    dialog.EUserName->setText(QStringLiteral(" 79001112233 "));
    dialog.EIsAct->setChecked(false);
    dialog.EDepno->setValue(-5); // below the range: the editor keeps it at 0
    dialog.EKoeffPrice->setValue(0.75);
    dialog.EName->setText(QStringLiteral("Север"));
    // The test never touches the user code, yet D2 has to come back: the dialog returns the whole
    // department and not just the fields that were edited.
    EXPECT_EQ(dialog.Dep(), (TCloudDep{"79001112233", 0, "Север", 0.75, false, "D2"}));
}

} // namespace
