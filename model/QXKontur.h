#pragma once

// A closed contour of a product: a frame (no parent) or a sash (its parent is
// the contour it lies in). It owns its joints, elements and fillings and knows
// its outer elements in order around it.

#include "model/CadObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QXmlStreamWriter;
class TQXElem;
class TQXIzd;
class TQXSoed;
class TQXZapoln;
class WmfCanvas;

class TQXKontur : public TCadObject
{
public:
    // Takes its id by the product's rule; the caller adds it to the product.
    TQXKontur(TQXKontur *parent, TQXIzd *izd, int id, double a, double b, double c, double d);
    ~TQXKontur();
    TQXKontur(const TQXKontur &) = delete;
    TQXKontur &operator=(const TQXKontur &) = delete;

    double pl_z = 0; // depth in the GL view
    TQXKontur *parent_kontur = nullptr;
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
    std::vector<std::unique_ptr<TQXSoed>> soeds;
    std::vector<std::unique_ptr<TQXElem>> elems;
    std::vector<std::unique_ptr<TQXZapoln>> zapolns;
    bool is_stv = false;
    bool furn_ok = false;
    int stv_tip = 0;
    int stv_id_sys = 0; // not stored in the document
    int stv_id_furn = 0;
    int stv_id_furn_var = 0;
    QString stv_id_furn_name;
    QString stv_id_furn_var_name;
    QStringList stv_params;
    int id_mosk = 0;
    QStringList mosk_params;
    double stv_w = 0;
    double stv_h = 0;
    double x_max = 0;
    double y_max = 0;
    double x_min = 0;
    double y_min = 0;
    double area = 0;
    double perimeter = 0;
    int n_pl = 0;
    bool sides_marked = false;
    // Drawing level of a sash, set when it is placed in its parent.
    double depth = 0;
    // Outer elements in order around the contour; not owned.
    std::vector<TQXElem *> elem_chain;

    // Append and set the part's contour link; AddSoed returns its index.
    int AddSoed(std::unique_ptr<TQXSoed> soed);
    TQXElem *AddElem(std::unique_ptr<TQXElem> elem);
    TQXZapoln *AddZapoln(std::unique_ptr<TQXZapoln> zapoln);
    // Unlink the first occurrence and hand it back; null when absent. No
    // other part of the product keeps a link to what is handed back.
    std::unique_ptr<TQXSoed> RemoveSoed(TQXSoed *soed);
    std::unique_ptr<TQXZapoln> RemoveZapoln(TQXZapoln *zapoln);
    // Frees the element's division points first.
    std::unique_ptr<TQXElem> RemoveElem(TQXElem *elem);
    // Forgets every link of the contour and its parts to an object leaving
    // the product.
    void DropLinksTo(const TCadObject *gone);

    // A joint among the two elements' end joints with e1 first and e2
    // second, else one with e2 first and e1 second.
    TQXSoed *FindSoedBetween(const TQXElem *e1, const TQXElem *e2) const;

    // Joints, elements, fillings and sashes in their fixed order, then the
    // bounds, area, sash size and element chain. A chain that cannot start
    // leaves its message in the product's calc_messages.
    void Recalc(bool geometry_only);

    // Draws the contour into the product picture between the markers "CB"
    // and "CE" with its index in the product's list: its fillings, its bars
    // last to first and, for a sash, its opening marks, sliding arrow and
    // mosquito-net letter.
    void DrawWmf(WmfCanvas &canvas, int index) const;

    // Writes the "cons" element: attributes, then its joints, bars and
    // fillings in list order.
    void SaveToXml(QXmlStreamWriter &writer) const;

    void NoOp() {}

private:
    void ForgetEverywhere(const TCadObject *gone);
};
