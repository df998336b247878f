/*
 * Edits the mosquito net of a sash through public members that the caller sets before showing the
 * dialog: izd, id_mosk and params. FormShow preselects the net by id_mosk, then ARefreshExecute
 * builds the grid for it, and does so again after each change of net. Of these methods accept
 * alone assigns id_mosk and params, so a cancelled dialog leaves in them what the caller put
 * there.
 */
#include "editor/dialogs/FrmSelectMosk.h"

#include "core/Messages.h"
#include "core/MsgBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<TDlgParam> FromGrid(const ParamGrid &grid)
{
    QList<TDlgParam> out;
    for (const ParamRow &row : grid.params())
        out.append({row.name, row.value});
    return out;
}

} // namespace

TFrmSelectMosk::TFrmSelectMosk(const ParamGrid::ValueSource &values, QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmSelectMosk"));
    setWindowTitle(QStringLiteral("Выбор москитной сетки"));
    resize(460, 360);

    cmbMosk = new QComboBox(this);
    cmbMosk->setObjectName(QStringLiteral("cmbMosk"));
    GrdParams = new ParamGrid(this);
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 200);
    GrdParams->setColumnWidth(1, 200);
    GrdParams->setValueSource(values);
    connect(GrdParams, &ParamGrid::valueListFailed, this, [](const QString &text) { ShowError(text); });

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вариант москитной сетки"), cmbMosk);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GrdParams, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSelectMosk::accept);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbMosk, &QComboBox::currentIndexChanged, this, &TFrmSelectMosk::ARefreshExecute);
}

void TFrmSelectMosk::FormShow()
{
    TMyForm::FormShow();
    {
        // At a repeated showing m_shown is already true, so without the blocker each index change
        // during the refill would rebuild the grid.
        const QSignalBlocker quiet(cmbMosk);
        cmbMosk->clear();
        for (const TIdName &net : MoskChoices())
            cmbMosk->addItem(net.name, net.id);
        // findData gives -1 for an id that is not listed; max turns this into the first entry.
        cmbMosk->setCurrentIndex(std::max(0, int(cmbMosk->findData(id_mosk))));
    }
    // Has to be set before the call, which returns at once while it is false.
    m_shown = true;
    ARefreshExecute();
}

void TFrmSelectMosk::ARefreshExecute()
{
    if (!m_shown)
        return;
    // params is still the list the caller gave, so switching to another net and back drops values
    // edited in between.
    const QList<TDlgParam> rows = MoskRows(cmbMosk->currentData().toInt(), izd, params);
    QList<ParamRow> grid;
    for (const TDlgParam &row : rows)
        grid.append({row.name, row.value});
    GrdParams->setParams(grid);
    GrdParams->setVisible(!rows.isEmpty());
}

void TFrmSelectMosk::accept()
{
    const QList<TDlgParam> rows = FromGrid(*GrdParams);
    // isHidden reports whether the grid itself was hidden by ARefreshExecute, whether or not the
    // dialog is on screen. A hidden grid skips the check and passes no rows to MoskResult.
    if (!GrdParams->isHidden()) {
        const QString refusal = MoskCheckOk(rows);
        if (!refusal.isEmpty()) {
            ShowMessage(refusal);
            return;
        }
    }
    id_mosk = cmbMosk->currentData().toInt();
    params = MoskResult(id_mosk, GrdParams->isHidden() ? QList<TDlgParam>{} : rows);
    TMyForm::accept();
}
