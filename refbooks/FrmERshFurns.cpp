#include "refbooks/FrmERshFurns.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "core/forms/ValueLists.h"
#include "orders/AccUsage.h"
#include "refbooks/FrmERshFurnsDialogs.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FurnModels.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kPlace = QStringLiteral("Forms\\GridNstrFurns");

const QString kVarColumns = QStringLiteral("id_tip_furn, id_var, name, cnt_stor, stor_ruch, is_sliding, is_left_right, "
                                           "id_param_name_side, id_param_value_left, id_param_value_right, kol_side");
const QString kVarKey = QStringLiteral("id_tip_furn = :old_id_tip_furn and id_var = :old_id_var");

const QString kSideColumns = QStringLiteral("w_min, w_max, alp_min, alp_max, r_min, r_max, is_rotate");
const QString kSideKey = QStringLiteral("id_furn = :old_id_furn and id_var = :old_id_var and n_stor = :old_n_stor");

const QString kStrColumns = QStringLiteral("id_group, id_upper, group_name, id_elem, l_min, l_max, kol, id_mat, id_color, "
                                           "vid_rsh");
const QString kStrKey = QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx");
// Header rows show their group's name, other rows their length range and
// material; each row the number of its extra materials, kits and conditions.
const QString kStrSelect = QStringLiteral(
    "select s.id_furn, s.id_furn_var, s.idx, s.id_group, s.id_upper, s.group_name, s.id_elem, s.l_min, s.l_max, s.kol, "
    "s.id_mat, s.id_color, s.vid_rsh, "
    "iif(s.id_upper = 0, s.group_name, 'от ' || coalesce(s.l_min, 0) || ' до ' || coalesce(s.l_max, 0)) x_name, "
    "iif(s.id_upper = 0, null, m.art) mat_art, iif(s.id_upper = 0, null, m.name) mat_name, "
    "iif(s.id_upper = 0, null, c.name) color_name, "
    "(select count(*) from rsh_str_furns_elems d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_m, "
    "(select count(*) from rsh_str_furns_kompl d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_k, "
    "(select count(*) from rsh_str_furns_params d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_p "
    "from rsh_str_furns s left join spr_mat m on m.id_mat = s.id_mat left join spr_color c on c.id_color = s.id_color ");

const QString kRowOf = QStringLiteral("id_furn = :id_furn and id_furn_var = :id_furn_var and idx = :idx");
const QString kDetailKey =
    QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx and id = :old_id");

QString blankZero(const QVariant &v)
{
    return v.toInt() == 0 ? QString() : v.toString();
}

// A detail list of the current calculation row, keyed by `key` within it:
// its select (with names joined), its own columns and the key's condition.
void setDetail(TRefBook &book, Dataset &master, const QString &table, const QString &select, const QString &columns,
               const QString &key, const QString &oldKey, const QString &order)
{
    book.KeyField = key.toUpper();
    const QString all = QStringLiteral("id_furn, id_furn_var, idx, ") + key + QStringLiteral(", ") + columns;
    QStringList params, sets;
    for (QString c : all.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    book.List.setSelectSql(select + QStringLiteral(" where d.id_furn = :id_furn and d.id_furn_var = :id_furn_var and "
                                                   "d.idx = :idx order by ") +
                           order);
    book.List.setRefreshSql(select + QStringLiteral(" where d.id_furn = :id_furn and d.id_furn_var = :id_furn_var and "
                                                    "d.idx = :idx and d.") +
                            key + QStringLiteral(" = :") + key);
    book.List.setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, all, params.join(QStringLiteral(", "))));
    book.List.setModifySql(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), oldKey));
    book.List.setDeleteSql(QStringLiteral("delete from %1 where %2").arg(table, oldKey));
    book.LockSql = QStringLiteral("select %1 from %2 where %3 with lock").arg(all, table, oldKey);
    book.List.setMaster(&master);
    book.FeedsCache = true;
    book.RefreshAfterWrite = true;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget *titled(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(title, box));
    layout->addWidget(content, 1);
    return box;
}

} // namespace

TFrmERshFurns::TFrmERshFurns(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Var(new TRefBook(data, this)), Side(new TRefBook(data, this)),
      Str(new TRefBook(data, this)), Elems(new TRefBook(data, this)), Kompl(new TRefBook(data, this)),
      Params(new TRefBook(data, this)), Prim(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Настройки фурнитуры"));
    setupTypes();
    setupVariants();
    setupSides();
    setupRows();
    setupDetails();
    // The materials book in its choose mode, open until the user closes it.
    ChooseMaterials = [this](const std::function<void(int)> &chosen) { ::ChooseMaterials(Data, this, 0, chosen, false); };

    auto *left = new QSplitter(Qt::Vertical, this);
    left->setObjectName(QStringLiteral("SplitterLeft"));
    Body->removeWidget(Pane);
    left->addWidget(titled(QStringLiteral("Виды фурнитуры"), Pane, left));
    left->addWidget(titled(QStringLiteral("Варианты комплектации"), VarPane, left));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(GrdSides, QStringLiteral("Ограничения по сторонам"));
    PageControl1->addTab(rowsPage(), QStringLiteral("Спецификация"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(PageControl1);
    splitter->setSizes({380, 820});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    ARefresh->setVisible(false);
    resize(1200, 720);
}

void TFrmERshFurns::setupTypes()
{
    Book->SetTable(QStringLiteral("RSH_SPR_TIP_FURN"), QStringLiteral("ID_TIP_FURN"), {QStringLiteral("NAME")},
                   QStringLiteral("name"));
    Book->NewKey = MaxKey(*Book, IdTable::RSH_SPR_TIP_FURN, IdColumn::ID_TIP_FURN);
    Book->FeedsCache = true;
    Book->UsageMessage = false;
    Book->IsUnused = [this](const Dataset &row) {
        if (IsTipFurnUnused(Data.IBTransaction1, row.field(QStringLiteral("ID_TIP_FURN")).toInt()))
            return true;
        ShowMessage(msg(MsgId::FittingsInUse));
        return false;
    };
    // A type made later under the same key starts empty.
    Book->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteTipFurnContent(Data.IBTransaction1, row.value(QStringLiteral("ID_TIP_FURN")).toInt());
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AFurnsAdd"}, {Pane->ADel, "AFurnsDel"}, {Pane->AMod, "AFurnsMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 250}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), msg(MsgId::FittingsType), QString(), isNew, this);
    };
}

void TFrmERshFurns::setupVariants()
{
    Var->KeyField = QStringLiteral("ID_VAR");
    const QString select = QStringLiteral("select * from rsh_spr_tip_furn_var ");
    Var->List.setSelectSql(select + QStringLiteral("where id_tip_furn = :id_tip_furn order by id_var"));
    Var->List.setRefreshSql(select + QStringLiteral("where id_tip_furn = :id_tip_furn and id_var = :id_var"));
    QStringList params, sets;
    for (const QString &c : kVarColumns.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    Var->List.setInsertSql(QStringLiteral("insert into rsh_spr_tip_furn_var (%1) values (%2)")
                               .arg(kVarColumns, params.join(QStringLiteral(", "))));
    Var->List.setModifySql(QStringLiteral("update rsh_spr_tip_furn_var set %1 where %2")
                               .arg(sets.join(QStringLiteral(", ")), kVarKey));
    Var->List.setDeleteSql(QStringLiteral("delete from rsh_spr_tip_furn_var where ") + kVarKey);
    Var->LockSql = QStringLiteral("select %1 from rsh_spr_tip_furn_var where %2 with lock").arg(kVarColumns, kVarKey);
    Var->List.setMaster(&Book->List);
    Var->FeedsCache = true;
    Var->RefreshAfterWrite = true;
    Var->NewKey = [this](Dataset &row) {
        const int type = Book->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_TIP_FURN"), type);
        row.setField(QStringLiteral("ID_VAR"), NextMaxId(Data.IBTransaction1, IdTable::RSH_SPR_TIP_FURN_VAR,
                                                         IdColumn::ID_VAR, {{IdColumn::ID_TIP_FURN, type}}));
    };
    Var->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {
            {"CNT_STOR", 4},           {"STOR_RUCH", 0},           {"IS_SLIDING", QStringLiteral("F")},
            {"IS_LEFT_RIGHT", QStringLiteral("T")}, {"ID_PARAM_NAME_SIDE", 0}, {"ID_PARAM_VALUE_LEFT", 0},
            {"ID_PARAM_VALUE_RIGHT", 0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Var->UsageMessage = false;
    Var->IsUnused = [this](const Dataset &row) {
        if (IsFurnVarUnused(Data.IBTransaction1, row.field(QStringLiteral("ID_TIP_FURN")).toInt(),
                            row.field(QStringLiteral("ID_VAR")).toInt()))
            return true;
        ShowMessage(msg(MsgId::FittingsKitInUse));
        return false;
    };
    // The side rows follow the side count in the same unit of work; a copy
    // brings the source's content, then its sides follow the copy's count.
    Var->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        const TFurnVarKey var{row.value(QStringLiteral("ID_TIP_FURN")).toInt(), row.value(QStringLiteral("ID_VAR")).toInt()};
        fb::Transaction &tr = Data.IBTransaction1;
        if (what == TRefBook::Write::Deleted) {
            DeleteFurnVarContent(tr, var);
            return;
        }
        if (what == TRefBook::Write::Inserted && m_copySource.idVar != 0)
            CopyFurnVarContent(tr, var.idTipFurn, m_copySource.idVar, var.idVar);
        SyncFurnVarSides(tr, var, row.value(QStringLiteral("CNT_STOR")).toInt());
    };
    connect(Var, &TRefBook::Stored, this, [this] {
        Side->List.reopen();
        Str->List.reopen();
    });
    VarPane = new TBookPane(*Var, QStringLiteral("Var"), false, this);
    VarPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("CNT_STOR"), QStringLiteral("Сторон"), 60}});
    VarPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmERshFurnVar>(Data, row, this);
    };
    AVarCopy = new QAction(QStringLiteral("Копировать"), VarPane);
    AVarCopy->setObjectName(QStringLiteral("AVarCopy"));
    VarPane->Tools->addAction(AVarCopy);
    connect(AVarCopy, &QAction::triggered, this, &TFrmERshFurns::AVarCopyExecute);
}

void TFrmERshFurns::setupSides()
{
    Side->KeyField = QStringLiteral("N_STOR");
    const QString select = QStringLiteral("select id_furn, id_var, n_stor, %1 from rsh_spr_tip_furn_elem ").arg(kSideColumns);
    Side->List.setSelectSql(select + QStringLiteral("where id_furn = :id_tip_furn and id_var = :id_var order by n_stor"));
    Side->List.setModifySql(QStringLiteral("update rsh_spr_tip_furn_elem set w_min = :w_min, w_max = :w_max, "
                                           "alp_min = :alp_min, alp_max = :alp_max, r_min = :r_min, r_max = :r_max, "
                                           "is_rotate = :is_rotate where ") +
                            kSideKey);
    Side->LockSql = QStringLiteral("select %1 from rsh_spr_tip_furn_elem where %2 with lock").arg(kSideColumns, kSideKey);
    Side->List.setMaster(&Var->List);
    Side->FeedsCache = true;

    const ComboItems axis{{QStringLiteral("Да"), QStringLiteral("T")}, {QString(), QStringLiteral("F")}};
    SidesModel = new TFurnTableModel(Side->List,
                                     {{QStringLiteral("N_STOR"), QStringLiteral("Сторона")},
                                      {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN")},
                                      {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX")},
                                      {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN")},
                                      {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX")},
                                      {QStringLiteral("R_MIN"), QStringLiteral("Радиус MIN")},
                                      {QStringLiteral("R_MAX"), QStringLiteral("Радиус MAX")},
                                      {QStringLiteral("IS_ROTATE"), QStringLiteral("Ось"), 60, axis}},
                                     {QStringLiteral("W_MIN"), QStringLiteral("W_MAX"), QStringLiteral("ALP_MIN"),
                                      QStringLiteral("ALP_MAX"), QStringLiteral("R_MIN"), QStringLiteral("R_MAX"),
                                      QStringLiteral("IS_ROTATE")},
                                     this);
    SidesModel->write = [this](int record, const QString &field, const QVariant &value) {
        return WriteSide(record, field, value);
    };
    GrdSides = new QTableView(this);
    GrdSides->setObjectName(QStringLiteral("GrdSides"));
    GrdSides->setModel(SidesModel);
    GrdSides->verticalHeader()->hide();
    GrdSides->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdSides->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    BindViewToDataset(
        GrdSides, Side->List, [](const QModelIndex &i) { return i.isValid() ? i.row() : -1; },
        [this](int r) { return SidesModel->index(r, 0); });
}

bool TFrmERshFurns::WriteSide(int record, const QString &field, const QVariant &value)
{
    if (Side->List.state() != Dataset::Browse || record < 0 || record >= Side->List.rowCount())
        return false;
    QVariant stored = value;
    if (field == QStringLiteral("IS_ROTATE")) {
        // "Да" (or the stored mark) is the axis, anything else none.
        const QString text = value.toString().trimmed();
        stored = text == QStringLiteral("Да") || text == QStringLiteral("T") ? QStringLiteral("T") : QStringLiteral("F");
    } else {
        bool ok = false;
        stored = value.toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    Side->List.setCurrentRow(record);
    return Side->Modify([&](Dataset &row) {
        row.setField(field, stored);
        return true;
    });
}

void TFrmERshFurns::setupRows()
{
    Str->KeyField = QStringLiteral("IDX");
    Str->List.setSelectSql(kStrSelect + QStringLiteral("where s.id_furn = :id_tip_furn and s.id_furn_var = :id_var "
                                                       "order by s.id_group, s.id_upper, s.l_min"));
    // The tree needs every row of the variant at once.
    Str->List.setFetchBlock(1000000);
    QStringList params, sets;
    for (const QString &c : kStrColumns.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    Str->List.setInsertSql(QStringLiteral("insert into rsh_str_furns (id_furn, id_furn_var, idx, %1) values (:id_furn, "
                                          ":id_furn_var, :idx, %2)")
                               .arg(kStrColumns, params.join(QStringLiteral(", "))));
    Str->List.setModifySql(QStringLiteral("update rsh_str_furns set %1 where %2").arg(sets.join(QStringLiteral(", ")), kStrKey));
    Str->List.setDeleteSql(QStringLiteral("delete from rsh_str_furns where ") + kStrKey);
    Str->LockSql = QStringLiteral("select id_furn, id_furn_var, idx, %1 from rsh_str_furns where %2 with lock")
                       .arg(kStrColumns, kStrKey);
    Str->List.setMaster(&Var->List);
    Str->FeedsCache = true;
    Str->NewKey = [this](Dataset &row) {
        const TFurnVarKey var = CurrentVar();
        const std::initializer_list<IdFilter> inVar{{IdColumn::ID_FURN, var.idTipFurn},
                                                    {IdColumn::ID_FURN_VAR, var.idVar}};
        row.setField(QStringLiteral("ID_FURN"), var.idTipFurn);
        row.setField(QStringLiteral("ID_FURN_VAR"), var.idVar);
        row.setField(QStringLiteral("IDX"), NextMaxId(Data.IBTransaction1, IdTable::RSH_STR_FURNS, IdColumn::IDX, inVar));
        if (row.field(QStringLiteral("ID_UPPER")).toInt() == 0)
            row.setField(QStringLiteral("ID_GROUP"),
                         NextMaxId(Data.IBTransaction1, IdTable::RSH_STR_FURNS, IdColumn::ID_GROUP, inVar));
    };
    // A deleted row takes what hangs on it; a deleted header its group's rows.
    Str->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const TFurnVarKey var{row.value(QStringLiteral("ID_FURN")).toInt(), row.value(QStringLiteral("ID_FURN_VAR")).toInt()};
        if (row.value(QStringLiteral("ID_UPPER")).toInt() == 0)
            DeleteFurnGroupRows(Data.IBTransaction1, var, row.value(QStringLiteral("ID_GROUP")).toInt());
        DeleteFurnRowDetails(Data.IBTransaction1, var, row.value(QStringLiteral("IDX")).toInt());
    };
    EditStr = [this](Dataset &row, bool header) {
        return header ? RunDialog<TFrmEStrFurnGroup>(row, this) : RunDialog<TFrmEStrFurnElem>(Data, row, this);
    };

    ComboItems fixing;
    FillFurnVidRshCombo(fixing);
    StrModel = new TFurnRowsModel(Str->List, QStringLiteral("IDX"), QStringLiteral("ID_UPPER"),
                                  {{QStringLiteral("X_NAME"), QStringLiteral("Диапазон применимости"), 200},
                                   {QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                                   {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 200},
                                   {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 90},
                                   {QStringLiteral("CNT_M"), QStringLiteral("Мат"), 40, {}, blankZero},
                                   {QStringLiteral("CNT_K"), QStringLiteral("Ком."), 40, {}, blankZero},
                                   {QStringLiteral("CNT_P"), QStringLiteral("Пар."), 40, {}, blankZero},
                                   {QStringLiteral("KOL"), QStringLiteral("Кол"), 45},
                                   {QStringLiteral("VID_RSH"), QStringLiteral("Крепить"), 90, fixing},
                                   {QStringLiteral("ID_ELEM"), QStringLiteral("Сторона"), 60}},
                                  this);
    TreeStr = new QTreeView(this);
    TreeStr->setObjectName(QStringLiteral("TreeStr"));
    TreeStr->setModel(StrModel);
    TreeStr->setUniformRowHeights(true);
    TreeStr->setAllColumnsShowFocus(true);
    TreeStr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < 10; ++i)
        TreeStr->setColumnWidth(i, QList<int>{200, 90, 200, 90, 40, 40, 40, 45, 90, 60}.at(i));
    connect(StrModel, &QAbstractItemModel::modelReset, TreeStr, &QTreeView::expandAll);
    BindViewToDataset(
        TreeStr, Str->List, [this](const QModelIndex &i) { return StrModel->record(i); },
        [this](int r) { return StrModel->indexOfRecord(r); });
    connect(TreeStr, &QAbstractItemView::doubleClicked, this, &TFrmERshFurns::ARshModExecute);
}

QWidget *TFrmERshFurns::rowsPage()
{
    auto *page = new QWidget(this);
    auto *tools = new QToolBar(page);
    tools->setObjectName(QStringLiteral("ToolsStr"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this, tools](const char *name, const QString &text, const QKeySequence &key,
                                      const std::function<void()> &handler) {
        auto *a = new QAction(text, tools);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            TreeStr->addAction(a);
        }
        tools->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ARshAddGroup = action("ARshAddGroup", QStringLiteral("Группу"), {}, [this] { ARshAddGroupExecute(); });
    // Each material chosen makes a row.
    ARshAdd = action("ARshAdd", QStringLiteral("Добавить"), Qt::Key_Insert, [this] {
        if (!Str->IsEmpty() && ChooseMaterials)
            ChooseMaterials([this](int idMat) { AAddMatInSpec(idMat); });
    });
    ARshDel = action("ARshDel", QStringLiteral("Удалить"), Qt::Key_Delete, [this] { ARshDelExecute(); });
    ARshMod = action("ARshMod", QStringLiteral("Изменить"), Qt::Key_F3, [this] { ARshModExecute(); });
    PMCopy = new QMenu(this);
    PMCopy->setObjectName(QStringLiteral("PMCopy"));
    connect(PMCopy, &QMenu::aboutToShow, this, &TFrmERshFurns::BuildCopyMenu);
    BtnCopy = new QToolButton(tools);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setText(QStringLiteral("Копировать"));
    BtnCopy->setMenu(PMCopy);
    BtnCopy->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(BtnCopy);

    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(ElemsPane, QStringLiteral("Материалы"));
    PageControl2->addTab(KomplPane, QStringLiteral("Комплекты"));
    PageControl2->addTab(ParamsPane, QStringLiteral("Параметры"));
    PageControl2->addTab(PrimPane, QStringLiteral("Применимость по сторонам"));

    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("Splitter2"));
    split->addWidget(TreeStr);
    split->addWidget(PageControl2);
    split->setSizes({420, 200});
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    return page;
}

void TFrmERshFurns::setupDetails()
{
    setDetail(*Elems, Str->List, QStringLiteral("rsh_str_furns_elems"),
              QStringLiteral("select d.*, m.art mat_art, m.name mat_name, c.name color_name from rsh_str_furns_elems d "
                             "left join spr_mat m on m.id_mat = d.id_mat left join spr_color c on c.id_color = d.id_color"),
              QStringLiteral("id_mat, id_color, kol"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    setDetail(*Kompl, Str->List, QStringLiteral("rsh_str_furns_kompl"),
              QStringLiteral("select d.*, k.name kompl_name from rsh_str_furns_kompl d left join spr_rsh_kompl_zag k "
                             "on k.id_kompl = d.id_kompl"),
              QStringLiteral("id_kompl, kol"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    setDetail(*Params, Str->List, QStringLiteral("rsh_str_furns_params"),
              QStringLiteral("select d.*, n.name param_name, v.fvalue param_value from rsh_str_furns_params d "
                             "left join rsh_param_name n on n.id_param_name = d.id_param_name "
                             "left join rsh_param_value v on v.id_param_value = d.id_param_value"),
              QStringLiteral("id_param_name, id_param_value"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    setDetail(*Prim, Str->List, QStringLiteral("rsh_str_furns_prim"), QStringLiteral("select d.* from rsh_str_furns_prim d"),
              QStringLiteral("w_min, w_max, alp_min, alp_max, r_min, r_max"), QStringLiteral("n_stor"),
              QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx and "
                             "n_stor = :old_n_stor"),
              QStringLiteral("d.n_stor"));
    const auto rowKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_FURN"), Str->List.field(QStringLiteral("ID_FURN")));
        row.setField(QStringLiteral("ID_FURN_VAR"), Str->List.field(QStringLiteral("ID_FURN_VAR")));
        row.setField(QStringLiteral("IDX"), Str->List.field(QStringLiteral("IDX")));
    };
    for (TRefBook *book : {Elems, Kompl, Params}) {
        const IdTable table = book == Elems   ? IdTable::RSH_STR_FURNS_ELEMS
                              : book == Kompl ? IdTable::RSH_STR_FURNS_KOMPL
                                              : IdTable::RSH_STR_FURNS_PARAMS;
        book->NewKey = [this, rowKey, table](Dataset &row) {
            rowKey(row);
            row.setField(QStringLiteral("ID"),
                         NextMaxId(Data.IBTransaction1, table, IdColumn::ID,
                                   {{IdColumn::ID_FURN, row.field(QStringLiteral("ID_FURN")).toInt()},
                                    {IdColumn::ID_FURN_VAR, row.field(QStringLiteral("ID_FURN_VAR")).toInt()},
                                    {IdColumn::IDX, row.field(QStringLiteral("IDX")).toInt()}}));
        };
    }
    Prim->NewKey = rowKey;
    Kompl->Defaults = [](Dataset &row) { row.setField(QStringLiteral("KOL"), 1.0); };
    Params->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_NAME"), -1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), -1);
    };
    // The counts of the rows follow their details.
    for (TRefBook *book : {Elems, Kompl, Params, Prim})
        connect(book, &TRefBook::Stored, this, [this] { m_rowsStale = true; });

    ElemsPane = new TBookPane(*Elems, QStringLiteral("Elem"), false, this);
    ElemsPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                           {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 200},
                           {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                           {QStringLiteral("KOL"), QStringLiteral("Кол"), 50}});
    ElemsPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmERshFurnsElems>(Data, row, this); };
    disconnect(ElemsPane->AAdd, &QAction::triggered, ElemsPane, nullptr);
    connect(ElemsPane->AAdd, &QAction::triggered, this, [this] {
        if (Str->IsEmpty() || !ChooseMaterials)
            return;
        ChooseMaterials([this](int idMat) { AElemAddMat(idMat); });
    });
    KomplPane = new TBookPane(*Kompl, QStringLiteral("Kompl"), false, this);
    KomplPane->SetColumns({{QStringLiteral("KOMPL_NAME"), QStringLiteral("Комплект"), 250},
                           {QStringLiteral("KOL"), QStringLiteral("Кол"), 50}});
    KomplPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Str->IsEmpty()) && RunDialog<TFrmERshFurnsKompl>(Data, row, this);
    };
    ParamsPane = new TBookPane(*Params, QStringLiteral("Params"), false, this);
    ParamsPane->SetColumns({{QStringLiteral("PARAM_NAME"), QStringLiteral("Параметр"), 200},
                            {QStringLiteral("PARAM_VALUE"), QStringLiteral("Значение"), 150}});
    ParamsPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Str->IsEmpty()) && RunDialog<TFrmERshFurnsParam>(Data, row, this);
    };
    PrimPane = new TBookPane(*Prim, QStringLiteral("Prim"), false, this);
    for (auto [a, name] : {std::pair{PrimPane->AAdd, "AaddPrim"}, {PrimPane->ADel, "AdelPrim"}, {PrimPane->AMod, "AmodPrim"}})
        a->setObjectName(QLatin1String(name));
    PrimPane->SetColumns({{QStringLiteral("N_STOR"), QStringLiteral("Сторона"), 60},
                          {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN"), 80},
                          {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX"), 80},
                          {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), 70},
                          {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), 70},
                          {QStringLiteral("R_MIN"), QStringLiteral("Радиус MIN"), 80},
                          {QStringLiteral("R_MAX"), QStringLiteral("Радиус MAX"), 80}});
    PrimPane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew && Str->IsEmpty())
            return false;
        const TFurnVarKey var = CurrentVar();
        return RunDialog<TFrmERshFurnsPrim>(Data, row, var.idTipFurn, var.idVar, Str->List.field(QStringLiteral("IDX")).toInt(),
                                            Str->List.field(QStringLiteral("ID_ELEM")).toInt(),
                                            isNew ? -1 : row.field(QStringLiteral("N_STOR")).toInt(), this);
    };
    Panes = {VarPane, ElemsPane, KomplPane, ParamsPane, PrimPane};
    for (TBookPane *pane : {ElemsPane, KomplPane, ParamsPane, PrimPane})
        for (QAction *a : {pane->AAdd, pane->ADel, pane->AMod})
            connect(a, &QAction::triggered, this, &TFrmERshFurns::rowsChanged);
}

TFurnVarKey TFrmERshFurns::CurrentVar() const
{
    if (Var->List.currentRow() < 0)
        return {};
    return {Var->List.field(QStringLiteral("ID_TIP_FURN")).toInt(), Var->List.field(QStringLiteral("ID_VAR")).toInt()};
}

bool TFrmERshFurns::strIsHeader() const
{
    return Str->List.currentRow() >= 0 && Str->List.field(QStringLiteral("ID_UPPER")).toInt() == 0;
}

void TFrmERshFurns::rowsChanged()
{
    if (!m_rowsStale)
        return;
    m_rowsStale = false;
    try {
        Str->Refresh();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::AVarCopyExecute()
{
    if (Var->IsEmpty())
        return;
    const QVariantMap source = RowValues(Var->List);
    m_copySource = CurrentVar();
    const auto defaults = Var->Defaults;
    // The copy's dialog shows every value of the source; its insert stores
    // the variant's own columns.
    Var->Defaults = [&source](Dataset &row) {
        for (auto it = source.begin(); it != source.end(); ++it)
            if (it.key() != QStringLiteral("ID_TIP_FURN") && it.key() != QStringLiteral("ID_VAR"))
                row.setField(it.key(), it.value());
        row.setField(QStringLiteral("NAME"),
                     source.value(QStringLiteral("NAME")).toString() + QLatin1Char(' ') + msg(MsgId::FittingsCopy));
    };
    Var->Add([this](Dataset &row) { return VarPane->Edit(row, true); });
    Var->Defaults = defaults;
    m_copySource = {};
}

void TFrmERshFurns::ARshAddGroupExecute()
{
    if (Var->IsEmpty())
        return;
    if (Str->Add([this](Dataset &row) {
            for (const char *field : {"ID_UPPER", "ID_ELEM", "L_MIN", "L_MAX", "KOL", "ID_MAT", "ID_COLOR", "VID_RSH"})
                row.setField(QLatin1String(field), 0);
            return EditStr(row, true);
        }))
        Str->Refresh();
}

void TFrmERshFurns::AAddMatInSpec(int idMat)
{
    if (Str->IsEmpty())
        return;
    const int group = Str->List.field(QStringLiteral("ID_GROUP")).toInt();
    const int upper = strIsHeader() ? Str->List.field(QStringLiteral("IDX")).toInt()
                                    : Str->List.field(QStringLiteral("ID_UPPER")).toInt();
    if (Str->Add([&](Dataset &row) {
            const std::pair<const char *, QVariant> values[] = {
                {"ID_MAT", idMat}, {"ID_GROUP", group}, {"ID_UPPER", upper}, {"ID_ELEM", 0}, {"L_MIN", 0},
                {"L_MAX", 0},      {"KOL", 1},          {"VID_RSH", 0}};
            for (const auto &[field, value] : values)
                row.setField(QLatin1String(field), value);
            return EditStr(row, false);
        }))
        Str->Refresh();
}

void TFrmERshFurns::ARshModExecute()
{
    if (Str->IsEmpty())
        return;
    const bool header = strIsHeader();
    if (Str->Modify([&](Dataset &row) { return EditStr(row, header); }))
        Str->Refresh();
}

void TFrmERshFurns::ARshDelExecute()
{
    if (Str->Delete())
        Str->Refresh();
}

void TFrmERshFurns::AElemAddMat(int idMat)
{
    if (Str->IsEmpty())
        return;
    Elems->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), idMat);
        row.setField(QStringLiteral("KOL"), 1.0);
        return ElemsPane->Edit(row, true);
    });
    rowsChanged();
}

void TFrmERshFurns::BuildCopyMenu()
{
    PMCopy->clear();
    if (!strIsHeader())
        return;
    try {
        for (const TFurnCopyTarget &target : FurnCopyTargets(Data.IBTransaction1)) {
            QAction *a = PMCopy->addAction(target.caption);
            a->setObjectName(QStringLiteral("ACopy_"));
            connect(a, &QAction::triggered, this, [this, var = target.var] { CopyGroupTo(var); });
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::CopyGroupTo(TFurnVarKey target)
{
    if (!strIsHeader())
        return;
    try {
        ::CopyGroupTo(Data.IBTransaction1, CurrentVar(), Str->List.field(QStringLiteral("ID_GROUP")).toInt(), target);
        m_copied = true;
        if (target == CurrentVar())
            Str->Refresh();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::FormShow()
{
    TFrmRefBook::FormShow();
    PageControl2->setCurrentIndex(0);
    try {
        Side->Open();
        Str->Open();
        // Where the user left off.
        const int furn = RegReadSubkeyInt(kPlace, QStringLiteral("furn"), 0);
        const int var = RegReadSubkeyInt(kPlace, QStringLiteral("var"), 0);
        const int str = RegReadSubkeyInt(kPlace, QStringLiteral("str"), 0);
        if (furn > 0)
            Book->Locate(furn);
        if (var > 0)
            Var->Locate(var);
        if (str > 0)
            Str->Locate(str);
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::FormClose()
{
    RegWriteSubkeyInt(kPlace, QStringLiteral("furn"), Book->CurrentKey().toInt());
    RegWriteSubkeyInt(kPlace, QStringLiteral("var"), Var->CurrentKey().toInt());
    RegWriteSubkeyInt(kPlace, QStringLiteral("str"), Str->CurrentKey().toInt());
    Side->List.close();
    Str->List.close();
    TFrmRefBook::FormClose();
}

bool TFrmERshFurns::ChangedCachedData() const
{
    // The lists the base window does not know of, and copied variants.
    return m_copied || Side->Changed() || Str->Changed() || TFrmRefBook::ChangedCachedData();
}
