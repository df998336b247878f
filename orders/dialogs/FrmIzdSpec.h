#pragma once

#include "core/forms/MyForm.h"
#include "platform/dataset/Dataset.h"

#include <functional>

class DatasetModel;
class GridView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAccJournal;
class TFrmData;
struct TProgramWindows;

namespace fb {
class Transaction;
}

// "Количество": one manual row of a line's specification (the current row of
// the caller's dataset, in insert or edit state): material, colour, sizes,
// count, radius and angles. OK prices the row and sets its quantity; a
// refusal keeps the dialog open.
class TFrmEIzdSpec : public TMyForm
{
    Q_OBJECT

public:
    // The material's "..." chooses in the materials book of `windows`.
    TFrmEIzdSpec(Dataset &row, fb::Transaction &transaction, int idDoc, const TProgramWindows &windows,
                 QWidget *parent = nullptr);

    QComboBox *cmbMat;
    QComboBox *cmbColor;
    QLineEdit *EW;
    QLineEdit *EH;
    QLineEdit *EQTY;
    QLineEdit *ER;
    QLineEdit *EAlp1;
    QLineEdit *EAlp2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // The OK test: writes the fields into the row and prices it; false (with
    // its message shown) keeps the dialog open.
    bool FormCloseQuery();
    // A new material: the colour list and the enabled sizes follow it.
    void cmbMatChange();

    void accept() override;

private:
    Dataset &m_row;
    fb::Transaction &m_transaction;
    int m_idDoc;
};

// "Спецификация": every specification row of one order line, with manual
// rows added, changed and deleted by hand. The changes are made in the
// program's transaction; the caller keeps them in one unit of work that
// "Сохранить" publishes and "Отмена" undoes.
class TFrmIzdSpec : public TMyForm
{
    Q_OBJECT

public:
    // The materials are chosen in the materials book of `windows`, which
    // outlives the window.
    TFrmIzdSpec(TFrmData &data, int idDoc, int idStr, const TProgramWindows &windows, QWidget *parent = nullptr);

    QLabel *LInfo;
    GridView *cxGrid1DBTableView1_2;
    Dataset QSpec;

    QAction *AAdd;
    QAction *ADel;
    QAction *AMod;
    QAction *AClose;
    QAction *ASave;
    QAction *ANstr;

    // Lets the user choose materials one after another and calls back with
    // each; by default a choice list of all materials, shown again after
    // every choice until it is closed.
    std::function<void(const std::function<void(int idMat)> &chosen)> ChooseMaterials;
    // Edits the row in "Количество"; true on OK. By default the dialog, modal.
    std::function<bool(Dataset &row)> EditRow;

    void AAddExecute();
    // "Добавить материал в спецификацию": a new manual row of the material.
    void AAddMatExecute(int idMat);
    void AModExecute();
    void ADelExecute();
    void ASaveExecute();
    void ANstrExecute();

protected:
    void FormShow() override;

private:
    // Hides the cost price from a user without the right to see it.
    void applyCostRight();
    bool ownOrder() const;
    void afterPost();
    void editCurrent(bool inserted);

    TFrmData &m_data;
    int m_idDoc;
    int m_idStr;
    const TProgramWindows &m_windows;
    DatasetModel *m_model;
};

// "Специф." of the main window on the journal's current line: the may-edit
// test, the order's lock, the window; on "Сохранить" the line's
// specification becomes manual and the line and the order are recomputed,
// all published together; on anything else nothing of the window stays.
bool AIzdModSpecExecute(TFrmData &data, TAccJournal &journal, const TProgramWindows &windows, QWidget *parent,
                        const std::function<int(TFrmIzdSpec &)> &show = {});
