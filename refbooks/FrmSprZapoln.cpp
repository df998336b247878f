#include "refbooks/FrmSprZapoln.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

ComboItems layerKinds()
{
    return {{msg(MsgId::GasFilling), 0}, {msg(MsgId::Glass), 1}, {msg(MsgId::SpacerFrame), 2}, {msg(MsgId::Film), 3}};
}

ComboItems calcBases()
{
    return {{msg(MsgId::FillingsForElement), 0}, {msg(MsgId::FillingsByPerimeter), 1}, {msg(MsgId::FillingsByArea), 2}};
}

ComboItems anyColor()
{
    return {{msg(MsgId::FillingsAny), 0}};
}

const QString kElemSelect = QStringLiteral(
    "select e.id_zapoln_elem, e.id_mat, e.id_color, e.name, e.vid, e.w_min, e.w_max, m.name mat_name, m.art mat_art, "
    "m.l from spr_zapoln_elem e left join spr_mat m on m.id_mat = e.id_mat ");
const QString kElemCntColumns = QStringLiteral("id_mat, id_color, kol, vid_rsh, razmer, koeff, step_round, sqrt_min, sqrt_max");
const QString kElemCntSelect = QStringLiteral(
    "select s.id_zapoln_elem, s.id_str, s.id_mat, s.id_color, s.kol, s.vid_rsh, s.razmer, s.koeff, s.step_round, "
    "s.sqrt_min, s.sqrt_max, m.art mat_art, m.name mat_name from spr_zapoln_elem_spec s "
    "left join spr_mat m on m.id_mat = s.id_mat ");
const QString kElemCntKey = QStringLiteral("id_zapoln_elem = :old_id_zapoln_elem and id_str = :old_id_str");
const QString kCntSelect = QStringLiteral(
    "select c.id_zapoln, c.id_str, c.id_mat, c.id_color, c.vid, m.art mat_art, m.name mat_name from spr_zapoln_cnt c "
    "left join spr_mat m on m.id_mat = c.id_mat ");
const QString kCntKey = QStringLiteral("id_zapoln = :old_id_zapoln and id_str = :old_id_str");

} // namespace

bool IsZapolnElemTaken(fb::Transaction &tr, const QVariant &idElem, int idMat, int idColor)
{
    fb::Query q(tr, QStringLiteral("select id_color from spr_zapoln_elem where id_zapoln_elem <> :id_zapoln_elem "
                                   "and id_mat = :id_mat"));
    q.setParam(QStringLiteral("id_zapoln_elem"), idElem.isNull() ? QVariant(-1) : idElem);
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.execute();
    while (q.next()) {
        const int other = q.value(0).toInt();
        if (other == 0 || idColor == 0 || other == idColor)
            return true;
    }
    return false;
}

TFrmSprZapoln::TFrmSprZapoln(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Pages(new QTabWidget(this)), ElemCnt(new TRefBook(data, this)),
      Zag(new TRefBook(data, this)), Cnt(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Заполнения"));
    fb::Transaction &tr = data.IBTransaction1;
    const ComboItems colors = anyColor() + LikeMainArticleItems() + ColorItems(tr);

    // Filling elements.
    Book->SetTable(QStringLiteral("SPR_ZAPOLN_ELEM"), QStringLiteral("ID_ZAPOLN_ELEM"),
                   {QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"), QStringLiteral("NAME"), QStringLiteral("VID"),
                    QStringLiteral("W_MIN"), QStringLiteral("W_MAX")},
                   QStringLiteral("id_zapoln_elem"));
    Book->List.setSelectSql(kElemSelect + QStringLiteral("order by m.art"));
    Book->List.setRefreshSql(kElemSelect + QStringLiteral("where e.id_zapoln_elem = :id_zapoln_elem"));
    Book->RefreshAfterWrite = true;
    Book->FeedsCache = true;
    Book->EditRight = Right::TechBooksEdit;
    Book->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_ZAPOLN_ELEM"), NextFreeKey(tr, {{"SPR_ZAPOLN_ELEM", "ID_ZAPOLN_ELEM"},
                                                                        {"SPR_ZAPOLN_ELEM_SPEC", "ID_ZAPOLN_ELEM"}}));
    };
    Book->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("W_MIN"), 0);
        row.setField(QStringLiteral("W_MAX"), 10000);
    };
    Book->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_zapoln_elem_spec where id_zapoln_elem = :id"),
                   {{QStringLiteral("id"), row.value(QStringLiteral("ID_ZAPOLN_ELEM"))}});
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AMainElemAdd"}, {Pane->ADel, "AMainElemDel"}, {Pane->AMod, "AMainElemMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 110},
                      {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 110, colors},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 150},
                      {QStringLiteral("L"), QStringLiteral("Толщина"), 60},
                      {QStringLiteral("VID"), QStringLiteral("Тип"), 110, layerKinds()},
                      {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN"), 70},
                      {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX"), 70}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmEZapolnElem>(Data, row, this); };

    // What an element brings along.
    ElemCnt->KeyField = QStringLiteral("ID_STR");
    ElemCnt->List.setSelectSql(kElemCntSelect + QStringLiteral("where s.id_zapoln_elem = :id_zapoln_elem order by s.id_str"));
    ElemCnt->List.setRefreshSql(kElemCntSelect + QStringLiteral("where s.id_zapoln_elem = :id_zapoln_elem and s.id_str = :id_str"));
    ElemCnt->List.setInsertSql(QStringLiteral("insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, %1) values "
                                              "(:id_zapoln_elem, :id_str, :id_mat, :id_color, :kol, :vid_rsh, :razmer, "
                                              ":koeff, :step_round, :sqrt_min, :sqrt_max)")
                                   .arg(kElemCntColumns));
    ElemCnt->List.setModifySql(QStringLiteral(
        "update spr_zapoln_elem_spec set id_mat = :id_mat, id_color = :id_color, kol = :kol, vid_rsh = :vid_rsh, "
        "razmer = :razmer, koeff = :koeff, step_round = :step_round, sqrt_min = :sqrt_min, sqrt_max = :sqrt_max where ") +
                               kElemCntKey);
    ElemCnt->List.setDeleteSql(QStringLiteral("delete from spr_zapoln_elem_spec where ") + kElemCntKey);
    ElemCnt->LockSql = QStringLiteral("select %1 from spr_zapoln_elem_spec where %2 with lock").arg(kElemCntColumns, kElemCntKey);
    ElemCnt->List.setMaster(&Book->List);
    ElemCnt->RefreshAfterWrite = true;
    ElemCnt->FeedsCache = true;
    ElemCnt->EditRight = Right::TechBooksEdit;
    ElemCnt->NewKey = [this, &tr](Dataset &row) {
        const int elem = Book->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_ZAPOLN_ELEM"), elem);
        row.setField(QStringLiteral("ID_STR"), NextMaxId(tr, IdTable::SPR_ZAPOLN_ELEM_SPEC, IdColumn::ID_STR,
                                                         {{IdColumn::ID_ZAPOLN_ELEM, elem}}));
    };
    ElemCnt->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {{"KOL", 1.0},        {"VID_RSH", 0},    {"RAZMER", 0.0},
                                                              {"KOEFF", 1.0},      {"STEP_ROUND", 0.0}, {"SQRT_MIN", 0.0},
                                                              {"SQRT_MAX", 100.0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    ElemCntPane = new TBookPane(*ElemCnt, QStringLiteral("ElemCnt"), false, this);
    ElemCntPane->HideWithoutRight = true;
    ElemCntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                             {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 150},
                             {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 110, colors},
                             {QStringLiteral("KOL"), QStringLiteral("Количество"), 70},
                             {QStringLiteral("VID_RSH"), QStringLiteral("База"), 100, calcBases()},
                             {QStringLiteral("RAZMER"), QStringLiteral("Размер"), 60},
                             {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                             {QStringLiteral("STEP_ROUND"), QStringLiteral("Округл."), 55},
                             {QStringLiteral("SQRT_MIN"), QStringLiteral("Площадь минимальная"), 80},
                             {QStringLiteral("SQRT_MAX"), QStringLiteral("Площадь максимальная"), 80}});
    ElemCntPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmEZapolnElemCnt>(Data, row, this);
    };
    Panes.append(ElemCntPane);

    // Typical fillings.
    Zag->SetTable(QStringLiteral("SPR_ZAPOLN_ZAG"), QStringLiteral("ID_ZAPOLN"), {QStringLiteral("NAME")},
                  QStringLiteral("name"));
    Zag->FeedsCache = true;
    Zag->EditRight = Right::TechBooksEdit;
    Zag->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_ZAPOLN"), NextFreeKey(tr, {{"SPR_ZAPOLN_ZAG", "ID_ZAPOLN"},
                                                                   {"SPR_ZAPOLN_CNT", "ID_ZAPOLN"},
                                                                   {"SPR_PR_SYS", "ID_ZAPOLN"},
                                                                   {"SPR_RSKL_ZAPOLN", "ID_ZAPOLN"}}));
    };
    // A system's default filling or a glazing bar's filling stays.
    Zag->IsUnused = [&tr](const Dataset &row) {
        const QVariantMap key{{QStringLiteral("id"), row.field(QStringLiteral("ID_ZAPOLN"))}};
        return SqlValue(tr, QStringLiteral("select first 1 1 from spr_pr_sys where id_zapoln = :id"), key).isNull()
               && SqlValue(tr, QStringLiteral("select first 1 1 from spr_rskl_zapoln where id_zapoln = :id"), key).isNull();
    };
    Zag->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_zapoln_cnt where id_zapoln = :id"),
                   {{QStringLiteral("id"), row.value(QStringLiteral("ID_ZAPOLN"))}});
    };
    ZagPane = new TBookPane(*Zag, QStringLiteral("Zapoln"), false, this);
    for (auto [a, name] : {std::pair{ZagPane->AAdd, "AAddZapoln"}, {ZagPane->ADel, "ADelZapoln"}, {ZagPane->AMod, "AModZapoln"}})
        a->setObjectName(QLatin1String(name));
    ZagPane->HideWithoutRight = true;
    ZagPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 300}});
    ZagPane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), msg(MsgId::FillingsNew), isNew,
                            this, QStringLiteral("Заполнение"));
    };
    Panes.append(ZagPane);

    // Layers of the current typical filling, in order.
    Cnt->KeyField = QStringLiteral("ID_STR");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where c.id_zapoln = :id_zapoln order by c.id_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where c.id_zapoln = :id_zapoln and c.id_str = :id_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) "
                                          "values (:id_zapoln, :id_str, :id_mat, :id_color, :vid)"));
    Cnt->List.setModifySql(QStringLiteral("update spr_zapoln_cnt set id_mat = :id_mat, id_color = :id_color, vid = :vid "
                                          "where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_zapoln_cnt where ") + kCntKey);
    Cnt->LockSql = QStringLiteral("select id_mat, id_color, vid from spr_zapoln_cnt where %1 with lock").arg(kCntKey);
    Cnt->List.setMaster(&Zag->List);
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = Right::TechBooksEdit;
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int filling = Zag->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_ZAPOLN"), filling);
        row.setField(QStringLiteral("ID_STR"),
                     NextMaxId(tr, IdTable::SPR_ZAPOLN_CNT, IdColumn::ID_STR, {{IdColumn::ID_ZAPOLN, filling}}));
    };
    CntPane = new TBookPane(*Cnt, QStringLiteral("Mat"), false, this);
    for (auto [a, name] : {std::pair{CntPane->AAdd, "AAddMat"}, {CntPane->ADel, "ADelMat"}, {CntPane->AMod, "AModMat"}})
        a->setObjectName(QLatin1String(name));
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("VID"), QStringLiteral("Тип"), 110, layerKinds()},
                         {QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 110},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 130, colors}});
    CntPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag->IsEmpty()) && RunDialog<TFrmESprZapolnCnt>(Data, row, this);
    };
    AMatMoveUpper = new QAction(QStringLiteral("Вверх"), this);
    AMatMoveUpper->setObjectName(QStringLiteral("AMatMoveUpper"));
    AMatMoveDown = new QAction(QStringLiteral("Вниз"), this);
    AMatMoveDown->setObjectName(QStringLiteral("AMatMoveDown"));
    CntPane->Tools->addActions({AMatMoveUpper, AMatMoveDown});
    CntPane->EditActions = {AMatMoveUpper, AMatMoveDown};
    connect(AMatMoveUpper, &QAction::triggered, this, [this] { MoveLayer(false); });
    connect(AMatMoveDown, &QAction::triggered, this, [this] { MoveLayer(true); });
    Panes.append(CntPane);

    auto *elements = new QSplitter(Qt::Vertical, this);
    elements->setObjectName(QStringLiteral("SplitterElem"));
    Body->removeWidget(Pane);
    elements->addWidget(Pane);
    elements->addWidget(ElemCntPane);
    auto *typical = new QSplitter(Qt::Vertical, this);
    typical->setObjectName(QStringLiteral("SplitterZapoln"));
    typical->addWidget(ZagPane);
    typical->addWidget(CntPane);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->addTab(elements, QStringLiteral("Элементы заполнения"));
    Pages->addTab(typical, QStringLiteral("Типовые заполнения"));
    Body->addWidget(Pages, 1);
    WindowToolBar();
    resize(900, 600);
}

void TFrmSprZapoln::FormShow()
{
    TFrmRefBook::FormShow();
    Pages->setCurrentIndex(0);
}

void TFrmSprZapoln::MoveLayer(bool down)
{
    if (!Cnt->CanEdit() || Cnt->IsEmpty())
        return;
    fb::Transaction &tr = Data.IBTransaction1;
    const QVariant filling = Cnt->List.field(QStringLiteral("ID_ZAPOLN"));
    const QVariant idStr = Cnt->List.field(QStringLiteral("ID_STR"));
    try {
        TUnitOfWork unit(tr);
        fb::Query next(tr, down ? QStringLiteral("select first 1 id_str, id_mat, id_color, vid from spr_zapoln_cnt "
                                                 "where id_zapoln = :id_zapoln and id_str > :id_str order by id_str")
                                : QStringLiteral("select first 1 id_str, id_mat, id_color, vid from spr_zapoln_cnt "
                                                 "where id_zapoln = :id_zapoln and id_str < :id_str order by id_str desc"));
        next.setParam(QStringLiteral("id_zapoln"), filling);
        next.setParam(QStringLiteral("id_str"), idStr);
        next.execute();
        if (!next.next())
            return;
        const QVariant other = next.value(0);
        const QVariantMap theirs{{QStringLiteral("id_mat"), next.value(1)},
                                 {QStringLiteral("id_color"), next.value(2)},
                                 {QStringLiteral("vid"), next.value(3)}};
        next.close();
        fb::Query mine(tr, QStringLiteral("select id_mat, id_color, vid from spr_zapoln_cnt where id_zapoln = :id_zapoln "
                                          "and id_str = :id_str with lock"));
        mine.setParam(QStringLiteral("id_zapoln"), filling);
        mine.setParam(QStringLiteral("id_str"), idStr);
        mine.execute();
        if (!mine.next())
            return;
        const QVariantMap ours{{QStringLiteral("id_mat"), mine.value(0)},
                               {QStringLiteral("id_color"), mine.value(1)},
                               {QStringLiteral("vid"), mine.value(2)}};
        mine.close();
        const QString update = QStringLiteral("update spr_zapoln_cnt set id_mat = :id_mat, id_color = :id_color, "
                                              "vid = :vid where id_zapoln = :id_zapoln and id_str = :id_str");
        QVariantMap a = theirs, c = ours;
        a.insert(QStringLiteral("id_zapoln"), filling);
        a.insert(QStringLiteral("id_str"), idStr);
        c.insert(QStringLiteral("id_zapoln"), filling);
        c.insert(QStringLiteral("id_str"), other);
        RunSql(tr, update, a);
        RunSql(tr, update, c);
        unit.Commit();
        Cnt->MarkChanged();
        Cnt->List.reopen();
        Cnt->Locate(other);
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

TFrmEZapolnElem::TFrmEZapolnElem(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, anyColor()},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование для формулы")},
                   {QStringLiteral("VID"), QStringLiteral("Тип"), TEditField::Combo, layerKinds()},
                   {QStringLiteral("W_MIN"), QStringLiteral("Минимальная длина стороны, мм"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("W_MAX"), QStringLiteral("Максимальная длина стороны, мм"), TEditField::Int, {}, {}, {}, 0}},
                  parent)
{
    FollowMaterialColors(*this, data, anyColor());
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
    const QVariant id = row.field(QStringLiteral("ID_ZAPOLN_ELEM"));
    CanClose = [this, &data, id] {
        if (IsZapolnElemTaken(data.IBTransaction1, id, EditorValue(QStringLiteral("ID_MAT")).toInt(),
                              EditorValue(QStringLiteral("ID_COLOR")).toInt())) {
            ShowMessage(msg(MsgId::FillingElementExists));
            return false;
        }
        return true;
    };
}

TFrmEZapolnElemCnt::TFrmEZapolnElemCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Состав элемента заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, LikeMainArticleItems()},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Float},
                   {QStringLiteral("VID_RSH"), QStringLiteral("База расчета"), TEditField::Combo, calcBases()},
                   {QStringLiteral("RAZMER"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг округления"), TEditField::Float},
                   {QStringLiteral("SQRT_MIN"), QStringLiteral("Площадь минимальная"), TEditField::Float},
                   {QStringLiteral("SQRT_MAX"), QStringLiteral("Площадь максимальная"), TEditField::Float}},
                  parent)
{
    FollowMaterialColors(*this, data, LikeMainArticleItems());
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}

TFrmESprZapolnCnt::TFrmESprZapolnCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент типового заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select distinct e.id_mat, trim(coalesce(m.art, '')) || '  ' || "
                                                  "trim(coalesce(m.name, '')) from spr_zapoln_elem e "
                                                  "left join spr_mat m on m.id_mat = e.id_mat order by 2"))},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("VID"), QStringLiteral("Тип"), TEditField::Combo, layerKinds(), {}, {}, -999999999,
                    999999999, false}},
                  parent)
{
    auto *material = qobject_cast<QComboBox *>(Editor(QStringLiteral("ID_MAT")));
    auto *color = qobject_cast<QComboBox *>(Editor(QStringLiteral("ID_COLOR")));
    const auto follow = [this, &data, material, color](bool kind) {
        if (material->currentIndex() < 0)
            return;
        setComboItems(*color, PricedColorItems(data.IBTransaction1, material->currentData().toInt()));
        if (color->currentIndex() < 0 && color->count() > 0)
            color->setCurrentIndex(0);
        if (kind)
            SetEditorValue(QStringLiteral("VID"),
                           SqlValue(data.IBTransaction1,
                                    QStringLiteral("select first 1 vid from spr_zapoln_elem where id_mat = :id_mat"),
                                    {{QStringLiteral("id_mat"), material->currentData()}}));
    };
    color->setCurrentIndex(-1);
    follow(false);
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
    if (color->currentIndex() < 0 && color->count() > 0)
        color->setCurrentIndex(0);
    connect(material, qOverload<int>(&QComboBox::currentIndexChanged), this, [follow] { follow(true); });
    CanClose = [this] {
        if (EditorValue(QStringLiteral("ID_MAT")).isNull()) {
            ShowMessage(msg(MsgId::ChooseMaterial));
            return false;
        }
        if (EditorValue(QStringLiteral("ID_COLOR")).isNull()) {
            ShowMessage(msg(MsgId::FillingContentChooseColor));
            return false;
        }
        return true;
    };
}
