#pragma once

#include "core/forms/MyForm.h"

#include <QSet>

class QAction;
class QPlainTextEdit;
class QTimer;
class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

namespace fb {
class EventListener;
}

// "Конвеер Zelko .NET": while running, the workstation carries out the jobs
// that the web front end queues (cloud/OnlineQueue), at "Пуск" and at each
// "EV_PROCESS" the database posts when jobs are queued; the log shows one
// line per job done. "Настройки" opens the web's typical constructions,
// only while stopped. Closing the window stops the service.
class TFrmCloudOnline : public TMyForm
{
    Q_OBJECT

public:
    // The jobs' event scripts call `events`, which outlives the window; the
    // products they make or recalculate calculate with `engine`.
    TFrmCloudOnline(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, QWidget *parent = nullptr);
    ~TFrmCloudOnline() override;

    QAction *ARun;
    QAction *AStop;
    QAction *ANstr;
    QPlainTextEdit *Log;

    bool Running() const { return m_listener != nullptr; }

    void ARunExecute();
    void AStopExecute();
    void ANstrExecute();
    // One processing run; an event that comes during a run is served by
    // another run after it, unless a job failed in this one. A job that
    // failed is passed over by the runs of events until the next "Пуск",
    // which tries it again; one that failed for a passing reason (the
    // connection, an order open elsewhere) is tried again by the next event.
    void ProcessQueue();
    // A connection opened again (after the server was away) has forgotten
    // the listener: while running it is checked now and then, and listens
    // again and serves what was queued meanwhile.
    void KeepListening();

protected:
    void FormClose() override;

private:
    void showState();
    void listen();
    void dropListener();

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TSpecEngine *const m_engine;
    fb::EventListener *m_listener = nullptr;
    QTimer *m_watch;
    bool m_busy = false;
    bool m_again = false;
    QSet<int> m_failed;
};
