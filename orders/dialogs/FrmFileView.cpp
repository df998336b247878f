/*
 * Shows one JPEG picture in a scroll area, either fitted to the window or at its own size.
 * LoadBody decodes the bytes into m_picture, and applyStretch redraws from that image after a
 * load, a toggle of the check box or a resize of the viewport.
 */
#include "orders/dialogs/FrmFileView.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TFrmFileView::TFrmFileView(QWidget *parent)
    : TMyForm(parent), ScrollBox(new QScrollArea(this)), Image1(new QLabel), LblSize(new QLabel(this)),
      ChkStretch(new QCheckBox(QStringLiteral("По размеру окна"), this)),
      BtnClose(new QPushButton(QStringLiteral("Закрыть"), this))
{
    setWindowTitle(QStringLiteral("Просмотр файла"));
    setObjectName(QStringLiteral("FrmFileView"));
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    Image1->setObjectName(QStringLiteral("Image1"));
    LblSize->setObjectName(QStringLiteral("LblSize"));
    ChkStretch->setObjectName(QStringLiteral("ChkStretch"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    Image1->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label, which is why it was created without a parent.
    ScrollBox->setWidget(Image1);
    ScrollBox->setAlignment(Qt::AlignCenter);
    ChkStretch->setChecked(true);
    resize(640, 480);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LblSize);
    bottom->addStretch();
    bottom->addWidget(ChkStretch);
    bottom->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ScrollBox, 1);
    layout->addLayout(bottom);
    // The viewport is watched rather than the window, because its size is the room the picture
    // really has.
    ScrollBox->viewport()->installEventFilter(this);
    connect(ChkStretch, &QCheckBox::toggled, this, &TFrmFileView::applyStretch);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmFileView::close);
}

void TFrmFileView::LoadBody(const QByteArray &body)
{
    // Empty or undecodable bytes also drop the previous picture, so it can't be taken for the new
    // file.
    if (body.isEmpty() || !m_picture.loadFromData(body, "JPG"))
        m_picture = QImage();
    // Width first, as sizes are written everywhere else.
    LblSize->setText(m_picture.isNull()
                         ? QString()
                         : QStringLiteral("Размер: %1 x %2").arg(m_picture.width()).arg(m_picture.height()));
    applyStretch();
}

bool TFrmFileView::eventFilter(QObject *watched, QEvent *event)
{
    // A picture fitted to the window follows the room it has.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize && ChkStretch->isChecked())
        QMetaObject::invokeMethod(this, &TFrmFileView::applyStretch, Qt::QueuedConnection);
    return TMyForm::eventFilter(watched, event);
}

void TFrmFileView::applyStretch()
{
    if (m_picture.isNull()) {
        Image1->setPixmap(QPixmap());
        Image1->adjustSize();
        return;
    }
    // Each redraw starts from the full picture, so repeated resizing doesn't blur it further.
    const QPixmap pixmap = QPixmap::fromImage(m_picture);
    if (ChkStretch->isChecked()) {
        ScrollBox->setWidgetResizable(true);
        const QSize room = ScrollBox->viewport()->size();
        // The tighter side decides: a 1600 x 1200 picture in a 600 x 400 viewport becomes 533 x
        // 400. A picture smaller than the viewport is enlarged.
        Image1->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // The scroll area must stop sizing the label, or adjustSize below would not hold and there
        // would be nothing to scroll.
        ScrollBox->setWidgetResizable(false);
        Image1->setPixmap(pixmap);
        Image1->adjustSize();
    }
}
