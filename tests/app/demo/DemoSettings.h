#pragma once

// The program as main() wires it, on a database just created from the
// script whose first start loaded the demonstration archive the build makes.

#include "app/Program.h"
#include "core/MsgBox.h"
#include "core/forms/FirstStart.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/SprLookups.h"
#include "model/SprCache.h"
#include "model/StvInsert.h"
#include "orders/AccIzd.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "orders/AccJournal.h"
#include "platform/registry/Registry.h"
#include "tests/core/forms/LoginWithoutWindow.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/FixtureWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>


// Puts fittings `row` on `sash` with the parameters its variant offers, as
// OK in the fittings dialog does; false when the variant cannot be read.
inline bool ApplyFurnRow(const TQXIzd &izd, TQXKontur &sash, const TFurnRow &row)
{
    TQXRsh_Spr_Tip_Furn_Var var;
    if (!GetTipFurnVar(row.id_tip_furn, row.id_var, var))
        return false;
    QStringList params;
    for (const ParamRow &p : FurnParams(izd.sys, var, sash))
        params << p.name + u'=' + p.value;
    ApplyFurn(sash, row, params, 0);
    return true;
}

// The opening furthest right in the product's first frame.
inline TQXZapoln *RightmostZapoln(const TQXIzd &izd)
{
    TQXZapoln *right = nullptr;
    for (const auto &z : izd.konturs.front()->zapolns)
        if (!right || z->x_min > right->x_min)
            right = z.get();
    return right;
}

// The product the wizard's choice makes, divided by a vertical impost 650 mm
// from the left, with a sash in the right opening (the product's last
// contour), calculated; null with the reason when a step fails.
inline std::unique_ptr<TQXIzd> WindowWithRightSash(const TIzdWizardResult &choice, QString &why)
{
    std::unique_ptr<TQXIzd> izd = LoadIzdDocument(BuildNewIzdDocument(choice), fixturewindow::Engine(), why);
    if (!izd)
        return nullptr;
    izd->Recalc(false);
    if (!SplitZapolnByImpost(izd->konturs.front()->zapolns.front().get(), 0, 0, 650, -1, 650, 2000)) {
        why = QStringLiteral("no impost at 650");
        return nullptr;
    }
    izd->Recalc(false);
    TQXZapoln *right = RightmostZapoln(*izd);
    if (!right || !InsertStvInZapoln(right)) {
        why = QStringLiteral("no sash in the right opening");
        return nullptr;
    }
    izd->Recalc(false);
    return izd;
}

class DemoSettings : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The program's own attachment is the only one, as on a workstation.
        if (s_db->connection().isAttached())
            s_db->connection().detach();
        const QString demo =
            QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("app/demo/obmen.zip"));
        ASSERT_TRUE(QFile::exists(demo)) << "the build makes the demonstration archive";
        reg::Key::create(QStringLiteral("Install")).writeString(QStringLiteral("SettingsRepository"), demo);
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();

        m_program = std::make_unique<TProgram>();
        m_program->AttachDataModule(m_data);
        m_main = &m_program->MainWindow();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_program->MainHooks().Login), LoginOk);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main));
        ASSERT_EQ(scalar(QStringLiteral("select count(*) from spr_pr_sys")).toInt(), 0) << "an empty database";
        // Yes to loading, yes to the archive's report template.
        m_boxes.queueAnswer(MsgAnswer::Yes);
        m_boxes.queueAnswer(MsgAnswer::Yes);
        ASSERT_TRUE(AskLoadSystemSettings(m_data, m_program->MainHooks().FirstStart));
        ASSERT_EQ(m_boxes.texts().last(), QStringLiteral("Операция завершена"))
            << m_boxes.texts().join(QLatin1Char('|')).toStdString();
        m_boxes.clear();
    }
    void TearDown() override
    {
        m_program.reset();
        SprCache::makeCurrent(nullptr);
        MainWindowTest::TearDown();
        // The next test starts on an empty database again, as a first start
        // does, also when the tests run in one process.
        TearDownTestSuite();
    }
    void shot(QWidget &w, const char *name)
    {
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(QLatin1String(name))));
    }
    QString boxTexts() const { return m_boxes.texts().join(QLatin1Char('|')); }
    // OK in the product editor; an editor that stays open did not save, and
    // the boxes it showed say why.
    template<class Editor> void saveEditor(Editor &w)
    {
        w.AOkExecute();
        if (w.isVisible()) {
            ADD_FAILURE() << "the editor did not save: " << boxTexts().toStdString();
            static_cast<QDialog &>(w).done(QDialog::Rejected);
        }
    }
    // A new order through "Добавить" with its header's defaults; the
    // journal stands on it afterwards.
    void addOrder()
    {
        NextModal<TFrmEDocAccZag> header([&](TFrmEDocAccZag &editor) {
            editor.AOkExecute();
            if (editor.isVisible())
                static_cast<QDialog &>(editor).done(QDialog::Rejected);
        });
        ASSERT_TRUE(m_main->AAccAdd->isEnabled());
        m_main->AAccAdd->trigger();
        ASSERT_TRUE(m_main->Journal && m_main->Journal->CurrentIdDoc() > 0) << boxTexts().toStdString();
    }
    // The stored picture of the order's only line.
    QByteArray linePicture(int idDoc)
    {
        return scalar(QStringLiteral("select scheme from doc_acc_cnt where id_doc = :d"), {{"d", idDoc}}).toByteArray();
    }

    std::unique_ptr<TProgram> m_program;
    TFrmMainBauart *m_main = nullptr;
    MsgRecorder m_boxes;
    QTemporaryDir m_temp;
    QString m_shots;
};
