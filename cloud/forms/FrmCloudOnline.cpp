/*
 * Runs the queue of web jobs from a window with start, stop and settings actions. The window
 * counts as running while it holds a listener: starting makes one, stopping drops it, and the
 * check marks of the actions are derived from that. A start, a posted database event and a renewed
 * listener lead to ProcessQueue, which folds requests arriving during a run into one more run. A
 * timer looks for a listener that has lost its registration and replaces it.
 */
#include "cloud/forms/FrmCloudOnline.h"

#include "cloud/OnlineQueue.h"
#include "cloud/forms/FrmCloudSprTipBauart.h"
#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/EventListener.h"

#include <QAction>
#include <QActionGroup>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString EventName = QStringLiteral("EV_PROCESS");
// A service left running all day keeps the latest lines only.
constexpr int kLogLines = 10000;
constexpr int kWatchMs = 30000;

} // namespace

TFrmCloudOnline::TFrmCloudOnline(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                                 QWidget *parent)
    : TMyForm(parent), Log(new QPlainTextEdit(this)), m_data(data), m_events(events), m_engine(engine),
      m_watch(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Конвеер Zelko .NET"));
    const auto action = [this](const char *name, const QString &text, void (TFrmCloudOnline::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ARun = action("ARun", QStringLiteral("Пуск"), &TFrmCloudOnline::ARunExecute);
    AStop = action("AStop", QStringLiteral("Стоп"), &TFrmCloudOnline::AStopExecute);
    ANstr = action("ANstr", QStringLiteral("Настройки"), &TFrmCloudOnline::ANstrExecute);
    auto *group = new QActionGroup(this);
    for (QAction *a : {ARun, AStop}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    group->setExclusive(true);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({ARun, AStop});
    tools->addSeparator();
    tools->addAction(ANstr);

    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    Log->setMaximumBlockCount(kLogLines);
    Log->setPlainText(QStringLiteral("Нажмите на кнопку \"Пуск\" для запуска сервиса"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(Log, 1);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &TFrmCloudOnline::KeepListening);
    showState();
    resize(640, 420);
}

TFrmCloudOnline::~TFrmCloudOnline() = default;

// A click has already moved the mark within the exclusive group, so both marks are set again from
// the real state, for example after a start that threw.
void TFrmCloudOnline::showState()
{
    ARun->setChecked(Running());
    AStop->setChecked(!Running());
}

void TFrmCloudOnline::ARunExecute()
{
    if (Running()) {
        showState();
        return;
    }
    Log->clear();
    m_failed.clear();
    try {
        // Listening begins before the first run, so an event posted while that run works is noted
        // and served after it.
        listen();
    } catch (const std::exception &e) {
        ReportError(e);
        showState();
        return;
    }
    m_watch->start();
    showState();
    ProcessQueue();
}

// Throws when the database cannot listen.
void TFrmCloudOnline::listen()
{
    // The new listener is made before the old one is dropped: if this throws, m_listener is
    // unchanged, and a running window stays running and can try again.
    auto *listener = new fb::EventListener(m_data.BASA, {EventName}, this);
    connect(listener, &fb::EventListener::eventPosted, this, &TFrmCloudOnline::ProcessQueue);
    dropListener();
    m_listener = listener;
}

// The listener may be the sender of the event being served.
void TFrmCloudOnline::dropListener()
{
    if (!m_listener)
        return;
    m_listener->unregister();
    m_listener->deleteLater();
    // Running turns false here at once, so a run in progress learns of the stop through its
    // callback, although the object lives on until the event loop deletes it.
    m_listener = nullptr;
}

void TFrmCloudOnline::AStopExecute()
{
    m_watch->stop();
    dropListener();
    showState();
}

void TFrmCloudOnline::ANstrExecute()
{
    if (Running()) {
        ShowMessage(msg(MsgId::CloudOnlineStopFirst));
        return;
    }
    TFrmCloudSprTipBauart book(m_data, this);
    book.exec();
}

void TFrmCloudOnline::ProcessQueue()
{
    // An event delivered while a run is still working only leaves a note; three such events cause
    // one further run, not three.
    if (m_busy) {
        m_again = true;
        return;
    }
    m_busy = true;
    bool done = true;
    do {
        // Cleared before the run, so that only what arrives during it asks for another.
        m_again = false;
        done = RunProcessQueue(
            m_data, m_events, m_engine, [this](const QString &line) { Log->appendPlainText(line); },
            [this] { return Running(); }, &m_failed);
    } while (done && m_again && Running());
    m_again = false;
    m_busy = false;
}

void TFrmCloudOnline::KeepListening()
{
    if (!Running() || m_listener->isRegistered() || !m_data.Connected())
        return;
    try {
        listen();
    } catch (const std::exception &e) {
        // Tried again at the next check.
        LogError(e);
        return;
    }
    // No event tells of the jobs queued while nothing was registered, so the queue is read without
    // waiting for one.
    ProcessQueue();
}

void TFrmCloudOnline::FormClose()
{
    AStopExecute();
    TMyForm::FormClose();
}
