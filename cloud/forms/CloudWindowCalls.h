#pragma once

#include <QPointer>
#include <QWidget>

// The service calls of a cloud window. A call keeps the event loop running,
// so while one runs the window's controls are off, and a window closed
// during the call takes nothing of its result: its handler asks closed()
// after the call and stops.
class TCloudWindowCalls
{
public:
    explicit TCloudWindowCalls(QWidget *controls) : m_controls(controls) {}

    bool running() const { return m_running > 0; }
    bool closed() const { return m_closed; }
    // From the window's done(): a close during a call.
    void windowClosing()
    {
        if (running())
            m_closed = true;
    }

    // Holds the controls off for the life of a call.
    class Scope
    {
    public:
        explicit Scope(TCloudWindowCalls &calls) : m_calls(calls)
        {
            if (m_calls.m_running++ == 0 && m_calls.m_controls)
                m_calls.m_controls->setEnabled(false);
        }
        ~Scope()
        {
            if (--m_calls.m_running == 0 && m_calls.m_controls)
                m_calls.m_controls->setEnabled(true);
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        TCloudWindowCalls &m_calls;
    };

private:
    QPointer<QWidget> m_controls;
    int m_running = 0;
    bool m_closed = false;
};
