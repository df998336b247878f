#pragma once

#include "platform/wmf/WmfWriter.h"

#include <QList>
#include <QPoint>
#include <QString>

// A drawing surface over a WmfWriter that keeps a current pen, brush and font
// as a GDI canvas does. Changing them writes nothing; the next drawing call
// that uses one writes it: the new object is created and selected and the one
// it replaces is deleted, so the picture never holds more than a few objects.
//
// Texts take the brush as their background: opaque in the brush's colour
// for a solid brush, transparent for a null one. They are placed by their top
// left corner, written in Windows-1251 with one advance per byte from the
// font's metrics (wmf::measureText), so that every reader lays them out as
// wide as the picture measured them.
//
// A scale other than 1 multiplies every coordinate, pen width, font height
// and advance as it is written; callers keep working in their own units, and
// text extents come back in them. The first record the writer refuses ends
// the drawing: every later call does nothing, and errorString() says why.
class WmfCanvas
{
public:
    struct Pen
    {
        quint16 style = wmf::PsSolid;
        int width = 1;
        quint32 color = 0;
        bool operator==(const Pen &) const = default;
    };
    struct Brush
    {
        quint16 style = wmf::BsSolid;
        quint32 color = 0xFFFFFF;
        bool operator==(const Brush &) const = default;
    };

    explicit WmfCanvas(WmfWriter &writer, double scale = 1);

    // What the next drawing calls use. A new canvas has a black pen of width
    // 1, a white brush and "Arial" of height -11 (8 points on a 96 dots per
    // inch screen).
    Pen pen;
    Brush brush;
    WmfFont font;

    // The font's height for a size in points on a 96 dots per inch reference
    // device, as a canvas sets it: −(points × 96 / 72) rounded.
    void setFontSize(int points);

    void polygon(const QList<QPoint> &points);
    void moveTo(const QPoint &point);
    void lineTo(const QPoint &point);
    void textOut(const QPoint &topLeft, const QString &text);
    // A comment record of the bytes as they are.
    void comment(const QByteArray &bytes);

    // Width and height of a text in the current font, rounded to whole units
    // (halves to even) as a canvas measures them.
    int textWidth(const QString &text) const;
    int textHeight(const QString &text) const;

    double scale() const { return m_scale; }
    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    QPoint scaled(const QPoint &point) const;
    int scaled(int value) const;
    bool check(bool written);
    bool usePen();
    bool useBrush();
    bool useFont();
    bool useBackground();

    WmfWriter &m_writer;
    double m_scale;
    int m_penSlot = -1;
    int m_brushSlot = -1;
    int m_fontSlot = -1;
    Pen m_selectedPen;
    Brush m_selectedBrush;
    WmfFont m_selectedFont;
    // What the background was last set to; -1 when never.
    int m_bkMode = -1;
    qint64 m_bkColor = -1;
    QString m_error;
};
