/*
 * Edits the layer list of a filling, or one list for all selected fillings. TPropZapolnEdit copies
 * the layers into plain rows; the window's actions change those rows only, and Apply writes them
 * back into the fillings. For one layer, TElemZapolnEdit narrows the materials by kind and the
 * colours by material, and its ids go to AddLayer or ModifyLayer. The windows call the edit object
 * and then reload their widgets from it. An Open method has to come before the window is built, as
 * the constructor reads its results; closing with OK only checks, so Apply is a separate step.
 */
#include "editor/dialogs/FrmEPropZapoln.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/SpecGrid.h"
#include "editor/dialogs/DialogParts.h"
#include "editor/dialogs/PropDialogs.h"
#include "model/IzdHeader.h"
#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An index outside the list, such as -1 for "nothing chosen", gives 0, which the callers treat as
// "no id".
int ValueAt(const TCmbItemList &items, int index)
{
    return index >= 0 && index < items.Count() ? items.items[index].value : 0;
}

// A row as the memory table posts it: the thickness is the material's.
TZapolnRow MakeRow(int id_str, int vid, const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    TZapolnRow row;
    row.id_str = id_str;
    row.vid = vid;
    row.id_mat = mat.id_mat;
    row.mat_name = mat.name;
    row.mat_art = mat.art;
    row.id_color = color.id_color;
    row.color_name = color.name;
    // Looked up by id instead of read from `mat`, so a copy of the material kept in a layer does
    // not decide the thickness.
    row.w = GetSprMatById(mat.id_mat).l;
    return row;
}

// Resolves both ids and hands over to the overload above, so rows from the layer dialog and rows
// from existing layers are built the same way.
TZapolnRow MakeRow(int id_str, int vid, int id_mat, int id_color)
{
    return MakeRow(id_str, vid, GetSprMatById(id_mat), GetSprColorById(id_color));
}

} // namespace

// ---- The layer dialog -----------------------------------------------------------

void TElemZapolnEdit::Open(int vid, int id_mat, int id_color)
{
    vids.Clear();
    FillCmbZapolnElemVids(vids);
    vid_index = CmbIndexOf(vids, vid);
    mats.Clear();
    mats.Add({QString(), id_mat});
    mat_index = id_mat ? 0 : -1;
    colors.Clear();
    colors.Add({QString(), id_color});
    color_index = id_color ? 0 : -1;
    ChangeVid(vid_index);
}

// Keeps the chosen material when the new kind offers it too, otherwise takes the first of the
// list, or -1 when the list is empty. The colours follow through ChangeMat.
void TElemZapolnEdit::ChangeVid(int index)
{
    vid_index = index;
    // Has to be read before the list is cleared, or the previous choice would be lost.
    const int current = ValueAt(mats, mat_index);
    mats.Clear();
    FillCmbZapolnElemMats(mats, ValueAt(vids, index));
    mat_index = current ? CmbIndexOf(mats, current) : -1;
    if (mat_index < 0)
        mat_index = mats.Count() > 0 ? 0 : -1;
    ChangeMat(mat_index);
}

// Works like ChangeVid one step further down: the colour stays if the new material has it,
// otherwise the first one is taken.
void TElemZapolnEdit::ChangeMat(int index)
{
    mat_index = index;
    const int current = ValueAt(colors, color_index);
    colors.Clear();
    // Set before the early return, so that without a material the colour list is empty and nothing
    // is chosen in it.
    color_index = -1;
    if (index < 0)
        return;
    FillCmbZapolnElemColors(colors, GetSprMatById(ValueAt(mats, index)));
    color_index = current ? CmbIndexOf(colors, current) : -1;
    if (color_index < 0)
        color_index = colors.Count() > 0 ? 0 : -1;
}

// The material is checked first because the colours depend on it: with no material there is no
// colour either, and the message should name the cause.
QString TElemZapolnEdit::CheckOk() const
{
    if (mat_index < 0)
        return msg(MsgId::ChooseMaterial);
    if (color_index < 0)
        return msg(MsgId::ChooseColor);
    return {};
}

int TElemZapolnEdit::Vid() const
{
    return ValueAt(vids, vid_index);
}

int TElemZapolnEdit::MatId() const
{
    return ValueAt(mats, mat_index);
}

int TElemZapolnEdit::ColorId() const
{
    return ValueAt(colors, color_index);
}

// ---- The filling dialog's decisions ------------------------------------------------

bool TPropZapolnEdit::OpenSingle(int id)
{
    // A missing product, an unknown id or an object of another kind is refused before any field
    // has been changed.
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    if (!o || o->vid != TCadObject::VidZapoln)
        return false;
    group = false;
    m_ids = {id};
    const auto *z = static_cast<const TQXZapoln *>(o);
    gab = FormatHeaderNumber(z->w) + QStringLiteral(" x ") + FormatHeaderNumber(z->h);
    // The window labels the area in square metres, so square millimetres are divided by a million:
    // 1500000 becomes 1.5.
    area = FormatNoGroup3(z->area / 1000000);
    types.Clear();
    // Offers only the typical fillings whose thickness the product's profile system accepts.
    for (const TQXSpr_Zapoln_Zag &zag : SprCache::current().books().zapolnZags)
        if (SysAcceptsZapolnWidth(m_ctl.FIzd->sys, zag.thickness))
            types.Add({zag.name, zag.id_zapoln});
    // No typical filling is preselected: the rows come from the filling itself and are not
    // compared with the types.
    type_index = -1;
    rows.clear();
    for (qsizetype i = 0; i < z->layers.size(); ++i) {
        const TQXSpr_Zapoln_Cnt &layer = z->layers[i];
        // The row takes its position as id_str, not the number stored in the layer.
        rows << MakeRow(int(i), layer.vid, layer.mat, layer.color);
    }
    current = rows.isEmpty() ? -1 : 0;
    return true;
}

// Collects the selected fillings and lets OpenSingle load the first of them; its layers are the
// starting list for all.
bool TPropZapolnEdit::OpenGroup()
{
    if (!m_ctl.FIzd)
        return false;
    QList<int> ids;
    for (int sid : m_ctl.Selection())
        if (TCadObject *s = m_ctl.FIzd->FindObjectById(sid); s && s->vid == TCadObject::VidZapoln && s->selected)
            ids << sid;
    if (ids.isEmpty() || !OpenSingle(ids.first()))
        return false;
    // These three assignments must follow OpenSingle, which sets `group` to false, fills the size
    // and reduces m_ids to one id.
    group = true;
    gab.clear();
    m_ids = ids;
    return true;
}

// The ids are resolved anew on each call, and objects that are gone are left out. CheckOk and
// Apply cast the results to TQXZapoln, so m_ids may hold ids of fillings only; both Open methods
// see to that.
QList<TCadObject *> TPropZapolnEdit::SpecObjects() const
{
    QList<TCadObject *> out;
    if (m_ctl.FIzd)
        for (int id : m_ids)
            if (TCadObject *o = m_ctl.FIzd->FindObjectById(id))
                out << o;
    return out;
}

// Rows of 4, 16 and 4 give 24; an empty list gives 0.
double TPropZapolnEdit::Thickness() const
{
    double sum = 0;
    for (const TZapolnRow &row : rows)
        sum += row.w;
    return sum;
}

// An index outside the list is remembered but leaves the rows alone, so clearing the choice does
// not clear the layers.
void TPropZapolnEdit::ChooseType(int index)
{
    type_index = index;
    if (index < 0 || index >= types.Count())
        return;
    const TQXSpr_Zapoln_Zag zag = GetSprZapolnZagById(types.items[index].value);
    rows.clear();
    // The id_str of the typical layer is kept here, but it does not reach the filling: Apply
    // numbers the layers by position.
    for (const TQXSpr_Zapoln_Cnt &layer : zag.layers)
        rows << MakeRow(layer.id_str, layer.vid, layer.mat, layer.color);
    current = rows.isEmpty() ? -1 : 0;
}

void TPropZapolnEdit::AddLayer(int vid, int id_mat, int id_color)
{
    // The 0 is only a placeholder, because Apply numbers the layers by position.
    rows << MakeRow(0, vid, id_mat, id_color);
    current = int(rows.size()) - 1;
}

void TPropZapolnEdit::ModifyLayer(int vid, int id_mat, int id_color)
{
    if (current < 0 || current >= rows.size())
        return;
    // The whole row is built again so that names and thickness match the new ids; only its place
    // and id_str stay.
    rows[current] = MakeRow(rows[current].id_str, vid, id_mat, id_color);
}

void TPropZapolnEdit::DeleteLayer()
{
    if (current < 0 || current >= rows.size())
        return;
    rows.removeAt(current);
    // The focus stays at the same position, now held by the next row, or steps back when the last
    // row went. With three rows and current 2 it becomes 1; deleting the only row gives -1.
    current = std::min<int>(current, int(rows.size()) - 1);
    // The list no longer equals a typical filling.
    type_index = -1;
}

// The test covers both the first row (0) and no row (-1). `current` moves with the row, so
// repeated calls carry the same layer further.
void TPropZapolnEdit::MoveUp()
{
    if (current <= 0 || current >= rows.size())
        return;
    rows.swapItemsAt(current, current - 1);
    --current;
}

// Mirror of MoveUp: the last row has no neighbour below and stays where it is.
void TPropZapolnEdit::MoveDown()
{
    if (current < 0 || current + 1 >= rows.size())
        return;
    rows.swapItemsAt(current, current + 1);
    ++current;
}

QString TPropZapolnEdit::CheckOk() const
{
    double frame = 0;
    // The thickest row of kind 2 counts. Rows of 12 and 16 give 16, which a filling with a minimum
    // of 18 refuses; without such a row the value stays 0.
    for (const TZapolnRow &row : rows)
        if (row.vid == 2)
            frame = std::max(frame, row.w);
    // Every edited filling with glazing bars gets these layers, so each of
    // them needs its spacer frame thick enough.
    for (const TCadObject *o : SpecObjects()) {
        const auto *z = static_cast<const TQXZapoln *>(o);
        if (z->has_rskl && frame < z->rskl_sys.rskl_min_w)
            return msgFormat(MsgId::FillingFrameThicknessMin, z->rskl_sys.rskl_min_w);
    }
    return {};
}

void TPropZapolnEdit::Apply()
{
    // One list is built from the rows and then assigned to all edited fillings. Material and
    // colour are fetched by id, as the rows hold only ids and texts.
    QList<TQXSpr_Zapoln_Cnt> layers;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TQXSpr_Zapoln_Cnt layer;
        // The order on screen becomes the layer number, replacing whatever id_str the row had.
        layer.id_str = int(i);
        layer.vid = rows[i].vid;
        layer.mat = GetSprMatById(rows[i].id_mat);
        layer.color = GetSprColorById(rows[i].id_color);
        layers << layer;
    }
    for (TCadObject *o : SpecObjects())
        static_cast<TQXZapoln *>(o)->layers = layers;
    // The layers name the filling's node and fill its rows in the grid:
    // both are rebuilt, or they would show (and edit) the layers it had.
    PropApplied(m_ctl, TEditChange::Objects);
}

// ---- The layer window -----------------------------------------------------------

TFrmEElemZapoln::TFrmEElemZapoln(TElemZapolnEdit &edit, QWidget *parent) : TMyForm(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("FrmEElemZapoln"));
    setWindowTitle(QStringLiteral("Элемент заполнения"));
    resize(380, 170);
    cmbVid = new QComboBox;
    cmbVid->setObjectName(QStringLiteral("cmbVid"));
    cmbMat = new QComboBox;
    cmbMat->setObjectName(QStringLiteral("cmbMat"));
    cmbColor = new QComboBox;
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вид"), cmbVid);
    form->addRow(QStringLiteral("Материал"), cmbMat);
    form->addRow(QStringLiteral("Цвет"), cmbColor);
    auto *buttons = OkCancelButtons(*this, QStringLiteral("BtnOk"), QStringLiteral("BtnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // m_guard is false until FormShow, so here a false value means "ignore changes".
    connect(cmbVid, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_guard)
            return;
        m_edit.ChangeVid(i);
        // A new kind has refilled the materials and colours in the edit, so all three combos are
        // loaded again.
        Load();
    });
    connect(cmbMat, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_guard)
            return;
        m_edit.ChangeMat(i);
        Load();
    });
    // Nothing depends on the colour, so the index is stored directly, with no reload.
    connect(cmbColor, &QComboBox::currentIndexChanged, this, [this](int i) { m_edit.color_index = i; });
    Load();
}

void TFrmEElemZapoln::Load()
{
    // Filling a combo changes its index. Without the blockers that signal would run ChangeVid or
    // ChangeMat again in the middle of loading.
    const QSignalBlocker a(cmbVid), b(cmbMat), c(cmbColor);
    LoadCombo(*cmbVid, m_edit.vids, m_edit.vid_index);
    LoadCombo(*cmbMat, m_edit.mats, m_edit.mat_index);
    LoadCombo(*cmbColor, m_edit.colors, m_edit.color_index);
}

void TFrmEElemZapoln::FormShow()
{
    TMyForm::FormShow();
    m_guard = true;
    Load();
}

void TFrmEElemZapoln::done(int result)
{
    // The check applies to OK only. On a refusal the base method is not called, so the dialog
    // stays open with the choices made.
    if (result == 1) {
        const QString refusal = m_edit.CheckOk();
        if (!refusal.isEmpty()) {
            ShowMessage(refusal);
            return;
        }
    }
    TMyForm::done(result);
}

// ---- The filling window ---------------------------------------------------------

TFrmEPropZapoln::TFrmEPropZapoln(TPropZapolnEdit &edit, QWidget *parent)
    : TMyForm(parent), run([](QDialog &d) { return d.exec(); }), m_edit(edit)
{
    setObjectName(QStringLiteral("FrmEPropZapoln"));
    setWindowTitle(QStringLiteral("Заполнение"));
    resize(640, 460);

    LSqrt = new QLabel(edit.area);
    LSqrt->setObjectName(QStringLiteral("LSqrt"));
    Label4 = new QLabel(QStringLiteral("Габариты, мм:"));
    Label4->setObjectName(QStringLiteral("Label4"));
    LGab = new QLabel(edit.gab);
    LGab->setObjectName(QStringLiteral("LGab"));
    CmbZapoln = new QComboBox;
    CmbZapoln->setObjectName(QStringLiteral("CmbZapoln"));
    // Filled before the signal is connected below, so that loading the list does not count as
    // choosing a type.
    LoadCombo(*CmbZapoln, edit.types, edit.type_index);

    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this](const char *name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        ToolBar1->addAction(a);
        return a;
    };
    AddPL = action("AddPL", QStringLiteral("Добавить пленку"));
    ADel = action("ADel", QStringLiteral("Удалить"));
    AMod = action("AMod", QStringLiteral("Изменить"));
    AMoveUp = action("AMoveUp", QStringLiteral("Вверх"));
    AMoveDown = action("AMoveDown", QStringLiteral("Вниз"));

    cxGrid1 = new QTableView;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    dxMemData1 = new QStandardItemModel(0, 5, cxGrid1);
    dxMemData1->setHorizontalHeaderLabels({"Артикул", "Наименование", "Цвет", "Вид", "Толщина"});
    cxGrid1->setModel(dxMemData1);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setColumnWidth(1, 200);
    LSum = new QLabel;
    LSum->setObjectName(QStringLiteral("LSum"));
    LSum->setAlignment(Qt::AlignRight);

    auto *main = new QWidget;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Площадь заполнения, м2:"), LSqrt);
    form->addRow(Label4, LGab);
    form->addRow(QStringLiteral("Выбрать из типовых"), CmbZapoln);
    auto *v = new QVBoxLayout(main);
    v->addLayout(form);
    v->addWidget(ToolBar1);
    v->addWidget(cxGrid1, 1);
    v->addWidget(LSum);
    // A group has no common size, so the size row is hidden with its caption.
    Label4->setVisible(!edit.group);
    LGab->setVisible(!edit.group);

    grd2 = SpecGridPage(grd2Model);
    // Filled once, from the fillings as they are when the window is built; later changes to the
    // rows do not show on this page.
    for (const TCadObject *o : edit.SpecObjects())
        ShowCadSpecInGrid(*o, *grd2Model);

    PageControl = PropertyPages(main, grd2);

    auto *buttons = OkCancelButtons(*this, QStringLiteral("BtnOk"), QStringLiteral("BtnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(buttons);

    connect(AddPL, &QAction::triggered, this, &TFrmEPropZapoln::AddPLExecute);
    connect(ADel, &QAction::triggered, this, &TFrmEPropZapoln::ADelExecute);
    connect(AMod, &QAction::triggered, this, &TFrmEPropZapoln::AModExecute);
    connect(AMoveUp, &QAction::triggered, this, &TFrmEPropZapoln::AMoveUpExecute);
    connect(AMoveDown, &QAction::triggered, this, &TFrmEPropZapoln::AMoveDownExecute);
    connect(CmbZapoln, &QComboBox::currentIndexChanged, this, &TFrmEPropZapoln::CmbZapolnPropertiesChange);
    // LoadRows empties the table, which makes the current index invalid. Ignoring that keeps
    // `current`, so LoadRows can restore the focus from it.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid())
                    m_edit.current = index.row();
            });
    LoadRows();
}

void TFrmEPropZapoln::LoadRows()
{
    TCmbItemList vids;
    FillCmbZapolnElemVids(vids);
    dxMemData1->removeRows(0, dxMemData1->rowCount());
    for (const TZapolnRow &row : m_edit.rows) {
        QList<QStandardItem *> cells;
        // The row holds only the number of the kind; its description is looked up, and an unknown
        // kind leaves the cell empty.
        const int v = CmbIndexOf(vids, row.vid);
        for (const QVariant &value : {QVariant(row.mat_art), QVariant(row.mat_name), QVariant(row.color_name),
                                      QVariant(v >= 0 ? vids.items[v].description : QString()), QVariant(row.w)})
            cells << new QStandardItem(value.toString());
        dxMemData1->appendRow(cells);
    }
    LSum->setText(FormatHeaderNumber(m_edit.Thickness()));
    if (m_edit.current >= 0 && m_edit.current < dxMemData1->rowCount())
        cxGrid1->setCurrentIndex(dxMemData1->index(m_edit.current, 0));
    // Setting the combo unblocked would call ChooseType and replace the edited rows by those of
    // the typical filling.
    const QSignalBlocker keep(CmbZapoln);
    CmbZapoln->setCurrentIndex(m_edit.type_index);
}

void TFrmEPropZapoln::CmbZapolnPropertiesChange(int index)
{
    // -1 means that no type is chosen, and the rows stay as they are.
    if (index < 0)
        return;
    // While the rows are being replaced, the guard makes ADelExecute do nothing.
    m_guard = true;
    m_edit.ChooseType(index);
    LoadRows();
    m_guard = false;
}

void TFrmEPropZapoln::AddPLExecute()
{
    TElemZapolnEdit layer;
    // A new layer starts with kind 3 preselected and no preset ids, so the first material and its
    // first colour are offered.
    layer.Open(3, 0, 0);
    TFrmEElemZapoln dialog(layer, this);
    if (run(dialog) != 1)
        return;
    m_edit.AddLayer(layer.Vid(), layer.MatId(), layer.ColorId());
    LoadRows();
}

void TFrmEPropZapoln::AModExecute()
{
    if (m_edit.rows.isEmpty() || m_edit.current < 0)
        return;
    // The reference is used only to open the layer dialog; ModifyLayer replaces this very row
    // afterwards.
    const TZapolnRow &row = m_edit.rows[m_edit.current];
    TElemZapolnEdit layer;
    layer.Open(row.vid, row.id_mat, row.id_color);
    TFrmEElemZapoln dialog(layer, this);
    if (run(dialog) != 1)
        return;
    m_edit.ModifyLayer(layer.Vid(), layer.MatId(), layer.ColorId());
    LoadRows();
}

void TFrmEPropZapoln::ADelExecute()
{
    if (m_edit.rows.isEmpty() || m_guard)
        return;
    m_edit.DeleteLayer();
    LoadRows();
}

void TFrmEPropZapoln::AMoveUpExecute()
{
    m_edit.MoveUp();
    // The reload shows the new order and moves the highlight to `current`.
    LoadRows();
}

void TFrmEPropZapoln::AMoveDownExecute()
{
    m_edit.MoveDown();
    LoadRows();
}

void TFrmEPropZapoln::FormShow()
{
    TMyForm::FormShow();
    PageControl->setCurrentIndex(0);
    // Deleting is possible from here on, as the guard starts out true.
    m_guard = false;
}

void TFrmEPropZapoln::done(int result)
{
    // Only OK is checked, and a refusal leaves the window open so the layers can be corrected. The
    // fillings are not touched here.
    if (result == 1) {
        const QString refusal = m_edit.CheckOk();
        if (!refusal.isEmpty()) {
            ShowMessage(refusal);
            return;
        }
    }
    TMyForm::done(result);
}
