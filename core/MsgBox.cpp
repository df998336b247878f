#include "core/MsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

std::function<MsgAnswer(const MsgRequest &)> &handler()
{
    static std::function<MsgAnswer(const MsgRequest &)> h;
    return h;
}

QMessageBox::Icon toIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QList<MsgAnswer> answersOf(MsgButtons buttons)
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

QMessageBox::StandardButton toButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

MsgAnswer showBox(const MsgRequest &request)
{
    QMessageBox box(toIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<MsgAnswer> answers = answersOf(request.buttons);
    for (MsgAnswer a : answers)
        box.addButton(toButton(a));
    box.setDefaultButton(toButton(answers.first()));
    box.setEscapeButton(toButton(EscapeAnswer(request.buttons)));
    const int pressed = box.exec();
    for (MsgAnswer a : answers)
        if (pressed == toButton(a))
            return a;
    return EscapeAnswer(request.buttons);
}

} // namespace

MsgAnswer EscapeAnswer(MsgButtons buttons)
{
    return answersOf(buttons).last();
}

MsgAnswer ShowMsg(const MsgRequest &request)
{
    return handler() ? handler()(request) : showBox(request);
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

MsgRecorder::MsgRecorder()
    : m_previous(handler())
{
    handler() = [this](const MsgRequest &request) {
        m_shown.append(request);
        // A box with OK alone has nothing to ask.
        if (request.buttons == MsgButtons::Ok || m_answers.isEmpty())
            return EscapeAnswer(request.buttons);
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
