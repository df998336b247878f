#pragma once

// A joint of a product: a point where profile bars meet, of one of seven kinds.
// Kinds 4 and 5 belong to the product's joint list, the others to a contour's.
// A joint carries copies of the calculation headers chosen for it and writes
// back into its bars what it decides about their ends.

#include "model/CadObject.h"
#include "model/Geometry.h"
#include "model/QXTypesNSTR4.h"

#include <memory>

class QXmlStreamAttributes;
class QXmlStreamWriter;
class TQXElem;
class TQXIzd;
class TQXKontur;

class TQXSoed : public TCadObject
{
public:
    // tip_soed
    enum : int
    {
        TipFree = 0,    // free end
        TipCorner = 1,  // elem1 ends here, elem2 starts here
        TipT = 2,       // elem1 abuts on its host elem2
        TipZapoln = 3,  // elem1 is the filling, elem2 the bar bordering it
        TipKontur = 4,  // elem1 of the inner contour (the sash), elem2 of the other
        TipAks = 5,     // accessory anchor: crossing of the two bars' axes
        TipPoint = 6,   // division point on elem1
    };

    TQXKontur *kontur = nullptr; // none for product-level joints
    float x = 0;
    float y = 0;
    float z = 0;
    // Inner corner of a corner with an arc bar, far end of an element-filling
    // joint, end of the common stretch of a contour-to-contour joint.
    float x2 = 0;
    float y2 = 0;
    float z2 = 0;
    int tip_soed = 0;
    int id_soed = 0; // written to the document, never set
    TCadObject *elem1 = nullptr;
    TQXElem *elem2 = nullptr;
    TQXSpr_Rsh_Soed_Zag SprRshSoedZag;     // id_soed 0: none
    TQXSpr_Rsh_Pril_Zag SprRshPrilZag;     // id_pril 0: none
    TQXSpr_Rsh_Zapoln_Zag SprRshZapolnZag; // id_soed_zapoln 0: none
    // Contour-to-contour joints: place of the last fitting adjacency header in
    // the system's list, as the variant list leaves it.
    int pril_idx = 0;
    bool hover = false;
    // Corner: bisector length; contour-to-contour: the shorter bar's length;
    // division point: the bar's width; element-filling: the glass edge length.
    double len = 0;
    double len2 = 0; // element-filling: the light edge length
    // Element-filling joints, written by the filling: position of the edge in
    // the filling's edge list, radius of the bar, radius of the glass edge.
    int edge_index = 0;
    double elem_r = 0;
    double glass_r = 0;
    bool cross = false; // T-joint with another T-joint of its contour within 2
    TCadPoint p1;       // common stretch of a contour-to-contour joint
    TCadPoint p2;
    double dir_angle = 0; // element-filling: direction to the second point, whole degrees
    double ugol = 0;      // corner 0 to 360, T-joint 0 to 90, one decimal
    TQXSoed *frame_soed = nullptr; // sash corner: the frame's joint behind it
    // False when the last recalculation met degenerate geometry (parallel
    // lines, a cut angle of 0, an arc that cannot reach); the point keeps its
    // previous place.
    bool geometry_ok = true;

    // The caller appends the joint to its contour's or product's list and
    // links the bars.
    TQXSoed(int tip_soed, double x, double y, double z, TQXIzd *izd, TQXKontur *kontur, int id);

    void ClearCalc();
    // Forgets every link of the joint to an object leaving the product.
    void DropLinksTo(const TCadObject *gone);
    void Recalc(bool no_spec);
    // A contour-to-contour joint still joins its two bars.
    bool IsKonturSoedValid() const;
    bool IsGeometryValid() const;

    TCadPoint Point() const { return {x, y, 0}; }
    void SetPoint(const TCadPoint &p)
    {
        x = p.x;
        y = p.y;
        z = 0;
    }

    // Writes the "soed" node.
    void SaveToXml(QXmlStreamWriter &writer) const;
    // Builds a joint from the attributes of a "soed" node; the ids of its two
    // objects come back for linking once every object is read. Null for an id
    // the product cannot take.
    static std::unique_ptr<TQXSoed> LoadFromXml(const QXmlStreamAttributes &attrs, TQXIzd *izd,
                                                TQXKontur *kontur, int &elem1_id, int &elem2_id);

private:
    void RecalcCorner();
    void RecalcT();
};
