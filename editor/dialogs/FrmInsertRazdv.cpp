/*
 * Builds the dialog for inserting a sliding unit and turns what is entered in it into a
 * TRazdvAnswer. The constructor loads the fittings pairs once; after that a change of the sash
 * count or the pair, or the refresh button, runs ARefreshExecute, which asks RazdvGrid for a new
 * table and loads it into the grid widget. accept() lets the dialog close only with a pair chosen,
 * and Answer() then reads the widgets back into the same table shape, headers first. Answer()
 * relies on that check, so it is meant to be called after OK.
 */
#include "editor/dialogs/FrmInsertRazdv.h"

#include "core/Messages.h"
#include "core/MsgBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmInsertRazdv::TFrmInsertRazdv(fb::Transaction &transaction, const TQXSpr_Sys &sys,
                                 const ParamGrid::ValueSource &values, QWidget *parent)
    : TMyForm(parent), m_transaction(transaction), m_sys(sys)
{
    setObjectName(QStringLiteral("FrmInsertRazdv"));
    setWindowTitle(QStringLiteral("Вставка раздвижки"));
    resize(560, 380);

    Ekol = new QSpinBox(this);
    Ekol->setObjectName(QStringLiteral("Ekol"));
    Ekol->setRange(2, 99);
    Ekol->setValue(2);
    cmbFurn = new QComboBox(this);
    cmbFurn->setObjectName(QStringLiteral("cmbFurn"));
    // The pair is the item's place in the list, so that no id is packed
    // into another.
    m_pairs = SlidingPairs(m_sys);
    for (qsizetype i = 0; i < m_pairs.size(); ++i)
        cmbFurn->addItem(m_pairs[i].text, int(i));
    // No pair is preselected, so that accept() can tell a deliberate choice from none.
    cmbFurn->setCurrentIndex(-1);
    GrdFurns = new ParamGrid(this);
    GrdFurns->setObjectName(QStringLiteral("GrdFurns"));
    GrdFurns->setValueSource(values);
    connect(GrdFurns, &ParamGrid::valueListFailed, this, [](const QString &text) { ShowError(text); });
    BitBtn3 = new QPushButton(QStringLiteral("Обновить"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество створок"), Ekol);
    form->addRow(QStringLiteral("Фурнитура"), cmbFurn);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GrdFurns, 1);
    layout->addLayout(buttons);

    // Connected only after the count and the list have their first values; otherwise filling them
    // would run the refresh before the grid exists. The call below then does the first fill.
    connect(Ekol, &QSpinBox::valueChanged, this, &TFrmInsertRazdv::ARefreshExecute);
    connect(cmbFurn, &QComboBox::currentIndexChanged, this, &TFrmInsertRazdv::ARefreshExecute);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmInsertRazdv::ARefreshExecute);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmInsertRazdv::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ARefreshExecute();
}

void TFrmInsertRazdv::ARefreshExecute()
{
    // With nothing chosen the index is -1 and a default TFurnPair goes to RazdvGrid, so the grid
    // is also built before a pair is picked.
    const int index = cmbFurn->currentData().isValid() ? cmbFurn->currentData().toInt() : -1;
    const TFurnPair pair = index >= 0 ? m_pairs.value(index) : TFurnPair{};
    const QList<QStringList> grid = RazdvGrid(m_transaction, m_sys, pair.id_furn, pair.id_var, Ekol->value());
    GrdFurns->setHeaders(grid.value(0));
    GrdFurns->setParams({});
    // Row 0 of the table holds the headers, so parameters start at row 1; cell 0 is the name and
    // the rest are the values per sash.
    for (qsizetype r = 1; r < grid.size(); ++r)
        GrdFurns->appendParam(grid[r].value(0), grid[r].mid(1));
    // The plane choices go to grid row 0, which is table row 1, so RazdvGrid has to keep the plane
    // numbers first.
    GrdFurns->setRowValues(0, RazdvPlaneValues());
}

void TFrmInsertRazdv::accept()
{
    const QString refusal = RazdvCheckOk(cmbFurn->currentIndex() >= 0);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    TMyForm::accept();
}

TRazdvAnswer TFrmInsertRazdv::Answer() const
{
    TRazdvAnswer a;
    const TFurnPair pair = m_pairs.value(cmbFurn->currentData().toInt());
    a.id_furn = pair.id_furn;
    a.id_furn_var = pair.id_var;
    a.n = Ekol->value();
    // The header has a title and one number per sash, so 3 sashes give 4 cells. Each parameter row
    // below has the same width, its name in cell 0 and sash k in cell k.
    QStringList header{msg(MsgId::SlidingSashNumber)};
    for (int k = 1; k <= a.n; ++k)
        header.append(QString::number(k));
    a.grid.append(header);
    for (int r = 0; r < GrdFurns->paramCount(); ++r) {
        QStringList row{GrdFurns->paramName(r)};
        for (int k = 1; k <= a.n; ++k)
            row.append(GrdFurns->paramValue(r, k));
        a.grid.append(row);
    }
    return a;
}
