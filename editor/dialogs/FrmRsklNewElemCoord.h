#pragma once

// "Раскладка. Новый объект": the product's fillings, by id and name; the
// list cannot be changed while there is only one.

#include "core/forms/MyForm.h"

#include <QStringList>

class QComboBox;
class TQXIzd;

// Each filling of the product as its id, " - " and its name.
QStringList RsklFillingItems(const TQXIzd &izd);

class TFrmRsklNewElemCoord : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmRsklNewElemCoord(QWidget *parent = nullptr);

    void SetProduct(const TQXIzd &izd);

    QComboBox *CmbZapoln;
};
