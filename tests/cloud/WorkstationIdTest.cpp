/*
 * Checks where a workstation's id comes from: a machine id put into GUID form, or else an id made
 * once and kept in the settings. Each test works on a temporary registry and compares what the
 * function returns with what the settings hold. The second makes the settings file read-only, asks
 * from a worker thread and follows the message to the GUI thread.
 */
#include "cloud/Cloud2Client.h"
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/registry/Registry.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An empty default makes an id that was not kept read as an empty string.
QString keptId()
{
    return RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Workstation"), QString());
}

bool isGuid(const QString &id)
{
    static const QRegularExpression guid(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));
    return guid.match(id).hasMatch();
}

// The id of a machine id, and without one the id made once and kept.
TEST(WorkstationId, IsTheMachinesOrOneMadeOnceAndKept)
{
    TempRegistry registry;
    MsgRecorder boxes;
    // The 32 digits are cut 8-4-4-4-12 and put in upper case.
    EXPECT_EQ(WorkstationIdFor("3d1219c7c4c5404aaa1f6d2a48adfda4"), QStringLiteral("{3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4}"));
    EXPECT_TRUE(keptId().isEmpty()) << "a machine id is kept nowhere";

    const QString made = WorkstationIdFor({});
    EXPECT_TRUE(isGuid(made)) << made.toStdString();
    EXPECT_EQ(keptId(), made);
    EXPECT_EQ(WorkstationIdFor({}), made);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// A settings file that does not take the id made: the user is told, once,
// in the message every settings writer uses, and the box comes up on the
// GUI thread though a worker asked; the id serves the run unchanged.
TEST(WorkstationId, OneTheSettingsDoNotTakeIsToldOnTheGuiThreadAndServesTheRun)
{
    TempRegistry registry;
    // Puts a value in the settings first, so that there is a file whose permissions can change
    // below.
    ASSERT_TRUE(RegWriteSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("User"), QStringLiteral("+7")));
    const QString file = reg::fileName();
    QList<QThread *> shownOn;
    QStringList shown;
    const MsgHandlerScope boxes([&](const MsgRequest &request) {
        shownOn.append(QThread::currentThread());
        shown.append(request.text);
        return MsgAnswer::Ok;
    });
    QString first, second;
    {
        // Root writes to a file whatever its mode, so read-only counts only under another user.
        OtherUser user({QFileInfo(file).path(), file});
        if (!user.ok())
            GTEST_SKIP() << "no switch to a user who is not root here";
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        std::unique_ptr<QThread> worker(QThread::create([&] {
            first = WorkstationIdFor({});
            second = WorkstationIdFor({});
        }));
        worker->start();
        // This wait runs no event loop, so a worker that waited for its box to be answered would
        // never finish in time.
        ASSERT_TRUE(worker->wait(QDeadlineTimer(30000)));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    EXPECT_TRUE(isGuid(first)) << first.toStdString();
    EXPECT_EQ(second, first) << "one id for the run";
    EXPECT_TRUE(keptId().isEmpty());
    // Runs the event loop, which lets the box come up on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Настройки не сохранены: не удалось записать файл настроек %1.")
                                     .arg(QDir::toNativeSeparators(file))});
    EXPECT_EQ(shownOn, QList<QThread *>{QThread::currentThread()});
    EXPECT_EQ(WorkstationIdFor({}), first);
    EXPECT_EQ(keptId(), first) << "kept once the file takes it";
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
