#pragma once

#include "core/forms/MyForm.h"
#include "exchange/PackExport.h"
#include "exchange/PackJournal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFrmData;

// "Настройка электронной почты": the mail account of the package exchange.
class TFrmNstrMail : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmNstrMail(QWidget *parent = nullptr);

    QLineEdit *ESMTP, *ESMTPPort, *EPop, *EPOPPort, *EMailLogin, *EMailPass;
    QCheckBox *ChkAllowPlain;

protected:
    void done(int result) override;
};

// What both export windows are given by the journal.
struct PackExportSubject
{
    int idPack = 0;
    QDate docdate;
    int depno = 0;     // the database's own department
    QString path;      // the proposed file
};

// "Отправка пакета заказов": to a file, by mail or to the cloud.
class TFrmExportPack2 : public TMyForm
{
    Q_OBJECT

public:
    TFrmExportPack2(TFrmData &data, const PackExportSubject &subject, exchange::PackCloud *cloud,
                    QWidget *parent = nullptr);
    // The kind sent with (0 file, 1 mail, 2 cloud).
    int Kind() const;
    // The cloud sending's GUID.
    QString SentGuid() const { return m_guid; }

    QComboBox *cmbVidExport;
    QComboBox *cmbMailRec;
    QLineEdit *EPath;
    QCheckBox *ChkAks, *ChkJob, *ChkPlat;
    QPushButton *BtnSend;
    QProgressBar *ProgressBar;
    QLabel *LInfo;

    // Sends by the chosen kind; a cloud sending returns at once and goes on
    // with the cloud's answers, the window answering meanwhile.
    void BtnSendClick();
    bool Sending() const { return m_sending; }

protected:
    void done(int result) override;

private:
    TFrmData &m_data;
    PackExportSubject m_subject;
    exchange::PackCloud *m_cloud;
    QString m_guid;
    // A sending runs: a letter or the cloud keeps the window answering, and
    // a second click would send the package twice.
    bool m_sending = false;
    // The cloud's answer to a package sent is awaited.
    bool m_cloudSending = false;
    void send(int kind);
    void sendNow(int kind);
    // The package went: kept in the file, the window closes.
    void sent(const QString &target, const QByteArray &archive);
};

// "Выгрузка": to a file with an optional password, and by mail.
class TFrmJurnPackExport : public TMyForm
{
    Q_OBJECT

public:
    TFrmJurnPackExport(TFrmData &data, const PackExportSubject &subject, bool byMail, QWidget *parent = nullptr);
    // Whether the letter went out.
    bool Mailed() const { return m_mailed; }

    QLineEdit *EPath, *EPass, *EMailRec;
    QCheckBox *ChkSendMail, *ChkAks, *ChkJob, *ChkPlat;
    QPushButton *BtnExport;
    QLabel *LInfo, *LInfo2;

    void BtnExportClick();

protected:
    void done(int result) override;

private:
    TFrmData &m_data;
    PackExportSubject m_subject;
    bool m_mailed = false;
};

// Sends the archive as an exchange letter with the mail settings; shows
// "Почта не настроена" or the failure. True when sent.
bool SendPackByMail(const QString &fileName, const QByteArray &archive, const QString &recipients, int depno);
