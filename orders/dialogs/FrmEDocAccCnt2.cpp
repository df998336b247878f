/*
 * Lets the user edit one order line through plain widgets: the constructor fills them from the
 * row, and they are copied back only when OK passes the checks in FormCloseQuery. EditAccCntLine
 * drives this by building the dialog, adapting it to the line's kind, showing it, and returning
 * what the row does not receive as a TAccCntDialogResult. Cancel leaves the row's fields as they
 * were. The row is held by reference, so it must outlive the dialog and stay on the same record
 * while the dialog is open.
 */
#include "orders/dialogs/FrmEDocAccCnt2.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/ValueConv.h"
#include "model/SprLookups.h"
#include "orders/dialogs/AccLineDlg.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/grid/ParamGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Values of TYP_IZD. EditAccCntLine also tests for 0, and a line of yet another kind gets no setup
// of its own.
constexpr int kTypNet = 2;
constexpr int kTypZapoln = 3;

// Builds the difficulty list: the caption is the name, two spaces and the coefficient in
// parentheses, and the item's value is ID_DIFF, which FormCloseQuery later writes into the line.
ComboItems diffItems(fb::Transaction &tr)
{
    fb::Query q(tr, QStringLiteral("select * from SPR_DIFF order by name"));
    q.execute();
    // A line without a difficulty holds 0, which no row names.
    ComboItems items{{QString(), 0}};
    while (q.next())
        items.append({q.value(QStringLiteral("NAME")).toString() + QStringLiteral("  (") +
                          NumberText(q.value(QStringLiteral("KOEFF"))) + QLatin1Char(')'),
                      q.value(QStringLiteral("ID_DIFF"))});
    return items;
}

} // namespace

TFrmEDocAccCnt2::TFrmEDocAccCnt2(TFrmData &data, Dataset &row, int typIzd, QWidget *parent)
    : TMyForm(parent), cxPageControl1(new QTabWidget(this)), cxDBTextEdit2(new QLineEdit), EWidth(new QLineEdit),
      EHeight(new QLineEdit), cxDBSpinEdit1(new QSpinBox), cxDBCalcEdit1(new QLineEdit), cxDBLookupComboBox1(new QComboBox),
      cxDBTextEdit1(new QLineEdit), CheckBox1(new QCheckBox(QStringLiteral("Автопересчет"))),
      chkChangeAksCnt(new QCheckBox(QStringLiteral("Пересчитать количество связанных с изделием аксессуаров"))),
      LErrorAksCnt(new QLabel(QStringLiteral("Автоматический пересчет количества аксессуаров не возможен, т.к. есть не "
                                             "кратное количество аксессуаров"))),
      cxTabSheet2(new QWidget), cmbVarIzd(new QComboBox), GrdMoskParams(new ParamGrid), BitBtn1(new QPushButton(QStringLiteral("OK"), this)),
      BitBtn2(new QPushButton(QStringLiteral("Отмена"), this)), m_data(data), m_row(row), m_typIzd(typIzd)
{
    setWindowTitle(QStringLiteral("Изделие"));
    // Each object name equals its member name, so findChild can reach a widget by that name; a new
    // widget needs its own entry here.
    const std::pair<QWidget *, const char *> names[] = {
        {cxPageControl1, "cxPageControl1"}, {cxDBTextEdit2, "cxDBTextEdit2"}, {EWidth, "EWidth"},
        {EHeight, "EHeight"}, {cxDBSpinEdit1, "cxDBSpinEdit1"}, {cxDBCalcEdit1, "cxDBCalcEdit1"},
        {cxDBLookupComboBox1, "cxDBLookupComboBox1"}, {cxDBTextEdit1, "cxDBTextEdit1"}, {CheckBox1, "CheckBox1"},
        {chkChangeAksCnt, "chkChangeAksCnt"}, {LErrorAksCnt, "LErrorAksCnt"}, {cxTabSheet2, "cxTabSheet2"},
        {cmbVarIzd, "cmbVarIzd"}, {GrdMoskParams, "GrdMoskParams"}, {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    MakeNumberEdit(*EWidth, false);
    MakeNumberEdit(*EHeight, false);
    MakeNumberEdit(*cxDBCalcEdit1, false);
    // Must come before setValue below: a spin box clamps to its range, and with Qt's default
    // maximum of 99 a line of 150 pieces would show 99 and be written back as 99.
    cxDBSpinEdit1->setRange(0, 1000000);
    cxDBCalcEdit1->setToolTip(QStringLiteral("При редактировании цены вручную - отключается \"Автопересчет\""));
    CheckBox1->setToolTip(QStringLiteral("Отметьте для автопересчета цены."));
    LErrorAksCnt->setWordWrap(true);
    LErrorAksCnt->setStyleSheet(QStringLiteral("color: red"));
    BitBtn1->setDefault(true);

    // The edits created without a parent get one when they are added to this page's layout, so Qt
    // deletes them together with the dialog.
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("cxTabSheet1"));
    auto *form = new QFormLayout(general);
    form->addRow(QStringLiteral("Наименование"), cxDBTextEdit2);
    form->addRow(QStringLiteral("Ширина, мм:"), EWidth);
    form->addRow(QStringLiteral("Высота, мм:"), EHeight);
    form->addRow(QStringLiteral("Количество"), cxDBSpinEdit1);
    form->addRow(QStringLiteral("Цена"), cxDBCalcEdit1);
    form->addRow(QStringLiteral("Сложность"), cxDBLookupComboBox1);
    form->addRow(QStringLiteral("Комментарий"), cxDBTextEdit1);
    form->addRow(QString(), CheckBox1);
    form->addRow(QString(), chkChangeAksCnt);
    form->addRow(QString(), LErrorAksCnt);
    cxPageControl1->addTab(general, QStringLiteral("Общие"));
    auto *product = new QVBoxLayout(cxTabSheet2);
    auto *variant = new QFormLayout;
    variant->addRow(QStringLiteral("Вариант изделия"), cmbVarIzd);
    product->addLayout(variant);
    product->addWidget(GrdMoskParams, 1);
    GrdMoskParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdMoskParams->setColumnWidth(0, 203);
    GrdMoskParams->setColumnWidth(1, 225);
    GrdMoskParams->setValueSource(databaseValueSource(data.IBTransaction1));
    connect(GrdMoskParams, &ParamGrid::valueListFailed, this, [](const QString &message) { ShowError(message); });
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Изделие"));
    // The product page stays closed unless EditAccCntLine opens it for a net. FormCloseQuery takes
    // the enabled tab as the sign that the variant and the parameters count.
    cxPageControl1->setTabEnabled(1, false);
    cxPageControl1->setCurrentIndex(0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxPageControl1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEDocAccCnt2::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEDocAccCnt2::reject);

    fb::Transaction &tr = data.IBTransaction1;
    cxDBTextEdit2->setText(row.field(QStringLiteral("NAME")).toString());
    EWidth->setText(NumberText(row.field(QStringLiteral("W"))));
    EHeight->setText(NumberText(row.field(QStringLiteral("H"))));
    // Kept apart from the spin box, whose value the user may change: the accessory check below
    // uses this count, and EditAccCntLine hands it back as oldKol.
    OldKol = row.field(QStringLiteral("KOL")).toInt();
    cxDBSpinEdit1->setValue(OldKol);
    // setText clears the edit's modified flag, so after loading the price counts as unchanged
    // until somebody types in it.
    cxDBCalcEdit1->setText(PriceText(row.field(QStringLiteral("ZENA_EXP"))));
    FillCombo(*cxDBLookupComboBox1, diffItems(tr), row.field(QStringLiteral("ID_DIFF")));
    cxDBTextEdit1->setText(row.field(QStringLiteral("KOMMENT")).toString());

    // When the accessories cannot be recounted, the box is both disabled and cleared and the red
    // label gives the reason. Otherwise AKS_RECALC_FOR_IZD only supplies the starting tick, which
    // the user may change.
    const bool recount = AksRecountPossible(tr, row.field(QStringLiteral("ID_DOC")).toInt(),
                                            row.field(QStringLiteral("ID_STR")).toInt(), OldKol);
    chkChangeAksCnt->setEnabled(recount);
    chkChangeAksCnt->setChecked(recount && Settings().AKS_RECALC_FOR_IZD);
    LErrorAksCnt->setVisible(!recount);
    // Without this right nothing can be typed into the price, so it stays unmodified and
    // FormCloseQuery leaves ZENA_EXP alone.
    cxDBCalcEdit1->setEnabled(data.Rights[Right::EditProductPrice]);

    // textEdited is emitted for the user's typing and not for setText, so only a price changed by
    // hand turns the automatic recalculation off.
    connect(cxDBCalcEdit1, &QLineEdit::textEdited, this, [this] { CheckBox1->setChecked(false); });
    // Connected after the fields are filled, because textChanged also reacts to setText: connected
    // earlier, loading the sizes could replace the difficulty stored in the line with the computed
    // one.
    connect(EWidth, &QLineEdit::textChanged, this, &TFrmEDocAccCnt2::AChangeDiffExecute);
    connect(EHeight, &QLineEdit::textChanged, this, &TFrmEDocAccCnt2::AChangeDiffExecute);
    resize(480, 380);
}

// Runs at each change of either size. A difficulty found for the new sizes replaces the one
// selected, even if it was picked by hand; without a result the selection stays.
void TFrmEDocAccCnt2::AChangeDiffExecute()
{
    if (const std::optional<int> diff = LineIzdDiff(m_data.IBTransaction1, EWidth->text(), EHeight->text(), m_typIzd))
        SelectComboValue(*cxDBLookupComboBox1, *diff);
}

// Both checks come before the first setField, so a refusal leaves the row untouched and the user
// can correct the input or cancel.
bool TFrmEDocAccCnt2::FormCloseQuery()
{
    const double w = NumberValue(EWidth->text()).toDouble();
    const double h = NumberValue(EHeight->text()).toDouble();
    // Zapoln is loaded by EditAccCntLine and not by the constructor; code that builds the dialog
    // itself for a filling has to set it before OK.
    if (m_typIzd == kTypZapoln && !ZapolnSizeFits(Zapoln.w_min, Zapoln.w_max, w, h)) {
        ShowMessage(msg(MsgId::ProductLineBadFillingSizes));
        return false;
    }
    // isHidden is asked rather than isVisible, because the grid is also not visible while the
    // other tab is in front, and the check would then be skipped. A net without parameters passes,
    // as does a grid where firstEmptyRow returns a negative number.
    if (cxPageControl1->isTabEnabled(1) && !GrdMoskParams->isHidden() && GrdMoskParams->paramCount() > 0 &&
        GrdMoskParams->firstEmptyRow() >= 0) {
        ShowMessage(msg(MsgId::ProductLineFillParams));
        return false;
    }
    m_row.setField(QStringLiteral("NAME"), cxDBTextEdit2->text());
    m_row.setField(QStringLiteral("W"), NumberValue(EWidth->text()));
    m_row.setField(QStringLiteral("H"), NumberValue(EHeight->text()));
    m_row.setField(QStringLiteral("KOL"), cxDBSpinEdit1->value());
    // The price is written only if it was typed. Otherwise the displayed text, made by PriceText,
    // would be converted back and put over the stored value.
    if (cxDBCalcEdit1->isModified())
        m_row.setField(QStringLiteral("ZENA_EXP"), NumberValue(cxDBCalcEdit1->text()));
    m_row.setField(QStringLiteral("ID_DIFF"), CurrentComboValue(*cxDBLookupComboBox1));
    m_row.setField(QStringLiteral("KOMMENT"), cxDBTextEdit1->text());
    // For a net ID_SYS holds the chosen ID_MOSK. With no variant selected the field keeps its old
    // value. The grid's parameters are not written here; they leave through the result of
    // EditAccCntLine.
    if (cxPageControl1->isTabEnabled(1) && cmbVarIzd->currentIndex() >= 0)
        m_row.setField(QStringLiteral("ID_SYS"), CurrentComboValue(*cmbVarIzd));
    return true;
}

// The base call is what closes the dialog with Accepted, so skipping it after a failed check keeps
// the window open with the input intact.
void TFrmEDocAccCnt2::accept()
{
    if (FormCloseQuery())
        TMyForm::accept();
}

// The setup by kind happens between construction and showing, since the constructor treats the
// kinds alike. `show` must return a dialog code: anything but QDialog::Accepted counts as
// cancelled.
std::optional<TAccCntDialogResult> EditAccCntLine(TFrmData &data, Dataset &cnt, QWidget *parent,
                                                  const std::function<int(TFrmEDocAccCnt2 &)> &show)
{
    const int typ = cnt.field(QStringLiteral("TYP_IZD")).toInt();
    TFrmEDocAccCnt2 dialog(data, cnt, typ, parent);
    // The sizes of a constructed product can be seen but not typed, so its difficulty is not
    // recomputed here either; the user can still choose another one.
    if (typ == 0) {
        dialog.EWidth->setEnabled(false);
        dialog.EHeight->setEnabled(false);
    } else if (typ == kTypNet) {
        dialog.cxPageControl1->setTabEnabled(1, true);
        // ID_SYS changes its meaning with the kind: here it selects a net from SPR_MOSK_ZAG, while
        // for a filling below it is the key given to GetSprZapolnZagById.
        fb::Query q(data.IBTransaction1, QStringLiteral("select * from SPR_MOSK_ZAG order by NAME"));
        q.execute();
        ComboItems nets;
        while (q.next())
            nets.append({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_MOSK"))});
        FillCombo(*dialog.cmbVarIzd, nets, cnt.field(QStringLiteral("ID_SYS")));
        dialog.GrdMoskParams->setParams(paramRowsFromLines(SplitParamLines(cnt.field(QStringLiteral("PARAMS")).toString())));
    } else if (typ == kTypZapoln) {
        dialog.Zapoln = GetSprZapolnZagById(cnt.field(QStringLiteral("ID_SYS")).toInt());
    }
    // Only "F" ticks the automatic recalculation; a null or any other value leaves it off. It is
    // set before showing, so a price typed later can still clear it.
    dialog.CheckBox1->setChecked(cnt.field(QStringLiteral("IS_MANUAL")).toString() == QLatin1String("F"));
    const int result = show ? show(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    // The caller gets here what FormCloseQuery does not store: the two choices, the count before
    // editing and, for a net, its parameter lines. For the other kinds params keeps its default.
    TAccCntDialogResult out;
    out.autoRecalc = dialog.CheckBox1->isChecked();
    out.changeAksCnt = dialog.chkChangeAksCnt->isEnabled() && dialog.chkChangeAksCnt->isChecked();
    out.oldKol = dialog.OldKol;
    if (typ == kTypNet)
        out.params = dialog.GrdMoskParams->paramLines();
    return out;
}
