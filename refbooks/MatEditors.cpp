/*
 * Builds the input widgets for a material and translates between them and database columns in both
 * directions. SetValue puts a column's value into its widgets, Value reads it back, and user edits
 * are reported through Changed as they happen. TYPEL, H_PROF and L have a separate widget on
 * several inner pages: SetValue fills them all, Value reads only the page shown. The caller
 * therefore has to call ShowExtraPage whenever the type changes, and to set Loading around its own
 * calls of SetValue so that they are not reported as edits.
 */
#include "refbooks/MatEditors.h"

#include "core/forms/ComboValues.h"
#include "core/forms/ValueLists.h"
#include "platform/grid/RadioGroup.h"
#include "refbooks/SprMat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A maxLength of 0 sets no limit and leaves Qt's default in force.
QLineEdit *lineEdit(QWidget *owner, const char *name, int maxLength)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// watch() tells number edits from text edits by whether they have a validator, so a plain text
// edit given a validator would start to report numbers.
QLineEdit *numberEdit(QWidget *owner, const char *name, bool integer = false)
{
    auto *e = lineEdit(owner, name, 0);
    MakeNumberEdit(*e, integer);
    return e;
}

QComboBox *combo(QWidget *owner, const char *name)
{
    auto *c = new QComboBox(owner);
    c->setObjectName(QLatin1String(name));
    return c;
}

// With an empty list the group is left without buttons, for callers that fill it through a helper
// right afterwards.
RadioGroup *radio(QWidget *owner, const char *name, const QString &title, const ComboItems &items)
{
    auto *r = new RadioGroup(owner);
    r->setObjectName(QLatin1String(name));
    r->setTitle(title);
    if (!items.isEmpty())
        r->setItems(items);
    return r;
}

// Makes items that have a value but no caption, in the order given: kinds({2, 4, 3}) yields the
// values 2, 4, 3. The caller then sets the captions.
ComboItems kinds(std::initializer_list<int> values)
{
    ComboItems items;
    for (int v : values)
        items.append({QString(), v});
    return items;
}

QVariant number(const QLineEdit *e)
{
    return NumberValue(e->text());
}

} // namespace

// The result doubles as a tab index in ShowExtraPage, so the numbers of the enum and the order in
// which the constructor adds the inner tabs must agree.
TMatExtraPage MatExtraPageOf(int tipMat)
{
    switch (tipMat) {
    case 1:
        return TMatExtraPage::Profile;
    case 3:
        return TMatExtraPage::Sheet;
    case 5:
        return TMatExtraPage::Accessory;
    default:
        return TMatExtraPage::Piece;
    }
}

// The order of the steps matters. Pages and ExtraPages must exist before the page builders run,
// because these use them as parents. watchColumns comes last, as it needs every editor and the
// finished radio buttons; it also means that filling the lists reports no changes. The object is a
// child of `owner` and goes with it.
TMatEditors::TMatEditors(QWidget *owner, QVBoxLayout *layout, fb::Transaction &tr, bool bulk) : QObject(owner)
{
    addNameRow(owner, layout);

    Pages = new QTabWidget(owner);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages, 1);

    Pages->addTab(mainPage(tr, bulk), bulk ? QStringLiteral("Основные ") : QStringLiteral("Основные"));

    // "Дополнительно" with one inner page per kind of material.
    auto *extra = new QWidget(Pages);
    extra->setObjectName(QStringLiteral("TabExtra"));
    auto *extraLayout = new QVBoxLayout(extra);
    ExtraPages = new QTabWidget(extra);
    ExtraPages->setObjectName(QStringLiteral("ExtraPages"));
    extraLayout->addWidget(ExtraPages);
    // The tabs must be added in the order of TMatExtraPage: profile 0, sheet 1, piece 2, accessory
    // 3.
    ExtraPages->addTab(profilePage(), QStringLiteral("Профиль"));
    ExtraPages->addTab(sheetPage(), QStringLiteral("Листовой материал"));
    // An empty page, but it has to stay: without it the accessory page would move from index 3 to
    // 2 and the wrong tab would be shown.
    ExtraPages->addTab(new QWidget(ExtraPages), QStringLiteral("Штучный"));
    ExtraPages->addTab(accessoryPage(), QStringLiteral("Аксессуар"));
    Pages->addTab(extra, QStringLiteral("Дополнительно"));

    watchColumns();
}

// The name and the article, with the warning beside an article that is not unique.
void TMatEditors::addNameRow(QWidget *owner, QVBoxLayout *layout)
{
    auto *top = new QFormLayout;
    EName = lineEdit(owner, "EName", 100);
    EArt = lineEdit(owner, "EArt", 80);
    LArtWarning = new QLabel(QStringLiteral("Артикул не уникален !!!"), owner);
    LArtWarning->setObjectName(QStringLiteral("LArtWarning"));
    LArtWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Nothing in this class shows the label again; the dialog that checks the article does that.
    LArtWarning->hide();
    top->addRow(QStringLiteral("Наименование:"), EName);
    auto *artRow = new QHBoxLayout;
    artRow->addWidget(EArt, 1);
    artRow->addWidget(LArtWarning);
    top->addRow(QStringLiteral("Артикул:"), artRow);
    layout->addLayout(top);
}

// The page "Основные": the type, units, colour group, currency and supplier,
// and how the material is counted and sized.
QWidget *TMatEditors::mainPage(fb::Transaction &tr, bool bulk)
{
    auto *main = new QWidget(Pages);
    main->setObjectName(QStringLiteral("TabMain"));
    auto *mainLayout = new QHBoxLayout(main);
    auto *form = new QFormLayout;
    CmbTipMat = combo(main, "CmbTipMat");
    ComboItems types;
    FillTipMatCombo(types);
    setComboItems(*CmbTipMat, types);
    EUnit = lineEdit(main, "EUnit", 20);
    EUnit2 = lineEdit(main, "EUnit2", 20);
    EKoeff = numberEdit(main, "EKoeff");
    EKodSo = lineEdit(main, "EKodSo", 50);
    CmbColorGroup = combo(main, "CmbColorGroup");
    // The first column becomes the stored id and the second the caption. These lists are read once
    // while the page is built, so later additions to the books do not appear in an open dialog.
    setComboItems(*CmbColorGroup, ReadComboItems(tr, QStringLiteral("select id_group, name from SPR_COLOR_GROUP1 order by NAME")));
    CmbVal = combo(main, "CmbVal");
    setComboItems(*CmbVal, ReadComboItems(tr, QStringLiteral("select id_val, short_name from SPR_VAL order by SHORT_NAME")));
    EKomment = lineEdit(main, "EKomment", 250);
    EMassa = numberEdit(main, "EMassa");
    CmbPred = combo(main, "CmbPred");
    setComboItems(*CmbPred, ReadComboItems(tr, QStringLiteral("select id_pred, name from SPR_PRED order by name")));
    form->addRow(QStringLiteral("Тип материала"), CmbTipMat);
    form->addRow(QStringLiteral("Ед. изм. прайса"), EUnit);
    form->addRow(bulk ? QStringLiteral("Ед. изм. расчёта") : QStringLiteral("Ед. изм. расч."), EUnit2);
    form->addRow(bulk ? QStringLiteral("Коэфф") : QStringLiteral("Коэфф."), EKoeff);
    form->addRow(QStringLiteral("Код во внешней программе"), EKodSo);
    form->addRow(QStringLiteral("Цветовая группа"), CmbColorGroup);
    form->addRow(QStringLiteral("Валюта"), CmbVal);
    form->addRow(bulk ? QStringLiteral("Коментарий") : QStringLiteral("Комментарий"), EKomment);
    form->addRow(QStringLiteral("Удельная масса единицы измерения прайса, кг"), EMassa);
    form->addRow(bulk ? QStringLiteral("Поставщик") : QStringLiteral("Поставщик:"), CmbPred);
    mainLayout->addLayout(form, 1);
    auto *right = new QVBoxLayout;
    // Created without items, since FillComplOrderRadio supplies them; the size group below is
    // filled in the same way.
    RgIsMont = radio(main, "RgIsMont",
                     bulk ? QStringLiteral("Порядок учёта в комплектовочной ведомости")
                          : QStringLiteral(" Порядок учета в комплектовочной ведомости "),
                     {});
    FillComplOrderRadio(*RgIsMont);
    RgTipRazmer = radio(main, "RgTipRazmer", bulk ? QStringLiteral("Тип размера") : QStringLiteral(" Тип размера "), {});
    FillTipRazmerRadio(*RgTipRazmer);
    ChkRaskr = new QCheckBox(QStringLiteral("Кроить"), main);
    ChkRaskr->setObjectName(QStringLiteral("ChkRaskr"));
    // In bulk mode the third state stands for null, that is, no single value. A two-state box
    // cannot show null and displays it as unchecked.
    ChkRaskr->setTristate(bulk);
    right->addWidget(RgIsMont);
    right->addWidget(RgTipRazmer);
    right->addWidget(ChkRaskr);
    right->addStretch(1);
    mainLayout->addLayout(right);
    return main;
}

QWidget *TMatEditors::profilePage()
{
    auto *profile = new QWidget(ExtraPages);
    auto *profileLayout = new QHBoxLayout(profile);
    auto *geometry = new QGroupBox(QStringLiteral(" Геометрия профиля "), profile);
    auto *geometryForm = new QFormLayout(geometry);
    EHProf = numberEdit(geometry, "EHProf");
    // The thickness edits on all three pages take whole numbers, unlike the heights. Keep them
    // alike, because SetValue writes the same L into each of them.
    ELProf = numberEdit(geometry, "ELProf", true);
    ENaplav = numberEdit(geometry, "ENaplav");
    geometryForm->addRow(QStringLiteral("Высота профиля, мм"), EHProf);
    geometryForm->addRow(QStringLiteral("Толщина профиля, мм"), ELProf);
    geometryForm->addRow(QStringLiteral("Наплав, мм"), ENaplav);
    // These numbers are the values of TYPEL. The other pages reuse them, for example 2 occurs in
    // all three groups, so a TYPEL can be read only together with the material type.
    RgVidProfil = radio(profile, "RgVidProfil", QStringLiteral(" Вид профиля "), kinds({2, 4, 3, 5, 6, 7, 8, 9}));
    SetVidProfilCaptions(*RgVidProfil);
    profileLayout->addWidget(geometry, 1);
    profileLayout->addWidget(RgVidProfil);
    return profile;
}

QWidget *TMatEditors::sheetPage()
{
    auto *sheet = new QWidget(ExtraPages);
    auto *sheetLayout = new QHBoxLayout(sheet);
    // Offers 2 to 6 only. A TYPEL of 7 or more, valid for a profile, has no button here.
    RgVidSheet = radio(sheet, "RgVidSheet", QStringLiteral(" Вид листового материала "), kinds({2, 4, 3, 5, 6}));
    SetMatSquareCaptions(*RgVidSheet);
    auto *sheetForm = new QFormLayout;
    ELSheet = numberEdit(sheet, "ELSheet", true);
    sheetForm->addRow(QStringLiteral("Толщина, мм:"), ELSheet);
    sheetLayout->addWidget(RgVidSheet);
    sheetLayout->addLayout(sheetForm, 1);
    return sheet;
}

QWidget *TMatEditors::accessoryPage()
{
    auto *acc = new QWidget(ExtraPages);
    auto *accLayout = new QHBoxLayout(acc);
    RgVidAcc = radio(acc, "RgVidAcc", QStringLiteral(" Вид аксессуара "), kinds({2, 4, 3, 5, 6, 7, 8}));
    SetVidAccCaptions(*RgVidAcc);
    auto *accGeometry = new QGroupBox(QStringLiteral(" Геометрия "), acc);
    auto *accForm = new QFormLayout(accGeometry);
    // Shares the column H_PROF with the height on the profile page; the sheet page has no editor
    // for it.
    EHAcc = numberEdit(accGeometry, "EHAcc");
    ELAcc = numberEdit(accGeometry, "ELAcc", true);
    accForm->addRow(QStringLiteral("Ширина аксессуара по умолчанию, мм:"), EHAcc);
    accForm->addRow(QStringLiteral("Толщина аксессуара, мм:"), ELAcc);
    accLayout->addWidget(RgVidAcc);
    accLayout->addWidget(accGeometry, 1);
    return acc;
}

// Each editor marks its column as changed.
void TMatEditors::watchColumns()
{
    // EName and EArt are not watched, so edits of the name and article do not reach Changed; they
    // have to be read from the fields or through Value.
    watch(EUnit, QStringLiteral("UNIT"));
    watch(EUnit2, QStringLiteral("UNIT2"));
    watch(EKoeff, QStringLiteral("KOEFF"));
    watch(EKodSo, QStringLiteral("KOD_SO"));
    watch(EKomment, QStringLiteral("KOMMENT"));
    watch(EMassa, QStringLiteral("MASSA"));
    watch(CmbTipMat, QStringLiteral("TIP_MAT"));
    watch(CmbColorGroup, QStringLiteral("ID_GROUP_COLOR"));
    watch(CmbVal, QStringLiteral("ID_VAL"));
    watch(CmbPred, QStringLiteral("ID_PRED"));
    watch(RgIsMont, QStringLiteral("IS_MONT"));
    watch(RgTipRazmer, QStringLiteral("TIP_RAZMER"));
    watch(ChkRaskr, QStringLiteral("DUBLE_RASKR"));
    // Several editors report under one column name. The value passed on is that of the editor
    // touched, whichever page it is on.
    for (RadioGroup *kind : {RgVidProfil, RgVidSheet, RgVidAcc})
        watch(kind, QStringLiteral("TYPEL"));
    for (QLineEdit *height : {EHProf, EHAcc})
        watch(height, QStringLiteral("H_PROF"));
    for (QLineEdit *thickness : {ELProf, ELSheet, ELAcc})
        watch(thickness, QStringLiteral("L"));
    watch(ENaplav, QStringLiteral("NAPLAV"));
}

// Connects the change signal that fits the editor's class; an object of any other class is
// silently ignored. The connections end with this object.
void TMatEditors::watch(QObject *editor, const QString &column)
{
    // Loading and Changed are tested at the moment of the edit, so the dialog may set Changed
    // after construction. The Loading test is needed because these Qt signals also fire when code
    // sets a value.
    const auto changed = [this, column](const QVariant &value) {
        if (!Loading && Changed)
            Changed(column, value);
    };
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        // Decided once, on connecting: a validator added later would not turn the edit into a
        // number edit.
        const bool isNumber = e->validator() != nullptr;
        connect(e, &QLineEdit::textChanged, this, [changed, isNumber](const QString &text) {
            changed(isNumber ? NumberValue(text) : QVariant(text));
        });
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        // The index that the signal carries is dropped; the value is read from the box, which
        // already shows the new choice.
        connect(c, &QComboBox::currentIndexChanged, this, [changed, c] { changed(CurrentComboValue(*c)); });
    } else if (auto *b = qobject_cast<QCheckBox *>(editor)) {
        connect(b, &QCheckBox::stateChanged, this, [changed](int state) {
            changed(state == Qt::PartiallyChecked ? QVariant() : QVariant(state == Qt::Checked ? 1 : 0));
        });
    } else if (auto *r = qobject_cast<RadioGroup *>(editor)) {
        // Only buttons that exist now are connected, so a group has to be filled before it is
        // watched.
        for (QAbstractButton *button : r->findChildren<QAbstractButton *>())
            connect(button, &QAbstractButton::toggled, this, [changed, r](bool on) {
                // Moving the choice toggles two buttons, the old one off and the new one on.
                // Reporting only the second gives one call per choice; clearing the group reports
                // nothing.
                if (on)
                    changed(r->value());
            });
    }
}

QVariant TMatEditors::TipMat() const
{
    return CurrentComboValue(*CmbTipMat);
}

// Hides rather than removes the other tabs, so indexes stay equal to the enum values. For type 3
// the page is Sheet, 1, and tabs 0, 2 and 3 are hidden. A null type leaves the tabs as they were.
void TMatEditors::ShowExtraPage(const QVariant &tipMat)
{
    if (tipMat.isNull())
        return;
    const int shown = int(MatExtraPageOf(tipMat.toInt()));
    for (int page = 0; page < ExtraPages->count(); ++page)
        ExtraPages->setTabVisible(page, page == shown);
    // Comes after the loop because Qt itself moves to another tab when the current one is hidden.
    ExtraPages->setCurrentIndex(shown);
}

// Reflects the last ShowExtraPage, not the type box. Before the first call the current tab is 0,
// so the answer is Profile.
TMatExtraPage TMatEditors::ShownExtraPage() const
{
    return TMatExtraPage(ExtraPages->currentIndex());
}

// Column names match in any case. An unknown name gives a null value, just like an empty number,
// so a misspelled column goes unnoticed. Text columns return an empty string, not null, when their
// edit is empty.
QVariant TMatEditors::Value(const QString &column) const
{
    const QString c = column.toUpper();
    const TMatExtraPage page = ShownExtraPage();
    if (c == QLatin1String("NAME"))
        return EName->text();
    if (c == QLatin1String("ART"))
        return EArt->text();
    if (c == QLatin1String("TIP_MAT"))
        return TipMat();
    if (c == QLatin1String("UNIT"))
        return EUnit->text();
    if (c == QLatin1String("UNIT2"))
        return EUnit2->text();
    if (c == QLatin1String("KOEFF"))
        return number(EKoeff);
    if (c == QLatin1String("KOD_SO"))
        return EKodSo->text();
    if (c == QLatin1String("ID_GROUP_COLOR"))
        return CurrentComboValue(*CmbColorGroup);
    if (c == QLatin1String("ID_VAL"))
        return CurrentComboValue(*CmbVal);
    if (c == QLatin1String("KOMMENT"))
        return EKomment->text();
    if (c == QLatin1String("MASSA"))
        return number(EMassa);
    if (c == QLatin1String("ID_PRED"))
        return CurrentComboValue(*CmbPred);
    if (c == QLatin1String("IS_MONT"))
        return RgIsMont->value();
    if (c == QLatin1String("TIP_RAZMER"))
        return RgTipRazmer->value();
    // Mirrors what watch() reports: null for the third state, otherwise 1 or 0.
    if (c == QLatin1String("DUBLE_RASKR"))
        return ChkRaskr->checkState() == Qt::PartiallyChecked ? QVariant() : QVariant(ChkRaskr->isChecked() ? 1 : 0);
    // The page shown picks the editor. With type 5 the kind comes from RgVidAcc; on the piece page
    // TYPEL, H_PROF and L are all null, even if hidden editors hold something.
    if (c == QLatin1String("TYPEL"))
        return page == TMatExtraPage::Profile ? RgVidProfil->value()
               : page == TMatExtraPage::Sheet ? RgVidSheet->value()
               : page == TMatExtraPage::Accessory ? RgVidAcc->value()
                                                  : QVariant();
    if (c == QLatin1String("H_PROF"))
        return page == TMatExtraPage::Profile ? number(EHProf) : page == TMatExtraPage::Accessory ? number(EHAcc) : QVariant();
    // Each page keeps its own number once the user types. If 60 was loaded and ELProf changed to
    // 70, L reads 70 on the profile page but 60 after a switch to the sheet page.
    if (c == QLatin1String("L"))
        return page == TMatExtraPage::Profile ? number(ELProf)
               : page == TMatExtraPage::Sheet ? number(ELSheet)
               : page == TMatExtraPage::Accessory ? number(ELAcc)
                                                  : QVariant();
    // Read whichever page is shown, so it can return a number for a material that is not a
    // profile.
    if (c == QLatin1String("NAPLAV"))
        return number(ENaplav);
    return {};
}

// Setting L touches three edits and H_PROF two, so without Loading one call can report several
// changes. Unknown columns are ignored.
void TMatEditors::SetValue(const QString &column, const QVariant &value)
{
    const QString c = column.toUpper();
    // Null and an empty string look the same in a text edit, and Value returns an empty string for
    // both.
    const auto text = [&value](QLineEdit *e) { e->setText(value.isNull() ? QString() : value.toString()); };
    // Further down the chain, DUBLE_RASKR checks the box only for 1; null gives the third state if
    // the box has one, and anything else unchecks it. TYPEL, H_PROF and L go to every page that
    // has an editor for them, so SetValue works the same before and after ShowExtraPage.
    if (c == QLatin1String("NAME"))
        text(EName);
    else if (c == QLatin1String("ART"))
        text(EArt);
    else if (c == QLatin1String("TIP_MAT"))
        SelectComboValue(*CmbTipMat, value);
    else if (c == QLatin1String("UNIT"))
        text(EUnit);
    else if (c == QLatin1String("UNIT2"))
        text(EUnit2);
    else if (c == QLatin1String("KOEFF"))
        EKoeff->setText(NumberText(value));
    else if (c == QLatin1String("KOD_SO"))
        text(EKodSo);
    else if (c == QLatin1String("ID_GROUP_COLOR"))
        SelectComboValue(*CmbColorGroup, value);
    else if (c == QLatin1String("ID_VAL"))
        SelectComboValue(*CmbVal, value);
    else if (c == QLatin1String("KOMMENT"))
        text(EKomment);
    else if (c == QLatin1String("MASSA"))
        EMassa->setText(NumberText(value));
    else if (c == QLatin1String("ID_PRED"))
        SelectComboValue(*CmbPred, value);
    else if (c == QLatin1String("IS_MONT"))
        RgIsMont->setValue(value);
    else if (c == QLatin1String("TIP_RAZMER"))
        RgTipRazmer->setValue(value);
    else if (c == QLatin1String("DUBLE_RASKR"))
        ChkRaskr->setCheckState(value.isNull() && ChkRaskr->isTristate() ? Qt::PartiallyChecked
                                : value.toInt() == 1                      ? Qt::Checked
                                                                          : Qt::Unchecked);
    else if (c == QLatin1String("TYPEL"))
        for (RadioGroup *r : {RgVidProfil, RgVidSheet, RgVidAcc})
            r->setValue(value);
    else if (c == QLatin1String("H_PROF"))
        for (QLineEdit *e : {EHProf, EHAcc})
            e->setText(NumberText(value));
    else if (c == QLatin1String("L"))
        for (QLineEdit *e : {ELProf, ELSheet, ELAcc})
            e->setText(NumberText(value));
    else if (c == QLatin1String("NAPLAV"))
        ENaplav->setText(NumberText(value));
}
