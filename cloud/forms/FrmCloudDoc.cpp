/*
 * Shows the orders and measurements waiting at the service, each as a list with a detail grid
 * below, beside the publishing tabs. A refresh replaces the list's table together with the data
 * behind it (m_docs and CloudDocLines, or MeasurementsInfo), and a change of the current row
 * redraws the details from that data. Accepting or rejecting gathers the selected records, asks,
 * sends the request and reloads the list from its callback. A record number in MemDocs is also the
 * index into m_docs, so the two must be filled in the same order. Separate flags keep an operation
 * from running twice at once.
 */
#include "cloud/forms/FrmCloudDoc.h"

#include "cloud/Cloud2Client.h"
#include "cloud/CloudDocOps.h"
#include "cloud/CloudMeasures.h"
#include "cloud/MemTableModel.h"
#include "cloud/forms/CloudFormParts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QBrush>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QAction *action(QWidget *owner, const char *name, const QString &caption)
{
    QAction *a = CloudGridAction(owner, name, caption);
    owner->addAction(a);
    return a;
}

// Several rows can be selected only in the two main lists, where accepting and rejecting work on a
// whole selection; the detail grids keep the view's default mode.
GridView *grid(QWidget *parent, const char *name, bool multiSelect)
{
    auto *g = new GridView(parent);
    g->setObjectName(QLatin1String(name));
    if (multiSelect)
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return g;
}

QToolBar *toolBar(QWidget *parent, const QList<QAction *> &actions)
{
    auto *tools = new QToolBar(parent);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions(actions);
    QAction *help = CloudGridAction(parent, "AHelp", QStringLiteral("Помощь"));
    help->setShortcut(Qt::Key_F1);
    help->setEnabled(false); // the program has no help
    tools->addAction(help);
    return tools;
}

// The grid's columns for the fields of the table that it has, by name.
QList<GridColumn> columnsOf(const TMemTable &table, const QList<std::pair<const char *, const char *>> &fields)
{
    QList<GridColumn> columns;
    for (const auto &[field, caption] : fields) {
        // A field the table lacks gives a negative index and its column is left out, which also
        // shifts the positions of those after it. Code that needs a certain column should
        // therefore look it up by its name, \"Col\" plus the field, such as Colpred_adres.
        const int index = table.fieldIndex(QLatin1String(field));
        if (index >= 0)
            columns.append({QStringLiteral("Col") + QLatin1String(field), QString::fromUtf8(caption), index, {}});
    }
    return columns;
}

// The order of the fields is a contract with docsReceived, which fills each record by position. A
// field added or moved here needs the same change there; guid and summ_plat have their places but
// are filled with empty values.
TMemTable docsTable()
{
    TMemTable t;
    t.fields = {{QStringLiteral("id_doc"), LeafInt32},         {QStringLiteral("guid"), LeafText},
                {QStringLiteral("company_sender"), LeafText},  {QStringLiteral("depno"), LeafInt32},
                {QStringLiteral("docdate"), LeafDate},         {QStringLiteral("summ"), LeafDouble},
                {QStringLiteral("summ_plat"), LeafDouble},     {QStringLiteral("f_sqrt"), LeafDouble},
                {QStringLiteral("cnt_izd"), LeafInt32},        {QStringLiteral("VidError"), LeafInt32},
                {QStringLiteral("komment"), LeafText},         {QStringLiteral("id_blank"), LeafInt32}};
    return t;
}

// showDocLines fills these nine fields by position, in this order, and converts the width and
// height to double to suit the types declared here.
TMemTable docLinesTable()
{
    TMemTable t;
    t.fields = {{QStringLiteral("id_doc"), LeafInt32}, {QStringLiteral("id_str"), LeafInt32},
                {QStringLiteral("Width"), LeafDouble}, {QStringLiteral("Height"), LeafDouble},
                {QStringLiteral("Cnt"), LeafInt32},    {QStringLiteral("Zena"), LeafDouble},
                {QStringLiteral("Summ"), LeafDouble},  {QStringLiteral("Komment"), LeafText},
                {QStringLiteral("form_name"), LeafText}};
    return t;
}

// The fields a list has when the service sent none: the grid keeps its
// columns.
TMemTable withFields(TMemTable table, const QStringList &names)
{
    // Only a table with no fields at all is completed. One that came with some fields is left
    // alone, and columnsOf then drops the columns it cannot find.
    if (table.fields.empty())
        for (const QString &name : names)
            table.fields.push_back({name, LeafText});
    return table;
}

} // namespace

// The two pages are created without a parent and pass to PageControl in addTab. The window is
// built and connected first, and the constructor ends by starting the first refreshes, so answers
// may still be outstanding when it returns.
TFrmCloudDoc::TFrmCloudDoc(TFrmData &data, const TEventScriptHooks &events, TCloudDocHooks hooks, QWidget *parent)
    : TMyForm(parent), PageControl(new QTabWidget(this)), TabDocs(new QWidget), TabMeasures(new QWidget),
      GrdDocs(grid(TabDocs, "GrdDocs", true)), GrdDocCnt(grid(TabDocs, "GrdDocCnt", false)),
      MemDocs(new TMemTableModel(this)), MemDocCnt(new TMemTableModel(this)),
      GrdMeasures(grid(TabMeasures, "GrdMeasures", true)), GrdFiles(grid(TabMeasures, "GrdFiles", false)),
      MemMeasures(new TMemTableModel(this)), MemFiles(new TMemTableModel(this)), ProgressBar(new QProgressBar),
      m_data(data), m_events(events), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Заявки"));
    resize(1000, 650);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);

    ADocLoad = action(this, "ADocLoad", QStringLiteral("Принять"));
    ADocReject = action(this, "ADocReject", QStringLiteral("Отклонить"));
    ADocRefresh = action(this, "ADocRefresh", QStringLiteral("Обновить"));
    TabDocs->setObjectName(QStringLiteral("TabDocs"));
    MemDocs->setTable(docsTable());
    GrdDocs->setSourceModel(MemDocs);
    GrdDocs->setColumns(columnsOf(MemDocs->table(), {{"VidError", "Ошибки"},
                                                     {"docdate", "Дата"},
                                                     {"company_sender", "Отдел"},
                                                     {"cnt_izd", "Изделий"},
                                                     {"f_sqrt", "Площадь"},
                                                     {"summ", "Сумма"},
                                                     {"id_doc", ""},
                                                     {"komment", "Комментарий"}}));
    // Column 0 is VidError because it stands first in the list above and docsTable always has it.
    // Moving it means changing the index here and in the colouring below. Levels other than the
    // two named give an empty cell.
    GrdDocs->gridModel()->setColumnDisplay(0, [](const QVariant &level) {
        switch (level.toInt()) {
        case CloudDocBadSizes:
            return QStringLiteral("Не корректные размеры");
        case CloudDocNoVariant:
            return QStringLiteral("Не подобран вариант");
        default:
            return QString();
        }
    });
    // The callback gets a record number and not the cell's value, so it looks the level up in
    // MemDocs. An empty QVariant leaves the normal colour in place.
    GrdDocs->gridModel()->setColumnForeground(0, [this](int record) {
        return MemDocs->table().value(record, QStringLiteral("VidError")).toInt() != CloudDocNoError
                   ? QVariant(QBrush(Qt::red))
                   : QVariant();
    });
    MemDocCnt->setTable(docLinesTable());
    GrdDocCnt->setSourceModel(MemDocCnt);
    GrdDocCnt->setColumns(columnsOf(MemDocCnt->table(), {{"id_str", "№"},
                                                         {"form_name", "Вид заполнения"},
                                                         {"Width", "Длина, мм"},
                                                         {"Height", "Ширина, мм"},
                                                         {"Cnt", "Кол."},
                                                         {"Zena", "Цена"},
                                                         {"Summ", "Сумма"},
                                                         {"Komment", "Комментарий"}}));
    auto *docsSplitter = new QSplitter(Qt::Vertical, TabDocs);
    docsSplitter->setObjectName(QStringLiteral("SplitterDocs"));
    docsSplitter->addWidget(GrdDocs);
    docsSplitter->addWidget(GrdDocCnt);
    docsSplitter->setStretchFactor(0, 3);
    docsSplitter->setStretchFactor(1, 2);
    auto *docsLayout = new QVBoxLayout(TabDocs);
    docsLayout->addWidget(toolBar(TabDocs, {ADocLoad, ADocReject, ADocRefresh}));
    docsLayout->addWidget(docsSplitter, 1);
    PageControl->addTab(TabDocs, QStringLiteral("Новые заявки"));

    AMeasureLoad = action(this, "AMeasureLoad", QStringLiteral("Принять"));
    // The service takes no rejection of a measurement.
    AMeasureReject = action(this, "AMeasureReject", QStringLiteral("Отклонить"));
    AMeasureReject->setEnabled(false);
    AMeasureRefresh = action(this, "AMeasureRefresh", QStringLiteral("Обновить"));
    TabMeasures->setObjectName(QStringLiteral("TabMeasures"));
    // No columns are set for these two grids yet, because their fields are known only when a list
    // arrives; setMeasureColumns and showFiles set them then.
    GrdMeasures->setSourceModel(MemMeasures);
    GrdFiles->setSourceModel(MemFiles);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    auto *measuresSplitter = new QSplitter(Qt::Vertical, TabMeasures);
    measuresSplitter->setObjectName(QStringLiteral("SplitterMeasures"));
    measuresSplitter->addWidget(GrdMeasures);
    measuresSplitter->addWidget(GrdFiles);
    measuresSplitter->setStretchFactor(0, 3);
    measuresSplitter->setStretchFactor(1, 2);
    auto *measuresLayout = new QVBoxLayout(TabMeasures);
    measuresLayout->addWidget(toolBar(TabMeasures, {AMeasureLoad, AMeasureReject, AMeasureRefresh}));
    measuresLayout->addWidget(measuresSplitter, 1);
    measuresLayout->addWidget(ProgressBar);
    PageControl->addTab(TabMeasures, QStringLiteral("Новые замеры"));

    // A Qt view gets a new selection model when its model is set, so these connections have to
    // come after the setSourceModel calls.
    connect(GrdDocs->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmCloudDoc::showDocLines);
    connect(GrdMeasures->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmCloudDoc::showFiles);
    connect(ADocRefresh, &QAction::triggered, this, &TFrmCloudDoc::ADocRefreshExecute);
    connect(ADocLoad, &QAction::triggered, this, &TFrmCloudDoc::ADocLoadExecute);
    connect(ADocReject, &QAction::triggered, this, &TFrmCloudDoc::ADocRejectExecute);
    connect(AMeasureRefresh, &QAction::triggered, this, &TFrmCloudDoc::AMeasureRefreshExecute);
    connect(AMeasureLoad, &QAction::triggered, this, &TFrmCloudDoc::AMeasureLoadExecute);

    // Added after the two pages above, so the publishing tabs stand to their right. Busy and
    // choosePage use the returned tabs as well.
    Publish = AddCloudDocPublishTabs(*PageControl, data);

    Publish.zapoln->Refresh();
    Publish.blank->Refresh();
    // Counts the first answers still awaited, one for the orders and one for the measurements. It
    // goes 2, 1, 0 through opened(), and at 0 the page is chosen. It is set before either refresh
    // starts so that no answer can come ahead of it. The refresh of the deps tab is not counted.
    m_opening = 2;
    ADocRefreshExecute();
    Publish.deps->ADepRefreshExecute();
    AMeasureRefreshExecute();
}

// The page is chosen by whichever comes last, the showing of the window or the second first
// answer. If both lists are already here, m_opening is 0 and the choice is made now; otherwise
// m_shown lets opened() make it.
void TFrmCloudDoc::FormShow()
{
    TMyForm::FormShow();
    m_shown = true;
    if (m_opening == 0)
        choosePage();
}

// Orders take precedence over measurements, and with both lists empty the window opens on the deps
// tab.
void TFrmCloudDoc::choosePage()
{
    if (MemDocs->rowCount() > 0)
        PageControl->setCurrentWidget(TabDocs);
    else if (MemMeasures->rowCount() > 0)
        PageControl->setCurrentWidget(TabMeasures);
    else
        PageControl->setCurrentWidget(Publish.deps);
}

// Both refreshes call this after every answer, a failed one included, so one failure cannot hold
// the choice up. Once the counter is 0 the first test stops it there, and later refreshes leave
// the user on the page they are on.
void TFrmCloudDoc::opened()
{
    // The page goes by the lists the window opened with.
    if (m_opening > 0 && --m_opening == 0 && m_shown)
        choosePage();
}

bool TFrmCloudDoc::Busy() const
{
    return m_docsRefreshing || m_docsLoading || m_docsRejecting || m_measuresRefreshing || m_measuresLoading ||
           Publish.zapoln->Busy() || Publish.blank->Busy() || Publish.deps->Busy();
}

// A selected row may stand for several records, which groupRecords returns. Walking displayRecords
// afterwards puts them in the order on screen and drops repeats: with records shown as 4, 1, 7 and
// 7, 4, 4 collected, the result is 4, 7. A record that is not displayed is left out.
QList<int> TFrmCloudDoc::selectedRecords(const GridView *grid)
{
    QList<int> selected;
    for (const QModelIndex &index : grid->selectionModel()->selectedRows())
        selected += grid->gridModel()->groupRecords(index);
    QList<int> ordered;
    for (int record : grid->gridModel()->displayRecords())
        if (selected.contains(record))
            ordered.append(record);
    return ordered;
}

// The hook is optional and takes the measurements first and the orders second.
void TFrmCloudDoc::showCounts()
{
    if (m_hooks.ShowCloudDocCounts)
        m_hooks.ShowCloudDocCounts(MemMeasures->rowCount(), MemDocs->rowCount());
}

// Rebuilds the lower grid from CloudDocLines, which holds the lines of all listed orders together,
// by picking those with the current order's id_doc. With no current row the table has its fields
// but no records, so the columns stay.
void TFrmCloudDoc::showDocLines()
{
    TMemTable lines = docLinesTable();
    const int record = GrdDocs->currentRecord();
    const int idDoc = record >= 0 ? MemDocs->table().value(record, QStringLiteral("id_doc")).toInt() : 0;
    // The test of the record is needed beside the id: with no current row idDoc is 0, and a line
    // whose id_doc is 0 would otherwise match.
    for (const TCloudDocLine &line : CloudDocLines)
        if (record >= 0 && line.id_doc == idDoc)
            lines.records.push_back({line.id_doc, line.id_str, double(line.width), double(line.height), line.cnt,
                                     line.zena, line.summ, line.komment, line.form_name});
    MemDocCnt->setTable(std::move(lines));
}

void TFrmCloudDoc::ADocRefreshExecute()
{
    // A refresh asked for while one runs comes after it: the list it brings
    // may be older than the ask.
    if (m_docsRefreshing) {
        // The button is disabled during a refresh, but the callbacks of accepting and rejecting
        // call this method too. As this is a flag and not a count, several asks during one run
        // lead to a single further refresh.
        m_docsRefreshAgain = true;
        return;
    }
    m_docsRefreshing = true;
    ADocRefresh->setEnabled(false);
    TCloudClient &client = CloudClient();
    Cloud2UpdateSession(client.Session);
    ReceiveCloudDocs(client, m_data.IBTransaction1, this,
                     [this](std::optional<std::vector<TCloudDoc>> docs) { docsReceived(std::move(docs)); });
}

// An empty optional means the refresh brought no list: the orders on screen stay, and the counts
// are not reported again. In both cases CloudDocLines ends up holding exactly the lines of m_docs.
void TFrmCloudDoc::docsReceived(std::optional<std::vector<TCloudDoc>> docs)
{
    CloudDocLines.clear();
    if (docs) {
        // The id of the current order is taken before the table is replaced, since a record number
        // means nothing in the new list.
        const int current = GrdDocs->currentRecord();
        const int focused = current >= 0 ? MemDocs->table().value(current, QStringLiteral("id_doc")).toInt() : 0;
        m_docs = std::move(*docs);
        TMemTable table = docsTable();
        for (const TCloudDoc &doc : m_docs) {
            // The values follow the field order of docsTable. The date field takes only the day,
            // and an order without a valid date gets an empty value instead of an invalid one.
            table.records.push_back({doc.id_doc, QVariant(), doc.company_sender, doc.depno,
                                     doc.docdate.isValid() ? QVariant(doc.docdate.date()) : QVariant(), doc.summ, QVariant(),
                                     doc.f_sqrt, doc.cnt_izd, doc.VidError, doc.komment, doc.id_blank});
            CloudDocLines.insert(CloudDocLines.end(), doc.lines.begin(), doc.lines.end());
        }
        // Replacing the table or moving the current row can call showDocLines, so m_docs and
        // CloudDocLines are filled beforehand.
        MemDocs->setTable(std::move(table));
        // The same order becomes current again if it is still listed. If 42 was current and the
        // new ids are 40, 42, 45, record 1 is chosen; if 42 is gone, record 0 stays as the
        // fallback.
        int record = 0;
        for (int r = 0; r < MemDocs->rowCount(); ++r)
            if (m_docs[size_t(r)].id_doc == focused)
                record = r;
        if (MemDocs->rowCount() > 0)
            GrdDocs->setCurrentIndex(GrdDocs->indexOfRecord(record));
        showCounts();
    } else {
        for (const TCloudDoc &doc : m_docs)
            CloudDocLines.insert(CloudDocLines.end(), doc.lines.begin(), doc.lines.end());
    }
    // Called directly because the current row need not have changed, for example after a failed
    // refresh, and then no signal redraws the lines.
    showDocLines();
    ADocRefresh->setEnabled(true);
    // The running flag has to be cleared before the repeat below, or ADocRefreshExecute would only
    // note another ask and return. The repeat flag is cleared before the call as well, so the new
    // run starts with none pending.
    m_docsRefreshing = false;
    opened();
    if (m_docsRefreshAgain) {
        m_docsRefreshAgain = false;
        ADocRefreshExecute();
    }
}

// The order is: leave if an acceptance is running, collect the selection, ask, and only then set
// the flag and disable the button. A refusal or an empty selection therefore has nothing to undo.
void TFrmCloudDoc::ADocLoadExecute()
{
    if (m_docsLoading)
        return;
    const QList<int> records = selectedRecords(GrdDocs);
    if (records.isEmpty()) {
        ShowWarning(msg(MsgId::CloudDocSelectToLoad), msg(MsgId::CloudDocAttention));
        return;
    }
    if (AskQuestion(msg(MsgId::CloudDocAskLoad), MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return;
    // AcceptCloudDocs takes whole orders with their lines, not ids. The record numbers serve as
    // indexes into m_docs because docsReceived fills both in one loop.
    std::vector<TCloudDoc> chosen;
    for (int record : records)
        chosen.push_back(m_docs[size_t(record)]);
    m_docsLoading = true;
    ADocLoad->setEnabled(false);
    TCloudClient &client = CloudClient();
    Cloud2UpdateSession(client.Session);
    AcceptCloudDocs(client, m_data.IBTransaction1, m_events, chosen, this, [this](const TCloudDocsAccepted &accepted) {
        // The journal is told only of a completed acceptance, with its last order. The button, the
        // flag and the refresh follow on failure too, so the list is asked for again whatever the
        // outcome.
        if (accepted.done && m_hooks.JournalChanged)
            m_hooks.JournalChanged(accepted.lastOrder);
        ADocLoad->setEnabled(true);
        m_docsLoading = false;
        ADocRefreshExecute();
    });
}

void TFrmCloudDoc::ADocRejectExecute()
{
    if (m_docsRejecting)
        return;
    const QList<int> records = selectedRecords(GrdDocs);
    if (records.isEmpty()) {
        ShowWarning(msg(MsgId::CloudDocSelectToReject), msg(MsgId::CloudDocAttention));
        return;
    }
    if (AskQuestion(msg(MsgId::CloudDocAskReject), MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return;
    // A rejection needs only the ids, unlike an acceptance, and it changes nothing in the journal,
    // so no hook is called.
    QList<int> ids;
    for (int record : records)
        ids.append(m_docs[size_t(record)].id_doc);
    m_docsRejecting = true;
    ADocReject->setEnabled(false);
    TCloudClient &client = CloudClient();
    Cloud2UpdateSession(client.Session);
    // The outcome is ignored: the refresh runs either way, and the list it brings shows which
    // orders are still there.
    RejectCloudDocs(client, ids, this, [this](bool) {
        ADocReject->setEnabled(true);
        m_docsRejecting = false;
        ADocRefreshExecute();
    });
}

// Has to run after each new table, because columnsOf ties the columns to field positions that may
// differ from one answer to the next. The widths are set by column name, and a column whose field
// did not come is passed over.
void TFrmCloudDoc::setMeasureColumns()
{
    GrdMeasures->setColumns(columnsOf(MemMeasures->table(), {{"id_doc", ""},
                                                             {"datetime_finish", "Выполнено"},
                                                             {"company_sender", "Исполнитель"},
                                                             {"pred_name", "ФИО"},
                                                             {"pred_adres", "Адрес"},
                                                             {"pred_phone", "Телефон"},
                                                             {"komment", "Комментарий"}}));
    // Room for the date with its time, and for an address.
    for (const auto &[name, width] : {std::pair{"Coldatetime_finish", 135}, std::pair{"Colpred_adres", 220}})
        if (const int column = GrdMeasures->columnByName(QLatin1String(name)); column >= 0)
            GrdMeasures->setColumnWidth(column, width);
}

// The files of the current measurement are found by its id_doc in MeasurementsInfo. With no
// current row an empty table goes to withFields, which supplies the four names so that the
// headings remain. The columns are set again each time because the fields come with the data.
void TFrmCloudDoc::showFiles()
{
    const int record = GrdMeasures->currentRecord();
    MemFiles->setTable(withFields(
        record >= 0 ? CloudMeasureFiles(MeasurementsInfo, MemMeasures->table().value(record, QStringLiteral("id_doc")).toInt())
                    : TMemTable(),
        {QStringLiteral("id_file"), QStringLiteral("file_size_str"), QStringLiteral("ext"), QStringLiteral("komment")}));
    GrdFiles->setColumns(columnsOf(MemFiles->table(), {{"id_file", "№"},
                                                       {"file_size_str", "Размер файла"},
                                                       {"ext", "Тип файла"},
                                                       {"komment", "Комментарий"}}));
}

// Works like the refresh of the orders: an ask during a run, such as the one after a load, is
// noted and carried out once when the running one ends.
void TFrmCloudDoc::AMeasureRefreshExecute()
{
    if (m_measuresRefreshing) {
        m_measuresRefreshAgain = true;
        return;
    }
    m_measuresRefreshing = true;
    AMeasureRefresh->setEnabled(false);
    TCloudClient &client = CloudClient();
    Cloud2UpdateSession(client.Session);
    ReceiveCloudMeasures(client, this,
                         [this](std::optional<TCloudMeasures> measures) { measuresReceived(std::move(measures)); });
}

// Without an answer the old list, its files and the counts stay as they are. Unlike the orders, a
// new list does not look for the former row and starts at the first record.
void TFrmCloudDoc::measuresReceived(std::optional<TCloudMeasures> measures)
{
    if (measures) {
        // Stored before the table is set, because a change of the current row calls showFiles,
        // which reads it.
        MeasurementsInfo = std::move(measures->info);
        MemMeasures->setTable(withFields(std::move(measures->measures),
                                         {QStringLiteral("id_doc"), QStringLiteral("datetime_finish"),
                                          QStringLiteral("company_sender"), QStringLiteral("pred_name"),
                                          QStringLiteral("pred_adres"), QStringLiteral("pred_phone"),
                                          QStringLiteral("komment")}));
        setMeasureColumns();
        if (MemMeasures->rowCount() > 0)
            GrdMeasures->setCurrentIndex(GrdMeasures->indexOfRecord(0));
        // An empty list sets no current row, so the files are redrawn directly to clear those of
        // the former list.
        showFiles();
        showCounts();
    }
    AMeasureRefresh->setEnabled(true);
    // Cleared before the repeat below for the same reason as with the orders:
    // AMeasureRefreshExecute returns early while it is set.
    m_measuresRefreshing = false;
    opened();
    if (m_measuresRefreshAgain) {
        m_measuresRefreshAgain = false;
        AMeasureRefreshExecute();
    }
}

void TFrmCloudDoc::AMeasureLoadExecute()
{
    if (m_measuresLoading)
        return;
    const QList<int> records = selectedRecords(GrdMeasures);
    if (records.isEmpty()) {
        ShowWarning(msg(MsgId::CloudDocSelectToLoad), msg(MsgId::CloudDocAttention));
        return;
    }
    if (AskQuestion(msg(MsgId::CloudDocAskLoad), MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return;
    // Measurements have no parallel list like m_docs, so the ids are read from the table's own
    // records.
    QList<int> ids;
    for (int record : records)
        ids.append(MemMeasures->table().value(record, QStringLiteral("id_doc")).toInt());
    m_measuresLoading = true;
    AMeasureLoad->setEnabled(false);
    TCloudClient &client = CloudClient();
    Cloud2UpdateSession(client.Session);
    // The button and the flag are restored before the outcome is tested, so a failed load can be
    // tried again. It then returns early: no journal hook, no refresh, no message, and the
    // progress bar is left as it stands.
    LoadCloudMeasures(client, m_data, ids, ProgressBar, this, [this](const TCloudMeasuresLoaded &loaded) {
        AMeasureLoad->setEnabled(true);
        m_measuresLoading = false;
        if (!loaded.done)
            return;
        if (m_hooks.JournalChanged)
            m_hooks.JournalChanged(loaded.lastOrder);
        // The refreshed list brings the counts with it.
        AMeasureRefreshExecute();
        // The refresh above has only been started and its answer goes to measuresReceived, so this
        // message reports the load and not the new list.
        ShowInfo(msg(MsgId::CloudDocLoaded), msg(MsgId::CloudDocOperationDone));
        ProgressBar->setValue(0);
    });
}
