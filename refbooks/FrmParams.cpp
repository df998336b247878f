/*
 * Serves as both the editor of fitting parameters with their values and the window where one is
 * chosen. Each pane's Edit callback asks for the text in a small dialog and passes the answer to
 * AcceptParam() or AcceptValue(), which may ask for confirmation and then fill the row. These two
 * take plain values and so work without the entry dialog. After OK the caller reads the choice
 * from SelectedParam() and SelectedValue().
 */
#include "refbooks/FrmParams.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TFrmParams::TFrmParams(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), Val(Books.Val)
{
    setWindowTitle(QStringLiteral("Параметры фурнитуры"));

    // IS_HIDE is stored as "T" or "F"; only "T" has a caption, the tick.
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Параметры"), 240},
                      {QStringLiteral("IS_HIDE"), QStringLiteral("Скрывать"), 70, {{QStringLiteral("✔"), QStringLiteral("T")}}}});
    Pane->HideWithoutRight = true;
    Pane->Edit = [this](Dataset &row, bool isNew) { return editParam(row, isNew); };

    ValPane = new TBookPane(*Val, QStringLiteral("Val"), false, this);
    ValPane->SetColumns({{QStringLiteral("FVALUE"), QStringLiteral("Значения параметров"), 240}});
    ValPane->HideWithoutRight = true;
    // A value always belongs to a parameter.
    ValPane->Edit = [this](Dataset &row, bool isNew) { return !(isNew && Book->IsEmpty()) && editValue(row, isNew); };
    Panes.append(ValPane);

    SetChooseMode(true);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // Pane sits in Body from the base constructor and must leave it before it joins the splitter.
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(ValPane);
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(420, 520);
}

QVariant TFrmParams::SelectedParam() const
{
    return Book->CurrentKey();
}

QVariant TFrmParams::SelectedValue() const
{
    return Val->CurrentKey();
}

// A parameter listed in ExcludedParamIds cannot be chosen: the message is shown and the window
// stays open for another choice. With an empty book there is no key to test, and the base class
// decides.
void TFrmParams::accept()
{
    if (!Book->IsEmpty() && ExcludedParamIds.contains(Book->CurrentKey().toInt())) {
        ShowMessage(msg(MsgId::ParamsExists));
        return;
    }
    TFrmRefBook::accept();
}

// Cancel returns false before AcceptParam() is reached, leaving the row untouched.
bool TFrmParams::editParam(Dataset &row, bool isNew)
{
    TFrmGetStr dialog(this);
    dialog.LStr->setText(msg(MsgId::ParamsName));
    dialog.EStr->setText(isNew ? msg(MsgId::ParamsNew) : row.field(QStringLiteral("NAME")).toString());
    dialog.HideCheckBox->show();
    // The row is read only for an existing parameter; a new one starts unticked.
    dialog.HideCheckBox->setChecked(!isNew && row.field(QStringLiteral("IS_HIDE")).toString() == QLatin1String("T"));
    return dialog.exec() == QDialog::Accepted
           && AcceptParam(row, isNew, dialog.EStr->text(), dialog.HideCheckBox->isChecked());
}

bool TFrmParams::editValue(Dataset &row, bool isNew)
{
    const TLineAnswer answer = AskLine(msg(MsgId::ParamValueCaption),
                                       isNew ? msg(MsgId::ParamValueCaption) : row.field(QStringLiteral("FVALUE")).toString(),
                                       this);
    // A new value is offered the caption itself as its starting text.
    return answer.ok && AcceptValue(row, isNew, answer.text);
}

// The tests run from cheap to dear: the database is asked about use only when an existing
// parameter's name has really changed, and the user only if it is in use. Changing just the hide
// mark asks nothing. On any answer but Yes the row stays as it was.
bool TFrmParams::AcceptParam(Dataset &row, bool isNew, const QString &name, bool hide)
{
    if (!isNew && name != row.field(QStringLiteral("NAME")).toString()
        && !IsParamNameUnused(Data.IBTransaction1, row.field(QStringLiteral("ID_PARAM_NAME")).toInt())
        && AskQuestion(msg(MsgId::ParamsAskRenameUsed)) != MsgAnswer::Yes)
        return false;
    row.setField(QStringLiteral("NAME"), name);
    row.setField(QStringLiteral("IS_HIDE"), hide ? QStringLiteral("T") : QStringLiteral("F"));
    return true;
}

bool TFrmParams::AcceptValue(Dataset &row, bool isNew, const QString &value)
{
    // Trimmed before the comparison, so "10 " typed over a stored "10" counts as no change and
    // raises no question.
    const QString trimmed = value.trimmed();
    if (!isNew && trimmed != row.field(QStringLiteral("FVALUE")).toString()
        && !IsParamValueUnused(Data.IBTransaction1, row.field(QStringLiteral("ID_PARAM_NAME")).toInt(),
                               row.field(QStringLiteral("ID_PARAM_VALUE")).toInt())
        && AskQuestion(msg(MsgId::ParamsAskRenameUsed)) != MsgAnswer::Yes)
        return false;
    row.setField(QStringLiteral("FVALUE"), trimmed);
    return true;
}
