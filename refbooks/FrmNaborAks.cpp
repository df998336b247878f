#include "refbooks/FrmNaborAks.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatColorLists.h"
#include "refbooks/NaborAksCopy.h"
#include "refbooks/RowDrag.h"
#include "refbooks/ParamConditions.h"
#include "refbooks/SpecRowsActions.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

ComboItems sideItems()
{
    return {{msg(MsgId::InspInside), 0}, {msg(MsgId::InspOutside), 1}};
}

ComboItems consumptionItems()
{
    return {{QStringLiteral("Всего"), 0}, {msg(MsgId::FillingsByPerimeter), 1}, {msg(MsgId::FillingsByArea), 2}};
}

const QString kZagSelect = QStringLiteral(
    "select z.id_nabor, z.id_group, z.name, z.id_mat, z.id_color, z.stor_def, z.s_not, m.art mat_art, m.name mat_name "
    "from aks_nabor_zag z left join spr_mat m on m.id_mat = z.id_mat ");
const QString kCntColumns = QStringLiteral("id_mat, id_color, kol, razmer, koeff, step_round, vid_rsh, alp_min, alp_max");
const QString kCntSelect = QStringLiteral(
    "select c.id_nabor, c.id_str, c.id_mat, c.id_color, c.kol, c.razmer, c.koeff, c.step_round, c.vid_rsh, c.alp_min, "
    "c.alp_max, m.art mat_art, m.name mat_name from aks_nabor_cnt c left join spr_mat m on m.id_mat = c.id_mat ");
} // namespace

TFrmNaborAks::TFrmNaborAks(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Zag(new TRefBook(data, this)), Cnt(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Наборы аксессуаров"));
    fb::Transaction &tr = data.IBTransaction1;
    const ComboItems colors = ColorItems(tr);

    // Groups.
    Book->SetTable(QStringLiteral("AKS_NABOR_GROUP"), QStringLiteral("ID_GROUP"),
                   {QStringLiteral("ID_UPPER"), QStringLiteral("NAME"), QStringLiteral("RAZMER")}, QStringLiteral("name"));
    Book->FeedsCache = true;
    Book->NewKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_GROUP"), NextMaxId(Data.IBTransaction1, IdTable::AKS_NABOR_GROUP, IdColumn::ID_GROUP));
        row.setField(QStringLiteral("ID_UPPER"), 0);
    };
    Book->Defaults = [](Dataset &row) { row.setField(QStringLiteral("RAZMER"), 0.0); };
    // Its sets would fall to a group made later under the same key.
    Book->IsUnused = [this](const Dataset &row) {
        fb::Query q(Data.IBTransaction1, QStringLiteral("select first 1 1 from aks_nabor_zag where id_group = :id_group"));
        q.setParam(QStringLiteral("id_group"), row.field(QStringLiteral("ID_GROUP")));
        q.execute();
        return !q.next();
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AGroupAdd"}, {Pane->ADel, "AGroupDel"}, {Pane->AMod, "AGroupMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Группа"), 200}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmENaborGroup>(row, this); };

    // Sets of the current group.
    Zag->SetTable(QStringLiteral("AKS_NABOR_ZAG"), QStringLiteral("ID_NABOR"),
                  {QStringLiteral("ID_GROUP"), QStringLiteral("NAME"), QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"),
                   QStringLiteral("STOR_DEF"), QStringLiteral("S_NOT")},
                  QStringLiteral("name"));
    Zag->List.setSelectSql(kZagSelect + QStringLiteral("where z.id_group = :id_group order by z.name"));
    Zag->List.setRefreshSql(kZagSelect + QStringLiteral("where z.id_nabor = :id_nabor"));
    Zag->List.setMaster(&Book->List);
    Zag->FeedsCache = true;
    Zag->RefreshAfterWrite = true;
    Zag->NewKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_NABOR"), NextMaxId(Data.IBTransaction1, IdTable::AKS_NABOR_ZAG, IdColumn::ID_NABOR));
        row.setField(QStringLiteral("ID_GROUP"), Book->CurrentKey());
    };
    Zag->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("STOR_DEF"), 0);
        row.setField(QStringLiteral("S_NOT"), 0);
    };
    Zag->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const int set = row.value(QStringLiteral("ID_NABOR")).toInt();
        DeleteParamConditions(Data.IBTransaction1, 0, TConditionKind::AccessorySetLine, 0, set);
        RunBookSql(Data.IBTransaction1, QStringLiteral("delete from aks_nabor_cnt where id_nabor = :id_nabor"),
            {{QStringLiteral("id_nabor"), set}});
    };
    ZagPane = new TBookPane(*Zag, QStringLiteral("Zag"), false, this);
    ZagPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Набор"), 160},
                         {QStringLiteral("MAT_ART"), QStringLiteral("Артикул мат."), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование мат."), 160},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 100, ComboItems{{msg(MsgId::FillingsAny), 0}} + colors},
                         {QStringLiteral("STOR_DEF"), QStringLiteral("Положение"), 80, sideItems()},
                         {QStringLiteral("S_NOT"), QStringLiteral("Без скидки"), 70, {{QStringLiteral("✔"), 1}}}});
    ZagPane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ZagPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmENaborAksZag>(Data, row, this);
    };
    Panes.append(ZagPane);

    // Lines of the current set.
    Cnt->KeyField = QStringLiteral("ID_STR");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where c.id_nabor = :id_nabor order by c.id_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where c.id_nabor = :id_nabor and c.id_str = :id_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, %1) values (:id_nabor, :id_str, "
                                          ":id_mat, :id_color, :kol, :razmer, :koeff, :step_round, :vid_rsh, :alp_min, :alp_max)")
                               .arg(kCntColumns));
    Cnt->List.setModifySql(QStringLiteral(
        "update aks_nabor_cnt set id_mat = :id_mat, id_color = :id_color, kol = :kol, razmer = :razmer, koeff = :koeff, "
        "step_round = :step_round, vid_rsh = :vid_rsh, alp_min = :alp_min, alp_max = :alp_max "
        "where id_nabor = :old_id_nabor and id_str = :old_id_str"));
    Cnt->List.setDeleteSql(QStringLiteral("delete from aks_nabor_cnt where id_nabor = :old_id_nabor and id_str = :old_id_str"));
    Cnt->LockSql = QStringLiteral("select id_nabor, id_str, %1 from aks_nabor_cnt where id_nabor = :old_id_nabor "
                                  "and id_str = :old_id_str with lock")
                       .arg(kCntColumns);
    Cnt->List.setMaster(&Zag->List);
    Cnt->FeedsCache = true;
    Cnt->RefreshAfterWrite = true;
    Cnt->NewKey = [this](Dataset &row) {
        const int set = Zag->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_NABOR"), set);
        row.setField(QStringLiteral("ID_STR"),
                     NextMaxId(Data.IBTransaction1, IdTable::AKS_NABOR_CNT, IdColumn::ID_STR, {{IdColumn::ID_NABOR, set}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {{"KOL", 1},     {"RAZMER", 0.0}, {"KOEFF", 1.0},
                                                              {"STEP_ROUND", 0.0}, {"VID_RSH", 0}, {"ALP_MIN", 0},
                                                              {"ALP_MAX", 360}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Cnt->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteParamConditions(Data.IBTransaction1, 0, TConditionKind::AccessorySetLine,
                                  row.value(QStringLiteral("ID_STR")).toInt(), row.value(QStringLiteral("ID_NABOR")).toInt());
    };
    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 150},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 120, LikeMainArticleItems() + colors},
                         {QStringLiteral("KOL"), QStringLiteral("Кол"), 45},
                         {QStringLiteral("RAZMER"), QStringLiteral("Размер"), 60},
                         {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                         {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг"), 45},
                         {QStringLiteral("VID_RSH"), QStringLiteral("Вид расхода"), 100, consumptionItems()},
                         {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), 65},
                         {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), 65}});
    CntPane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CntPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag->IsEmpty()) && RunDialog<TFrmENaborAksCnt>(Data, row, this);
    };
    Spec = new TSpecRowsActions(Data, TSpecKind::AccessorySet, Cnt->List, Zag->List, this);
    connect(Spec, &TSpecRowsActions::Pasted, Cnt, &TRefBook::MarkChanged);
    CntPane->Tools->addActions({Spec->ASpecCopy, Spec->ASpecPaste});
    Panes.append(CntPane);

    // Conditions of the current line.
    Prim = new TParamConditions(Data, TConditionKind::AccessorySetLine, Cnt->List, {}, QStringLiteral("ID_NABOR"),
                                QStringLiteral("ID_STR"), this);
    PrimPane = Prim->NewPane(QStringLiteral("SP"), this);
    Panes.append(PrimPane);

    // Sets dragged onto a group are copied there.
    DragRows(
        ZagPane->Grd, Pane->Grd, [this] { return !Zag->IsEmpty(); },
        [this](const QPoint &at) {
            const int record = Pane->Grd->gridModel()->record(Pane->Grd->indexAt(at));
            if (record >= 0)
                DropSets(Book->List.value(record, QStringLiteral("ID_GROUP")).toInt());
        });

    auto *lines = new QSplitter(Qt::Horizontal, this);
    lines->setObjectName(QStringLiteral("Splitter3"));
    lines->addWidget(CntPane);
    lines->addWidget(PrimPane);
    lines->setSizes({620, 260});
    auto *right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->addWidget(ZagPane);
    right->addWidget(lines);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(right);
    splitter->setSizes({300, 800});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1100, 600);
}

void TFrmNaborAks::FormShow()
{
    TFrmRefBook::FormShow();
    Spec->UpdatePaste();
}

void TFrmNaborAks::DropSets(int idGroup)
{
    QList<int> sets;
    Zag->List.forEachSelected([this, &sets] { sets.append(Zag->CurrentKey().toInt()); });
    if (sets.isEmpty())
        return;
    CopyNabors(Data, sets, idGroup);
    if (Book->CurrentKey().toInt() == idGroup)
        Zag->List.reopen();
}

TFrmENaborGroup::TFrmENaborGroup(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Группа аксессуаров"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование группы аксессуаров")},
                   {QStringLiteral("RAZMER"), QStringLiteral("Увеличение относительно элемента"), TEditField::Float}},
                  parent)
{
}

TFrmENaborAksZag::TFrmENaborAksZag(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Набор аксессуаров"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование набора")},
                   {QStringLiteral("ID_MAT"), QStringLiteral("Основной материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, {{msg(MsgId::FillingsAny), 0}}},
                   {QStringLiteral("STOR_DEF"), QStringLiteral("Положение по умолчанию"), TEditField::Combo, sideItems()},
                   {QStringLiteral("S_NOT"), QStringLiteral("без скидки"), TEditField::Check, {{QString(), 1}, {QString(), 0}}}},
                  parent)
{
    FollowMaterialColors(*this, data, {{msg(MsgId::FillingsAny), 0}});
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}

TFrmENaborAksCnt::TFrmENaborAksCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Содержимое набора"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, LikeMainArticleItems()},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("RAZMER"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг округления"), TEditField::Float},
                   {QStringLiteral("VID_RSH"), QStringLiteral("Вид расхода"), TEditField::Combo, consumptionItems()},
                   {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), TEditField::Int, {}, {}, {}, 0, 360},
                   {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), TEditField::Int, {}, {}, {}, 0, 360}},
                  parent)
{
    FollowMaterialColors(*this, data, LikeMainArticleItems());
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
