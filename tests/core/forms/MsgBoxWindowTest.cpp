#include "core/forms/MsgBoxWindow.h"

#include "core/MsgBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Without a recorder the installed box comes up; pressing one of its buttons
// gives that button's answer.
TEST(MsgBoxWindow, RealBoxReturnsThePressedButton)
{
    InstallMsgBoxWindow();
    QString seenText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Требуется подтверждение"));
        EXPECT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AskQuestion(QStringLiteral("Вы уверены?"), MsgButtons::YesNoCancel,
                          QStringLiteral("Требуется подтверждение")),
              MsgAnswer::No);
    EXPECT_EQ(seenText, QStringLiteral("Вы уверены?"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(AskQuestion(QStringLiteral("Повторить?"), MsgButtons::RetryCancel), MsgAnswer::Cancel);
    SetMsgHandler({});
}

} // namespace
