/*
 * Lets the user choose a glazing-bar system, its bar materials and colours, and a layout given by
 * cell counts or by spacings. Free functions turn the cached systems into choice lists and test
 * the values, and the window puts those lists into combo boxes. A choice runs downwards: the
 * system refills the materials and crossing kinds, and the materials refill the colours. Counts
 * and spacings exclude each other, so editing one side sets the other to 0. Programmatic changes
 * are made with signals blocked wherever a handler would otherwise undo them. OK passes through
 * done(), which keeps the window open while a value is refused.
 */
#include "editor/dialogs/FrmCADRasklProperty.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Joint setting kinds of a glazing-bar system.
constexpr int TipThrough = 14;
constexpr int TipCross = 15;

bool HasTip(const TQXSpr_Sys &sys, int tip)
{
    for (const TQXSpr_Rsh_Soed_Zag &s : sys.rsh_soed)
        if (s.tip == tip)
            return true;
    return false;
}

// Clearing the box and adding the first item both move the current index, so signals are blocked
// to keep half-filled lists from reaching the handlers. A non-empty list ends up with its first
// item current, and the caller must run whatever depends on the new choice.
void Fill(QComboBox *box, const QList<TRsklItem> &items)
{
    const QSignalBlocker keep(box);
    box->clear();
    for (const TRsklItem &item : items)
        box->addItem(item.text, item.value);
}

// An empty choice gives 0, which RsklPropertyRefusal rejects for the system, materials and colours
// alike.
int ValueOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// A value that is not in the list makes findData return -1, which leaves the box with nothing
// chosen.
void Select(QComboBox *box, int value)
{
    const QSignalBlocker keep(box);
    box->setCurrentIndex(box->findData(value));
}

} // namespace

QList<TRsklItem> RsklSystemItems(int frame_thickness)
{
    QList<TRsklItem> out{{QStringLiteral("Без раскладки"), 0}};
    // Equality passes: a system with rskl_min_w 12 is offered for a frame of 12 or 16 but not for
    // one of 10.
    for (const TQXSpr_Sys &sys : SprCache::current().books().systems)
        if (sys.vid == 1 && sys.is_hide != u"T" && sys.rskl_min_w <= frame_thickness)
            out.append({sys.name, sys.id_sys});
    return out;
}

QList<TRsklItem> RsklMaterialItems(const TQXSpr_Sys &sys)
{
    QList<TRsklItem> out;
    QList<int> seen;
    for (const TQXSpr_Pr_Sys_Profils &p : sys.profils) {
        const int id = p.mat.id_mat;
        // Several profiles may share one material: ids 7, 9, 7 give two items, 7 and then 9.
        if (seen.contains(id))
            continue;
        seen.append(id);
        const TQXSpr_Mat mat = GetSprMatById(id);
        out.append({QStringLiteral("(") + mat.art + QStringLiteral(") ") + mat.name, id});
    }
    return out;
}

// Goes through the material's price rows, so a colour without a price is not offered. The result
// is an index into the returned list, not a colour id. A material id of 0, which ValueOf gives for
// an empty box, yields an empty list and -1.
QList<TRsklItem> RsklColorItems(const TQXSpr_Sys &sys, int id_mat, int &selected)
{
    QList<TRsklItem> out;
    selected = -1;
    if (id_mat <= 0)
        return out;
    const TQXSpr_Mat mat = GetSprMatById(id_mat);
    for (const TQXSpr_Mat_Zena &price : mat.prices) {
        const TQXSpr_Color &c = price.color;
        if (std::any_of(out.cbegin(), out.cend(), [&](const TRsklItem &i) { return i.value == c.id_color; }))
            continue;
        // A profile with colour 0 admits every priced colour of its material; otherwise the
        // profile's colour has to match exactly.
        const bool allowed = std::any_of(sys.profils.cbegin(), sys.profils.cend(), [&](const auto &p) {
            return p.mat.id_mat == id_mat && (p.id_color == 0 || p.id_color == c.id_color);
        });
        if (!allowed)
            continue;
        // The size before the append is the index this colour is about to get. With colours 3, 5
        // and 8 all allowed and 5 as the system's colour, selected becomes 1; if 3 were filtered
        // out it would be 0.
        if (c.id_color == sys.id_color)
            selected = int(out.size());
        out.append({c.name, c.id_color});
    }
    if (selected < 0 && !out.isEmpty())
        selected = 0;
    return out;
}

// The cross kind goes first, so it becomes the default when a system has both settings. A system
// with neither gives an empty list, and Values() then reports the kind as -1.
QList<TRsklItem> RsklJointKindItems(const TQXSpr_Sys &sys)
{
    QList<TRsklItem> out;
    if (HasTip(sys, TipCross))
        out.append({msg(MsgId::GlazingBarsCross), TRsklLayoutParams::Cross});
    if (HasTip(sys, TipThrough)) {
        out.append({msg(MsgId::GlazingBarsVertical), TRsklLayoutParams::Vertical});
        out.append({msg(MsgId::GlazingBarsHorizontal), TRsklLayoutParams::Horizontal});
    }
    return out;
}

// The kind lowers the minimum in one direction only: Horizontal needs 1 across and 2 upwards,
// Vertical 2 and 1. Any other value, including -1 for no kind, needs 2 and 2.
void RsklCellMinima(int vid_soed, int &min_hor, int &min_vert)
{
    min_hor = vid_soed == TRsklLayoutParams::Horizontal ? 1 : 2;
    min_vert = vid_soed == TRsklLayoutParams::Vertical ? 1 : 2;
}

// The system is tested first because without one the materials are empty too, and the message
// about parameters would hide the real reason. Counts are tested only when the layout is not given
// by spacings: a Horizontal layout of 1 by 2 passes, while 1 by 1 is refused.
QString RsklPropertyRefusal(const TRsklLayoutParams &p, bool geometry)
{
    if (p.id_sys <= 0)
        return msg(MsgId::GlazingBarsChooseVariant);
    if (p.id_mat_vert <= 0 || p.id_color_vert <= 0 || p.id_mat_hor <= 0 || p.id_color_hor <= 0)
        return msg(MsgId::GlazingBarsSpecifyParams);
    if (geometry && !p.BySteps()) {
        int min_hor = 0, min_vert = 0;
        RsklCellMinima(p.vid_soed, min_hor, min_vert);
        if (p.cnt_hor < min_hor || p.cnt_vert < min_vert)
            return msg(MsgId::GlazingBarsSpecifyParams);
    }
    return {};
}

TFrmCADRasklProperty::TFrmCADRasklProperty(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmCADRasklProperty"));
    setWindowTitle(QStringLiteral("Раскладка"));
    const auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    const auto spin = [this](const char *name, int value) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // Zero has to be in range because it marks the side, counts or spacings, that is not in
        // use. The range is set before the value, as QSpinBox stops at 99 by default.
        box->setRange(0, 100000);
        box->setValue(value);
        return box;
    };
    PnlInfo = new QLabel(this);
    PnlInfo->setObjectName(QStringLiteral("PnlInfo"));
    PnlInfo->setFrameShape(QFrame::Panel);
    cmbSprRaskl = combo("cmbSprRaskl");
    CmbElemVertMat = combo("CmbElemVertMat");
    CmbElemVertColor = combo("CmbElemVertColor");
    CmbElemHorMat = combo("CmbElemHorMat");
    CmbElemHorColor = combo("CmbElemHorColor");
    cmbVidSoed = combo("cmbVidSoed");
    Cnt_Hor = spin("Cnt_Hor", 2);
    Cnt_Vert = spin("Cnt_Vert", 2);
    Step_Vert = spin("Step_Vert", 0);
    Step_gor = spin("Step_gor", 0);
    ARefreshColor = new QAction(QStringLiteral("Обновить список цветов"), this);
    ARefreshColor->setObjectName(QStringLiteral("ARefreshColor"));

    auto *kit = new QGroupBox(QStringLiteral(" Комплектация "), this);
    auto *kitForm = new QFormLayout(kit);
    kitForm->addRow(QStringLiteral("Вариант раскладки"), cmbSprRaskl);
    kitForm->addRow(QStringLiteral("Вертикальный элемент"), CmbElemVertMat);
    kitForm->addRow(QStringLiteral("цвет"), CmbElemVertColor);
    kitForm->addRow(QStringLiteral("Горизонтальный элемент"), CmbElemHorMat);
    kitForm->addRow(QStringLiteral("цвет"), CmbElemHorColor);
    GrpProperty = new QGroupBox(QStringLiteral(" Геометрия "), this);
    GrpProperty->setObjectName(QStringLiteral("GrpProperty"));
    auto *geo = new QFormLayout(GrpProperty);
    geo->addRow(QStringLiteral("Соединения"), cmbVidSoed);
    geo->addRow(QStringLiteral("Ячеек по горизонтали"), Cnt_Hor);
    geo->addRow(QStringLiteral("Ячеек по вертикали"), Cnt_Vert);
    geo->addRow(QStringLiteral("Шаг  по вертикали"), Step_Vert);
    geo->addRow(QStringLiteral("Шаг  по горизонтали"), Step_gor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PnlInfo);
    layout->addWidget(kit);
    layout->addWidget(GrpProperty);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(420, 400);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The handlers are connected after the starting values are set, so the initial counts of 2 do
    // not pass for user edits.
    connect(cmbSprRaskl, &QComboBox::currentIndexChanged, this, &TFrmCADRasklProperty::cmbSprRasklPropertiesChange);
    connect(cmbVidSoed, &QComboBox::currentIndexChanged, this, &TFrmCADRasklProperty::cmbVidSoedPropertiesChange);
    connect(ARefreshColor, &QAction::triggered, this, &TFrmCADRasklProperty::ARefreshColorExecute);
    // Both material boxes go through the action, so a new material and a manual refresh take the
    // same path.
    connect(CmbElemVertMat, &QComboBox::currentIndexChanged, ARefreshColor, &QAction::trigger);
    connect(CmbElemHorMat, &QComboBox::currentIndexChanged, ARefreshColor, &QAction::trigger);
    connect(Cnt_Hor, &QSpinBox::valueChanged, this, &TFrmCADRasklProperty::Cnt_HorEditing);
    connect(Cnt_Vert, &QSpinBox::valueChanged, this, &TFrmCADRasklProperty::Cnt_VertEditing);
    connect(Step_Vert, &QSpinBox::valueChanged, this, &TFrmCADRasklProperty::Step_VertEditing);
    connect(Step_gor, &QSpinBox::valueChanged, this, &TFrmCADRasklProperty::Step_gorEditing);
}

void TFrmCADRasklProperty::FormShow()
{
    TMyForm::FormShow();
    Fill(cmbSprRaskl, RsklSystemItems(frame_thickness));
    // Fill has already made item 0 current without a signal, and setting 0 again would not emit
    // one. Going through -1, which the handler ignores, makes the second call a real change that
    // sets up the dependent boxes.
    cmbSprRaskl->setCurrentIndex(-1);
    cmbSprRaskl->setCurrentIndex(0);
    PnlInfo->setText(msg(MsgId::GlazingBarsMaxFrameThickness) + QString::number(frame_thickness) +
                     QStringLiteral(" мм"));
}

// Clearing the flag also drops the count test from OK, since the user could not correct a disabled
// box. Values() still returns what the disabled boxes hold.
void TFrmCADRasklProperty::DisableGeometry()
{
    m_geometry = false;
    for (QWidget *w : std::initializer_list<QWidget *>{cmbVidSoed, Cnt_Vert, Cnt_Hor, Step_Vert, Step_gor})
        w->setEnabled(false);
}

TRsklLayoutParams TFrmCADRasklProperty::Values() const
{
    TRsklLayoutParams p;
    p.id_sys = ValueOf(cmbSprRaskl);
    p.id_mat_vert = ValueOf(CmbElemVertMat);
    p.id_color_vert = ValueOf(CmbElemVertColor);
    p.id_mat_hor = ValueOf(CmbElemHorMat);
    p.id_color_hor = ValueOf(CmbElemHorColor);
    // No crossing kind is reported as -1, unlike the ids above, where 0 means no choice.
    p.vid_soed = cmbVidSoed->currentIndex() < 0 ? -1 : cmbVidSoed->currentData().toInt();
    p.cnt_hor = Cnt_Hor->value();
    p.cnt_vert = Cnt_Vert->value();
    p.step_vert = Step_Vert->value();
    p.step_gor = Step_gor->value();
    return p;
}

bool TFrmCADRasklProperty::FormCloseQuery()
{
    const QString refusal = RsklPropertyRefusal(Values(), m_geometry);
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    return false;
}

// Accepting a QDialog ends in done(), so the test here holds up OK, while Cancel closes without
// one.
void TFrmCADRasklProperty::done(int result)
{
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    TMyForm::done(result);
}

void TFrmCADRasklProperty::cmbSprRasklPropertiesChange()
{
    // Index -1 occurs only as a passing state, such as the reset in FormShow, and leaves the other
    // boxes as they are.
    if (cmbSprRaskl->currentIndex() < 0)
        return;
    const int id_sys = cmbSprRaskl->currentData().toInt();
    for (QComboBox *box : {CmbElemVertMat, CmbElemVertColor, CmbElemHorMat, CmbElemHorColor}) {
        const QSignalBlocker keep(box);
        box->clear();
    }
    // The item for no layout empties the material and colour boxes and hides the geometry. OK is
    // refused while it is chosen, as its id is 0.
    if (id_sys == 0) {
        GrpProperty->setVisible(false);
    } else {
        GrpProperty->setVisible(true);
        FSys = GetSprSysById(id_sys);
        const QList<TRsklItem> mats = RsklMaterialItems(FSys);
        Fill(CmbElemVertMat, mats);
        Fill(CmbElemHorMat, mats);
        // The system's rama1 material is preset for the horizontal bars and rama2 for the vertical
        // ones. An id below 1 leaves the box without a choice.
        Select(CmbElemHorMat, FSys.rama1.id_mat >= 1 ? FSys.rama1.id_mat : -1);
        Select(CmbElemVertMat, FSys.rama2.id_mat >= 1 ? FSys.rama2.id_mat : -1);

        // The crossing kind survives a change of system if the new system offers it too; otherwise
        // the first kind is taken below.
        const int kept = cmbVidSoed->currentIndex() < 0 ? -1 : cmbVidSoed->currentData().toInt();
        {
            const QSignalBlocker keep(cmbVidSoed);
            Fill(cmbVidSoed, RsklJointKindItems(FSys));
            cmbVidSoed->setCurrentIndex(cmbVidSoed->findData(kept));
        }
        // Setting index 0 emits the change and so runs the handler. In the other branch the kind
        // was restored with signals blocked, so the handler is called directly to apply the
        // minima.
        if (cmbVidSoed->count() > 0 && cmbVidSoed->currentIndex() < 0)
            cmbVidSoed->setCurrentIndex(0);
        else
            cmbVidSoedPropertiesChange();
    }
    // The materials were filled and selected with signals blocked, so nothing else has refreshed
    // the colours yet.
    ARefreshColorExecute();
}

void TFrmCADRasklProperty::cmbVidSoedPropertiesChange()
{
    if (cmbVidSoed->currentIndex() < 0)
        return;
    int min_hor = 2, min_vert = 2;
    RsklCellMinima(cmbVidSoed->currentData().toInt(), min_hor, min_vert);
    // A count below the kind's least goes up to it; 0 stays (the spacings are used).
    for (auto [box, least] : {std::pair{Cnt_Hor, min_hor}, {Cnt_Vert, min_vert}})
        if (box->value() > 0 && box->value() < least) {
            // If this were reported as an edit, countEdited would run and set both spacings to 0.
            const QSignalBlocker keep(box);
            box->setValue(least);
        }
}

// FSys may still hold the previous system when no layout is chosen. The material boxes are empty
// then, so RsklColorItems gets 0 and both colour lists come out empty.
void TFrmCADRasklProperty::ARefreshColorExecute()
{
    for (auto [mat, color] : {std::pair{CmbElemVertMat, CmbElemVertColor}, {CmbElemHorMat, CmbElemHorColor}}) {
        int selected = -1;
        Fill(color, RsklColorItems(FSys, ValueOf(mat), selected));
        const QSignalBlocker keep(color);
        color->setCurrentIndex(selected);
    }
}

// Raises a count that is too small, so 1 becomes 2 where the minimum is 2, and then clears the
// spacings. A count of 0 is left alone because it means the spacings are in use. The minimum is 2
// both ways until a kind is chosen.
void TFrmCADRasklProperty::countEdited(QSpinBox *count)
{
    int min_hor = 2, min_vert = 2;
    if (cmbVidSoed->currentIndex() >= 0)
        RsklCellMinima(cmbVidSoed->currentData().toInt(), min_hor, min_vert);
    const int least = count == Cnt_Hor ? min_hor : min_vert;
    if (count->value() > 0 && count->value() < least) {
        const QSignalBlocker keep(count);
        count->setValue(least);
    }
    for (QSpinBox *step : {Step_Vert, Step_gor}) {
        // Without the blocker, clearing a spacing of 200 after the user typed 3 cells would run
        // Step_VertEditing, which would set that 3 back to 0.
        const QSignalBlocker keep(step);
        step->setValue(0);
    }
}

void TFrmCADRasklProperty::Cnt_HorEditing()
{
    countEdited(Cnt_Hor);
}

void TFrmCADRasklProperty::Cnt_VertEditing()
{
    countEdited(Cnt_Vert);
}

// Any edit of a spacing switches the layout to spacings by clearing both counts. Blocking their
// signals keeps countEdited from clearing the spacing just typed.
void TFrmCADRasklProperty::Step_VertEditing()
{
    for (QSpinBox *count : {Cnt_Hor, Cnt_Vert}) {
        const QSignalBlocker keep(count);
        count->setValue(0);
    }
}

// Either spacing replaces both counts, so the two handlers share one body.
void TFrmCADRasklProperty::Step_gorEditing()
{
    Step_VertEditing();
}
