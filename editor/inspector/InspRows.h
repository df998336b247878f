#pragma once

// The rows of the inspector's property grid, built from the model without any
// widget: the grid shows them and hands back the row whose value the user
// changed. A row names what it stands for by its key (or, for some rows, by
// its caption under its category); the edit handler finds rows the same way,
// so keys and captions are fixed. Rows hold values only, never objects: the
// objects an edit applies to are looked up by id when it is applied.

#include "model/InspLists.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TQXIzd;

enum class TInspEditor
{
    Plain,      // the value shown as text
    ImageCombo, // items of a description and an integer value
    Spin,
    FixedCombo, // plain texts, only items can be chosen
    CheckBox,
    Button,     // an ellipsis button, no typing
};

struct TInspRow
{
    bool category = false;
    // The category row the row sits in; -1 at top level (categories always).
    int parent = -1;
    QString caption;
    QString key; // the row's hint
    QString value_type; // "Integer", "String", "Double", "Float", "Boolean"
    TInspEditor editor = TInspEditor::Plain;
    QList<TCmbItem> items; // image combo
    QStringList texts;     // fixed combo
    QVariant value;        // null: no value
    bool editable = true;
    bool read_only = false;        // painted with the read-only style
    bool editor_read_only = false; // the editor itself takes no input
    // Fittings rows: the sash contour the row belongs to.
    int owner = 0;
};

class TInspRows
{
public:
    QList<TInspRow> rows;
    // Whether the grid lets rows be edited at all.
    bool data_editing = false;
    // The object whose specification rows the details grid shows; 0: none.
    int spec_object = 0;
    // Counts the rebuilds, so that an edit raised for rows since replaced is
    // recognised and dropped.
    int generation = 0;

    void Clear()
    {
        rows.clear();
        spec_object = 0;
        ++generation;
    }
    // The first row with this key (case counts); -1 when none.
    int Find(const QString &key) const;
    // The first editor row with this caption, inside the category with that
    // caption when one is named; -1 when none.
    int FindCaption(const QString &caption, const QString &category = {}) const;
    // The caption of the row's category; empty at top level.
    QString CategoryOf(int row) const;
    // The shown text of the row's value: an item's description for a combo.
    QString Text(int row) const;
};

// Editing off and the read-only style on, or both the other way.
void SetRowReadOnly(TInspRow &row, bool read_only);

// The tree's node the grid is rebuilt for.
struct TInspNodeRef
{
    bool valid = false;    // a node carrying data
    bool selected = false; // and selected in the tree
    int vid = -1;          // kind of its object (0 the product)
    int obj = 0;           // its object's id (0 the product)
};

struct TInspContext
{
    TQXIzd *izd = nullptr;
    // The editor's selection list, oldest first.
    QList<int> selection;
    // The node that became selected.
    TInspNodeRef node;
    // Contour nodes selected in the tree, in tree order.
    QList<int> selected_konturs;
    // The colours of a colour group for the product's colour row, read from
    // the database; none without it.
    std::function<QList<TCmbItem>(int id_color_group)> product_colors;
};

// The grid's rebuild for the selection and the node. An empty selection with
// a node that is not the product's clears nothing: the rows of the previous
// rebuild stay.
void BuildPropRows(const TInspContext &context, TInspRows &rows);

// Row sets of one kind, for the rebuild and the edit handler's refreshes.
void AddProductRows(const TInspContext &context, TInspRows &rows);
void AddKonturSoedRows(TQXIzd &izd, int soed_id, TInspRows &rows);
void AddFurnRows(TQXIzd &izd, int kontur_id, TInspRows &rows);
void AddElemRows(TQXIzd &izd, int elem_id, TInspRows &rows);
void AddElemsRows(TQXIzd &izd, const QList<int> &elem_ids, TInspRows &rows);
void AddRsklElemRows(TQXIzd &izd, int elem_id, TInspRows &rows);
void AddRsklElemsRows(TQXIzd &izd, const QList<int> &elem_ids, TInspRows &rows);
void AddZapolnRows(TQXIzd &izd, int zapoln_id, TInspRows &rows);
void AddZapolnsRows(TQXIzd &izd, const QList<int> &zapoln_ids, TInspRows &rows);
void AddAksRows(TQXIzd &izd, int aks_id, TInspRows &rows);
void AddAkssRows(TQXIzd &izd, const QList<int> &aks_ids, TInspRows &rows);

// Number patterns of the grid: "###,##0.#" and "######0.#".
QString FormatGrouped1(double value);
QString FormatPlain1(double value);
// A layer's thickness as its row shows it: the number and "мм".
QString ZapolnLayerThicknessText(int thickness);
// A radius as the grid shows it: to one decimal, halves to even.
double RoundTenth(double value);
// The variants that apply to an object as items ("id=name" lines of the
// engine); none without an engine.
QList<TCmbItem> ApplicableVariantItems(TQXIzd &izd, int object_id);
// The filling types whose thickness one of the system's filling settings takes.
QList<TCmbItem> FittingZapolnTypes(const TQXIzd &izd);
