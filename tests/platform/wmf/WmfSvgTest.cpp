/*
 * Draws one picture with WmfWriter, runs the external wmf2svg program over it and checks the SVG
 * that comes back. productLikePicture builds the bytes, the test saves them in a temporary folder
 * and starts the tool, and parseSvg turns the output into a flat list of shapes in document order.
 * The checks count shapes by kind, compare the rectangle with the contour around it as
 * proportions, and read the start of each text's transform. Where the tool is not installed the
 * test is skipped, so a run without failures does not prove that the comparison took place.
 */
#include "platform/wmf/WmfWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

// libwmf's wmf2svg is a reader of its own: what it accepts and what its SVG
// shows is what other programs will see in our pictures.

namespace {

// Attributes an element lacks come out as an empty string or 0, so a 0 here can mean either "zero"
// or "not given".
struct SvgShape
{
    QString kind;  // polygon, polyline, line, rect, text
    QString style;
    QString transform;
    QString points;
    QString text;
    double x = 0, y = 0, width = 0, height = 0;  // of a rect
};

// Nesting is dropped: every start element but svg and desc becomes an entry, a grouping element
// included. Document order is kept, and the test relies on it to find the contour first.
QList<SvgShape> parseSvg(const QByteArray &bytes)
{
    QList<SvgShape> shapes;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() == u"svg" || xml.name() == u"desc")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        auto text = [&](const char *name) { return a.value(QLatin1String(name)).toString(); };
        auto number = [&](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        SvgShape shape{xml.name().toString(), text("style"), text("transform"), text("points"), {},
                       number("x"), number("y"), number("width"), number("height")};
        // readElementText moves the reader on to the closing tag, so the attributes have to be
        // taken before it. By default it raises an error on a child element, which then ends the
        // loop.
        if (shape.kind == u"text")
            shape.text = xml.readElementText().trimmed();
        shapes.append(shape);
    }
    // atEnd() is also true after an error, so only this check tells a broken document from a
    // finished one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return shapes;
}

// A picture laid out as the product pictures are: markers around a filled
// contour, then dimension lines with arrow triangles and their texts, the
// vertical ones turned by 90 degrees, all on an opaque white background.
QByteArray productLikePicture()
{
    WmfWriter w;
    // The frame and the window extent below have the same size, so one drawing unit is one unit of
    // the frame, 96 to the inch.
    EXPECT_TRUE(w.setPlaceableHeader(QRect(0, 0, 1050, 700), 96));
    EXPECT_TRUE(w.setMapMode(wmf::MmAnisotropic));
    EXPECT_TRUE(w.setWindowOrg(QPoint(0, 0)));
    EXPECT_TRUE(w.setWindowExt(QSize(1050, 700)));
    EXPECT_TRUE(w.comment("IB"));
    EXPECT_TRUE(w.comment("CB0"));
    const int pen = w.createPen(wmf::PsSolid, 1, 0);
    EXPECT_TRUE(w.selectObject(pen));
    const int red = w.createBrush(wmf::BsSolid, 0x0000FF);
    EXPECT_TRUE(w.selectObject(red));
    EXPECT_TRUE(w.comment("EB0"));
    EXPECT_TRUE(w.polygon({QPoint(0, 0), QPoint(1000, 0), QPoint(1000, 600), QPoint(0, 600)}));
    EXPECT_TRUE(w.comment("EE0"));
    EXPECT_TRUE(w.polyline({QPoint(100, 100), QPoint(500, 500), QPoint(900, 100)}));
    EXPECT_TRUE(w.rectangle(QRect(200, 200, 100, 150)));
    EXPECT_TRUE(w.comment("CE0"));
    EXPECT_TRUE(w.comment("IE"));

    // The new brush is selected before the red one is deleted, so no selected object is ever
    // removed. Slots go pen 0, red 1, black 2; deleting red frees 1 for the first font, and the
    // second font gets 3.
    const int black = w.createBrush(wmf::BsSolid, 0);
    EXPECT_TRUE(w.selectObject(black));
    EXPECT_TRUE(w.deleteObject(red));
    EXPECT_TRUE(w.moveTo(QPoint(0, 650)));
    EXPECT_TRUE(w.lineTo(QPoint(1000, 650)));
    EXPECT_TRUE(w.polygon({QPoint(0, 650), QPoint(35, 643), QPoint(35, 657)}));
    EXPECT_TRUE(w.polygon({QPoint(1000, 650), QPoint(965, 643), QPoint(965, 657)}));
    WmfFont font;
    font.height = 70;
    font.faceName = "Arial";
    const int across = w.createFont(font);
    EXPECT_TRUE(w.selectObject(across));
    EXPECT_TRUE(w.setBkColor(0xFFFFFF));
    EXPECT_TRUE(w.setBkMode(wmf::Opaque));
    EXPECT_TRUE(w.textOut(QPoint(250, 580), "600"));
    EXPECT_TRUE(w.extTextOut(QPoint(700, 580), "400"));
    // Angles are in tenths of a degree: 900 is a quarter turn.
    font.escapement = 900;
    font.orientation = 900;
    const int up = w.createFont(font);
    EXPECT_TRUE(w.selectObject(up));
    EXPECT_TRUE(w.deleteObject(across));
    EXPECT_TRUE(w.textOut(QPoint(1000, 330), "1,500"));
    EXPECT_TRUE(w.errorString().isEmpty()) << w.errorString().toStdString();
    return w.data();
}

} // namespace

TEST(WmfSvg, IndependentReaderShowsOurShapesAndTexts)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    if (tool.isEmpty())
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wmfPath = dir.filePath(QStringLiteral("picture.wmf"));
    const QString svgPath = dir.filePath(QStringLiteral("picture.svg"));
    const QByteArray picture = productLikePicture();
    QFile file(wmfPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(picture), picture.size());
    // Closing flushes the bytes to disk before another process reads them.
    file.close();

    QProcess process;
    process.start(tool, {QStringLiteral("-o"), svgPath, wmfPath});
    // False here also covers a tool that could not be started, not just one that ran past 60
    // seconds.
    ASSERT_TRUE(process.waitForFinished(60000)) << "wmf2svg did not finish";
    const QByteArray errors = process.readAllStandardError();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << errors.toStdString();
    // An exit code of 0 is not taken as enough: a complaint on the error stream fails the test
    // too.
    EXPECT_FALSE(errors.contains("ERROR")) << errors.toStdString();
    QFile out(svgPath);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<SvgShape> shapes = parseSvg(out.readAll());

    std::map<QString, int> counts;
    for (const SvgShape &s : shapes)
        ++counts[s.kind];
    // The contour and the two arrow triangles.
    EXPECT_EQ(counts[QStringLiteral("polygon")], 3);
    EXPECT_EQ(counts[QStringLiteral("polyline")], 1);
    EXPECT_EQ(counts[QStringLiteral("line")], 1);
    EXPECT_EQ(counts[QStringLiteral("rect")], 1);

    // The contour, red (the colour's low byte), and the rectangle inside it.
    // The reader stretches the drawing to a size of its own, so only
    // proportions along each axis count.
    const SvgShape &contour = shapes.at(0);
    ASSERT_EQ(contour.kind, QStringLiteral("polygon"));
    EXPECT_TRUE(contour.style.contains(QStringLiteral("fill:red"))) << contour.style.toStdString();
    // The bounds start inside out so that the first point replaces them all. If there are no
    // points the width stays negative and the checks below stop the test before anything is
    // divided by it.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const QString &pair : contour.points.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const double x = pair.section(QLatin1Char(','), 0, 0).toDouble();
        const double y = pair.section(QLatin1Char(','), 1, 1).toDouble();
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const QRectF outer(QPointF(left, top), QPointF(right, bottom));
    ASSERT_GT(outer.width(), 0);
    ASSERT_GT(outer.height(), 0);
    const auto rect = std::find_if(shapes.begin(), shapes.end(),
                                   [](const SvgShape &s) { return s.kind == u"rect"; });
    ASSERT_NE(rect, shapes.end());
    const QRectF inner(rect->x, rect->y, rect->width, rect->height);
    // The contour is 1000 by 600 and the rectangle starts at (200, 200) with size 100 by 150:
    // 200/1000 = 0.2, 100/1000 = 0.1 and 150/600 = 0.25.
    EXPECT_NEAR((inner.left() - outer.left()) / outer.width(), 0.2, 0.01);
    EXPECT_NEAR((inner.top() - outer.top()) / outer.height(), 200.0 / 600.0, 0.01);
    EXPECT_NEAR(inner.width() / outer.width(), 0.1, 0.01);
    EXPECT_NEAR(inner.height() / outer.height(), 0.25, 0.01);

    std::map<QString, QString> texts;  // text → its transform
    for (const SvgShape &s : shapes)
        if (s.kind == u"text")
            texts[s.text] = s.transform;
    // Equal texts would share one key, so 3 means three different texts. A wrong text still fails
    // below, because looking up a missing key gives an empty transform.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[QStringLiteral("600")].startsWith(QStringLiteral("matrix(1.000000 ")));
    EXPECT_TRUE(texts[QStringLiteral("400")].startsWith(QStringLiteral("matrix(1.000000 ")));
    // Turned a quarter counter-clockwise: x runs up the page.
    EXPECT_TRUE(texts[QStringLiteral("1,500")].startsWith(QStringLiteral("matrix(0.000000 -1.000000 ")))
        << texts[QStringLiteral("1,500")].toStdString();
}
