#pragma once

#include "core/forms/MyForm.h"
#include "exchange/PackExport.h"
#include "platform/dataset/Dataset.h"

#include <functional>

class GridView;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFrmData;
struct TEventScriptHooks;

namespace exchange {
struct MailRun;
}

// "Входящие пакеты заказов": received packages from the mail box or the
// cloud, described and imported on request. The event scripts of an import
// call `events`, which outlives the window.
class TFrmMailObmen : public TMyForm
{
    Q_OBJECT

public:
    TFrmMailObmen(TFrmData &data, const TEventScriptHooks &events, exchange::PackCloud *cloud,
                  QWidget *parent = nullptr);

    // Reopens the main window's journal after an import.
    std::function<void()> JournalChanged;

    Dataset QMail;
    GridView *Grd;
    QPlainTextEdit *MemoList;
    QProgressBar *ProgressBar;
    // Shown while mail is fetched: stops the fetch, as closing the window does.
    QPushButton *BtnCancel;
    QAction *ACloudLoad, *ACheckMail, *AAnaliz, *ADel, *ALoad, *ANSTRMail, *AClose;

    void ACheckMailExecute();
    // Takes the packages waiting in the cloud into the inbox, one after
    // another; returns at once, the window answering meanwhile, and ends
    // with its message.
    void ACloudLoadExecute();
    // A fetch from the mail box or the cloud is going.
    bool Fetching() const { return m_fetching; }
    void AAnalizExecute();
    void ALoadExecute();

    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    int currentId() const;
    void reopen(int id);
    // The cloud fetch from package `next` of `ids` on, `errors` so far.
    void receiveFromCloud(const QStringList &ids, int next, int errors);
    void cloudReceived(int errors);

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    exchange::PackCloud *m_cloud;
    // A fetch runs; the window keeps answering meanwhile, and a second fetch
    // would take the same packages again.
    bool m_fetching = false;
    exchange::MailRun *m_mailRun = nullptr; // of the mail fetch running
};
