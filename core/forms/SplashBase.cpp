/*
 * Shows a frameless splash window that fades in at the centre of the primary screen. The
 * constructor puts in a drawn picture, which LoadPicture() can replace with one from a file, and
 * SetTexts() fills two labels laid over it.
 */
#include "core/forms/SplashBase.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 353;

// The picture the splash shows when there is no splash banner.
QPixmap builtInPicture()
{
    // A new pixmap has undefined contents, so the gradient must cover all of it before the text is
    // drawn.
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, 0, kHeight);
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    gradient.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
    p.fillRect(pixmap.rect(), gradient);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(44);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 110, kWidth, 60), Qt::AlignCenter, QStringLiteral("Zelko Bauart 4"));
    return pixmap;
}

QLabel *makeTextLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(8);
    label->setFont(font);
    return label;
}

} // namespace

TFrmSplashBase::TFrmSplashBase(QWidget *parent) : TMyForm(parent)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("FrmSplashBase"));
    setWindowTitle(QStringLiteral("Zelko Bauart"));
    setFixedSize(kWidth, kHeight);

    // Created before the labels, so that they are stacked above it. Scaled contents fit a loaded
    // picture of another size into the 500 by 353 window, without keeping its proportions.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);
    Image1->setScaledContents(true);
    Image1->setPixmap(builtInPicture());

    lblVer = makeTextLabel(this, "lblVer");
    LBLCodeName = makeTextLabel(this, "LBLCodeName");

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(1000);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
}

void TFrmSplashBase::ShowAnimated()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 by 1080 screen at the origin x is 960 - 250 = 710, and y is 540 - 176.5 =
        // 363.5, which rounds to 364. The screen's left and top are added because its origin need
        // not be 0.
        move(area.left() + static_cast<int>(std::nearbyint(area.width() / 2.0 - width() / 2.0)),
             area.top() + static_cast<int>(std::nearbyint(area.height() / 2.0 - height() / 2.0)));
    }
    // Made transparent before show(), or the window would flash at full opacity first. The fade
    // advances only while the event loop runs.
    setWindowOpacity(0.0);
    show();
    m_fade->start();
}

void TFrmSplashBase::SetTexts(const QString &version, const QString &codeName)
{
    lblVer->setText(version);
    LBLCodeName->setText(codeName);
    // The labels' positions depend on their text sizes, so they are placed again after each
    // change.
    PlaceLabels();
}

bool TFrmSplashBase::LoadPicture(const QString &fileName)
{
    const QPixmap pixmap(fileName);
    // A missing or unreadable file gives a null pixmap; the present picture then stays.
    if (pixmap.isNull())
        return false;
    Image1->setPixmap(pixmap);
    return true;
}

void TFrmSplashBase::PlaceLabels()
{
    const QRect image = Image1->geometry();
    lblVer->adjustSize();
    // QRect::right() is one less than the edge, hence the + 1. With a 500 wide image and a 40 wide
    // label x is 499 + 1 - 3 - 40 = 457. adjustSize() must come first, as the width is used here.
    lblVer->move(image.right() + 1 - 3 - lblVer->width(), image.top() + 2);
    LBLCodeName->adjustSize();
    // The code name starts at a fixed x of 350 and grows to the right; its lower edge stays 4
    // pixels above the bottom of the image.
    LBLCodeName->move(image.right() + 1 - 150, image.bottom() + 1 - 4 - LBLCodeName->height());
}
