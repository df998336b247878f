/*
 * Edits an accessory through a working copy, TPropAksEdit, that the window shows and changes. Open
 * loads the copy from the product, Load writes it into the controls, and Read takes the controls
 * back. Choosing another set rebuilds the parameters, width and colours, so the window calls Read
 * before and Load after it. OK runs CheckOk and closes only if nothing is refused. The product's
 * object changes only in Apply, which the window does not call itself.
 */
#include "editor/dialogs/FrmEPropAks.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/DialogParts.h"
#include "editor/dialogs/PropDialogs.h"
#include "model/QXAks.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/ParamGrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// Fails without a product, for an unknown id and for an object that is not an accessory; the check
// of vid is what makes the cast below valid. Without a transaction the list of sets stays empty,
// but the rest is still loaded.
bool TPropAksEdit::Open(int id)
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    if (!o || o->vid != TCadObject::VidAks)
        return false;
    const auto *a = static_cast<const TQXAks *>(o);
    m_id = id;
    // This has to be filled before ChooseNabor runs, because the parameter values are looked up in
    // it.
    own_params = a->params;
    width = a->w_mat;
    l1 = a->l1;
    l2 = a->l2;
    stor_index = a->is_front ? 1 : 0;
    nabors.Clear();
    if (m_tr) {
        fb::Query q(*m_tr, QStringLiteral("select  g.name name_group, z.id_nabor, z.name from aks_nabor_zag z, "
                                          "aks_nabor_group g where z.id_group = g.id_group order by g.name, z.name"));
        q.execute();
        while (q.next())
            nabors.Add({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_NABOR")).toInt()});
    }
    // The width stays as the accessory was saved: the set's own width is
    // taken only when the user picks another set.
    const double kept = width;
    ChooseNabor(a->aks_nabor.id_nabor);
    width = kept;
    angle = QString::number(a->angle);
    id_color = a->color.id_color;
    return true;
}

void TPropAksEdit::LoadColors(int id_mat)
{
    colors.Clear();
    if (!m_tr)
        return;
    // A colour is taken when its group row agrees with one of the material's price rows on both
    // the colour group and the price group.
    fb::Query q(*m_tr, QStringLiteral("select c.id_color, c.name from spr_color c, spr_mat_zena mz, spr_color_group3 g3 "
                                      "where mz.id_mat = :id_mat and g3.id_group = mz.id_group_color and "
                                      "g3.id_group_zena = mz.id_group_zena and g3.id_color = c.id_color"));
    q.setParam(QStringLiteral("id_mat"), id_mat);
    q.execute();
    while (q.next())
        colors.Add({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_COLOR")).toInt()});
}

// Collects the parameters of the set's lines, each name once, in the order they first occur. A
// value comes from the accessory's own "name=value" lines, then from the product's, and is
// otherwise empty for the user to fill in.
void TPropAksEdit::ChooseNabor(int id)
{
    id_nabor = id;
    const TQXAks_Nabor_Zag nabor = GetAksNaborZag(id);
    params.clear();
    const auto valueOf = [](const QStringList &lines, const QString &name, bool last, bool &found) {
        found = false;
        QString value;
        // The equals sign belongs to the prefix, so looking for "A" does not match a line "AB=5".
        const QString prefix = name + u'=';
        for (const QString &line : lines)
            if (line.startsWith(prefix)) {
                value = line.mid(prefix.size());
                found = true;
                // Among repeated names the first line wins for the accessory's own parameters and
                // the last one for the product's.
                if (!last)
                    break;
            }
        return value;
    };
    for (const TQXAks_Nabor_Cnt &line : nabor.lines)
        for (const TQXAks_Nabor_Cnt_Params &p : line.params) {
            bool seen = false;
            for (const TAksParamRow &row : params)
                seen = seen || row.name == p.name;
            if (seen)
                continue;
            bool found = false;
            QString value = valueOf(own_params, p.name, false, found);
            // A line with an empty value still counts as found, so "A=" in the accessory keeps the
            // product's value from being used.
            if (!found && m_ctl.FIzd)
                value = valueOf(m_ctl.FIzd->params, p.name, true, found);
            params << TAksParamRow{p.name, value, p.id_param_name};
        }
    grid_enabled = !params.isEmpty();
    // A set whose material has no profile height leaves the width as it was.
    if (nabor.mat.h_prof != 0)
        width = nabor.mat.h_prof;
    LoadColors(nabor.mat.id_mat);
}

void TPropAksEdit::ToSize()
{
    l1 = 0;
    l2 = 0;
}

// Collects every refusal, so a missing value and a missing colour are both reported. A value of
// spaces counts as missing. The own lines are rewritten only when all values are filled, for
// example "A=5" from name A and value 5; a set without parameters passes and clears them.
QStringList TPropAksEdit::CheckOk()
{
    QStringList refusals;
    bool all = true;
    for (const TAksParamRow &row : params)
        all = all && !row.value.trimmed().isEmpty();
    if (all) {
        own_params.clear();
        for (const TAksParamRow &row : params)
            own_params << row.name + u'=' + row.value;
    } else {
        refusals << msg(MsgId::NotAllParamsFilled);
    }
    if (id_color == 0)
        refusals << msg(MsgId::ChooseColor);
    return refusals;
}

void TPropAksEdit::Apply()
{
    // The object is looked up again by id instead of keeping a pointer from Open, and nothing
    // happens if it is no longer there.
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(m_id) : nullptr;
    if (!o || o->vid != TCadObject::VidAks)
        return;
    auto *a = static_cast<TQXAks *>(o);
    a->params = own_params;
    // The set has to be assigned before the height is taken from its material below.
    a->aks_nabor = GetAksNaborZag(id_nabor);
    a->is_front = stor_index == 1;
    a->l1 = l1;
    a->l2 = l2;
    a->w_mat_x = a->w_mat = a->w2 = width;
    a->w1 = 0;
    a->h2 = a->h_mat = a->aks_nabor.mat.l;
    a->color = GetSprColorById(id_color);
    // The set, sizes and colour fill the accessory's node and grid rows:
    // both are rebuilt, or they would show (and edit) what it had.
    PropApplied(m_ctl, TEditChange::Objects);
}

// ---- The window -----------------------------------------------------------------

TFrmEPropAks::TFrmEPropAks(TPropAksEdit &edit, QWidget *parent) : TMyForm(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("FrmEPropAks"));
    setWindowTitle(QStringLiteral("Аксессуар"));
    resize(480, 520);

    cmbNabor = new QComboBox;
    cmbNabor->setObjectName(QStringLiteral("cmbNabor"));
    // Values are held to one decimal, so Read returns a rounded number even when the user changed
    // nothing.
    const auto spin = [](const char *name, double low) {
        auto *s = new QDoubleSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setDecimals(1);
        s->setRange(low, 100000);
        return s;
    };
    EW_Mat_X = spin("EW_Mat_X", 0);
    // The two size increases may be negative, which shortens the accessory; the width may not.
    EL1 = spin("EL1", -100000);
    EL2 = spin("EL2", -100000);
    ECNT = new QSpinBox;
    ECNT->setObjectName(QStringLiteral("ECNT"));
    ECNT->setValue(1);
    // The count is shown as a fixed 1, and neither Load nor Read touches it.
    ECNT->setEnabled(false);
    ChkStor = new QComboBox;
    ChkStor->setObjectName(QStringLiteral("ChkStor"));
    ChkStor->addItems({msg(MsgId::InspOutside), msg(MsgId::InspInside)});
    LAlpGor = new QLabel;
    LAlpGor->setObjectName(QStringLiteral("LAlpGor"));
    CmbColor = new QComboBox;
    CmbColor->setObjectName(QStringLiteral("CmbColor"));
    BtnVRazmer = new QPushButton(QStringLiteral("В размер"));
    BtnVRazmer->setObjectName(QStringLiteral("BtnVRazmer"));
    GrdParams = new ParamGrid;
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GrdParams->setColumnWidth(0, 203);
    GrdParams->setColumnWidth(1, 225);
    // Without a transaction there is nowhere to query value lists from, so each parameter gets an
    // empty list.
    if (edit.transaction())
        GrdParams->setValueSource(databaseValueSource(*edit.transaction()));
    else
        GrdParams->setValueSource([](const QString &) { return QStringList(); });
    GrdParams->setLockTest([](const QString &name) { return GetRshParamNameByName(name).is_hide == u"T"; },
                           ParamGrid::LockedList::Shown);
    connect(GrdParams, &ParamGrid::valueListFailed, this, [](const QString &m) { ShowError(m); });

    auto *grid = new QGridLayout;
    int row = 0;
    const auto labelled = [&](const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(w, row++, 1, 1, 2);
    };
    labelled(QStringLiteral("Набор"), cmbNabor);
    grid->addWidget(new QLabel(QStringLiteral("Ширина")), row, 0);
    grid->addWidget(EW_Mat_X, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Увеличение размера 1")), row, 0);
    grid->addWidget(EL1, row, 1);
    // The button spans two rows to stand beside both size increases, so the row counter still
    // moves on by one.
    grid->addWidget(BtnVRazmer, row++, 2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Увеличение размера 2")), row, 0);
    grid->addWidget(EL2, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество")), row, 0);
    grid->addWidget(ECNT, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Сторона")), row, 0);
    grid->addWidget(ChkStor, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Угол наклона")), row, 0);
    grid->addWidget(LAlpGor, row++, 1);
    labelled(QStringLiteral("Цвет"), CmbColor);

    auto *buttons = OkCancelButtons(*this, QStringLiteral("BtnOk"), QStringLiteral("BtnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(GrdParams, 1);
    layout->addWidget(buttons);

    connect(cmbNabor, &QComboBox::currentIndexChanged, this, &TFrmEPropAks::AGetParamsExecute);
    // The colour is stored as soon as it is picked because Read does not collect it.
    connect(CmbColor, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_edit.id_color = i >= 0 ? CmbColor->itemData(i).toInt() : 0; });
    connect(BtnVRazmer, &QPushButton::clicked, this, [this] {
        // Read comes first, or Load would put the old values back over edits made in the other
        // controls.
        Read();
        m_edit.ToSize();
        Load();
    });
    // The controls are filled here, so the edit object should already be opened when the window is
    // created.
    Load();
}

void TFrmEPropAks::Load()
{
    // Refilling these boxes moves their current index. Unblocked, the set box would run
    // AGetParamsExecute again, and the colour box would overwrite id_color while its list is being
    // rebuilt.
    const QSignalBlocker a(cmbNabor), b(CmbColor);
    LoadCombo(*cmbNabor, m_edit.nabors, CmbIndexOf(m_edit.nabors, m_edit.id_nabor));
    LoadCombo(*CmbColor, m_edit.colors, CmbIndexOf(m_edit.colors, m_edit.id_color));
    EW_Mat_X->setValue(m_edit.width);
    EL1->setValue(m_edit.l1);
    EL2->setValue(m_edit.l2);
    ChkStor->setCurrentIndex(m_edit.stor_index);
    LAlpGor->setText(m_edit.angle);
    QList<ParamRow> rows;
    for (const TAksParamRow &r : m_edit.params)
        rows << ParamRow{r.name, r.value};
    GrdParams->setParams(rows);
    GrdParams->setEnabled(m_edit.grid_enabled);
}

void TFrmEPropAks::Read()
{
    m_edit.width = EW_Mat_X->value();
    m_edit.l1 = EL1->value();
    m_edit.l2 = EL2->value();
    m_edit.stor_index = ChkStor->currentIndex();
    // Rows are matched by position, which holds because Load wrote them in the order of params.
    // The double bound covers a grid and a list of different lengths.
    for (int i = 0; i < GrdParams->paramCount() && i < m_edit.params.size(); ++i)
        m_edit.params[i].value = GrdParams->paramValue(i);
}

void TFrmEPropAks::AGetParamsExecute()
{
    // Saves the sizes and side typed so far, as Load rewrites the controls afterwards. The width
    // may still be replaced by the new set's own.
    Read();
    const int i = cmbNabor->currentIndex();
    m_edit.ChooseNabor(i >= 0 ? cmbNabor->itemData(i).toInt() : 0);
    Load();
}

void TFrmEPropAks::FormShow()
{
    TMyForm::FormShow();
}

void TFrmEPropAks::done(int result)
{
    // Result 1 comes from the OK button. Cancel gives 2, so it closes without reading or checking
    // the controls.
    if (result == 1) {
        Read();
        const QStringList refusals = m_edit.CheckOk();
        for (const QString &m : refusals)
            ShowMessage(m);
        if (!refusals.isEmpty())
            return;
    }
    TMyForm::done(result);
}
