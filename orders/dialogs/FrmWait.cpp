/*
 * Builds a small two-line wait window with one button, whose click, like any other call of
 * reject(), records the cancel in a flag and announces it with a signal.
 */
#include "orders/dialogs/FrmWait.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmWait::TFrmWait(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmWait"));
    setWindowTitle(QStringLiteral("Ожидание"));
    auto *top = new QLabel(QStringLiteral("Ожидание остановки сервиса"), this);
    top->setObjectName(QStringLiteral("Label1"));
    auto *bottom = new QLabel(QStringLiteral("для продолжения операции ..."), this);
    bottom->setObjectName(QStringLiteral("Label2"));
    for (QLabel *label : {top, bottom})
        label->setAlignment(Qt::AlignCenter);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmWait::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(top);
    layout->addWidget(bottom);
    layout->addSpacing(8);
    layout->addWidget(BtnCancel, 0, Qt::AlignCenter);
    resize(300, 120);
}

// The base reject() is not called, so nothing here closes the window. The flag is set first, so a
// slot connected directly already finds it true.
void TFrmWait::reject()
{
    Cancelled = true;
    emit cancelled();
}
