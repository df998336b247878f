#pragma once

#include "cloud/CloudTransport.h"

#include <QPointer>
#include <QWidget>

// The service calls of a cloud window on the GUI thread's client. A call
// returns at once and the window goes on where its end comes back; while a
// piece of work runs the window's controls are off and the same work is not
// started twice. Closing the window ends the running call, and its end is
// dropped.
class TCloudWindowCalls
{
public:
    TCloudWindowCalls(QObject *window, QWidget *controls) : m_window(window), m_controls(controls) {}

    TCloudClient &client() const { return CloudClient(); }
    bool running() const { return m_running; }

    // The start of a piece of work: the controls off. False when one runs.
    bool start()
    {
        if (m_running)
            return false;
        m_running = true;
        if (m_controls)
            m_controls->setEnabled(false);
        return true;
    }
    // Its end came back: the controls on.
    void finish()
    {
        if (!m_running)
            return;
        m_running = false;
        if (m_controls)
            m_controls->setEnabled(true);
    }
    // From the window's done(): the running call ends unheard.
    void windowClosing()
    {
        if (!m_running)
            return;
        client().Abort(m_window);
        finish();
    }

private:
    QObject *m_window;
    QPointer<QWidget> m_controls;
    bool m_running = false;
};
