#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The one message-box service of the program: every message and question
// goes through ShowMsg, so that tests can read what would be shown and give
// the answer without a modal loop.

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

struct MsgRequest
{
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString caption;
    QString text;
};

// Shows the box modally and returns the button pressed; closing the box
// answers as its last button does (Ok, Cancel or No).
MsgAnswer ShowMsg(const MsgRequest &request);

// A plain message: no icon, OK.
void ShowMessage(const QString &text, const QString &caption = QString());
void ShowInfo(const QString &text, const QString &caption = QString());
void ShowWarning(const QString &text, const QString &caption = QString());
void ShowError(const QString &text, const QString &caption = QString());
// A question with the question icon; buttons YesNo, YesNoCancel, OkCancel or RetryCancel.
MsgAnswer AskQuestion(const QString &text, MsgButtons buttons = MsgButtons::YesNo,
                      const QString &caption = QString());

// The answers of the buttons, in the box's order.
QList<MsgAnswer> MsgAnswers(MsgButtons buttons);
// The answer that closing the box gives.
MsgAnswer EscapeAnswer(MsgButtons buttons);

// What shows the boxes. The program's windows install the box that asks the
// user (MsgBoxWindowScope); until then, and in programs without windows, a
// request is written as a warning and answered as closing the box would.
using MsgHandler = std::function<MsgAnswer(const MsgRequest &)>;

// Shows the boxes with `handler` while it lives, then goes back to what
// showed them before: the program installs its box window so for its whole
// run, and a test that answers boxes cannot leave its answers behind.
class MsgHandlerScope
{
public:
    explicit MsgHandlerScope(MsgHandler handler);
    ~MsgHandlerScope();
    MsgHandlerScope(const MsgHandlerScope &) = delete;
    MsgHandlerScope &operator=(const MsgHandlerScope &) = delete;

private:
    MsgHandler m_previous;
};

// Takes the place of the box while it lives (tests): records every request
// and answers the boxes with more than an OK button with the queued answers
// in turn, then with the escape answer.
class MsgRecorder
{
public:
    MsgRecorder();
    ~MsgRecorder();
    MsgRecorder(const MsgRecorder &) = delete;
    MsgRecorder &operator=(const MsgRecorder &) = delete;

    void queueAnswer(MsgAnswer answer) { m_answers.append(answer); }
    const QList<MsgRequest> &shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    MsgHandler m_previous;
    QList<MsgRequest> m_shown;
    QList<MsgAnswer> m_answers;
};

// Keeps the text of every request shown while it lives; the requests are
// shown as before. For a caller that must also write down what a step told
// the user.
class MsgTap
{
public:
    MsgTap();
    ~MsgTap();
    MsgTap(const MsgTap &) = delete;
    MsgTap &operator=(const MsgTap &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    MsgHandler m_previous;
    QStringList m_texts;
};
