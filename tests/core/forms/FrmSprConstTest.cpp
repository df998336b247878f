/*
 * Drives the settings form and the about box against a test database and the registry, and checks
 * what they show, store and refuse. Constants land in the table spr_const, which constRow reads
 * back as one string, while this workstation's own choices land in the registry. Messages are
 * recorded and their answers queued, and modal windows are answered by a callback that has to be
 * set up before the call that opens them. Feedback goes through a hook, with a spacing object that
 * carries the clock and the time of the last success from one about box to the next.
 */
#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/forms/FrmAboutBauart.h"
#include "core/forms/FrmSprConst.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/RadioGroup.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class AdminFormsTest : public ConnectedDataModuleTest
{
protected:
    // Folds a row of spr_const into type, integer and string, so 25 stored under GRID_STEP reads
    // as F,25,null. A missing row gives none, which keeps "nothing stored" apart from a row that
    // holds nulls.
    QString constRow(const char *name)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select vid_value, i_value, s_value from spr_const where name = :n"));
        q.setParam(QStringLiteral("n"), QLatin1String(name));
        q.execute();
        if (!q.next())
            return QStringLiteral("none");
        return q.toString(0).trimmed() + QLatin1Char(',') + (q.isNull(1) ? QStringLiteral("null") : q.value(1).toString()) +
               QLatin1Char(',') + (q.isNull(2) ? QStringLiteral("null") : q.toString(2));
    }

    MsgRecorder m_boxes;
    // The settings the forms change, as they were before the test.
    const TSettingsScope m_settings;
};

TEST_F(AdminFormsTest, SettingsFormShowsItsDefaultsOnAnEmptyDatabase)
{
    TFrmSprConst form(m_data);
    form.show();
    EXPECT_EQ(form.TreeView1->topLevelItemCount(), 10);
    EXPECT_EQ(form.TreeView1->topLevelItem(7)->text(0), QStringLiteral("Администирование"));
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    form.TreeView1->setCurrentItem(form.TreeView1->topLevelItem(5));
    EXPECT_EQ(form.PageControl1->currentIndex(), 5);

    EXPECT_EQ(form.EGridStep->text(), QStringLiteral("50"));
    EXPECT_EQ(form.ERazmer_CAD->text(), QStringLiteral("5"));
    EXPECT_EQ(form.ERazmer_WMF->text(), QStringLiteral("5"));
    EXPECT_EQ(form.EShema_Width_Line->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Econst_divide_form_zapoln->text(), QStringLiteral("x"));
    EXPECT_TRUE(form.ChkAutoZoom->isChecked());
    EXPECT_FALSE(form.ChkCadSmooth->isChecked());
    EXPECT_EQ(form.PER_CalBeg->date(), QDate::currentDate());
    EXPECT_EQ(form.EAdminPeriodBackup->value(), 7);
    EXPECT_EQ(form.cxseImagePreviewMaxSize->value(), 200);
    EXPECT_EQ(form.ECloudRefreshTime->value(), 5);
    EXPECT_EQ(form.cmbBlankDefault->currentText(), QStringLiteral("<Не назначен>"));
    EXPECT_EQ(ColorToBgr(form.ccb_contentevent->color()), TFrmSprConst::kComboEvenRow);
}

TEST_F(AdminFormsTest, SettingsFormStoresOnOkAndNothingOnCancel)
{
    {
        TFrmSprConst form(m_data);
        form.show();
        form.EGridStep->setText(QStringLiteral("25"));
        form.cxseImagePreviewMaxSize->setValue(300);
        form.Chk3D->setChecked(true);
        form.reject();
    }
    // The cancelled form has to come first: once the accepted form below has run, the row exists
    // and could no longer show that Cancel wrote nothing.
    EXPECT_EQ(constRow("GRID_STEP"), QStringLiteral("none"));

    {
        TFrmSprConst form(m_data);
        form.show();
        // The spaces around this entry and around Поле below must be gone from what is stored: 25
        // as an integer, Поле as a string.
        form.EGridStep->setText(QStringLiteral(" 25 "));
        form.cxseImagePreviewMaxSize->setValue(300);
        form.Chk3D->setChecked(true);
        form.EAccUserStr1->setText(QStringLiteral("  Поле  "));
        form.CmbVidForm->setCurrentIndex(1);
        form.BitBtn42->click();
        form.accept();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(constRow("GRID_STEP"), QStringLiteral("F,25,null"));
    EXPECT_EQ(constRow("CAD_3D"), QStringLiteral("F,null,T"));
    EXPECT_EQ(constRow("ACC_USERSTR1"), QStringLiteral("F,null,Поле"));
    EXPECT_EQ(constRow("PREVIEW_SIZE").section(QLatin1Char(','), 1, 1), QStringLiteral("300"));
    // The look of the forms goes to the registry, not to the table. The last argument is what
    // comes back when nothing is stored.
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("form_vid"), 0), 1);
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("table_color_event"), 0),
              TFrmSprConst::kDefaultEvenRow);

    TFrmSprConst again(m_data);
    again.show();
    EXPECT_EQ(again.EGridStep->text(), QStringLiteral("25"));
    EXPECT_EQ(again.cxseImagePreviewMaxSize->value(), 300);
    EXPECT_EQ(again.CmbVidForm->currentIndex(), 1);
}

// Another workstation stores defaults while this one has the form open: OK
// stores what was changed here and keeps what was stored there.
TEST_F(AdminFormsTest, SettingsFormKeepsWhatAnotherWorkstationStoredMeanwhile)
{
    TFrmSprConst form(m_data);
    form.show();
    {
        // A connection of its own plays the other workstation. It has to commit after the form has
        // opened and before accept, or the save would meet no foreign change.
        fb::Connection other(m_db.params());
        fb::Transaction tr(other);
        for (const char *sql : {"execute procedure SP_CONST_SET('PRC_MONT', 'F', null, 15, 0, null)",
                                "execute procedure SP_CONST_SET('GRID_STEP', 'F', null, 40, 0, null)",
                                "execute procedure SP_CONST_SET('CAD_3D', 'F', 'T', null, 0, null)"})
            fb::Query(tr, QLatin1String(sql)).execute();
        SetSprConst(tr, QStringLiteral("ACC_DAYS_BETWEEN_GOTOV"), QLatin1Char('I'), QString(), 9, 0, QDateTime());
        tr.commit();
    }
    form.EDepNo->setText(QStringLiteral("3"));
    // GRID_STEP is the conflict: the form opened with no stored value, the other side wrote 40,
    // and the 25 from here must win.
    form.EGridStep->setText(QStringLiteral("25"));
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(constRow("DEPNO"), QStringLiteral("F,3,null")) << "changed here";
    EXPECT_EQ(constRow("GRID_STEP"), QStringLiteral("F,25,null")) << "changed on both: the later save";
    // This constant and the two after it were not touched in the form, so writing back what the
    // form had loaded would wipe out 15, T and 9.
    EXPECT_EQ(constRow("PRC_MONT"), QStringLiteral("F,15,null")) << "changed there only";
    EXPECT_EQ(constRow("CAD_3D"), QStringLiteral("F,null,T")) << "changed there only";
    EXPECT_EQ(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("ACC_DAYS_BETWEEN_GOTOV")), 9) << "changed there only";
}

// Whether this workstation serves the web front end is its own setting: off
// until the form turns it on, stored in the registry on OK only.
TEST_F(AdminFormsTest, SettingsFormSetsWhetherThisWorkstationServesTheWeb)
{
    // The fallback -1 keeps "never written" apart from a stored 0, which is what turning the
    // setting off leaves behind.
    const auto stored = [] { return GetRegConstInt(QLatin1String(kNetConveyorSetting), -1); };
    struct Step
    {
        const char *name;
        bool check;
        bool ok;
        int stored; // -1: never written
    };
    // The steps run in order on the same registry, each form opening on what the step before left.
    // The cancelled one ticks the box and still leaves -1; the last one leaves a 0 rather than
    // removing the value.
    const Step steps[] = {
        {"cancelled", true, false, -1},
        {"turned on", true, true, 1},
        {"kept on", true, true, 1},
        {"turned off", false, true, 0},
    };
    EXPECT_FALSE(ServesNetConveyor());
    bool shownChecked = false;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        TFrmSprConst form(m_data);
        form.show();
        ASSERT_TRUE(form.chkNetConveyor);
        EXPECT_EQ(form.chkNetConveyor->isChecked(), shownChecked) << "the form shows what is stored";
        form.chkNetConveyor->setChecked(step.check);
        if (step.ok)
            form.accept();
        else
            form.reject();
        EXPECT_EQ(stored(), step.stored);
        EXPECT_EQ(ServesNetConveyor(), step.stored == 1);
        shownChecked = step.stored == 1;
    }
}

TEST_F(AdminFormsTest, AWrongNumberStoresNothingAndKeepsTheFormOpen)
{
    TFrmSprConst form(m_data);
    form.show();
    form.EAccUserStr1->setText(QStringLiteral("changed"));
    form.ERazmer_CAD->setText(QStringLiteral("12a"));
    // 12a is no whole number, so accept returns with the form still open and one message naming
    // the field. The text in EAccUserStr1 is valid, yet it must not be stored either: the save is
    // all or nothing.
    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Относительный размер текста в CAD, %: '12a' не является целым числом")});
    EXPECT_EQ(constRow("ACC_USERSTR1"), QStringLiteral("none"));
}

TEST_F(AdminFormsTest, BackgroundColourFollowsTheChooserEvenOnCancel)
{
    TFrmSprConst form(m_data);
    form.show();
    form.cxColorComboBox1->setColor(QColor(255, 0, 51));
    // Channels are scaled by 255: 255 becomes 1.0 and 51 becomes 0.2. The setting has changed
    // already, before OK or Cancel is chosen.
    EXPECT_FLOAT_EQ(Settings().CAD_BACKGROUND.red, 1.0f);
    EXPECT_FLOAT_EQ(Settings().CAD_BACKGROUND.blue, 0.2f);
    form.reject();
    // After Cancel there is still no CAD key, so the new colour has not reached the registry.
    EXPECT_FALSE(reg::keyExists(QStringLiteral("CAD")));
}

TEST_F(AdminFormsTest, ResettingTheFormLayoutsRemovesTheDefaultsToo)
{
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("table_color_event"), 0x123456);
    TFrmSprConst form(m_data);
    form.show();
    EXPECT_EQ(ColorToBgr(form.ccb_contentevent->color()), 0x123456);
    // The answer is queued first because the click asks for it within the same call.
    m_boxes.queueAnswer(MsgAnswer::Yes);
    form.BitBtn2->click();
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms\\default")));
}

TEST_F(AdminFormsTest, AboutBoxNamesTheUsersAndHidesAnEmptySettingsVersion)
{
    // Version 0 counts as empty and hides the label.
    ChangeSettings([](TSettings &s) { s.NSTR_VER = 0; });
    const TAboutHooks noFeedback;
    TFeedbackSpacing spacing;
    TFrmAboutBauart about(m_data, noFeedback, spacing);
    about.show();
    EXPECT_TRUE(about.Version->text().startsWith(QStringLiteral("Версия программы: ")));
    EXPECT_TRUE(about.LFBMode->text().contains(QStringLiteral("Подключено 1 пользователей"))) << about.LFBMode->text().toStdString();
    EXPECT_TRUE(about.LFBMode->text().contains(QStringLiteral("(локальный)")));
    EXPECT_TRUE(about.LGuidDataBase->text().startsWith(QStringLiteral("Код базы данных ")));
    // The code of the database this data module attached to.
    ASSERT_FALSE(m_data.DatabaseGuid.isEmpty());
    EXPECT_EQ(about.LGuidDataBase->text(), QStringLiteral("Код базы данных ") + m_data.DatabaseGuid);
    EXPECT_FALSE(about.LNstrVer->isVisible());
    EXPECT_EQ(about.MemUsers->rowCount(), 1);
    EXPECT_TRUE(about.tsUsers->isEnabled());
    EXPECT_FALSE(about.btnFeedback->isVisible());

    ChangeSettings([](TSettings &s) {
        s.NSTR_VER = 12;
        s.NSTR_DATETIME = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    });
    TFrmAboutBauart again(m_data, noFeedback, spacing);
    again.show();
    EXPECT_TRUE(again.LNstrVer->text().startsWith(QStringLiteral("Версия настроек 12 от ")));
}

TEST_F(AdminFormsTest, FeedbackIsSentOnceAMinuteAndNeverEmpty)
{
    QStringList sent;
    QStringList databases;
    TAboutHooks hooks;
    // Stands in for the service and answers within the call. The text fail is reported as a
    // failure and not recorded; anything else counts as sent.
    hooks.Feedback = [&](const QString &, const QString &, const QString &database, const QString &text, QObject *,
                         const std::function<void(bool)> &done) {
        if (text != QLatin1String("fail")) {
            sent << text;
            databases << database;
        }
        done(text != QLatin1String("fail"));
    };
    QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    TFeedbackSpacing spacing;
    // The clock reads the variable by reference, so changing now moves time for each about box
    // that uses this spacing.
    spacing.Now = [&] { return now; };
    TFrmAboutBauart about(m_data, hooks, spacing);
    about.show();
    // Prepares the answer, then opens the feedback window through the button's handler. The order
    // matters: the window is modal, so code after the handler would come too late to type the
    // text.
    const auto send = [&](const QString &text) {
        NextModal<TFrmFeedback> answer([text](TFrmFeedback &w) {
            w.mmoFeedback->setPlainText(text);
            w.accept();
        });
        about.btnFeedbackClick();
    };

    // Blank text is dropped without a message and starts no wait, as the next send still reaches
    // the service.
    send(QStringLiteral("   "));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(m_boxes.texts().isEmpty());
    send(QStringLiteral("fail"));
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Нет соединения с интернетом.")});
    m_boxes.clear();
    // Sent at the same moment as the failed one, so a failure does not start the minute. The
    // service receives the text without the spaces at its ends.
    send(QStringLiteral(" хорошо "));
    EXPECT_EQ(sent, QStringList{QStringLiteral("хорошо")});
    m_boxes.clear();
    // 59 seconds after the success is too soon. No answer is prepared for the call below, since it
    // refuses before the feedback window opens.
    now = now.addSecs(59);
    about.btnFeedbackClick();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Пожалуйста, подождите немного. Очередь сообщений переполнена.")});
    // Another about box with the same spacing waits too; one of another
    // program's spacing does not.
    {
        m_boxes.clear();
        TFrmAboutBauart again(m_data, hooks, spacing);
        again.btnFeedbackClick();
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Пожалуйста, подождите немного. Очередь сообщений переполнена.")});
        // Shares the clock but not the time of the last success, so here the feedback window opens
        // and is cancelled.
        TFeedbackSpacing other;
        other.Now = spacing.Now;
        TFrmAboutBauart elsewhere(m_data, hooks, other);
        NextModal<TFrmFeedback> cancelled([](TFrmFeedback &w) { w.reject(); });
        m_boxes.clear();
        elsewhere.btnFeedbackClick();
        EXPECT_TRUE(m_boxes.texts().isEmpty());
    }
    // 59 and 1 make 60 seconds since the success, and sending is allowed again.
    now = now.addSecs(1);
    send(QStringLiteral("ещё"));
    EXPECT_EQ(sent.size(), 2);
    // Each names the database by the data module's code.
    ASSERT_FALSE(m_data.DatabaseGuid.isEmpty());
    EXPECT_EQ(databases, QStringList(2, m_data.DatabaseGuid));
}

TEST_F(AdminFormsTest, AFeedbackOnItsWayLeavesTheWindowAnsweringAndRefusesASecond)
{
    // The service answers when the test says so.
    std::function<void(bool)> answer;
    int calls = 0;
    TAboutHooks hooks;
    // Takes done by value, keeps it and returns without calling it, so the feedback stays on its
    // way until the test calls answer.
    hooks.Feedback = [&](const QString &, const QString &, const QString &, const QString &, QObject *,
                         std::function<void(bool)> done) {
        ++calls;
        answer = std::move(done);
    };
    TFeedbackSpacing spacing;
    TFrmAboutBauart about(m_data, hooks, spacing);
    about.show();
    {
        NextModal<TFrmFeedback> typed([](TFrmFeedback &w) {
            w.mmoFeedback->setPlainText(QStringLiteral("отзыв"));
            w.accept();
        });
        about.btnFeedbackClick();
    }
    ASSERT_TRUE(answer);
    EXPECT_TRUE(about.Sending());
    EXPECT_FALSE(about.btnFeedback->isEnabled());
    // The window's events go on while the answer is awaited.
    bool ticked = false;
    // A zero timer fires from the event loop, so ticked becomes true just when events are handled
    // while the feedback is pending.
    QTimer::singleShot(0, &about, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 20000));
    {
        NextModal<TFrmFeedback> typed([](TFrmFeedback &w) {
            w.mmoFeedback->setPlainText(QStringLiteral("ещё"));
            w.accept();
        });
        // Called directly, past the disabled button, to show that the handler refuses on its own
        // while a feedback is pending.
        about.btnFeedbackClick();
    }
    EXPECT_EQ(calls, 1) << "a second feedback waits for the first";
    EXPECT_TRUE(m_boxes.texts().isEmpty());
    EXPECT_FALSE(spacing.LastSent.isValid());

    // Empties answer before calling it, so the callback runs once and what it captured is released
    // after the call. This success, not the sending, sets LastSent.
    std::exchange(answer, nullptr)(true);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Благодарим Вас за сотрудничество.\nВаш отзыв очень важен для нас.")});
    EXPECT_TRUE(about.btnFeedback->isEnabled());
    EXPECT_FALSE(about.Sending());
    EXPECT_TRUE(spacing.LastSent.isValid());
}

} // namespace
