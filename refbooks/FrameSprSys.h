#pragma once

#include "core/DbUtils.h"
#include "core/forms/FrmRefBook.h"
#include "refbooks/SysCopyPaste.h"
#include "refbooks/SysSettings.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class GridView;
class QAction;
class QSplitter;
class QTabWidget;
class QTreeWidgetItem;
class TFrmData;
class TRefBook;
class TSpecRowsActions;
struct TMatTreeState;

// One tab of the profile-system window: it edits one block of the settings
// of the system (or group) the window has selected. The window sets Id, Vid,
// IsGroup and Node, then calls LoadData; before it leaves the tab or the
// node it asks CanLeave.
class TFrameSprSys : public QWidget
{
    Q_OBJECT

public:
    TFrameSprSys(TFrmData &data, QWidget *parent);

    TFrmData &Data;
    // ID_SYS, or ID_GROUP when IsGroup.
    int Id = 0;
    // 0 profile system, 1 glazing-bar system.
    int Vid = 0;
    bool IsGroup = false;
    // The tree node shown (the general tab renames it).
    QTreeWidgetItem *Node = nullptr;

    // Reads the frame again for Id. A frame with an upper pane takes the
    // height passed in when it is not 0, else gives its own height back.
    virtual void LoadData(int &paneHeight);
    // May the user leave the frame now.
    virtual bool CanLeave() { return true; }
    // The copy buffer of specification lines the window's tabs share; a tab
    // without copy and paste ignores it.
    virtual void UseCopyBuffer(TSysCopyPaste &) {}
    // The materials book's tree, which the window keeps for its tabs; a tab
    // that chooses no materials ignores it.
    virtual void UseMaterialsTree(TMatTreeState &) {}
    // The height of the upper (header) pane that carries over to the next
    // tab; 0 for a tab without one.
    virtual int UpperPaneHeight() const { return 0; }
    // The grid whose selected rows a drop on the tree copies; none on a tab
    // that copies nothing.
    virtual GridView *DragSource() const { return nullptr; }
    // The list behind DragSource.
    virtual TRefBook *DragBook() const { return nullptr; }
    // Copies the rows selected in DragSource into the system: all of them or,
    // on an error, none; none onto a system that another workstation
    // deleted meanwhile. A copy onto the system shown is shown at once.
    void DropOn(int idSys);
    // Whether a drop onto the system is a copy at all (some rows go only to
    // another system).
    virtual bool CanDropOn(int idSys) const;

    // Copies one row of the drag source (its values) onto a system.
    std::function<void(fb::Transaction &transaction, int idSys, const QVariantMap &row)> CopyRow;
};

// The materials book in choose mode: `chosen` runs for each material the
// user chooses while the book stays open.
using TChosenMaterial = std::function<void(int idMat, const QString &name)>;
using TMaterialChooser = std::function<void(QWidget *parent, const TChosenMaterial &chosen)>;

// A stored table of one level of a settings tab.
struct TSysTable
{
    IdTable table;
    // Owner keys from the system and the header row, then the row's own
    // number.
    QList<IdColumn> keys;
    // The other stored columns.
    QStringList columns = {};
    // Further select columns (", m.art mat_art") and their joins; the table
    // is "t".
    QString names = {};
    QString joins = {};
    // The list's condition; empty: the owner keys equal the parameters of
    // the same names.
    QString filter = {};
    QString orderBy = {};
    // How the own number is drawn.
    enum Numbering {
        PerOwner,   // one above the highest of the same owner keys
        PerSystem,  // one above the highest of the system
        WholeTable, // one above the highest of all systems
        Kept,       // from `generator`, never given twice
    } numbering = PerOwner;
    Generator generator = Generator::GEN_ID_SYS;
};

// The list, refresh, update and lock statements of a table's book; the
// book's key is the row's own number.
void SetSysStatements(TRefBook &book, const TSysTable &table);
// The own number of a new row with its owner keys set.
int SysRowNumber(fb::Transaction &transaction, const TSysTable &table, const Dataset &row);

// Material, article and colour names of a line ("MAT_ART", "MAT_NAME",
// "COLOR_NAME") for a table with ID_MAT and ID_COLOR.
TSysTable WithMatColorNames(TSysTable table);

// One level of a settings tab: its book and pane.
struct TSysLevel
{
    TRefBook *Book = nullptr;
    TBookPane *Pane = nullptr;
};

// The common shape of the settings tabs: headers of the system in the upper
// pane; below, per header, its elements (where the tab has them) and its
// specification lines, and the parameter conditions of the current line.
// Every dialog OK is written and published at once; deleting asks once for
// all selected rows; a deleted header takes its rows and conditions along,
// a deleted line its conditions. A tab is a configuration of this frame:
// its tables, columns, defaults and dialogs.
class TFrameSprSysSettings : public TFrameSprSys
{
    Q_OBJECT

public:
    TFrameSprSysSettings(TFrmData &data, TSysEntry entry, QWidget *parent);

    const TSysEntry Entry;
    TSysLevel Zag;
    TSysLevel Elem; // empty on tabs without elements
    TSysLevel Spec;
    TSysLevel Prim;
    QAction *ASpecCopy = nullptr;
    QAction *ASpecPaste = nullptr;
    // What the tab chooses materials with instead of its data module's
    // materials book; empty (the book) unless a test sets it.
    TMaterialChooser ChooseMaterial;
    QSplitter *Splitter;
    QTabWidget *Pages;

    void LoadData(int &paneHeight) override;
    int UpperPaneHeight() const override;
    GridView *DragSource() const override;
    TRefBook *DragBook() const override { return Zag.Book; }
    void UseCopyBuffer(TSysCopyPaste &buffer) override;
    void UseMaterialsTree(TMatTreeState &tree) override { m_materials = &tree; }

    // "Вставить" is enabled exactly when the copy buffer holds lines.
    void UpdatePasteAction();

protected:
    // Configuration, in this order. Each level's columns are grid columns
    // of its list.
    void SetZag(const TSysTable &table, const QList<TBookColumn> &columns);
    void SetElem(const QString &page, const TSysTable &table, const QList<TBookColumn> &columns);
    // The lines' page; `rowKey` names the line's own number, `zagField` the
    // line's header key when it is not the header's own (fillings: their
    // common lines have 0).
    void SetSpec(const QString &page, const TSysTable &table, const QList<TBookColumn> &columns);
    // The conditions: numbered over the line's owner kind, or over every
    // kind with `anyKind`.
    void SetPrim(bool anyKind = false);
    // Lines are added through the materials book: each chosen material
    // appends a line with `prepare`, then the line's dialog.
    void AddSpecThroughMaterials(const std::function<void(Dataset &row, int idMat, const QString &name)> &prepare);
    // Headers likewise (profiles).
    void AddZagThroughMaterials(const std::function<void(Dataset &row, int idMat, const QString &name)> &prepare);
    // Headers dropped on a system are copied there by `copy` (source system,
    // header key).
    void CopyEntriesBy(int (*copy)(fb::Transaction &, int targetSys, int sourceSys, int key));
    // Copy and paste of lines through the window's buffer (UseCopyBuffer).
    void EnableCopyPaste(TSpecKind kind);
    // Every grid selects one row at a time, and nothing is dragged.
    void SelectSingleRows();
    // The list's header key and line key fields.
    QString ZagKey() const;
    QString SpecKey() const;

private:
    TSysLevel level(const QString &prefix, const TSysTable &table, const QList<TBookColumn> &columns);
    // Reads the header row under lock by a row's owner keys: an element or
    // line is stored only while its header is there.
    QString headerSql() const;
    void throughMaterials(TSysLevel &level, const std::function<void(Dataset &, int, const QString &)> &prepare);

    TSysTable m_zag;
    TSysTable m_spec;
    TSpecRowsActions *m_copy = nullptr;
    TMatTreeState *m_materials = nullptr;
    bool m_drags = true;
};

// Helpers of the tabs' dialogs.
class QComboBox;
class TFrmRefEdit;
struct TEditField;
// The combo editor of a field.
QComboBox *ComboOf(const TFrmRefEdit &dialog, const QString &field);
// Every material as "article  name", by article.
ComboItems AllMaterials(fb::Transaction &transaction);
// Fills the colour editor now and again whenever the material editor
// changes, keeping the row's colour while an item holds it; `selectFirst`
// chooses the first colour once, as the dialog opens.
void FollowMaterial(TFrmRefEdit &dialog, const QString &materialField, const QString &colorField,
                    const std::function<void(QComboBox &colors, const QVariant &idMat)> &fill, bool selectFirst = false);
// The colour editor of a line dialog: the special codes, then the colours
// priced for the material chosen, again whenever it changes.
void ColorsOfMaterial(TFrmRefEdit &dialog, fb::Transaction &transaction, const QList<int> &special,
                      const QString &materialField = QStringLiteral("ID_MAT"),
                      const QString &colorField = QStringLiteral("ID_COLOR"));
// The editors of a plain material line: material, colour, `bases` of the
// quantity, quantity, size, coefficient and cut angle.
QList<TEditField> MaterialLineFields(fb::Transaction &transaction, const ComboItems &bases);
// The cut angles: 0 "Не считать", 45 "Основной", 90 "90".
ComboItems CutAngles();
// Sets the row's fields.
void SetFields(Dataset &row, const QVariantMap &values);
