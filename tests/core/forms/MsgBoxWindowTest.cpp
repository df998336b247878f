#include "core/forms/MsgBoxWindow.h"

#include "core/MsgBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <utility>

namespace {

// Answers the next message box from inside its own event loop, however late
// that loop starts: the box is caught as it is shown, and the answer is queued
// behind the showing.
class NextBox : public QObject
{
public:
    explicit NextBox(std::function<void(QMessageBox &)> answer) : m_answer(std::move(answer))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~NextBox() override { QApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && m_answer) {
            QMetaObject::invokeMethod(box, [box, answer = std::exchange(m_answer, nullptr)] { answer(*box); },
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(QMessageBox &)> m_answer;
};

// Without a recorder the installed box comes up; pressing one of its buttons
// gives that button's answer.
TEST(MsgBoxWindow, RealBoxReturnsThePressedButton)
{
    InstallMsgBoxWindow();
    QString seenText;
    {
        NextBox answer([&](QMessageBox &box) {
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
        NextBox close([](QMessageBox &box) { box.close(); });
        EXPECT_EQ(AskQuestion(QStringLiteral("Повторить?"), MsgButtons::RetryCancel), MsgAnswer::Cancel);
    }
    SetMsgHandler({});
}

} // namespace
