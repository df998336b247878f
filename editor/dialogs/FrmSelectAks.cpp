/*
 * Lets the user pick an accessory set and the details of its placement. Control runs in a cascade:
 * a change of group goes to OpenSets, which reloads the sets and ends in QSprElemAfterScroll; that
 * refreshes the parameter rows and loads the set's defaults into the other controls. A change of
 * colour rebuilds the parameter rows alone. OK runs accept, which hands m_lines to the check, and
 * Answer later combines those lines with the controls, so it has to be read after a successful
 * accept.
 */
#include "editor/dialogs/FrmSelectAks.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *ListTable(QWidget *parent, const char *name, const QStringList &captions)
{
    auto *t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(captions);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The range is widened because a QDoubleSpinBox starts at 0 to 99.99, while these fields also take
// negative numbers.
QDoubleSpinBox *Number(QWidget *parent, const char *name)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setRange(-100000, 100000);
    e->setDecimals(1);
    return e;
}

} // namespace

TFrmSelectAks::TFrmSelectAks(fb::Transaction &transaction, const TQXIzd *izd,
                             const ParamGrid::ValueSource &values, QWidget *parent)
    : TMyForm(parent), m_transaction(transaction), m_izd(izd)
{
    setObjectName(QStringLiteral("FrmSelectAks"));
    setWindowTitle(QStringLiteral("Выбор аксессуара"));
    resize(760, 520);

    cxGrid1DBTableView1 = ListTable(this, "cxGrid1DBTableView1", {QStringLiteral("Группа"), QStringLiteral("Размер")});
    cxGrid2DBTableView1 = ListTable(this, "cxGrid2DBTableView1", {QStringLiteral("Аксессуар")});
    CmbColor = new QComboBox(this);
    CmbColor->setObjectName(QStringLiteral("CmbColor"));
    EW_Mat_X = Number(this, "EW_Mat_X");

    PCParams = new QTabWidget(this);
    PCParams->setObjectName(QStringLiteral("PCParams"));
    // Created without a parent: addTab below hands it to the tab widget, which then owns it.
    GrdParams = new ParamGrid;
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 203);
    GrdParams->setColumnWidth(1, 225);
    GrdParams->setValueSource(values);
    // A locked parameter's value stays: its list is not shown.
    GrdParams->setLockTest(
        [](const QString &name) {
            // The parameter is looked up by name at each test; a name the cache does not know
            // gives null and counts as not locked.
            const TQXRsh_Param_Name *p = SprCache::current().findParamName(name);
            return p && p->is_hide == QStringLiteral("T");
        },
        ParamGrid::LockedList::Hidden);
    connect(GrdParams, &ParamGrid::valueListFailed, this, [](const QString &text) { ShowError(text); });
    PCParams->addTab(GrdParams, QStringLiteral("Параметры"));
    auto *extra = new QWidget;
    ChkStor = new QComboBox(extra);
    ChkStor->setObjectName(QStringLiteral("ChkStor"));
    // The order of the two items matters: QSprElemAfterScroll selects index 0 for true and 1 for
    // false, while Answer reads the bool stored with the item.
    ChkStor->addItem(QStringLiteral("Снаружи"), true);
    ChkStor->addItem(QStringLiteral("Внутри"), false);
    EL1 = Number(extra, "EL1");
    EL2 = Number(extra, "EL2");
    BtnVRazmer = new QPushButton(QStringLiteral("В размер"), extra);
    BtnVRazmer->setObjectName(QStringLiteral("BtnVRazmer"));
    ECNT = new QSpinBox(extra);
    ECNT->setObjectName(QStringLiteral("ECNT"));
    ECNT->setValue(1);
    ECNT->setEnabled(false);
    auto *extraForm = new QFormLayout(extra);
    extraForm->addRow(QStringLiteral("Сторона установки"), ChkStor);
    extraForm->addRow(QStringLiteral("Увеличение размера 1"), EL1);
    extraForm->addRow(QStringLiteral("Увеличение размера 2"), EL2);
    extraForm->addRow(BtnVRazmer);
    extraForm->addRow(QStringLiteral("Количество"), ECNT);
    PCParams->addTab(extra, QStringLiteral("Дополнительно"));

    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(cxGrid1DBTableView1);
    lists->addWidget(cxGrid2DBTableView1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Цвет"), CmbColor);
    form->addRow(QStringLiteral("Ширина"), EW_Mat_X);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(form);
    layout->addWidget(PCParams, 1);
    layout->addLayout(buttons);

    // The signal also fires when only the column changes, so a step from name to size in the same
    // group reloads the sets and their defaults.
    connect(cxGrid1DBTableView1, &QTableWidget::currentCellChanged, this, &TFrmSelectAks::OpenSets);
    connect(cxGrid2DBTableView1, &QTableWidget::currentCellChanged, this, &TFrmSelectAks::QSprElemAfterScroll);
    connect(CmbColor, &QComboBox::currentIndexChanged, this, &TFrmSelectAks::AGetParamsExecute);
    connect(BtnVRazmer, &QPushButton::clicked, this, &TFrmSelectAks::BtnVRazmerClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmSelectAks::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the lists here and not in the constructor. The table rows keep the order of m_groups,
// since the row number is the index into it.
void TFrmSelectAks::FormShow()
{
    TMyForm::FormShow();
    m_groups = AksGroups(m_transaction);
    {
        // Without the blocker setCurrentCell would already run OpenSets, and the call after the
        // block would query the sets a second time.
        const QSignalBlocker quiet(cxGrid1DBTableView1);
        cxGrid1DBTableView1->setRowCount(int(m_groups.size()));
        for (int r = 0; r < m_groups.size(); ++r) {
            cxGrid1DBTableView1->setItem(r, 0, new QTableWidgetItem(m_groups[r].name));
            cxGrid1DBTableView1->setItem(r, 1, new QTableWidgetItem(QString::number(m_groups[r].razmer)));
        }
        // Row -1 leaves no current cell, which OpenSets takes as no group.
        cxGrid1DBTableView1->setCurrentCell(m_groups.isEmpty() ? -1 : 0, 0);
    }
    OpenSets();
    PCParams->setCurrentIndex(0);
}

void TFrmSelectAks::OpenSets()
{
    const int g = cxGrid1DBTableView1->currentRow();
    // No group gives an empty list, so the second table empties and CurrentSet returns 0.
    m_sets = g >= 0 ? AksSets(m_transaction, m_groups[g].id_group) : QList<TIdName>{};
    {
        const QSignalBlocker quiet(cxGrid2DBTableView1);
        cxGrid2DBTableView1->setRowCount(int(m_sets.size()));
        for (int r = 0; r < m_sets.size(); ++r)
            cxGrid2DBTableView1->setItem(r, 0, new QTableWidgetItem(m_sets[r].name));
        cxGrid2DBTableView1->setCurrentCell(m_sets.isEmpty() ? -1 : 0, 0);
    }
    // Called by hand because the blocked table does not announce its new row. It also runs for a
    // group without sets, which clears the parameter grid.
    QSprElemAfterScroll();
}

int TFrmSelectAks::CurrentSet() const
{
    const int r = cxGrid2DBTableView1->currentRow();
    // The row is checked against m_sets too, because OpenSets replaces that list before it resizes
    // the table.
    return r >= 0 && r < m_sets.size() ? m_sets[r].id : 0;
}

void TFrmSelectAks::QSprElemAfterScroll()
{
    // Comes before the test for a set, so that the grid is emptied when there is none; the return
    // below then leaves the other controls as they were.
    AGetParamsExecute();
    const TQXAks_Nabor_Zag *set = SprCache::current().findAksNabor(CurrentSet());
    if (!set)
        return;
    const int g = cxGrid1DBTableView1->currentRow();
    const TAksSetDefaults d = AksSetDefaults(m_transaction, *set, g >= 0 ? m_groups[g].razmer : 0);
    ChkStor->setCurrentIndex(d.chk_stor ? 0 : 1);
    EL1->setValue(d.el1);
    EL2->setValue(d.el2);
    EW_Mat_X->setValue(d.w_mat_x);
    // Clearing the box and adding its first item both move the current index, and each move would
    // rebuild the parameter grid.
    const QSignalBlocker quiet(CmbColor);
    CmbColor->clear();
    for (const TIdName &c : AksColors(m_transaction, set->mat.id_mat, set->color.id_color))
        CmbColor->addItem(c.name, c.id);
    // A default colour that is not in the list gives index -1, no selection; accept and Answer
    // then read the colour as 0.
    CmbColor->setCurrentIndex(int(CmbColor->findData(d.id_color)));
}

// Builds the rows afresh from the set and the product. Values edited in the grid are not carried
// over, even when only the colour was changed.
void TFrmSelectAks::AGetParamsExecute()
{
    QList<ParamRow> rows;
    if (const TQXAks_Nabor_Zag *set = SprCache::current().findAksNabor(CurrentSet()))
        for (const TDlgParam &p : AksParams(*set, m_izd))
            rows.append({p.name, p.value});
    GrdParams->setParams(rows);
    GrdParams->setEnabled(!rows.isEmpty());
}

void TFrmSelectAks::BtnVRazmerClick()
{
    EL1->setValue(0);
    EL2->setValue(0);
}

void TFrmSelectAks::accept()
{
    QList<TDlgParam> params;
    for (const ParamRow &row : GrdParams->params())
        params.append({row.name, row.value});
    // A refusal returns before the base accept, so the dialog stays open with its input. A missing
    // set is passed as false and a missing colour as 0.
    if (!AksCheckOk(CurrentSet() != 0, params, CmbColor->currentData().toInt(), m_lines))
        return;
    TMyForm::accept();
}

TSelectAksAnswer TFrmSelectAks::Answer() const
{
    TSelectAksAnswer a;
    a.id_nabor = CurrentSet();
    a.id_color = CmbColor->currentData().toInt();
    a.w_mat_x = EW_Mat_X->value();
    // These are the lines from the check in accept, not the grid's present rows.
    a.params = m_lines;
    a.chk_stor = ChkStor->currentData().toBool();
    a.el1 = EL1->value();
    a.el2 = EL2->value();
    return a;
}
