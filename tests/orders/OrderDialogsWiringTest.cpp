/*
 * Checks that the order dialogs are wired to the order tables and to the main window. One test
 * calls the report functions for order 501 and reads the stored rows back over a second
 * connection. The other attaches the data module to a main window and looks for its dialog hooks
 * and action captions.
 */
#include "orders/dialogs/OrderDialogs.h"

#include "orders/FrmMainBauart.h"
#include "orders/ReportOrderFuncs.h"
#include "tests/orders/OrderDlgFixture.h"
#include "orders/EventScripts.h"

#include <QAction>

namespace {

using OrderDialogsWiring = OrderDlgTest;

TEST_F(OrderDialogsWiring, TheReportFunctionsWriteSetsNetsAndFillingsWithTheOrderCode)
{
    line(40, 1, 0, 1);
    const TEventScriptHooks noWindow;
    TReportOrderFunctions functions(m_data, noWindow, nullptr);
    EXPECT_EQ(functions.AddAksNabor(501, 40, 2, 1, 1050, 0.2, 180, QString(), 2, 0), 0);
    // published() opens a connection of its own, so the row is found here once AddAksNabor has
    // committed it.
    EXPECT_EQ(published(QStringLiteral("select kol || ' ' || is_cad || ' ' || s_not from doc_acc_cnt_aks where id_str = 40"))
                  .toString(),
              QStringLiteral("240.0000000000000 F 0"));

    const int filling = functions.AddZapoln(501, 1, 0, 2, 800, 600, QStringLiteral("кухня"));
    // The result serves as the id_str of the next query, so the test stops here if no line was
    // made.
    ASSERT_GT(filling, 0);
    EXPECT_EQ(published(QStringLiteral("select typ_izd || ' ' || kol || ' ' || komment from doc_acc_cnt where id_str = %1")
                            .arg(filling))
                  .toString(),
              QStringLiteral("3 2 кухня"));
    const int net = functions.AddMosk(501, 1, 0, 1, 700, 1200, QString(), QStringLiteral("Заглушки=Белые"));
    ASSERT_GT(net, 0);
    EXPECT_EQ(published(QStringLiteral("select typ_izd || ' ' || params from doc_acc_cnt where id_str = %1").arg(net))
                  .toString(),
              QStringLiteral("2 Заглушки=Белые"));
}

TEST_F(OrderDialogsWiring, TheMainWindowOffersTheWizardTheLineDialogAndTheLineActions)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    EXPECT_TRUE(main.AccWindows.CreateIzd);
    EXPECT_TRUE(main.AccWindows.EditAccCnt);
    EXPECT_EQ(main.AIzdModSpec->text(), QStringLiteral("Специф."));
    EXPECT_EQ(main.ASaveAsTipBauart->text(), QStringLiteral("В типовые"));
}

} // namespace
