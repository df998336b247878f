#pragma once

// What the construction editor decides, apart from its window: the product
// and its undo stack, opening a document, OK and Cancel, the selection and
// the enabled commands, and what a press, a move and a release of the mouse
// do. The window feeds it the pick results of its GL view and shows what it
// says; tests feed it recorded pick lists. State that outlives one call holds
// object ids, never pointers, since an undo replaces every object.

#include "editor/CmdDrag.h"
#include "editor/EditorSelection.h"
#include "editor/EditorSettings.h"
#include "editor/EditorUndo.h"
#include "editor/RsklState.h"
#include "model/Geometry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class TCadObject;
class TCmdGeomDialogs;
class TEditorCtl;
class TQXIzd;
class TSpecEngine;

// The highest price a product may be saved with.
constexpr double MaxIzdPrice = 10000000.0;

// The impost material and colour last used, offered by the next impost
// insertion: the product's own when the editor opens it or its system
// changes, then those of the last imposts inserted.
struct TLastImpost
{
    int id_mat = 0;
    int id_color = 0;
};

// The inspector's panels: they rebuild themselves when asked.
class TEditorPanels
{
public:
    virtual ~TEditorPanels() = default;
    // The product tree and header (nothing before the window was shown).
    virtual void RefreshOIZag() = 0;
    // Empties the property grid.
    virtual void ClearProps() = 0;
    // The price, the calculation messages (each once) and the product after
    // a calculation.
    virtual void ShowCalc(double price, const QStringList &messages) = 0;
    // The product after a calculation of its geometry alone: no messages,
    // the price left as it was. Panels that show neither need not know.
    virtual void ShowGeometryCalc() {}
};

// The property dialogs the editor opens for one object, and the editing of a
// dimension. Each recalculates and pushes an undo snapshot itself on OK.
class TEditorDialogs
{
public:
    virtual ~TEditorDialogs() = default;
    virtual void EditAksProperties(TEditorCtl &ctl, int id) = 0;
    virtual void EditElemProperties(TEditorCtl &ctl, int id) = 0;
    virtual void EditRsklElemProperties(TEditorCtl &ctl, int id) = 0;
    virtual void EditRsklSoedProperties(TEditorCtl &ctl, int id) = 0;
    virtual void EditSoedProperties(TEditorCtl &ctl, int id) = 0;
    virtual void EditZapolnProperties(TEditorCtl &ctl, int id) = 0;
    // The dimension of the product's dimension list at this index.
    virtual void EditRazmer(TEditorCtl &ctl, int index) = 0;
};

// The view state the projection reads.
struct TEditorViewState
{
    bool view_3d = false;   // F3D
    double angle = 0;       // FAngle, -180..180
    double pan_x = 0;       // FPanX
    double pan_y = 0;       // FPanY
    double zoom = 1.0;      // ViewZoom
    bool mouse_in_view = false;
};

enum class TMouseButton { Left, Right, Middle };

// Modal results of the editor window.
enum TEditorResult : int { ResultNone = 0, ResultOk = 1, ResultCancel = 2, ResultAbort = 3 };

class TEditorCtl
{
public:
    // Every product the editor builds (opened, undone, put back) calculates
    // with `engine`; null for an editor whose products need no rows.
    explicit TEditorCtl(TSpecEngine *engine);
    ~TEditorCtl();
    TEditorCtl(const TEditorCtl &) = delete;
    TEditorCtl &operator=(const TEditorCtl &) = delete;

    // --- Seams the window (or a test) fills. ---
    // Recalculates the product; skip_spec leaves the rows alone.
    std::function<void(TQXIzd &izd, bool skip_spec)> recalc;
    // The product's price after a calculation.
    std::function<double(const TQXIzd &izd)> price;
    // Fits the view to the product again (projection and frame).
    std::function<void()> resize;
    std::function<void()> repaint;
    // Draws the product picture; false when it could not be drawn.
    std::function<bool()> save_picture;
    // Shows a product-level dialog (IzdDialogs.h) modally and returns its
    // result; empty: QDialog::exec. A test fills the dialog and ends it.
    std::function<int(QDialog &dialog)> run_dialog;
    TEditorPanels *panels = nullptr;
    TEditorDialogs *dialogs = nullptr;
    // The dialogs of the drag, impost, split and dimension commands.
    TCmdGeomDialogs *geom_dialogs = nullptr;

    // --- What the caller puts in and reads back. ---
    TSpecEngine *const engine;
    QByteArray FDoc;
    double FScaleX = 0;
    double FScaleY = 0;
    std::unique_ptr<TQXIzd> FIzd;

private:
    TEditorUndo m_undo;

public:
    // The snapshots, read-only: only the end of an edit (TEditScope) pushes
    // one, and only AUndo takes one off.
    const TEditorUndo &undo = m_undo;

    TEditorSettings settings;
    TEditorViewState view;
    TLastImpost last_impost;
    int DimMode = 2;
    bool right_aks = false; // user right 34
    bool shown = false;     // FShown

    // Builds the product from FDoc, calculates it twice and starts the undo
    // stack with its first snapshot (two for a new product). False, with the reason, for a
    // document no product can be built from.
    bool Open(QString &message);

    // ARshIzd: recalculation with the specification, dimension chains for
    // DimMode, price and messages to the panels.
    void RshIzd();
    // ARshIzd2: the geometry alone, as while a drag goes on; the messages
    // are emptied and the price stays.
    void RshIzd2();
    // Seconds the last of the two took.
    double CalcSeconds() const { return m_calc_seconds; }
    // False, after "Обнаружены ошибки в расчетах", while there are messages.
    bool CheckCalcErrors();
    // AUndo. A snapshot is pushed only by the end of an edit (TEditScope).
    void Undo();
    // AOk: the modal result the window takes (ResultNone keeps it open).
    int Ok();
    // FormCloseQuery for a closing with this modal result: whether the window
    // may close, with the modal result it closes with.
    bool CloseQuery(int &modal_result);
    // FormClose: on OK the caller's document becomes the top snapshot.
    void Closed(int modal_result);
    // AAutoZoom.
    void AutoZoom();

    double Price() const { return m_price; }
    const QStringList &Messages() const { return m_messages; }

    // --- Selection. ---
    // FSelection as ids, oldest first.
    const QList<int> &Selection() const { return m_selection; }
    const TSelCounts &Counts() const { return m_counts; }
    // Rebuilds the list and the counts; true when something is selected.
    bool UpdateSelection();
    // ARefreshAfterSelect: recounts from the flags and sets CommandStates.
    void RefreshAfterSelect();
    const QMap<QString, bool> &States() const { return m_states; }
    bool Enabled(const QString &action) const { return m_states.value(action); }
    void ASelectGabar();
    void ASelectP();
    // AClearAnimate.
    void ClearAnimate();
    // PnlDrawDblClick.
    void DblClick();

    // --- Picking. ---
    int FPickMode = 0;
    int FToolMode = 0;
    // The glazing-bar tools and switches.
    TRsklState rskl;
    // Shift is held during the move (the line tool then snaps its direction).
    bool FMoveShift = false;
    qint64 FPickedId = 0;
    TCadPoint FMousePoint;
    qint32 ChooseHit(int pick_mode, const QList<qint32> &names) const;

    // --- Mouse. ---
    // A press at pixel (x, y) whose pick pass gave these names and world point.
    void Press(TMouseButton button, bool shift, int x, int y, const QList<qint32> &names,
               const TCadPoint &world);
    // A hover pass at the cursor: its names and world point.
    using HoverPick = std::function<void(QList<qint32> &names, TCadPoint &world)>;
    // A move to (x, y). right_only: the right button alone is held, no other
    // button and no modifier. The hint text of the hover comes back in hint
    // (unchanged when there was no hover); show_hints off empties it.
    void Move(bool right_only, int x, int y, const HoverPick &hover, bool show_hints, QString &hint);
    void Release(int x, int y);
    // The release at (x, y) whose world point ends an armed drag.
    void Release(int x, int y, const TCadPoint &world);
    // PMPopup: whether the popup menu may open.
    bool PopupAllowed();
    // The mouse went away mid-press (focus lost, Escape): the product may
    // move back to the origin again and nothing stays armed.
    void CancelMouse();

    // Press state.
    int FDownX = 0;
    int FDownY = 0;
    bool FRightPressed = false;
    bool FSuppressPopup = false;
    int FSelTotal = 0;
    bool FDblClickPending = false;
    bool FPanning = false;
    double FPanStartX = 0;
    double FPanStartY = 0;
    double FPanStartPanX = 0;
    double FPanStartPanY = 0;
    // Drag state, by object id (0: none).
    bool FDragElem = false;
    bool FDragSoed = false;
    int FDragElemObj = 0;
    int FDragSoed1 = 0;
    int FDragSoed2 = 0;
    int FDragRsklSoed = 0;
    int FDragRsklElem = 0;
    int FDragRsklSoed1 = 0;
    int FDragRsklSoed2 = 0;
    TCadPoint FDragStart1;
    TCadPoint FDragStart2;
    TCadPoint FHostStart;
    TCadPoint FHostEnd;
    // Joint positions at the press and in the last valid state of a drag.
    TJointPositions FPressPositions;
    TJointPositions FValidPositions;

private:
    friend class TEditScope;
    // AAddInUndo.
    void AddInUndo();
    // The product rebuilt from a snapshot in place of the current one:
    // recalculated, fitted and shown with nothing selected.
    void ReplaceIzd(std::unique_ptr<TQXIzd> izd);
    void DisarmDrags();
    void ArmAfterPress();
    // Recalculates for OK and the close question's "Yes": false, after its
    // message, when the price or the messages forbid saving.
    bool CheckBeforeSave();
    TCadObject *Object(int id) const;

    QList<int> m_selection;
    TSelCounts m_counts;
    QMap<QString, bool> m_states;
    double m_price = 0;
    QStringList m_messages;
    double m_calc_seconds = 0;
};

// The kind of a product document that LoadIzdDocument accepted: 0 a new
// product by reference ids, 1 a whole product.
int IzdDocumentKind(const QByteArray &document);

// A typical construction's scale: wanted size over stored size; 0 when the
// stored size is 0.
double EditorScale(double wanted, double stored);
