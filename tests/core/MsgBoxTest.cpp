/*
 * Checks message boxes without a window: a MsgRecorder takes the place of the box, keeps what was
 * shown and gives queued answers, while a MsgTap only listens and lets the box go on to whoever
 * handles it. Both work from construction to destruction, so the scopes in the tests decide who
 * sees a box. With no recorder alive and no window library, a box answers as if it were closed.
 */
#include "core/MsgBox.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(MsgBox, RecorderSeesEveryBoxAndAnswersInTurn)
{
    MsgRecorder recorder;
    // Stays queued through the ShowError() that follows; the first question takes it.
    recorder.queueAnswer(MsgAnswer::Yes);
    ShowError(QStringLiteral("Ошибка создания базы!"), QStringLiteral("Ошибка"));
    EXPECT_EQ(AskQuestion(QStringLiteral("Сохранить изделие?"), MsgButtons::YesNoCancel), MsgAnswer::Yes);
    // Without a queued answer the box answers as if it were closed.
    EXPECT_EQ(AskQuestion(QStringLiteral("Перезаписать?")), MsgAnswer::No);
    EXPECT_EQ(AskQuestion(QStringLiteral("Повторить?"), MsgButtons::RetryCancel), MsgAnswer::Cancel);
    EXPECT_EQ(ShowMsg({MsgIcon::Information, MsgButtons::Ok, QString(), QStringLiteral("Готово")}), MsgAnswer::Ok);

    // Must stop the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(recorder.shown().size(), 5);
    EXPECT_EQ(recorder.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(recorder.shown()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(recorder.shown()[1].icon, MsgIcon::Question);
    EXPECT_EQ(recorder.shown()[1].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(recorder.texts(),
              (QStringList{QStringLiteral("Ошибка создания базы!"), QStringLiteral("Сохранить изделие?"),
                           QStringLiteral("Перезаписать?"), QStringLiteral("Повторить?"), QStringLiteral("Готово")}));
}

TEST(MsgBox, InnerRecorderGivesTheBoxBackToTheOuterOne)
{
    MsgRecorder outer;
    {
        // Covers the outer recorder for this scope only. The outer list checked at the end holds
        // no "inner", so a box reaches just the innermost recorder.
        MsgRecorder inner;
        ShowMessage(QStringLiteral("inner"));
        EXPECT_EQ(inner.texts(), QStringList{QStringLiteral("inner")});
    }
    ShowMessage(QStringLiteral("outer"));
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("outer")});
}

TEST(MsgBox, TapKeepsTheTextsAndStillShowsTheBoxes)
{
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    {
        const MsgTap tap;
        // The Yes comes from the recorder underneath, through the tap.
        EXPECT_EQ(AskQuestion(QStringLiteral("Удалить?")), MsgAnswer::Yes);
        ShowError(QStringLiteral("Счет не найден"));
        EXPECT_EQ(tap.texts(), (QStringList{QStringLiteral("Удалить?"), QStringLiteral("Счет не найден")}));
    }
    ShowMessage(QStringLiteral("after"));
    // Two boxes shown under the tap and one after it: the tap took none away from the recorder.
    EXPECT_EQ(boxes.texts().size(), 3);
}

// A program without windows shows nothing: the box answers as if it were closed.
TEST(MsgBox, WithoutTheWindowLibraryTheBoxAnswersAsClosed)
{
    EXPECT_EQ(AskQuestion(QStringLiteral("Вы уверены?"), MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    EXPECT_EQ(AskQuestion(QStringLiteral("Повторить?"), MsgButtons::RetryCancel), MsgAnswer::Cancel);
    EXPECT_EQ(AskQuestion(QStringLiteral("Сохранить?")), MsgAnswer::No);
    // A tap alone supplies no answer, so the result is the same as without it, but the text is
    // kept.
    const MsgTap tap;
    EXPECT_EQ(AskQuestion(QStringLiteral("Сохранить?")), MsgAnswer::No);
    EXPECT_EQ(tap.texts(), QStringList{QStringLiteral("Сохранить?")});
}

} // namespace
