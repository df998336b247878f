#include "core/DbBackup.h"
#include "core/Messages.h"
#include "core/forms/AdminDBBackup.h"
#include "orders/FrmMainBauart.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/NextModal.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The main window on a database of its own, which a restore may replace (no
// other attachment holds it).
class MainWindowRestore : public ConnectedDataModuleTest
{
protected:
    QTemporaryDir m_dir;
};

// "Программа будет закрыта": after a restore the program ends for real, with
// no exit question that could keep it running on a closed database.
TEST_F(MainWindowRestore, RestoreEndsTheProgramWithoutTheExitQuestion)
{
    const QString zip = m_dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(BackupConnectionParams(m_data), zip, QString());
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.ApplyUserRights();
    main.show();
    ASSERT_TRUE(main.ADBRestore->isEnabled());

    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes); // the current database is lost
    boxes.queueAnswer(MsgAnswer::No);  // to an exit question, were there one
    NextModal<TFrmAdminDBBackup> restore([&](TFrmAdminDBBackup &window) {
        window.EFileName->setText(zip);
        window.accept();
    });
    QTimer::singleShot(0, main.ADBRestore, &QAction::trigger);
    // A program that does not end is stopped at the deadline with status 1.
    QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::BackupAskLoseCurrent), msg(MsgId::BackupRestoredRestart)}));
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(m_data.Connected());
}

} // namespace
