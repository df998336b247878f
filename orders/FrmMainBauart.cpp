#include "orders/FrmMainBauart.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/forms/LoginUser.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/SetupUser.h"
#include "core/forms/StartUp.h"
#include "core/forms/localize_dev.h"
#include "model/QxCadGlShared.h"
#include "orders/ReportMenu.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QAction *makeAction(QObject *parent, const char *name, const QString &text)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(false);
    return action;
}

QDateTimeEdit *makePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateTimeEdit(QDate::currentDate(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

QToolButton *menuButton(QWidget *parent, const QString &text, QMenu *menu)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

int quarterFirstMonth(const QDate &date)
{
    return (date.month() - 1) / 3 * 3 + 1;
}

} // namespace

QDate PeriodBegin(int vid, const QDate &today, const QDate &fixed, const QDate &current)
{
    switch (vid) {
    case 0:
        return today;
    case 1:
        return QDate(today.year(), today.month(), 1);
    case 2:
        return QDate(today.year(), quarterFirstMonth(today), 1);
    case 3:
        return QDate(today.year(), 1, 1);
    case 4:
        return fixed;
    default:
        return current;
    }
}

QDate PeriodEnd(int vid, const QDate &today, const QDate &fixed, const QDate &current)
{
    switch (vid) {
    case 0:
        return today;
    case 1:
        return QDate(today.year(), today.month(), today.daysInMonth());
    case 2: {
        const QDate last(today.year(), quarterFirstMonth(today) + 2, 1);
        return QDate(last.year(), last.month(), last.daysInMonth());
    }
    case 3:
        return QDate(today.year(), 12, 31);
    case 4:
        return fixed;
    default:
        return current;
    }
}

TFrmMainBauart::TFrmMainBauart(QWidget *parent) : TMyForm(parent)
{
    // The widgets' own texts, once and after the translation has been read.
    LocalizeDevExpress();
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmMainBauart"));
    setWindowTitle(msg(MsgId::ApplicationTitle));
    resize(1024, 768);

    AChangeUser = makeAction(this, "AChangeUser", QStringLiteral("Войти под другим пользователем"));
    ASetup = makeAction(this, "ASetup", QStringLiteral("Сменить базу данных"));
    AAbout = makeAction(this, "AAbout", QStringLiteral("О программе"));
    ASprConst = makeAction(this, "ASprConst", QStringLiteral("Значения по умолчанию"));
    ASprSotr = makeAction(this, "ASprSotr", QStringLiteral("Сотрудники"));
    ADBBackup = makeAction(this, "ADBBackup", QStringLiteral("Создание резервной копии базы"));
    ADBRestore = makeAction(this, "ADBRestore", QStringLiteral("Восстановление из резервной копии базы"));
    ACheckDataBaseFull = makeAction(this, "ACheckDataBaseFull", QStringLiteral("Проверка базы полная"));

    connect(AChangeUser, &QAction::triggered, this, &TFrmMainBauart::AChangeUserExecute);
    connect(ASetup, &QAction::triggered, this, &TFrmMainBauart::ASetupExecute);

    // The windows of the other actions come with their own parts of the
    // program; until then the actions stay disabled whatever the rights.
    m_rightActions = {
        {AChangeUser, 79, true},  {ASetup, 78, true},     {AAbout, 0, false},
        {ASprConst, 27, false},   {ASprSotr, 1, false},   {ADBBackup, 43, false},
        {ADBRestore, 44, false},  {ACheckDataBaseFull, 81, false},
    };

    auto *menuBar = new QMenuBar(this);
    QMenu *admin = menuBar->addMenu(QStringLiteral("Администрирование"));
    admin->addAction(ASetup);
    admin->addAction(AChangeUser);
    admin->addSeparator();
    admin->addAction(ASprSotr);
    admin->addAction(ASprConst);
    admin->addSeparator();
    admin->addAction(ADBBackup);
    admin->addAction(ADBRestore);
    admin->addAction(ACheckDataBaseFull);
    QMenu *help = menuBar->addMenu(QStringLiteral("Помощь"));
    help->addAction(AAbout);

    PMPrintAcc = new QMenu(this);
    PMPrintAcc->setObjectName(QStringLiteral("PMPrintAcc"));
    PMPrintRun = new QMenu(this);
    PMPrintRun->setObjectName(QStringLiteral("PMPrintRun"));
    CalBeg = makePicker(this, "CalBeg");
    CalEnd = makePicker(this, "CalEnd");

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBarAcc"));
    tools->addWidget(menuButton(tools, QStringLiteral("Печать"), PMPrintAcc));
    tools->addWidget(menuButton(tools, QStringLiteral("Выполн."), PMPrintRun));
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Период с "), tools));
    tools->addWidget(CalBeg);
    tools->addWidget(new QLabel(QStringLiteral(" по "), tools));
    tools->addWidget(CalEnd);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(tools);
    layout->addStretch();

    tmrCloud = new QTimer(this);
    tmrCloud->setObjectName(QStringLiteral("tmrCloud"));
}

TFrmMainBauart::~TFrmMainBauart()
{
    if (m_hooksInstalled)
        LoginHooks = TLoginHooks();
}

void TFrmMainBauart::InstallLoginHooks()
{
    m_hooksInstalled = true;
    LoginHooks.ApplyUserRights = [this] { ApplyUserRights(); };
    LoginHooks.ForgetCopiedProduct = [this] { ForgetCopiedProduct(); };
    LoginHooks.ReadSettings = [this] { ReadSettings(); };
    LoginHooks.BuildReportMenus = [this] { BuildReportMenus(); };
    LoginHooks.ResetSketchFontHeight = ResetSketchFontHeight;
    LoginHooks.SetMainCaption = [this](const QString &caption) { setWindowTitle(caption); };
}

void TFrmMainBauart::ApplyUserRights()
{
    LoadUserRights(*FrmData);
    for (const RightAction &a : std::as_const(m_rightActions))
        a.action->setEnabled(a.available && (a.right == 0 || FrmData->Rights[a.right]));
}

void TFrmMainBauart::ReadSettings()
{
    const TJournalPeriod period = ReadSettingsGlobals(FrmData->IBTransaction1, InstallCodeName());

    if (CLOUD_REFRESH_TIME >= 1) {
        tmrCloud->setInterval(CLOUD_REFRESH_TIME * 60000);
        if (tmrCloudTag == -1) {
            tmrCloudTag = 0;
            tmrCloud->start();
        }
    } else {
        tmrCloud->stop();
        tmrCloudTag = -1;
    }

    const QDate today = QDate::currentDate();
    CalBeg->setDate(PeriodBegin(period.PER_VID_BEG, today, period.PER_DATE_BEG.date(), CalBeg->date()));
    CalEnd->setDateTime(
        QDateTime(PeriodEnd(period.PER_VID_END, today, period.PER_DATE_END.date(), CalEnd->date()), QTime(0, 0)));
}

void TFrmMainBauart::BuildReportMenus()
{
    BuildReportMenu(1, PMPrintAcc, FrmData->IBTransaction1, FrmData->UserLevel, APrintExecute);
    BuildReportMenu(2, PMPrintRun, FrmData->IBTransaction1, FrmData->UserLevel, APrintExecute);
}

void TFrmMainBauart::ForgetCopiedProduct()
{
    CopiedIdStr = 0;
    CopiedIdDoc = 0;
}

void TFrmMainBauart::AChangeUserExecute()
{
    if (AskQuestion(msg(MsgId::MainAskChangeUser)) != MsgAnswer::Yes)
        return;
    if (LoginUser(*FrmData, false) != LoginOk)
        QApplication::quit();
}

void TFrmMainBauart::ASetupExecute()
{
    if (!TFrmSetupUser::Execute(this))
        return;
    if (FrmData->Connected() && AskQuestion(msg(MsgId::MainAskChangeDatabase)) == MsgAnswer::No)
        return;
    TConnectLoopServices services = DataModuleServices(*FrmData);
    // A cancelled login leads back to the connection dialog, not out of the program.
    services.LoginUser = [](bool allowChangeDatabase) {
        const int result = LoginUser(*FrmData, allowChangeDatabase);
        return result == LoginCancelled ? LoginChangeDatabase : result;
    };
    switch (RunConnectLoop(services)) {
    case TConnectLoopResult::LoggedIn:
        break;
    case TConnectLoopResult::EndProgram:
        QApplication::quit();
        break;
    case TConnectLoopResult::Cancelled:
        if (!FrmData->Connected()) {
            LoadBasaConnectParams();
            if (FrmData->ConnectBasa() == TFrmData::ConnectOk) {
                FrmData->SetContextVariable(QStringLiteral("QX_USER_NAME"), FrmData->UserName);
                FrmData->SetContextVariable(QStringLiteral("QX_USER_ID"), QString::number(FrmData->UserId));
            }
        }
        break;
    }
}

void TFrmMainBauart::FormShow()
{
    TMyForm::FormShow();
    if (!m_shown && FrmData) {
        m_shown = true;
        FrmData->RefreshAllowed = true;
    }
}

void TFrmMainBauart::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        TMyForm::keyPressEvent(event);
}
