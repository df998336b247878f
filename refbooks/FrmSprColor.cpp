#include "refbooks/FrmSprColor.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Purchase prices go with a price group.
constexpr int kRightPrices = 73;

ComboItems colorKinds()
{
    return {{msg(MsgId::ColorSimple), 0}, {msg(MsgId::ColorComplex), 1}};
}

const QString kColorSelect = QStringLiteral(
    "select c.id_color, c.name, c.vid, c.color, c.id_color_in, c.id_color_out, ci.name color_in_name, "
    "co.name color_out_name from spr_color c left join spr_color ci on ci.id_color = c.id_color_in "
    "left join spr_color co on co.id_color = c.id_color_out ");
const QString kGroup2Key = QStringLiteral("id_group = :old_id_group and id_group_zena = :old_id_group_zena");
const QString kKodSelect = QStringLiteral(
    "select g3.id_group, g3.id_group_zena, g3.id_color, g3.kod, c.name color_name from spr_color_group3 g3 "
    "left join spr_color c on c.id_color = g3.id_color ");
const QString kKodKey = kGroup2Key + QStringLiteral(" and id_color = :old_id_color");

bool askName(Dataset &row, bool isNew, MsgId caption, QWidget *parent)
{
    return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), QString(), isNew, parent,
                        msg(caption));
}

} // namespace

TFrmSprColor::TFrmSprColor(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Pages(new QTabWidget(this)), Group1(new TRefBook(data, this)),
      Group2(new TRefBook(data, this)), Kod(new TRefBook(data, this))
{
    setWindowTitle(QStringLiteral("Справочник цветов"));
    fb::Transaction &tr = data.IBTransaction1;

    // Colours.
    Book->SetTable(QStringLiteral("SPR_COLOR"), QStringLiteral("ID_COLOR"),
                   {QStringLiteral("NAME"), QStringLiteral("VID"), QStringLiteral("COLOR"), QStringLiteral("ID_COLOR_IN"),
                    QStringLiteral("ID_COLOR_OUT")},
                   QStringLiteral("vid, name"));
    Book->List.setSelectSql(kColorSelect + QStringLiteral("order by c.vid, c.name"));
    Book->List.setRefreshSql(kColorSelect + QStringLiteral("where c.id_color = :id_color"));
    Book->RefreshAfterWrite = true;
    Book->FeedsCache = true;
    Book->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_COLOR"),
                     NextFreeKey(tr, {{"SPR_COLOR", "ID_COLOR"}, {"SPR_COLOR_GROUP3", "ID_COLOR"}}));
    };
    Book->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("VID"), 0);
        row.setField(QStringLiteral("COLOR"), 16777215);
    };
    // Its codes would price a colour made later under the same key.
    Book->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_color = :id_color"),
                   {{QStringLiteral("id_color"), row.value(QStringLiteral("ID_COLOR"))}});
    };
    for (auto [a, name] : {std::pair{Pane->AAdd, "AColorAdd"}, {Pane->ADel, "AColorDel"}, {Pane->AMod, "AColorMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->SetColumns({{QStringLiteral("VID"), QStringLiteral("Вид цвета"), 80, colorKinds()},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                      {QStringLiteral("COLOR"), QStringLiteral("Цвет простой"), 90,
                       {},
                       [](const QVariant &v) { return v.isNull() ? QString() : QStringLiteral("██████"); },
                       [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(WinColorToQColor(v.toInt())); }},
                      {QStringLiteral("COLOR_IN_NAME"), QStringLiteral("Цвет изнутри"), 150},
                      {QStringLiteral("COLOR_OUT_NAME"), QStringLiteral("Цвет снаружи"), 150}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprColor>(Data, row, this); };

    // Colour groups of materials.
    Group1->SetTable(QStringLiteral("SPR_COLOR_GROUP1"), QStringLiteral("ID_GROUP"), {QStringLiteral("NAME")},
                     QStringLiteral("name"));
    Group1->FeedsCache = true;
    Group1->NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_GROUP"),
                     NextFreeKey(tr, {{"SPR_COLOR_GROUP1", "ID_GROUP"},
                                      {"SPR_COLOR_GROUP2", "ID_GROUP"},
                                      {"SPR_COLOR_GROUP3", "ID_GROUP"},
                                      {"SPR_MAT_ZENA", "ID_GROUP_COLOR"},
                                      {"SPR_MAT", "ID_GROUP_COLOR"}}));
    };
    // Its materials would lose their prices, or find another group's.
    Group1->IsUnused = [&tr](const Dataset &row) {
        return SqlValue(tr, QStringLiteral("select first 1 1 from spr_mat where id_group_color = :id_group"),
                        {{QStringLiteral("id_group"), row.field(QStringLiteral("ID_GROUP"))}})
            .isNull();
    };
    Group1->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const QVariantMap key{{QStringLiteral("id_group"), row.value(QStringLiteral("ID_GROUP"))}};
        RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_group = :id_group"), key);
        RunSql(tr, QStringLiteral("delete from spr_color_group2 where id_group = :id_group"), key);
        RunSql(tr, QStringLiteral("delete from spr_mat_zena where id_group_color = :id_group"), key);
    };
    Group1Pane = new TBookPane(*Group1, QStringLiteral("Group1"), false, this);
    Group1Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Цветовая группа (материал)"), 220}});
    Group1Pane->Edit = [this](Dataset &row, bool isNew) { return askName(row, isNew, MsgId::ColorMaterialGroup, this); };
    Panes.append(Group1Pane);

    // Price groups of the current colour group.
    Group2->KeyField = QStringLiteral("ID_GROUP_ZENA");
    Group2->List.setSelectSql(QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 "
                                             "where id_group = :id_group order by name"));
    Group2->List.setRefreshSql(QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 "
                                              "where id_group = :id_group and id_group_zena = :id_group_zena"));
    Group2->List.setInsertSql(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) "
                                             "values (:id_group, :id_group_zena, :name)"));
    Group2->List.setModifySql(QStringLiteral("update spr_color_group2 set name = :name where ") + kGroup2Key);
    Group2->List.setDeleteSql(QStringLiteral("delete from spr_color_group2 where ") + kGroup2Key);
    Group2->LockSql = QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 where ") + kGroup2Key +
                      QStringLiteral(" with lock");
    Group2->List.setMaster(&Group1->List);
    Group2->FeedsCache = true;
    Group2->NewKey = [this, &tr](Dataset &row) {
        const QVariant group = Group1->CurrentKey();
        row.setField(QStringLiteral("ID_GROUP"), group);
        const QVariant max = SqlValue(
            tr,
            QStringLiteral("select max(k) from (select max(id_group_zena) k from spr_color_group2 where id_group = :g "
                           "union all select max(id_group_zena) from spr_color_group3 where id_group = :g "
                           "union all select max(id_group_zena) from spr_mat_zena where id_group_color = :g)"),
            {{QStringLiteral("g"), group}});
        row.setField(QStringLiteral("ID_GROUP_ZENA"), max.toInt() + 1);
    };
    // Every material of the colour group gets its price row in the new
    // price group; a deleted price group takes its prices and codes.
    Group2->AfterWrite = [this, &tr](const QVariantMap &row, TRefBook::Write what) {
        const QVariantMap key{{QStringLiteral("g"), row.value(QStringLiteral("ID_GROUP"))},
                              {QStringLiteral("z"), row.value(QStringLiteral("ID_GROUP_ZENA"))}};
        if (what == TRefBook::Write::Inserted) {
            m_updated = int(RunSql(tr,
                                   QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) "
                                                  "select id_mat, :g, :z, 0 from spr_mat where id_group_color = :g"),
                                   key));
        } else if (what == TRefBook::Write::Deleted) {
            RunSql(tr, QStringLiteral("delete from spr_mat_zena where id_group_color = :g and id_group_zena = :z"), key);
            RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_group = :g and id_group_zena = :z"), key);
        }
    };
    Group2Pane = new TBookPane(*Group2, QStringLiteral("Group2"), false, this);
    Group2Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Ценовая группа (прайс)"), 220}});
    Group2Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Group1->IsEmpty()) && askName(row, isNew, MsgId::ColorPriceGroup, this);
    };
    disconnect(Group2Pane->AAdd, &QAction::triggered, Group2Pane, nullptr);
    connect(Group2Pane->AAdd, &QAction::triggered, this, [this] {
        m_updated = 0;
        if (Group2->Add([this](Dataset &row) { return Group2Pane->Edit(row, true); }) && m_updated > 0)
            ShowMessage(msgFormat(MsgId::ColorMaterialsUpdated, m_updated));
    });
    Panes.append(Group2Pane);

    // Colour codes of the current price group.
    Kod->KeyField = QStringLiteral("ID_COLOR");
    Kod->List.setSelectSql(kKodSelect + QStringLiteral("where g3.id_group = :id_group and g3.id_group_zena = "
                                                       ":id_group_zena order by c.name"));
    Kod->List.setRefreshSql(kKodSelect + QStringLiteral("where g3.id_group = :id_group and g3.id_group_zena = "
                                                        ":id_group_zena and g3.id_color = :id_color"));
    Kod->List.setInsertSql(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) "
                                          "values (:id_group, :id_group_zena, :id_color, :kod)"));
    Kod->List.setModifySql(QStringLiteral("update spr_color_group3 set id_color = :id_color, kod = :kod where ") + kKodKey);
    Kod->List.setDeleteSql(QStringLiteral("delete from spr_color_group3 where ") + kKodKey);
    Kod->LockSql = QStringLiteral("select id_group, id_group_zena, id_color, kod from spr_color_group3 where ") + kKodKey +
                   QStringLiteral(" with lock");
    Kod->List.setMaster(&Group2->List);
    Kod->FeedsCache = true;
    Kod->RefreshAfterWrite = true;
    Kod->NewKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_GROUP"), Group2->List.field(QStringLiteral("ID_GROUP")));
        row.setField(QStringLiteral("ID_GROUP_ZENA"), Group2->List.field(QStringLiteral("ID_GROUP_ZENA")));
    };
    KodPane = new TBookPane(*Kod, QStringLiteral("Kod"), false, this);
    KodPane->SetColumns({{QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 180},
                         {QStringLiteral("KOD"), QStringLiteral("Код"), 90}});
    KodPane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew && Group2->IsEmpty())
            return false;
        if (isNew) {
            row.setField(QStringLiteral("ID_GROUP"), Group2->List.field(QStringLiteral("ID_GROUP")));
            row.setField(QStringLiteral("ID_GROUP_ZENA"), Group2->List.field(QStringLiteral("ID_GROUP_ZENA")));
        }
        return RunDialog<TFrmESprColorGroup3>(Data, row, isNew, this);
    };
    Panes.append(KodPane);

    auto *groups = new QSplitter(Qt::Horizontal, this);
    groups->setObjectName(QStringLiteral("SplitterGroups"));
    groups->addWidget(Group1Pane);
    groups->addWidget(Group2Pane);
    groups->addWidget(KodPane);
    Pages->setObjectName(QStringLiteral("Pages"));
    Body->removeWidget(Pane);
    Pages->addTab(Pane, QStringLiteral("Цвета"));
    Pages->addTab(groups, QStringLiteral("Цветовые группы"));
    Body->addWidget(Pages, 1);
    WindowToolBar();
    resize(900, 560);
}

void TFrmSprColor::FormShow()
{
    TFrmRefBook::FormShow();
    Pages->setCurrentIndex(0);
    // Deleting a price group deletes purchase prices.
    if (Group2->CanEdit())
        Group2Pane->ADel->setEnabled(Data.Rights[kRightPrices]);
}

TFrmESprColor::TFrmESprColor(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Цвет"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("VID"), QStringLiteral(" Вариант цвета "), TEditField::Combo, colorKinds()},
                   {QStringLiteral("COLOR"), QStringLiteral("Простой цвет"), TEditField::Color},
                   {QStringLiteral("ID_COLOR_IN"), QStringLiteral("Цвет изнутри"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select id_color, name from spr_color where vid = 0 order by name"))},
                   {QStringLiteral("ID_COLOR_OUT"), QStringLiteral("Цвет снаружи"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select id_color, name from spr_color where vid = 0 order by name"))}},
                  parent)
{
}

TFrmESprColorGroup3::TFrmESprColorGroup3(TFrmData &data, Dataset &row, bool isNew, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Код цвета"),
                  {{QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, ColorItems(data.IBTransaction1)},
                   {QStringLiteral("KOD"), QStringLiteral("Код")}},
                  parent)
{
    const QVariant group = row.field(QStringLiteral("ID_GROUP"));
    const QVariant stored = isNew ? QVariant() : row.field(QStringLiteral("ID_COLOR"));
    CanClose = [this, &data, group, stored, isNew] {
        const QVariant color = EditorValue(QStringLiteral("ID_COLOR"));
        if (color.isNull() || color.toString().isEmpty()) {
            ShowMessage(msg(MsgId::NoColorChosen));
            return false;
        }
        if (color.toInt() == 0) {
            ShowMessage(msg(MsgId::ColorGroupBadColor));
            return false;
        }
        // A code moved to another colour must find it free, as a new one.
        const bool asNew = isNew || color.toInt() != stored.toInt();
        if (!IsColorGroup3Unique(data.IBTransaction1, group.toInt(), color.toInt(),
                                 asNew ? TColorGroup3Edit::Inserting : TColorGroup3Edit::Editing)) {
            ShowMessage(msg(MsgId::ColorGroupColorNotAllowed));
            return false;
        }
        return true;
    };
}
