/*
 * Drives the cloud company window and its dialogs through their real widgets and actions, with a
 * loopback server playing the cloud service. In the fixture's tests Load() logs in and fills the
 * window's tables, edits change those tables, and accept() sends the company back, where the
 * fixture catches the request. Load and save run asynchronously, so a test waits until Busy() is
 * false before it looks at the outcome. Modal dialogs never block: ExecDialog is replaced by a
 * function that fills the dialog in and returns its result. The last test needs no server and
 * checks the base dialog alone.
 */
#include "cloud/forms/FrmCloud2Deps.h"
#include "cloud/Cloud2Scheme.h"
#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/CloudPhoneEdit.h"
#include "cloud/forms/FrmCloud2DepsCondition.h"
#include "cloud/forms/FrmCloud2DepsDB.h"
#include "cloud/forms/FrmECloud2DepsDB.h"
#include "core/MsgBox.h"
#include "platform/grid/GridView.h"
#include "tests/cloud/CloudAccountFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Serves one company with two bases and three rules, and keeps the request of the last save. The
// rules are chosen to differ in origin: 21 belongs to base 8, 22 to base 9, and 23 was made by
// hand and belongs to none, so a test can tell which of them an edit of a base may touch.
class FrmCloud2Deps : public CloudAccount
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the stored login and the answers below build on what
        // it sets up.
        CloudAccount::SetUp();
        storeLogin(QStringLiteral("+7(912)345-6789"), QStringLiteral("секрет"));
        m_company.id_company = 3;
        m_company.code_name = QStringLiteral("SEVER");
        m_company.user_name = QStringLiteral("+7(912)345-6789");
        m_company.name = QStringLiteral("Окна Севера");
        m_company.pass = QStringLiteral("секрет");
        m_company.REG_DATETIME = QDateTime(QDate(2025, 4, 5), QTime(6, 7, 8), Qt::UTC);
        m_company.Adres = QStringLiteral("Архангельск");
        // The day-0 date of the service stands for none.
        m_company.CompanyDB = {{8, 4, QStringLiteral("{DB-HERE}"), QStringLiteral("Цех"), QStringLiteral("{W1}"),
                                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                QDateTime(QDate(2025, 4, 5), QTime(6, 7, 8), Qt::UTC), QString()},
                               {9, 0, QStringLiteral("{DB-OTHER}"), QStringLiteral("Склад"), QStringLiteral("{W2}"),
                                QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), {}, QString()}};
        const QString any;
        m_company.CompanyCondition = {
            {21, 0, -1, 8, 0, 0, 0, true, true, any, QStringLiteral("+7(900)000-0001"), 0,
             QStringLiteral("Исходящие настройки"), 8},
            {22, 0, 1, 9, 0, 0, 9, true, true, any, any, 1, QStringLiteral("Входящие настройки"), 9},
            {23, 5, 2, 0, 0, 0, 0, true, false, any, any, 0, QStringLiteral("вручную"), 0}};
        // Loading takes two steps: TryLogin must answer code 0 before the window asks Login for
        // the company.
        answer(QStringLiteral("QXCloud2_TryLogin"), code(0));
        answer(QStringLiteral("QXCloud2_Login"), soapOf(m_company));
        answer(QStringLiteral("QXCloud2_UpdateCompany"), [this](const SoapValue &request) -> CloudTestServer::Reply {
            // What the service reads of the request: the company as the client
            // reads it back.
            m_saved = request;
            // Read when the request arrives, not when the answer is set up, so a test can change
            // m_saveCode between two saves.
            return code(m_saveCode);
        });
    }

    // The company of the last save, as the service read it.
    TQXCloud2_Company saved()
    {
        // Plays the saved company back as the answer to Login, so that the client's own reading
        // decodes it. This replaces the Login answer and clears the recorded calls: check
        // operations() before calling saved(). A company that can't be read comes out as an empty
        // one.
        const SoapValue company = m_saved.child(QStringLiteral("company"));
        answer(QStringLiteral("QXCloud2_Login"), company);
        server->calls.clear();
        return QXCloud2_Login({}, {}).value_or(TQXCloud2_Company{});
    }

    // What the service holds at the start; tests compare against it to show that something stayed
    // unchanged.
    TQXCloud2_Company m_company;
    // The whole UpdateCompany request, login included, not just the company in it.
    SoapValue m_saved;
    // The service's verdict on a save: 0 accepts it, and the refusal test uses 6.
    int m_saveCode = 0;
};

TEST_F(FrmCloud2Deps, LoadsTheCompanyOfTheStoredLogin)
{
    TFrmCloud2Deps window;
    window.show();
    EXPECT_EQ(window.PageControl->currentIndex(), TFrmCloud2Deps::PageCompany);
    // The rules page starts hidden, yet its table is still filled by the load, as checked below.
    EXPECT_FALSE(window.PageControl->isTabVisible(TFrmCloud2Deps::PageConditions));
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    ASSERT_TRUE(window.Company().has_value());
    ASSERT_EQ(operations(), (QStringList{"QXCloud2_TryLogin", "QXCloud2_Login"}));
    EXPECT_EQ(sent(0, "user_name"), u"+7(912)345-6789");
    EXPECT_EQ(sent(0, "pass"), u"секрет");

    EXPECT_EQ(window.Ename->text(), u"Окна Севера");
    EXPECT_EQ(window.Ecode_name->text(), u"SEVER");
    // The expected text comes from the date as the window holds it, so the check doesn't depend on
    // how the UTC value from SetUp is converted on reading.
    EXPECT_EQ(window.EREG_DATETIME->text(), window.Company()->REG_DATETIME.toString(u"dd.MM.yyyy hh:mm:ss"));
    EXPECT_EQ(window.EAdres->text(), u"Архангельск");
    ASSERT_EQ(window.TableCompanyDataBases.size(), 2);
    const TCompanyDataBase &here = window.TableCompanyDataBases[0];
    EXPECT_TRUE(here.IsCurrent);
    EXPECT_EQ(here.GuidWord, u"{W1}");
    EXPECT_EQ(here.NstrVer, 4);
    EXPECT_TRUE(here.NstrDateTime.isValid());
    EXPECT_FALSE(window.TableCompanyDataBases[1].IsCurrent);
    // Base 9 was served with 30.12.1899, which has to turn into an invalid date here instead of
    // being shown as a real day.
    EXPECT_FALSE(window.TableCompanyDataBases[1].NstrDateTime.isValid());
    EXPECT_EQ(window.TableCompanyConditions, m_company.CompanyCondition);
    EXPECT_EQ(window.GrdDB->gridModel()->rowCount(), 2);
    shot(window, "cloud_company");
    window.PageControl->setCurrentIndex(TFrmCloud2Deps::PageDataBases);
    shot(window, "cloud_company_bases");
    // The choices open with an empty entry of id 0, for a rule tied to no base, followed by the
    // bases with their ids.
    EXPECT_EQ(window.BaseChoices(),
              (ComboItems{{QString(), 0}, {QStringLiteral("Цех"), 8}, {QStringLiteral("Склад"), 9}}));
}

TEST_F(FrmCloud2Deps, AFailedLoadSaysWhyAndSavesNothing)
{
    const struct
    {
        SoapValue tryLogin;
        CloudTestServer::Misbehaviour misbehaviour;
        QString message;
    } cases[] = {
        {code(2), CloudTestServer::Misbehaviour::None, QStringLiteral("Не правильный пароль или имя пользователя")},
        {code(0), CloudTestServer::Misbehaviour::None, QStringLiteral("Ошибка обмена с облаком")},
        {code(0), CloudTestServer::Misbehaviour::Drop, QStringLiteral("Не удалось связаться с облачным сервисом")},
        {code(0), CloudTestServer::Misbehaviour::Silent,
         QStringLiteral("Не удалось связаться с облачным сервисом (Истекло время "
                        "ожидания ответа)")},
    };
    // Login gives no company, so the second case gets past TryLogin and fails one step later. The
    // first case never gets that far, as code 2 already ends the load.
    answer(QStringLiteral("QXCloud2_Login"), none());
    for (const auto &c : cases) {
        answer(QStringLiteral("QXCloud2_TryLogin"), c.tryLogin);
        server->setMisbehaviour(c.misbehaviour);
        // Only the silent server is waited out; a busy machine must not turn
        // the others' answers into time-outs.
        endpoint(c.misbehaviour == CloudTestServer::Misbehaviour::Silent ? 1 : 20);
        MsgRecorder messages;
        TFrmCloud2Deps window;
        window.show();
        window.Load();
        ASSERT_TRUE(settled([&] { return !window.Busy(); }));
        ASSERT_EQ(messages.texts().size(), 1);
        // Compared by its start, because a dropped connection adds network details after the fixed
        // text.
        EXPECT_TRUE(messages.texts()[0].startsWith(c.message)) << qPrintable(messages.texts()[0]);
        EXPECT_FALSE(window.Company().has_value());
        EXPECT_TRUE(window.PageControl->isEnabled());
        // Forgets the calls of the load, so that the check below sees just what accept() sends.
        // With no company loaded it must close the window as accepted and send nothing, or an
        // empty company could overwrite the stored one.
        server->calls.clear();
        window.accept();
        ASSERT_TRUE(settled([&] { return !window.Busy(); }));
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_TRUE(server->calls.isEmpty());
    }
}

TEST_F(FrmCloud2Deps, AnEditedSchemeReplacesTheRulesOfItsBaseAndIsSaved)
{
    TFrmCloud2Deps window;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    // The user makes the current base a supplier with two active users: one
    // gets the settings, one sends packages.
    window.ExecDialog = [](QDialog &dialog) {
        // The cast is to a reference, so a dialog of another type throws instead of giving a null
        // pointer.
        auto &db = dynamic_cast<TFrmCloud2DepsDB &>(dialog);
        EXPECT_EQ(db.EGuid->text(), u"{DB-HERE}");
        db.EName->setText(QStringLiteral("Цех 2"));
        // The page left open decides the kind of scheme: page 1 comes back as vid 1 below.
        db.PageControl->setCurrentIndex(1);
        // The base dialog opens the user dialog through its own ExecDialog, so this must be set
        // before AAdd is triggered.
        db.ExecDialog = [](QDialog &user) {
            auto &e = dynamic_cast<TFrmECloud2DepsDB &>(user);
            // Kept between the two calls to tell the users apart: 0 is the one who gets settings,
            // 1 the one who sends packages from department 4.
            static int n = 0;
            e.EUserName->setPhone(n == 0 ? QStringLiteral("+7(900)000-0002") : QStringLiteral("+7(900)000-0003"));
            e.ChkNstr->setChecked(n == 0);
            e.ChkPack->setChecked(n == 1);
            e.EKoeff->setValue(0.9);
            e.EDepnoOld->setValue(n == 1 ? 4 : 0);
            ++n;
            return int(QDialog::Accepted);
        };
        db.AAdd->trigger();
        db.AAdd->trigger();
        db.show();
        shot(db, "cloud_base");
        return int(QDialog::Accepted);
    };
    window.ADBMod->trigger();

    const TCompanyDataBase &base = window.TableCompanyDataBases[0];
    EXPECT_EQ(base.Name, u"Цех 2");
    const TCloud2Scheme scheme = ReadCloud2Scheme(base.scheme_xml);
    EXPECT_EQ(scheme.vid, 1);
    ASSERT_EQ(scheme.users.size(), 2);
    const QList<TQXCloud2_Condition> &rules = window.TableCompanyConditions;
    // Three rules were loaded; rule 21 goes with the old scheme of base 8 and the two users bring
    // one rule each: 3 - 1 + 2 = 4. Rules 22 and 23 keep their order and the new ones follow them.
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0].id_cond, 22);
    EXPECT_EQ(rules[1].id_cond, 23);
    // The settings user becomes a rule of vid 1, the packages user one of vid 2.
    EXPECT_EQ(rules[2].vid, 1);
    EXPECT_EQ(rules[2].filter_company, u"+7(900)000-0002");
    EXPECT_DOUBLE_EQ(rules[2].mod_koeff, 0.9);
    EXPECT_EQ(rules[3].vid, 2);
    EXPECT_EQ(rules[3].filter_company, u"+7(900)000-0003");
    EXPECT_EQ(rules[3].filter_depno, 4);
    for (const TQXCloud2_Condition &rule : rules.mid(2)) {
        // A generated rule has no id of its own yet, which 0 stands for.
        EXPECT_EQ(rule.id_cond, 0);
        EXPECT_EQ(rule.id_db, 8);
        EXPECT_EQ(rule.filter_id_db, 8);
        EXPECT_EQ(rule.mod_id_db, 8);
        EXPECT_TRUE(rule.is_act && rule.mod_accept);
    }

    window.EAdres->setText(QStringLiteral("Северодвинск"));
    window.accept();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Must precede saved(), which clears the recorded calls.
    ASSERT_EQ(operations().last(), u"QXCloud2_UpdateCompany");
    EXPECT_EQ(m_saved.child(QStringLiteral("user_name")).text, u"+7(912)345-6789");
    EXPECT_EQ(m_saved.child(QStringLiteral("pass")).text, u"секрет");
    const TQXCloud2_Company sent = saved();
    EXPECT_EQ(sent.Adres, u"Северодвинск");
    EXPECT_EQ(sent.CompanyDB[0].name, u"Цех 2");
    EXPECT_EQ(sent.CompanyDB[0].scheme_xml, base.scheme_xml);
    // The base nobody edited has to go back as it was served.
    EXPECT_EQ(sent.CompanyDB[1], m_company.CompanyDB[1]);
    EXPECT_EQ(sent.CompanyCondition, rules);
}

TEST_F(FrmCloud2Deps, ACancelledSchemeChangesNothing)
{
    TFrmCloud2Deps window;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    window.ExecDialog = [](QDialog &dialog) {
        // The name is really typed in, so the test would notice if the window took over the fields
        // of a rejected dialog.
        dynamic_cast<TFrmCloud2DepsDB &>(dialog).EName->setText(QStringLiteral("другое"));
        return int(QDialog::Rejected);
    };
    window.ADBMod->trigger();
    EXPECT_EQ(window.TableCompanyDataBases[0].Name, u"Цех");
    EXPECT_EQ(window.TableCompanyConditions, m_company.CompanyCondition);
}

TEST_F(FrmCloud2Deps, ADeletedBaseIsSentForDeletion)
{
    TFrmCloud2Deps window;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    // Moves off the current base, so that the deletion hits {DB-OTHER} in the second row.
    CloudGridGoTo(window.GrdDB, 1);
    {
        MsgRecorder answers;
        // An answer is queued before each trigger, as the question is asked during it. No must
        // leave both bases in place.
        answers.queueAnswer(MsgAnswer::No);
        window.actADeleteDB->trigger();
        EXPECT_EQ(window.TableCompanyDataBases.size(), 2);
        answers.queueAnswer(MsgAnswer::Yes);
        window.actADeleteDB->trigger();
        EXPECT_EQ(answers.texts(), (QStringList{"Удалить?", "Удалить?"}));
    }
    ASSERT_EQ(window.TableCompanyDataBases.size(), 1);
    EXPECT_EQ(window.TableCompanyDataBases[0].GuidDataBase, u"{DB-HERE}");
    window.accept();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    const TQXCloud2_Company sent = saved();
    // The base has left the window's table but not the request: it is sent with its id 9 replaced
    // by -1, and the guid tells which base is meant.
    ASSERT_EQ(sent.CompanyDB.size(), 2);
    EXPECT_EQ(sent.CompanyDB[0].id_db, 8);
    EXPECT_EQ(sent.CompanyDB[1].guid_db, u"{DB-OTHER}");
    EXPECT_EQ(sent.CompanyDB[1].id_db, -1);
}

TEST_F(FrmCloud2Deps, ARefusedSaveKeepsTheWindowOpen)
{
    m_saveCode = 6;
    TFrmCloud2Deps window;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    // Created after the load, so it records the messages of the saves alone.
    MsgRecorder messages;
    window.accept();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{"Ошибка сохранение данных компании"});

    messages.clear();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Garbage);
    window.accept();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(messages.texts().size(), 1);
    // When the exchange itself fails, the reason follows on a second line; a refusal by code shows
    // the first line only.
    EXPECT_TRUE(messages.texts()[0].startsWith(u"Ошибка сохранение данных компании\nОшибка сервера"));

    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    m_saveCode = 0;
    // The same window saves again without a reload, so failed attempts must leave its data ready
    // to send.
    window.accept();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(FrmCloud2Deps, RulesAreAddedEditedAndDeletedByHand)
{
    TFrmCloud2Deps window;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    window.PageControl->setCurrentIndex(TFrmCloud2Deps::PageConditions);
    window.ExecDialog = [](QDialog &dialog) {
        auto &rule = dynamic_cast<TFrmCloud2DepsCondition &>(dialog);
        // A new rule: the next place, incoming settings, allowed, any base.
        EXPECT_EQ(rule.EIdx->value(), 6);
        EXPECT_EQ(rule.CmbVid->currentText(), u"Входящий. Настройки");
        EXPECT_EQ(rule.CmbAccept->currentText(), u"Разрешен");
        EXPECT_EQ(rule.CmbFilterDB->currentText(), QString());
        // The empty choice and the two bases.
        EXPECT_EQ(rule.CmbModDB->count(), 3);
        rule.EFilterCompany->setPhone(QStringLiteral("+7(900)000-0005"));
        // Picked by the base's id, not by its position in the list.
        rule.CmbModDB->setCurrentIndex(rule.CmbModDB->findData(9));
        rule.EModKoeff->setValue(1.2);
        rule.EName->setText(QStringLiteral("новое"));
        rule.show();
        shot(rule, "cloud_rule");
        return int(QDialog::Accepted);
    };
    window.ADepAdd->trigger();
    ASSERT_EQ(window.TableCompanyConditions.size(), 4);
    TQXCloud2_Condition added = window.TableCompanyConditions.last();
    // Place 6 follows the highest place loaded, 5 of rule 23. The 9 is the base chosen in
    // CmbModDB, and both ids are 0 because the rule was neither stored nor made from a base's
    // scheme.
    EXPECT_EQ(added, (TQXCloud2_Condition{0, 6, 1, 0, 0, 0, 9, true, true, QStringLiteral("+7(900)000-0005"), QString(),
                                          1.2, QStringLiteral("новое"), 0}));

    // "Любой" clears the sender: the rule takes anybody's requests.
    window.ExecDialog = [](QDialog &dialog) {
        auto &rule = dynamic_cast<TFrmCloud2DepsCondition &>(dialog);
        EXPECT_EQ(rule.EFilterCompany->phone(), u"+7(900)000-0005");
        rule.findChild<QPushButton *>(QStringLiteral("BtnFilterCompanyAny"))->click();
        rule.ChkAct->setChecked(false);
        return int(QDialog::Accepted);
    };
    // No row is selected in between: the rule just added has to be the current one, for this edit
    // and for the deletion below.
    window.ADepMod->trigger();
    added.filter_company.clear();
    added.is_act = false;
    EXPECT_EQ(window.TableCompanyConditions.last(), added);

    MsgRecorder answers;
    answers.queueAnswer(MsgAnswer::Yes);
    window.ADepDel->trigger();
    EXPECT_EQ(window.TableCompanyConditions, m_company.CompanyCondition);
}

} // namespace

namespace {

TEST_F(FrmCloud2Deps, ClosingDuringTheLoadShowsNothing)
{
    TFrmCloud2Deps window;
    answer(QStringLiteral("QXCloud2_TryLogin"), [&window](const SoapValue &) -> CloudTestServer::Reply {
        EXPECT_FALSE(window.PageControl->isEnabled());
        // Closes the window while TryLogin is still being answered. The answer is a success, so it
        // is the closing alone that must keep Login from being sent.
        window.reject();
        return code(0);
    });
    MsgRecorder messages;
    window.show();
    window.Load();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(window.Company().has_value());
    EXPECT_EQ(operations(), QStringList{"QXCloud2_TryLogin"});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST(FrmCloud2DepsDB, GivesBackTheSchemeItWasGivenWithTheUsersInTheGridsOrder)
{
    TCloud2Scheme scheme;
    scheme.vid = 0;
    scheme.diler_nstr = QStringLiteral("+7(900)000-0001");
    // An unfilled phone mask, which must survive the trip through the XML just as a full number
    // does.
    scheme.diler_pack = QStringLiteral("+7(   )   -    ");
    scheme.default_koeff = 1.25;
    scheme.users = {{true, QStringLiteral("+7(900)000-0003"), true, 1.1, false, 0, 0},
                    {false, QStringLiteral("+7(900)000-0002"), false, 0.9, true, 4, 5}};
    TFrmCloud2DepsDB dialog(QStringLiteral("{DB}"), QStringLiteral("Цех"), WriteCloud2Scheme(scheme));
    EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
    EXPECT_EQ(dialog.Scheme(), scheme);
    EXPECT_EQ(dialog.Name(), u"Цех");

    // Sorting by phone puts ...0002 before ...0003, so the second user comes first. Scheme() must
    // follow the order shown in the grid, not the order the users were loaded in.
    dialog.GrdUsers->setSorting({{dialog.GrdUsers->columnByName(QStringLiteral("ColUser")), Qt::AscendingOrder}});
    EXPECT_EQ(dialog.Scheme().users, (QList<TCloud2SchemeUser>{scheme.users[1], scheme.users[0]}));

    // A new user: active, coefficient 1, settings and packages, any department.
    dialog.ExecDialog = [](QDialog &user) {
        EXPECT_EQ(dynamic_cast<TFrmECloud2DepsDB &>(user).User(), TCloud2SchemeUser{});
        return int(QDialog::Rejected);
    };
    dialog.AAdd->trigger();
    // The rejected dialog must not leave its new user behind in the list.
    EXPECT_EQ(dialog.Users.size(), 2);
    // Pins the defaults themselves, since the check inside the dialog only compares one default
    // user with another.
    EXPECT_EQ(TCloud2SchemeUser{}, (TCloud2SchemeUser{true, QStringLiteral("+7(   )   -    "), true, 1, true, 0, 0}));
}

} // namespace
