#pragma once

// The product: one window or door as the editor shows it and an order line
// stores it. It owns its contours, its product-level joints and its
// accessories, hands out the ids of every part and keeps the calculation
// parameters.

#include "model/CadObject.h"
#include "model/QXTypesNSTR4.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class QXmlStreamWriter;
class TIzdLinks;
class TQXAks;
class TQXElem;
class TQXKontur;
class TQXSoed;
class TSpecEngine;
namespace xmlguard {
class Reader;
}

// One dimension chain: its owner contour, its row (0 nearest the product) and
// its ascending positions.
struct TConsRazmer
{
    int id_kontur = 0;
    int level = 0;
    QList<double> positions;
};

// One pickable dimension of the last drawing: kind 1 vertical, 2 horizontal.
struct TRazmerLine
{
    int vid = 0;
    double razmer = 0; // the number it shows
    double pos = 0;    // its upper end (vid 1) or right end (vid 2)
};

// What the product's picture keeps while it is drawn (MakeIzdPicture sets it
// afresh for each picture).
struct TIzdPictureState
{
    // The height unit of the dimension texts the picture was drawn with; the
    // pictures of the product's fillings take it too.
    double text_height = 0;
    // Height of the sketch's dimension font: round(7 × text_height).
    int font_height = 0;
    // The outline colours handed out so far (NextOutlineColor).
    int outline_colors = 0;
};

class TQXIzd : public TCadObject
{
public:
    // Ids above this are refused when a document is read, so that handing out
    // last_id + 1 can never run past the integer range.
    static constexpr int MaxId = INT_MAX / 2;

    // The product calculates with `engine` (not owned); null for one that
    // needs no rows, which then gets none.
    explicit TQXIzd(TSpecEngine *engine);
    ~TQXIzd();
    TQXIzd(const TQXIzd &) = delete;
    TQXIzd &operator=(const TQXIzd &) = delete;

    // The specification engine every part of the product calculates with;
    // not owned. None: the product gets no rows.
    TSpecEngine *engine = nullptr;
    TQXSpr_Sys sys;
    // Frame and sash materials by side: bottom, left, top, right.
    TQXSpr_Mat mat_rama[4];
    TQXSpr_Mat mat_stv[4];
    TQXSpr_Mat mat_imp;
    TQXSpr_Color color;
    TQXSpr_Zapoln_Zag zapoln; // filling type of new fillings
    // Lines "name=value". Once params_sorted is set the lines stay in
    // ascending code-point order and AddParam ignores a line already present.
    QStringList params;
    bool params_sorted = false;
    std::vector<std::unique_ptr<TQXKontur>> konturs;
    int last_id = 0;
    double Y0 = 0; // pictures flip y about it
    TIzdPictureState picture;
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    QList<TRazmerLine> razmer_lines;
    double perimeter = 0;
    QList<TConsRazmer> razmers_h;
    QList<TConsRazmer> razmers_v;
    int rows_h = 0;
    int rows_v = 0;
    TQXSpr_Sys_Vst_Zag vst;
    TQXSpr_Sys_Mont_Zag mont;
    double area = 0;
    bool shift_to_origin = true;
    // Contour-to-contour joints and accessory anchors.
    std::vector<std::unique_ptr<TQXSoed>> soeds;
    // Laid between anchor joints of the product.
    std::vector<std::unique_ptr<TQXAks>> akss;
    // Messages raised by the last recalculation, for the caller to show; the
    // model itself never opens a message box.
    QStringList calc_messages;
    // The neighbours of the parts while Recalc runs (model/IzdLinks.h), null
    // otherwise.
    const TIzdLinks *links = nullptr;
    // What the last gathering of rows took from each part, in its order, and
    // the list it left in spec_detals (a count of -1: none): the next one
    // passes over a part whose rows stayed where they went then
    // (model/IzdRecalc.cpp).
    struct GatheredRows
    {
        const TCadObject *part = nullptr;
        std::uint64_t revision = 0;
        qsizetype at = 0;
        qsizetype count = 0;

        bool operator==(const GatheredRows &) const = default;
    };
    std::vector<GatheredRows> gathered;
    const TQXCadSpecDetals *gathered_rows = nullptr;
    qsizetype gathered_count = -1;
    // The product's own rows as its last recalculation built them, for the
    // next one to build over in place (spec_detals holds them gathered
    // with its parts').
    QList<TQXCadSpecDetals> own_rows;

    // The id a new part takes: the given one, or last_id + 1 for 0; last_id
    // is raised to it. Every part constructor calls it.
    int TakeId(int id);
    // Whether a document may carry this id for a part.
    static bool IsIdAcceptable(int id) { return id > 0 && id <= MaxId; }

    TQXKontur *AddKontur(std::unique_ptr<TQXKontur> kontur);
    TQXSoed *AddSoed(std::unique_ptr<TQXSoed> soed);
    // Appends and sets the accessory's product link to this product.
    TQXAks *AddAks(std::unique_ptr<TQXAks> aks);
    // Unlink and hand back; null when the object is not in the list. No part
    // left in the product keeps a link to what is handed back, nor to any
    // part a removed contour owns.
    std::unique_ptr<TQXKontur> RemoveKontur(TQXKontur *kontur);
    std::unique_ptr<TQXSoed> RemoveSoed(TQXSoed *soed);
    // Nothing links to an accessory: it is only unlinked.
    std::unique_ptr<TQXAks> RemoveAks(TQXAks *aks);
    // Forgets every link of the product's parts to an object leaving it.
    void DropLinksTo(const TCadObject *gone);

    // Product-level joints, accessories, then per contour the contour, its joints,
    // elements and fillings (each followed by its glazing bars and their
    // joints). Never the product itself.
    TCadObject *FindObjectById(int id) const;
    void ClearSelection();

    // Adds a line to the parameters, keeping their order once sorted.
    void AddParam(const QString &line);
    // Keeps one line at least for every parameter a condition of the system
    // uses, drops the others, adds missing ones with the system's default.
    void UpdateParamList();
    // Rebuilds both lists of dimension chains and their row counts for a
    // dimension mode (TRazmerMode).
    void BuildRazmers(int mode);

    // The default rectangle of a new product, whose frame materials, colour
    // and filling type are set and which holds no parts yet: one frame of w
    // by h with corners (w, 0), (0, 0), (0, h), (w, h), its bars bottom,
    // left, top, right and one filling bounded by them.
    void MakeRectangle(int w, int h);

    // Writes the product's attributes and parts into the "izd" element the
    // caller has just opened (the kind-1 product document).
    void SaveToXml(QXmlStreamWriter &writer) const;
    // Fills this fresh product from the kind-1 "izd" element the reader has
    // just read the start of, up to its end. Throws IzdDocumentError for a
    // document that cannot be read; the product is then half-built and the
    // caller discards it (LoadIzdDocument does).
    void LoadFromXml(xmlguard::Reader &reader);

    // Brings every part up to date in the fixed order: angles and arcs of
    // the bars, the bounds, the frames' adjacency joints, the frames with
    // their sashes, the accessory anchors, the accessories, area and
    // perimeter; unless geometry_only, the product's own rows and then every
    // part's rows (accessories give none) are gathered into spec_detals;
    // last the product moves to the origin when shift_to_origin is set. calc_messages holds what this run found.
    void Recalc(bool geometry_only);
    // The price of the gathered rows: the sum of kol * koeff * zena_exp.
    double SpecDetalsTotal() const;

    // In a's contour: the corner with a first and b second, or the T-joint
    // joining a and b either way.
    TQXSoed *FindSoedBetween(const TQXElem *a, const TQXElem *b) const;
    // Lays a sash inside its outer contour along their contour-to-contour joints.
    void PlaceInnerKontur(TQXKontur *outer, TQXKontur *inner);
    // False at the first failure: a filling without a valid shape (an
    // opening without width or height among them), a bar or joint the last
    // recalculation found degenerate or an arc of no plausible radius, a
    // misplaced T-joint or division point, two imposts on one line, a too
    // short single bar, a price that is not a number.
    bool IsGeometryValid() const;
};

void SortRealsAscending(QList<double> &values, int last);
// Whether run[0..run_last] occurs value by value in values[0..values_last].
bool ContainsRealRun(const QList<double> &run, int run_last, const QList<double> &values,
                     int values_last);
