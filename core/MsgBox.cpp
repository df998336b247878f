/*
 * Routes message boxes through one replaceable handler. The Show functions and AskQuestion build a
 * MsgRequest for ShowMsg, which passes it to the current handler or, when there is none, logs it
 * and gives the escape answer. MsgHandlerScope, MsgRecorder and MsgTap each swap the handler in
 * their constructor and put the former one back in their destructor, so nested ones must end in
 * reverse order of their creation.
 */
#include "core/MsgBox.h"

#include <QDebug>

#include <utility>

namespace {

// A function-local static exists from its first use, so a handler can be installed even during
// static initialisation.
MsgHandler &handler()
{
    static MsgHandler h;
    return h;
}

} // namespace

QList<MsgAnswer> MsgAnswers(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return {MsgAnswer::Ok};
    case MsgButtons::OkCancel:
        return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::YesNoCancel:
        return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::RetryCancel:
        return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    return {MsgAnswer::Ok};
}

// Relies on MsgAnswers listing the refusing answer last: YesNo gives No, YesNoCancel gives Cancel,
// and Ok alone gives Ok.
MsgAnswer EscapeAnswer(MsgButtons buttons)
{
    return MsgAnswers(buttons).last();
}

namespace {

MsgAnswer showWith(const MsgHandler &h, const MsgRequest &request)
{
    if (h)
        return h(request);
    qWarning().noquote() << request.caption << request.text;
    return EscapeAnswer(request.buttons);
}

} // namespace

MsgAnswer ShowMsg(const MsgRequest &request)
{
    return showWith(handler(), request);
}

void ShowMessage(const QString &text, const QString &caption)
{
    ShowMsg({MsgIcon::None, MsgButtons::Ok, caption, text});
}

void ShowInfo(const QString &text, const QString &caption)
{
    ShowMsg({MsgIcon::Information, MsgButtons::Ok, caption, text});
}

void ShowWarning(const QString &text, const QString &caption)
{
    ShowMsg({MsgIcon::Warning, MsgButtons::Ok, caption, text});
}

void ShowError(const QString &text, const QString &caption)
{
    ShowMsg({MsgIcon::Error, MsgButtons::Ok, caption, text});
}

MsgAnswer AskQuestion(const QString &text, MsgButtons buttons, const QString &caption)
{
    return ShowMsg({MsgIcon::Question, buttons, caption, text});
}

MsgHandlerScope::MsgHandlerScope(MsgHandler h) : m_previous(std::exchange(handler(), std::move(h))) {}

MsgHandlerScope::~MsgHandlerScope()
{
    handler() = std::move(m_previous);
}

MsgRecorder::MsgRecorder()
    : m_previous(handler())
{
    // The handler holds a pointer to this object, which is why the recorder cannot be copied and
    // must restore the former handler before it goes.
    handler() = [this](const MsgRequest &request) {
        m_shown.append(request);
        // A box with OK alone has nothing to ask.
        if (request.buttons == MsgButtons::Ok || m_answers.isEmpty())
            return EscapeAnswer(request.buttons);
        // Taken only by boxes with a choice, so an OK box in between does not use up a queued
        // answer.
        return m_answers.takeFirst();
    };
}

MsgRecorder::~MsgRecorder()
{
    handler() = m_previous;
}

QStringList MsgRecorder::texts() const
{
    QStringList result;
    for (const MsgRequest &r : m_shown)
        result.append(r.text);
    return result;
}

MsgTap::MsgTap()
    : m_previous(handler())
{
    handler() = [this](const MsgRequest &request) {
        // Noted before the box is shown, so the text is already there while the user is still
        // answering.
        m_texts.append(request.text);
        return showWith(m_previous, request);
    };
}

MsgTap::~MsgTap()
{
    handler() = m_previous;
}
