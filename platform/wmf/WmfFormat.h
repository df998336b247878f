#pragma once

#include <QtGlobal>

// Numbers of the standard (not enhanced) Windows metafile format that the
// writer and the player share.
namespace wmf {

// Record functions; the high byte of most of them is the record's usual size
// in words, which nobody may rely on.
enum Function : quint16 {
    MetaEof = 0x0000,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetPolyFillMode = 0x0106,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDeleteObject = 0x01F0,
    MetaSetBkColor = 0x0201,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaRectangle = 0x041B,
    MetaTextOut = 0x0521,
    MetaPolyPolygon = 0x0538,
    MetaEscape = 0x0626,
    MetaExtTextOut = 0x0A32,
    // Records that create an object; each takes a slot of the object table.
    MetaCreatePalette = 0x00F7,
    MetaDibCreatePatternBrush = 0x0142,
    MetaCreatePatternBrush = 0x01F9,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaCreateRegion = 0x06FF,
};

enum Escape : quint16 {
    MfComment = 0x000F,
};

enum PenStyle : quint16 {
    PsSolid = 0,
    PsDash = 1,
    PsDot = 2,
    PsDashDot = 3,
    PsDashDotDot = 4,
    PsNull = 5,
    PsInsideFrame = 6,
};

enum BrushStyle : quint16 {
    BsSolid = 0,
    BsNull = 1,
    BsHatched = 2,
};

enum HatchStyle : quint16 {
    HsHorizontal = 0,
    HsVertical = 1,
    HsFDiagonal = 2,
    HsBDiagonal = 3,
    HsCross = 4,
    HsDiagCross = 5,
};

enum BkMode : quint16 {
    Transparent = 1,
    Opaque = 2,
};

enum MapMode : quint16 {
    MmText = 1,
    MmAnisotropic = 8,
};

enum PolyFillMode : quint16 {
    Alternate = 1,
    Winding = 2,
};

// Options of an ExtTextOut record; either one brings a rectangle.
enum TextOutOption : quint16 {
    EtoOpaque = 0x0002,
    EtoClipped = 0x0004,
};

// Text alignment flags (SetTextAlign); top and left are 0.
enum TextAlign : quint16 {
    TaUpdateCp = 0x0001,
    TaRight = 0x0002,
    TaCenter = 0x0006,
    TaBottom = 0x0008,
    TaBaseline = 0x0018,
};

enum CharSet : quint8 {
    AnsiCharSet = 0,
    DefaultCharSet = 1,
    SymbolCharSet = 2,
    RussianCharSet = 204,
};

// The face name of a font record holds at most this many bytes with its
// terminating zero.
constexpr int FaceNameBytes = 32;

constexpr quint32 PlaceableKey = 0x9AC6CDD7;

} // namespace wmf
