/*
 * Keeps the list of report templates on one side and the description and variables of the current
 * report on the other, with the two small dialogs that edit them. The rows come from the data
 * module's QSprReports, which fillReports copies into the grid's model in the same order, so a
 * grid record number is also a row number there. A change of the current row leads to showCurrent,
 * which reloads the description and m_vars. Commands run through guarded, so the code below them
 * may throw. Row numbers can shift when the data set is read again, so the commands keep a
 * report's key and find the report by it afterwards.
 */
#include "orders/FrmReports.h"

#include "platform/file/PrivateFile.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/ValueConv.h"
#include "orders/FrmReportDesigner.h"
#include "orders/ReportFile.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>

namespace {

// Shared by import and export; its suffix has to agree with the default suffix set in
// AZagSaveExecute, or exported files would not show up when importing.
const QString TemplateFilter = QStringLiteral("Отчеты для Zelko Bauart (*.xmlb)");

// The buttons end the dialog with accept or reject, so the callers read the fields only after
// exec() has returned Accepted. The dialog owns the box.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A file dialog of the program's own kind, so that it looks the same on
// every desktop.
std::unique_ptr<QFileDialog> fileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(filter);
    // Opening needs a file that is there, while saving must let a new name be typed.
    // AZagLoadExecute widens this to several files after the call.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Not the folder the program happens to run in.
    dialog->setDirectory(GetDocumentsFolder());
    return dialog;
}

// A cancelled dialog gives an empty list, so the callers need one isEmpty() test and no look at
// the dialog's result.
QStringList chosenFiles(QFileDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// Turns the reason returned by privatefile::Write, empty on success, into an exception, so that a
// failed write reaches the message in guarded with the file's name in front.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    if (const QString reason = privatefile::Write(fileName, bytes); !reason.isEmpty())
        throw FileError((fileName + QStringLiteral(": ") + reason).toStdString());
}

} // namespace

// The list order is the order on the screen; the numbers are what FORM_TIP holds, so they must not
// be renumbered when the items are moved. Negative kinds occur in the data too but are not offered
// here: editReport adds the one it meets.
ComboItems ReportKindItems()
{
    return {{msg(MsgId::ReportsAccountsPrint), 1},
            {msg(MsgId::ReportsPackagesPrint), 3},
            {msg(MsgId::ReportsAccountsAction), 2}};
}

// Builds empty fields only; editReport fills them before exec() and reads them after OK. It also
// sets the kinds again, since a row may have one outside the usual list.
TFrmEReport::TFrmEReport(QWidget *parent)
    : TMyForm(parent), CmbTip(new QComboBox(this)), EIdx(new QSpinBox(this)), EName(new QLineEdit(this)),
      ELevel(new QSpinBox(this)), EKomment(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Отчет"));
    CmbTip->setObjectName(QStringLiteral("CmbTip"));
    EIdx->setObjectName(QStringLiteral("EIdx"));
    EName->setObjectName(QStringLiteral("EName"));
    ELevel->setObjectName(QStringLiteral("ELevel"));
    EKomment->setObjectName(QStringLiteral("EKomment"));
    setComboItems(*CmbTip, ReportKindItems());
    // A spin box goes from 0 to 99 by default and would clamp a stored value silently: 150 would
    // show as 99 and be saved so on OK. The full int range leaves the numbers as they are.
    EIdx->setRange(INT_MIN, INT_MAX);
    ELevel->setRange(INT_MIN, INT_MAX);
    // QLineEdit also cuts a text set from code, so a longer name would lose its end here as soon
    // as editReport sets it.
    EName->setMaxLength(250);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вид отчета"), CmbTip);
    form->addRow(QStringLiteral("Порядок"), EIdx);
    form->addRow(QStringLiteral("Наименование"), EName);
    form->addRow(QStringLiteral("Уровень доступа"), ELevel);
    form->addRow(QStringLiteral("Описание отчета"), EKomment);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(okCancel(this));
    resize(520, 360);
}

// Reads the material groups while it is being built, so the constructor can throw on a database
// error; editVar creates it inside a guarded command.
TFrmEReportVal::TFrmEReportVal(TFrmData &data, QWidget *parent)
    : TMyForm(parent), EName(new QLineEdit(this)), CmbTip(new QComboBox(this)), CmbValue(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Переменная отчета"));
    EName->setObjectName(QStringLiteral("EName"));
    CmbTip->setObjectName(QStringLiteral("CmbTip"));
    CmbValue->setObjectName(QStringLiteral("CmbValue"));
    EName->setMaxLength(100);
    // There is a single type to choose, so it is preselected, and editVar stores 1 without reading
    // this box.
    setComboItems(*CmbTip, {{msg(MsgId::GroupingType), 1}});
    CmbTip->setCurrentIndex(0);
    ComboItems values;
    // The name becomes the caption and ID_TIP_GROUP the item's data; editVar finds and reads the
    // choice by that number, so the sorting by name is free to change.
    fb::Query q(data.IBTransaction1, QStringLiteral("select ID_TIP_GROUP, NAME from SPR_TIP_GROUP_MAT order by NAME"));
    q.execute();
    while (q.next())
        values << ComboItem{VarToStrDef(q.value(1)), q.value(0).toInt()};
    setComboItems(*CmbValue, values);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), EName);
    form->addRow(QStringLiteral("Тип"), CmbTip);
    form->addRow(QStringLiteral("Значение"), CmbValue);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(okCancel(this));
    resize(420, 170);
}

// Creates the actions first, then the two grids and the tabs that use them. No reports are read
// here; that waits for FormShow.
TFrmReports::TFrmReports(TFrmData &data, QWidget *parent)
    : TMyForm(parent), GrdReports(new GridView(this)), GrdVars(new GridView(this)), PageControl(new QTabWidget(this)),
      MemoImg(new QTextBrowser(this)), m_data(data), m_reports(new QStandardItemModel(this)),
      m_varModel(new QStandardItemModel(this))
{
    setWindowTitle(QStringLiteral("Менеджер отчетов"));
    // Read once, so a right changed while the window exists does not enable or disable the
    // actions.
    const bool mayEdit = m_data.Rights[Right::ReportsEditBook];
    // Makes an action that calls a method of this form. One that needs no right, such as ARefresh,
    // stays enabled for everybody; the others follow mayEdit.
    const auto action = [this, mayEdit](const char *name, const QString &text, bool needsRight,
                                        const QKeySequence &key, void (TFrmReports::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setEnabled(!needsRight || mayEdit);
        // Adding the action to the form itself lets its shortcut work anywhere in the window, not
        // just while a toolbar showing it is visible.
        addAction(a);
        // Qt does not support exceptions passing through its signal delivery, so the method runs
        // inside guarded. Both lambdas take slot by value, as the parameter is gone by the time
        // the action is triggered.
        connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
        return a;
    };
    AZagAdd = action("AZagAdd", QStringLiteral("Добавить"), true, Qt::Key_Insert, &TFrmReports::AZagAddExecute);
    AZagEdit = action("AZagEdit", QStringLiteral("Изменить"), true, Qt::Key_F3, &TFrmReports::AZagEditExecute);
    AZagDel = action("AZagDel", QStringLiteral("Удалить"), true, {}, &TFrmReports::AZagDelExecute);
    ARefresh = action("ARefresh", QStringLiteral("Обновить"), false, {}, &TFrmReports::ARefreshExecute);
    AZagDesign = action("AZagDesign", QStringLiteral("Дизайн"), true, {}, &TFrmReports::AZagDesignExecute);
    AZagLoad = action("AZagLoad", QStringLiteral("Импорт"), true, Qt::CTRL | Qt::Key_O, &TFrmReports::AZagLoadExecute);
    AZagSave = action("AZagSave", QStringLiteral("Экспорт"), true, Qt::CTRL | Qt::Key_S, &TFrmReports::AZagSaveExecute);
    AKommentImport = action("AKommentImport", QStringLiteral("Импорт"), true, {}, &TFrmReports::AKommentImportExecute);
    AKommentExport = action("AKommentExport", QStringLiteral("Экспорт"), true, {}, &TFrmReports::AKommentExportExecute);
    AVarAdd = action("AVarAdd", QStringLiteral("Добавить"), true, {}, &TFrmReports::AVarAddExecute);
    AVarMod = action("AVarMod", QStringLiteral("Изменить"), true, {}, &TFrmReports::AVarModExecute);
    AVarDel = action("AVarDel", QStringLiteral("Удалить"), true, {}, &TFrmReports::AVarDelExecute);
    // Made without the helper, since it goes straight to QDialog::reject and needs neither the
    // right nor a method of this form.
    AClose = new QAction(QStringLiteral("Закрыть"), this);
    AClose->setObjectName(QStringLiteral("AClose"));
    connect(AClose, &QAction::triggered, this, &QDialog::reject);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBarReports"));
    tools->addActions({AZagAdd, AZagEdit, AZagDel, ARefresh});
    tools->addSeparator();
    tools->addActions({AZagDesign, AZagLoad, AZagSave});
    tools->addSeparator();
    tools->addAction(AClose);
    GrdReports->setObjectName(QStringLiteral("GrdReports"));
    // The number in each entry is a column of m_reports. It has to match the order of the field
    // list in fillReports: 0 is FORM_TIP, 1 IDX, 2 FORM_NAME and 3 USER_LEVEL.
    GrdReports->setColumns({{QStringLiteral("ColTip"), QStringLiteral("Вид"), 0, ReportKindItems()},
                            {QStringLiteral("ColIdx"), QStringLiteral("Порядок"), 1, {}},
                            {QStringLiteral("ColName"), QStringLiteral("Наименование"), 2, {}},
                            {QStringLiteral("ColLevel"), QStringLiteral("Уровень"), 3, {}}});
    // Column 4 holds ID_FORM, which is not shown; SelectReport looks records up by it through
    // recordByKey.
    GrdReports->setKeyField(4);
    GrdReports->setSourceModel(m_reports);
    auto *reportsPage = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(reportsPage);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tools);
    leftLayout->addWidget(GrdReports, 1);
    auto *left = new QTabWidget(this);
    left->setObjectName(QStringLiteral("PageControlReports"));
    left->addTab(reportsPage, QStringLiteral("Отчеты"));

    auto *description = new QWidget(this);
    auto *descriptionTools = new QToolBar(description);
    descriptionTools->addActions({AKommentImport, AKommentExport});
    auto *descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->addWidget(descriptionTools);
    descriptionLayout->addWidget(MemoImg, 1);
    MemoImg->setObjectName(QStringLiteral("MemoImg"));

    auto *variables = new QWidget(this);
    auto *varTools = new QToolBar(variables);
    varTools->addActions({AVarAdd, AVarMod, AVarDel});
    GrdVars->setObjectName(QStringLiteral("GrdVars"));
    // These numbers follow the items built in showCurrent: name, type, group name. The type list
    // has the same single entry as the box in TFrmEReportVal, so the two should change together.
    GrdVars->setColumns({{QStringLiteral("ColVarName"), QStringLiteral("Наименование"), 0, {}},
                         {QStringLiteral("ColVarTip"), QStringLiteral("Тип"), 1, {{msg(MsgId::GroupingType), 1}}},
                         {QStringLiteral("ColVarValue"), QStringLiteral("Значение"), 2, {}}});
    // Column 3 holds ID_VAL, again without a visible column.
    GrdVars->setKeyField(3);
    GrdVars->setSourceModel(m_varModel);
    auto *varLayout = new QVBoxLayout(variables);
    varLayout->setContentsMargins(0, 0, 0, 0);
    varLayout->addWidget(varTools);
    varLayout->addWidget(GrdVars, 1);

    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(description, QStringLiteral("Описание"));
    PageControl->addTab(variables, QStringLiteral("Переменные отчета"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(left);
    splitter->addWidget(PageControl);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({640, 380});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    for (const auto &[column, width] : {std::pair{0, 150}, {1, 70}, {2, 300}, {3, 70}})
        GrdReports->setColumnWidth(column, width);
    GrdVars->setColumnWidth(0, 160);

    // Going through the action keeps its right check and its error handling for the double click
    // as well.
    connect(GrdReports, &QAbstractItemView::doubleClicked, this, [this] {
        if (AZagDesign->isEnabled())
            AZagDesign->trigger();
    });
    // QAbstractItemView gets a new selection model when its model is set, so a model set after
    // this line would leave the connection on the old one.
    connect(GrdReports->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrent(); });
    resize(1020, 600);
}

// Starts on the description tab and opens QSprReports only when it is not open yet. Rows already
// loaded are therefore shown as they are; ARefreshExecute is the way to read them again.
void TFrmReports::FormShow()
{
    TMyForm::FormShow();
    PageControl->setCurrentIndex(0);
    guarded([this] {
        if (!m_data.QSprReports.Active())
            m_data.QSprReports.Open();
        fillReports();
    });
}

// The one place where errors of the commands become messages. The steps after the failing one are
// skipped, so a method that must still refresh the list has to catch and rethrow, as
// AZagLoadExecute does.
void TFrmReports::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Copies the rows as they stand in QSprReports, without reading the database, and puts the
// selection back by key.
void TFrmReports::fillReports()
{
    const TDataModuleQuery &q = m_data.QSprReports;
    // Must come before clear(), which takes the current record away. The grid still has the old
    // numbering here: if the data set has changed meanwhile, the same number may stand for another
    // report, so callers that hold a key call SelectReport themselves afterwards. With no current
    // row the key is 0, and unless a report has it the first record is taken.
    const int current = CurrentRow() >= 0 ? q.Key(CurrentRow()) : 0;
    m_reports->clear();
    for (int row = 0; row < q.RecordCount(); ++row) {
        QList<QStandardItem *> items;
        // The order gives the model's columns, on which the grid's column setup and its key field
        // 4 rely. A new field belongs at the end, or those numbers must change too.
        for (const char *field : {"FORM_TIP", "IDX", "FORM_NAME", "USER_LEVEL", "ID_FORM"}) {
            auto *item = new QStandardItem;
            // Stored as the QVariant it is, so a number stays a number in the model instead of
            // becoming text.
            item->setData(q.FieldByName(row, QString::fromLatin1(field)), Qt::DisplayRole);
            items << item;
        }
        m_reports->appendRow(items);
    }
    SelectReport(current);
}

// Returns a row of QSprReports, or a negative number when there is none. The comparison covers the
// time between a change of the data set and the next fillReports: with 5 rows left, record 5 of
// the old grid gives -1.
int TFrmReports::CurrentRow() const
{
    // The grid's records are the rows of QSprReports in their order.
    const int record = GrdReports->currentRecord();
    return record < m_data.QSprReports.RecordCount() ? record : -1;
}

// Makes the report with this key current. An unknown key falls back to the first record, and an
// empty list leaves no current row.
void TFrmReports::SelectReport(int idForm)
{
    int record = GrdReports->gridModel()->recordByKey(idForm);
    if (record < 0 && m_reports->rowCount() > 0)
        record = 0;
    QModelIndex index;
    // The position in the view need not be the record number, so the view's rows are searched for
    // the one that shows the record.
    for (int row = 0; row < GrdReports->gridModel()->rowCount(); ++row) {
        const QModelIndex candidate = GrdReports->gridModel()->index(row, 0);
        if (GrdReports->gridModel()->record(candidate) == record) {
            index = candidate;
            break;
        }
    }
    GrdReports->setCurrentIndex(index);
    // Called outright because setCurrentIndex signals nothing when the index stays the same, and
    // the description or the variables may have changed even so.
    showCurrent();
}

// Fills the right side for the current report. Variables and group names are read from the
// database on each call, while the description comes from the row already loaded.
void TFrmReports::showCurrent()
{
    const int row = CurrentRow();
    // Emptied together with the model before anything is loaded, so that nothing of the previous
    // report stays if there is no row or the loading throws.
    m_vars.clear();
    m_varModel->removeRows(0, m_varModel->rowCount());
    if (row < 0) {
        MemoImg->clear();
        return;
    }
    const TDataModuleQuery &q = m_data.QSprReports;
    // IMG holds RTF and is shown here as plain text only; import and export work on the stored
    // bytes, so the formatting is not lost by viewing.
    MemoImg->setPlainText(RtfToPlainText(q.FieldByName(row, QStringLiteral("IMG")).toByteArray()));
    m_vars = LoadReportVars(m_data.IBTransaction1, q.Key(row));
    QHash<int, QString> groupNames;
    fb::Query names(m_data.IBTransaction1, QStringLiteral("select ID_TIP_GROUP, NAME from SPR_TIP_GROUP_MAT"));
    names.execute();
    while (names.next())
        groupNames.insert(names.value(0).toInt(), VarToStrDef(names.value(1)));
    // Row n of the model is m_vars[n], which CurrentVar depends on. A group that is not in the
    // table shows its number: ID 7 without a name appears as "7".
    for (const TReportVarRow &v : std::as_const(m_vars)) {
        QList<QStandardItem *> items{new QStandardItem(v.NAME), new QStandardItem,
                                     new QStandardItem(groupNames.value(v.ID, QString::number(v.ID))), new QStandardItem};
        items[1]->setData(v.TIP_VAL, Qt::DisplayRole);
        items[3]->setData(v.ID_VAL, Qt::DisplayRole);
        m_varModel->appendRow(items);
    }
    if (m_varModel->rowCount() > 0)
        GrdVars->setCurrentIndex(GrdVars->gridModel()->index(0, 0));
}

// Gives an index into m_vars, negative when no variable is current; the bound guards against a
// record beyond the loaded variables.
int TFrmReports::CurrentVar() const
{
    const int record = GrdVars->currentRecord();
    return record < m_vars.size() ? record : -1;
}

// Shows the values and returns the edited ones under their field names, ready for Insert or
// Modify; nullopt means cancelled. Missing values become 0 or an empty text, so AZagAddExecute can
// leave out the name and the comment.
std::optional<QVariantMap> TFrmReports::editReport(const QVariantMap &values)
{
    TFrmEReport dialog(this);
    ComboItems kinds = ReportKindItems();
    const int tip = values.value(QStringLiteral("FORM_TIP")).toInt();
    // A kind outside the list gets an item with its number as caption. Without it findData would
    // give -1 for a kind of -1, no item would be current, and OK would replace the kind with an
    // empty value.
    if (comboCaption(kinds, tip).isEmpty())
        kinds << ComboItem{QString::number(tip), tip};
    setComboItems(*dialog.CmbTip, kinds);
    dialog.CmbTip->setCurrentIndex(dialog.CmbTip->findData(tip));
    dialog.EIdx->setValue(values.value(QStringLiteral("IDX")).toInt());
    dialog.EName->setText(VarToStrDef(values.value(QStringLiteral("FORM_NAME"))));
    dialog.ELevel->setValue(values.value(QStringLiteral("USER_LEVEL")).toInt());
    dialog.EKomment->setPlainText(VarToStrDef(values.value(QStringLiteral("KOMMENT"))));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return QVariantMap{{QStringLiteral("FORM_TIP"), dialog.CmbTip->currentData()},
                       {QStringLiteral("IDX"), dialog.EIdx->value()},
                       {QStringLiteral("FORM_NAME"), dialog.EName->text()},
                       {QStringLiteral("USER_LEVEL"), dialog.ELevel->value()},
                       {QStringLiteral("KOMMENT"), dialog.EKomment->toPlainText()}};
}

void TFrmReports::AZagAddExecute()
{
    const auto values = editReport({{QStringLiteral("FORM_TIP"), 1},
                                    {QStringLiteral("IDX"), 1},
                                    {QStringLiteral("USER_LEVEL"), 0}});
    if (!values)
        return;
    const int idForm = m_data.QSprReports.Insert(*values);
    // The refill keeps the old selection, so the new report is selected by its key in a second
    // step.
    fillReports();
    SelectReport(idForm);
}

void TFrmReports::AZagEditExecute()
{
    int row = CurrentRow();
    if (row < 0)
        return;
    TDataModuleQuery &q = m_data.QSprReports;
    const int idForm = q.Key(row);
    // Reads the row again before editing, so that the dialog does not start from old values and
    // write them back. When that fails the list is just filled anew and no dialog opens.
    if (!q.RefreshRow(row)) {
        fillReports();
        return;
    }
    QVariantMap current;
    for (const char *field : {"FORM_TIP", "IDX", "FORM_NAME", "USER_LEVEL", "KOMMENT"})
        current.insert(QString::fromLatin1(field), q.FieldByName(row, QString::fromLatin1(field)));
    const auto values = editReport(current);
    if (!values)
        return;
    if (!q.Modify(row, *values))
        ShowMessage(msg(MsgId::MainRowNotFound));
    fillReports();
    SelectReport(idForm);
}

// There is no key to return to afterwards, so fillReports picks the row from what now stands at
// the old number, or the first record.
void TFrmReports::AZagDelExecute()
{
    const int row = CurrentRow();
    if (row < 0 || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    DeleteReport(m_data, row);
    fillReports();
}

void TFrmReports::ARefreshExecute()
{
    // Taken before Open, which may renumber the rows. If report 12 was row 3 and a new row comes
    // in ahead of it, fillReports alone would select the new row 3; SelectReport(12) then goes
    // back to the right one.
    const int idForm = CurrentRow() >= 0 ? m_data.QSprReports.Key(CurrentRow()) : 0;
    m_data.QSprReports.Open();
    fillReports();
    SelectReport(idForm);
}

void TFrmReports::AZagDesignExecute()
{
    int row = CurrentRow();
    if (row < 0)
        return;
    TDataModuleQuery &q = m_data.QSprReports;
    const int idForm = q.Key(row);
    const int tip = q.FieldByName(row, QStringLiteral("FORM_TIP")).toInt();
    // For a negative kind the command replaces the stored body with a chosen file and returns
    // before the designer is created.
    if (tip < 0) {
        // A template of another report engine: kept as it is, never run here.
        auto dialog = fileDialog(this, QFileDialog::AcceptOpen, QStringLiteral("Отчеты FastReport.NET (*.frx)"));
        const QStringList files = chosenFiles(*dialog);
        if (files.isEmpty())
            return;
        if (!q.Modify(row, {{QStringLiteral("FORM_BODY"), LoadFileToStr(files.constFirst())}}))
            ShowMessage(msg(MsgId::MainRowNotFound));
        fillReports();
        SelectReport(idForm);
        return;
    }
    // The designer must start from the body now in the database, or saving would put an older text
    // over a newer one.
    if (!q.RefreshRow(row)) {
        fillReports();
        return;
    }
    TFrmReportDesigner designer(m_data, q.FieldByName(row, QStringLiteral("FORM_BODY")).toByteArray(), tip, idForm,
                                this);
    // Called by the designer while exec() runs; true means the body was stored. Errors are
    // reported here and become false, so they do not pass through the designer. The row is located
    // by key at each save instead of relying on the number taken earlier.
    designer.OnSave = [this, idForm](const QByteArray &body) {
        TDataModuleQuery &reports = m_data.QSprReports;
        try {
            const int current = reports.Locate(idForm);
            // The exception goes to the catch below, so a report no longer in the list ends as a
            // message and false.
            if (current < 0)
                throw fb::Error(QStringLiteral("SPR_REP_FORMS has no row %1").arg(idForm));
            if (reports.Modify(current, {{QStringLiteral("FORM_BODY"), body}}))
                return true;
            // Deleted at another workstation: the text stays in the window.
            ShowMessage(msg(MsgId::MainRowNotFound));
            return false;
        } catch (const std::exception &e) {
            ReportError(e);
            return false;
        }
    };
    designer.exec();
    fillReports();
    SelectReport(idForm);
}

void TFrmReports::AZagLoadExecute()
{
    auto dialog = fileDialog(this, QFileDialog::AcceptOpen, TemplateFilter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const QStringList files = chosenFiles(*dialog);
    if (files.isEmpty())
        return;
    // An import of several files can fail after some were taken in. The list is filled first so
    // that it shows what QSprReports now holds, then the same exception goes on to guarded.
    try {
        ImportReportFiles(m_data, files);
    } catch (...) {
        fillReports();
        throw;
    }
    fillReports();
}

void TFrmReports::AZagSaveExecute()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    TDataModuleQuery &q = m_data.QSprReports;
    const int idForm = q.Key(row);
    // Brings the row up to date before its name is proposed as the file name.
    if (!q.RefreshRow(row)) {
        fillReports();
        return;
    }
    auto dialog = fileDialog(this, QFileDialog::AcceptSave, TemplateFilter);
    dialog->setDefaultSuffix(QStringLiteral("xmlb"));
    dialog->selectFile(ReportFileName(VarToStrDef(q.FieldByName(row, QStringLiteral("FORM_NAME")))));
    const QStringList files = chosenFiles(*dialog);
    if (!files.isEmpty())
        ExportReportFile(m_data, q.Locate(idForm), files.constFirst());
}

// Puts the file's bytes unchanged into IMG, the description shown on the right. KOMMENT, which
// editReport handles, is a separate field and stays as it is.
void TFrmReports::AKommentImportExecute()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    auto dialog = fileDialog(this, QFileDialog::AcceptOpen, QStringLiteral("Rft (*.rtf)"));
    const QStringList files = chosenFiles(*dialog);
    if (files.isEmpty())
        return;
    const int idForm = m_data.QSprReports.Key(row);
    if (!m_data.QSprReports.Modify(row, {{QStringLiteral("IMG"), LoadFileToStr(files.constFirst())}}))
        ShowMessage(msg(MsgId::MainRowNotFound));
    fillReports();
    SelectReport(idForm);
}

// Writes the stored RTF and not the text of MemoImg, which has already lost its formatting.
void TFrmReports::AKommentExportExecute()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    auto dialog = fileDialog(this, QFileDialog::AcceptSave, QStringLiteral("Rtf (*.rtf)"));
    dialog->setDefaultSuffix(QStringLiteral("rtf"));
    const QStringList files = chosenFiles(*dialog);
    if (!files.isEmpty())
        writeFile(files.constFirst(), m_data.QSprReports.FieldByName(row, QStringLiteral("IMG")).toByteArray());
}

// Changes the row only after OK and leaves ID_FORM and ID_VAL alone, so that SaveReportVar still
// gets the keys the caller put there.
bool TFrmReports::editVar(TReportVarRow &row)
{
    TFrmEReportVal dialog(m_data, this);
    dialog.EName->setText(row.NAME);
    dialog.CmbValue->setCurrentIndex(dialog.CmbValue->findData(row.ID));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row.NAME = dialog.EName->text();
    row.TIP_VAL = 1;
    // A variable can be saved without a group: with nothing chosen ID becomes 0. The same happens
    // when the old ID is missing from the box, as findData gives -1 and no item is current.
    row.ID = dialog.CmbValue->currentIndex() >= 0 ? dialog.CmbValue->currentData().toInt() : 0;
    return true;
}

void TFrmReports::AVarAddExecute()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const int idForm = m_data.QSprReports.Key(row);
    // A new variable starts with type 1 and zero ids; AVarModExecute hands a loaded row with its
    // own ID_VAL to the same SaveReportVar.
    TReportVarRow v{idForm, 0, 1, 0, {}};
    if (!editVar(v))
        return;
    SaveReportVar(m_data.IBTransaction1, v);
    // Reads the variables again, so the grid shows what was stored; the current variable goes back
    // to the first one.
    showCurrent();
}

void TFrmReports::AVarModExecute()
{
    const int index = CurrentVar();
    if (index < 0)
        return;
    // Edited as a copy, so a cancelled dialog or a failed save leaves m_vars in step with the
    // grid.
    TReportVarRow v = m_vars.at(index);
    if (!editVar(v))
        return;
    SaveReportVar(m_data.IBTransaction1, v);
    showCurrent();
}

void TFrmReports::AVarDelExecute()
{
    const int index = CurrentVar();
    if (index < 0 || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    // The variable is named by the report's key together with its own, both taken from m_vars
    // before showCurrent replaces the list.
    DeleteReportVar(m_data.IBTransaction1, m_vars.at(index).ID_FORM, m_vars.at(index).ID_VAL);
    showCurrent();
}
