/*
 * Chooses the fittings variant of a sash and the values of its parameters. FindFurnSash picks the
 * sash from the selection, FurnRows lists the variants that fit it, and FurnParams builds the
 * parameter rows for the variant in the current row. The dialog ties these together: each change
 * of row goes through SetCurrentRow to ALoadParams, and OK is held back by CloseQueryOk until the
 * values are filled. The dialog code leaves the sash unchanged; ApplyFurn and ClearFurn are the
 * functions that write a choice into it or remove it.
 */
#include "editor/dialogs/FrmGetRshUser.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "engine/SpecFurn.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A stored parameter is a "name=value" line split at the first '=', so "A=b=c" gives the name "A"
// and the value "b=c". A line without '=' is all name with an empty value.
QString ParamName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString ParamValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool IsLocked(const QString &name)
{
    // A name that the lookup does not find counts as unlocked.
    TQXRsh_Param_Name param;
    return GetRshParamNameByName(name, param) && param.is_hide == QLatin1String("T");
}

QStringList CachedValues(const QString &name)
{
    QStringList values;
    TQXRsh_Param_Name param;
    if (GetRshParamNameByName(name, param))
        for (const TQXRsh_Param_Value &value : param.values)
            values.append(value.fvalue);
    return values;
}

QPixmap FurnVarPicture(const TQXRsh_Spr_Tip_Furn_Var &var)
{
    // 201 pixels, because the polygon's coordinates run from 0 to 200 inclusive.
    QPixmap picture(201, 201);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLines(FurnVarPictureLines(var));
    return picture;
}

} // namespace

TQXKontur *FindFurnSash(const TQXIzd &izd)
{
    // The loop does not stop at a match, so the last selected contour in the list wins. A contour
    // counts as selected through itself or through one of its fillings; one without fillings is
    // skipped.
    TQXKontur *found = nullptr;
    for (const auto &k : izd.konturs) {
        if (k->zapolns.empty())
            continue;
        const bool selected = k->selected || std::any_of(k->zapolns.cbegin(), k->zapolns.cend(),
                                                         [](const auto &z) { return z->selected; });
        if (selected)
            found = k.get();
    }
    // The parent is tested on the final match alone: a selected contour with no parent gives null
    // even when an earlier match had one.
    return found && found->parent_kontur ? found : nullptr;
}

QList<TFurnRow> FurnRows(const TQXSpr_Sys &sys, const TQXKontur &sash)
{
    QList<TFurnRow> rows;
    // The variant's side count must equal the number of elements in the sash's chain before the
    // finer fit test runs.
    for (const TQXRsh_Spr_Tip_Furn_Var &var : sys.furns)
        if (var.CNT_STOR == int(sash.elem_chain.size()) && FurnVarFits(var, sash))
            rows.append({sys.id_sys, var.id_tip_furn, var.id_var, var.id_tip, var.tip_name, var.name});
    return rows;
}

// Draws a regular polygon of n sides around the centre (100, 100). For n = 4 the step is 90
// degrees, and side 1 runs from 45 to 135 degrees, that is from (171, 171) to (29, 171); y grows
// downwards, so this is the bottom side. One side or none gives no lines.
QList<QLineF> FurnVarPictureLines(const TQXRsh_Spr_Tip_Furn_Var &var)
{
    QList<QLineF> lines;
    const int n = var.CNT_STOR;
    if (n <= 1)
        return lines;
    const double step = 360.0 / n;
    const auto vertex = [](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QPointF(std::nearbyint(100 + 100 * std::cos(a)), std::nearbyint(100 + 100 * std::sin(a)));
    };
    for (int j = 1; j <= n; ++j) {
        const QPointF p1 = vertex((j - 0.5) * step);
        const QPointF p2 = vertex((j + 0.5) * step);
        lines.append({p1, p2});
        // The variant may hold fewer elements than sides; the bounds test leaves the remaining
        // sides plain.
        if (j - 1 < var.elems.size() && var.elems[j - 1].is_rotate) {
            // The side's midpoint mirrored through the centre: for the bottom side above, (100,
            // 171) becomes (100, 29), and the two lines form a triangle that meets at the top.
            const QPointF opposite(200 - (p1.x() + p2.x()) / 2, 200 - (p1.y() + p2.y()) / 2);
            lines.append({p1, opposite});
            lines.append({opposite, p2});
        }
    }
    return lines;
}

QList<ParamRow> FurnParams(const TQXSpr_Sys &sys, const TQXRsh_Spr_Tip_Furn_Var &var, const TQXKontur &sash)
{
    // Parameter ids in order of first use, without duplicates; 0 stands for no parameter.
    QList<int> ids;
    const auto collect = [&ids](int id) {
        if (id != 0 && !ids.contains(id))
            ids.append(id);
    };
    for (const TQXSpr_Rsh_Str_Furns &line : var.lines)
        for (const TQXSpr_Rsh_Str_Furns_Params &p : line.params)
            collect(p.id_param_name);
    for (const TQXSpr_Rsh_Str_Furns &line : var.lines)
        for (const TQXSpr_Rsh_Str_Furns_Kompl &kompl : line.kompls)
            for (const TQXKompl_Cnt &cnt : kompl.kompl.lines)
                for (const TQXKompl_Param &p : cnt.params)
                    collect(p.id_param_name);
    collect(var.ID_PARAM_NAME_SIDE);

    struct Collected
    {
        int id;
        ParamRow row;
    };
    QList<Collected> params;
    for (int id : ids) {
        TQXRsh_Param_Name name;
        if (!GetRshParamName(id, name))
            continue;
        // Values are layered: first the system's default, then the variant's side, and last the
        // sash's own stored values. A parameter that none of them fills stays empty, and
        // CloseQueryOk then refuses OK on it.
        QString value;
        for (const TQXSpr_Sys_Params &p : sys.params)
            if (p.param_name.id_param_name == id) {
                value = p.param_value.fvalue;
                break;
            }
        // The side that the variant names takes its value from the variant
        // (what the product script's sash takes): a variant picked for a
        // left or a right sash keeps that side, whatever the system's default.
        if (id == var.ID_PARAM_NAME_SIDE && !var.side_left_value.isEmpty())
            value = var.side_left_value;
        params.append({id, {name.name, value}});
    }

    // The stored values belong to the variant the sash already has; another variant starts from
    // the defaults.
    if (var.id_tip_furn == sash.stv_id_furn && var.id_var == sash.stv_id_furn_var) {
        for (const QString &line : sash.stv_params) {
            TQXRsh_Param_Name name;
            TQXRsh_Param_Value value;
            // A stored line is ignored when its name or value is no longer found in the lookups,
            // or when the parameter is locked, so a locked parameter keeps the value set above.
            if (!GetRshParamNameByName(ParamName(line), name) || !GetRshParamValueByText(name, ParamValue(line), value) ||
                name.is_hide == QLatin1String("T"))
                continue;
            for (Collected &c : params)
                if (c.id == name.id_param_name)
                    c.row.value = value.fvalue;
        }
    }

    // Sorted by name in the user's locale; equal names keep their order of collection.
    std::stable_sort(params.begin(), params.end(), [](const Collected &a, const Collected &b) {
        return QString::localeAwareCompare(a.row.name, b.row.name) < 0;
    });
    QList<ParamRow> rows;
    for (const Collected &c : params)
        rows.append(c.row);
    return rows;
}

// Measures the box around the sash's corner joints and takes the first element's naplav off both
// sides. Corners 800 apart with a naplav of 8 give 800 - 16 = 784. Without corner joints both
// sizes are 0.
void SashRebateSize(const TQXKontur &sash, int &width, int &height)
{
    double min_x = std::numeric_limits<double>::max();
    double min_y = min_x;
    // lowest() is needed here, since min() of a double is the smallest positive number and would
    // spoil the maximum for all-negative coordinates.
    double max_x = std::numeric_limits<double>::lowest();
    double max_y = max_x;
    bool any = false;
    for (const auto &s : sash.soeds) {
        if (s->tip_soed != TQXSoed::TipCorner)
            continue;
        any = true;
        min_x = std::min(min_x, double(s->x));
        max_x = std::max(max_x, double(s->x));
        min_y = std::min(min_y, double(s->y));
        max_y = std::max(max_y, double(s->y));
    }
    if (!any) {
        width = height = 0;
        return;
    }
    const double offset = sash.elems.empty() ? 0 : sash.elems.front()->mat->naplav;
    width = int(std::nearbyint(max_x - min_x - 2 * offset));
    height = int(std::nearbyint(max_y - min_y - 2 * offset));
}

void ApplyFurn(TQXKontur &sash, const TFurnRow &row, const QStringList &params, int n_pl)
{
    sash.is_stv = true;
    sash.stv_tip = row.id_tip;
    sash.stv_id_furn = row.id_tip_furn;
    sash.stv_id_furn_var = row.id_var;
    sash.stv_id_furn_name = row.furn_name;
    sash.stv_id_furn_var_name = row.var_name;
    sash.stv_params = params;
    sash.n_pl = n_pl;
}

// Besides the fields that ApplyFurn fills, this resets the fittings flags and the marks on the
// elements. The plane n_pl keeps its value.
void ClearFurn(TQXKontur &sash)
{
    sash.is_stv = false;
    sash.stv_tip = 0;
    sash.stv_id_furn = 0;
    sash.stv_id_furn_var = 0;
    sash.stv_id_furn_name.clear();
    sash.stv_id_furn_var_name.clear();
    sash.stv_params.clear();
    sash.furn_ok = false;
    sash.sides_marked = false;
    for (const auto &e : sash.elems) {
        e->is_ruch = false;
        e->is_rotate = false;
    }
}

TFrmGetRshUser::TFrmGetRshUser(const TQXSpr_Sys &sys, const TQXKontur &sash, QWidget *parent)
    : TMyForm(parent)
    , m_sys(sys)
    , m_sash(sash)
{
    setWindowTitle(QStringLiteral("Расчет фурнитуры"));
    resize(640, 560);

    cxGrid1DBTableView1 = new QTableWidget(0, 3, this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setHorizontalHeaderLabels(
        {QStringLiteral("Рис."), QStringLiteral("Фурнитура"), QStringLiteral("Комплектация")});
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->verticalHeader()->hide();
    cxGrid1DBTableView1->verticalHeader()->setDefaultSectionSize(52);
    cxGrid1DBTableView1->setIconSize(QSize(48, 48));
    cxGrid1DBTableView1->setColumnWidth(0, 56);
    cxGrid1DBTableView1->horizontalHeader()->setMinimumSectionSize(40);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1DBTableView1->setColumnWidth(1, 200);

    GrdParams = new ParamGrid(this);
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::NameCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 150);
    GrdParams->setColumnWidth(1, 150);
    GrdParams->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height());
    GrdParams->setValueSource(&CachedValues);
    GrdParams->setLockTest(&IsLocked, ParamGrid::LockedList::Shown);
    GrdParams->setEnterMovesDown(true);

    PnlRazmer = new QWidget(this);
    PnlRazmer->setObjectName(QStringLiteral("PnlRazmer"));
    ESSF = new QLineEdit(PnlRazmer);
    ESSF->setObjectName(QStringLiteral("ESSF"));
    EVS = new QLineEdit(PnlRazmer);
    EVS->setObjectName(QStringLiteral("EVS"));
    auto *sizes = new QFormLayout(PnlRazmer);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->addRow(QStringLiteral("Ширина створки по фальцу, мм:"), ESSF);
    sizes->addRow(QStringLiteral("Высота створки по фальцу, мм:"), EVS);
    // The sizes are computed from the sash and shown for information, so the panel takes no input.
    PnlRazmer->setEnabled(false);

    PnlRazdv = new QWidget(this);
    PnlRazdv->setObjectName(QStringLiteral("PnlRazdv"));
    EPl = new QSpinBox(PnlRazdv);
    EPl->setObjectName(QStringLiteral("EPl"));
    EPl->setRange(0, 99);
    auto *plane = new QFormLayout(PnlRazdv);
    plane->setContentsMargins(0, 0, 0, 0);
    plane->addRow(QStringLiteral("Плоскость:"), EPl);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Без фурнитуры"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1DBTableView1, 3);
    layout->addWidget(GrdParams, 2);
    layout->addWidget(PnlRazmer);
    layout->addWidget(PnlRazdv);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // Closes with a result of its own, so done lets it through without the parameter check.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultNoFurn); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    // The sash as it stands: the plane of a sliding sash, its size at the rebate.
    TQXRsh_Spr_Tip_Furn_Var current;
    // The lookup has to succeed before IS_SLIDING is read; a sash without a known variant hides
    // the plane.
    PnlRazdv->setVisible(GetTipFurnVar(sash.stv_id_furn, sash.stv_id_furn_var, current) && current.IS_SLIDING);
    EPl->setValue(sash.n_pl);
    int width = 0;
    int height = 0;
    SashRebateSize(sash, width, height);
    ESSF->setText(QString::number(width));
    EVS->setText(QString::number(height));

    // Table rows are added in the order of m_rows, so a row number serves as an index into both.
    m_rows = FurnRows(m_sys, sash);
    for (const TFurnRow &row : m_rows) {
        const int r = cxGrid1DBTableView1->rowCount();
        cxGrid1DBTableView1->insertRow(r);
        auto *picture = new QTableWidgetItem;
        TQXRsh_Spr_Tip_Furn_Var var;
        if (GetTipFurnVar(row.id_tip_furn, row.id_var, var) && var.CNT_STOR > 1)
            picture->setIcon(QIcon(FurnVarPicture(var)));
        cxGrid1DBTableView1->setItem(r, 0, picture);
        cxGrid1DBTableView1->setItem(r, 1, new QTableWidgetItem(row.furn_name));
        cxGrid1DBTableView1->setItem(r, 2, new QTableWidgetItem(row.var_name));
    }

    // Has to precede SetCurrentRow below, because ALoadParams does nothing until it is set.
    m_shown = true;
    const auto own = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const TFurnRow &row) {
        // An id of 0 means the sash has no fittings yet, so it must not match a row.
        return sash.stv_id_furn != 0 && row.id_tip_furn == sash.stv_id_furn && row.id_var == sash.stv_id_furn_var;
    });
    if (own != m_rows.cend()) {
        SetCurrentRow(int(own - m_rows.cbegin()));
    } else {
        // Without a variant of its own the sash starts on the first row,
        // shown unselected.
        SetCurrentRow(m_rows.isEmpty() ? -1 : 0);
        // Only the highlight goes: m_current stays 0, so the first row's parameters are shown and
        // CurrentRow returns it.
        cxGrid1DBTableView1->clearSelection();
    }
    // Connected last, so filling the table and the initial choice do not load the parameters a
    // second time.
    connect(cxGrid1DBTableView1, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row != m_current)
            SetCurrentRow(row);
    });
}

int TFrmGetRshUser::CurrentRow() const
{
    return m_current;
}

void TFrmGetRshUser::SetCurrentRow(int row)
{
    // A row outside the list becomes -1, which empties the parameter grid.
    m_current = row >= 0 && row < m_rows.size() ? row : -1;
    if (m_current >= 0 && cxGrid1DBTableView1->currentRow() != m_current) {
        // Blocks the table's signals while the row is moved, so that currentCellChanged does not
        // come back into this method.
        const QSignalBlocker quiet(cxGrid1DBTableView1);
        cxGrid1DBTableView1->selectRow(m_current);
    }
    ALoadParams();
}

void TFrmGetRshUser::ALoadParams()
{
    if (!m_shown)
        return;
    TQXRsh_Spr_Tip_Furn_Var var;
    // The test of m_current comes first, since it guards the indexing of m_rows.
    if (m_current < 0 || !GetTipFurnVar(m_rows[m_current].id_tip_furn, m_rows[m_current].id_var, var)) {
        GrdParams->setParams({});
        return;
    }
    GrdParams->setParams(FurnParams(m_sys, var, m_sash));
}

bool TFrmGetRshUser::CloseQueryOk()
{
    // With no fitting variant there is nothing to accept; the user can still leave by the other
    // two buttons.
    if (m_rows.isEmpty()) {
        ShowMessage(msg(MsgId::UserFittingsNoType));
        return false;
    }
    // Reports one missing value at a time, the topmost, so several gaps take several tries at OK.
    if (const int row = GrdParams->firstEmptyRow(); row >= 0) {
        ShowMessage(msg(MsgId::UserFittingsParamsMissing) + QLatin1Char('\n') + GrdParams->paramName(row));
        // The cursor on the value to give.
        GrdParams->setCurrentCell(row, 1);
        GrdParams->setFocus();
        return false;
    }
    return true;
}

void TFrmGetRshUser::done(int result)
{
    // OK, the no-fittings button and cancel all arrive here, but only OK is checked; returning
    // early keeps the dialog open.
    if (result == QDialog::Accepted && !CloseQueryOk())
        return;
    TMyForm::done(result);
}
