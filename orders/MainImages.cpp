/*
 * Paints the pictures of the main window's cloud button and actions in code and hands them out by
 * index. SetImageIndex notes the index on the target as a property and takes the icon from
 * MainImage, which paints an index on first request and then serves it from a cache. Since an icon
 * does not tell its index, ImageIndex reads that property back.
 */
#include "orders/MainImages.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Side of the square canvas; the shapes below use fixed coordinates that fit 32, so another size
// means redrawing them.
constexpr int Size = 32;

QPainterPath cloudShape()
{
    QPainterPath path;
    path.addEllipse(QRectF(3, 12, 12, 12));
    path.addEllipse(QRectF(9, 6, 14, 14));
    path.addEllipse(QRectF(17, 11, 12, 12));
    path.addRoundedRect(QRectF(8, 16, 16, 8), 2, 2);
    // Merges the overlapping circles and the base into one outline; otherwise the pen would also
    // trace the arcs inside the cloud.
    return path.simplified();
}

void drawCloud(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(fill.darker(150), 1.5));
    p.setBrush(fill);
    p.drawPath(cloudShape());
}

void drawCheck(QPainter &p, const QPointF &at, const QColor &color)
{
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{at + QPointF(-5, 0), at + QPointF(-1, 4), at + QPointF(6, -5)});
}

void drawCross(QPainter &p, const QPointF &at, const QColor &color)
{
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
    p.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
}

// A gear: the settings.
void drawGear(QPainter &p, const QColor &fill)
{
    // The shifted and turned axes must not leak out: the check or arrow drawn after the gear uses
    // canvas coordinates.
    p.save();
    p.translate(14, 15);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    // Eight teeth at 45 degrees make a full turn. The hub is painted afterwards and covers their
    // inner ends: a tooth reaches from 12 to 6 off the centre, the hub out to 8.5.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -12, 5, 6));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 8.5, 8.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    p.restore();
}

// A parcel: the order packages.
void drawParcel(QPainter &p)
{
    p.setPen(QPen(QColor(120, 80, 30), 1.5));
    p.setBrush(QColor(214, 168, 96));
    p.drawRect(QRectF(4, 9, 22, 18));
    p.drawLine(QPointF(4, 15), QPointF(26, 15));
    p.setPen(QPen(QColor(150, 40, 40), 2));
    p.drawLine(QPointF(15, 9), QPointF(15, 27));
}

// A sheet with lines: the requests and measurements.
void drawSheet(QPainter &p)
{
    p.setPen(QPen(QColor(70, 90, 120), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, 18, 25));
    p.setPen(QPen(QColor(120, 140, 170), 1.5));
    for (int y = 9; y <= 23; y += 4)
        p.drawLine(QPointF(9, y), QPointF(21, y));
}

// The number in a red circle at the lower right; nothing for 0.
void drawBadge(QPainter &p, int count)
{
    if (count == 0)
        return;
    // With Size 32 the circle runs from 15 to 32 both ways, touching the lower right corner.
    const QRectF circle(Size - 17, Size - 17, 17, 17);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(circle);
    QFont font = p.font();
    // "9+" has two characters and needs the smaller font to fit the circle.
    font.setPixelSize(count > 9 ? 9 : 12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, count > 9 ? QStringLiteral("9+") : QString::number(count));
}

QIcon draw(int index)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 105:
        drawCloud(p, QColor(90, 160, 230));
        drawCheck(p, QPointF(16, 17), QColor(20, 130, 40));
        break;
    case 107:
        drawCloud(p, QColor(190, 190, 190));
        drawCross(p, QPointF(16, 17), QColor(200, 30, 30));
        break;
    case 85:
        drawGear(p, QColor(110, 150, 200));
        drawCheck(p, QPointF(24, 25), QColor(20, 130, 40));
        break;
    case 87:
        drawGear(p, QColor(110, 150, 200));
        p.setPen(QPen(QColor(230, 130, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(25, 17), QPointF(25, 29));
        p.drawPolyline(QPolygonF{QPointF(20, 24), QPointF(25, 29), QPointF(30, 24)});
        break;
    case 89:
        drawGear(p, QColor(185, 185, 185));
        break;
    default:
        // The offset from the range's start is the count: 141 gives 3, and 148 gives 10, which the
        // badge shows as "9+".
        if (index >= 138 && index <= 148) {
            drawParcel(p);
            drawBadge(p, index - 138);
        } else if (index >= 127 && index <= 137) {
            drawSheet(p);
            drawBadge(p, index - 127);
        } else {
            return QIcon();
        }
    }
    // Painting has to be finished before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace

QIcon MainImage(int index)
{
    // An unknown index is cached too, as an empty icon. There is no lock, so calls belong on the
    // GUI thread, where QPixmap is used anyway.
    static QHash<int, QIcon> drawn;
    const auto it = drawn.constFind(index);
    if (it != drawn.constEnd())
        return it.value();
    const QIcon icon = draw(index);
    drawn.insert(index, icon);
    return icon;
}

void SetImageIndex(QObject *target, int index)
{
    // Set for any object, while only actions and buttons get an icon as well.
    target->setProperty("imageIndex", index);
    if (auto *action = qobject_cast<QAction *>(target))
        action->setIcon(MainImage(index));
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setIcon(MainImage(index));
}

int ImageIndex(const QObject *target)
{
    // A property that was never set reads as an invalid QVariant, which tells "no index" from
    // index 0.
    const QVariant index = target->property("imageIndex");
    return index.isValid() ? index.toInt() : -1;
}
