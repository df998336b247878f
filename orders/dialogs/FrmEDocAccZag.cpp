/*
 * Builds the order header window and keeps its controls in step with the dataset row it is given.
 * Loader closures in m_loaders copy fields into controls, and signal handlers carry the user's
 * changes the other way. The constructor creates and connects everything, FormShow fills the lists
 * and runs the loaders, and AOkExecute passes on unfinished edits before the last check. The
 * shared flag m_loading marks changes that come from a load, so that they are not written back to
 * the row. Discounts, the counterparty and the number check go through m_editor, which works on
 * the same row.
 */
#include "orders/dialogs/FrmEDocAccZag.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "core/forms/ComboValues.h"
#include "core/forms/ValueLists.h"
#include "orders/AccMoney.h"
#include "orders/AccJournal.h"
#include "orders/ProgramWindows.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A date edit's lowest date stands for "no date" and shows empty.
const QDate kNoDate(1900, 1, 1);

// A date that may be left empty: the empty value shows blank and has no day,
// month and year to step through, so Tab and Shift+Tab go straight on to the
// neighbouring control instead of staying in the edit.
class OptionalDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // Calling QWidget's version by name skips the section stepping of QDateEdit. With a real
        // date such as 05.03.2024, Tab still goes from day to month to year before it leaves the
        // edit.
        if (date() == minimumDate())
            return QWidget::focusNextPrevChild(next);
        return QDateEdit::focusNextPrevChild(next);
    }
};

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = new OptionalDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    // The minimum has to be kNoDate: both the blank display and the Tab handling compare the date
    // with the minimum. An earlier date set from a row is raised to it and so shows as empty.
    edit->setMinimumDate(kNoDate);
    // The text is one space because Qt treats an empty special value text as none at all and would
    // show 01.01.1900.
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}

// A number typed with '.' or ',' as the decimal separator (and its
// thousands grouped, as the windows show figures); null when empty.
QVariant numberOf(const QString &text, bool integer)
{
    if (!integer)
        return NumberValue(text);
    // Whole numbers must be plain digits with an optional sign: "12" gives 12, while an empty
    // text, "12,5" or a value beyond int fails the conversion and gives null, not 0.
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? QVariant(value) : QVariant();
}

// Null becomes an empty text, so it stays distinct from a stored 0. Fractions are shown with up to
// 15 significant digits, which hides binary rounding: 0.1 + 0.2 shows as 0.3, and 12.50 as 12.5.
QString numberText(const QVariant &value, bool integer)
{
    if (value.isNull())
        return {};
    return integer ? QString::number(value.toInt()) : QString::number(value.toDouble(), 'g', 15);
}

// Finds the first item whose data equals the value as an int, so the integer types of the field
// and of the list's query need not match. It returns -1, no selection, for null or an unlisted
// value.
int comboIndexOf(const QComboBox *combo, const QVariant &value)
{
    if (value.isNull())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        // Items without data are skipped, since a null turns into 0 in toInt and would match a
        // field holding 0.
        if (!data.isNull() && data.toInt() == value.toInt())
            return i;
    }
    return -1;
}

// A button that triggers `action` and follows its enabled state.
QPushButton *actionButton(QWidget *parent, QAction *action)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(QStringLiteral("Btn") + action->objectName());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The enabled state is copied when the action changes, not at creation, and the caption is
    // read once above. The button is the context object, so the connection ends with it.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// Expects the id in the query's first column and the caption in the second; the id becomes the
// item data that comboIndexOf searches.
void fillFromQuery(fb::Transaction &tr, QComboBox *combo, const QString &sql)
{
    // Adding the first item to an empty combo box selects it. Without the blocker that would reach
    // the handler of bindCombo and write the first listed id into the row before the row's own
    // value has been loaded.
    const QSignalBlocker blocker(combo);
    combo->clear();
    fb::Query q(tr, sql);
    q.execute();
    while (q.next())
        combo->addItem(q.value(1).toString(), q.value(0));
}

} // namespace

// The order of the steps matters. The controls and actions must exist before they are laid out and
// before the connect and bind steps use their pointers. bindControls comes before connectControls
// because Qt calls the handlers of one signal in the order of connection: the field is written
// first, and the editor then finds the new value in the row. No values are loaded here; that waits
// for FormShow.
TFrmEDocAccZag::TFrmEDocAccZag(TFrmData &data, Dataset &zag, int idDoc, const TProgramWindows &windows,
                               QWidget *parent)
    : TMyForm(parent), m_data(data), m_zag(zag), m_windows(windows), m_editor(data, zag, idDoc, windows)
{
    setWindowTitle(QStringLiteral("Заказ"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    QWidget *pageMain = buildMainControls();
    buildPredList();
    createActions();
    layoutMainPage(pageMain);
    buildDiscountsPage();
    buildNotePage();
    QLayout *buttons = buildButtonRow();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    resize(560, 640);

    connectActions();
    bindControls();
    connectControls();
}

// Creates the controls without placing them; layoutMainPage does that. Widgets join the Tab chain
// as they are created, so the order of these lines is also the order in which Tab visits the
// fields.
QWidget *TFrmEDocAccZag::buildMainControls()
{
    // Page "Основные".
    auto *pageMain = new QWidget(PageControl);
    cxDBSpinEdit1 = lineEdit(pageMain, "cxDBSpinEdit1");
    // The upper limit of nine digits fits in an int, so a number the validator accepts converts in
    // numberOf. The edit can still be emptied, which gives a null field.
    cxDBSpinEdit1->setValidator(new QIntValidator(0, 999999999, cxDBSpinEdit1));
    cxDBSpinEdit2 = lineEdit(pageMain, "cxDBSpinEdit2");
    cxDBSpinEdit2->setValidator(new QIntValidator(0, 999999999, cxDBSpinEdit2));
    cxDBDateEdit2 = dateEdit(pageMain, "cxDBDateEdit2");
    cxDBDateEdit1 = dateEdit(pageMain, "cxDBDateEdit1");
    cmbVidGot = comboBox(pageMain, "cmbVidGot");
    cmbPred = comboBox(pageMain, "cmbPred");
    cxDBTextEdit1 = lineEdit(pageMain, "cxDBTextEdit1");
    cmbTipDoma = comboBox(pageMain, "cmbTipDoma");
    cxDBTextEdit2 = lineEdit(pageMain, "cxDBTextEdit2");
    cxDBLookupComboBox4 = comboBox(pageMain, "cxDBLookupComboBox4");
    cxDBCalcEdit3 = lineEdit(pageMain, "cxDBCalcEdit3");
    MakeNumberEdit(*cxDBCalcEdit3, false);
    cxDBLookupComboBox1 = comboBox(pageMain, "cxDBLookupComboBox1");
    cxDBCalcEdit4 = lineEdit(pageMain, "cxDBCalcEdit4");
    MakeNumberEdit(*cxDBCalcEdit4, false);
    cxDBTextEdit3 = lineEdit(pageMain, "cxDBTextEdit3");
    CalData1 = dateEdit(pageMain, "CalData1");
    CalData2 = dateEdit(pageMain, "CalData2");
    CalData3 = dateEdit(pageMain, "CalData3");
    EStr1 = lineEdit(pageMain, "EStr1");
    cmbStatus = comboBox(pageMain, "cmbStatus");
    const auto label = [pageMain](const char *name, const QString &text) {
        auto *l = new QLabel(text, pageMain);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // The captions of the four user fields come from the settings and are set in FormShow.
    LData1 = label("LData1", QString());
    LData2 = label("LData2", QString());
    LData3 = label("LData3", QString());
    LStr1 = label("LStr1", QString());
    LAccNot = label("LAccNot", QStringLiteral("Счет не уникален!!!"));
    LAccNot->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Stays hidden until numberChanged learns that the number is already taken.
    LAccNot->hide();
    return pageMain;
}

void TFrmEDocAccZag::buildPredList()
{
    // The counterparty list shows name and address.
    auto *predModel = new QStandardItemModel(0, 2, cmbPred);
    // The combo box keeps its default model column 0, so the closed control shows the name and
    // itemData reads the id stored on the name's item. The address in column 1 appears only in the
    // opened list.
    cmbPred->setModel(predModel);
    auto *predView = new QTableView(cmbPred);
    predView->setSelectionBehavior(QAbstractItemView::SelectRows);
    predView->horizontalHeader()->hide();
    predView->verticalHeader()->hide();
    predView->horizontalHeader()->setStretchLastSection(true);
    predView->setMinimumWidth(300);
    cmbPred->setView(predView);
    cmbPred->setMaxVisibleItems(20);
    cmbPred->setMinimumContentsLength(24);
}

void TFrmEDocAccZag::createActions()
{
    ASelectPred = new QAction(QStringLiteral("Выбрать"), this);
    ASelectPred->setObjectName(QStringLiteral("ASelectPred"));
    ANewPred = new QAction(QStringLiteral("Новый"), this);
    ANewPred->setObjectName(QStringLiteral("ANewPred"));
    APredMod = new QAction(QStringLiteral("Изменить"), this);
    APredMod->setObjectName(QStringLiteral("APredMod"));
    ARefreshDiscount = new QAction(this);
    ARefreshDiscount->setObjectName(QStringLiteral("ARefreshDiscount"));
}

void TFrmEDocAccZag::layoutMainPage(QWidget *pageMain)
{
    auto *predRow = new QHBoxLayout;
    predRow->addWidget(cmbPred, 1);
    QWidget *previous = cmbPred;
    for (QAction *action : {ASelectPred, ANewPred, APredMod}) {
        QPushButton *button = actionButton(pageMain, action);
        predRow->addWidget(button);
        // Made after the page's fields, the buttons are put in the Tab
        // order where they stand: right after the counterparty's list.
        QWidget::setTabOrder(previous, button);
        previous = button;
    }

    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(cxDBSpinEdit1);
    numberRow->addWidget(LAccNot);
    auto *main = new QFormLayout(pageMain);
    main->addRow(QStringLiteral("Номер заказа"), numberRow);
    main->addRow(QStringLiteral("Номер отдела"), cxDBSpinEdit2);
    main->addRow(QStringLiteral("Дата заказа"), cxDBDateEdit2);
    main->addRow(QStringLiteral("Дата готовности"), cxDBDateEdit1);
    main->addRow(QStringLiteral("Вид готовности"), cmbVidGot);
    main->addRow(QStringLiteral("Клиент"), predRow);
    main->addRow(QStringLiteral("Договор"), cxDBTextEdit1);
    main->addRow(QStringLiteral("Тип дома"), cmbTipDoma);
    main->addRow(QStringLiteral("Комментарий"), cxDBTextEdit2);
    main->addRow(QStringLiteral("Бланк"), cxDBLookupComboBox4);
    main->addRow(QStringLiteral("Монтаж изделий и аксессуаров, %"), cxDBCalcEdit3);
    main->addRow(QStringLiteral("Валюта"), cxDBLookupComboBox1);
    main->addRow(QStringLiteral("Курс"), cxDBCalcEdit4);
    main->addRow(QStringLiteral("Доставка по адресу"), cxDBTextEdit3);
    // The caption is passed as a widget, not as text, so that FormShow can hide it together with
    // its edit and the form layout drops the row.
    main->addRow(LData1, CalData1);
    main->addRow(LData2, CalData2);
    main->addRow(LData3, CalData3);
    main->addRow(LStr1, EStr1);
    main->addRow(QStringLiteral("Статус"), cmbStatus);
    PageControl->addTab(pageMain, QStringLiteral("Основные"));
}

void TFrmEDocAccZag::buildDiscountsPage()
{
    // Page "Скидки".
    auto *pageDiscounts = new QWidget(PageControl);
    auto *discounts = new QVBoxLayout(pageDiscounts);
    // Builds one discount box and stores the new controls in the members passed by reference. It
    // returns the grid so that the caller can add further rows below the first one.
    const auto group = [&](const QString &caption, QLineEdit *&percent, const char *percentName, QLineEdit *&sum,
                           const char *sumName, QPushButton *&clear, const char *clearName) {
        auto *box = new QGroupBox(caption, pageDiscounts);
        percent = lineEdit(box, percentName);
        percent->setValidator(new QDoubleValidator(percent));
        sum = lineEdit(box, sumName);
        sum->setValidator(new QDoubleValidator(sum));
        clear = new QPushButton(QStringLiteral("X"), box);
        clear->setObjectName(QLatin1String(clearName));
        clear->setFixedWidth(28);
        auto *layout = new QGridLayout(box);
        layout->addWidget(new QLabel(QStringLiteral("% от суммы"), box), 0, 0);
        layout->addWidget(percent, 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("на сумму"), box), 0, 2);
        layout->addWidget(sum, 0, 3);
        layout->addWidget(clear, 0, 4);
        discounts->addWidget(box);
        return layout;
    };
    group(QStringLiteral(" на счет "), ESAcc, "ESAcc", ESAccSyma, "ESAccSyma", BtnDelSAcc, "BtnDelSAcc");
    QGridLayout *izd = group(QStringLiteral(" на изделия "), ESIzd, "ESIzd", ESIzdSyma, "ESIzdSyma", BtnDelSIzd, "BtnDelSIzd");
    cxDBCheckBox1 = new QCheckBox(QStringLiteral("только на конструкции"), pageDiscounts);
    cxDBCheckBox1->setObjectName(QStringLiteral("cxDBCheckBox1"));
    cxDBCheckBox2 = new QCheckBox(QStringLiteral("Не делать скидку на монтажные материалы изделий"), pageDiscounts);
    cxDBCheckBox2->setObjectName(QStringLiteral("cxDBCheckBox2"));
    // The boxes go into rows 1 and 2 and span all 5 columns of the group: two captions, two edits
    // and the clear button.
    izd->addWidget(cxDBCheckBox1, 1, 0, 1, 5);
    izd->addWidget(cxDBCheckBox2, 2, 0, 1, 5);
    group(QStringLiteral(" на аксессуары "), ESAks, "ESAks", ESAksSyma, "ESAksSyma", BtnDelSAks, "BtnDelSAks");
    group(QStringLiteral(" на работы "), ESJob, "ESJob", ESJobSyma, "ESJobSyma", BtnDelSJob, "BtnDelSJob");
    auto *totalBox = new QGroupBox(QStringLiteral(" Итого "), pageDiscounts);
    ESymaAcc = lineEdit(totalBox, "ESymaAcc");
    ESymaAcc->setReadOnly(true);
    auto *totalLayout = new QFormLayout(totalBox);
    totalLayout->addRow(QStringLiteral("Общая сумма счета"), ESymaAcc);
    discounts->addWidget(totalBox);
    discounts->addStretch();
    PageControl->addTab(pageDiscounts, QStringLiteral("Скидки"));
}

void TFrmEDocAccZag::buildNotePage()
{
    // Page "Примечание".
    cxDBMemo1 = new QPlainTextEdit(PageControl);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    PageControl->addTab(cxDBMemo1, QStringLiteral("Примечание"));
}

QLayout *TFrmEDocAccZag::buildButtonRow()
{
    AOk = new QAction(QStringLiteral("ОК"), this);
    AOk->setObjectName(QStringLiteral("AOk"));
    // Both the main Enter key and the one on the number pad are covered. Ctrl is needed because
    // plain Enter starts a new line in the note.
    AOk->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    ACancel = new QAction(QStringLiteral("Отмена"), this);
    ACancel->setObjectName(QStringLiteral("ACancel"));
    // A shortcut works only for an action that belongs to a widget; the button made below merely
    // triggers the action and does not own it. While AOk is disabled the shortcut is dead as well.
    addAction(AOk);
    addAction(ACancel);
    BtnOk = actionButton(this, AOk);
    auto *cancel = actionButton(this, ACancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(cancel);
    return buttons;
}

void TFrmEDocAccZag::connectActions()
{
    connect(AOk, &QAction::triggered, this, &TFrmEDocAccZag::AOkExecute);
    connect(ACancel, &QAction::triggered, this, &QDialog::reject);
    connect(ASelectPred, &QAction::triggered, this, [this] {
        if (!m_windows.SelectPred)
            return;
        // An empty result means that nothing was chosen, and the row and the list stay as they
        // are.
        const std::optional<int> chosen = m_windows.SelectPred();
        if (!chosen)
            return;
        // The list may have gained the counterparty just now.
        fillPredList();
        m_editor.ChoosePred(*chosen);
    });
    connect(ANewPred, &QAction::triggered, this, [this] {
        m_editor.NewPred();
        fillPredList();
        // Refilling the list loses its selection, so the controls are loaded again from the row,
        // which puts the list back on the row's ID_PRED.
        loadControls();
    });
    connect(APredMod, &QAction::triggered, this, [this] {
        m_editor.ModifyPred();
        fillPredList();
        loadControls();
    });
    connect(ARefreshDiscount, &QAction::triggered, this, [this] {
        m_editor.RefreshDiscount();
        showTotal();
    });
    // Gives the editor a way to have the controls refreshed after it has changed fields itself.
    // The reload runs under m_loading, so the refreshed controls do not write their values back.
    m_editor.FieldsChanged = [this] { loadControls(); };
}

// Loaders run in the order of these calls. The last argument of bindCombo is true where an id of 0
// means no choice and is stored as null; for FIN_VID and TYP_DOMA a 0 is kept as a value.
void TFrmEDocAccZag::bindControls()
{
    bindNumber(cxDBSpinEdit1, "DOCNUM", true);
    bindNumber(cxDBSpinEdit2, "DEPNO", true);
    bindDate(cxDBDateEdit2, "DOCDATE");
    bindDate(cxDBDateEdit1, "FINDATE");
    bindCombo(cmbVidGot, "FIN_VID", false);
    bindCombo(cmbPred, "ID_PRED", true);
    bindText(cxDBTextEdit1, "DOG_NO");
    bindCombo(cmbTipDoma, "TYP_DOMA", false);
    bindText(cxDBTextEdit2, "KOMMENT");
    bindCombo(cxDBLookupComboBox4, "ID_BLANK", true);
    bindNumber(cxDBCalcEdit3, "PRC_MONT", false);
    bindCombo(cxDBLookupComboBox1, "ID_VAL", true);
    bindNumber(cxDBCalcEdit4, "KURS", false);
    bindText(cxDBTextEdit3, "ADRES_DEST");
    bindDate(CalData1, "USERDATA1");
    bindDate(CalData2, "USERDATA2");
    bindDate(CalData3, "USERDATA3");
    bindText(EStr1, "USERSTR1");
    bindCombo(cmbStatus, "STATUS", true);
    bindDiscount(ESAcc, ESAccSyma, BtnDelSAcc, TDiscount::Acc);
    bindDiscount(ESIzd, ESIzdSyma, BtnDelSIzd, TDiscount::Izd);
    bindDiscount(ESAks, ESAksSyma, BtnDelSAks, TDiscount::Aks);
    bindDiscount(ESJob, ESJobSyma, BtnDelSJob, TDiscount::Job);
    // These three controls have no binder of their own; connectControls holds their write side.
    // S_ONLY_BAUART is text, and anything but "T", null included, shows unchecked, while
    // S_NOT_MONT is a number that is checked at 1.
    m_loaders << [this] {
        cxDBCheckBox1->setChecked(m_zag.field(QStringLiteral("S_ONLY_BAUART")).toString() == QLatin1String("T"));
        cxDBCheckBox2->setChecked(m_zag.field(QStringLiteral("S_NOT_MONT")).toInt() == 1);
        cxDBMemo1->setPlainText(m_zag.field(QStringLiteral("PRIM")).toString());
    };
}

void TFrmEDocAccZag::connectControls()
{
    // The row gets the value before the editor is told, and the total is read last, once the
    // editor has dealt with the change.
    connect(cxDBCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_zag.setField(QStringLiteral("S_ONLY_BAUART"), on ? QStringLiteral("T") : QStringLiteral("F"));
        m_editor.SetOnlyBauart(on);
        showTotal();
    });
    connect(cxDBCheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_zag.setField(QStringLiteral("S_NOT_MONT"), on ? 1 : 0);
        m_editor.SetNotMont(on);
        showTotal();
    });
    connect(cxDBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_zag.setField(QStringLiteral("PRIM"), cxDBMemo1->toPlainText());
    });
    // Unlike currentIndexChanged, activated comes from the user's choice and not from code, so a
    // load does not start PredChanged. It follows the index change, so ID_PRED is already in the
    // row by then.
    connect(cmbPred, qOverload<int>(&QComboBox::activated), this, [this] { m_editor.PredChanged(); });
    // PRC_MONT itself is written at each keystroke by bindNumber; the editor is told once, when
    // the entry is finished.
    connect(cxDBCalcEdit3, &QLineEdit::editingFinished, this, [this] {
        if (!cxDBCalcEdit3->isModified())
            return;
        // Enter and the later loss of focus can both finish the same edit. Clearing the flag makes
        // the second one do nothing; a setText from a loader clears it too.
        cxDBCalcEdit3->setModified(false);
        m_editor.SetPrcMont(numberOf(cxDBCalcEdit3->text(), false));
        showTotal();
    });
    // Checked at each keystroke, so the OK action follows the number as it is typed. numberChanged
    // itself ignores changes made by a load.
    connect(cxDBSpinEdit1, &QLineEdit::textChanged, this, [this] { numberChanged(false); });
    connect(cxDBSpinEdit2, &QLineEdit::textChanged, this, [this] { numberChanged(true); });
    // A new order date also leads to a new check of the number. bindDate was connected earlier, so
    // DOCDATE already holds the new date.
    connect(cxDBDateEdit2, &QDateEdit::dateChanged, this, [this] {
        if (!m_loading)
            numberChanged(false);
    });
    for (QDateEdit *edit : {CalData1, CalData2, CalData3}) {
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (!m_loading)
                numberChanged(false);
        });
    }
}

TFrmEDocAccZag::~TFrmEDocAccZag() = default;

// Writes the text as it stands at each change. An emptied edit is passed on as text; there is no
// conversion to null as in the number, date and combo binders.
void TFrmEDocAccZag::bindText(QLineEdit *edit, const char *field)
{
    const QString name = QLatin1String(field);
    m_loaders << [this, edit, name] { edit->setText(m_zag.field(name).toString()); };
    connect(edit, &QLineEdit::textChanged, this, [this, edit, name] {
        if (!m_loading)
            m_zag.setField(name, edit->text());
    });
}

void TFrmEDocAccZag::bindNumber(QLineEdit *edit, const char *field, bool integer)
{
    const QString name = QLatin1String(field);
    m_loaders << [this, edit, name, integer] {
        // A reload can arrive while the user is typing. If the focused edit already means the
        // field's value it is left alone: "12,50" and a field of 12.5 agree, and rewriting the
        // text as "12.5" would move the cursor and clear the modified flag that AOkExecute looks
        // at.
        if (!edit->hasFocus() || numberOf(edit->text(), integer) != m_zag.field(name))
            edit->setText(numberText(m_zag.field(name), integer));
    };
    connect(edit, &QLineEdit::textChanged, this, [this, edit, name, integer] {
        if (!m_loading)
            m_zag.setField(name, numberOf(edit->text(), integer));
    });
}

void TFrmEDocAccZag::bindDate(QDateEdit *edit, const char *field)
{
    const QString name = QLatin1String(field);
    m_loaders << [this, edit, name] {
        const QDate date = m_zag.field(name).toDate();
        // QDateEdit ignores an invalid date and would go on showing the previous one, so a null
        // field is turned into kNoDate explicitly. The handler below makes the reverse conversion.
        edit->setDate(date.isValid() ? date : kNoDate);
    };
    connect(edit, &QDateEdit::dateChanged, this, [this, name](const QDate &date) {
        if (!m_loading)
            m_zag.setField(name, date == kNoDate ? QVariant() : QVariant(date));
    });
}

void TFrmEDocAccZag::bindCombo(QComboBox *combo, const char *field, bool zeroIsNull)
{
    const QString name = QLatin1String(field);
    // A value missing from the list shows as no selection. Since this happens under m_loading, the
    // row keeps that value until the user picks another.
    m_loaders << [this, combo, name] { combo->setCurrentIndex(comboIndexOf(combo, m_zag.field(name))); };
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, combo, name, zeroIsNull](int index) {
        if (m_loading)
            return;
        const QVariant value = index >= 0 ? combo->itemData(index) : QVariant();
        // With zeroIsNull, picking an item whose id is 0 stores null; without it the 0 itself is
        // stored. No selection gives null in both cases.
        m_zag.setField(name, value.isNull() || (zeroIsNull && value.toInt() == 0) ? QVariant() : value);
    });
}

// Unlike the other binders, this one does not write the fields from its handlers. It passes the
// finished entry to the editor, then shows the new total.
void TFrmEDocAccZag::bindDiscount(QLineEdit *percent, QLineEdit *sum, QPushButton *clear, TDiscount kind)
{
    // The row is picked by the number of the kind, so the pairs must stand in the order of
    // TDiscount. The array is static because the loader keeps a pointer to its row long after this
    // method has returned.
    static const char *const kFields[][2] = {
        {"S_ACC_PRC", "S_ACC_SYMA"}, {"S_IZD_PRC", "S_IZD_SYMA"}, {"S_AKS_PRC", "S_AKS_SYMA"}, {"S_JOB_PRC", "S_JOB_SYMA"}};
    const auto fields = kFields[int(kind)];
    m_loaders << [this, percent, sum, fields] {
        percent->setText(numberText(m_zag.field(QLatin1String(fields[0])), false));
        sum->setText(numberText(m_zag.field(QLatin1String(fields[1])), false));
    };
    connect(percent, &QLineEdit::editingFinished, this, [this, percent, kind] {
        if (!m_loading && percent->isModified()) {
            // Cleared before the editor is called, so a repeated editingFinished does not apply
            // the same percent twice.
            percent->setModified(false);
            m_editor.SetPercent(kind, numberOf(percent->text(), false));
            showTotal();
        }
    });
    connect(sum, &QLineEdit::editingFinished, this, [this, sum, kind] {
        if (!m_loading && sum->isModified()) {
            sum->setModified(false);
            m_editor.SetSum(kind, numberOf(sum->text(), false));
            showTotal();
        }
    });
    connect(clear, &QPushButton::clicked, this, [this, kind] {
        m_editor.ClearDiscount(kind);
        showTotal();
    });
}

// Runs all loaders with the handlers muted. The flag is a plain bool, not a counter: a loader must
// not call loadControls or fillPredList, because both reset it on leaving and the loaders still to
// run would then write to the row.
void TFrmEDocAccZag::loadControls()
{
    m_loading = true;
    for (const auto &load : std::as_const(m_loaders))
        load();
    m_loading = false;
    showTotal();
}

void TFrmEDocAccZag::showTotal()
{
    ESymaAcc->setText(AccMoneyText(m_editor.Total()));
}

// Rebuilds the list from SPR_PRED. The flag is needed because the first row added to the emptied
// list becomes current, and bindCombo would store that counterparty in ID_PRED. The selection no
// longer reflects the row afterwards, so the controls have to be loaded again.
void TFrmEDocAccZag::fillPredList()
{
    m_loading = true;
    auto *model = static_cast<QStandardItemModel *>(cmbPred->model());
    model->removeRows(0, model->rowCount());
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select ID_PRED, NAME, ADRES from SPR_PRED order by NAME"));
    q.execute();
    while (q.next()) {
        auto *name = new QStandardItem(q.value(1).toString());
        // UserRole is the role that itemData reads by default, which is how comboIndexOf and
        // bindCombo get the id.
        name->setData(q.value(0), Qt::UserRole);
        model->appendRow({name, new QStandardItem(q.value(2).toString())});
    }
    m_loading = false;
}

// Asks the editor whether the number is unique and shows the answer. Disabling AOk also disables
// its button and shortcut, so an order with a taken number cannot be confirmed.
void TFrmEDocAccZag::numberChanged(bool fromDepartment)
{
    if (m_loading)
        return;
    const bool unique = m_editor.NumberChanged(fromDepartment);
    AOk->setEnabled(unique);
    LAccNot->setVisible(!unique);
}

// Fills the lists before loadControls, since a combo box can only show a value it already lists.
// Rights are read once here, and a later change of them does not reach the open window.
void TFrmEDocAccZag::FormShow()
{
    TMyForm::FormShow();
    fb::Transaction &tr = m_data.IBTransaction1;
    PageControl->setCurrentIndex(0);
    fillPredList();
    fillFromQuery(tr, cxDBLookupComboBox4, QStringLiteral("select id_blank, name from SPR_BLANK order by NAME"));
    fillFromQuery(tr, cxDBLookupComboBox1, QStringLiteral("select id_val, name from SPR_VAL order by NAME"));
    FillTipDomaCombo(tr, *cmbTipDoma);
    FillVidGotDBCombo(tr, *cmbVidGot);

    const auto &rights = m_data.Rights;
    cxDBDateEdit2->setEnabled(rights[24]);
    for (QLineEdit *sum : {ESAccSyma, ESIzdSyma, ESAksSyma, ESJobSyma})
        sum->setEnabled(rights[35]);
    ASelectPred->setEnabled(bool(m_windows.SelectPred));
    // Needs both the right and a window to open; an empty hook in m_windows leaves the action
    // disabled.
    ANewPred->setEnabled(rights[36] && bool(m_windows.EditPred));
    APredMod->setEnabled(rights[36] && bool(m_windows.EditPred));
    cmbPred->setEnabled(rights[36]);
    cxDBCalcEdit4->setEnabled(rights[18]);

    const std::pair<QLabel *, const QString *> userFields[] = {
        {LData1, &Settings().ACC_USERDATA1},
        {LData2, &Settings().ACC_USERDATA2},
        {LData3, &Settings().ACC_USERDATA3},
        {LStr1, &Settings().ACC_USERSTR1}};
    QWidget *const userEdits[] = {CalData1, CalData2, CalData3, EStr1};
    // Both arrays are in the same order, so index i pairs a caption with its edit. An empty
    // caption in the settings hides both, which removes the field from the page.
    for (int i = 0; i < 4; ++i) {
        userFields[i].first->setText(*userFields[i].second);
        userFields[i].first->setVisible(!userFields[i].second->isEmpty());
        userEdits[i]->setVisible(!userFields[i].second->isEmpty());
    }

    // Opened before the controls are loaded, so values the editor puts into the row at this point
    // are shown too.
    m_editor.Open();
    FillStatusCombo(tr, *cmbStatus, true);
    cxDBSpinEdit2->setEnabled(false);
    ESAcc->setEnabled(rights[85]);
    ESIzd->setEnabled(rights[86]);
    ESAks->setEnabled(rights[87]);
    ESJob->setEnabled(rights[88]);
    loadControls();
}

// Returns false and leaves the window open when the number is not unique or the editor refuses.
// The caller posts the row after acceptance, so this is the last point at which an entry can be
// held back.
bool TFrmEDocAccZag::AOkExecute()
{
    // A value still being typed reaches its field first.
    BtnOk->setFocus();
    // QLineEdit does not send editingFinished for text its validator does not accept, an emptied
    // edit for example. The signal is sent here for edits still marked as modified; those that
    // finished when the focus moved have cleared their flag and are skipped.
    for (QLineEdit *edit : {ESAcc, ESAccSyma, ESIzd, ESIzdSyma, ESAks, ESAksSyma, ESJob, ESJobSyma, cxDBCalcEdit3}) {
        if (edit->isModified())
            emit edit->editingFinished();
    }
    // The enabled state is tested again because this method is public and can be called without
    // the action.
    if (!AOk->isEnabled() || !m_editor.CanClose())
        return false;
    accept();
    return true;
}

// The stored function keeps a reference to programWindows, which must therefore outlive it. The
// data module is asked for at each opening, not at installation.
void InstallEditAccZag(TAccWindows &windows, std::function<TFrmData &()> data, const TProgramWindows &programWindows,
                       QWidget *parent)
{
    windows.EditAccZag = [data = std::move(data), &programWindows, parent](Dataset &zag, bool isNew) {
        // A new row is passed as order 0, whatever its ID_DOC field holds.
        const int idDoc = isNew ? 0 : zag.field(QStringLiteral("ID_DOC")).toInt();
        TFrmEDocAccZag window(data(), zag, idDoc, programWindows, parent);
        // Changing an order's discounts takes right 17; the window's own
        // rights then decide the percent and sum edits.
        if (!isNew && !data().Rights[Right::EditDiscounts]) {
            // FormShow runs later and sets the eight edits again, the sums by right 35 and the
            // percents by rights 85 to 88. It does not touch the check boxes and the clear
            // buttons, so those stay disabled.
            for (QWidget *w : std::initializer_list<QWidget *>{window.ESAcc, window.ESAccSyma, window.ESIzd, window.ESIzdSyma,
                                                             window.ESAks, window.ESAksSyma, window.ESJob, window.ESJobSyma,
                                                             window.cxDBCheckBox1, window.cxDBCheckBox2, window.BtnDelSAcc,
                                                             window.BtnDelSIzd, window.BtnDelSAks, window.BtnDelSJob})
                w->setEnabled(false);
        }
        return window.exec() == QDialog::Accepted;
    };
}
