/*
 * Three dialogs that configure mail and deliver an order package as a zip archive. Both export
 * windows turn their fields into a PackExportRequest and get the archive in memory from
 * MakePackArchive. TFrmExportPack2 delivers first, by mail or cloud, and writes the file
 * afterwards; TFrmJurnPackExport writes the file first and then mails it. SendPackByMail serves
 * both and reads the account that TFrmNstrMail stores. Choices are kept in registry keys when a
 * window closes, in its done().
 */
#include "exchange/FrmPackExport.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/Versions.h"
#include "core/forms/StarPasswordStyle.h"
#include "exchange/MailSending.h"
#include "exchange/PackArchive.h"
#include "exchange/PackJournal.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace exchange;

namespace {

// The owner becomes the Qt parent and deletes the field. The object name equals the member name,
// so the widget can be looked up by it.
QLineEdit *edit(QWidget *owner, const char *name, const QString &text = {})
{
    auto *e = new QLineEdit(text, owner);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *check(QWidget *owner, const char *name, const QString &caption, bool on)
{
    auto *c = new QCheckBox(caption, owner);
    c->setObjectName(QLatin1String(name));
    c->setChecked(on);
    return c;
}

// A path field with a button that opens a save dialog.
QWidget *pathRow(QWidget *owner, QLineEdit *path, const QString &button)
{
    // The row is returned without a layout of its own place: the caller adds it to a form. Adding
    // path to this row's layout also moves it from the owner to the row as its parent.
    auto *row = new QWidget(owner);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *choose = new QPushButton(button, row);
    // Wide enough for the proposed path, within half the screen.
    const int frame = path->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, path);
    // Text width plus the frame and a 2 pixel margin on both sides, and 2 more for the cursor.
    // With a frame of 1 that is the text plus 2 * 3 + 2 = 8 pixels.
    const int wanted = path->fontMetrics().horizontalAdvance(path->text()) + 2 * (frame + 2) + 2;
    // This is a minimum width, so the layout may still stretch the field. On a 1920 pixel wide
    // screen the minimum never exceeds 960, however long the path is.
    path->setMinimumWidth(std::min(wanted, path->screen()->availableGeometry().width() / 2));
    layout->addWidget(path, 1);
    layout->addWidget(choose);
    // The owner is the connection's context object, so the lambda is disconnected when the window
    // goes and the captured pointers are not used after that.
    QObject::connect(choose, &QPushButton::clicked, owner, [owner, path] {
        const QString file = QFileDialog::getSaveFileName(owner, {}, path->text(), QStringLiteral("Выгрузка (*.zip)"));
        // A cancelled dialog returns an empty name and the field keeps its path. Otherwise "pack"
        // becomes "pack.zip", while "pack.ZIP" stays as typed because the suffix test ignores
        // case.
        if (!file.isEmpty())
            path->setText(file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".zip"));
    });
    return row;
}

// True means go on. When nothing exists at the path the question is skipped; any answer but Yes
// stops the export before an archive is made.
bool askOverwrite(const QString &path)
{
    return !QFileInfo::exists(path) || AskQuestion(msg(MsgId::PackageSendAskOverwrite)) == MsgAnswer::Yes;
}

// Called from inside the long archive work, which runs in the window's own thread. The label is
// painted at once, and other events are handled without user input, so a click cannot start a
// second export in the middle of the first. Such clicks are held back, not dropped.
void showProgress(QLabel *label, const QString &text)
{
    label->setText(text);
    label->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The dialog's result is not needed: SendPackByMail reads the stored account afresh at each
// sending, so new settings apply to the next letter.
void openMailSettings(QWidget *parent)
{
    TFrmNstrMail settings(parent);
    settings.exec();
}

} // namespace

// The stored account is loaded once here and written back in done(). Edits stay in the fields
// until then, so Cancel leaves the stored account as it was.
TFrmNstrMail::TFrmNstrMail(QWidget *parent)
    : TMyForm(parent), ESMTP(edit(this, "ESMTP")), ESMTPPort(edit(this, "ESMTPPort")), EPop(edit(this, "EPop")),
      EPOPPort(edit(this, "EPOPPort")), EMailLogin(edit(this, "EMailLogin")), EMailPass(edit(this, "EMailPass")),
      ChkAllowPlain(check(this, "ChkAllowPlain", QStringLiteral("Разрешить соединение без шифрования (TLS)"), false))
{
    setWindowTitle(QStringLiteral("Настройка электронной почты"));
    StarPasswordStyle::Apply(EMailPass);
    const MailAccount account = ReadMailAccount();
    ESMTP->setText(account.smtpHost);
    ESMTPPort->setText(QString::number(account.smtpPort));
    EPop->setText(account.popHost);
    EPOPPort->setText(QString::number(account.popPort));
    EMailLogin->setText(account.login);
    EMailPass->setText(account.password);
    ChkAllowPlain->setChecked(account.allowPlain);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Исходящий (SMTP) сервер"), ESMTP);
    form->addRow(QStringLiteral("Порт"), ESMTPPort);
    form->addRow(QStringLiteral("Входящий (POP) сервер"), EPop);
    form->addRow(QStringLiteral("Порт"), EPOPPort);
    form->addRow(QStringLiteral("Имя пользователя почтового сервера"), EMailLogin);
    form->addRow(QStringLiteral("Пароль"), EMailPass);
    form->addRow(ChkAllowPlain);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Both OK and Cancel end in done(), which makes it the one place to save. Only an accepted window
// writes the account; a port that cannot be used does not stop it from closing.
void TFrmNstrMail::done(int result)
{
    if (result == QDialog::Accepted) {
        // Surrounding spaces are allowed and the number must lie in 1 to 65535. " 587 " gives 587,
        // while "abc", "0" and "70000" give the default.
        const auto port = [](const QLineEdit *e, int def) {
            bool ok = false;
            const int p = e->text().trimmed().toInt(&ok);
            return ok && p > 0 && p < 65536 ? p : def;
        };
        MailAccount account;
        account.login = EMailLogin->text();
        account.password = EMailPass->text();
        account.smtpHost = ESMTP->text();
        // Ports 25 and 110 are the standard ones for SMTP and POP3. The field's wrong text is
        // replaced silently by them.
        account.smtpPort = port(ESMTPPort, 25);
        account.popHost = EPop->text();
        account.popPort = port(EPOPPort, 110);
        account.allowPlain = ChkAllowPlain->isChecked();
        CheckSettingsSaved(WriteMailAccount(account));
    }
    TMyForm::done(result);
}

// False covers both a missing account and a failed sending, and the user has been told by then, so
// callers need no message of their own. The archive comes from memory; fileName is only passed on
// to the letter.
bool SendPackByMail(const QString &fileName, const QByteArray &archive, const QString &recipients, int depno)
{
    const MailAccount account = ReadMailAccount();
    // Checked before the recipients are parsed, so an unset account gets its own message and not
    // the general advice about the connection.
    if (!account.canSend()) {
        WriteLogCode(QLatin1Char('E'), msg(MsgId::MailNotConfigured));
        ShowMessage(msg(MsgId::MailNotConfigured));
        return false;
    }
    // Parsing the recipients and building the letter are inside the try as well, so an exception
    // from either is reported like a failed connection and does not reach the calling window.
    try {
        const QStringList to = ParseRecipients(recipients);
        SendLetterShowingProgress(QApplication::activeWindow(), account, to,
                                  BuildPackLetter(account.login, to, depno, fileName, archive));
        return true;
    } catch (const std::exception &e) {
        ReportError(e, msg(MsgId::PackageSendDataError) + QLatin1Char('\n') + msg(MsgId::PackageSendAttention) +
                           QLatin1Char(' ') + msg(MsgId::PackageSendNotSent) + QLatin1Char('\n') +
                           msg(MsgId::PackageSendCheckInternet));
        return false;
    }
}

// The last used kind, recipients and contents come from the export_default key, which done()
// writes after a successful sending. The cloud pointer is kept as given and may be null;
// BtnSendClick checks it.
TFrmExportPack2::TFrmExportPack2(TFrmData &data, const PackExportSubject &subject, PackCloud *cloud, QWidget *parent)
    : TMyForm(parent), cmbVidExport(new QComboBox(this)), cmbMailRec(new QComboBox(this)),
      EPath(edit(this, "EPath", subject.path)), BtnSend(new QPushButton(QStringLiteral("Отправить"), this)),
      ProgressBar(new QProgressBar(this)), LInfo(new QLabel(this)), m_data(data), m_subject(subject), m_cloud(cloud)
{
    setWindowTitle(QStringLiteral("Отправка пакета заказов"));
    cmbVidExport->setObjectName(QStringLiteral("cmbVidExport"));
    // The order of these items is the numbering of the kinds: 0 file, 1 mail, 2 cloud. The sending
    // code, Kind() and the stored LastExportType depend on it.
    cmbVidExport->addItems({msg(MsgId::PackageSendToFile), msg(MsgId::PackageSendByMail), msg(MsgId::PackageSendViaCloud)});
    const reg::Key defaults = reg::Key::open(QStringLiteral("export_default"));
    // A stored number outside the list is pulled to its nearest end: 7 selects the cloud, -1 the
    // file.
    cmbVidExport->setCurrentIndex(std::clamp(defaults.readInteger(QStringLiteral("LastExportType"), 0), 0, 2));
    cmbMailRec->setObjectName(QStringLiteral("cmbMailRec"));
    cmbMailRec->setEditable(true);
    // Up to eleven recipients, export_mail_0 to export_mail_10. Empty entries are skipped, so gaps
    // in the numbering do no harm.
    for (int i = 0; i <= 10; ++i) {
        const QString r = defaults.readString(QStringLiteral("export_mail_%1").arg(i));
        if (!r.isEmpty())
            cmbMailRec->addItem(r);
    }
    // The content boxes are on unless something other than 1 was stored; done() writes 1 or 0.
    ChkAks = check(this, "ChkAks", QStringLiteral("Аксессуары"), defaults.readInteger(QStringLiteral("export_aks"), 1) == 1);
    ChkJob = check(this, "ChkJob", QStringLiteral("Работы"), defaults.readInteger(QStringLiteral("export_job"), 1) == 1);
    ChkPlat = check(this, "ChkPlat", QStringLiteral("Оплаты"), defaults.readInteger(QStringLiteral("export_plat"), 1) == 1);
    // Shown for information only: the box is checked and disabled, and the request has no flag for
    // products.
    auto *products = check(this, "ChkIzd", QStringLiteral("Изделия"), true);
    products->setEnabled(false);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    BtnSend->setDefault(true);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вид выгрузки"), cmbVidExport);
    form->addRow(QStringLiteral("Почта получателя"), cmbMailRec);
    form->addRow(QStringLiteral("Файл выгрузки"), pathRow(this, EPath, QStringLiteral("...")));
    auto *content = new QVBoxLayout;
    for (QCheckBox *c : {products, ChkAks, ChkJob, ChkPlat})
        content->addWidget(c);
    auto *group = new QWidget(this);
    group->setLayout(content);
    form->addRow(QStringLiteral(" Содержание выгрузки "), group);
    auto *mail = new QPushButton(QStringLiteral("Настройка почты"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mail);
    buttons->addStretch();
    buttons->addWidget(BtnSend);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ProgressBar);
    layout->addWidget(LInfo);
    layout->addLayout(buttons);
    // The recipient matters only for kind 1. The stored index was set before the signal was
    // connected, so the function is also called once by hand to bring the field into line.
    const auto kindChanged = [this] { cmbMailRec->setEnabled(cmbVidExport->currentIndex() == 1); };
    connect(cmbVidExport, &QComboBox::currentIndexChanged, this, kindChanged);
    kindChanged();
    connect(BtnSend, &QPushButton::clicked, this, &TFrmExportPack2::BtnSendClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mail, &QPushButton::clicked, this, [this] { openMailSettings(this); });
}

int TFrmExportPack2::Kind() const
{
    return cmbVidExport->currentIndex();
}

// File and mail are sent straight away. The cloud needs a connection first, and its answer comes
// through a callback that calls send(2) itself.
void TFrmExportPack2::BtnSendClick()
{
    // A cloud question or a sending leaves the event loop running, so the button can be clicked
    // again. The flag makes that click do nothing.
    if (m_sending)
        return;
    const int kind = Kind();
    if (kind != 2) {
        send(kind);
        return;
    }
    const auto unavailable = [] {
        ShowMessage(msg(MsgId::PackageSendCloudUnavailable) + QStringLiteral("\n\r") + msg(MsgId::SetUpCloudConnection));
    };
    // A null cloud gets the same message as one that is not connected, and m_sending has not been
    // raised yet, so nothing needs resetting.
    if (!m_cloud) {
        unavailable();
        return;
    }
    // The cloud may be asked whether it is there: the window goes on
    // meanwhile, and a second click is ignored.
    m_sending = true;
    // m_sending goes up before this call, so an answer that arrives within the call is not
    // overwritten afterwards. The callback lowers it first: send() raises it again, and without a
    // connection the user can retry.
    m_cloud->Connected(this, [this, unavailable](bool connected) {
        m_sending = false;
        if (connected)
            send(2);
        else
            unavailable();
    });
}

// After a file or a letter m_cloudSending is false and the window is free again. After a started
// cloud sending it is true, and m_sending stays up until the callback lowers both.
void TFrmExportPack2::send(int kind)
{
    m_sending = true;
    sendNow(kind);
    // A cloud sending goes on until its answer.
    m_sending = m_cloudSending;
}

// Makes the archive and delivers it by kind. Files and letters finish here through sent(); the
// cloud branch returns early and its callback calls sent() later. Exceptions are reported here,
// which lets send() always reset its flag.
void TFrmExportPack2::sendNow(int kind)
{
    const QString target = EPath->text().trimmed();
    try {
        WriteLogCode(QLatin1Char('I'), msg(MsgId::PackageSendNumberKind) + QLatin1Char(' ') +
                                           QString::number(m_subject.idPack) + QLatin1Char(' ') + QString::number(kind));
        if (!askOverwrite(target))
            return;
        // The same text is used for the target as for the overwrite question and the final save.
        // The last member, the archive password in TFrmJurnPackExport, stays empty here.
        PackExportRequest request{{m_subject.idPack, m_subject.docdate, m_subject.depno, ProgramVersion},
                                  {ChkAks->isChecked(), ChkJob->isChecked(), ChkPlat->isChecked()},
                                  target,
                                  {}};
        const QByteArray archive =
            MakePackArchive(m_data.IBTransaction1, request, [this](const QString &t) { showProgress(LInfo, t); });
        // The letter goes before the file is written, so a failed mailing leaves no new file and
        // the window stays open for another try.
        if (kind == 1) {
            showProgress(LInfo, msg(MsgId::PackageSendingMail));
            if (!SendPackByMail(target, archive, cmbMailRec->currentText(), m_subject.depno)) {
                LInfo->clear();
                return;
            }
        } else if (kind == 2) {
            showProgress(LInfo, msg(MsgId::PackageSendingCloud));
            // The GUID is made before the sending and travels with the package. It stays in the
            // callback until the cloud accepts, so SentGuid() returns nothing new for a failed
            // attempt.
            const PackCloudInfo info{GetSprConstInt(m_data.IBTransaction1, QStringLiteral("NSTR_VER")),
                                     PackageDepno(m_data.IBTransaction1, m_subject.idPack), NewGuidStr()};
            // The window answers while the cloud takes the package; its
            // answer finishes the sending.
            m_cloudSending = true;
            // sendNow() has returned long before a late answer, so the callback holds its own
            // copies of the target, archive and GUID. For QByteArray this copy shares the data and
            // costs little.
            m_cloud->Send(archive, info, this, [this, target, archive, guid = info.guid](int code) {
                m_cloudSending = false;
                m_sending = false;
                // Any code but 0 is a failure: no file is written, both flags are already down,
                // and the window can send again or be cancelled.
                if (code != 0) {
                    LInfo->setText(msg(MsgId::PackageSendCloudError));
                    WriteLogCode(QLatin1Char('E'), msg(MsgId::PackageSendCloudError));
                    return;
                }
                // Set before sent(), because sent() accepts the window and the opener may read
                // SentGuid() as soon as it closes.
                m_guid = guid;
                // Raised again while the file is saved and the message is shown, so a click in
                // that time starts nothing.
                m_sending = true;
                sent(target, archive);
                m_sending = false;
            });
            return;
        }
        sent(target, archive);
    } catch (const std::exception &e) {
        ReportError(e, msg(MsgId::PackageSendExportError), {}, QStringLiteral(" "));
    }
}

// The common end of all three kinds. A failed save is reported and skips accept(), so the window
// stays open and done() stores no settings.
void TFrmExportPack2::sent(const QString &target, const QByteArray &archive)
{
    try {
        SaveWhole(target, archive);
        LInfo->clear();
        WriteLogCode(QLatin1Char('I'), msg(MsgId::PackageSendDone));
        ShowMessage(msg(MsgId::PackageSendDone));
        accept();
    } catch (const std::exception &e) {
        ReportError(e, msg(MsgId::PackageSendExportError), {}, QStringLiteral(" "));
    }
}

void TFrmExportPack2::done(int result)
{
    // The cloud's answer must reach the window: the package may be there
    // already, and the journal records it only through this window.
    if (m_cloudSending && result != QDialog::Accepted)
        return;
    // Only sent() accepts this window, so these settings describe a sending that succeeded.
    if (result == QDialog::Accepted) {
        reg::Key last = reg::Key::create(QStringLiteral("Export_Pack"));
        // The folder is kept with its trailing slash: "/data/out/p.zip" is stored as "/data/out/".
        bool stored = last.writeString(QStringLiteral("LastPath"), QFileInfo(EPath->text()).absolutePath() + QLatin1Char('/')) &&
                      last.sync();
        reg::Key defaults = reg::Key::create(QStringLiteral("export_default"));
        // The write stands before "&& stored" on purpose. The other way round, one failed write
        // would skip all later ones; this way each is tried and stored still ends false.
        stored = defaults.writeInteger(QStringLiteral("LastExportType"), Kind()) && stored;
        stored = defaults.writeInteger(QStringLiteral("export_aks"), ChkAks->isChecked() ? 1 : 0) && stored;
        stored = defaults.writeInteger(QStringLiteral("export_job"), ChkJob->isChecked() ? 1 : 0) && stored;
        stored = defaults.writeInteger(QStringLiteral("export_plat"), ChkPlat->isChecked() ? 1 : 0) && stored;
        QStringList remembered;
        for (int i = 0; i < cmbMailRec->count(); ++i)
            remembered << cmbMailRec->itemText(i);
        // The typed address may be absent from the list, so it is passed separately. The names
        // written below are those the constructor reads.
        const QStringList rotated = RotateRecipients(cmbMailRec->currentText(), remembered);
        for (int i = 0; i < rotated.size(); ++i)
            stored = defaults.writeString(QStringLiteral("export_mail_%1").arg(i), rotated.at(i)) && stored;
        CheckSettingsSaved(defaults.sync() && stored);
    }
    TMyForm::done(result);
}

// The contents start checked each time, unlike in TFrmExportPack2. byMail only presets the mail
// box, and the user may still change it.
TFrmJurnPackExport::TFrmJurnPackExport(TFrmData &data, const PackExportSubject &subject, bool byMail, QWidget *parent)
    : TMyForm(parent), EPath(edit(this, "EPath", subject.path)), EPass(edit(this, "EPass")), EMailRec(edit(this, "EMailRec")),
      ChkSendMail(check(this, "ChkSendMail", QStringLiteral("Отправить по почте"), byMail)),
      ChkAks(check(this, "ChkAks", QStringLiteral("Аксессуары"), true)),
      ChkJob(check(this, "ChkJob", QStringLiteral("Работы"), true)),
      ChkPlat(check(this, "ChkPlat", QStringLiteral("Оплаты"), true)),
      BtnExport(new QPushButton(QStringLiteral("Выгрузить"), this)), LInfo(new QLabel(this)), LInfo2(new QLabel(this)),
      m_data(data), m_subject(subject)
{
    setWindowTitle(QStringLiteral("Выгрузка"));
    EPass->setEchoMode(QLineEdit::Password);
    EMailRec->setText(reg::Key::open(QStringLiteral("Export_Pack")).readString(QStringLiteral("mail_rec")));
    LInfo->setText(PackInfoText(subject.idPack, subject.depno));
    auto *products = check(this, "ChkIzd", QStringLiteral("Изделия"), true);
    products->setEnabled(false);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Файл выгрузки:"), pathRow(this, EPath, QStringLiteral("Выбрать")));
    form->addRow(QStringLiteral("Пароль на архив:"), EPass);
    form->addRow(ChkSendMail);
    form->addRow(QStringLiteral("Получатель:"), EMailRec);
    auto *content = new QHBoxLayout;
    for (QCheckBox *c : {products, ChkAks, ChkJob, ChkPlat})
        content->addWidget(c);
    auto *mail = new QPushButton(QStringLiteral("Настройка почты"), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mail);
    buttons->addStretch();
    buttons->addWidget(BtnExport);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LInfo);
    layout->addLayout(form);
    layout->addLayout(content);
    layout->addWidget(LInfo2);
    layout->addLayout(buttons);
    connect(BtnExport, &QPushButton::clicked, this, &TFrmJurnPackExport::BtnExportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(mail, &QPushButton::clicked, this, [this] {
        TFrmNstrMail settings(this);
        if (settings.exec() == QDialog::Accepted)
            EMailRec->setText(reg::Key::open(QStringLiteral("Export_Pack")).readString(QStringLiteral("mail_rec")));
    });
}

// Runs from start to end within the click. On success the window closes; on an exception it stays
// open with the button enabled again.
void TFrmJurnPackExport::BtnExportClick()
{
    const QString target = EPath->text().trimmed();
    if (!askOverwrite(target))
        return;
    // The progress display and the mailing can handle events, so the button is disabled to keep
    // one export from starting inside another. Each way out below enables it again.
    BtnExport->setEnabled(false);
    try {
        PackExportRequest request{{m_subject.idPack, m_subject.docdate, m_subject.depno, ProgramVersion},
                                  {ChkAks->isChecked(), ChkJob->isChecked(), ChkPlat->isChecked()},
                                  target,
                                  EPass->text()};
        const QByteArray archive =
            MakePackArchive(m_data.IBTransaction1, request, [this](const QString &t) { showProgress(LInfo2, t); });
        // The archive is named like its entry, in the target's folder.
        const QString file = QFileInfo(target).absoluteDir().filePath(PackBaseName(target) + QStringLiteral(".zip"));
        // Saved before mailing, so the file remains even when the letter fails.
        SaveWhole(file, archive);
        LInfo2->clear();
        // A failed letter does not throw: SendPackByMail has reported it and returned false. The
        // export still counts as finished, and Mailed() tells the opener whether the letter went.
        if (ChkSendMail->isChecked())
            m_mailed = SendPackByMail(file, archive, EMailRec->text(), m_subject.depno);
        BtnExport->setEnabled(true);
        ShowMessage(msg(MsgId::ExportFinished));
        accept();
    } catch (const std::exception &e) {
        BtnExport->setEnabled(true);
        ReportError(e, msg(MsgId::PackageSendExportError), {}, QStringLiteral(" "));
    }
}

// The recipient is stored however the window closes, Cancel included, since there is no test of
// the result. The sync is skipped when the write has already failed.
void TFrmJurnPackExport::done(int result)
{
    reg::Key recipients = reg::Key::create(QStringLiteral("Export_Pack"));
    CheckSettingsSaved(recipients.writeString(QStringLiteral("mail_rec"), EMailRec->text()) && recipients.sync());
    TMyForm::done(result);
}
