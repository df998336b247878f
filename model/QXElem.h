#pragma once

// A profile bar of a contour (frame or sash): a piece of one material and
// colour laid along the axis from its start joint to its end joint, straight
// or, with a non-zero arc height, bent as a circular arc. The bar computes its
// ends, length, outline and system profile from its joints and neighbours.

#include "model/CadObject.h"
#include "model/Geometry.h"
#include "model/QXTypesNSTR4.h"
#include "model/SharedRecord.h"

#include <QHash>

#include <QList>

#include <memory>

class QXmlStreamAttributes;
class QXmlStreamWriter;
class TQXIzd;
class TQXKontur;
class TQXSoed;
class WmfCanvas;

class TQXElem : public TCadObject
{
public:
    // An arc lower than this over its chord is a straight bar: its height is
    // dropped at the next recalculation.
    static constexpr double MinArcHeight = 0.5;
    // A larger radius is no arc a workshop bends, and its centre lies too far
    // for single-precision points to hold the bar's shape: such a bar fails
    // the geometry test.
    static constexpr double MaxArcRadius = 1e6;

    // Shared with the other bars of the same material and profile: a bar's
    // own copies would be most of its memory.
    SharedRecord<TQXSpr_Mat> mat;
    TQXSpr_Color color;
    // 4 corners for a straight bar, 102 points for an arc bar.
    QList<TCadPoint> outline;
    bool is_ruch = false;   // carries the handle
    bool is_rotate = false; // carries hinges
    TCadPoint ruch_pos;     // where the handle mark is drawn
    TCadPoint ruch_dir;     // its direction, length 100
    // Signed offsets of the two long edges from the axis, along the axis
    // direction turned clockwise.
    double w1 = 0;
    double w2 = 0;
    double w_mat = 0; // profile width: the material's h_prof
    double h1 = 0;
    double h2 = 0;
    double h_mat = 0; // profile thickness: the material's l
    // Length additions at the start and the end (negative: shorter than the axis).
    double l1 = 0;
    double l2 = 0;
    // End cuts in degrees from the axis.
    double alp1 = 0;
    double alp2 = 0;
    double r = 0; // arc radius, 0 for a straight bar
    // Arc height above the chord's midpoint, to the left of start->end when
    // positive; 0 for a straight bar.
    double h = 0;
    TCadPoint arc_centre;
    TQXSoed *soed1 = nullptr;
    TQXSoed *soed2 = nullptr;
    TQXKontur *kontur = nullptr;
    int alp_gor = 0; // axis direction in whole degrees, 0 to 359
    int n_stor = 0;  // 1-based place in the contour's side chain, 0 outside it
    SharedRecord<TQXSpr_Pr_Sys_Profils> sys_profil; // ID_SYS_STR 0: none applies
    bool hover = false;
    bool is_outer = false; // bar of a frame that starts at a corner
    // delta_w of the joint headers' content lines that matched this bar.
    double allowance1 = 0;
    double allowance2 = 0;
    double length = 0;      // cut length, a multiple of 0.1 mm
    double axis_length = 0; // chord, or radius x span for an arc
    // Cleared by ClearCalc and by welded corners.
    bool mark = false;
    // False when the last recalculation met degenerate geometry (zero-length
    // axis, a cut along the bar, a host parallel to the bar, an arc without
    // a radius); such a bar keeps finite, meaningless values.
    bool geometry_ok = true;

    // The colour is the material's priced colour nearest the request; w1 and
    // w2 follow the kind of the start joint; the bar links itself into its
    // joints. The caller appends it to its contour.
    TQXElem(const SharedRecord<TQXSpr_Mat> &mat, const TQXSpr_Color &color, TQXSoed *soed1, TQXSoed *soed2,
            TQXIzd *izd, TQXKontur *kontur, int id, double r);

    void ClearCalc();
    // Frees the division points of the contour that lie on this bar.
    void DeletePointSoeds();

    void Recalc(bool geometry_only);
    void CalcAngle();
    void CalcArc();
    // Central angle of the arc in radians; 0 for a straight bar.
    double GetArcSpan() const;
    // Length of the axis parts: kind 0 all counted parts, 1 parts not
    // adjoined by a child contour, 2 parts adjoined by one.
    double GetSegmentsLength(int kind) const;
    void BuildOutline();
    // Finite sizes, a finite outline, a plausible arc radius and no
    // degenerate case in the last recalculation.
    bool IsGeometryValid() const;
    // Where the handle mark of the bar's geometry as it stands lies, and its
    // direction (length 100); false when an arc bent inwards offers no point
    // for it. Changes nothing.
    bool HandleMark(TCadPoint &pos, TCadPoint &dir) const;
    // Puts ruch_pos and ruch_dir where HandleMark says.
    void CalcRuch();

    // Draws the bar into the product picture between the markers "EB" and
    // "EE" with its index in the contour's element list; a bar without a
    // material draws nothing.
    void DrawWmf(WmfCanvas &canvas, int number) const;

    // Writes the "elem" node. A bar without both joints cannot be read back:
    // nothing is written and the result is false.
    bool SaveToXml(QXmlStreamWriter &writer) const;
    // The materials and profiles of the bars read from one document, by
    // id: read once, shared by every bar that names them.
    struct Records
    {
        QHash<int, SharedRecord<TQXSpr_Mat>> mats;
        QHash<int, SharedRecord<TQXSpr_Pr_Sys_Profils>> profils;
    };
    // Builds a bar from the attributes of an "elem" node, without joints;
    // the ids of its joints come back for linking once every object is read.
    // Null for an id the product cannot take.
    static std::unique_ptr<TQXElem> LoadFromXml(const QXmlStreamAttributes &attrs, TQXIzd *izd,
                                                TQXKontur *kontur, int &soed1_id, int &soed2_id,
                                                Records &records);

private:
    void CheckProfile();
    void PlaceOnHost(TQXSoed *joint, bool at_start);
    void CutAtStart();
    void CutAtEnd();
    double EndExtension(double alp);
    void BuildArcOutline();
    void SampleRun(const TCadPoint &from, const TCadPoint &to, bool first);
};
