/*
 * Shared building blocks for the cloud windows: moving around a grid, a page with its tool bar,
 * number editors, captions and dialog buttons. The list templates in the header use the first
 * functions here to find the current record, ask before deleting and restore the focus after a
 * model reset. Widgets are created with a Qt parent, so callers need not delete them.
 */
#include "cloud/forms/CloudFormParts.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/MyForm.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

void CloudGridGoTo(GridView *grid, int record)
{
    // Records are numbered as in the source list, so the number is translated to the view's index;
    // a filtered-out record has none.
    const QModelIndex index = grid->gridModel()->indexOfRecord(record);
    if (index.isValid())
        grid->setCurrentIndex(index);
}

int CloudGridRecord(GridView *grid)
{
    return grid->currentRecord();
}

bool CloudAskDelete()
{
    return AskQuestion(msg(MsgId::AskDelete)) == MsgAnswer::Yes;
}

QAction *CloudGridAction(QWidget *window, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QLatin1String(name));
    return action;
}

QWidget *NewCloudGridPage(QWidget *parent, GridView *grid, const QList<QAction *> &actions, QAction *edit)
{
    auto *page = new QWidget(parent);
    auto *tools = new QToolBar(page);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions(actions);
    grid->setParent(page);
    grid->setRootIsDecorated(false);
    // The check keeps a double click without a current record from opening the editor. A disabled
    // action ignores trigger(), so it also blocks the double click.
    QObject::connect(grid, &QAbstractItemView::doubleClicked, edit, [grid, edit] {
        if (grid->currentRecord() >= 0)
            edit->trigger();
    });
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(tools);
    layout->addWidget(grid, 1);
    return page;
}

QSpinBox *NewCloudDepnoEdit(QWidget *parent)
{
    auto *edit = new QSpinBox(parent);
    edit->setRange(0, 999999);
    return edit;
}

QDoubleSpinBox *NewCloudKoeffEdit(QWidget *parent)
{
    auto *edit = new QDoubleSpinBox(parent);
    // Values are rounded to four decimals, although the arrows move by 0.01.
    edit->setDecimals(4);
    edit->setRange(0, 1000000);
    edit->setSingleStep(0.01);
    return edit;
}

void AddCloudDialogButtons(TMyForm *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

QLabel *CloudCaption(const QString &text, QWidget *editor)
{
    // The editor needs its parent and object name before this call, as both are taken from it:
    // "EdName" gives "LblEdName".
    auto *label = new QLabel(text, editor->parentWidget());
    label->setObjectName(QStringLiteral("Lbl") + editor->objectName());
    label->setBuddy(editor);
    return label;
}
