#include "refbooks/FrmSD_Pred.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmSelectSpr.h"
#include "orders/AccUsage.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/PredTree.h"
#include "refbooks/RowDrag.h"
#include "core/forms/RefBook.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// The counterparties of all groups, or of one (not of its sub-groups).
const QString kAllSql = QStringLiteral("select * from spr_pred order by name");
const QString kGroupSql = QStringLiteral("select * from spr_pred where id_group = :id order by name");

void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<TPredTreeNode> &nodes)
{
    for (const TPredTreeNode &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, n.caption);
        item->setData(0, kKeyRole, n.key);
        item->setData(0, kNameRole, n.name);
        addNodes(item, tree, n.children);
    }
}

QAction *rename(QAction *action, const char *name)
{
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TFrmSD_Pred::TFrmSD_Pred(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), TV(new QTreeWidget(this)), Rekv(new TRefBook(data, this))
{
    setWindowTitle(msg(MsgId::Counterparties));
    setMinimumSize(790, 393);
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("Выбрать"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Закрыть"));
    SelectNeedsRow = true;
    ARefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));

    // Counterparties of the chosen group.
    Book->SetTable(QStringLiteral("SPR_PRED"), QStringLiteral("ID_PRED"),
                   {QStringLiteral("ID_GROUP"), QStringLiteral("NAME"), QStringLiteral("ADRES"), QStringLiteral("PHONE"),
                    QStringLiteral("INN"), QStringLiteral("PASSPORT"), QStringLiteral("S_ACC_PRC"), QStringLiteral("S_IZD_PRC"),
                    QStringLiteral("S_AKS_PRC"), QStringLiteral("S_JOB_PRC"), QStringLiteral("COD_PRED"), QStringLiteral("DEPNO"),
                    QStringLiteral("OGRN"), QStringLiteral("RS"), QStringLiteral("KS"), QStringLiteral("BANK"), QStringLiteral("BIK")},
                   QStringLiteral("name"));
    // Both read in the order of an index, so that the first screen comes
    // without sorting every counterparty.
    Book->List.setSelectSql(kAllSql);
    Book->List.setParam(QStringLiteral("ID"), 0);
    Book->EditRight = Right::CounterpartiesEdit;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_PRED, IdColumn::ID_PRED);
    Book->Defaults = [this](Dataset &row) {
        row.setField(QStringLiteral("NAME"), msg(MsgId::CounterpartyNew));
        row.setField(QStringLiteral("ID_GROUP"), qMax(0, SelectedGroup()));
        for (const char *field : {"S_ACC_PRC", "S_IZD_PRC", "S_AKS_PRC", "S_JOB_PRC"})
            row.setField(QLatin1String(field), 0);
    };
    Book->IsUnused = [this](const Dataset &row) {
        return IsPredUnused(Data.IBTransaction1, row.field(QStringLiteral("ID_PRED")).toInt());
    };
    // Its requisite values go with it.
    Book->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunBookSql(Data.IBTransaction1, QStringLiteral("delete from spr_pred_rekv_value where id_pred = :id_pred"),
                {{QStringLiteral("id_pred"), row.value(QStringLiteral("ID_PRED"))}});
    };
    rename(Pane->AAdd, "AddItem");
    rename(Pane->ADel, "DelItem");
    rename(Pane->AMod, "ModItem");
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 240},
                      {QStringLiteral("ADRES"), QStringLiteral("Адрес"), 220},
                      {QStringLiteral("PHONE"), QStringLiteral("Телефон"), 120}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew) {
            const int group = SelectedGroup();
            if (group < 0)
                return false;
            if (group == 0) {
                ShowMessage(msg(MsgId::CounterpartyChooseGroupFirst));
                return false;
            }
        }
        return RunDialog<TFrmD_Pred>(Data, row, this);
    };

    // Requisites of the current counterparty: every name, with its value.
    const QString rekvSelect = QStringLiteral(
        "select n.id_rekv id_rekv_name, n.name, v.fvalue, cast(:id_pred as integer) id_pred from spr_pred_rekv_name n "
        "left join spr_pred_rekv_value v on v.id_rekv_name = n.id_rekv and v.id_pred = :id_pred ");
    Rekv->List.setSelectSql(rekvSelect + QStringLiteral("order by n.name"));
    // A value another workstation stored since the list was read is not
    // written over.
    Rekv->List.setRefreshSql(rekvSelect + QStringLiteral("where n.id_rekv = :id_rekv_name"));
    const QString storeValue = QStringLiteral(
        "update or insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (:id_pred, :id_rekv_name, :fvalue) "
        "matching (id_pred, id_rekv_name)");
    Rekv->List.setInsertSql(storeValue);
    Rekv->List.setModifySql(storeValue);
    Rekv->List.setMaster(&Book->List);
    Rekv->KeyField = QStringLiteral("ID_REKV_NAME");
    Rekv->NewKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_REKV_NAME"),
                     NextMaxId(Data.IBTransaction1, IdTable::SPR_PRED_REKV_NAME, IdColumn::ID_REKV));
        row.setField(QStringLiteral("ID_PRED"), Book->CurrentKey());
    };
    // The name is every counterparty's.
    Rekv->AfterWrite = [this](const QVariantMap &row, TRefBook::Write what) {
        const QVariantMap params{{QStringLiteral("id_rekv"), row.value(QStringLiteral("ID_REKV_NAME"))},
                                 {QStringLiteral("name"), row.value(QStringLiteral("NAME")).toString().trimmed()}};
        RunBookSql(Data.IBTransaction1,
            what == TRefBook::Write::Inserted
                ? QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (:id_rekv, :name)")
                : QStringLiteral("update spr_pred_rekv_name set name = :name where id_rekv = :id_rekv"),
            params);
    };
    RekvPane = new TBookPane(*Rekv, QStringLiteral("Rec"), false, this);
    RekvPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 140},
                          {QStringLiteral("FVALUE"), QStringLiteral("Значение"), 160}});
    RekvPane->Edit = [this](Dataset &row, bool) {
        return !Book->IsEmpty() && RunDialog<TFrmESprPredRekv>(Data, row, this);
    };
    disconnect(RekvPane->ADel, nullptr, RekvPane, nullptr);
    connect(RekvPane->ADel, &QAction::triggered, this, &TFrmSD_Pred::ARecDelExecute);
    Panes.append(RekvPane);

    // The group tree and its actions.
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setToolTip(QStringLiteral("Группы контрагентов"));
    TV->setSelectionBehavior(QAbstractItemView::SelectRows);
    const auto action = [this](const char *name, const QString &text, const QKeySequence &key, void (TFrmSD_Pred::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] {
            try {
                (this->*slot)();
            } catch (const std::exception &e) {
                ReportError(e);
            }
        });
        return a;
    };
    AddZag = action("AddZag", QStringLiteral("Добавить"), {}, &TFrmSD_Pred::AddZagExecute);
    DelZag = action("DelZag", QStringLiteral("Удалить"), {}, &TFrmSD_Pred::DelZagExecute);
    ModZag = action("ModZag", QStringLiteral("Изменить"), {}, &TFrmSD_Pred::ModZagExecute);
    TVRequery = action("TVRequery", QStringLiteral("Обновить"), Qt::Key_F5, &TFrmSD_Pred::TVRequeryExecute);
    AMove = action("AMove", QStringLiteral("Перенести"), QKeySequence(Qt::CTRL | Qt::Key_F6), &TFrmSD_Pred::AMoveExecute);
    ARefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    auto *treeTools = new QToolBar(this);
    treeTools->setObjectName(QStringLiteral("ToolsZag"));
    treeTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    treeTools->addActions({AddZag, DelZag, ModZag});
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] {
        try {
            showGroup();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });

    Pane->Grd->setSelectionMode(QAbstractItemView::SingleSelection);
    // A counterparty dragged onto a group moves there.
    DragRows(
        Pane->Grd, TV, [this] { return !Book->IsEmpty() && Data.Rights[Right::CounterpartiesEdit]; },
        [this](const QPoint &at) {
            if (QTreeWidgetItem *target = TV->itemAt(at))
                MovePred(target->data(0, kKeyRole).toInt());
        });

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(treeTools);
    leftLayout->addWidget(TV, 1);
    auto *rekvBox = new QWidget(this);
    auto *rekvLayout = new QVBoxLayout(rekvBox);
    rekvLayout->setContentsMargins(0, 0, 0, 0);
    rekvLayout->addWidget(new QLabel(QStringLiteral("Реквизиты клиента"), rekvBox));
    rekvLayout->addWidget(RekvPane, 1);
    auto *leftSplitter = new QSplitter(Qt::Vertical, this);
    leftSplitter->setObjectName(QStringLiteral("Splitter2"));
    leftSplitter->addWidget(left);
    leftSplitter->addWidget(rekvBox);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Body->removeWidget(Pane);
    splitter->addWidget(leftSplitter);
    splitter->addWidget(Pane);
    splitter->setSizes({300, 520});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(860, 480);
}

void TFrmSD_Pred::FormShow()
{
    try {
        TVRequeryExecute();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    TFrmRefBook::FormShow();
    const auto &rights = Data.Rights;
    for (QAction *a : {AddZag, DelZag, ModZag})
        a->setEnabled(rights[46]);
    RekvPane->AAdd->setEnabled(rights[47]);
    RekvPane->ADel->setEnabled(rights[47]);
    RekvPane->AMod->setEnabled(rights[47] || rights[48]);
    AMove->setEnabled(rights[48]);
}

void TFrmSD_Pred::TVRequeryExecute()
{
    fb::Query q(Data.IBTransaction1, QStringLiteral("select id_group, id_upper, name from spr_pred_group order by id_upper, id_group"));
    q.execute();
    QList<TPredGroupRow> groups;
    while (q.next())
        groups.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    const QSignalBlocker block(TV);
    TV->clear();
    addNodes(nullptr, TV, BuildPredTree(groups, msg(MsgId::Counterparties)));
    TV->expandAll();
    SelectGroup(0);
    if (Book->List.isActive())
        showGroup();
}

int TFrmSD_Pred::SelectedGroup() const
{
    const QTreeWidgetItem *item = TV->currentItem();
    return item ? item->data(0, kKeyRole).toInt() : -1;
}

void TFrmSD_Pred::SelectGroup(int key)
{
    for (QTreeWidgetItemIterator it(TV); *it; ++it) {
        if ((*it)->data(0, kKeyRole).toInt() == key) {
            TV->setCurrentItem(*it);
            return;
        }
    }
}

void TFrmSD_Pred::showGroup()
{
    const int group = qMax(0, SelectedGroup());
    if (!Book->List.isActive() || Book->List.param(QStringLiteral("ID")).toInt() == group)
        return;
    Book->List.setParam(QStringLiteral("ID"), group);
    Book->List.setSelectSql(group == 0 ? kAllSql : kGroupSql);
    Book->List.reopen();
}

void TFrmSD_Pred::AddZagExecute()
{
    const int parentKey = qMax(0, SelectedGroup());
    const TLineAnswer name = AskLine(msg(MsgId::CounterpartyEnterName), msg(MsgId::CounterpartyNewGroup), this);
    if (!name.ok)
        return;
    fb::Transaction &tr = Data.IBTransaction1;
    int key = 0;
    for (int attempt = 1;; ++attempt) {
        TUnitOfWork unit(tr);
        key = NextMaxId(tr, IdTable::SPR_PRED_GROUP, IdColumn::ID_GROUP);
        try {
            RunBookSql(tr, QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (:id_group, :id_upper, :name)"),
                {{QStringLiteral("id_group"), key}, {QStringLiteral("id_upper"), parentKey}, {QStringLiteral("name"), name.text}});
            unit.Commit();
            break;
        } catch (const fb::Error &e) {
            // Another workstation took the key: the next one.
            if (e.kind() != fb::ErrorKind::UniqueKey || attempt >= 4)
                throw;
        }
    }
    QTreeWidgetItem *parentItem = TV->currentItem() ? TV->currentItem() : TV->topLevelItem(0);
    auto *item = new QTreeWidgetItem(parentItem);
    item->setText(0, name.text);
    item->setData(0, kKeyRole, key);
    item->setData(0, kNameRole, name.text);
    parentItem->sortChildren(0, Qt::AscendingOrder);
    parentItem->setExpanded(true);
}

void TFrmSD_Pred::ModZagExecute()
{
    QTreeWidgetItem *item = TV->currentItem();
    if (!item || item->data(0, kKeyRole).toInt() == 0)
        return;
    const TLineAnswer name = AskLine(msg(MsgId::CounterpartyEnterName), item->data(0, kNameRole).toString(), this);
    if (!name.ok)
        return;
    TUnitOfWork unit(Data.IBTransaction1);
    RunBookSql(Data.IBTransaction1, QStringLiteral("update spr_pred_group set name = :name where id_group = :id_group"),
        {{QStringLiteral("name"), name.text}, {QStringLiteral("id_group"), item->data(0, kKeyRole)}});
    unit.Commit();
    item->setText(0, name.text);
    item->setData(0, kNameRole, name.text);
}

void TFrmSD_Pred::DelZagExecute()
{
    QTreeWidgetItem *item = TV->currentItem();
    if (!item || item->data(0, kKeyRole).toInt() == 0)
        return;
    if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    const int key = item->data(0, kKeyRole).toInt();
    fb::Transaction &tr = Data.IBTransaction1;
    TUnitOfWork unit(tr);
    fb::Query upper(tr, QStringLiteral("select id_upper from spr_pred_group where id_group = :id_group with lock"));
    upper.setParam(QStringLiteral("id_group"), key);
    upper.execute();
    if (!upper.next()) {
        ShowMessage(msg(MsgId::CounterpartyDeleteError));
    } else {
        const QVariantMap params{{QStringLiteral("id_group"), key}, {QStringLiteral("id_upper"), upper.value(0).toInt()}};
        upper.close();
        // What the group held moves up a level, so that a group stored later
        // under the same key does not take it over.
        RunBookSql(tr, QStringLiteral("update spr_pred_group set id_upper = :id_upper where id_upper = :id_group"), params);
        RunBookSql(tr, QStringLiteral("update spr_pred set id_group = :id_upper where id_group = :id_group"), params);
        RunBookSql(tr, QStringLiteral("delete from spr_pred_group where id_group = :id_group"), params);
    }
    unit.Commit();
    TVRequeryExecute();
}

void TFrmSD_Pred::ARecDelExecute()
{
    if (Rekv->IsEmpty() || !Rekv->CanEdit())
        return;
    if (AskQuestion(msg(MsgId::CounterpartyAskDeleteDetail)) != MsgAnswer::Yes)
        return;
    const QVariantMap params{{QStringLiteral("id_rekv"), Rekv->List.field(QStringLiteral("ID_REKV_NAME"))}};
    TUnitOfWork unit(Data.IBTransaction1);
    RunBookSql(Data.IBTransaction1, QStringLiteral("delete from spr_pred_rekv_value where id_rekv_name = :id_rekv"), params);
    RunBookSql(Data.IBTransaction1, QStringLiteral("delete from spr_pred_rekv_name where id_rekv = :id_rekv"), params);
    unit.Commit();
    Rekv->List.reopen();
}

void TFrmSD_Pred::MovePred(int idGroup)
{
    if (Book->IsEmpty())
        return;
    const QVariant key = Book->CurrentKey();
    if (!Book->Modify([idGroup](Dataset &row) {
            row.setField(QStringLiteral("ID_GROUP"), idGroup);
            return true;
        }))
        return;
    // Moved out of the group shown, it leaves the list.
    if (qMax(0, SelectedGroup()) > 0) {
        Book->List.reopen();
        if (!Book->Locate(key) && !Book->IsEmpty())
            Book->List.setCurrentRow(Book->List.rowCount() - 1);
    }
}

void TFrmSD_Pred::AMoveExecute()
{
    if (Book->IsEmpty() || !Book->CanEdit())
        return;
    fb::Query q(Data.IBTransaction1, QStringLiteral("select id_group, name from spr_pred_group order by name"));
    q.execute();
    auto *model = new QStandardItemModel(0, 2);
    while (q.next()) {
        auto *name = new QStandardItem;
        name->setData(q.value(1), Qt::DisplayRole);
        auto *id = new QStandardItem;
        id->setData(q.value(0), Qt::DisplayRole);
        model->appendRow({name, id});
    }
    TFrmSelectSpr select(this);
    model->setParent(&select);
    select.Grd->setColumns({{QStringLiteral("ColName"), msg(MsgId::CounterpartyName), 0, {}}});
    select.Grd->setKeyField(1);
    select.Grd->setSourceModel(model);
    select.Grd->setColumnWidth(0, select.Grd->width() - 30);
    if (select.exec() != QDialog::Accepted)
        return;
    const int record = select.Grd->currentRecord();
    if (record < 0)
        return;
    MovePred(model->item(record, 1)->data(Qt::DisplayRole).toInt());
}

TFrmD_Pred::TFrmD_Pred(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Атрибуты организации"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("ADRES"), QStringLiteral("Адрес")},
                   {QStringLiteral("PHONE"), QStringLiteral("Телефон, факс")},
                   {QStringLiteral("INN"), QStringLiteral("ИНН")},
                   {QStringLiteral("PASSPORT"), QStringLiteral("Паспортные данные")},
                   {QStringLiteral("S_ACC_PRC"), QStringLiteral("Скидка на счет, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_IZD_PRC"), QStringLiteral("Скидка на изделия, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_AKS_PRC"), QStringLiteral("Скидка на аксессуары, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_JOB_PRC"), QStringLiteral("Скидка на работы, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]}},
                  parent)
{
    resize(460, 320);
}

TFrmESprPredRekv::TFrmESprPredRekv(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Реквизит клиента"),
                  {{QStringLiteral("NAME"), QStringLiteral("Реквизит"), TEditField::Text, {}, {}, {}, 0, 0, data.Rights[Right::CounterpartiesEditDetails]},
                   {QStringLiteral("FVALUE"), QStringLiteral("Значение"), TEditField::Text, {}, {}, {}, 0, 0, data.Rights[Right::CounterpartiesEdit]}},
                  parent)
{
}
