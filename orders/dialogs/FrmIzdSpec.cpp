/*
 * Edits the specification of one order line by hand. AIzdModSpecExecute checks the rights, locks
 * the order and opens a unit of work around TFrmIzdSpec, whose grid works on the QSpec dataset.
 * Adding and changing go through EditRow, by default the TFrmEIzdSpec dialog, then a post and
 * afterPost, which sends the pending changes to the database and reads the list again. Those
 * writes stay inside the unit: saving the window leads to the line's recalculation and the commit,
 * while any other way out leaves them uncommitted.
 */
#include "orders/dialogs/FrmIzdSpec.h"


#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmNstrGrid.h"
#include "orders/AccJournal.h"
#include "orders/AccLock.h"
#include "orders/AccMoney.h"
#include "orders/AccSums.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/IzdSpec.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/fb/Query.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QAction *makeAction(QWidget *parent, const char *name, const QString &text, const QKeySequence &key = {})
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // Adding the action to the window itself makes its shortcut work there whether or not a
    // toolbar holds it.
    parent->addAction(action);
    return action;
}

QLineEdit *numberEdit(QWidget *parent, const char *name, bool integer)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    MakeNumberEdit(*edit, integer);
    return edit;
}

} // namespace

TFrmEIzdSpec::TFrmEIzdSpec(Dataset &row, fb::Transaction &transaction, int idDoc, const TProgramWindows &windows,
                           QWidget *parent)
    : TMyForm(parent), cmbMat(new QComboBox(this)), cmbColor(new QComboBox(this)), EW(numberEdit(this, "EW", false)),
      EH(numberEdit(this, "EH", false)), EQTY(numberEdit(this, "EQTY", true)), ER(numberEdit(this, "ER", true)),
      EAlp1(numberEdit(this, "EAlp1", true)), EAlp2(numberEdit(this, "EAlp2", true)),
      BitBtn1(new QPushButton(QStringLiteral("OK"), this)), BitBtn2(new QPushButton(QStringLiteral("Отмена"), this)),
      m_row(row), m_transaction(transaction), m_idDoc(idDoc)
{
    setWindowTitle(QStringLiteral("Количество"));
    cmbMat->setObjectName(QStringLiteral("cmbMat"));
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Материал"), MaterialChooserRow(*cmbMat, windows));
    form->addRow(QStringLiteral("Цвет"), cmbColor);
    form->addRow(QStringLiteral("Длина"), EW);
    form->addRow(QStringLiteral("Ширина"), EH);
    form->addRow(QStringLiteral("Количество"), EQTY);
    form->addRow(QStringLiteral("Радиус"), ER);
    form->addRow(QStringLiteral("Угол 1"), EAlp1);
    form->addRow(QStringLiteral("Угол 2"), EAlp2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEIzdSpec::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEIzdSpec::reject);

    FillCombo(*cmbMat, MaterialItems(transaction), row.field(QStringLiteral("ID_MAT")));
    EW->setText(NumberText(row.field(QStringLiteral("W"))));
    EH->setText(NumberText(row.field(QStringLiteral("H"))));
    EQTY->setText(NumberText(row.field(QStringLiteral("QTY"))));
    ER->setText(NumberText(row.field(QStringLiteral("R"))));
    EAlp1->setText(NumberText(row.field(QStringLiteral("ALP1"))));
    EAlp2->setText(NumberText(row.field(QStringLiteral("ALP2"))));
    // Called directly because the signal isn't connected yet. It fills the colour list, so the
    // row's colour can be selected only after it.
    cmbMatChange();
    SelectComboValue(*cmbColor, row.field(QStringLiteral("ID_COLOR")));
    connect(cmbMat, &QComboBox::currentIndexChanged, this, &TFrmEIzdSpec::cmbMatChange);
    resize(420, 320);
}

// Enables the fields that the material's size type uses. A length material takes length, radius
// and both angles; an area material takes length and width; any other takes only the quantity.
// Disabled fields keep their text, and FormCloseQuery still hands it to the row.
void TFrmEIzdSpec::cmbMatChange()
{
    const int idMat = CurrentComboValue(*cmbMat).toInt();
    const int tip = MatTipRazmer(m_transaction, idMat);
    EW->setEnabled(tip == TipRazmerLength || tip == TipRazmerArea);
    EH->setEnabled(tip == TipRazmerArea);
    for (QLineEdit *e : {ER, EAlp1, EAlp2})
        e->setEnabled(tip == TipRazmerLength);
    // The present colour is passed along as the wanted one, so it can stay chosen when the new
    // material has it too.
    FillCombo(*cmbColor, PricedColorItems(m_transaction, idMat), CurrentComboValue(*cmbColor));
}

// Writes the fields first and checks afterwards, because CheckAndPriceIzdSpecRow works on the row.
// After a refusal the row already holds the typed values: the next OK overwrites them, and Cancel
// leaves it to the caller to cancel the edit.
bool TFrmEIzdSpec::FormCloseQuery()
{
    m_row.setField(QStringLiteral("ID_MAT"), CurrentComboValue(*cmbMat));
    m_row.setField(QStringLiteral("ID_COLOR"), CurrentComboValue(*cmbColor));
    // Whole-number fields are cut, not rounded, so 2.9 would be stored as 2. A null stays null
    // instead of becoming 0.
    const auto number = [](const QLineEdit *e, bool integer) {
        const QVariant v = NumberValue(e->text());
        return integer && !v.isNull() ? QVariant(int(v.toDouble())) : v;
    };
    m_row.setField(QStringLiteral("W"), number(EW, false));
    m_row.setField(QStringLiteral("H"), number(EH, false));
    m_row.setField(QStringLiteral("QTY"), number(EQTY, true));
    m_row.setField(QStringLiteral("R"), number(ER, true));
    m_row.setField(QStringLiteral("ALP1"), number(EAlp1, true));
    m_row.setField(QStringLiteral("ALP2"), number(EAlp2, true));
    return CheckAndPriceIzdSpecRow(m_row, m_transaction, m_idDoc);
}

void TFrmEIzdSpec::accept()
{
    if (FormCloseQuery())
        TMyForm::accept();
}

TFrmIzdSpec::TFrmIzdSpec(TFrmData &data, int idDoc, int idStr, const TProgramWindows &windows, QWidget *parent)
    : TMyForm(parent), LInfo(new QLabel(this)), cxGrid1DBTableView1_2(new GridView(this)), QSpec(data.IBTransaction1),
      m_data(data), m_idDoc(idDoc), m_idStr(idStr), m_windows(windows)
{
    setWindowTitle(QStringLiteral("Спецификация"));
    LInfo->setObjectName(QStringLiteral("LInfo"));
    cxGrid1DBTableView1_2->setObjectName(QStringLiteral("cxGrid1DBTableView1_2"));
    cxGrid1DBTableView1_2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid1DBTableView1_2->setSelectionBehavior(QAbstractItemView::SelectRows);

    AAdd = makeAction(this, "AAdd", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    ADel = makeAction(this, "ADel", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    AMod = makeAction(this, "AMod", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F3));
    AClose = makeAction(this, "AClose", QStringLiteral("Отмена"), QKeySequence(Qt::Key_Escape));
    ASave = makeAction(this, "ASave", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    ANstr = makeAction(this, "ANstr", QStringLiteral("Настроить"));
    connect(AAdd, &QAction::triggered, this, &TFrmIzdSpec::AAddExecute);
    connect(ADel, &QAction::triggered, this, &TFrmIzdSpec::ADelExecute);
    connect(AMod, &QAction::triggered, this, &TFrmIzdSpec::AModExecute);
    connect(AClose, &QAction::triggered, this, &TFrmIzdSpec::reject);
    connect(ASave, &QAction::triggered, this, &TFrmIzdSpec::ASaveExecute);
    connect(ANstr, &QAction::triggered, this, &TFrmIzdSpec::ANstrExecute);
    // Triggering the action instead of calling the method makes a double click do nothing while
    // AMod is disabled.
    connect(cxGrid1DBTableView1_2, &QAbstractItemView::doubleClicked, AMod, &QAction::trigger);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    for (QAction *a : {AAdd, AMod, ADel})
        tools->addAction(a);
    tools->addSeparator();
    tools->addAction(ANstr);
    tools->addSeparator();
    tools->addAction(ASave);
    tools->addAction(AClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(LInfo);
    layout->addWidget(cxGrid1DBTableView1_2, 1);

    // The query must be set up before its parameters are given, and opened before the field
    // indexes below are asked for.
    SetupIzdSpecQuery(QSpec);
    QSpec.setParam(QStringLiteral("id_doc"), idDoc);
    QSpec.setParam(QStringLiteral("id_str"), idStr);
    // Only a new row gets its key here; an edited one is posted under the key it has.
    QSpec.beforePost = [this](Dataset &d) {
        if (d.state() == Dataset::Insert)
            FillManualRowKey(d, m_data.IBTransaction1, m_idDoc, m_idStr);
    };
    QSpec.open();
    m_model = new DatasetModel(&QSpec, this);
    // Lengths and angles to a tenth, totals to a thousandth, prices as money
    // (below); the coefficient keeps its own decimals.
    for (const char *field : {"W", "H", "R", "ALP1", "ALP2"})
        m_model->setDisplayFormat(QLatin1String(field), QStringLiteral("###,##0.#"));
    m_model->setDisplayFormat(QStringLiteral("KOL"), QStringLiteral("###,##0.###"));
    struct Column
    {
        const char *name;
        const char *caption;
        const char *field;
    };
    const Column columns[] = {
        {"ColArt", "Артикул", "MAT_ART"},    {"ColName", "Наименование", "MAT_NAME"}, {"ColUnit", "Единица", "MAT_UNIT"},
        {"ColColor", "Цвет", "COLOR_NAME"},  {"ColW", "Длина", "W"},                  {"ColH", "Ширина", "H"},
        {"ColR", "Радиус", "R"},             {"ColQty", "Кол.", "QTY"},               {"ColAlp1", "Угол 1", "ALP1"},
        {"ColAlp2", "Угол 2", "ALP2"},       {"ColZenaSeb", "Цена себ.", "ZENA_SEB"}, {"ColZenaExp", "Цена отп.", "ZENA_EXP"},
        {"ColKol", "Всего", "KOL"},          {"ColKoeff", "Коэфф", "KOEFF"},          {"ColSprVid", "Вид", "SPR_VID"},
    };
    QList<GridColumn> gridColumns;
    for (const Column &c : columns)
        gridColumns.append({QLatin1String(c.name), QString::fromUtf8(c.caption), QSpec.fieldIndex(QLatin1String(c.field)), {}});
    // The columns must exist before columnByName can find the two price columns.
    cxGrid1DBTableView1_2->setColumns(gridColumns);
    for (const char *name : {"ColZenaSeb", "ColZenaExp"})
        cxGrid1DBTableView1_2->gridModel()->setColumnDisplay(cxGrid1DBTableView1_2->columnByName(QLatin1String(name)),
                                                             [](const QVariant &v) { return AccMoneyText(v.toDouble()); });
    cxGrid1DBTableView1_2->setKeyField(QSpec.fieldIndex(QStringLiteral("ID_DETAL")));
    cxGrid1DBTableView1_2->setSourceModel(m_model);
    BindGridToDataset(cxGrid1DBTableView1_2, &QSpec);

    // Without the right the window is for viewing only: even saving is off, and closing stays
    // possible.
    const bool edit = data.Rights[Right::EditProductSpec];
    for (QAction *a : {AAdd, ADel, AMod, ASave})
        a->setEnabled(edit);
    // Done before the widths are added up, so a hidden cost column takes no room in the window.
    applyCostRight();

    // With no materials book supplied ChooseMaterials stays empty, and AAddExecute then does
    // nothing. The call goes through m_windows, so the caller's structure must outlive this
    // window.
    if (windows.ChooseMat)
        ChooseMaterials = [this](const std::function<void(int)> &chosen) {
            m_windows.ChooseMat(this, 0, chosen, false);
        };
    // A replaceable step: editCurrent needs only a true result for a row that is ready to post,
    // however it was filled.
    EditRow = [this](Dataset &row) {
        TFrmEIzdSpec dialog(row, m_data.IBTransaction1, m_idDoc, m_windows, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // Every column as wide as its caption and rows (a long name cut at a
    // limit), and the window as wide as its columns, the prices at the right
    // end among them; the layout memory then keeps it inside the screen.
    constexpr int MaxColumnWidth = 200;
    QHeaderView *header = cxGrid1DBTableView1_2->header();
    int shown = 0;
    for (int c = 0; c < cxGrid1DBTableView1_2->columnCount(); ++c) {
        if (cxGrid1DBTableView1_2->isColumnHidden(c))
            continue;
        cxGrid1DBTableView1_2->resizeColumnToContents(c);
        // A column that would need 340 pixels is cut to 200, and one that needs 80 stays at 80.
        header->resizeSection(c, std::min(header->sectionSize(c), MaxColumnWidth));
        shown += header->sectionSize(c);
    }
    const QMargins margins = layout->contentsMargins();
    // The columns alone aren't enough: the grid's frame, its vertical scroll bar and the layout
    // margins come on top. With 700 of columns, a frame of 1, a bar of 17 and margins of 9, that
    // is 700 + 2 + 17 + 18 = 737; anything under 600 is raised to 600.
    const int width = shown + 2 * cxGrid1DBTableView1_2->frameWidth() +
                      cxGrid1DBTableView1_2->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    resize(std::max(width, 600), 520);
}

// Tells whether the user may change this order's specification. The right to edit others' accounts
// settles it without a query; otherwise the name stored in the order's header must count as the
// user's own. A missing header is refused like a foreign order, with the message shown here, so
// callers just return.
bool TFrmIzdSpec::ownOrder() const
{
    if (m_data.Rights[Right::EditOthersAccounts])
        return true;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select sotr_name from doc_acc_zag where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), m_idDoc);
    q.execute();
    if (q.next() && IsOwnAcc(q.value(0).toString(), m_data.UserName))
        return true;
    ShowMessage(msg(MsgId::OwnAccountsOnly));
    return false;
}

void TFrmIzdSpec::AAddExecute()
{
    // The slot can also be called directly, so the action's state is checked again. ownOrder comes
    // last because it may query the database and show a message.
    if (!AAdd->isEnabled() || !ownOrder())
        return;
    // The row is added from the callback, once for each material the chooser reports.
    if (ChooseMaterials)
        ChooseMaterials([this](int idMat) { AAddMatExecute(idMat); });
}

// Material and quantity are set before the row editor opens, so that it starts with them filled
// in.
void TFrmIzdSpec::AAddMatExecute(int idMat)
{
    QSpec.append();
    QSpec.setField(QStringLiteral("ID_MAT"), idMat);
    QSpec.setField(QStringLiteral("QTY"), 1);
    editCurrent(true);
}

void TFrmIzdSpec::AModExecute()
{
    // currentRow is negative when the list is empty, and there is nothing to edit then.
    if (!AMod->isEnabled() || QSpec.currentRow() < 0 || !ownOrder())
        return;
    QSpec.edit();
    editCurrent(false);
}

// Finishes a row that the caller has just put in insert or edit state: it is either posted and
// written, or cancelled.
void TFrmIzdSpec::editCurrent(bool inserted)
{
    bool ok = false;
    // An exception from the editor or the post must not leave the dataset in insert or edit state,
    // so the row is cancelled before the error goes on.
    try {
        ok = EditRow(QSpec);
        if (ok)
            QSpec.post();
    } catch (...) {
        QSpec.cancel();
        throw;
    }
    if (!ok) {
        QSpec.cancel();
        return;
    }
    // Read after the post, since beforePost gives a new row its key, and before afterPost, which
    // reads the list again and may move the current row.
    const QVariant detal = QSpec.field(QStringLiteral("ID_DETAL"));
    afterPost();
    // afterPost returns only to the same row number, while the fresh list may hold the new row at
    // another place, so it is found by its key.
    if (inserted)
        QSpec.locate(QStringLiteral("ID_DETAL"), detal);
}

// Sends the dataset's pending changes to the database and reads the list again. It runs after
// every finished change, so the grid shows what the database holds within the open transaction.
void TFrmIzdSpec::afterPost()
{
    try {
        QSpec.applyUpdates();
    } catch (...) {
        // Changes that failed to apply are dropped, or the next applyUpdates would meet them
        // again.
        QSpec.cancelUpdates();
        throw;
    }
    const int row = QSpec.currentRow();
    QSpec.reopen();
    // The list may have become shorter: a remembered row 4 is out of range when 4 rows come back,
    // numbered 0 to 3, and the position is then left where reopening put it.
    if (row >= 0 && row < QSpec.rowCount())
        QSpec.setCurrentRow(row);
}

void TFrmIzdSpec::ADelExecute()
{
    if (!ADel->isEnabled() || QSpec.currentRow() < 0 || !ownOrder())
        return;
    if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    // The grid allows several rows to be selected; with none selected the current row is deleted.
    QList<int> rows = QSpec.selectedRows();
    if (rows.isEmpty())
        rows.append(QSpec.currentRow());
    // From the last row up, so that the rows still to go keep their places.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Needs the sorted list, as only neighbouring duplicates are removed: 2, 5, 2 becomes 5, 2, 2
    // and then 5, 2. A number left twice would delete a second row that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        QSpec.setCurrentRow(row);
        QSpec.remove();
    }
    // One call after the loop applies all the removals together. Reading the list again inside the
    // loop would upset the row numbers still to come.
    afterPost();
}

void TFrmIzdSpec::ASaveExecute()
{
    if (!ASave->isEnabled())
        return;
    // A row still being edited is posted and applied first, or its changes would miss the commit
    // that follows.
    if (QSpec.state() == Dataset::Insert || QSpec.state() == Dataset::Edit) {
        QSpec.post();
        afterPost();
    }
    // The accepted result is what lets AIzdModSpecExecute go on to recalculate and commit.
    done(QDialog::Accepted);
}

// Sets the cost column's visibility both ways: hidden without the right, shown with it, whatever
// state the column had before.
void TFrmIzdSpec::applyCostRight()
{
    GridView *grid = cxGrid1DBTableView1_2;
    grid->setColumnHidden(grid->columnByName(QStringLiteral("ColZenaSeb")), !m_data.Rights[Right::ViewPurchasePrices]);
}

void TFrmIzdSpec::FormShow()
{
    // The base class goes first because it restores the layout that the right then corrects.
    TMyForm::FormShow();
    // The kept layout shows the columns another user saw; the right decides.
    applyCostRight();
}

void TFrmIzdSpec::ANstrExecute()
{
    GridView *grid = cxGrid1DBTableView1_2;
    TFrmNstrGrid nstr(this);
    nstr.PCMain->setTabVisible(0, true);
    const QList<int> grouping = grid->grouping();
    // The cost price is not offered to a user who may not see it.
    const int cost = m_data.Rights[Right::ViewPurchasePrices] ? -1 : grid->columnByName(QStringLiteral("ColZenaSeb"));
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (c == cost)
            continue;
        auto *item = new QListWidgetItem(grid->columnCaption(c), nstr.CLB);
        // The column number is kept with the item because list rows and columns part once the cost
        // column is skipped: that one is column 10, so list row 10 stands for column 11.
        item->setData(Qt::UserRole, c);
        item->setCheckState(grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
        auto *group = new QListWidgetItem(grid->columnCaption(c), nstr.CLBGroup);
        group->setCheckState(grouping.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    if (nstr.exec() != QDialog::Accepted)
        return;
    // Only listed columns are touched, so a cost column left out of the list stays hidden.
    for (int i = 0; i < nstr.CLB->count(); ++i) {
        const QListWidgetItem *item = nstr.CLB->item(i);
        grid->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    }
}

// Runs the whole edit of the journal's current line and returns true only after a commit. The
// order of the steps matters: rights first, then the lock, then the unit of work, and the window
// last.
bool AIzdModSpecExecute(TFrmData &data, TAccJournal &journal, const TProgramWindows &windows, QWidget *parent,
                        const std::function<int(TFrmIzdSpec &)> &show)
{
    const int idDoc = journal.CurrentIdDoc();
    const int idStr = journal.CurrentIdStr();
    if (idDoc == 0 || idStr == 0)
        return false;
    fb::Transaction &tr = data.IBTransaction1;
    if (!CanEditAcc(tr, idDoc, data.Rights, data.UserName))
        return false;
    // Declared before the unit, so it is destroyed after it: the order stays locked until the unit
    // has ended, on every way out.
    TAccLock lock(data, idDoc);
    if (!lock.locked())
        return false;
    // What the window changes is published by "Сохранить" with the line's
    // new prices and the order's totals, or not at all.
    TUnitOfWork unit(tr);
    {
        TFrmIzdSpec window(data, idDoc, idStr, windows, parent);
        // The caption is built from the journal's rows, which this edit refreshes only after the
        // commit.
        window.LInfo->setText(msgFormat(MsgId::MainAccountDepartmentProduct,
                                        journal.QSpDocAccZag.field(QStringLiteral("DOCNUM")).toInt(),
                                        journal.QSpDocAccZag.field(QStringLiteral("DEPNO")).toInt(),
                                        journal.QSpDocAccCnt.field(QStringLiteral("ORDNO")).toInt()));
        const int result = show ? show(window) : window.exec();
        // Returning here passes by the Commit, so rows already applied by the window are not
        // published.
        if (result != QDialog::Accepted)
            return false;
    }
    // Saving marks the line as manual even if no row was changed. The window and its dataset are
    // already gone at this point, as the block above has closed.
    fb::Query q(tr, QStringLiteral("update doc_acc_cnt set spec_is_manual = 'T' where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    // Runs after the specification is written and before the commit, so the new rows and the sums
    // built on them are published together.
    RecalcAccLine(tr, journal.EventScripts(), idDoc, idStr);
    unit.Commit();
    // The journal is refreshed only after the commit, to show the line and the order's header with
    // their new sums.
    journal.RefreshAccCnt();
    journal.RefreshZagRow();
    return true;
}
