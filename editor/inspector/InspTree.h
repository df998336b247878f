#pragma once

// The inspector's product tree as a list of nodes, built from the product
// without any widget, and the rules by which the tree's selection and the
// model's selection follow each other. Nodes name their objects by kind and
// id; a rebuild makes every node anew.

#include <QList>
#include <QString>

class TQXIzd;

// Pictures of the tree's image list.
enum TInspImage : int
{
    ImgZapoln = 5,
    ImgImpost = 6,
    ImgFrame = 7,
    ImgSash = 8,
    ImgElem = 9,
    ImgIzd = 11,
    ImgAks = 13,
    ImgKonturSoed = 14,
    ImgNone = 17, // outside the list: no picture
};

struct TInspNode
{
    int parent = -1; // index of the parent node; -1 for the root
    int vid = 0;     // kind of the node's object
    // The object id the node carries: 0 on glazing-bar element nodes.
    int id = 0;
    // The object the node stands for, by its id; 0 for the product.
    int obj = 0;
    QString text;
    int image = ImgNone;
};

// The nodes in the order the tree adds them: the product; per contour its
// elements, then its fillings each followed by its glazing bars when it has
// a layout; the accessories; the joints coupling two frames.
QList<TInspNode> BuildInspTree(const TQXIzd &izd);

// The node of an object that the drawing's selection selects in the tree:
// only fillings, elements, glazing bars and accessories are looked for; -1
// when there is none.
int InspNodeOfObject(const QList<TInspNode> &nodes, int object_id);

// A click or key in the tree: the model's selection becomes what the
// selected nodes stand for, a contour's node selecting its elements.
void ApplyTreeSelection(TQXIzd &izd, const QList<TInspNode> &nodes, const QList<int> &selected_nodes);
