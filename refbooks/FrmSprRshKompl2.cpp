#include "refbooks/FrmSprRshKompl2.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

ComboItems fixings()
{
    return {{QStringLiteral("Не крепить"), 0}, {msg(MsgId::FittingsOnSash), 1}, {msg(MsgId::FittingsOnFrame), -1}};
}

const QString kCntSelect = QStringLiteral(
    "select k.id_kompl, k.id_kompl_cnt, k.id_mat, k.id_color, k.norma, k.vid_rsh, m.name mat_name, m.art mat_art, "
    "m.unit mat_unit, c.name color_name from spr_rsh_kompl_cnt k left join spr_mat m on m.id_mat = k.id_mat "
    "left join spr_color c on c.id_color = k.id_color ");
const QString kCntKey = QStringLiteral("id_kompl = :old_id_kompl and id_kompl_cnt = :old_id_kompl_cnt");
const QString kParamsSelect = QStringLiteral(
    "select p.id_kompl, p.id_kompl_cnt, p.id_kompl_str, p.id_param_name, p.id_param_value, pn.name param_name, "
    "pv.fvalue param_value from spr_rsh_kompl_cnt_params p left join rsh_param_name pn on pn.id_param_name = "
    "p.id_param_name left join rsh_param_value pv on pv.id_param_value = p.id_param_value "
    "and pv.id_param_name = p.id_param_name ");
const QString kParamsKey = kCntKey + QStringLiteral(" and id_kompl_str = :old_id_kompl_str");

} // namespace

TFrmSprRshKompl2::TFrmSprRshKompl2(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Cnt(new TRefBook(data, this)), Params(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Справочник комплектов"));
    fb::Transaction &tr = data.IBTransaction1;

    // Kits.
    Book->SetTable(QStringLiteral("SPR_RSH_KOMPL_ZAG"), QStringLiteral("ID_KOMPL"), {QStringLiteral("NAME")},
                   QStringLiteral("id_kompl"));
    Book->FeedsCache = true;
    Book->EditRight = Right::TechBooksEdit;
    Book->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_KOMPL"), NextFreeKey(tr, {{"SPR_RSH_KOMPL_ZAG", "ID_KOMPL"},
                                                                  {"SPR_RSH_KOMPL_CNT", "ID_KOMPL"},
                                                                  {"SPR_RSH_KOMPL_CNT_PARAMS", "ID_KOMPL"},
                                                                  {"RSH_STR_FURNS_KOMPL", "ID_KOMPL"}}));
    };
    // Fittings lines that bring the kit in.
    Book->IsUnused = [&tr](const Dataset &row) {
        return SqlValue(tr, QStringLiteral("select first 1 1 from rsh_str_furns_kompl where id_kompl = :id"),
                        {{QStringLiteral("id"), row.field(QStringLiteral("ID_KOMPL"))}})
            .isNull();
    };
    Book->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const QVariantMap key{{QStringLiteral("id"), row.value(QStringLiteral("ID_KOMPL"))}};
        RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt_params where id_kompl = :id"), key);
        RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt where id_kompl = :id"), key);
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AKomplAdd"}, {Pane->ADel, "AKomplDel"}, {Pane->AMod, "AKomplMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование комплекта"), 260}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), msg(MsgId::KitsNewKit), isNew, this);
    };

    // Lines of the current kit.
    Cnt->KeyField = QStringLiteral("ID_KOMPL_CNT");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where k.id_kompl = :id_kompl order by k.id_kompl_cnt"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where k.id_kompl = :id_kompl and k.id_kompl_cnt = :id_kompl_cnt"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_rsh_kompl_cnt (id_kompl, id_kompl_cnt, id_mat, id_color, norma, "
                                          "vid_rsh) values (:id_kompl, :id_kompl_cnt, :id_mat, :id_color, :norma, :vid_rsh)"));
    Cnt->List.setModifySql(QStringLiteral("update spr_rsh_kompl_cnt set id_mat = :id_mat, id_color = :id_color, "
                                          "norma = :norma, vid_rsh = :vid_rsh where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_rsh_kompl_cnt where ") + kCntKey);
    Cnt->LockSql = QStringLiteral("select id_mat, id_color, norma, vid_rsh from spr_rsh_kompl_cnt where %1 with lock")
                       .arg(kCntKey);
    Cnt->List.setMaster(&Book->List);
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = Right::TechBooksEdit;
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int kit = Book->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_KOMPL"), kit);
        row.setField(QStringLiteral("ID_KOMPL_CNT"),
                     NextMaxId(tr, IdTable::SPR_RSH_KOMPL_CNT, IdColumn::ID_KOMPL_CNT, {{IdColumn::ID_KOMPL, kit}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("NORMA"), 1.0);
        row.setField(QStringLiteral("VID_RSH"), 1);
    };
    Cnt->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt_params where id_kompl = :kit and id_kompl_cnt = :line"),
                   {{QStringLiteral("kit"), row.value(QStringLiteral("ID_KOMPL"))},
                    {QStringLiteral("line"), row.value(QStringLiteral("ID_KOMPL_CNT"))}});
    };
    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 180},
                         {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                         {QStringLiteral("MAT_UNIT"), QStringLiteral("Единица"), 60},
                         {QStringLiteral("NORMA"), QStringLiteral("Кол"), 50},
                         {QStringLiteral("VID_RSH"), QStringLiteral("Крепить"), 90, fixings()}});
    CntPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprRshKomplCnt>(Data, row, this); };
    disconnect(CntPane->AAdd, &QAction::triggered, CntPane, nullptr);
    connect(CntPane->AAdd, &QAction::triggered, this, [this] {
        if (!Book->IsEmpty() && Cnt->CanEdit())
            ChooseMaterials(Data, this, 0, [this](int idMat) { AddMatInKomplCnt(idMat); }, false);
    });
    Panes.append(CntPane);

    // Conditions of the current line.
    Params->KeyField = QStringLiteral("ID_KOMPL_STR");
    Params->List.setSelectSql(kParamsSelect + QStringLiteral("where p.id_kompl = :id_kompl and p.id_kompl_cnt = "
                                                             ":id_kompl_cnt order by p.id_kompl_str"));
    Params->List.setRefreshSql(kParamsSelect + QStringLiteral("where p.id_kompl = :id_kompl and p.id_kompl_cnt = "
                                                              ":id_kompl_cnt and p.id_kompl_str = :id_kompl_str"));
    Params->List.setInsertSql(QStringLiteral(
        "insert into spr_rsh_kompl_cnt_params (id_kompl, id_kompl_cnt, id_kompl_str, id_param_name, id_param_value) "
        "values (:id_kompl, :id_kompl_cnt, :id_kompl_str, :id_param_name, :id_param_value)"));
    Params->List.setModifySql(QStringLiteral("update spr_rsh_kompl_cnt_params set id_param_name = :id_param_name, "
                                             "id_param_value = :id_param_value where ") + kParamsKey);
    Params->List.setDeleteSql(QStringLiteral("delete from spr_rsh_kompl_cnt_params where ") + kParamsKey);
    Params->LockSql = QStringLiteral("select id_param_name, id_param_value from spr_rsh_kompl_cnt_params where %1 with lock")
                          .arg(kParamsKey);
    Params->List.setMaster(&Cnt->List);
    Params->RefreshAfterWrite = true;
    Params->FeedsCache = true;
    Params->EditRight = Right::TechBooksEdit;
    Params->NewKey = [this, &tr](Dataset &row) {
        const int kit = Cnt->List.field(QStringLiteral("ID_KOMPL")).toInt();
        const int line = Cnt->List.field(QStringLiteral("ID_KOMPL_CNT")).toInt();
        row.setField(QStringLiteral("ID_KOMPL"), kit);
        row.setField(QStringLiteral("ID_KOMPL_CNT"), line);
        row.setField(QStringLiteral("ID_KOMPL_STR"),
                     NextMaxId(tr, IdTable::SPR_RSH_KOMPL_CNT_PARAMS, IdColumn::ID_KOMPL_STR,
                               {{IdColumn::ID_KOMPL, kit}, {IdColumn::ID_KOMPL_CNT, line}}));
    };
    ParamsPane = new TBookPane(*Params, QStringLiteral("Params"), false, this);
    ParamsPane->HideWithoutRight = true;
    ParamsPane->SetColumns({{QStringLiteral("PARAM_NAME"), QStringLiteral("Параметр"), 140},
                            {QStringLiteral("PARAM_VALUE"), QStringLiteral("Значение"), 120}});
    // The picker needs a parameter and one of its values.
    ParamsPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Cnt->IsEmpty()) && RunDialog<TFrmSprSysSelectParam>(Data, row, this);
    };
    Panes.append(ParamsPane);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->addWidget(CntPane);
    right->addWidget(ParamsPane);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(right);
    splitter->setSizes({300, 700});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1000, 600);
}

bool TFrmSprRshKompl2::AddMatInKomplCnt(int idMat)
{
    if (Book->IsEmpty())
        return false;
    return Cnt->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), idMat);
        return CntPane->Edit(row, true);
    });
}

TFrmESprRshKomplCnt::TFrmESprRshKomplCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Состав комплекта"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("NORMA"), QStringLiteral("Норма расхода"), TEditField::Float},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("VID_RSH"), QStringLiteral(" Вариант крепления "), TEditField::Combo, fixings()}},
                  parent)
{
    FollowMaterialColors(*this, data, {});
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
