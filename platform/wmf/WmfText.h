#pragma once

#include <QList>
#include <QString>

struct WmfFont;

// Texts of a metafile as a reader on Windows lays them out: the face a font
// record names is drawn with the installed face that has its metrics, and
// sizes are worked out from the face's design metrics, so that a picture's
// layout does not depend on hinting or on the screen.
namespace wmf {

// The installed face standing in for a face a metafile names: "Liberation
// Sans" for "Arial" and "Arial Cyr", whose metrics it shares; any other
// face as it is.
QString substituteFace(const QString &face);

struct TextExtent
{
    double width = 0;       // along the baseline
    double height = 0;      // the character cell: ascent plus descent
    QList<double> advances; // one per character of the text
};

// The extent of a text in the font's logical units. A negative font height
// is the characters' em height, a positive one the cell height; 0 asks for
// the default of 12 units of cell height. The escapement does not change
// the extent (it is measured along the baseline).
TextExtent measureText(const WmfFont &font, const QString &text);

} // namespace wmf
