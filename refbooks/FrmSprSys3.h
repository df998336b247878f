#pragma once

#include "core/forms/MyForm.h"
#include "refbooks/SysCopyPaste.h"

#include <QList>

class QAction;
class QActionGroup;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TFrameSprSys;
class TFrmData;
struct TMatTreeState;

// What a node of the system tree stands for.
struct TSysNodeData
{
    int Id = 0;   // ID_GROUP of a group, ID_SYS of a system, 0 for the root
    int Vid = 0;  // the system's kind; 0 for groups
    bool IsGroup = true;
};

// "Профильные системы": the tree of system groups and systems, and one tab
// frame at a time for the selected node. Adding and deleting groups and
// systems, and copying settings entries by dropping the rows of a tab onto a
// system (right 2), happen here; a deleted system takes all its settings
// along. The node last selected is shown again at the next opening.
class TFrmSprSys3 : public TMyForm
{
    Q_OBJECT

public:
    // The tabs, in the order of their buttons.
    enum Tab { Shared, Zapoln, Furn, Params, Pril, Soed, Vst, Profils, Mont, TabCount };

    // `materials`: the materials book's tree, which outlives the window.
    TFrmSprSys3(TFrmData &data, TMatTreeState &materials, QWidget *parent = nullptr);
    ~TFrmSprSys3() override;

    QTreeWidget *TVSys;
    QAction *ASysAdd;
    QAction *ASysDel;
    QAction *AHelp;
    QAction *AClose;
    QAction *AAddGroup;
    QAction *AAddSys;
    QAction *AAddRaskl;
    // AVklShared ... AVklMont, by Tab.
    QList<QAction *> ATabs;
    QMenu *PMAddSys;

    TFrameSprSys *CurFrame = nullptr;
    Tab CurTab = Shared;
    int PaneHeight = 0;

    static TSysNodeData NodeData(const QTreeWidgetItem *node);
    QTreeWidgetItem *CurrentNode() const;

    void LoadTree();
    void ShowTab(Tab tab);
    // Selects the node as the user does; false when the shown tab keeps the
    // selection (its changes were neither stored nor dropped).
    bool SelectNode(QTreeWidgetItem *node);
    // The tabs the node offers.
    static QList<bool> TabsEnabled(const TSysNodeData &node);

    void AAddGroupExecute();
    void AAddSysExecute();
    void AAddRasklExecute();
    void ASysDelExecute();
    // The rows selected in the shown tab copied onto the node's system.
    void DropOnNode(QTreeWidgetItem *node);
    // The copy buffer of specification lines that the tabs copy to and paste
    // from: the window's own until its opener hands it one it shares with
    // other windows.
    void UseCopyBuffer(TSysCopyPaste &buffer);
    // Something was stored while the window was open.
    bool Changed = false;

protected:
    void FormShow() override;
    void FormClose() override;
    void done(int result) override;

private:
    void loadGroupNodes(QTreeWidgetItem *node, int idGroup);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, const TSysNodeData &data);
    void addSystemOrGroup(bool group, int vid, const QString &label, const QString &text);
    void nodeChanged(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    TFrameSprSys *createFrame(Tab tab);
    QList<bool> enableTabs(const QTreeWidgetItem *node);

    TFrmData &m_data;
    QActionGroup *m_tabGroup;
    QWidget *m_pnlFrame;
    QTreeWidgetItem *m_curNode = nullptr;
    bool m_reverting = false;
    TSysCopyPaste m_ownBuffer;
    TSysCopyPaste *m_buffer = &m_ownBuffer;
    TMatTreeState &m_materials;
};
