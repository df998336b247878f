/*
 * Fills the product window from a product it only reads, and writes the chosen values back in a
 * separate step. The constructor loads the specification rows, both combo lists and the parameter
 * rows in one go, and the window keeps no reference to the product afterwards. ApplyPropIzd then
 * takes plain values (parameter lines and two ids) and changes the product without knowing about
 * the window. The column setup works on the header of the specification table alone, so hiding a
 * column leaves the rows in the model.
 */
#include "editor/dialogs/FrmPropIzd.h"

#include "core/Messages.h"
#include "core/forms/FrmNstrGrid.h"
#include "editor/SpecGrid.h"
#include "editor/dialogs/IzdDialogSupport.h"
#include "editor/dialogs/IzdDialogs.h"
#include "model/QXIzd.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

QList<ParamRow> PropIzdParams(const TQXIzd &izd)
{
    return paramRowsFromLines(izd.params);
}

// The entries come from izd.sys, the same system in which ApplyPropIzd looks the chosen id up
// again. An id taken from this list therefore has to be applied to a product of the same system.
ComboItems PropIzdVstItems(const TQXIzd &izd)
{
    TCmbItemList items;
    FillCmbSysVsts(items, izd.sys, true);
    return ToComboItems(items);
}

ComboItems PropIzdMontItems(const TQXIzd &izd)
{
    TCmbItemList items;
    FillCmbSysMonts(items, izd.sys, true);
    return ToComboItems(items);
}

// Replaces the parameter list as a whole, so a line absent from params is dropped from the
// product. The two ids are turned into full records of the product's system, and both are written
// even if they did not change.
void ApplyPropIzd(TQXIzd &izd, const QStringList &params, int id_vst, int id_mont)
{
    // Emptied first so that the old lines do not remain beside the new ones. For the same reason
    // params must not refer to izd.params itself: it would be empty before the loop reads it.
    izd.params.clear();
    for (const QString &line : params)
        izd.AddParam(line);
    izd.vst = GetSysVstZag(izd.sys, id_vst);
    izd.mont = GetSysMontZag(izd.sys, id_mont);
}

TFrmPropIzd::TFrmPropIzd(const TQXIzd &izd, const ParamGrid::ValueSource &values, QWidget *parent)
    : TMyForm(parent)
{
    setWindowTitle(QStringLiteral("Изделие"));
    resize(860, 520);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto *cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    PageControl1->addTab(cxTabSheet1, QStringLiteral("Параметры"));
    PageControl1->addTab(cxTabSheet2, QStringLiteral("Спецификация"));

    cmbVst = new QComboBox(cxTabSheet1);
    cmbVst->setObjectName(QStringLiteral("cmbVst"));
    cmbMont = new QComboBox(cxTabSheet1);
    cmbMont->setObjectName(QStringLiteral("cmbMont"));
    GrdParams = new ParamGrid(cxTabSheet1);
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 146);
    GrdParams->setColumnWidth(1, 145);
    SetUpParamGrid(*GrdParams, values);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вставка для изделия"), cmbVst);
    form->addRow(QStringLiteral("Монтаж"), cmbMont);
    auto *page1 = new QVBoxLayout(cxTabSheet1);
    page1->addLayout(form);
    page1->addWidget(GrdParams, 1);

    const QStringList columns{QStringLiteral("Артикул"), QStringLiteral("Наименование"), QStringLiteral("Цвет"),
                              QStringLiteral("Ед."),     QStringLiteral("Кол."),         QStringLiteral("Длина"),
                              QStringLiteral("Ширина"),  QStringLiteral("Радиус"),       QStringLiteral("Угол 1"),
                              QStringLiteral("Угол 2"),  QStringLiteral("Всего"),        QStringLiteral("Вид"),
                              QStringLiteral("Объект"),  QStringLiteral("Наименование")};
    // The model starts with no rows and takes its width from the caption list, 14 columns.
    // "Наименование" occurs twice, at columns 1 and 13, so a caption does not identify a column
    // and code has to go by index.
    grd2Model = new QStandardItemModel(0, int(columns.size()), this);
    grd2Model->setHorizontalHeaderLabels(columns);
    grd2 = new QTableView(cxTabSheet2);
    grd2->setObjectName(QStringLiteral("grd2"));
    grd2->setModel(grd2Model);
    grd2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd2->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    BitBtn3 = new QPushButton(QStringLiteral("Настроить"), cxTabSheet2);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto *page2 = new QVBoxLayout(cxTabSheet2);
    page2->addWidget(grd2, 1);
    auto *setup = new QHBoxLayout;
    setup->addWidget(BitBtn3);
    setup->addStretch(1);
    page2->addLayout(setup);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmPropIzd::ANstrExecute);

    // Filled once, from the product as it is at construction. Changing the insert or the mounting
    // in the combos does not refresh these rows.
    ShowCadSpecInGrid(izd, *grd2Model);
    setComboItems(*cmbVst, PropIzdVstItems(izd));
    SetComboValue(*cmbVst, izd.vst.id_vst);
    // If the product's insert did not get selected, the first entry is taken so that the combo
    // does not stand without a choice. In an empty combo the index stays -1. The mounting combo
    // below follows the same rule.
    if (cmbVst->currentIndex() < 0)
        cmbVst->setCurrentIndex(0);
    setComboItems(*cmbMont, PropIzdMontItems(izd));
    SetComboValue(*cmbMont, izd.mont.id_mont);
    if (cmbMont->currentIndex() < 0)
        cmbMont->setCurrentIndex(0);

    const QList<ParamRow> params = PropIzdParams(izd);
    GrdParams->setParams(params);
    // A product without parameters shows just the two combos on this page, not an empty grid.
    GrdParams->setVisible(!params.isEmpty());
}

// Returns to the parameters page on each showing, whichever page was open before.
void TFrmPropIzd::FormShow()
{
    PageControl1->setCurrentIndex(0);
    TMyForm::FormShow();
}

// Offers one check box per column and applies the ticks to the table header. Row n of the list
// stands for column n, which relies on CLB being empty when the setup window is created and on
// items being appended in column order.
void TFrmPropIzd::ANstrExecute()
{
    TFrmNstrGrid setup(this);
    QHeaderView *header = grd2->horizontalHeader();
    for (int column = 0; column < grd2Model->columnCount(); ++column) {
        const QString caption = grd2Model->headerData(column, Qt::Horizontal).toString();
        // Passing the list to the constructor appends the item and hands its ownership to the
        // list, so the items go away with the setup window at the end of this method.
        auto *show = new QListWidgetItem(caption, setup.CLB);
        show->setFlags(show->flags() | Qt::ItemIsUserCheckable);
        // The ticks start from the current header state, so opening the setup and confirming it
        // unchanged keeps the columns as they are.
        show->setCheckState(header->isSectionHidden(column) ? Qt::Unchecked : Qt::Checked);
        // The specification is never grouped.
        auto *group = new QListWidgetItem(caption, setup.CLBGroup);
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable);
        group->setCheckState(Qt::Unchecked);
    }
    // Any result other than Accepted leaves before the header is touched, so a cancelled setup
    // changes nothing.
    if ((RunSetup ? RunSetup(setup) : setup.exec()) != QDialog::Accepted)
        return;
    // Bounded by both counts, so a shorter list leaves the remaining columns alone. For example,
    // clearing "Цвет" in row 2 hides section 2, and ticking it again later shows the section with
    // its data intact.
    for (int column = 0; column < grd2Model->columnCount() && column < setup.CLB->count(); ++column)
        header->setSectionHidden(column, setup.CLB->item(column)->checkState() != Qt::Checked);
}
