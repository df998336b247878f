#pragma once

#include "refbooks/FrmSprSysSelectParam.h"

// "Параметр": a condition of a kit's content line. OK stores what is chosen,
// even nothing: the calculation skips a kit condition without a parameter or
// a value.
class TFrmERshKomplParam : public TFrmSprSysSelectParam
{
    Q_OBJECT

public:
    TFrmERshKomplParam(TFrmData &data, Dataset &row, QWidget *parent = nullptr);

    void accept() override;
};
