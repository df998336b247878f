#pragma once

#include <functional>

#include "core/forms/MyForm.h"
#include "exchange/ObmenRun.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTemporaryDir;
class QWidget;

// "Полный обмен настройками между базами программы Zelko Bauart. Версия 2":
// the settings export and import with their fields, kept in the registry key
// NSTR (the FTP passwords sealed). Mode 0 is the manual exchange; mode 1
// loads the settings of the system's repository at once and closes, showing
// the kind of exchange the repository's place calls for (a file, an FTP
// server or the web), mode 2 those published in the cloud.
class TFrmObmen_MN : public TMyForm
{
    Q_OBJECT

public:
    TFrmObmen_MN(const exchange::ObmenContext &context, QWidget *parent = nullptr);
    ~TFrmObmen_MN() override;

    int ObmenMode = 0;
    // The settings repository's address (a URL or a file), for mode 1.
    QString RepositoryAddress;
    // Whether the last import replaced the settings.
    bool ImportOk = false;

    // The fields as the runs take them.
    exchange::ObmenFields Fields() const;

    void BitBtn2Click();          // export
    void BtnNSTRImportClick();    // import
    // An export or import runs (awaiting the cloud).
    bool Running() const { return m_running; }
    void BitBtn3Click();          // choose the folder
    void cmbVidObmenPropertiesChange();
    void RGVidOutClick();
    // A folder as the chooser gives it, ending in a separator.
    static QString FolderWithSeparator(const QString &folder);

    QCheckBox *ChkPredMat;
    QCheckBox *ChkReports;
    QCheckBox *ChkBlank;
    QLabel *LInfo;
    QProgressBar *ProgressBar2;
    QLineEdit *EPath;
    QPushButton *BitBtn3;
    QComboBox *cmbVidObmen;
    QLineEdit *ECloudPass;
    QTabWidget *PageControl1;
    QButtonGroup *RGVidOut;
    QWidget *PnlOutHttp;
    QLineEdit *EFtpAdres;
    QCheckBox *ChkAllowHttp;
    QWidget *PnlOutFtp;
    QLineEdit *EOut_Ftp_Server;
    QLineEdit *EOut_Ftp_Dir;
    QLineEdit *EOut_Ftp_User;
    QLineEdit *EOut_Ftp_Pass;
    QLineEdit *EFTPServer;
    QLineEdit *EFtpPath;
    QLineEdit *EFTPUser;
    QLineEdit *EFTPPass;
    QPushButton *BtnNSTRExport;
    QPushButton *BtnNSTRImport;
    QPushButton *BitBtn1;

protected:
    void FormShow() override;
    void FormClose() override;
    void reject() override;

private:
    void readRegistry();
    void writeRegistry();
    void setBusy(bool busy);
    void showRepository();
    void runAutomatic();
    // Runs the import and then `then`; a run going refuses another.
    void runImport(std::function<void()> then);

    exchange::ObmenContext m_context;
    // An export or import runs: the window answers meanwhile (a cloud
    // call's answer is awaited), and it is neither run again nor closed.
    bool m_running = false;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_repositoryFile; // a repository that is a file, read where it lies
    bool m_activated = false;
};
