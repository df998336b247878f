#pragma once

#include "core/HookTable.h"
#include "core/forms/MyForm.h"

#include <QDateTime>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TFrmData;

// Sends a user's feedback to the cloud service: the program's name, two
// texts that identify the installation and the message. Returns at once;
// `done` hears later, on the caller's thread, whether it was sent, unless
// `context` is gone by then. Filled by the cloud client; without it the
// about box offers no feedback. The program owns the table and hands it to
// the about box.
struct TAboutHooks
{
    std::function<void(const QString &program, const QString &installation, const QString &database,
                       const QString &message, QObject *context, std::function<void(bool sent)> done)>
        Feedback;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TAboutHooks, Feedback)};
    }
};

// When feedback was last sent, which spaces the sending a minute apart across
// the about boxes of one program (the program keeps it beside the about
// box's table), and the clock that reads the time.
struct TFeedbackSpacing
{
    QDateTime LastSent;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
};

// "О программе": the program's version, how the database is reached and by
// how many users, the database's code and the version of the loaded settings,
// the list of attachments to the database, and the feedback to the cloud.
class TFrmAboutBauart : public TMyForm
{
    Q_OBJECT

public:
    TFrmAboutBauart(TFrmData &data, const TAboutHooks &hooks, TFeedbackSpacing &spacing, QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *tsMain;
    QWidget *tsUsers;
    QLabel *Version;
    QLabel *LFBMode;
    QLabel *LGuidDataBase;
    QLabel *LNstrVer;
    QPushButton *btnFeedback;
    QPushButton *OKButton;
    QTableWidget *MemUsers;

    // Asks for the text and sends it; the window goes on meanwhile with the
    // button disabled, and the answer comes as a message.
    void btnFeedbackClick();
    // A feedback is on its way.
    bool Sending() const { return m_sending; }

protected:
    void FormShow() override;

private:
    void fillUsers();
    void feedbackEnded(bool sent, const QDateTime &asked);

    TFrmData &m_data;
    const TAboutHooks &m_hooks;
    TFeedbackSpacing &m_spacing;
    bool m_sending = false;
};

// "Ваш отзыв": the text of a feedback, at most 1000 characters.
class TFrmFeedback : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmFeedback(QWidget *parent = nullptr);
    QPlainTextEdit *mmoFeedback;
};
