#pragma once

// An accessory of a product: a sill, drip, extension profile or similar piece
// from an accessory set, laid along the line between two anchor joints of the
// product (product-level anchors or joints of its contours). The product owns
// it; the anchors are plain links. It gives no specification rows of its own.

#include "model/CadObject.h"
#include "model/QXTypesNSTR4.h"

#include <QStringList>

class QXmlStreamWriter;
class TQXIzd;
class TQXSoed;

class TQXAks : public TCadObject
{
public:
    // Lateral extent of the section relative to the anchor line.
    double w1 = 0;
    double w2 = 0;
    double w_mat = 0; // lateral size: the set material's h_prof or the width entered
    // Extent of the section in depth.
    double h1 = 0;
    double h2 = 0;
    double h_mat = 0; // depth size: the set material's l
    // Extensions beyond the first and the second anchor.
    double l1 = 0;
    double l2 = 0;
    double r = 0;       // bend radius, 0 for a straight piece
    double w_mat_x = 0; // width typed in the accessory dialog, 0 otherwise
    TQXSoed *soed1 = nullptr;
    TQXSoed *soed2 = nullptr;
    double length = 0; // anchor distance + l1 + l2
    TQXAks_Nabor_Zag aks_nabor;
    TQXSpr_Color color;
    int angle = 0; // direction from the second anchor to the first, whole degrees 0 to 359
    bool is_front = true; // side of the anchor line it lies on
    bool is_del = false;  // marked deleted: drawn half transparent, not read back
    QStringList params;

    // The set is copied from the books; its material gives the section. A
    // set the books no longer hold keeps its id, so that a document read and
    // written again still names it. Takes its id by the product's rule; the
    // caller adds it to the product (TQXIzd::AddAks).
    TQXAks(int id_nabor, TQXSoed *soed1, TQXSoed *soed2, TQXIzd *izd, int id, double l1,
           double l2, double r, const TQXSpr_Color &color);

    // The depth from the side, the width from the first anchor's kind, then
    // length and angle from both anchors. Without a first anchor only the
    // depth is set; without a second one the length and angle stay.
    void Recalc();

    // Writes the "aks" node; the anchors only when both are set.
    void SaveToXml(QXmlStreamWriter &writer) const;
};
