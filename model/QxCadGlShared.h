#pragma once

// Shared drawing services of the construction model: markers and outline
// colours of the product picture, and the drawing state the pictures share.
// The GL state of the views (surface format, outline font) is in
// platform/gl/GlShared.h. GUI thread only.

#include <QtGlobal>

#include <array>

class QString;
class WmfCanvas;
class WmfWriter;

// 32 × 32 polygon stipple marking a selected object: diagonal lines every
// eight pixels (row n has bit n mod 8 set in each of its four bytes).
extern const std::array<quint8, 128> SelectionStipple;

// Writes the text, in Windows-1251, as one comment record of the metafile.
// False, writing nothing, when the text has a character outside the code page
// or the writer refuses it.
bool MetafileComment(WmfWriter &canvas, const QString &text);
bool MetafileComment(WmfCanvas &canvas, const QString &text);

// The next near-black outline colour of a picture as a Windows RGB value
// (red + green·256 + blue·65536), counting the colours handed out in
// `handedOut`: distinct for the first 100 calls from 0, the colour of 100
// after that.
quint32 NextOutlineColor(int &handedOut);
