#include "cloud/forms/CloudDocPublishTabs.h"

#include "cloud/Cloud2Client.h"
#include "cloud/OrdersClient.h"
#include "cloud/forms/FrmECloudDocDep.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace {

QAction *action(QWidget *owner, const char *name, const QString &caption, int tag = 0)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setData(tag);
    return a;
}

// The program has no help; the button is there as in every cloud tab.
QAction *helpAction(QWidget *owner)
{
    QAction *a = action(owner, "AHelp", QStringLiteral("Помощь"));
    a->setShortcut(Qt::Key_F1);
    a->setEnabled(false);
    return a;
}

QToolBar *toolBar(QWidget *owner, const QList<QAction *> &actions)
{
    auto *tools = new QToolBar(owner);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions(actions);
    return tools;
}

GridView *grid(QWidget *owner, const char *name, QStandardItemModel *model, const QList<GridColumn> &columns)
{
    auto *g = new GridView(owner);
    g->setObjectName(QLatin1String(name));
    g->setSourceModel(model);
    g->setColumns(columns);
    g->setColumnWidth(0, 60); // the check box
    return g;
}

class Busy
{
public:
    explicit Busy(QAction *action) : m_action(action) { m_action->setEnabled(false); }
    ~Busy()
    {
        if (m_action)
            m_action->setEnabled(true);
    }

private:
    QPointer<QAction> m_action;
};

// Runs a call of the orders service with the stored login while the action
// is disabled: the tab keeps answering, and a second click would send
// twice. Nothing when the tab went away meanwhile.
std::optional<int> busyCall(QWidget *tab, QAction *action, const std::function<int(const QString &, const QString &)> &call)
{
    QPointer<QWidget> alive(tab);
    int code;
    {
        Busy busy(action);
        Cloud2UpdateSession();
        code = call(Cloud2Session.user_name, Cloud2Session.pass);
    }
    if (!alive)
        return std::nullopt;
    return code;
}

void showCode(MsgId text, int code)
{
    ShowError(QStringLiteral("%1 [%2]").arg(msg(text)).arg(code), msg(MsgId::Error));
}

QStandardItem *checkItem(bool checked)
{
    auto *item = new QStandardItem;
    item->setEditable(false);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QStandardItem *item(const QVariant &value)
{
    auto *i = new QStandardItem;
    i->setEditable(false);
    i->setData(value, Qt::DisplayRole);
    return i;
}

void focusRow(GridView *grid, int row)
{
    if (row >= 0 && row < grid->sourceModel()->rowCount())
        grid->setCurrentIndex(grid->indexOfRecord(row));
}

} // namespace

TCloudDocOfferTab::TCloudDocOfferTab(TFrmData &data, const Texts &texts, QWidget *parent)
    : QWidget(parent), Mem(new QStandardItemModel(0, 3, this)), m_data(data)
{
    setObjectName(QLatin1String(texts.tab));
    Grd = grid(this, texts.grid, Mem,
               {{QStringLiteral("ColAct"), QStringLiteral("Активно"), 0, {}},
                {QStringLiteral("ColName"), texts.nameCaption, 1, {}},
                {QLatin1String(texts.key), QString(), 2, {}}});
    Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grd->setColumnWidth(1, 300);
    AHelp = helpAction(this);
    AAct = action(this, texts.act, texts.actCaption, 1);
    AUnAct = action(this, texts.unAct, texts.unActCaption);
    ASave = action(this, texts.save, QStringLiteral("Сохранить"));
    ARefresh = action(this, texts.refresh, QStringLiteral("Обновить"));
    connect(AAct, &QAction::triggered, this, [this] { MarkRows(true); });
    connect(AUnAct, &QAction::triggered, this, [this] { MarkRows(false); });
    connect(ASave, &QAction::triggered, this, [this] { Save(); });
    connect(ARefresh, &QAction::triggered, this, [this] { Refresh(); });
    auto *version = new QLabel(QStringLiteral("Версия вариантов заполнения в облаке - "), this);
    version->setObjectName(QStringLiteral("LVersion"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar(this, {AAct, AUnAct, ASave, ARefresh, AHelp}));
    layout->addWidget(Grd, 1);
    layout->addWidget(version);
}

bool TCloudDocOfferTab::IsActive(int row) const
{
    return Mem->item(row, 0)->checkState() == Qt::Checked;
}

void TCloudDocOfferTab::MarkRows(bool active)
{
    QList<int> rows;
    for (const QModelIndex &index : Grd->selectionModel()->selectedRows())
        if (const int record = Grd->gridModel()->record(index); record >= 0)
            rows.append(record);
    if (rows.isEmpty()) {
        const int current = Grd->currentRecord();
        if (current >= 0 && IsActive(current))
            rows.append(current);
    }
    for (int row : rows)
        Mem->item(row, 0)->setCheckState(active ? Qt::Checked : Qt::Unchecked);
}

void TCloudDocOfferTab::Fill(const QList<std::pair<int, QString>> &rows,
                             const std::function<bool(int, const QString &)> &active)
{
    const int focused = FocusedKey();
    Mem->removeRows(0, Mem->rowCount());
    int focus = 0;
    for (const auto &[key, name] : rows) {
        if (key == focused)
            focus = Mem->rowCount();
        Mem->appendRow({checkItem(active(key, name)), item(name), item(key)});
    }
    m_open = true;
    focusRow(Grd, focus);
}

int TCloudDocOfferTab::FocusedKey() const
{
    const int row = Grd->currentRecord();
    return row >= 0 ? Mem->item(row, 2)->data(Qt::DisplayRole).toInt() : 0;
}

QList<std::pair<int, QString>> TCloudDocOfferTab::ActiveRows() const
{
    QList<std::pair<int, QString>> rows;
    for (int row = 0; row < Mem->rowCount(); ++row)
        if (IsActive(row))
            rows.append({Mem->item(row, 2)->data(Qt::DisplayRole).toInt(), Mem->item(row, 1)->text()});
    return rows;
}

TCloudDocZapolnTab::TCloudDocZapolnTab(TFrmData &data, QWidget *parent)
    : TCloudDocOfferTab(data,
                        {"TabZapoln", "GrdZapoln", "id", QStringLiteral("Заполнение"), "AZapolnAct", "AZapolnUnact",
                         "AZapolnSave", "AZapolnRefresh", QStringLiteral("Активно"), QStringLiteral("Не активно")},
                        parent)
{
}

void TCloudDocZapolnTab::Refresh()
{
    QStringList offered;
    const std::optional<int> code = busyCall(this, ARefresh, [&](const QString &login, const QString &pass) {
        return OrdersReceiveSprConsts(login, pass, QString(), 0, offered);
    });
    if (!code)
        return;
    if (*code != OrdersDone) {
        showCode(MsgId::CloudDocFillingsGetError, *code);
        return;
    }
    QList<std::pair<int, QString>> rows;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select distinct name from spr_zapoln_zag order by name"));
    q.execute();
    while (q.next())
        rows.append({int(rows.size()) + 1, q.value(0).toString()});
    Fill(rows, [&offered](int, const QString &name) { return offered.contains(name); });
}

void TCloudDocZapolnTab::Save()
{
    if (!m_open)
        return;
    QStringList names;
    for (const auto &row : ActiveRows())
        names << row.second;
    const std::optional<int> code = busyCall(this, ASave, [&](const QString &login, const QString &pass) {
        return OrdersSendSprConsts(login, pass, 0, names);
    });
    if (code && *code != OrdersDone)
        showCode(MsgId::CloudDocFillingsSendError, *code);
}

TCloudDocBlankTab::TCloudDocBlankTab(TFrmData &data, QWidget *parent)
    : TCloudDocOfferTab(data,
                        {"TabBlank", "GrdBlank", "id_blank", QStringLiteral("Бланк"), "ABlankAct", "ABlankUnAct",
                         "ABlankSave", "ABlankRefresh", QStringLiteral("Активен"), QStringLiteral("Не активен")},
                        parent)
{
}

void TCloudDocBlankTab::Refresh()
{
    QByteArray stream;
    const std::optional<int> code = busyCall(this, ARefresh, [&](const QString &login, const QString &pass) {
        return OrdersReceiveSprBlanks(login, pass, stream);
    });
    if (!code)
        return;
    // A document we cannot read counts as a failed call.
    const std::optional<QSet<int>> offered = *code == OrdersDone ? ReadSprBlanksDocument(stream) : std::nullopt;
    if (!offered) {
        showCode(MsgId::CloudDocLetterheadsGetError, *code == OrdersDone ? int(OrdersFailed) : *code);
        return;
    }
    // With nothing offered yet every blank is listed, so that the first
    // ones can be offered.
    QList<std::pair<int, QString>> rows;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select id_blank, name from spr_blank order by id_blank"));
    q.execute();
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString()});
    Fill(rows, [&offered](int id, const QString &) { return offered->contains(id); });
}

void TCloudDocBlankTab::Save()
{
    if (!m_open)
        return;
    QList<TCloudBlank> blanks;
    for (const auto &[id, name] : ActiveRows())
        blanks.append({id, name});
    const QByteArray document = SendSprBlanksDocument(blanks);
    const std::optional<int> code = busyCall(this, ASave, [&](const QString &login, const QString &pass) {
        return OrdersSendSprBlanks(login, pass, document);
    });
    if (code && *code != OrdersDone)
        showCode(MsgId::CloudDocLetterheadsSendError, *code);
}

TCloudDocDepsTab::TCloudDocDepsTab(QWidget *parent)
    : QWidget(parent), Mem(new QStandardItemModel(0, 6, this)), EditDep(EditCloudDep)
{
    setObjectName(QStringLiteral("TabDeps"));
    ADepAdd = action(this, "ADepAdd", QStringLiteral("Добавить"));
    ADepDel = action(this, "ADepDel", QStringLiteral("Удалить"));
    ADepMod = action(this, "ADepMod", QStringLiteral("Изменить"));
    ADepSave = action(this, "ADepSave", QStringLiteral("Сохранить"));
    ADepRefresh = action(this, "ADepRefresh", QStringLiteral("Обновить"));
    AHelp = helpAction(this);
    Grd = grid(this, "GrdDeps", Mem,
               {{QStringLiteral("ColAct"), QStringLiteral("Акт"), 0, {}},
                {QStringLiteral("ColDepno"), QStringLiteral("№"), 1, {}},
                {QStringLiteral("ColUserName"), QStringLiteral("Телефон"), 2, {}},
                {QStringLiteral("ColName"), QStringLiteral("Наименование"), 3, {}},
                {QStringLiteral("ColKoeff"), QStringLiteral("Коэфф."), 4, {}},
                {QStringLiteral("ColUserCode"), QStringLiteral("Код"), 5, {}}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar(this, {ADepAdd, ADepDel, ADepMod, ADepSave, ADepRefresh, AHelp}));
    layout->addWidget(Grd, 1);
    connect(ADepAdd, &QAction::triggered, this, &TCloudDocDepsTab::ADepAddExecute);
    connect(ADepDel, &QAction::triggered, this, &TCloudDocDepsTab::ADepDelExecute);
    connect(ADepMod, &QAction::triggered, this, &TCloudDocDepsTab::ADepModExecute);
    connect(ADepSave, &QAction::triggered, this, &TCloudDocDepsTab::ADepSaveExecute);
    connect(ADepRefresh, &QAction::triggered, this, &TCloudDocDepsTab::ADepRefreshExecute);
    connect(Grd, &QAbstractItemView::doubleClicked, this, &TCloudDocDepsTab::ADepModExecute);
}

void TCloudDocDepsTab::setRow(int r, const TCloudDep &dep)
{
    if (r == Mem->rowCount())
        Mem->appendRow({checkItem(false), item({}), item({}), item({}), item({}), item({})});
    // In place: the grid keeps its current row.
    Mem->item(r, 0)->setCheckState(dep.is_act ? Qt::Checked : Qt::Unchecked);
    const QVariantList values{dep.depno, dep.user_name, dep.name, dep.koeff_price, dep.user_code};
    for (int c = 1; c <= values.size(); ++c)
        Mem->item(r, c)->setData(values.at(c - 1), Qt::DisplayRole);
}

TCloudDep TCloudDocDepsTab::row(int r) const
{
    const auto value = [&](int c) { return Mem->item(r, c)->data(Qt::DisplayRole); };
    return {value(2).toString(), value(1).toInt(), value(3).toString(), value(4).toDouble(),
            Mem->item(r, 0)->checkState() == Qt::Checked, value(5).toString()};
}

int TCloudDocDepsTab::currentRow() const
{
    return Grd->currentRecord();
}

QList<TCloudDep> TCloudDocDepsTab::Deps() const
{
    QList<TCloudDep> deps;
    for (int r = 0; r < Mem->rowCount(); ++r)
        deps.append(row(r));
    return deps;
}

void TCloudDocDepsTab::ADepRefreshExecute()
{
    QByteArray stream;
    const std::optional<int> code = busyCall(this, ADepRefresh, [&](const QString &login, const QString &pass) {
        return OrdersReceiveDeps(login, pass, stream);
    });
    if (!code)
        return;
    const std::optional<QList<TCloudDep>> deps = *code == OrdersDone ? ReadDepsDocument(stream) : std::nullopt;
    if (!deps) {
        showCode(MsgId::CloudDocDepartmentsGetError, *code == OrdersDone ? int(OrdersFailed) : *code);
        return;
    }
    const int current = currentRow();
    const QString focused = current >= 0 ? row(current).user_name : QString();
    Mem->removeRows(0, Mem->rowCount());
    int focus = 0;
    for (const TCloudDep &dep : *deps) {
        if (dep.user_name == focused)
            focus = Mem->rowCount();
        setRow(Mem->rowCount(), dep);
    }
    focusRow(Grd, focus);
}

void TCloudDocDepsTab::ADepAddExecute()
{
    TCloudDep dep;
    dep.depno = 1;
    dep.koeff_price = 1;
    dep.is_act = true;
    if (!EditDep(this, dep))
        return;
    setRow(Mem->rowCount(), dep);
    focusRow(Grd, Mem->rowCount() - 1);
}

void TCloudDocDepsTab::ADepModExecute()
{
    const int r = currentRow();
    if (r < 0)
        return;
    TCloudDep dep = row(r);
    if (EditDep(this, dep))
        setRow(r, dep);
}

void TCloudDocDepsTab::ADepDelExecute()
{
    const int r = currentRow();
    if (r < 0)
        return;
    if (AskQuestion(msg(MsgId::AskDelete), MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) == MsgAnswer::Yes)
        Mem->removeRow(r);
}

void TCloudDocDepsTab::ADepSaveExecute()
{
    const QByteArray document = SendDepsDocument(Deps());
    const std::optional<int> code = busyCall(this, ADepSave, [&](const QString &login, const QString &pass) {
        return OrdersSendDeps(login, pass, document);
    });
    if (code && *code != OrdersDone)
        showCode(MsgId::CloudDocDepartmentsSendError, *code);
}

TCloudDocPublishTabs AddCloudDocPublishTabs(QTabWidget &tabs, TFrmData &data)
{
    TCloudDocPublishTabs added{new TCloudDocZapolnTab(data), new TCloudDocBlankTab(data), new TCloudDocDepsTab};
    tabs.addTab(added.zapoln, QStringLiteral("Варианты заполнений"));
    tabs.addTab(added.blank, QStringLiteral("Бланки"));
    tabs.addTab(added.deps, QStringLiteral("Отделы"));
    return added;
}
