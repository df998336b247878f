#pragma once

// The property dialog of a filling ("Заполнение"): its area and size, a
// choice of typical filling types and its layer list, edited row by row with
// the layer dialog ("Элемент заполнения"), and its specification rows. It
// edits one filling, or all selected fillings at once (they all get the
// layer list shown).

#include "core/forms/MyForm.h"
#include "model/InspLists.h"

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolBar;
class TCadObject;
class TEditorCtl;

// One row of the layer list.
struct TZapolnRow
{
    int id_str = 0;
    int id_mat = 0;
    int id_color = 0;
    int vid = 0;
    QString mat_name;
    QString color_name;
    QString mat_art;
    double w = 0; // the material's thickness, taken on every post

    bool operator==(const TZapolnRow &) const = default;
};

// The layer dialog's decisions: kind, then the materials of that kind, then
// the colours of the material.
class TElemZapolnEdit
{
public:
    // Preset with a kind, a material and a colour (0: none).
    void Open(int vid, int id_mat, int id_color);
    void ChangeVid(int index);
    void ChangeMat(int index);
    // "Выберите материал", "Выберите цвет!"; empty when it may close.
    QString CheckOk() const;

    int Vid() const;
    int MatId() const;
    int ColorId() const;

    TCmbItemList vids;
    TCmbItemList mats;
    TCmbItemList colors;
    int vid_index = -1;
    int mat_index = -1;
    int color_index = -1;
};

class TPropZapolnEdit
{
public:
    explicit TPropZapolnEdit(TEditorCtl &ctl) : m_ctl(ctl) {}

    // One filling (sizes shown), or the selected fillings (the rows of the
    // first). False when there is nothing to edit.
    bool OpenSingle(int id);
    bool OpenGroup();

    bool group = false;
    QString area;  // LSqrt
    QString gab;   // LGab
    TCmbItemList types;
    int type_index = -1;
    QList<TZapolnRow> rows;
    int current = -1; // the focused row

    // The fillings whose specification rows the dialog shows.
    QList<TCadObject *> SpecObjects() const;
    // The sum of the rows' thicknesses.
    double Thickness() const;

    // A typical filling chosen: its layers replace the rows.
    void ChooseType(int index);
    // "Добавить пленку" and "Изменить" with the layer dialog's values.
    void AddLayer(int vid, int id_mat, int id_color);
    void ModifyLayer(int vid, int id_mat, int id_color);
    void DeleteLayer();
    void MoveUp();
    void MoveDown();

    // The spacer frame must carry the glazing bars: "Необходима толщина
    // рамки не менее %d мм"; empty when the dialog may close.
    QString CheckOk() const;
    // OK: the rows become the layers of every edited filling; recalculation
    // and one snapshot.
    void Apply();

private:
    QList<int> m_ids;
    TEditorCtl &m_ctl;
};

class TFrmEElemZapoln : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEElemZapoln(TElemZapolnEdit &edit, QWidget *parent = nullptr);

    QComboBox *cmbVid;
    QComboBox *cmbMat;
    QComboBox *cmbColor;

    // OK (1) runs the dialog's check first.
    void done(int result) override;

protected:
    void FormShow() override;

private:
    void Load();
    TElemZapolnEdit &m_edit;
    bool m_guard = false;
};

class TFrmEPropZapoln : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEPropZapoln(TPropZapolnEdit &edit, QWidget *parent = nullptr);

    // Runs the layer dialog modally (tests replace it).
    std::function<int(QDialog &)> run;

    QLabel *LSqrt;
    QLabel *LGab;
    QLabel *Label4;
    QComboBox *CmbZapoln;
    QTableView *cxGrid1;
    QStandardItemModel *dxMemData1;
    QLabel *LSum;
    QToolBar *ToolBar1;
    QAction *AddPL;
    QAction *ADel;
    QAction *AMod;
    QAction *AMoveUp;
    QAction *AMoveDown;
    QTabWidget *PageControl;
    QTableView *grd2;
    QStandardItemModel *grd2Model;

    void AddPLExecute();
    void AModExecute();
    void ADelExecute();
    void AMoveUpExecute();
    void AMoveDownExecute();

    // OK (1) runs the dialog's check first.
    void done(int result) override;

protected:
    void FormShow() override;

private:
    void LoadRows();
    void CmbZapolnPropertiesChange(int index);

    TPropZapolnEdit &m_edit;
    bool m_guard = true;
};
