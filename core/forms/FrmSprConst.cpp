/*
 * Shows and stores the program's default settings on ten pages chosen from a tree. The constructor
 * only builds widgets; FormShow() fills the tree and calls readValues(), which loads shared
 * settings from the database and workstation settings from the registry functions. readValues()
 * ends by recording in m_shown what the editors show, in the form sharedSettings() gives it. On
 * OK, done() calls store(), which checks the typed numbers, writes the shared settings that differ
 * from m_shown in one unit of work, and only then writes the workstation settings. The tree and
 * the pages are tied together by position alone, so both must keep the same order.
 */
#include "core/forms/FrmSprConst.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/ValueLists.h"
#include "platform/fb/Query.h"
#include "platform/grid/ComboItems.h"
#include "platform/grid/RadioGroup.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The workstation's table, form and list settings live under this key. It lies below "Forms", the
// key that the reset button on the tables page deletes.
const QString kFormsDefault = QStringLiteral("Forms\\default");
const QString kCad = QStringLiteral("CAD");

// Returns the widget it has just named, so that creating it, naming it, assigning it to a member
// and adding it to a layout fit in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// With nothing selected the result is an invalid QVariant, whose toInt() is 0; settings stored by
// id therefore record no selection as 0.
QVariant comboValue(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
}

// Selects by item data, not by position. A value missing from the list makes findData() return -1,
// which clears the selection, so the items must be filled before this is called.
void setComboValue(QComboBox *combo, const QVariant &value)
{
    combo->setCurrentIndex(combo->findData(value));
}

// The query must give the caption in its first column and the integer id in its second. The items
// keep the row order of the query, so sorting belongs in the SQL.
ComboItems readItems(fb::Transaction &tr, const QString &sql)
{
    ComboItems items;
    fb::Query query(tr, sql);
    query.execute();
    while (query.next())
        items.append({query.toString(0).trimmed(), query.toInt(1)});
    return items;
}

// A page's rows of captioned fields, below what the page holds so far.
QFormLayout *pageForm(QWidget *page)
{
    auto *form = new QFormLayout;
    // The unchecked cast holds because addPage() gives each page a QVBoxLayout; pageCheck() and
    // finishPage() depend on the same thing.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(form);
    return form;
}

// The box goes straight into the page's column, so the order of calls is the order on screen.
QCheckBox *pageCheck(QWidget *page, const char *name, const QString &text)
{
    auto *box = named(new QCheckBox(text, page), name);
    static_cast<QVBoxLayout *>(page->layout())->addWidget(box);
    return box;
}

// Call this after the last row of a page: the stretch takes up the spare height and keeps the rows
// at the top, and anything added later would land at the bottom.
void finishPage(QWidget *page)
{
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
}

} // namespace

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128 and blue 255.
// Bits above the third byte are ignored.
QColor ColorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The reverse of ColorFromBgr(): red 0, green 128 and blue 255 give 0xFF8000. Alpha is dropped, so
// only opaque colours survive the round trip.
int ColorToBgr(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TColorButton::TColorButton(QWidget *parent) : QPushButton(parent)
{
    setMinimumWidth(120);
    setColor(Qt::white);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this);
        // A cancelled colour dialog returns an invalid colour, and the present one then stays.
        if (chosen.isValid())
            setColor(chosen);
    });
}

// Setting the colour the button already has ends here without a signal, so listeners hear of
// changes only. m_color is updated before colorChanged goes out. The caption shows the colour as
// text, for example #FFFFFF for white.
void TColorButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
    setText(color.name().toUpper());
    emit colorChanged(color);
}

// Appends a page to the stack, so the order of calls fixes each page's index. The title is escaped
// because it is placed inside HTML: a title with "&" or "<" would otherwise be read as markup.
QWidget *TFrmSprConst::addPage(const QString &title)
{
    auto *page = new QWidget(PageControl1);
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), page);
    layout->addWidget(caption);
    PageControl1->addWidget(page);
    return page;
}

// Lists that depend on the database stay empty here, and so do the tree and the two CAD lists;
// FormShow() fills them. The data module is kept by reference and supplies the transaction for
// reading and storing, so it must outlive the form.
TFrmSprConst::TFrmSprConst(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmSprConst"));
    setWindowTitle(QStringLiteral("Значения по умолчанию"));
    TreeView1 = named(new QTreeWidget(this), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(190);
    PageControl1 = named(new QStackedWidget(this), "PageControl1");

    // One page a group of settings, in the tree's order.
    addDepartmentPage();
    addAccessoriesPage();
    addJournalsPage();
    addCadPage();
    addPricingPage();
    addTablesPage();
    addExchangePage();
    addAdministrationPage();
    addCalculationPage();
    addCloudPage();

    // The index of the tree item is used directly as the page index. The signal gives a null item
    // when no item is current, and the page is then left as it is.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            PageControl1->setCurrentIndex(TreeView1->indexOfTopLevelItem(item));
    });

    BitBtn5 = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn5");
    BitBtn5->setDefault(true);
    BitBtn1 = named(new QPushButton(QStringLiteral("Отмена"), this), "BitBtn1");
    // QDialog::accept() ends in done(), where the storing takes place, so OK needs no handler of
    // its own.
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto *body = new QHBoxLayout;
    body->addWidget(TreeView1);
    body->addWidget(PageControl1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn5);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(760, 560);
}

// The two combos get their items in readValues(). EMont and EDepNo are free text fields, which is
// why store() has to check that they hold whole numbers, while the spin box keeps to its range by
// itself.
void TFrmSprConst::addDepartmentPage()
{
    QWidget *page = addPage(msg(MsgId::Department));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("№ отдела"), EDepNo = named(new QLineEdit(page), "EDepNo"));
    f->addRow(QStringLiteral("% на монтаж по умолчанию"), EMont = named(new QLineEdit(page), "EMont"));
    f->addRow(QStringLiteral("Бланк по умолчанию"), cmbBlankDefault = named(new QComboBox(page), "cmbBlankDefault"));
    f->addRow(QStringLiteral("Срок изготовления по умолчанию"),
              EAccDaysBetweenGotov = named(new QSpinBox(page), "EAccDaysBetweenGotov"));
    EAccDaysBetweenGotov->setRange(0, 9999);
    f->addRow(QStringLiteral("Вид готовности по умолчанию"), cmbAccVidGotov = named(new QComboBox(page), "cmbAccVidGotov"));
    finishPage(page);
}

// These three boxes are shared settings but take different roads in sharedSettings(): the first
// two go through SP_CONST_SET, and chkAksDefaultWidth goes through SetSprConst().
void TFrmSprConst::addAccessoriesPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsAccessories));
    ChkAksNaborSplit = pageCheck(page, "ChkAksNaborSplit", QStringLiteral("Разделять аксессуары, созданные в CAD по наборам"));
    ChkAksRecalc = pageCheck(page, "ChkAksRecalc",
                             QStringLiteral("Автоматический пересчет связанных акссесуаров с изделием по умолчанию"));
    chkAksDefaultWidth = pageCheck(page, "chkAksDefaultWidth",
                                   QStringLiteral("При добавлении аксессуара выставлять ширину по умолчанию из справочника материалов"));
    finishPage(page);
}

// The two view combos are workstation settings and have fixed items, so they are filled here. The
// period, the filter and the additional fields are shared settings kept in the database.
void TFrmSprConst::addJournalsPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsJournals));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Вид главного окна программы"), CmbVidForm = named(new QComboBox(page), "CmbVidForm"));
    setComboItems(*CmbVidForm, {{msg(MsgId::OptionsExpanded), 0}, {msg(MsgId::OptionsShortened), 1}});
    f->addRow(QStringLiteral("Вид списка изделий"), CmbVidIzd = named(new QComboBox(page), "CmbVidIzd"));
    setComboItems(*CmbVidIzd, {{msg(MsgId::OptionsHorizontal), 0}, {msg(MsgId::OptionsVertical), 1}});
    auto *period = new QHBoxLayout;
    // Builds one side of the period: an option group above a date. The pointers come in by
    // reference so that the call can set the form's members.
    const auto periodSide = [&](RadioGroup *&group, QDateEdit *&date, const char *groupName, const char *dateName,
                                const QString &title, const QStringList &captions) {
        auto *side = new QVBoxLayout;
        group = named(new RadioGroup(page), groupName);
        group->setTitle(title);
        // An option's value is its place in the captions, so 2 means the start or the end of the
        // quarter. PER_VID_BEG and PER_VID_END store that place; reordering the captions would
        // change what stored values mean.
        ComboItems items;
        for (int i = 0; i < captions.size(); ++i)
            items.append({captions[i], i});
        group->setItems(items);
        date = named(new QDateEdit(page), dateName);
        date->setCalendarPopup(true);
        side->addWidget(group);
        side->addWidget(date);
        period->addLayout(side);
    };
    periodSide(PER_RG_BEG, PER_CalBeg, "PER_RG_BEG", "PER_CalBeg", QStringLiteral(" Начало интервала "),
               {QStringLiteral("Текущая дата"), QStringLiteral("Начало месяца"), QStringLiteral("Начало квартала"),
                QStringLiteral("Начало года"), QString()});
    periodSide(PER_RG_END, PER_CalEnd, "PER_RG_END", "PER_CalEnd", QStringLiteral(" Конец интервала "),
               {QStringLiteral("Текущая дата"), QStringLiteral("Конец месяца"), QStringLiteral("Конец квартала"),
                QStringLiteral("Конец года"), QString()});
    static_cast<QVBoxLayout *>(page->layout())->addLayout(period);
    ChkAutoFilter = pageCheck(page, "ChkAutoFilter",
                              QStringLiteral("Автоматический фильтр типов материалов при добавлении аксессуаров и работ в счет"));
    auto *extra = named(new QGroupBox(QStringLiteral(" Дополнительные поля  счета "), page), "GroupBox1");
    auto *extraForm = new QFormLayout(extra);
    extraForm->addRow(QStringLiteral("Дата 1"), EAccUserData1 = named(new QLineEdit(extra), "EAccUserData1"));
    extraForm->addRow(QStringLiteral("Дата 2"), EAccUserData2 = named(new QLineEdit(extra), "EAccUserData2"));
    extraForm->addRow(QStringLiteral("Дата 3"), EAccUserData3 = named(new QLineEdit(extra), "EAccUserData3"));
    extraForm->addRow(QStringLiteral("Строка 1"), EAccUserStr1 = named(new QLineEdit(extra), "EAccUserStr1"));
    page->layout()->addWidget(extra);
    finishPage(page);
}

// CmbRazmer and Cmb_LevelLine get their items in FormShow(), before readValues() selects in them.
void TFrmSprConst::addCadPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsCadSystem));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Размерные линии"), CmbRazmer = named(new QComboBox(page), "CmbRazmer"));
    f->addRow(QStringLiteral("Прозрачность"), bAlfa = named(new QSlider(Qt::Horizontal, page), "bAlfa"));
    bAlfa->setRange(0, 100);
    f->addRow(QStringLiteral("Линии уровня"), Cmb_LevelLine = named(new QComboBox(page), "Cmb_LevelLine"));
    f->addRow(QStringLiteral("Цвет фона в CAD системе"), cxColorComboBox1 = named(new TColorButton(page), "cxColorComboBox1"));
    Chk3D = pageCheck(page, "Chk3D", QStringLiteral("3D режим"));
    ChkAutoZoom = pageCheck(page, "ChkAutoZoom",
                            QStringLiteral("Атоматически изменять масштаб и центровать после изменения габаритов"));
    ChkCadSuperDraw = pageCheck(page, "ChkCadSuperDraw",
                                QStringLiteral("Дополнительная прорисовка (использовать если рисунок не полностью прорисовывается)"));
    // The box is hidden but still takes part in reading and storing, so the value it was loaded
    // with is written back unchanged. ChkGridSnap below is hidden in the same way.
    ChkCadSuperDraw->setVisible(false);
    ChkCadSmooth = pageCheck(page, "ChkCadSmooth", QStringLiteral("Включить сглаживание"));
    chkCadShowHint = pageCheck(page, "chkCadShowHint", QStringLiteral("Показывать хинты (всплывающие подсказки)"));
    auto *grid = named(new QGroupBox(QStringLiteral(" Сетка "), page), "GroupBox2");
    auto *gridForm = new QFormLayout(grid);
    gridForm->addRow(QStringLiteral("Шаг сетки, мм"), EGridStep = named(new QLineEdit(grid), "EGridStep"));
    gridForm->addRow(ChkGridSnap = named(new QCheckBox(QStringLiteral("Привязка к сетке"), grid), "ChkGridSnap"));
    ChkGridSnap->setVisible(false);
    gridForm->addRow(ChkGridShow = named(new QCheckBox(QStringLiteral("Показывать сетку"), grid), "ChkGridShow"));
    page->layout()->addWidget(grid);
    auto *other = named(new QGroupBox(QStringLiteral(" Прочее "), page), "GroupBox3");
    auto *otherForm = new QFormLayout(other);
    otherForm->addRow(QStringLiteral("Относительный размер текста в CAD, %"), ERazmer_CAD = named(new QLineEdit(other), "ERazmer_CAD"));
    otherForm->addRow(QStringLiteral("Относительный размер текста в чертеже, %"),
                      ERazmer_WMF = named(new QLineEdit(other), "ERazmer_WMF"));
    otherForm->addRow(QStringLiteral("Ширина линий на чертеже, мм"),
                      EShema_Width_Line = named(new QLineEdit(other), "EShema_Width_Line"));
    otherForm->addRow(QStringLiteral("Разделитель элементов в формуре заполнения"),
                      Econst_divide_form_zapoln = named(new QLineEdit(other), "Econst_divide_form_zapoln"));
    page->layout()->addWidget(other);
    finishPage(page);
    // The new colour goes into the settings as soon as it changes, and store() later takes it from
    // there, not from the button. Channels are kept as fractions of 1, so 51 becomes 0.2; dividing
    // by 255.0 matters, since whole-number division would give 0 for everything below 255.
    connect(cxColorComboBox1, &TColorButton::colorChanged, this, [](const QColor &color) {
        ChangeSettings([&](TSettings &s) {
            s.CAD_BACKGROUND = {float(color.red() / 255.0), float(color.green() / 255.0), float(color.blue() / 255.0)};
        });
    });
}

// The currencies come from spr_val in readValues(), and the chosen id is stored as VAL_BASE.
void TFrmSprConst::addPricingPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsPricing));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Базовая валюта"), CmbVal = named(new QComboBox(page), "CmbVal"));
    finishPage(page);
}

// Everything set here belongs to the workstation and is written under kFormsDefault. No font
// selected and size 0 are valid states: they are stored as an empty name and 0, and read back the
// same way.
void TFrmSprConst::addTablesPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsTables));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Четная строка"), ccb_contentevent = named(new TColorButton(page), "ccb_contentevent"));
    f->addRow(QStringLiteral("Нечетная строка"), ccb_contentodd = named(new TColorButton(page), "ccb_contentodd"));
    f->addRow(QStringLiteral("Выбранная строка"), ccb_selection = named(new TColorButton(page), "ccb_selection"));
    auto *font = new QHBoxLayout;
    font->addWidget(fncb_table_font_name = named(new QFontComboBox(page), "fncb_table_font_name"), 1);
    font->addWidget(BitBtn22 = named(new QPushButton(QStringLiteral("Х"), page), "BitBtn22"));
    f->addRow(QStringLiteral("Шрифт"), font);
    f->addRow(QStringLiteral("Размер"), fncb_table_font_size = named(new QSpinBox(page), "fncb_table_font_size"));
    fncb_table_font_size->setRange(0, 72);
    BitBtn42 = named(new QPushButton(QStringLiteral("Сделать по умолчанию"), page), "BitBtn42");
    BitBtn2 = named(new QPushButton(QStringLiteral("Сбросить настройки форм"), page), "BitBtn2");
    page->layout()->addWidget(BitBtn42);
    page->layout()->addWidget(BitBtn2);
    finishPage(page);
    // Changes the editors only; the defaults reach storage when the dialog is accepted.
    connect(BitBtn42, &QPushButton::clicked, this, [this] {
        ccb_contentevent->setColor(ColorFromBgr(kDefaultEvenRow));
        ccb_contentodd->setColor(ColorFromBgr(0xFFFFFF));
        ccb_selection->setColor(ColorFromBgr(kDefaultSelection));
        fncb_table_font_name->setCurrentIndex(-1);
        fncb_table_font_size->setValue(0);
    });
    connect(BitBtn22, &QPushButton::clicked, this, [this] { fncb_table_font_name->setCurrentIndex(-1); });
    // Unlike the other controls on this page, this one acts at once after a Yes and does not wait
    // for OK. Accepting the dialog later writes the values under kFormsDefault again.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (AskQuestion(msg(MsgId::OptionsAskResetFormLayouts), MsgButtons::YesNo) == MsgAnswer::Yes)
            reg::deleteKey(QStringLiteral("Forms"));
    });
}

void TFrmSprConst::addExchangePage()
{
    QWidget *page = addPage(msg(MsgId::GroupExchange));
    ChkIMPORT_UPDATE_ACC = pageCheck(page, "ChkIMPORT_UPDATE_ACC", QStringLiteral("Замещать счета при загрузке"));
    ChkIMPORT_UPDATE_ACC_BLOCK_GOTOV = pageCheck(page, "ChkIMPORT_UPDATE_ACC_BLOCK_GOTOV",
                                                 QStringLiteral("Не замещать счета со статусом \"Готов\""));
    ChkIMPORT_UPDATE_ACC_BLOCK_PLAT = pageCheck(page, "ChkIMPORT_UPDATE_ACC_BLOCK_PLAT", QStringLiteral("Не замещать счета с оплатами"));
    ChkIMPORT_UPDATE_ACC_BLOCK_MOVES = pageCheck(page, "ChkIMPORT_UPDATE_ACC_BLOCK_MOVES",
                                                 QStringLiteral("Не замещать счета с движениями"));
    // The form is made after the check boxes because pageForm() appends it to the page; made
    // earlier, it would stand above them.
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Пересчет при загрузке из других отделов"), cmbImportRecalc = named(new QComboBox(page), "cmbImportRecalc"));
    setComboItems(*cmbImportRecalc,
                  {{msg(MsgId::NoRecalculation), 0}, {msg(MsgId::RecalcPrice), 1}, {msg(MsgId::RecalcProducts), 2}});
    finishPage(page);
}

// The page mixes two kinds of storage: the cloud refresh period is a workstation setting written
// by SetRegConstInt(), while the backup period and the two boxes are shared settings in the
// database.
void TFrmSprConst::addAdministrationPage()
{
    QWidget *page = addPage(msg(MsgId::GroupAdministration));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Срок через который напоминать о том что надо сделать резервную копию базы"),
              EAdminPeriodBackup = named(new QSpinBox(page), "EAdminPeriodBackup"));
    EAdminPeriodBackup->setRange(0, 9999);
    f->addRow(QStringLiteral("Период обновления облака, мин"), ECloudRefreshTime = named(new QSpinBox(page), "ECloudRefreshTime"));
    ECloudRefreshTime->setRange(0, 9999);
    chkAuthorizedDBChangeOnly = pageCheck(page, "chkAuthorizedDBChangeOnly",
                                          QStringLiteral("Запрет выбора базы данных не авторизованному пользователю"));
    chkAdminNotAskBackup = pageCheck(page, "chkAdminNotAskBackup", QStringLiteral("Не напоминать о резервном копировании базы"));
    finishPage(page);
}

// Both boxes are shared settings stored as 1 or 0.
void TFrmSprConst::addCalculationPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsCalculation));
    chkRshCheckVst = pageCheck(page, "chkRshCheckVst",
                               QStringLiteral("Требовать выбрать вставку если они есть у профильной системы"));
    chkRshCheckMont = pageCheck(page, "chkRshCheckMont",
                                QStringLiteral("Требовать выбрать вариант монтажа если они есть у профильной системы"));
    finishPage(page);
}

// The preview size and the order status are shared settings; chkNetConveyor describes this
// workstation and is stored apart from them, under the name that ServesNetConveyor() reads.
void TFrmSprConst::addCloudPage()
{
    QWidget *page = addPage(msg(MsgId::OptionsCloud));
    QFormLayout *f = pageForm(page);
    f->addRow(QStringLiteral("Размер наибольшей стороны миниатюры файла сопровождения"),
              cxseImagePreviewMaxSize = named(new QSpinBox(page), "cxseImagePreviewMaxSize"));
    cxseImagePreviewMaxSize->setRange(0, 10000);
    f->addRow(QStringLiteral("Статус заказа, по которому получен замер"),
              imgNewMeasureStatus = named(new QComboBox(page), "imgNewMeasureStatus"));
    chkNetConveyor = pageCheck(page, "chkNetConveyor",
                               QStringLiteral("Рабочее место обслуживает веб-интерфейс (конвеер .NET)"));
    finishPage(page);
}

// The lists and the tree must be ready before readValues(), which selects in the lists.
void TFrmSprConst::FormShow()
{
    TMyForm::FormShow();
    // In this list and the next one each value equals its position. That has to stay so:
    // sharedSettings() stores the current index of these two combos, while readValues() selects by
    // value.
    setComboItems(*CmbRazmer, {{msg(MsgId::DimNone), 0}, {msg(MsgId::DimOverall), 1}, {msg(MsgId::DimShort), 2},
                               {msg(MsgId::DimFull), 3}, {msg(MsgId::DimGlazingBars), 4}});
    setComboItems(*Cmb_LevelLine, {{msg(MsgId::LevelNone), 0}, {msg(MsgId::LevelAbsolute), 1}, {msg(MsgId::LevelRelative), 2}});
    TreeView1->clear();
    // The order must match the add...Page() calls in the constructor, because the tree handler
    // opens the page with the same index. An item moved here alone would open another group's
    // page.
    for (MsgId id : {MsgId::Department, MsgId::OptionsAccessories, MsgId::OptionsJournals, MsgId::OptionsCadSystem,
                     MsgId::OptionsPricing, MsgId::OptionsTables, MsgId::GroupExchange, MsgId::GroupAdministration,
                     MsgId::OptionsCalculation, MsgId::OptionsCloud})
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{msg(id)}));
    // An exception from the read is reported here, and the form then goes on to its first page.
    try {
        readValues();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    PageControl1->setCurrentIndex(0);
}

// Fills the lists, then the editors, and last of all takes the snapshot. The order is needed twice
// over: setComboValue() can only find items that are already there, and the snapshot must see the
// editors in their final state.
void TFrmSprConst::readValues()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    FillStatusCombo(tr, *imgNewMeasureStatus, true);
    setComboItems(*CmbVal, readItems(tr, QStringLiteral("select name, id_val from spr_val order by name")));
    // The entry with id 0 stands for no blank, so a stored BLANK_DEFAULT of 0 finds an item to
    // select.
    ComboItems blanks{{msg(MsgId::OptionsNotAssigned), 0}};
    blanks.append(readItems(tr, QStringLiteral("select name, id_blank from spr_blank order by idx")));
    setComboItems(*cmbBlankDefault, blanks);
    FillVidGotImageCombo(tr, *cmbAccVidGotov);

    // A setting comes back with separate integer, string and date values; each line below takes
    // the one that sharedSettings() writes for the same name.
    const auto p = [&](const char *name) { return SpConstGet(tr, QLatin1String(name)); };
    // A stored 0 is replaced by the default in the second argument: GRID_STEP 0 shows "50", while
    // 25 shows "25".
    const auto number = [&](const char *name, int whenZero) {
        const int value = p(name).i_value;
        return QString::number(value == 0 ? whenZero : value);
    };
    // Only "T" counts as set; "F", an empty string or anything else leaves the box unchecked.
    const auto flagT = [&](const char *name) { return p(name).s_value == QLatin1String("T"); };
    // An invalid date, or one in 1900 or earlier, is shown as today: 30.12.1899 gives the current
    // date, while 01.01.1901 is shown as stored.
    const auto date = [&](const char *name) {
        const QDateTime value = p(name).d_value;
        return value.isValid() && value.date().year() > 1900 ? value.date() : QDate::currentDate();
    };

    EDepNo->setText(QString::number(p("DEPNO").i_value));
    EMont->setText(QString::number(p("PRC_MONT").i_value));
    chkCadShowHint->setChecked(p("CAD_SHOW_HINT").i_value == 1);
    // A separator made of blanks only counts as unset and shows "x". Otherwise the text is shown
    // untrimmed, though sharedSettings() trims it both for the snapshot and for storing.
    const QString divide = p("DIVIDE_FORM_ZAPOLN").s_value;
    Econst_divide_form_zapoln->setText(divide.trimmed().isEmpty() ? QStringLiteral("x") : divide);
    EAccUserStr1->setText(p("ACC_USERSTR1").s_value);
    EAccUserData1->setText(p("ACC_USERDATA1").s_value);
    EAccUserData2->setText(p("ACC_USERDATA2").s_value);
    EAccUserData3->setText(p("ACC_USERDATA3").s_value);
    ChkAksNaborSplit->setChecked(p("AKS_SPLIT_NABOR").i_value == 1);
    ChkAksRecalc->setChecked(p("AKS_RECALC_FOR_IZD").i_value == 1);
    PER_RG_BEG->setItemIndex(p("PER_VID_BEG").i_value);
    PER_RG_END->setItemIndex(p("PER_VID_END").i_value);
    PER_CalBeg->setDate(date("PER_DATE_BEG"));
    PER_CalEnd->setDate(date("PER_DATE_END"));
    EGridStep->setText(number("GRID_STEP", 50));
    ChkGridSnap->setChecked(flagT("GRID_SNAP"));
    ChkGridShow->setChecked(flagT("GRID_SHOW"));
    ERazmer_WMF->setText(number("RAZMER_WMF", 5));
    ERazmer_CAD->setText(number("RAZMER_CAD", 5));
    bAlfa->setValue(p("CAD_ALFA").i_value);
    Chk3D->setChecked(flagT("CAD_3D"));
    // An empty value counts as on here, unlike the flags read through flagT(), where empty means
    // off.
    const QString autoZoom = p("CAD_AUTO_ZOOM").s_value;
    ChkAutoZoom->setChecked(autoZoom == QLatin1String("T") || autoZoom.isEmpty());
    ChkCadSmooth->setChecked(flagT("CAD_SMOOTH"));
    ChkAutoFilter->setChecked(flagT("AUTO_FILTER_MAT"));
    EShema_Width_Line->setText(number("SHEMA_WIDTH_LINE", 1));
    setComboValue(CmbVal, p("VAL_BASE").i_value);
    // The value just read also refreshes the settings in memory, and the combo is then set from
    // there.
    ChangeSettings([blank = p("BLANK_DEFAULT").i_value](TSettings &s) { s.BLANK_DEFAULT = blank; });
    setComboValue(cmbBlankDefault, Settings().BLANK_DEFAULT);
    setComboValue(cmbImportRecalc, p("IMPORT_RECALC_OTHER_DEPS").i_value);
    ChkIMPORT_UPDATE_ACC->setChecked(p("IMPORT_UPDATE_ACC").i_value == 1);
    ChkIMPORT_UPDATE_ACC_BLOCK_GOTOV->setChecked(p("IMPORT_UPDATE_ACC_BLOCK_GOTOV").i_value == 1);
    ChkIMPORT_UPDATE_ACC_BLOCK_PLAT->setChecked(p("IMPORT_UPDATE_ACC_BLOCK_PLAT").i_value == 1);
    ChkIMPORT_UPDATE_ACC_BLOCK_MOVES->setChecked(p("IMPORT_UPDATE_ACC_BLOCK_MOVES").i_value == 1);

    // These two and the background are taken from the settings in memory, not read through the
    // transaction.
    setComboValue(CmbRazmer, Settings().CAD_RAZMER);
    setComboValue(Cmb_LevelLine, Settings().CAD_LEVEL_LINE);
    const TCadBackground background = Settings().CAD_BACKGROUND;
    // Turns the fractions back into 0 to 255. Rounding is needed because the product may fall just
    // short of a whole number: 50.99 has to give 51, not 50.
    cxColorComboBox1->setColor(QColor(qRound(background.red * 255), qRound(background.green * 255),
                                      qRound(background.blue * 255)));

    // Without the key each setting below takes its default and nothing is read; with the key, the
    // default is handed on to the read function.
    const bool haveForms = reg::keyExists(kFormsDefault);
    const auto formsInt = [&](const char *name, int def) {
        return haveForms ? RegReadSubkeyInt(kFormsDefault, QLatin1String(name), def) : def;
    };
    setComboValue(CmbVidForm, formsInt("form_vid", 0));
    setComboValue(CmbVidIzd, formsInt("izd_vid", 0));
    ChkCadSuperDraw->setChecked(formsInt("cad_super_draw", 1) != 0);
    ccb_contentevent->setColor(ColorFromBgr(formsInt("table_color_event", kComboEvenRow)));
    ccb_contentodd->setColor(ColorFromBgr(formsInt("table_color_odd", 0xFFFFFF)));
    ccb_selection->setColor(ColorFromBgr(formsInt("table_color_select", kDefaultSelection)));
    const QString fontName = haveForms ? RegReadSubkeyStr(kFormsDefault, QStringLiteral("table_font_name"), QString()) : QString();
    // No stored name means no font selected, the state that store() writes as an empty name.
    if (fontName.isEmpty())
        fncb_table_font_name->setCurrentIndex(-1);
    else
        fncb_table_font_name->setCurrentFont(QFont(fontName));
    fncb_table_font_size->setValue(formsInt("table_font_size", 0));

    const auto g = [&](const char *name) { return GetSprConstInt(tr, QLatin1String(name)); };
    EAccDaysBetweenGotov->setValue(g("ACC_DAYS_BETWEEN_GOTOV"));
    setComboValue(cmbAccVidGotov, g("ACC_VID_GOTOV"));
    chkAksDefaultWidth->setChecked(g("AKS_DEFAULT_WIDTH") == 1);
    // A stored 0 is shown as 7, and further down a preview size of 0 is shown as 200.
    const int period = g("ADMIN_PERIOD_BACKUP");
    EAdminPeriodBackup->setValue(period == 0 ? 7 : period);
    chkAuthorizedDBChangeOnly->setChecked(g("AUTHORIZED_DB_CHANGE_ONLY") == 1);
    chkAdminNotAskBackup->setChecked(g("ADMIN_NOT_ASK_BACKUP") == 1);
    chkRshCheckVst->setChecked(g("RSH_CHECK_VST") == 1);
    chkRshCheckMont->setChecked(g("RSH_CHECK_MONT") == 1);
    const int preview = g("PREVIEW_SIZE");
    cxseImagePreviewMaxSize->setValue(preview == 0 ? 200 : preview);
    setComboValue(imgNewMeasureStatus, g("NEW_MEASURE_STATUS"));
    ECloudRefreshTime->setValue(GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5));
    chkNetConveyor->setChecked(ServesNetConveyor());

    // The same six keys appear in store(). sharedSettings() asks for them by name, so a key
    // missing here would be recorded as 0.
    const std::pair<const char *, QLineEdit *> numbers[] = {{"DEPNO", EDepNo},         {"PRC_MONT", EMont},
                                                            {"RAZMER_WMF", ERazmer_WMF}, {"RAZMER_CAD", ERazmer_CAD},
                                                            {"GRID_STEP", EGridStep},   {"SHEMA_WIDTH_LINE", EShema_Width_Line}};
    m_shown.clear();
    // Text that is no whole number counts as 0 here without any message; the strict check belongs
    // to store().
    const auto shownNumber = [&numbers](const char *key) {
        for (const auto &[name, edit] : numbers)
            if (qstrcmp(name, key) == 0)
                return edit->text().trimmed().toInt();
        return 0;
    };
    // The snapshot holds what the editors show, not what was read. If GRID_STEP was 0 and shows as
    // 50, then 50 is recorded, and an untouched field is not written. The same goes for a stored
    // id that is missing from its list.
    for (const SharedSetting &setting : sharedSettings(shownNumber))
        m_shown.insert(setting.name, setting.value);
}

// When store() fails, the base method is not called, so the dialog stays open with the user's
// input. Any result other than Accepted closes it without storing.
void TFrmSprConst::done(int result)
{
    if (result == QDialog::Accepted && !store())
        return;
    TMyForm::done(result);
}

QList<TFrmSprConst::SharedSetting> TFrmSprConst::sharedSettings(const std::function<int(const char *)> &number) const
{
    QList<SharedSetting> out;
    const auto putS = [&](const char *name, const QString &s) { out.append({QLatin1String(name), 'S', s}); };
    const auto putI = [&](const char *name, int i) { out.append({QLatin1String(name), 'I', i}); };
    const auto putD = [&](const char *name, const QDateTime &d) { out.append({QLatin1String(name), 'D', d}); };
    // The letters must agree with flagT() in readValues(), which looks for "T".
    const auto putTF = [&](const char *name, bool yes) { putS(name, yes ? QStringLiteral("T") : QStringLiteral("F")); };
    const auto g = [&](const char *name, int value) { out.append({QLatin1String(name), 'G', value}); };
    // With nothing selected the id is 0.
    const auto idOf = [](const QComboBox *combo) { return comboValue(combo).toInt(); };

    // Without a selection the setting is left out of the list altogether, so it is not written,
    // where an id setting would give 0. The same holds for the level lines.
    if (CmbRazmer->currentIndex() >= 0)
        g("CAD_RAZMER", CmbRazmer->currentIndex());
    if (Cmb_LevelLine->currentIndex() >= 0)
        g("CAD_LEVEL_LINE", Cmb_LevelLine->currentIndex());

    // Trimming happens for the snapshot as well, so blanks added around a text do not count as a
    // change.
    putS("ACC_USERSTR1", EAccUserStr1->text().trimmed());
    putS("ACC_USERDATA1", EAccUserData1->text().trimmed());
    putS("ACC_USERDATA2", EAccUserData2->text().trimmed());
    putS("ACC_USERDATA3", EAccUserData3->text().trimmed());
    putS("DIVIDE_FORM_ZAPOLN", Econst_divide_form_zapoln->text().trimmed());
    putI("DEPNO", number("DEPNO"));
    putI("PRC_MONT", number("PRC_MONT"));
    putI("CAD_SHOW_HINT", chkCadShowHint->isChecked() ? 1 : 0);
    putI("AKS_SPLIT_NABOR", ChkAksNaborSplit->isChecked() ? 1 : 0);
    putI("AKS_RECALC_FOR_IZD", ChkAksRecalc->isChecked() ? 1 : 0);
    putI("PER_VID_BEG", PER_RG_BEG->itemIndex());
    putI("PER_VID_END", PER_RG_END->itemIndex());
    putI("RAZMER_WMF", number("RAZMER_WMF"));
    putI("RAZMER_CAD", number("RAZMER_CAD"));
    putI("VAL_BASE", idOf(CmbVal));
    putI("BLANK_DEFAULT", idOf(cmbBlankDefault));
    // The editor gives a bare date; the start of the day makes it a date-time that compares equal
    // as long as the date is the same.
    putD("PER_DATE_BEG", PER_CalBeg->date().startOfDay());
    putD("PER_DATE_END", PER_CalEnd->date().startOfDay());
    putI("GRID_STEP", number("GRID_STEP"));
    putI("SHEMA_WIDTH_LINE", number("SHEMA_WIDTH_LINE"));
    putTF("GRID_SNAP", ChkGridSnap->isChecked());
    putTF("GRID_SHOW", ChkGridShow->isChecked());
    putI("CAD_ALFA", bAlfa->value());
    putTF("CAD_3D", Chk3D->isChecked());
    putTF("CAD_SMOOTH", ChkCadSmooth->isChecked());
    putTF("CAD_AUTO_ZOOM", ChkAutoZoom->isChecked());
    putTF("AUTO_FILTER_MAT", ChkAutoFilter->isChecked());
    putI("IMPORT_RECALC_OTHER_DEPS", idOf(cmbImportRecalc));
    putI("IMPORT_UPDATE_ACC", ChkIMPORT_UPDATE_ACC->isChecked() ? 1 : 0);
    putI("IMPORT_UPDATE_ACC_BLOCK_GOTOV", ChkIMPORT_UPDATE_ACC_BLOCK_GOTOV->isChecked() ? 1 : 0);
    putI("IMPORT_UPDATE_ACC_BLOCK_PLAT", ChkIMPORT_UPDATE_ACC_BLOCK_PLAT->isChecked() ? 1 : 0);
    putI("IMPORT_UPDATE_ACC_BLOCK_MOVES", ChkIMPORT_UPDATE_ACC_BLOCK_MOVES->isChecked() ? 1 : 0);

    g("NEW_MEASURE_STATUS", idOf(imgNewMeasureStatus));
    g("PREVIEW_SIZE", cxseImagePreviewMaxSize->value());
    g("ACC_DAYS_BETWEEN_GOTOV", EAccDaysBetweenGotov->value());
    g("ACC_VID_GOTOV", idOf(cmbAccVidGotov));
    g("ADMIN_PERIOD_BACKUP", EAdminPeriodBackup->value());
    g("AUTHORIZED_DB_CHANGE_ONLY", chkAuthorizedDBChangeOnly->isChecked() ? 1 : 0);
    g("RSH_CHECK_VST", chkRshCheckVst->isChecked() ? 1 : 0);
    g("RSH_CHECK_MONT", chkRshCheckMont->isChecked() ? 1 : 0);
    g("AKS_DEFAULT_WIDTH", chkAksDefaultWidth->isChecked() ? 1 : 0);
    g("ADMIN_NOT_ASK_BACKUP", chkAdminNotAskBackup->isChecked() ? 1 : 0);
    return out;
}

// Works in three steps: check the typed numbers, write the changed shared settings, write the
// workstation settings. False means that one of the first two failed, and done() then keeps the
// dialog open.
bool TFrmSprConst::store()
{
    // Every number first: a wrong one stores nothing.
    struct Number
    {
        const char *key;
        QLineEdit *edit;
        QString label;
        int value = 0;
    };
    Number numbers[] = {{"DEPNO", EDepNo, QStringLiteral("№ отдела")},
                        {"PRC_MONT", EMont, QStringLiteral("% на монтаж по умолчанию")},
                        {"RAZMER_WMF", ERazmer_WMF, QStringLiteral("Относительный размер текста в чертеже, %")},
                        {"RAZMER_CAD", ERazmer_CAD, QStringLiteral("Относительный размер текста в CAD, %")},
                        {"GRID_STEP", EGridStep, QStringLiteral("Шаг сетки, мм")},
                        {"SHEMA_WIDTH_LINE", EShema_Width_Line, QStringLiteral("Ширина линий на чертеже, мм")}};
    for (Number &n : numbers) {
        bool ok = false;
        // An empty field, "12.5", letters or a number too large for an int all fail here. The loop
        // stops at the first wrong field, names it in the message and gives it the focus.
        n.value = n.edit->text().trimmed().toInt(&ok);
        if (!ok) {
            ShowMessage(msgFormat(MsgId::OptionsNotWholeNumber, n.label, n.edit->text()));
            n.edit->setFocus();
            return false;
        }
    }
    // Hands sharedSettings() the values checked above. The keys are compared by content, since
    // equal literals need not share an address.
    const auto number = [&](const char *key) {
        for (const Number &n : numbers)
            if (qstrcmp(n.key, key) == 0)
                return n.value;
        return 0;
    };

    fb::Transaction &tr = m_data.IBTransaction1;
    try {
        // Commit() is reached only if no write has thrown, so the changed settings are committed
        // together.
        TUnitOfWork unit(tr);
        fb::Query set(tr, QStringLiteral("execute procedure SP_CONST_SET(:name, 'F', :s_value, :i_value, 0, :d_value)"));
        for (const SharedSetting &setting : sharedSettings(number)) {
            // A setting equal to its snapshot is skipped: GRID_STEP shown as 50 and still 50 is
            // not written, 60 is. This also leaves alone what someone else has changed meanwhile
            // in settings the user did not touch. A name without a snapshot entry counts as
            // changed, such as a CAD list that had no selection at first.
            const auto shown = m_shown.constFind(setting.name);
            if (shown != m_shown.constEnd() && *shown == setting.value)
                continue;
            if (setting.road == 'G') {
                SetSprConst(tr, setting.name, QLatin1Char('I'), QString(), setting.value.toInt(), 0, QDateTime());
                continue;
            }
            // The query object is used again for each setting, so all four parameters are set
            // every time; the two value parameters that do not fit the road are set to null, and
            // no earlier value carries over.
            set.setParam(QStringLiteral("name"), setting.name);
            set.setParam(QStringLiteral("s_value"), setting.road == 'S' ? setting.value : QVariant());
            set.setParam(QStringLiteral("i_value"), setting.road == 'I' ? setting.value : QVariant());
            set.setParam(QStringLiteral("d_value"), setting.road == 'D' ? setting.value : QVariant());
            set.execute();
        }
        unit.Commit();
    } catch (const std::exception &e) {
        ReportError(e);
        // Leaving here also skips the workstation settings below.
        return false;
    }

    // The workstation's own settings, once the shared ones are stored; the
    // user is told when the settings file would not take them.
    bool saved = true;
    const auto formsInt = [&saved](const char *name, int value) {
        // The write stands to the left of && so that it runs even after an earlier one has failed;
        // the other way round, the first failure would stop all later writes.
        saved = RegWriteSubkeyInt(kFormsDefault, QLatin1String(name), value) && saved;
    };
    formsInt("table_color_event", ColorToBgr(ccb_contentevent->color()));
    formsInt("table_color_odd", ColorToBgr(ccb_contentodd->color()));
    formsInt("table_color_select", ColorToBgr(ccb_selection->color()));
    // No selected font is stored as an empty name, which readValues() turns back into no
    // selection.
    saved = RegWriteSubkeyStr(kFormsDefault, QStringLiteral("table_font_name"),
                              fncb_table_font_name->currentIndex() < 0 ? QString()
                                                                       : fncb_table_font_name->currentFont().family()) &&
            saved;
    formsInt("table_font_size", fncb_table_font_size->value());
    formsInt("cad_super_draw", ChkCadSuperDraw->isChecked() ? 1 : 0);
    formsInt("form_vid", comboValue(CmbVidForm).toInt());
    formsInt("izd_vid", comboValue(CmbVidIzd).toInt());
    // The background is taken from the settings, where the colour button's handler has put it, and
    // goes under its own key as three fractions.
    saved = RegWriteSubkeyFloat(kCad, QStringLiteral("CAD_BACKGROUND_RED"), Settings().CAD_BACKGROUND.red) && saved;
    saved = RegWriteSubkeyFloat(kCad, QStringLiteral("CAD_BACKGROUND_GREEN"), Settings().CAD_BACKGROUND.green) && saved;
    saved = RegWriteSubkeyFloat(kCad, QStringLiteral("CAD_BACKGROUND_BLUE"), Settings().CAD_BACKGROUND.blue) && saved;
    saved = SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), ECloudRefreshTime->value()) && saved;
    saved = SetRegConstInt(QLatin1String(kNetConveyorSetting), chkNetConveyor->isChecked() ? 1 : 0) && saved;
    // One call covers all the writes above. The result is true even if some of them failed,
    // because the shared settings are already committed and the dialog can close.
    CheckSettingsSaved(saved);
    return true;
}

// Only a stored 1 counts as yes; a missing setting falls back to 0 and gives false.
bool ServesNetConveyor()
{
    return GetRegConstInt(QLatin1String(kNetConveyorSetting), 0) == 1;
}
