#pragma once

#include "core/forms/MyForm.h"
#include "orders/EventScriptsModule.h"

class GridView;
class QAction;
class QStandardItemModel;
class QTreeWidget;
struct TEventScriptHooks;

// "Обработка событий": the event scripts under the tree of their kinds. A
// node shows its scripts (the root all, a group those of its moment); a
// script is added under a selected node other than the root and edited in
// TFrmEEventsScript; module files (".zlm") carry scripts to and from other
// databases, imported scripts arriving inactive. The editor's debug runs
// call `events`, which outlives the window.
class TFrmEventsScript : public TMyForm
{
    Q_OBJECT

public:
    TFrmEventsScript(TFrmData &data, const TEventScriptHooks &events, QWidget *parent = nullptr);

    // The kind of the selected node; 0 for the root or none.
    int SelectedVid() const;
    void SelectVid(int vid);
    const QList<TEventScriptListRow> &Rows() const { return m_rows; }
    // The current script's id; 0 without one.
    int CurrentId() const;
    void SelectScript(int idEvent);

    void AAddExecute();
    void ADelExecute();
    void AModExecute();
    void ARefreshTVExecute();
    void AImportExecute();
    void AExportExecute();

    QAction *AAdd;
    QAction *ADel;
    QAction *AMod;
    QAction *AClose;
    QAction *ARefreshTV;
    QAction *AImport;
    QAction *AExport;
    QTreeWidget *TV;
    GridView *Grd;

protected:
    void FormShow() override;

private:
    void buildTree();
    void reopen();
    // Opens the editor on the row; true when it was written.
    bool edit(TEventScriptRow &row);
    void guarded(const std::function<void()> &action);

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    QStandardItemModel *m_model;
    QList<TEventScriptListRow> m_rows;
};
