#pragma once

// The dimensioned sketch of a product, drawn into its picture after its
// contours: level lines with their heights along the left and top edges when
// CAD_LEVEL_LINE asks for them (1 absolute, 2 relative), the horizontal
// dimension chains below the product and the vertical ones to its right, as
// the product's chains stand (TQXIzd::BuildRazmers).

class TQXIzd;
class WmfCanvas;

// Draws with the canvas's pen (the caller sets it: solid, width 1); texts in
// "Arial" of height round(7 × dimTextHeightWmf). Coordinates follow the product picture: y flipped about
// the product's Y0, shifted by the level lines' room. Nothing for a null
// product.
void DrawIzdSketch(const TQXIzd *izd, WmfCanvas &canvas, double dimTextHeightWmf);
