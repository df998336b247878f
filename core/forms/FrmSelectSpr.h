#pragma once

#include <QDialog>

class GridView;
class QDialogButtonBox;

// "Выбор": picks one record of a list. The caller gives the grid its columns
// and its source model (Grd->setColumns, Grd->setSourceModel), runs exec()
// and on Accepted reads Grd->currentRecord(). A double click on a record
// accepts it. Neither layout memory nor translation: a plain dialog, centred
// on the screen.
class TFrmSelectSpr : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSelectSpr(QWidget *parent = nullptr);

    GridView *Grd;
    QDialogButtonBox *Buttons;

protected:
    void showEvent(QShowEvent *event) override;
};
