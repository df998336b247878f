/*
 * A pick dialog with a single-selection grid above OK and Cancel, closed by either button or by a
 * double click on a record, and centred on the primary screen when the program shows it.
 */
#include "core/forms/FrmSelectSpr.h"

#include "platform/grid/GridView.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TFrmSelectSpr::TFrmSelectSpr(QWidget *parent)
    : QDialog(parent), Grd(new GridView(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Выбор"));
    Grd->setObjectName(QStringLiteral("Grd"));
    Grd->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grd);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Group rows are passed over, so a double click on one does not close the dialog.
    connect(Grd, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!Grd->gridModel()->isGroup(index))
            accept();
    });
    resize(400, 450);
}

void TFrmSelectSpr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored, and
    // must not move the dialog.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}
