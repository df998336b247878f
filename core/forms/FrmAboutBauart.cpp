/*
 * Builds the about box and its feedback window, and carries one feedback from the click to the
 * answer. The constructor lays out the widgets; FormShow writes the values that can change between
 * showings and has fillUsers read the attachments. btnFeedbackClick tests the pause since the last
 * sending, asks for the text in a TFrmFeedback and passes it to the hook, whose answer reaches
 * feedbackEnded. The sending flag belongs to the window, while the time of the last success lies
 * in the caller's TFeedbackSpacing and so outlives it.
 */
#include "core/forms/FrmAboutBauart.h"

#include "core/Consts.h"
#include "core/DbBackup.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/Versions.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Counted in UTF-16 units as QString::size() does, so a character outside the basic plane takes
// two of the 1000.
constexpr int kFeedbackLength = 1000;

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression. The name must be Latin-1.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The data, the hooks and the spacing are kept as references, so all three must outlive the
// window. Labels created without a text here get theirs in FormShow.
TFrmAboutBauart::TFrmAboutBauart(TFrmData &data, const TAboutHooks &hooks, TFeedbackSpacing &spacing,
                                 QWidget *parent)
    : TMyForm(parent), m_data(data), m_hooks(hooks), m_spacing(spacing)
{
    setObjectName(QStringLiteral("FrmAboutBauart"));
    setWindowTitle(QStringLiteral("О программе"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    tsMain = named(new QWidget(PageControl1), "tsMain");
    tsUsers = named(new QWidget(PageControl1), "tsUsers");
    PageControl1->addTab(tsMain, QStringLiteral("Основные"));
    PageControl1->addTab(tsUsers, QStringLiteral("Подключенные пользователи"));

    auto *title = named(new QLabel(QCoreApplication::applicationName(), tsMain), "ProductName");
    QFont big = title->font();
    // The title is scaled from the widget's own font, so it follows the system's setting: 10
    // points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    Version = named(new QLabel(tsMain), "Version");
    LFBMode = named(new QLabel(QStringLiteral("Режим доступа: разделенный"), tsMain), "LFBMode");
    LGuidDataBase = named(new QLabel(tsMain), "LGuidDataBase");
    LGuidDataBase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LNstrVer = named(new QLabel(tsMain), "LNstrVer");
    btnFeedback = named(new QPushButton(QStringLiteral("Ваш отзыв"), tsMain), "btnFeedback");
    connect(btnFeedback, &QPushButton::clicked, this, &TFrmAboutBauart::btnFeedbackClick);
    auto *main = new QVBoxLayout(tsMain);
    main->addWidget(title);
    main->addWidget(Version);
    main->addWidget(LFBMode);
    main->addStretch();
    main->addWidget(LGuidDataBase);
    main->addWidget(LNstrVer);
    auto *feedback = new QHBoxLayout;
    feedback->addWidget(btnFeedback);
    feedback->addStretch();
    main->addLayout(feedback);

    MemUsers = named(new QTableWidget(0, 3, tsUsers), "MemUsers");
    MemUsers->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Время подключения"), QStringLiteral("Компьютер")});
    MemUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MemUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    MemUsers->verticalHeader()->hide();
    MemUsers->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(tsUsers))->addWidget(MemUsers);

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(480, 340);
}

// The base runs first, so the texts set below are the last ones written to the labels. Everything
// is read again at each showing.
void TFrmAboutBauart::FormShow()
{
    TMyForm::FormShow();
    PageControl1->setCurrentIndex(0);
    // An empty std::function converts to false, which hides the button when no sender was filled
    // in.
    btnFeedback->setVisible(bool(m_hooks.Feedback));
    Version->setText(msg(MsgId::AboutProgramVersion) + QLatin1Char(' ') + ProgramVersion);

    QString mode = QStringLiteral("Режим доступа: разделенный");
    // This count comes from AttachedUsers(), while the second page runs a query of its own, so the
    // two can differ when somebody connects in between.
    mode += QLatin1Char('\n') + msgFormat(MsgId::AboutUsersConnected, int(m_data.AttachedUsers().size()));
    QString server;
    // The version is only informative: when reading it throws, the string stays empty and the
    // window opens with the bare server label.
    try {
        server = m_data.BASA.info().serverVersion;
    } catch (const std::exception &) {
    }
    mode += QLatin1Char('\n') + msg(MsgId::AboutServer) + QLatin1Char(' ') + server;
    // The engine inside the program serves a database on this computer.
    if (IsLocalDatabase(m_data.DatabaseName()))
        mode += QLatin1Char(' ') + msg(MsgId::AboutLocalServer);
    LFBMode->setText(mode);
    LGuidDataBase->setText(msg(MsgId::AboutDatabaseCode) + QLatin1Char(' ') + m_data.DatabaseGuid);
    // Zero stands for no version to show: the label is hidden and its text and date are not
    // composed.
    LNstrVer->setVisible(Settings().NSTR_VER != 0);
    if (Settings().NSTR_VER != 0)
        LNstrVer->setText(msgFormat(MsgId::AboutSettingsVersion, Settings().NSTR_VER) + QLatin1Char(' ') +
                          QLocale().toString(Settings().NSTR_DATETIME, QLocale::ShortFormat));
    fillUsers();
}

// The attachments in a read-only transaction of their own; the engine's own
// service attachments are not users.
void TFrmAboutBauart::fillUsers()
{
    MemUsers->setRowCount(0);
    try {
        // A copy of the main transaction's options with only the access mode changed; the main
        // transaction itself is neither used nor altered.
        fb::TransactionOptions options = m_data.IBTransaction1.options();
        options.readOnly = true;
        fb::Transaction tr(m_data.BASA, options);
        // Ordering by connection time makes the first column number the attachments from the
        // oldest, starting at 1.
        fb::Query query(tr, QStringLiteral("select mon$timestamp, mon$remote_address from mon$attachments "
                                           "where mon$system_flag = 0 order by mon$timestamp"));
        query.execute();
        while (query.next()) {
            const int row = MemUsers->rowCount();
            MemUsers->insertRow(row);
            MemUsers->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            MemUsers->setItem(row, 1, new QTableWidgetItem(QLocale().toString(query.toDateTime(0), QLocale::ShortFormat)));
            MemUsers->setItem(row, 2, new QTableWidgetItem(query.toString(1).left(1024)));
        }
        // The cursor is closed before the commit ends the transaction it reads in.
        query.close();
        tr.commit();
        MemUsers->resizeColumnsToContents();
        MemUsers->horizontalHeader()->setStretchLastSection(true);
        // Undoes the disabling left by an earlier failed reading, since the list is filled anew at
        // each showing.
        tsUsers->setEnabled(true);
    } catch (const std::exception &) {
        // A failure in the middle may have left some rows; they are dropped and the page is
        // disabled, so a partial list is not taken for the whole. The rest of the window stays
        // usable.
        MemUsers->setRowCount(0);
        tsUsers->setEnabled(false);
    }
}

void TFrmAboutBauart::btnFeedbackClick()
{
    // One feedback at a time: a click while one is on its way is ignored.
    if (m_sending)
        return;
    // Read once, before the dialog opens, and used both for the test and as the time of sending.
    // The minute therefore runs from the click: clicked at 12:00:00 and answered at 12:00:40, the
    // next feedback is accepted from 12:01:00.
    const QDateTime now = m_spacing.Now();
    // An invalid LastSent means that nothing was sent yet. After 59 seconds the click is still
    // refused, after 60 it passes.
    if (m_spacing.LastSent.isValid() && m_spacing.LastSent.secsTo(now) < 60) {
        ShowInfo(QStringLiteral("Пожалуйста, подождите немного. Очередь сообщений переполнена."));
        return;
    }
    TFrmFeedback window(this);
    if (window.exec() != QDialog::Accepted)
        return;
    // The dialog lives on the stack, so its editor can still be read after exec() has returned. A
    // text of blanks only becomes empty and ends the step without a message.
    const QString text = window.mmoFeedback->toPlainText().trimmed();
    if (text.isEmpty() || !m_hooks.Feedback)
        return;
    // Set before the hook is called, so the answer, whenever it comes, finds the flag standing and
    // clears it.
    m_sending = true;
    btnFeedback->setEnabled(false);
    // The window is passed as the context, which stops the answer once the window is gone; the
    // callback captures this and relies on that. The click's time travels along in the callback.
    m_hooks.Feedback(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(80), ProgramVersion,
                     m_data.DatabaseGuid, text, this, [this, now](bool sent) { feedbackEnded(sent, now); });
}

// Ends the sending in both outcomes, so the button works again before any message is shown.
void TFrmAboutBauart::feedbackEnded(bool sent, const QDateTime &asked)
{
    m_sending = false;
    btnFeedback->setEnabled(true);
    if (!sent) {
        ShowMsg({MsgIcon::Error, MsgButtons::Ok, QStringLiteral("Очень жаль, но..."), QStringLiteral("Нет соединения с интернетом.")});
        return;
    }
    // Written only after a success: a failed sending does not start the minute, and the user can
    // try again at once.
    m_spacing.LastSent = asked;
    ShowInfo(QStringLiteral("Благодарим Вас за сотрудничество.\nВаш отзыв очень важен для нас."));
}

// Only collects the text. OK is accepted with an empty editor too; the caller trims the text and
// drops an empty one.
TFrmFeedback::TFrmFeedback(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmFeedback"));
    setWindowTitle(QStringLiteral("Ваш отзыв"));
    auto *info = named(new QLabel(QStringLiteral("Отправьте нам предложения или замечания по программе. Мы ценим Ваше мнение."), this),
                       "Panel1");
    info->setWordWrap(true);
    mmoFeedback = named(new QPlainTextEdit(this), "mmoFeedback");
    connect(mmoFeedback, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmoFeedback->toPlainText();
        if (text.size() > kFeedbackLength) {
            // Setting the text emits textChanged again; the nested call finds exactly 1000 units
            // and stops there. With 1005 units after a paste, the last 5 are cut, wherever the
            // paste went in.
            mmoFeedback->setPlainText(text.left(kFeedbackLength));
            // Replacing the text puts the cursor at the start, so it is moved back to the end for
            // further typing.
            mmoFeedback->moveCursor(QTextCursor::End);
        }
    });
    auto *buttons = new QDialogButtonBox(this);
    auto *send = buttons->addButton(QStringLiteral("Отправить"), QDialogButtonBox::AcceptRole);
    send->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(mmoFeedback, 1);
    layout->addWidget(buttons);
    resize(420, 300);
}
