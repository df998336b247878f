#pragma once

// "Выбор москитной сетки": the net type of a sash (or none) and the net's
// parameters. The caller puts in the sash's net, the product and a copy of
// the net's parameter list and, after OK, reads both back.

#include "core/forms/MyForm.h"
#include "editor/dialogs/ObjectDialogLists.h"
#include "platform/grid/ParamGrid.h"

class QComboBox;
class QPushButton;

class TFrmSelectMosk : public TMyForm
{
    Q_OBJECT

public:
    TFrmSelectMosk(const ParamGrid::ValueSource &values, QWidget *parent = nullptr);

    const TQXIzd *izd = nullptr;
    int id_mosk = 0;
    QStringList params;

    QComboBox *cmbMosk;
    ParamGrid *GrdParams;
    QPushButton *BitBtn1;
    QPushButton *BitBtn3;

    // ARefresh: the rows of the chosen net; nothing before the dialog shows.
    void ARefreshExecute();
    // OK: refused with its message while a shown row has no value.
    void accept() override;

protected:
    void FormShow() override;

private:
    bool m_shown = false;
};
