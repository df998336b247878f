#pragma once

// The construction editor: the modal window in which one product of an order
// line is drawn and changed. The caller hands it the product document (and,
// for a typical construction of another size, the scale factors), shows it
// modally, and on the result 1 reads back the document and the picture. The
// decisions are the controller's (EditorCtl.h); the window lays out its
// tool bars, inspector pages and GL view and passes the events on.

#include "core/forms/MyForm.h"
#include "editor/EditorCtl.h"
#include "editor/ToolFlow.h"

#include <QByteArray>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMouseEvent;
class QSlider;
class QSpinBox;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeWidget;
class QWheelEvent;
class TEditorGlView;
class TFrmData;
class TInspector;
class TPropGrid;

namespace fb {
class Transaction;
}

// Whether an active event script of kind 101 (run after a product is saved)
// may change the price: the window then warns the user.
bool HasPriceEventScripts(fb::Transaction &transaction);

class TFrmEDocAccCnt : public TMyForm
{
    Q_OBJECT

public:
    // The data module gives the settings, the lists of the dialogs and the
    // user's rights; without one (or while it is not connected) the window
    // edits with default settings and offers no database lists. The product
    // calculates with `engine` (TEditorCtl).
    explicit TFrmEDocAccCnt(TSpecEngine *engine, TFrmData *data = nullptr, QWidget *parent = nullptr);
    ~TFrmEDocAccCnt() override;

    TFrmData *Data() const { return m_data; }

    TEditorCtl ctl;

    // What the caller puts in before showing the window.
    void SetDocument(const QByteArray &document) { ctl.FDoc = document; }
    void SetScale(double scale_x, double scale_y)
    {
        ctl.FScaleX = scale_x;
        ctl.FScaleY = scale_y;
    }
    // What it reads back after the result 1: the top snapshot, the picture
    // and the product.
    const QByteArray &Document() const { return ctl.FDoc; }
    const QByteArray &Picture() const { return m_picture; }
    TQXIzd *Izd() const { return ctl.FIzd.get(); }

    TEditorGlView *View() const { return m_view; }
    // The tree, the grids, the messages and the price (the editor's panels).
    TInspector *Inspector() const { return m_insp; }
    // The currency name of the product's order, shown after the price.
    void SetValName(const QString &val_name);

    // Builds the product at the first activation; after that it does nothing.
    void FormActivate();

    // ASaveIzd: the product picture for the caller; false, after its
    // message, when it cannot be made.
    bool ASaveIzdExecute();
    void AOkExecute();
    void ACancelExecute();
    // Escape and the close box end like Cancel.
    void reject() override;
    // ARefreshAfterSelect: the controller's states onto the actions.
    void ApplyStates();

    // The commands along the top, in as many rows as the width needs.
    TToolFlow *ToolBar1;
    QToolBar *ToolBar2;
    QSplitter *cxSplitter100;
    QWidget *Pnl3;
    QLabel *Label4;
    QLabel *LZenaCheck;
    QTabWidget *cxPageControl3;
    QTreeWidget *TVH;
    TPropGrid *GrdProp;
    QTableView *grd2;
    QStandardItemModel *grd2Model;
    QTreeWidget *LBMessage;
    QListWidget *LBAks;
    QSpinBox *ERazmer_WMF;
    QSpinBox *ERazmer_CAD;
    QLineEdit *EStepGrid;
    QCheckBox *ChkSnapGrid;
    QCheckBox *ChkShowGrid;
    QSlider *bAlfa;
    QCheckBox *Chk3D;
    QCheckBox *ChkSmootch;
    QCheckBox *ChkAutoZoom;
    QCheckBox *ChkShowHints;
    QComboBox *CmbRazmer;
    QComboBox *CmbLevelLine;
    QSlider *TBAngle;
    QLabel *L0;
    QLabel *L1;
    QMenu *PM;

    QAction *AOk;
    QAction *ACancel;
    QAction *AAddInUndo;
    QAction *AUndo;
    QAction *AAutoZoom;
    QAction *ARepaintNew;
    QAction *AColorBack;
    QAction *ASelectGabar;
    QAction *ASelectP;
    QAction *AClearAnimate;
    QAction *ARefreshAfterSelect;
    QAction *ARshIzd;

    // The grid step the view draws (FGridStep).
    int FGridStep = 50;

protected:
    void FormShow() override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QAction *addCommand(const char *name, const QString &caption, const QString &hint = {});
    void buildPages();
    // The constructor's other steps, in its order.
    void createCommands();
    void buildToolBars();
    void layOut();
    void wireController();
    void connectCommands();
    void connectView();
    void applySettings();
    void onPress(QMouseEvent *event);
    void onMove(QMouseEvent *event);
    void onRelease(QMouseEvent *event);
    void onWheel(QWheelEvent *event);
    void EStepGridExit();

    TFrmData *const m_data;
    TEditorGlView *m_view;
    TInspector *m_insp;
    QByteArray m_picture;
    bool m_activated = false;
    bool m_closing = false;
    QString m_hint;
};
