#pragma once

#include "core/forms/MyForm.h"

class Dataset;
class QComboBox;
class TFrmData;

// "Выбор параметра": a parameter and one of its values for the caller's
// condition row (ID_PARAM_NAME, ID_PARAM_VALUE), which the caller has put
// into insert or edit state and posts or cancels by the result. OK is
// refused while either is missing; only OK writes the row. Choosing another
// parameter clears the value, so that a value of another parameter is never
// stored.
class TFrmSprSysSelectParam : public TMyForm
{
    Q_OBJECT

public:
    TFrmSprSysSelectParam(TFrmData &data, Dataset &row, QWidget *parent = nullptr);

    QComboBox *cmbParamName;
    QComboBox *cmbParamValue;

    void accept() override;

protected:
    // Writes the two choices, empty ones as null, and closes with OK.
    void store();

private:
    void fillValues();

    TFrmData &m_data;
    Dataset &m_row;
};

// "Применимость по параметру": the same choice for the conditions of the
// fillings and adjacency settings of a profile system.
class TFrmSprSysSelectParam_ImgCmb : public TFrmSprSysSelectParam
{
    Q_OBJECT

public:
    TFrmSprSysSelectParam_ImgCmb(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
