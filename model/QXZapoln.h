#pragma once

// A filling of a contour (glass unit or panel) with its layers, the
// element-filling joints that bind it to its bounding elements, its outlines
// and sizes, and its glazing bars.

#include "model/CadObject.h"
#include "model/Geometry.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXTypesNSTR4.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QXmlStreamWriter;
class TQXElem;
class TQXIzd;
class TQXKontur;
class TQXSoed;
class TQXZapoln;
class QIODevice;
class WmfCanvas;

// One edge of a filling, along one bounding element.
struct TQXZapolnEdge
{
    double glass_len = 0;
    double elem_r = 0;
    double elem_h = 0; // 0 also for an arc with a T-joint end
    double light_len = 0;
    double glass_r = 0;
    int first_pt = 0; // index in both outlines of the point before the edge
    int last_pt = 0;
    TCadPoint centre;
};

class TQXZapoln : public TCadObject
{
public:
    // Layers are copied only from a real filling type (id_zapoln not 0).
    // The caller adds the filling to its contour.
    TQXZapoln(const TQXSpr_Zapoln_Zag &zapoln_zag, TQXIzd *izd, TQXKontur *kontur, int id);
    ~TQXZapoln();
    TQXZapoln(const TQXZapoln &) = delete;
    TQXZapoln &operator=(const TQXZapoln &) = delete;

    TQXKontur *kontur = nullptr;
    TQXSpr_Zapoln_Zag zapoln_zag;
    QList<TQXSpr_Zapoln_Cnt> layers;
    // Element-filling joints in order around the filling; the contour owns them.
    std::vector<TQXSoed *> soeds;
    QList<TQXZapolnEdge> edges;
    bool has_rskl = false;
    QList<TCadPoint> glass_outline;
    QList<TCadPoint> light_outline;
    double w = 0;
    double h = 0;
    double area = 0;
    double perimeter = 0;
    double thickness = 0;
    int is_rect = 0; // -1 for an axis-parallel rectangle
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
    double cx = 0;
    double cy = 0;
    double formula_thickness = 0;
    QString formula;
    std::vector<std::unique_ptr<TQXRsklElem>> rskl_elems;
    std::vector<std::unique_ptr<TQXRsklSoed>> rskl_soeds;
    TQXSpr_Color raskl_color;
    QList<double> pos_x;
    QList<double> pos_y;
    QList<TCadPoint> rskl_base;
    TQXSpr_Sys rskl_sys;
    // False when the last recalculation found no closed chain of joints, a
    // corner without a defined point, or a glass or light opening with no
    // positive width or height; the outlines and sizes are then empty.
    bool outline_ok = true;
    // The editor's hover mark: the mouse rests on the filling.
    bool hover = false;
    // True while the filling recalculates its glazing-bar joints: each of them
    // then holds the bars ending at it, so that a joint's setting check need
    // not look through all the filling's bars.
    bool rskl_ends_gathered = false;

    void AddSoed(TQXSoed *soed);
    // Forgets every link of the filling and its glazing bars to an object
    // leaving the product: the entry in the joint list, a bar's end joints, a
    // joint's bars.
    void DropLinksTo(const TCadObject *gone);
    TQXRsklSoed *AddRsklSoed(std::unique_ptr<TQXRsklSoed> soed);
    TQXRsklElem *AddRsklElem(std::unique_ptr<TQXRsklElem> elem);
    // Remove every occurrence, last first. The glazing-bar objects are handed
    // back (null when absent), and no other glazing-bar object keeps a link to
    // them.
    void RemoveSoed(TQXSoed *soed);
    std::unique_ptr<TQXRsklSoed> RemoveRsklSoed(TQXRsklSoed *soed);
    std::unique_ptr<TQXRsklElem> RemoveRsklElem(TQXRsklElem *elem);

    TQXRsklSoed *FindRsklSoedById(int id) const;
    // The joint whose position rounds (halves to even) to the point's
    // rounded position, else a new one of that kind at the unrounded point.
    TQXRsklSoed *GetRsklSoedAt(int tip_soed, double x, double y);

    bool IsPointInside(const TCadPoint &p) const;
    bool IsShapeValid() const;

    // Formula, outlines, edges, sizes; the specification unless geometry_only.
    void Recalc(bool geometry_only);

    // Draws the filling into the product picture between the markers "ZB"
    // and "ZE" with its index in the contour's list.
    void DrawWmf(WmfCanvas &canvas, int index) const;
    // The filling alone with its dimensions, as a placeable metafile written
    // at the stream's position. False, with *error set and nothing written,
    // when the picture cannot be made.
    bool SavePictureToStream(QIODevice &stream, QString *error = nullptr) const;

    // Writes the "zapoln" element: attributes, then the ids of its joints,
    // its layers, the glazing-bar layout, joints and bars.
    void SaveToXml(QXmlStreamWriter &writer) const;

    void NoOp() {}

private:
    // Each joint's bars ending at it (TQXRsklSoed::ending_bars), for the
    // filling's own joints and any other of the filling that a bar ends at.
    void GatherRsklEnds();
};
