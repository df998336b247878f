#include "refbooks/FrmSprMosk.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/MatColorLists.h"
#include "refbooks/ParamConditions.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kRightTechBooks = 2;

ComboItems consumptionKinds()
{
    return {{QStringLiteral("По высоте"), 0},
            {QStringLiteral("По ширине"), 1},
            {msg(MsgId::FillingsByPerimeter), 2},
            {msg(MsgId::FillingsByArea), 3},
            {QStringLiteral("Всего"), 100}};
}

const QString kCntColumns = QStringLiteral(
    "id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, koeff, is_step, delta_step, step_w, step_h");
const QString kCntSelect = QStringLiteral(
    "select mc.id_mosk, mc.id_mosk_str, mc.id_mat, mc.id_color, mc.norma, mc.w, mc.vid_rash, mc.sqrt_min, mc.sqrt_max, "
    "mc.koeff, mc.is_step, mc.delta_step, mc.step_w, mc.step_h, m.name mat_name, m.art mat_art, c.name color_name "
    "from spr_mosk_cnt mc left join spr_mat m on m.id_mat = mc.id_mat left join spr_color c on c.id_color = mc.id_color ");
const QString kCntKey = QStringLiteral("id_mosk = :old_id_mosk and id_mosk_str = :old_id_mosk_str");

} // namespace

TFrmSprMosk::TFrmSprMosk(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent), Cnt(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Справочник москитных сеток"));
    fb::Transaction &tr = data.IBTransaction1;

    // Kinds of nets.
    Book->SetTable(QStringLiteral("SPR_MOSK_ZAG"), QStringLiteral("ID_MOSK"),
                   {QStringLiteral("NAME"), QStringLiteral("DELTA_W"), QStringLiteral("DELTA_H")}, QStringLiteral("name"));
    Book->FeedsCache = true;
    Book->EditRight = kRightTechBooks;
    Book->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_MOSK"), NextFreeKey(tr, {{"SPR_MOSK_ZAG", "ID_MOSK"}, {"SPR_MOSK_CNT", "ID_MOSK"}}));
    };
    Book->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("NAME"), msg(MsgId::MosquitoNet));
        row.setField(QStringLiteral("DELTA_W"), 0);
        row.setField(QStringLiteral("DELTA_H"), 0);
    };
    Book->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const int net = row.value(QStringLiteral("ID_MOSK")).toInt();
        DeleteParamConditions(tr, 0, TConditionKind::NetLine, 0, net);
        RunSql(tr, QStringLiteral("delete from spr_mosk_cnt where id_mosk = :id"), {{QStringLiteral("id"), net}});
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AZagAdd"}, {Pane->ADel, "AZagDel"}, {Pane->AMod, "AZagMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("DELTA_W"), QStringLiteral("dW"), 50},
                      {QStringLiteral("DELTA_H"), QStringLiteral("dH"), 50}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprMoskZag>(row, this); };

    // Lines of the current kind.
    Cnt->KeyField = QStringLiteral("ID_MOSK_STR");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where mc.id_mosk = :id_mosk order by mc.id_mosk_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where mc.id_mosk = :id_mosk and mc.id_mosk_str = :id_mosk_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_mosk_cnt (id_mosk, id_mosk_str, %1) values (:id_mosk, "
                                          ":id_mosk_str, :id_mat, :id_color, :norma, :w, :vid_rash, :sqrt_min, :sqrt_max, "
                                          ":koeff, :is_step, :delta_step, :step_w, :step_h)")
                               .arg(kCntColumns));
    Cnt->List.setModifySql(QStringLiteral(
        "update spr_mosk_cnt set id_mat = :id_mat, id_color = :id_color, norma = :norma, w = :w, vid_rash = :vid_rash, "
        "sqrt_min = :sqrt_min, sqrt_max = :sqrt_max, koeff = :koeff, is_step = :is_step, delta_step = :delta_step, "
        "step_w = :step_w, step_h = :step_h where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_mosk_cnt where ") + kCntKey);
    Cnt->LockSql = QStringLiteral("select %1 from spr_mosk_cnt where %2 with lock").arg(kCntColumns, kCntKey);
    Cnt->List.setMaster(&Book->List);
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = kRightTechBooks;
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int net = Book->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_MOSK"), net);
        row.setField(QStringLiteral("ID_MOSK_STR"),
                     NextMaxId(tr, IdTable::SPR_MOSK_CNT, IdColumn::ID_MOSK_STR, {{IdColumn::ID_MOSK, net}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {
            {"IS_STEP", QStringLiteral("F")}, {"DELTA_STEP", 0}, {"STEP_W", 0},      {"STEP_H", 0},
            {"KOEFF", 1.0},                   {"NORMA", 1.0},    {"VID_RASH", 100}, {"W", 0.0},
            {"SQRT_MIN", 0.0},                {"SQRT_MAX", 100.0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Cnt->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteParamConditions(tr, 0, TConditionKind::NetLine, row.value(QStringLiteral("ID_MOSK_STR")).toInt(),
                                  row.value(QStringLiteral("ID_MOSK")).toInt());
    };
    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 160},
                         {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                         {QStringLiteral("NORMA"), QStringLiteral("Норма"), 55},
                         {QStringLiteral("W"), QStringLiteral("Размер"), 55},
                         {QStringLiteral("VID_RASH"), QStringLiteral("Вид расхода"), 95, consumptionKinds()},
                         {QStringLiteral("SQRT_MIN"), QStringLiteral("Пл. MIN"), 55},
                         {QStringLiteral("SQRT_MAX"), QStringLiteral("Пл. MAX"), 55},
                         {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                         {QStringLiteral("STEP_W"), QStringLiteral("Шаг W"), 50},
                         {QStringLiteral("STEP_H"), QStringLiteral("Шаг H"), 50}});
    CntPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprMosk>(Data, row, this); };
    // Materials are picked in the materials book, a line each, until it closes.
    disconnect(CntPane->AAdd, &QAction::triggered, CntPane, nullptr);
    connect(CntPane->AAdd, &QAction::triggered, this, [this] {
        if (!Book->IsEmpty() && Cnt->CanEdit())
            ChooseMaterials(Data, this, 0, [this](int idMat) { AddMatInSpec(idMat); }, false);
    });
    Panes.append(CntPane);

    // Conditions of the current line.
    Prim = new TParamConditions(data, TConditionKind::NetLine, Cnt->List, {}, QStringLiteral("ID_MOSK"),
                                QStringLiteral("ID_MOSK_STR"), this);
    Prim->EditRight = kRightTechBooks;
    PrimPane = Prim->NewPane(QStringLiteral("Prim"), this);
    PrimPane->HideWithoutRight = true;
    Panes.append(PrimPane);

    auto *lines = new QSplitter(Qt::Horizontal, this);
    lines->setObjectName(QStringLiteral("Splitter2"));
    lines->addWidget(CntPane);
    lines->addWidget(PrimPane);
    lines->setSizes({700, 250});
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(lines);
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1000, 600);
}

bool TFrmSprMosk::AddMatInSpec(int idMat)
{
    if (Book->IsEmpty())
        return false;
    const QVariantMap material{{QStringLiteral("id"), idMat}};
    const QString art = SqlValue(Data.IBTransaction1, QStringLiteral("select art from spr_mat where id_mat = :id"), material)
                            .toString()
                            .trimmed();
    const QString name = SqlValue(Data.IBTransaction1, QStringLiteral("select name from spr_mat where id_mat = :id"), material)
                             .toString()
                             .trimmed();
    return Cnt->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), idMat);
        row.setField(QStringLiteral("MAT_ART"), art);
        row.setField(QStringLiteral("MAT_NAME"), QStringLiteral("(%1) %2").arg(art, name));
        return CntPane->Edit(row, true);
    });
}

TFrmESprMoskZag::TFrmESprMoskZag(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Москитная сетка"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("DELTA_W"), QStringLiteral("Изменение размера по горизонтали"), TEditField::Int},
                   {QStringLiteral("DELTA_H"), QStringLiteral("Изменение размера по вертикали"), TEditField::Int}},
                  parent)
{
}

TFrmESprMosk::TFrmESprMosk(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Спецификация на москитную сетку"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("NORMA"), QStringLiteral("Количество"), TEditField::Float},
                   {QStringLiteral("W"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("VID_RASH"), QStringLiteral("Вид расхода"), TEditField::Combo, consumptionKinds()},
                   {QStringLiteral("IS_STEP"), QStringLiteral("с шагом"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}},
                   {QStringLiteral("DELTA_STEP"), QStringLiteral("Шаг, мм"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("SQRT_MIN"), QStringLiteral("Для площади (м2) от"), TEditField::Float},
                   {QStringLiteral("SQRT_MAX"), QStringLiteral("до"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_W"), QStringLiteral("Шаг W"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("STEP_H"), QStringLiteral("Шаг H"), TEditField::Int, {}, {}, {}, 0}},
                  parent)
{
    FollowMaterialColors(*this, data, {});
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
