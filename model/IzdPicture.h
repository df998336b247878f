#pragma once

// The product picture: a placeable Windows metafile in model millimetres of
// the product's contours, framed by the markers "IB" and "IE", followed by
// its dimensioned sketch. Order lines store it; reports and previews show it.
//
// How a part draws itself into it (the pattern every DrawWmf follows):
// - write its begin marker with MetafileComment, e.g. "EB" + its index;
// - take every model point to the picture with IzdPicturePoint(izd, x, y,
//   PictureLevelShift(izd)): y is flipped about the product's Y0 and the
//   picture keeps room for the level lines on the left and on the top;
// - set the canvas's pen, brush and font and draw; the canvas writes the
//   objects it needs;
// - write its end marker.
// Drawing needs no GL context, only a QGuiApplication for text metrics.

#include <QPoint>
#include <QString>

class QIODevice;
class TQXIzd;
class WmfCanvas;

// Numbers of picture texts in the pattern "###,##0.#", the same whatever the
// user's locale: thousands grouped by a space, at most one decimal after a
// comma, none for a whole number; ties of the decimal round to even.
// Without grouping it is the pattern "######0.#".
QString FormatPictureNumber(double value, bool grouped = true);
// A real in its shortest general form (up to 15 significant digits) with the
// same decimal comma.
QString FormatPictureReal(double value);

// 2 × the product picture's font height when the picture carries level
// lines (CAD_LEVEL_LINE 1 or 2), else 0.
int PictureLevelShift(const TQXIzd &izd);
// Where the product picture draws the model point (x, y): (round(x),
// round(Y0 − y)) moved right and down by shift, rounding halves to even.
QPoint IzdPicturePoint(const TQXIzd &izd, double x, double y, int shift);

// The largest picture extent a metafile's 16-bit coordinates hold.
constexpr int MaxPictureExtent = 32767;
// The scale that fits a picture of width × height units into the metafile's
// coordinates: 1 when it fits, else smaller, and then the log says so.
double FitPictureScale(int width, int height);

// The text size of picture dimensions in percent ("Размер текста в чертеже,
// %", the setting RAZMER_WMF): 5 where the setting is 0, that is unset.
int PictureTextPercent(int razmerWmf);
// The height unit of a product picture's dimension texts (DimTextHeightWmf)
// at a text size in percent: the product's larger extent in metres to a
// tenth, times the percent, to a tenth. It follows the product alone, so that
// the editor's save and a later recalculation of the stored product draw the
// same picture, whatever the size of the window it was designed in.
double IzdPictureTextHeight(const TQXIzd &izd, int percent);

// Writes the product's picture for a dimension mode (TRazmerMode) and a text
// height of the picture's dimensions (DimTextHeightWmf, the editor works it
// out from its view): rebuilds the product's dimension chains for the mode,
// sets the product's picture state (TIzdPictureState) and Y0, and draws with
// the level-line mode CAD_LEVEL_LINE and the line width SHEMA_WIDTH_LINE. A
// picture wider or higher than the format holds is scaled down to fit. Empty,
// with *error set, when it cannot be written.
QByteArray MakeIzdPicture(TQXIzd &izd, int dimMode, double dimTextHeightWmf, QString *error = nullptr);

// MakeIzdPicture written at the stream's position, which is then set back
// to 0. False, with *error set, when the picture cannot be made (nothing is
// written then) or the stream does not take it.
bool SaveIzdPicture(TQXIzd &izd, int dimMode, double dimTextHeightWmf, QIODevice &stream,
                    QString *error = nullptr);
