#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// Answers the next window of type W from inside its own modal loop, however
// late that loop starts: the window is caught as it is shown, and the answer
// is queued behind the showing, where that loop runs it.
template <typename W>
class NextModal : public QObject
{
public:
    explicit NextModal(std::function<void(W &)> answer) : m_answer(std::move(answer))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~NextModal() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<W *>(watched);
        if (window && event->type() == QEvent::Show && m_answer) {
            QMetaObject::invokeMethod(
                window, [window, answer = std::exchange(m_answer, nullptr)] { answer(*window); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(W &)> m_answer;
};
