/*
 * Asks for an accessory set and its details, then writes the set into an order and recomputes the
 * order's totals. The constructor loads the lists; choosing a set resets the fields that depend on
 * it, and choosing a product line copies that line's system values into the parameter rows. OK
 * passes through FormCloseQuery, which can keep the dialog open. AAksAddKomplExecute keeps its
 * lock object alive around the dialog and the write, and reads the widgets and getters after the
 * dialog has closed, so the dialog object has to outlive that reading.
 */
#include "orders/dialogs/FrmAksAddKompl.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"
#include "orders/AccIzd.h"
#include "orders/AccLock.h"
#include "orders/AccOperations.h"
#include "orders/AccSums.h"
#include "orders/dialogs/AksNabor.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/fb/Query.h"
#include "platform/grid/ParamGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmAksAddKompl::TFrmAksAddKompl(TFrmData &data, int idDoc, int idStr, QWidget *parent)
    : TMyForm(parent), cxNabor(new QComboBox), cmbIzd(new QComboBox), EW(new QLineEdit), EH(new QLineEdit),
      EKol(new QSpinBox), cmbStor(new QComboBox), CmbColor(new QComboBox),
      chkS_Not(new QCheckBox(QStringLiteral("без скидки"))), GroupParams(new QGroupBox(QStringLiteral(" Параметры "))),
      GrdParams(new ParamGrid), BitBtn1(new QPushButton(QStringLiteral("OK"))),
      BitBtn2(new QPushButton(QStringLiteral("Отмена"))), m_data(data), m_idDoc(idDoc)
{
    setWindowTitle(QStringLiteral("Вставка комплекта аксессуаров"));
    const std::pair<QWidget *, const char *> names[] = {
        {cxNabor, "cxNabor"}, {cmbIzd, "cmbIzd"},     {EW, "EW"},         {EH, "EH"},
        {EKol, "EKol"},       {cmbStor, "cmbStor"},   {CmbColor, "CmbColor"}, {chkS_Not, "chkS_Not"},
        {GrdParams, "GrdParams"}, {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    MakeNumberEdit(*EW, false);
    MakeNumberEdit(*EH, false);
    EW->setText(QStringLiteral("0"));
    EH->setText(QStringLiteral("0"));
    EKol->setRange(1, 1000000);
    EKol->setValue(1);
    BitBtn1->setDefault(true);
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setValueSource(databaseValueSource(data.IBTransaction1));
    connect(GrdParams, &ParamGrid::valueListFailed, this, [](const QString &message) { ShowError(message); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Комплект"), cxNabor);
    form->addRow(QStringLiteral("К изделию"), cmbIzd);
    form->addRow(QStringLiteral("Длина"), EW);
    form->addRow(QStringLiteral("Ширина"), EH);
    form->addRow(QStringLiteral("Количество"), EKol);
    form->addRow(QStringLiteral("Сторона"), cmbStor);
    form->addRow(QStringLiteral("Цвет"), CmbColor);
    form->addRow(QString(), chkS_Not);
    auto *group = new QVBoxLayout(GroupParams);
    group->addWidget(GrdParams);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    // The widgets were created without a parent; installing this layout and the group's makes them
    // children of the dialog, which then deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GroupParams, 1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmAksAddKompl::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmAksAddKompl::reject);

    fb::Transaction &tr = data.IBTransaction1;
    FillCombo(*cmbIzd, OrderLineItems(tr, idDoc), idStr);
    // An idStr of 0, or of a line not in the list, leaves nothing selected, so the first line is
    // taken. In an empty list the index stays at -1.
    if (cmbIzd->currentIndex() < 0)
        cmbIzd->setCurrentIndex(0);
    fb::Query sets(tr, QStringLiteral("select id_nabor,name from AKS_NABOR_ZAG order by name"));
    sets.execute();
    ComboItems setItems;
    while (sets.next())
        setItems.append({sets.value(1).toString(), sets.value(0)});
    FillCombo(*cxNabor, setItems, 0);
    FillCombo(*cmbStor, AksNaborSideItems(), 180);
    FillCombo(*CmbColor, AksNaborColorItems(tr, 0), 0);
    GrdParams->setEnabled(false);
    // Connected after the lists are filled, so that filling them does not run the handlers. The
    // parameter grid therefore starts empty and disabled until the user changes the set.
    connect(cxNabor, &QComboBox::currentIndexChanged, this, &TFrmAksAddKompl::AGetParamsExecute);
    connect(cmbIzd, &QComboBox::currentIndexChanged, this, &TFrmAksAddKompl::cmbIzdChange);
    resize(480, 520);
}

// The rows go into the grid before cmbIzdChange runs, because that method takes the parameter
// names from the grid. Values typed for the previous set are lost, as the rows are replaced with
// empty ones. EW keeps its text; the set's default size goes to EH.
void TFrmAksAddKompl::AGetParamsExecute()
{
    const int idNabor = IdNabor();
    const TQXAks_Nabor_Zag set = GetAksNaborZag(idNabor);
    chkS_Not->setChecked(set.s_not);
    QList<ParamRow> rows;
    for (const QString &name : AksNaborParamNames(idNabor))
        rows.append({name, QString()});
    GrdParams->setParams(rows);
    GrdParams->setEnabled(!rows.isEmpty());
    const ComboItems colours = AksNaborColorItems(m_data.IBTransaction1, idNabor);
    FillCombo(*CmbColor, colours, colours.isEmpty() ? QVariant() : colours.first().value);
    cmbIzdChange();
    EH->setText(NumberText(set.razmer));
}

// The names are collected in grid order, so the row number returned with a value is also the grid
// row to write to. With rows A, B, C, a result of (1, x) fills B. A row without a result keeps the
// value it has.
void TFrmAksAddKompl::cmbIzdChange()
{
    QStringList names;
    for (int r = 0; r < GrdParams->paramCount(); ++r)
        names << GrdParams->paramName(r);
    for (const auto &[row, value] : LineSysParamValues(m_data.IBTransaction1, m_idDoc, IdStr(), names))
        GrdParams->setParamValue(row, value);
}

int TFrmAksAddKompl::IdNabor() const
{
    return CurrentComboValue(*cxNabor).toInt();
}

int TFrmAksAddKompl::IdStr() const
{
    return CurrentComboValue(*cmbIzd).toInt();
}

int TFrmAksAddKompl::IdColor() const
{
    return CurrentComboValue(*CmbColor).toInt();
}

int TFrmAksAddKompl::Alp() const
{
    return CurrentComboValue(*cmbStor).toInt();
}

QStringList TFrmAksAddKompl::Params() const
{
    return GrdParams->paramLines();
}

// A blank length or width becomes 0 in the field itself and stays so even if the test then fails.
// The two sizes are not part of the test, which sees the set, the colour and the parameter values
// in row order.
bool TFrmAksAddKompl::FormCloseQuery()
{
    for (QLineEdit *e : {EW, EH})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    QStringList values;
    for (const ParamRow &row : GrdParams->params())
        values << row.value;
    return CheckAksNaborInput(IdNabor(), IdColor(), values);
}

void TFrmAksAddKompl::accept()
{
    if (FormCloseQuery())
        TMyForm::accept();
}

bool AAksAddKomplExecute(TFrmData &data, const TEventScriptHooks &events, int idDoc, int idStr, QWidget *parent,
                         const std::function<int(TFrmAksAddKompl &)> &show)
{
    fb::Transaction &tr = data.IBTransaction1;
    if (!CanEditAcc(tr, idDoc, data.Rights, data.UserName))
        return false;
    // Taken before the dialog opens and held to the end of the function, so it covers the user's
    // input as well as the write.
    TAccLock lock(data, idDoc);
    if (!lock.locked())
        return false;
    TFrmAksAddKompl dialog(data, idDoc, idStr, parent);
    const int result = show ? show(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Opened after OK, so no unit of work is pending while the user fills in the dialog.
    TUnitOfWork unit(tr);
    AddAksNaborToAcc(tr, events, idDoc, dialog.IdStr(), dialog.IdNabor(), dialog.EKol->value(),
                     NumberValue(dialog.EW->text()).toDouble(), NumberValue(dialog.EH->text()).toDouble(),
                     QStringLiteral("F"), dialog.Alp(), dialog.Params(), dialog.IdColor(), GetAccKurs(tr, idDoc),
                     dialog.chkS_Not->isChecked() ? 1 : 0);
    // Has to follow the insertion, or the totals would lack the new rows, and to precede Commit,
    // so that both are published together.
    RecalcAccZagSyma(tr, events, idDoc);
    unit.Commit();
    return true;
}
