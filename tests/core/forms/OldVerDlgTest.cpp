/*
 * Checks the dialog that appears when a database's structure version differs from the program's,
 * driving it by direct calls without an event loop. Each test fills a TOldVerInfo, builds the
 * dialog from it and calls FormShow before looking at message or buttons. The second test also
 * replaces the user's replies with queued ones.
 */
#include "core/MsgBox.h"
#include "core/forms/OldVerDlg.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(OldVerDlgTest, ButtonsFitTheVersions)
{
    struct Case
    {
        qint64 basa;
        bool distr;
        bool canUpdate;
        bool btn2;
        bool btn3;
        const char *message;
    };
    const Case cases[] = {
        {4000000, true, true, false, true, "Версия структуры базы данных [4.0.0.0] ниже версии программы [4.0.0.1]"},
        {4000000, false, false, false, false, "Версия структуры базы данных [4.0.0.0] ниже версии программы [4.0.0.1]"},
        {4010000, true, true, true, false, "Версия структуры базы данных [4.1.0.0] выше версии программы [4.0.0.1]"},
        {4010000, false, true, false, false, "Версия структуры базы данных [4.1.0.0] выше версии программы [4.0.0.1]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        TOldVerInfo info;
        info.databaseName = QStringLiteral("srv:/data/furns.fdb");
        info.basaVersion = c.basa;
        info.expectedVersion = 4000001;
        info.distrStored = c.distr;
        info.canUpdate = c.canUpdate;
        TFrmOldVerDlg dialog(info);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Обратите внимание"));
        // btn0 is enabled by FormShow, not by the constructor, so this must be checked first.
        EXPECT_FALSE(dialog.btn0->isEnabled());
        dialog.FormShow();
        EXPECT_EQ(dialog.lblMessage->text(), QStringLiteral("srv:/data/furns.fdb\n") + QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog.btn0->isEnabled());
        EXPECT_TRUE(dialog.btn1->isEnabled());
        EXPECT_EQ(dialog.btn2->isEnabled(), c.btn2);
        EXPECT_EQ(dialog.btn3->isEnabled(), c.btn3);
        // btn3 stays the default button even in the rows where it is disabled.
        EXPECT_TRUE(dialog.btn3->isDefault());
    }
}

TEST(OldVerDlgTest, ChoiceIsTakenOnlyAfterConfirmation)
{
    TOldVerInfo info;
    info.basaVersion = 4000000;
    info.expectedVersion = 4000001;
    info.canUpdate = true;
    TFrmOldVerDlg dialog(info);
    dialog.FormShow();
    MsgRecorder boxes;
    // Replies are used in queue order: No meets the first click, Yes the second.
    boxes.queueAnswer(MsgAnswer::No);
    boxes.queueAnswer(MsgAnswer::Yes);
    dialog.ButtonClick(3);
    // A refused confirmation leaves the dialog unaccepted and the choice at 0, so another button
    // can still be tried.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.Choice(), 0);
    // Stops the test here if no box was recorded, since the next lines index the first one.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Вы уверены, что хотите обновить базу данных?"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Требуется подтверждение"));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);

    dialog.ButtonClick(1);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Вы уверены, что хотите выбрать другую базу данных?"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice(), 1);
}

} // namespace
