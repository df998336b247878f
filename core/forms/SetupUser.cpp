/*
 * Edits the database path, user and password on a private copy of the connection values.
 * FormShow() fills the boxes from the copy, and done() writes them back only when the dialog is
 * accepted. EditBasaConnection() runs the dialog through Execute() and replaces the data module's
 * values after OK; it does not open or close a connection.
 */
#include "core/forms/SetupUser.h"

#include "core/FrmData.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFrmSetupUser::TFrmSetupUser(const TBasaConnectParams &values, QWidget *parent)
    : TMyForm(parent), m_values(values)
{
    setObjectName(QStringLiteral("FrmSetupUser"));
    setWindowTitle(QStringLiteral("Подключение к базе"));
    // Set on the dialog so that the child widgets inherit it. The size is in pixels and does not
    // follow the font size of the system.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    setFont(font);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(pages);
    page->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(page, QStringLiteral("Подключение"));

    auto *heading = new QLabel(QStringLiteral("Настройка подключения к базе"), page);
    heading->setObjectName(QStringLiteral("Label4"));
    auto *lblPath = new QLabel(QStringLiteral("Путь до базы:"), page);
    lblPath->setObjectName(QStringLiteral("Label1"));
    EPath = new QLineEdit(page);
    EPath->setObjectName(QStringLiteral("EPath"));
    auto *btnSelect = new QPushButton(QStringLiteral("Выбрать"), page);
    btnSelect->setObjectName(QStringLiteral("BtnSelect"));
    auto *lblUser = new QLabel(QStringLiteral("Имя пользователя:"), page);
    lblUser->setObjectName(QStringLiteral("Label2"));
    EUser = new QLineEdit(page);
    EUser->setObjectName(QStringLiteral("EUser"));
    auto *lblPass = new QLabel(QStringLiteral("Пароль:"), page);
    lblPass->setObjectName(QStringLiteral("Label3"));
    EPass = new QLineEdit(page);
    EPass->setObjectName(QStringLiteral("EPass"));
    EPass->setEchoMode(QLineEdit::Password);
    lblPath->setBuddy(EPath);
    lblUser->setBuddy(EUser);
    lblPass->setBuddy(EPass);

    // The grid has three columns: the path box leaves the third to the select button, while the
    // user and password boxes span columns 1 and 2. The empty row 4 takes the spare height and
    // keeps the fields at the top.
    auto *grid = new QGridLayout(page);
    grid->addWidget(heading, 0, 0, 1, 3);
    grid->addWidget(lblPath, 1, 0);
    grid->addWidget(EPath, 1, 1);
    grid->addWidget(btnSelect, 1, 2);
    grid->addWidget(lblUser, 2, 0);
    grid->addWidget(EUser, 2, 1, 1, 2);
    grid->addWidget(lblPass, 3, 0);
    grid->addWidget(EPass, 3, 1, 1, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    resize(520, 260);

    connect(btnSelect, &QPushButton::clicked, this, &TFrmSetupUser::BtnSelectClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Kept so that FormShow() can return to the first page.
    m_pages = pages;
}

// Until this has run the boxes are empty, so calling StoreValues() earlier would replace the three
// values with empty texts. Running it again discards what was typed but not stored.
void TFrmSetupUser::FormShow()
{
    TMyForm::FormShow();
    EPath->setText(m_values.Path);
    EUser->setText(m_values.User);
    EPass->setText(m_values.Pass);
    m_pages->setCurrentIndex(0);
}

void TFrmSetupUser::StoreValues()
{
    // Only spaces at the ends go; those inside a path stay. The password is trimmed as well, so it
    // cannot begin or end with a space. Other members of the copy keep the values they came with.
    m_values.Path = EPath->text().trimmed();
    m_values.User = EUser->text().trimmed();
    m_values.Pass = EPass->text().trimmed();
}

void TFrmSetupUser::BtnSelectClick()
{
    QFileDialog dialog(this);
    // AnyFile also accepts the name of a file that does not exist yet. A name typed without an
    // extension gets the default one, so "base" becomes "base.gdb".
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("InterBase (*.gdb)"), QStringLiteral("FireBird (*.fdb)")});
    dialog.setDefaultSuffix(QStringLiteral("gdb"));
    dialog.selectFile(EPath->text());
    // Cancelling leaves the box as it was. A chosen file reaches only the box; the stored path
    // changes when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        EPath->setText(dialog.selectedFiles().constFirst());
}

// QDialog's accept() and reject() both end here, so this one place covers the buttons and the
// Enter and Esc keys. The values are stored before the base class closes the dialog, and are ready
// when exec() returns.
void TFrmSetupUser::done(int result)
{
    if (result == QDialog::Accepted)
        StoreValues();
    TMyForm::done(result);
}

std::optional<TBasaConnectParams> TFrmSetupUser::Execute(const TBasaConnectParams &values, QWidget *parent)
{
    TFrmSetupUser dialog(values, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The values are copied into the result before the local dialog is destroyed.
    return dialog.Values();
}

bool EditBasaConnection(TFrmData &data, QWidget *parent)
{
    const std::optional<TBasaConnectParams> edited = TFrmSetupUser::Execute(data.Connection, parent);
    if (!edited)
        return false;
    // The whole structure is replaced, which loses nothing because the dialog started from a copy
    // of it.
    data.Connection = *edited;
    return true;
}
