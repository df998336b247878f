/*
 * Checks the dialogs from the side of the real editor window: that its actions and a double click
 * open the right ones, and that two of them can be shown and saved as pictures. ShowWindow loads
 * the fixture's product into a window with a controller of its own, so selection, ExecScope and
 * undo checks go through window->ctl and not the fixture's ctl.
 */
#include "DialogFixture.h"

#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "editor/dialogs/FrmPropIzd.h"
#include "editor/dialogs/FrmReplaseArt2.h"
#include "editor/dialogs/FrmSelectSys.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

using namespace dlgtest;

namespace {

class IzdDialogsWindowTest : public DialogTest
{
protected:
    std::unique_ptr<TFrmEDocAccCnt> ShowWindow()
    {
        auto window = std::make_unique<TFrmEDocAccCnt>(ctl.engine);
        window->SetDocument(Doc());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Waits up to 5 seconds for the product, but also ends when the window closes itself.
        // Callers must therefore still check Izd() before using it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Izd() != nullptr || !window->isVisible(); }, 5000));
        return window;
    }

    // Shows the dialog on screen and keeps its picture beside the test program.
    static void Screenshot(QDialog &dialog, const QString &file)
    {
        dialog.show();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QPixmap picture = dialog.grab();
        ASSERT_FALSE(picture.isNull());
        // The name is relative, so the picture lands in the current working directory.
        ASSERT_TRUE(picture.save(file));
        dialog.hide();
    }
};

TEST_F(IzdDialogsWindowTest, TheEditorsActionsOpenTheDialogs)
{
    auto window = ShowWindow();
    ASSERT_TRUE(window->Izd());
    // Looks actions up by object name and gives null for an unknown one, hence the check of all
    // four names before any is used.
    const auto action = [&](const char *name) { return window->findChild<QAction *>(QLatin1String(name)); };
    for (const char *name : {"ASys", "APropFurn", "ASpecIzd", "AReplaceArtAction"})
        ASSERT_NE(action(name), nullptr) << name;
    EXPECT_EQ(action("ASys")->text(), QStringLiteral("Система"));
    EXPECT_TRUE(window->ToolBar1->actions().contains(action("ASys")));
    const QList<QAction *> popup = window->PM->actions();
    // The replace action must stand directly ahead of ASplitLevel in the popup menu.
    EXPECT_EQ(popup.indexOf(action("AReplaceArtAction")) + 1, popup.indexOf(action("ASplitLevel")));

    QStringList opened;
    // Notes the class of each dialog and cancels it, so nothing waits for a user and the product
    // stays as loaded.
    ExecScope run(window->ctl, [&opened](QDialog &d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        return End(d, QDialog::Rejected);
    });
    // Only a sash contour has a parent; its first filling is selected to give the fittings action
    // something to work on.
    for (const auto &k : window->Izd()->konturs)
        if (k->parent_kontur)
            k->zapolns.front()->selected = true;
    // The flag set by hand reaches the actions through these three calls; the enabled state is
    // read only after ApplyStates.
    window->ctl.UpdateSelection();
    window->ctl.RefreshAfterSelect();
    window->ApplyStates();
    ASSERT_TRUE(action("APropFurn")->isEnabled());
    action("APropFurn")->trigger();
    QTest::mouseDClick(window->Label4, Qt::LeftButton);
    action("AReplaceArtAction")->trigger();
    // The order matters too: fittings action, double click on Label4, then the replace action.
    EXPECT_EQ(opened, (QStringList{"TFrmGetRshUser", "TFrmPropIzd", "TFrmReplaseArt2"}));
    // Three cancelled dialogs leave no undo step behind.
    EXPECT_EQ(window->ctl.undo.Count(), 1);
    window->reject();
}

TEST_F(IzdDialogsWindowTest, ScreenshotsOfTheSystemAndFittingsDialogs)
{
    TFrmSelectSys system(Tr(), Izd(), Izd().sys.id_sys);
    Screenshot(system, QStringLiteral("dialog_select_sys.png"));

    TFrmGetRshUser fittings(Izd().sys, *w.sash);
    fittings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fittings));
    // valueList() is used only once the list of row 0 has opened; its popup is closed again before
    // the picture is taken.
    ASSERT_TRUE(fittings.GrdParams->openValueList(0));
    fittings.GrdParams->valueList()->hidePopup();
    Screenshot(fittings, QStringLiteral("dialog_get_rsh_user.png"));
}

} // namespace
