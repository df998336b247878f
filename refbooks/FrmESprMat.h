#pragma once

#include "core/forms/MyForm.h"
#include "refbooks/SprMat.h"

#include <QList>
#include <QVariantMap>

class Dataset;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class TFrmData;
class TMatEditors;

// "Материал": one material of the materials book's list, edited in its
// current row (being added or changed). OK stays disabled while another
// material has the article typed.
class TFrmESprMat : public TMyForm
{
    Q_OBJECT

public:
    TFrmESprMat(TFrmData &data, Dataset &row, QWidget *parent = nullptr);

    TMatEditors *Editors;
    QDialogButtonBox *Buttons;

    // Asks the database whether another material has the article shown;
    // enables OK and shows the warning by the answer.
    void CheckArticle();

    void accept() override;

protected:
    void FormShow() override;

private:
    TFrmData &m_data;
    Dataset &m_row;
};

// "Изменение материалов": the columns the selected materials share. A column
// on which they differ shows empty ("Кроить" grayed); only the columns the
// user changes are written, to all of them.
class TFrmESelSprMat : public TMyForm
{
    Q_OBJECT

public:
    TFrmESelSprMat(TFrmData &data, const QList<int> &ids, QWidget *parent = nullptr);

    TMatEditors *Editors;
    QDialogButtonBox *Buttons;

    // The columns changed, by upper-cased name, with their values.
    const QVariantMap &ChangedColumns() const { return m_changed; }
    // The assignments OK gives; none after Cancel.
    TMatBulkEdit Edit() const;

protected:
    void FormShow() override;

private:
    QVariantMap m_common;
    QVariantMap m_changed;
};

// "Группа материалов": a group's name and markup; the markup is shown only
// with the right to see purchase prices, and kept as it was otherwise.
class TFrmESprGMat : public TMyForm
{
    Q_OBJECT

public:
    TFrmESprGMat(TFrmData &data, QWidget *parent = nullptr);

    QLineEdit *EName;
    QDoubleSpinBox *EKoeff_Put;
    QLabel *LKoeff;

protected:
    void FormShow() override;

private:
    TFrmData &m_data;
};

// "Коэффициент наценки на все группы".
class TFrmGetKoeffGroup : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmGetKoeffGroup(QWidget *parent = nullptr);

    QDoubleSpinBox *cxSpinEdit1;
};
