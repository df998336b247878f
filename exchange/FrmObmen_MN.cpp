/*
 * Builds the window for exchanging settings and turns its fields into runs of RunExport and
 * RunImport, which do the transfer themselves. Showing the window loads the saved fields from the
 * registry; in modes 1 and 2 it then locks the controls, fills in the source and queues one import
 * that closes the window when it ends. A manual run starts from the buttons instead, and only mode
 * 0 writes the fields back on closing. Both directions share m_running, set before a run starts
 * and cleared in its callback, which blocks a second run and refuses reject() meanwhile. Text and
 * progress come back through the two callbacks placed in the window's own copy of the context.
 */
#include "exchange/FrmObmen_MN.h"

#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/SecretStore.h"
#include "platform/registry/Registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace exchange;

namespace {

const QString NstrKey = QStringLiteral("NSTR");

// Sets the object name and hands the same pointer back with its concrete type, so creation, naming
// and assignment to a member fit in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The echo mode masks only the display; text() still returns the real password, which Fields() and
// writeRegistry() depend on.
QLineEdit *passwordEdit(const char *name)
{
    auto *edit = named(new QLineEdit, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// A stored value that cannot be unsealed comes back as an empty string, so the user sees a blank
// password field and not an error.
QString openSecret(const reg::Key &key, const QString &name)
{
    return UnsealSecret(key.readString(name)).value_or(QString());
}

// A password is stored only sealed; when it cannot be sealed it is not
// stored. False when the settings cannot be written.
bool writeSecret(reg::Key &key, const QString &name, const QString &secret)
{
    // An empty password is written as an empty string without sealing, so clearing the field also
    // clears what was stored.
    if (secret.isEmpty())
        return key.writeString(name, QString());
    if (const std::optional<QString> sealed = SealSecret(secret))
        return key.writeString(name, *sealed);
    return true;
}

// Serves both tabs: the import side passes the EOut_ edits, the export side the EFTP ones. The
// edits arrive without a parent and the form layout hands them to the box, so the caller has only
// the returned box to place.
QWidget *ftpFields(QLineEdit *server, QLineEdit *dir, QLineEdit *user, QLineEdit *pass)
{
    auto *box = new QGroupBox(QStringLiteral("Настройка параметров связи с FTP сервером"));
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Сервер:"), server);
    form->addRow(QStringLiteral("Каталог"), dir);
    form->addRow(QStringLiteral("Имя пользователя:"), user);
    form->addRow(QStringLiteral("Пароль:"), pass);
    form->addRow(new QLabel(QStringLiteral("Например: ftp.example.ru  /obmen")));
    return box;
}

} // namespace

TFrmObmen_MN::TFrmObmen_MN(const ObmenContext &context, QWidget *parent) : TMyForm(parent), m_context(context)
{
    setObjectName(QStringLiteral("FrmObmen_MN"));
    setWindowTitle(QStringLiteral("Полный обмен настройками между базами программы Zelko Bauart. Версия 2"));
    resize(620, 560);

    ChkPredMat = named(new QCheckBox(QStringLiteral("Синхронизировать поставщиков материалов")), "ChkPredMat");
    ChkReports = named(new QCheckBox(QStringLiteral("Синхронизация отчетов")), "ChkReports");
    ChkBlank = named(new QCheckBox(QStringLiteral("Синхронизация бланков")), "ChkBlank");
    LInfo = named(new QLabel, "LInfo");
    LInfo->setForegroundRole(QPalette::Highlight);
    ProgressBar2 = named(new QProgressBar, "ProgressBar2");
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setValue(0);
    EPath = named(new QLineEdit, "EPath");
    BitBtn3 = named(new QPushButton(QStringLiteral("Выбрать")), "BitBtn3");
    cmbVidObmen = named(new QComboBox, "cmbVidObmen");
    // The item data is the kind of exchange: 0 file, 1 Internet, 2 cloud. It must stay equal to
    // the item's index, because the registry and FormShow() work with the index while Fields() and
    // cmbVidObmenPropertiesChange() read the data.
    cmbVidObmen->addItem(QStringLiteral("через файл obmen.zip"), 0);
    cmbVidObmen->addItem(QStringLiteral("по сети Интернет"), 1);
    cmbVidObmen->addItem(QStringLiteral("через облако Orvanex"), 2);
    // Not laid out (the cloud carrier is off): the window still owns it.
    ECloudPass = passwordEdit("ECloudPass");
    ECloudPass->setParent(this);
    ECloudPass->hide();

    EFtpAdres = named(new QLineEdit, "EFtpAdres");
    ChkAllowHttp = named(new QCheckBox(QStringLiteral("Разрешить адреса http:// без шифрования")), "ChkAllowHttp");
    EOut_Ftp_Server = named(new QLineEdit, "EOut_Ftp_Server");
    EOut_Ftp_Dir = named(new QLineEdit, "EOut_Ftp_Dir");
    EOut_Ftp_User = named(new QLineEdit, "EOut_Ftp_User");
    EOut_Ftp_Pass = passwordEdit("EOut_Ftp_Pass");
    EFTPServer = named(new QLineEdit, "EFTPServer");
    EFtpPath = named(new QLineEdit, "EFtpPath");
    EFTPUser = named(new QLineEdit, "EFTPUser");
    EFTPPass = passwordEdit("EFTPPass");

    auto *top = new QVBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("ВНИМАНИЕ!!! При загрузке в базу все старые данные будут заменены обновленными.")));
    top->addWidget(new QLabel(QStringLiteral("Перед началом обмена рекомендуется сделать резервное копирование базы")));
    top->addWidget(ChkPredMat);
    top->addWidget(ChkReports);
    top->addWidget(ChkBlank);
    top->addWidget(LInfo);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(EPath, 1);
    pathRow->addWidget(BitBtn3);
    auto *main = new QFormLayout;
    main->addRow(QStringLiteral("Каталог обмена"), pathRow);
    main->addRow(QStringLiteral("Вид обмена"), cmbVidObmen);

    PageControl1 = named(new QTabWidget, "PageControl1");
    auto *tabImport = named(new QWidget, "TabImport");
    auto *importLayout = new QVBoxLayout(tabImport);
    auto *ways = new QGroupBox;
    auto *waysLayout = new QHBoxLayout(ways);
    RGVidOut = new QButtonGroup(this);
    RGVidOut->setObjectName(QStringLiteral("RGVidOut"));
    auto *http = new QRadioButton(QStringLiteral("HTTP без авторизации"));
    auto *ftp = new QRadioButton(QStringLiteral("FTP с авторизацией"));
    // These ids, 0 for HTTP and 1 for FTP, are what checkedId() is compared with elsewhere and
    // what is stored as out_vid.
    RGVidOut->addButton(http, 0);
    RGVidOut->addButton(ftp, 1);
    // One button is checked from the start, so the exclusive group has a valid checkedId() before
    // any settings are read.
    http->setChecked(true);
    waysLayout->addWidget(http);
    waysLayout->addWidget(ftp);
    importLayout->addWidget(ways);
    PnlOutHttp = named(new QWidget, "PnlOutHttp");
    auto *httpForm = new QFormLayout(PnlOutHttp);
    httpForm->setContentsMargins(0, 0, 0, 0);
    httpForm->addRow(QStringLiteral("Адрес"), EFtpAdres);
    httpForm->addRow(new QLabel(QStringLiteral("Например: https://www.example.ru/nstr/obmen.zip")));
    httpForm->addRow(ChkAllowHttp);
    importLayout->addWidget(PnlOutHttp);
    PnlOutFtp = named(ftpFields(EOut_Ftp_Server, EOut_Ftp_Dir, EOut_Ftp_User, EOut_Ftp_Pass), "PnlOutFtp");
    importLayout->addWidget(PnlOutFtp);
    importLayout->addStretch(1);
    auto *tabExport = named(new QWidget, "TabExport");
    auto *exportLayout = new QVBoxLayout(tabExport);
    exportLayout->addWidget(ftpFields(EFTPServer, EFtpPath, EFTPUser, EFTPPass));
    exportLayout->addStretch(1);
    PageControl1->addTab(tabImport, QStringLiteral("Получение настроек"));
    PageControl1->addTab(tabExport, QStringLiteral("Отправка настроек"));

    BtnNSTRExport = named(new QPushButton(QStringLiteral("Выгрузить")), "BtnNSTRExport");
    BtnNSTRImport = named(new QPushButton(QStringLiteral("Загрузить")), "BtnNSTRImport");
    BitBtn1 = named(new QPushButton(QStringLiteral("Закрыть")), "BitBtn1");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnNSTRExport);
    buttons->addWidget(BtnNSTRImport);
    buttons->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ProgressBar2);
    layout->addLayout(main);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(BtnNSTRExport, &QPushButton::clicked, this, &TFrmObmen_MN::BitBtn2Click);
    connect(BtnNSTRImport, &QPushButton::clicked, this, &TFrmObmen_MN::BtnNSTRImportClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmObmen_MN::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the items were added, so filling the box does not call the handler while the
    // window is half built; the constructor calls it once itself at the end.
    connect(cmbVidObmen, &QComboBox::currentIndexChanged, this, &TFrmObmen_MN::cmbVidObmenPropertiesChange);
    connect(RGVidOut, &QButtonGroup::idClicked, this, &TFrmObmen_MN::RGVidOutClick);

    // m_context is this window's copy, so setting the window and callbacks here does not alter the
    // caller's context. The lambdas capture this and must not be called after the window is gone.
    m_context.window = this;
    m_context.status = [this](const QString &text) {
        LInfo->setText(text);
        // Lets the label repaint during a long step. User input is held back, so a click cannot
        // start another action in the middle of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    m_context.progress = [this](int position, int maximum) {
        // The maximum goes first because QProgressBar ignores a value outside its range: going
        // from a maximum of 100 to 150 of 200, the value 150 would be dropped if it were set
        // first.
        ProgressBar2->setMaximum(maximum);
        ProgressBar2->setValue(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Neither handler has run yet, so both are called to bring the visible panels and enabled
    // buttons in line with the initial choices.
    cmbVidObmenPropertiesChange();
    RGVidOutClick();
}

// Defined here, where QTemporaryDir is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it. Destroying m_work also removes the temporary
// folder.
TFrmObmen_MN::~TFrmObmen_MN() = default;

// "C:/obmen" becomes "C:/obmen/", and a path already ending in "/" or the platform's separator is
// unchanged. An empty path stays empty, since adding a slash would turn it into the root folder.
QString TFrmObmen_MN::FolderWithSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QLatin1Char('/');
}

// Takes a snapshot of the widgets, so edits made after a run has started do not reach that run.
ObmenFields TFrmObmen_MN::Fields() const
{
    ObmenFields fields;
    fields.localPath = EPath->text();
    fields.vidObmen = cmbVidObmen->currentData().toInt();
    // Anything other than id 1 counts as HTTP, including the -1 that checkedId() gives when
    // nothing is checked.
    fields.outVid = RGVidOut->checkedId() == 1 ? 1 : 0;
    fields.httpAddress = EFtpAdres->text().trimmed();
    fields.allowPlainHttp = ChkAllowHttp->isChecked();
    fields.upload = {EFTPServer->text(), EFtpPath->text().trimmed(), EFTPUser->text(), EFTPPass->text()};
    fields.download = {EOut_Ftp_Server->text().trimmed(), EOut_Ftp_Dir->text().trimmed(),
                       EOut_Ftp_User->text().trimmed(), EOut_Ftp_Pass->text().trimmed()};
    fields.movePred = ChkPredMat->isChecked();
    fields.moveRep = ChkReports->isChecked();
    fields.moveBlank = ChkBlank->isChecked();
    fields.cloudPassword = ECloudPass->text();
    // Empty unless showRepository() found the repository to be a local file.
    fields.archiveFile = m_repositoryFile;
    return fields;
}

void TFrmObmen_MN::readRegistry()
{
    const reg::Key key = reg::Key::open(NstrKey);
    // With no key yet, for instance on first use, the fields keep what they already hold.
    if (!key.isOpen())
        return;
    // Overwrites a field only when its value exists in the key, so a missing value leaves the edit
    // as it was.
    const auto text = [&key](QLineEdit *edit, const char *name) {
        if (key.valueExists(QLatin1String(name)))
            edit->setText(key.readString(QLatin1String(name)));
    };
    text(EPath, "local_path");
    // The clamp keeps a damaged setting within the three items: a stored 7 selects item 2, and -1
    // selects item 0 instead of clearing the selection.
    if (key.valueExists(QStringLiteral("vid_obmen")))
        cmbVidObmen->setCurrentIndex(std::clamp(key.readInteger(QStringLiteral("vid_obmen")), 0, 2));
    text(EFtpAdres, "ftp_adres");
    text(EFTPServer, "ftp_server");
    text(EFtpPath, "ftp_path");
    text(EFTPUser, "ftp_user");
    EFTPPass->setText(openSecret(key, QStringLiteral("ftp_pass")));
    ChkAllowHttp->setChecked(key.readBool(QStringLiteral("allow_http"), false));
    // Maps the stored number to 0 or 1 before looking up the button, because button() returns null
    // for an unknown id and the result is dereferenced at once.
    if (key.valueExists(QStringLiteral("out_vid")))
        RGVidOut->button(key.readInteger(QStringLiteral("out_vid")) == 1 ? 1 : 0)->setChecked(true);
    text(EOut_Ftp_Server, "out_ftp_server");
    text(EOut_Ftp_Dir, "out_ftp_dir");
    text(EOut_Ftp_User, "out_ftp_user");
    EOut_Ftp_Pass->setText(openSecret(key, QStringLiteral("out_ftp_pass")));
}

void TFrmObmen_MN::writeRegistry()
{
    reg::Key key = reg::Key::create(NstrKey);
    // The chain stops at the first failed write: if ftp_server fails, the three values before it
    // are already written, the rest are not attempted and sync() is not reached. However many
    // values are affected, the user gets one message.
    const bool ok = key.writeString(QStringLiteral("local_path"), EPath->text()) &&
                    key.writeInteger(QStringLiteral("vid_obmen"), cmbVidObmen->currentIndex()) &&
                    key.writeString(QStringLiteral("ftp_adres"), EFtpAdres->text()) &&
                    key.writeString(QStringLiteral("ftp_server"), EFTPServer->text()) &&
                    key.writeString(QStringLiteral("ftp_path"), EFtpPath->text()) &&
                    key.writeString(QStringLiteral("ftp_user"), EFTPUser->text()) &&
                    key.writeBool(QStringLiteral("move_pred"), ChkPredMat->isChecked()) &&
                    key.writeBool(QStringLiteral("move_rep"), ChkReports->isChecked()) &&
                    key.writeBool(QStringLiteral("move_blank"), ChkBlank->isChecked()) &&
                    key.writeBool(QStringLiteral("allow_http"), ChkAllowHttp->isChecked()) &&
                    key.writeInteger(QStringLiteral("out_vid"), RGVidOut->checkedId() == 1 ? 1 : 0) &&
                    key.writeString(QStringLiteral("out_ftp_server"), EOut_Ftp_Server->text().trimmed()) &&
                    key.writeString(QStringLiteral("out_ftp_dir"), EOut_Ftp_Dir->text().trimmed()) &&
                    key.writeString(QStringLiteral("out_ftp_user"), EOut_Ftp_User->text().trimmed()) &&
                    writeSecret(key, QStringLiteral("ftp_pass"), EFTPPass->text()) &&
                    writeSecret(key, QStringLiteral("out_ftp_pass"), EOut_Ftp_Pass->text().trimmed()) && key.sync();
    if (!ok)
        ShowMessage(msg(MsgId::ExchangeWriteError));
}

void TFrmObmen_MN::FormShow()
{
    TMyForm::FormShow();
    PageControl1->setCurrentIndex(0);
    // Read before the mode is looked at, so that in modes 1 and 2 the values set below replace the
    // saved ones.
    readRegistry();
    if (ObmenMode == 1 || ObmenMode == 2) {
        // An automatic run takes its source from the mode, so everything that could change it or
        // start another run is locked, the close button included.
        for (QWidget *w : std::initializer_list<QWidget *>{ChkPredMat, ChkReports, ChkBlank, cmbVidObmen, BtnNSTRExport,
                                                            BtnNSTRImport, EPath, BitBtn3, BitBtn1, PageControl1})
            w->setEnabled(false);
        // Mode 1 starts as an Internet exchange and mode 2 as a cloud one; showRepository() may
        // still move mode 1 to the file item.
        cmbVidObmen->setCurrentIndex(ObmenMode == 1 ? 1 : 2);
        // The archive is fetched into a folder of this run's own.
        m_work = std::make_unique<QTemporaryDir>();
        EPath->setText(FolderWithSeparator(m_work->path()));
        if (ObmenMode == 1)
            showRepository();
    } else if (EPath->text().trimmed().isEmpty()) {
        // An archive goes where the user keeps documents, not where the program runs.
        EPath->setText(GetDocumentsFolder());
    }
    // All three parts are ticked at each showing, so an automatic import asks for everything.
    ChkPredMat->setChecked(true);
    ChkReports->setChecked(true);
    ChkBlank->setChecked(true);
    // Only the captions change; the item data set in the constructor stays, so currentData() still
    // gives 0, 1 or 2.
    cmbVidObmen->setItemText(0, msg(MsgId::ExchangeViaFile));
    cmbVidObmen->setItemText(1, msg(MsgId::ExchangeViaInternet));
    cmbVidObmen->setItemText(2, msg(MsgId::ExchangeViaCloud));
    cmbVidObmenPropertiesChange();
    // Needed because idClicked is emitted for clicks only: a radio button checked by
    // readRegistry() or showRepository() does not switch the panels by itself.
    RGVidOutClick();
    // The flag limits the automatic import to one, even if the window is shown again. The zero
    // timer starts it from the event loop, after this handler has returned, and not in the middle
    // of showing the window.
    if (ObmenMode != 0 && !m_activated) {
        m_activated = true;
        QTimer::singleShot(0, this, &TFrmObmen_MN::runAutomatic);
    }
}

// The window says what the repository is: a file read where it lies, an FTP
// server, or an address on the web.
void TFrmObmen_MN::showRepository()
{
    // Fills the same widgets a user would, so that Fields() later picks the repository up like a
    // manual choice. FormShow() has already selected the Internet item, which is why only the file
    // case changes it.
    switch (PlaceOf(RepositoryAddress)) {
    case RepositoryPlace::File: {
        const QFileInfo file(LocalFileOf(RepositoryAddress).value_or(QString()));
        cmbVidObmen->setCurrentIndex(0);
        // For a file /srv/nstr/obmen.zip the folder field shows /srv/nstr/, replacing the
        // temporary folder, while m_repositoryFile keeps the full path for Fields().
        EPath->setText(FolderWithSeparator(file.absolutePath()));
        m_repositoryFile = file.absoluteFilePath();
        break;
    }
    case RepositoryPlace::Ftp: {
        const FtpPlace place = FtpPlaceOf(RepositoryAddress);
        // Id 1 selects FTP, and the parts of the address go into the download fields, not the
        // upload ones on the export tab.
        RGVidOut->button(1)->setChecked(true);
        EOut_Ftp_Server->setText(place.server);
        EOut_Ftp_Dir->setText(place.folder);
        EOut_Ftp_User->setText(place.user);
        EOut_Ftp_Pass->setText(place.password);
        break;
    }
    case RepositoryPlace::Web:
        RGVidOut->button(0)->setChecked(true);
        EFtpAdres->setText(RepositoryAddress);
        break;
    }
}

// The close button is connected to QDialog::reject, which is virtual, so its click lands here and
// is ignored while a run is going.
void TFrmObmen_MN::reject()
{
    // A cloud call's answer must reach the run: a version published is
    // recorded, an archive fetched is imported.
    if (m_running)
        return;
    TMyForm::reject();
}

void TFrmObmen_MN::runAutomatic()
{
    // Closes whether or not the import succeeded; the outcome remains in ImportOk for whoever
    // opened the window.
    runImport([this] { close(); });
}

void TFrmObmen_MN::FormClose()
{
    TMyForm::FormClose();
    // The automatic runs leave the user's exchange fields as they were.
    if (ObmenMode == 0)
        writeRegistry();
}

// The tabs hold only network settings, so they show for kind 1 alone. Import is turned off for the
// cloud in manual mode; in the other modes the button is left as FormShow() locked it.
void TFrmObmen_MN::cmbVidObmenPropertiesChange()
{
    const int kind = cmbVidObmen->currentData().toInt();
    PageControl1->setVisible(kind == 1);
    ECloudPass->setEnabled(kind == 2 && ObmenMode == 0);
    if (ObmenMode == 0)
        BtnNSTRImport->setEnabled(kind != 2);
}

void TFrmObmen_MN::RGVidOutClick()
{
    const bool ftp = RGVidOut->checkedId() == 1;
    PnlOutHttp->setVisible(!ftp);
    PnlOutFtp->setVisible(ftp);
}

void TFrmObmen_MN::BitBtn3Click()
{
    const QString folder = QFileDialog::getExistingDirectory(this, msg(MsgId::ExchangeChooseFolder), EPath->text().trimmed());
    // A cancelled chooser returns an empty string, and the current folder is kept.
    if (folder.isEmpty())
        return;
    EPath->setText(FolderWithSeparator(folder));
    WriteLog(msg(MsgId::ExchangeFolderChosen) + QLatin1Char(' ') + EPath->text());
}

// Coming back from busy does not simply enable both buttons: in mode 0 with the cloud chosen,
// export returns but import stays off, the same rule as in cmbVidObmenPropertiesChange(). In the
// automatic modes both stay disabled.
void TFrmObmen_MN::setBusy(bool busy)
{
    BtnNSTRExport->setEnabled(!busy && ObmenMode == 0);
    BtnNSTRImport->setEnabled(!busy && ObmenMode == 0 && cmbVidObmen->currentData().toInt() != 2);
}

void TFrmObmen_MN::BitBtn2Click()
{
    // Trims the field itself, so the window and the registry later hold the same path the run was
    // given.
    EFtpPath->setText(EFtpPath->text().trimmed());
    if (m_running)
        return;
    // Set before the call, because the callback may arrive before RunExport returns; setting it
    // afterwards would leave the flag on for good and the window could not be closed.
    m_running = true;
    setBusy(true);
    RunExport(Fields(), m_context, [this](bool) {
        m_running = false;
        // The buttons come back after an error too.
        setBusy(false);
    });
}

void TFrmObmen_MN::BtnNSTRImportClick()
{
    runImport([] {});
}

// If a run is already going, `then` is dropped without being called.
void TFrmObmen_MN::runImport(std::function<void()> then)
{
    if (m_running)
        return;
    m_running = true;
    setBusy(true);
    // The order matters: m_running is cleared first because `then` may close the window, which
    // reject() refuses while the flag is set, and ImportOk is stored before that so the result is
    // ready once the window closes. `then` comes last, so no member is touched after it.
    RunImport(Fields(), ObmenMode, m_context, [this, then = std::move(then)](bool imported) {
        m_running = false;
        ImportOk = imported;
        setBusy(false);
        then();
    });
}
