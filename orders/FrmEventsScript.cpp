/*
 * Shows the event scripts as a tree of kinds beside a grid, and starts their editing, deletion,
 * import and export. The node selected in the tree decides what reopen reads: it fills m_rows and,
 * in the same order, the model under the grid, so that a record number of the grid is an index
 * into m_rows. The row's id, not its position, carries the selection over a reload. The actions
 * and the reloads run through guarded, which turns an exception into a reported error.
 */
#include "orders/FrmEventsScript.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/ValueLists.h"
#include "orders/EventScripts.h"
#include "orders/ScriptEditor.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QFileDialog>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString ModuleFilter = QStringLiteral("Zelko модули (*.zlm)");

} // namespace

TFrmEventsScript::TFrmEventsScript(TFrmData &data, const TEventScriptHooks &events, QWidget *parent)
    : TMyForm(parent), TV(new QTreeWidget(this)), Grd(new GridView(this)), m_data(data), m_events(events),
      m_model(new QStandardItemModel(this))
{
    setWindowTitle(QStringLiteral("Обработка событий"));
    // Makes an action that runs a method of this window. The handler goes through guarded because
    // an exception must not leave a slot and pass through Qt's event loop. addAction on the window
    // lets the shortcut work without the tool bar having the focus.
    const auto action = [this](const char *name, const QString &text, const QKeySequence &key,
                               void (TFrmEventsScript::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
        return a;
    };
    AAdd = action("AAdd", QStringLiteral("Добавить"), Qt::Key_Insert, &TFrmEventsScript::AAddExecute);
    ADel = action("ADel", QStringLiteral("Удалить"), Qt::Key_Delete, &TFrmEventsScript::ADelExecute);
    AMod = action("AMod", QStringLiteral("Изменить"), Qt::Key_F3, &TFrmEventsScript::AModExecute);
    ARefreshTV = action("ARefreshTV", QStringLiteral("Обновить"), {}, &TFrmEventsScript::ARefreshTVExecute);
    AImport = action("AImport", QStringLiteral("Импорт"), {}, &TFrmEventsScript::AImportExecute);
    AExport = action("AExport", QStringLiteral("Экспорт"), {}, &TFrmEventsScript::AExportExecute);
    AClose = new QAction(QStringLiteral("Закрыть"), this);
    AClose->setObjectName(QStringLiteral("AClose"));
    connect(AClose, &QAction::triggered, this, &QDialog::reject);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->addActions({AAdd, AMod, ADel});
    tools->addSeparator();
    tools->addActions({ARefreshTV, AImport, AExport});
    tools->addSeparator();
    tools->addAction(AClose);

    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    ComboItems moments;
    FillEventVidCombo(moments);
    Grd->setObjectName(QStringLiteral("Grd"));
    // The third value of a column is its position in the rows that reopen appends: 0 IDX, 1
    // IS_ACT, 2 NAME, 3 VID. Position 4 holds ID_EVENT, which has no column and serves as the key
    // below. Changing the order here or there alone would show values under the wrong caption.
    Grd->setColumns({{QStringLiteral("ColIdx"), QStringLiteral("Порядок"), 0, {}},
                     {QStringLiteral("ColIsAct"), QStringLiteral("Акт."), 1, {{QStringLiteral("✔"), QStringLiteral("T")}}},
                     {QStringLiteral("ColName"), QStringLiteral("Наименование"), 2, {}},
                     {QStringLiteral("ColVid"), QStringLiteral("Вид"), 3, moments}});
    Grd->setKeyField(4);
    Grd->setSourceModel(m_model);
    for (const auto &[column, width] : {std::pair{0, 70}, {1, 50}, {2, 240}, {3, 260}})
        Grd->setColumnWidth(column, width);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(TV);
    splitter->addWidget(Grd);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({260, 560});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(splitter, 1);

    connect(TV, &QTreeWidget::currentItemChanged, this, [this] { guarded([this] { reopen(); }); });
    // Goes through the action, not the method, so that a double click has the same error handling
    // as the button and F3.
    connect(Grd, &QAbstractItemView::doubleClicked, this, [this] { AMod->trigger(); });
    resize(820, 480);
}

void TFrmEventsScript::FormShow()
{
    TMyForm::FormShow();
    guarded([this] {
        buildTree();
        reopen();
    });
}

// Catches what derives from std::exception, which takes in fb::Error and TEventModuleError as far
// as they do; anything else passes on.
void TFrmEventsScript::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmEventsScript::buildTree()
{
    // Clearing and refilling the tree changes the current item several times, and each change
    // would reload the grid through currentItemChanged. The signals are held back, so a caller has
    // to call reopen itself afterwards, as FormShow and ARefreshTVExecute do.
    const QSignalBlocker block(TV);
    // Taken before clear, which destroys the items. On the first call there is no item and the
    // answer is 0, so SelectVid below selects the root.
    const int selected = SelectedVid();
    TV->clear();
    const auto node = [](QTreeWidgetItem *item, const QString &caption, int vid) {
        item->setText(0, caption);
        item->setData(0, Qt::UserRole, vid);
        return item;
    };
    QTreeWidgetItem *root = node(new QTreeWidgetItem(TV), msg(MsgId::ScriptEvents), 0);
    const std::tuple<MsgId, int, MsgId> groups[] = {
        {MsgId::Products, EventVidIzdGroup, MsgId::EventAfterProductSave},
        {MsgId::EventAccessories, EventVidAksGroup, MsgId::EventKitAdd},
        {MsgId::EventAccounts, EventVidAccGroup, MsgId::EventBeforePriceCalc},
    };
    for (const auto &[group, vid, moment] : groups) {
        QTreeWidgetItem *item = node(new QTreeWidgetItem(root), msg(group), vid);
        // A group has one moment here, numbered right after it: 100 gives 101, 200 gives 201 and
        // 300 gives 301, as in TEventVid. A second moment of a group would need its own entry.
        node(new QTreeWidgetItem(item), msg(moment), vid + 1);
    }
    TV->expandAll();
    SelectVid(selected);
}

int TFrmEventsScript::SelectedVid() const
{
    return TV->currentItem() ? TV->currentItem()->data(0, Qt::UserRole).toInt() : 0;
}

// Takes the first node with that kind in tree order. A kind that no node has leaves the selection
// as it was.
void TFrmEventsScript::SelectVid(int vid)
{
    for (QTreeWidgetItemIterator it(TV); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == vid) {
            TV->setCurrentItem(*it);
            return;
        }
    }
}

void TFrmEventsScript::reopen()
{
    // Has to be read before m_rows is replaced: CurrentId looks the grid's record up in the old
    // rows, and with the new ones it could name another script.
    const int current = CurrentId();
    m_rows = ListEventScripts(m_data.IBTransaction1, SelectedVid());
    m_model->removeRows(0, m_model->rowCount());
    for (const TEventScriptListRow &r : std::as_const(m_rows)) {
        QList<QStandardItem *> items;
        for (const QVariant &v : {QVariant(r.IDX), QVariant(r.IS_ACT), QVariant(r.NAME), QVariant(r.VID), QVariant(r.ID_EVENT)}) {
            auto *item = new QStandardItem;
            // Stored as a QVariant and not as text, so that IDX, VID and the key stay numbers in
            // the model.
            item->setData(v, Qt::DisplayRole);
            items << item;
        }
        m_model->appendRow(items);
    }
    SelectScript(current);
}

int TFrmEventsScript::CurrentId() const
{
    const int record = Grd->currentRecord();
    return record >= 0 && record < m_rows.size() ? m_rows.at(record).ID_EVENT : 0;
}

// Selects a script by its key, or the first record when the key is not there, for example after
// its deletion or under another node. A grid row need not have the number of its record, so the
// rows are searched for the one that shows the record.
void TFrmEventsScript::SelectScript(int idEvent)
{
    int record = Grd->gridModel()->recordByKey(idEvent);
    if (record < 0 && !m_rows.isEmpty())
        record = 0;
    for (int row = 0; row < Grd->gridModel()->rowCount(); ++row) {
        const QModelIndex index = Grd->gridModel()->index(row, 0);
        if (Grd->gridModel()->record(index) == record) {
            Grd->setCurrentIndex(index);
            return;
        }
    }
}

bool TFrmEventsScript::edit(TEventScriptRow &row)
{
    TFrmEEventsScript editor(m_data, m_events, row, this);
    return editor.exec() == QDialog::Accepted;
}

void TFrmEventsScript::AAddExecute()
{
    // The root stands for no kind, so nothing can be added there. A group's number is accepted as
    // it is, which files the script under the group without a moment.
    const int vid = SelectedVid();
    if (vid == 0)
        return;
    // ID_EVENT stays 0, by which SaveEventScript knows a new row, and it writes the key it took
    // back into the row. The script starts inactive, so that adding it needs no right of its own.
    TEventScriptRow row;
    row.VID = vid;
    row.IS_ACT = QStringLiteral("F");
    row.BODY = EventScriptTemplate();
    if (!edit(row))
        return;
    reopen();
    SelectScript(row.ID_EVENT);
}

void TFrmEventsScript::AModExecute()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    // The list has no body, so the whole row is read again, which also brings in what others
    // changed since the list was filled.
    TEventScriptRow row = LoadEventScript(m_data.IBTransaction1, id);
    if (edit(row))
        reopen();
    // The key may have been changed in the editor. reopen looks for the old one, so the row's
    // present key is selected once more.
    SelectScript(row.ID_EVENT);
}

void TFrmEventsScript::ADelExecute()
{
    const int id = CurrentId();
    if (id == 0 || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    DeleteEventScript(m_data.IBTransaction1, id);
    reopen();
}

void TFrmEventsScript::ARefreshTVExecute()
{
    buildTree();
    reopen();
}

void TFrmEventsScript::AImportExecute()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(ModuleFilter);
    dialog.setDefaultSuffix(QStringLiteral("zlm"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ImportEventModules(m_data.IBTransaction1, dialog.selectedFiles());
    reopen();
}

void TFrmEventsScript::AExportExecute()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    // Read here for the proposed file name alone; ExportEventModule loads the script again by its
    // id and writes what is stored at that moment.
    const TEventScriptRow row = LoadEventScript(m_data.IBTransaction1, id);
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(ModuleFilter);
    dialog.setDefaultSuffix(QStringLiteral("zlm"));
    // A slash in the name would be taken as a directory: "Sill/left" is proposed as "Sill_left".
    // The row is const, so the replacement works on a copy.
    dialog.selectFile(QString(row.NAME).replace(QLatin1Char('/'), QLatin1Char('_')));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportEventModule(m_data.IBTransaction1, id, dialog.selectedFiles().constFirst());
}
