/*
 * Draws prepared pages with a QPainter and writes them out as PDF or image files. paintPage sets
 * up coordinates in which one unit is 1/96 inch and the origin is the corner inside the margins;
 * paintObject then draws each object in them, and paintPicture tries picture bytes as rich text,
 * metafile and image in that order. pageImage, exportPdf and, through pageImage, exportImages all
 * draw by way of paintPage, so they share its geometry. preparePictures tests the bytes in the
 * same order, so that a later paint with StoredOnly finds what it needs.
 */
#include "platform/report/ReportRender.h"
#include "platform/report/ReportTexts.h"

#include "platform/file/PrivateFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TiffWriter.h"
#include "platform/rtf/PictureDecode.h"
#include "platform/rtf/RtfText.h"
#include "platform/wmf/WmfPlayer.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QTextDocument>

#include <algorithm>

namespace report {

namespace {

// The largest rectangle of the picture's proportions centred in box.
QRectF fitted(const QRectF &box, QSizeF picture)
{
    // A picture without width or height has no proportions to keep, so the whole box is used.
    if (picture.isEmpty())
        return box;
    // A 200 x 100 picture in a 100 x 100 box becomes 100 x 50 and starts 25 below the box's top.
    picture.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(picture.width() / 2, picture.height() / 2), picture);
}

// Whether the bytes are rich text (a letterhead's text) rather than a picture.
bool isRtf(const QByteArray &bytes)
{
    // Leading white space is skipped; the cast to uchar keeps bytes above 127 from turning
    // negative. If nothing but space is found, the slice is empty and the answer is false.
    qsizetype at = 0;
    while (at < bytes.size() && QChar::isSpace(uchar(bytes.at(at))))
        ++at;
    return QByteArrayView(bytes).sliced(at).startsWith("{\\rtf");
}

// Rich text laid out to the box's width from its top left corner, cut at
// its bottom; a unit is a pixel of the layout whatever the device.
void paintRtf(QPainter &painter, const QByteArray &rtf, const QRectF &box, PictureDecoding decoding)
{
    // The image is never drawn on: it only lends its resolution to the layout. 96 / 0.0254 rounds
    // to 3780 dots per metre, which makes one layout pixel one unit.
    QImage units(1, 1, QImage::Format_RGB32);
    units.setDotsPerMeterX(qRound(UnitsPerInch / 0.0254));
    units.setDotsPerMeterY(qRound(UnitsPerInch / 0.0254));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&units);
    // Qt's default margin would push the text away from the box's corner.
    document.setDocumentMargin(0);
    RtfToDocument(rtf, document, reportText(Text::EmbeddedObject),
                  decoding == PictureDecoding::Now ? rtftext::Decoding::Now : rtftext::Decoding::StoredOnly);
    document.setTextWidth(box.width());
    painter.save();
    // The clip is set before the translation because box is in the painter's coordinates;
    // context.clip below is in the document's, hence its origin of 0, 0.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(box.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // Without this the text would take the application's palette, which may be light.
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(QPointF(0, 0), box.size());
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

void paintPicture(QPainter &painter, const QByteArray &bytes, const QRectF &box, PictureDecoding decoding)
{
    if (bytes.isEmpty())
        return;
    if (isRtf(bytes)) {
        paintRtf(painter, bytes, box, decoding);
        return;
    }
    WmfPlayer player;
    if (player.load(bytes)) {
        player.play(painter, fitted(box, player.bounds().size()));
        return;
    }
    // With StoredOnly a picture not yet decoded gives a null image, and its place stays empty.
    const QImage image =
        decoding == PictureDecoding::Now ? picture::Load(bytes) : picture::Stored(bytes).value_or(QImage());
    if (!image.isNull())
        painter.drawImage(fitted(box, image.size()), image);
}

void paintObject(QPainter &painter, const PreparedObject &o, double top, double fontScale, PictureDecoding decoding)
{
    // Objects are placed relative to their band; top moves them to the band's place on the page.
    const QRectF rect = o.rect.translated(0, top);
    // The width is in units and grows with the painter's scale; a width of 0 is Qt's cosmetic pen,
    // one device pixel thick at any scale.
    QPen pen(Qt::black, o.penWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (o.kind) {
    case ReportObject::Line:
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case ReportObject::Rect:
        painter.drawRect(rect);
        break;
    case ReportObject::Picture:
        paintPicture(painter, o.picture, rect, decoding);
        break;
    case ReportObject::Text: {
        // The frame is drawn before the clip is set, which would cut off the outer half of its
        // stroke.
        if (o.frame)
            painter.drawRect(rect);
        QFont font(o.font);
        font.setPointSizeF(o.fontSize * fontScale);
        font.setBold(o.bold);
        font.setItalic(o.italic);
        painter.setFont(font);
        // The clip must end with this object: clips intersect, so one left behind would cut the
        // objects drawn after it.
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect.adjusted(2, 0, -2, 0), int(o.align) | Qt::TextWordWrap, o.text);
        painter.restore();
        break;
    }
    }
}

} // namespace

void paintPage(QPainter &painter, const PreparedPage &page, const QRectF &target, PictureDecoding decoding)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Taken from the width alone, so target must have the page's proportions. An A4 width of 210
    // mm is 793.7 units; on 1240 pixels the scale is about 1.562.
    const double scale = target.width() / (page.size.width() * UnitsPerMm);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    // Comes after the scale, so the margins are given in units and not in device pixels.
    painter.translate(page.margins.left() * UnitsPerMm, page.margins.top() * UnitsPerMm);
    // Fonts are sized by the device's resolution before the scale applies:
    // this makes a point a point on the page whatever the device.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // At 150 dpi the factor is 0.64: a 10 point font is set as 6.4 points, or 13.3 pixels, and the
    // scale of 1.562 brings it to 20.8 pixels, which is 10 points at 150 dpi.
    const double fontScale = UnitsPerInch / (dpi > 0 ? dpi : 96);
    for (const PreparedBand &band : page.bands)
        for (const PreparedObject &o : band.objects)
            paintObject(painter, o, band.top, fontScale, decoding);
    painter.restore();
}

void preparePictures(const PreparedReport &report)
{
    // A letterhead stands on every page: each different picture once.
    QSet<QByteArray> seen;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedObject &o : band.objects) {
                if (o.kind != ReportObject::Picture || o.picture.isEmpty() || seen.contains(o.picture))
                    continue;
                seen.insert(o.picture);
                // The document and the player are thrown away; only the decoding matters. A
                // metafile that loads needs no image decoding, just as in paintPicture.
                if (isRtf(o.picture)) {
                    QTextDocument document;
                    RtfToDocument(o.picture, document, reportText(Text::EmbeddedObject));
                } else if (!WmfPlayer().load(o.picture)) {
                    picture::Load(o.picture);
                }
            }
}

QImage pageImage(const PreparedPage &page, double dpi)
{
    // Millimetres to pixels: A4 at 150 dpi gives 1240 x 1754.
    const QSize size(qRound(page.size.width() / 25.4 * dpi), qRound(page.size.height() / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    // Must be set before painting, since paintPage reads the device's resolution to size the
    // fonts.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void exportPdf(const PreparedReport &report, const QString &fileName, const QString &title)
{
    // QSaveFile replaces the target only at the commit, so an exception before it leaves an
    // earlier file of that name as it was.
    QSaveFile file(fileName);
    if (!privatefile::Open(file))
        throw Error(reportText(Text::PdfNotWritten).arg(fileName));
    {
        // The inner scope ends the painter and then the writer before the file is committed.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setResolution(600);
        // paintPage adds the page's own margins; margins here would shrink the writer's area and
        // count twice.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            const PreparedPage &page = report.pages.at(i);
            // Set before the page is started, because a new size applies from the next page on.
            writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
                throw Error(reportText(Text::PdfNotWritten).arg(fileName));
            paintPage(painter, page, QRectF(0, 0, writer.width(), writer.height()));
        }
        if (painter.isActive() && !painter.end())
            throw Error(reportText(Text::PdfNotWritten).arg(fileName));
    }
    if (!privatefile::Commit(file))
        throw Error(reportText(Text::PdfNotWritten).arg(fileName));
}

// Each page is committed on its own, so a failure at a later page leaves the earlier files in
// place.
QStringList exportImages(const PreparedReport &report, const QString &fileName, double dpi)
{
    const QFileInfo info(fileName);
    QStringList files;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        // With several pages "bill.v2.png" becomes "bill.v2_1.png", "bill.v2_2.png" and so on, in
        // the same directory.
        const QString file = report.pages.size() == 1
                                 ? fileName
                                 : info.dir().filePath(QStringLiteral("%1_%2.%3")
                                                           .arg(info.completeBaseName())
                                                           .arg(i + 1)
                                                           .arg(info.suffix()));
        QSaveFile out(file);
        if (!privatefile::Open(out))
            throw Error(reportText(Text::ImageNotWritten).arg(file, out.errorString()));
        const QByteArray format = info.suffix().toLower().toLatin1();
        const QImage image = pageImage(report.pages.at(i), dpi);
        if (format == "tif" || format == "tiff") {
            if (!writeTiff(out, image, dpi))
                throw Error(reportText(Text::ImageNotWritten).arg(file, out.errorString()));
        } else {
            // A suffix that Qt has no writer for makes write fail, and the exception carries the
            // writer's own message.
            QImageWriter writer(&out, format);
            if (!writer.write(image))
                throw Error(reportText(Text::ImageNotWritten).arg(file, writer.errorString()));
        }
        if (!privatefile::Commit(out))
            throw Error(reportText(Text::ImageNotWritten).arg(file, out.errorString()));
        files << file;
    }
    return files;
}

} // namespace report
