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
// texts that identify the installation and the message. Throws when it cannot
// be sent. Filled by the cloud client; without it the about box offers no
// feedback. The program owns the table and hands it to the about box.
struct TAboutHooks
{
    std::function<void(const QString &program, const QString &installation, const QString &database,
                       const QString &message)>
        Feedback;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TAboutHooks, Feedback)};
    }
};

// "О программе": the program's version, how the database is reached and by
// how many users, the database's code and the version of the loaded settings,
// the list of attachments to the database, and the feedback to the cloud.
class TFrmAboutBauart : public TMyForm
{
    Q_OBJECT

public:
    TFrmAboutBauart(TFrmData &data, const TAboutHooks &hooks, QWidget *parent = nullptr);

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

    void btnFeedbackClick();

    // When the last feedback of this run was sent; a minute must pass before
    // the next. Tests set it.
    static QDateTime LastFeedback;
    static std::function<QDateTime()> Now;

protected:
    void FormShow() override;

private:
    void fillUsers();

    TFrmData &m_data;
    const TAboutHooks &m_hooks;
};

// "Ваш отзыв": the text of a feedback, at most 1000 characters.
class TFrmFeedback : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmFeedback(QWidget *parent = nullptr);
    QPlainTextEdit *mmoFeedback;
};
