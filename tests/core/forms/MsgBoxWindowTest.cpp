#include "core/forms/MsgBoxWindow.h"

#include "core/forms/SplashBase.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "tests/core/forms/NextModal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Without a recorder the installed box comes up; pressing one of its buttons
// gives that button's answer.
TEST(MsgBoxWindow, RealBoxReturnsThePressedButton)
{
    const MsgBoxWindowScope boxes;
    QString seenText;
    {
        NextModal<QMessageBox> answer([&](QMessageBox &box) {
            seenText = box.text();
            EXPECT_EQ(QApplication::activeModalWidget(), &box);
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Требуется подтверждение"));
            EXPECT_EQ(box.buttons().size(), 3);
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
            box.button(QMessageBox::No)->click();
        });
        EXPECT_EQ(AskQuestion(QStringLiteral("Вы уверены?"), MsgButtons::YesNoCancel,
                              QStringLiteral("Требуется подтверждение")),
                  MsgAnswer::No);
    }
    EXPECT_EQ(seenText, QStringLiteral("Вы уверены?"));

    {
        NextModal<QMessageBox> close([](QMessageBox &box) { box.close(); });
        EXPECT_EQ(AskQuestion(QStringLiteral("Повторить?"), MsgButtons::RetryCancel), MsgAnswer::Cancel);
    }
}

// At start-up only the splash is up and nothing is active: a box the start-up
// shows belongs to the splash and stands in front of it.
TEST(MsgBoxWindow, AStartUpBoxBelongsToTheSplash)
{
    const MsgBoxWindowScope boxes;
    TFrmSplashBase splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    QWidget *owner = nullptr;
    QString caption;
    {
        NextModal<QMessageBox> answer([&](QMessageBox &box) {
            owner = box.parentWidget();
            caption = box.windowTitle();
            EXPECT_TRUE(box.isVisible());
            box.button(QMessageBox::Ok)->click();
        });
        ShowMessage(msg(MsgId::ProgramAlreadyRunning));
    }
    EXPECT_EQ(owner, &splash);
    // A box without a caption of its own bears the application title.
    EXPECT_EQ(caption, QStringLiteral("Zelko. Bauart 4"));
}

} // namespace
