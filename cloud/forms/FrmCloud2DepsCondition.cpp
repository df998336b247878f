/*
 * Edits one request rule in a dialog that works on its own copy, and supplies the choice lists for
 * a rule's kind and access. The constructor copies the rule into the editors, and Condition()
 * reads them back into a fresh rule, so the caller's rule changes only if it takes that result
 * after acceptance. Values meaning "any" or "unchanged" are ordinary editor values, a blank
 * telephone or 0, and the buttons beside the editors just set them.
 */
#include "cloud/forms/FrmCloud2DepsCondition.h"

#include "cloud/Cloud2Scheme.h"
#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/CloudPhoneEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The sign gives the direction and the size the content: 1 and 2 are incoming settings and
// packages, -1 and -2 the outgoing ones. These numbers are stored in a rule's vid and are also
// used by the rules grid, so they must not be renumbered.
ComboItems CloudConditionKinds()
{
    return {{QStringLiteral("Входящий. Настройки"), 1},
            {QStringLiteral("Входящий. Пакеты"), 2},
            {QStringLiteral("Исходящий. Настройки"), -1},
            {QStringLiteral("Исходящий. Пакеты"), -2}};
}

// The values are booleans that go straight into mod_accept and are read back with toBool().
ComboItems CloudConditionAccess()
{
    return {{QStringLiteral("Запрещен"), false}, {QStringLiteral("Разрешен"), true}};
}

namespace {

// An editor with a button beside it that sets its "any" value.
QWidget *withButton(QWidget *editor, const char *name, const QString &caption, const std::function<void()> &clear)
{
    // The row takes the editor's present parent, so this has to happen before the editor itself is
    // moved into the row below.
    auto *row = new QWidget(editor->parentWidget());
    auto *button = new QPushButton(caption, row);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an editor
    // could then press this one and wipe the value instead of confirming the dialog.
    button->setAutoDefault(false);
    // The row is the context of the connection, so the callback cannot outlive the widgets it
    // belongs to.
    QObject::connect(button, &QPushButton::clicked, row, clear);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    editor->setParent(row);
    layout->addWidget(editor, 1);
    layout->addWidget(button);
    return row;
}

QComboBox *combo(QWidget *parent, const char *name, const ComboItems &items, const QVariant &value)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    setComboItems(*box, items);
    // A value the list does not hold (a base deleted since) is kept as it is.
    if (box->findData(value) < 0)
        box->addItem(value.toString(), value);
    // The search is repeated because the value may just have been added. With a rule on base 17
    // and no such base in the list, an entry "17" holding 17 is appended and selected, so
    // Condition() returns 17 again and does not quietly widen the rule to any base.
    box->setCurrentIndex(box->findData(value));
    return box;
}

// Reduces a telephone that counts as blank to an empty string, so whatever the editor returns for
// an unfilled number does not get into the rule as if it were a real one.
QString company(const TCloudPhoneEdit *edit)
{
    const QString phone = edit->phone();
    return IsEmptyCloudPhone(phone) ? QString() : phone;
}

} // namespace

TFrmCloud2DepsCondition::TFrmCloud2DepsCondition(const TQXCloud2_Condition &rule, const ComboItems &bases,
                                                 QWidget *parent)
    : TMyForm(parent), m_rule(rule)
{
    setObjectName(QStringLiteral("FrmCloud2DepsCondition"));
    setWindowTitle(QStringLiteral("Правило обработки запроса"));
    resize(520, 520);

    auto *filter = new QGroupBox(QStringLiteral(" Фильтр "), this);
    filter->setObjectName(QStringLiteral("GrpFilter"));
    EFilterCompany = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::Russia), filter);
    EFilterCompany->setObjectName(QStringLiteral("EFilterCompany"));
    EFilterCompany->setPhone(rule.filter_company);
    CmbFilterDB = combo(filter, "CmbFilterDB", bases, rule.filter_id_db);
    // In the department filter 0 stands for any department, which is what the button beside it
    // sets.
    EFilterDepno = NewCloudDepnoEdit(filter);
    EFilterDepno->setObjectName(QStringLiteral("EFilterDepno"));
    EFilterDepno->setValue(rule.filter_depno);
    auto *filterForm = new QFormLayout(filter);
    filterForm->addRow(CloudCaption(QStringLiteral("Отправитель"), EFilterCompany),
                       withButton(EFilterCompany, "BtnFilterCompanyAny", QStringLiteral("Любой"),
                                  [this] { EFilterCompany->setPhone({}); }));
    filterForm->addRow(CloudCaption(QStringLiteral("Информационная база"), CmbFilterDB), CmbFilterDB);
    filterForm->addRow(CloudCaption(QStringLiteral("Только от отдела"), EFilterDepno),
                       withButton(EFilterDepno, "BtnFilterDepnoAny", QStringLiteral("Любой"),
                                  [this] { EFilterDepno->setValue(0); }));

    auto *main = new QGroupBox(QStringLiteral(" Основное "), this);
    main->setObjectName(QStringLiteral("GrpMain"));
    CmbVid = combo(main, "CmbVid", CloudConditionKinds(), rule.vid);
    EIdx = new QSpinBox(main);
    EIdx->setObjectName(QStringLiteral("EIdx"));
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut an
    // order of 150 down to 99. Negative orders are allowed, so a rule can be put ahead of the one
    // with order 1.
    EIdx->setRange(-999999, 999999);
    EIdx->setValue(rule.idx);
    ChkAct = new QCheckBox(QStringLiteral("Правило активно"), main);
    ChkAct->setObjectName(QStringLiteral("ChkAct"));
    ChkAct->setChecked(rule.is_act);
    EName = new QLineEdit(rule.name, main);
    EName->setObjectName(QStringLiteral("EName"));
    auto *mainForm = new QFormLayout(main);
    mainForm->addRow(CloudCaption(QStringLiteral("Тип запроса"), CmbVid), CmbVid);
    mainForm->addRow(CloudCaption(QStringLiteral("Порядок"), EIdx), EIdx);
    mainForm->addRow(ChkAct);
    mainForm->addRow(CloudCaption(QStringLiteral("Наименование"), EName), EName);

    auto *mod = new QGroupBox(QStringLiteral(" Корректировка запроса "), this);
    mod->setObjectName(QStringLiteral("GrpMod"));
    EModCompany = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::Russia), mod);
    EModCompany->setObjectName(QStringLiteral("EModCompany"));
    EModCompany->setPhone(rule.mod_company);
    // A coefficient of 0 does not mean a zero price: its button, Как есть, uses it for leaving the
    // price as it is. In the same way 0 in the department below means that the department is not
    // changed.
    EModKoeff = NewCloudKoeffEdit(mod);
    EModKoeff->setObjectName(QStringLiteral("EModKoeff"));
    EModKoeff->setValue(rule.mod_koeff);
    EModDepno = NewCloudDepnoEdit(mod);
    EModDepno->setObjectName(QStringLiteral("EModDepno"));
    EModDepno->setValue(rule.mod_depno);
    // The base list is the same as in the filter, but this choice names the base the request is
    // directed to, not the one it is matched against.
    CmbModDB = combo(mod, "CmbModDB", bases, rule.mod_id_db);
    CmbAccept = combo(mod, "CmbAccept", CloudConditionAccess(), rule.mod_accept);
    auto *modForm = new QFormLayout(mod);
    modForm->addRow(CloudCaption(QStringLiteral("Получатель"), EModCompany),
                    withButton(EModCompany, "BtnModCompanyAny", QStringLiteral("Любой"),
                               [this] { EModCompany->setPhone({}); }));
    modForm->addRow(CloudCaption(QStringLiteral("Коэффициент цены"), EModKoeff),
                    withButton(EModKoeff, "BtnModKoeffAsIs", QStringLiteral("Как есть"),
                               [this] { EModKoeff->setValue(0); }));
    modForm->addRow(CloudCaption(QStringLiteral("Изменить отдел на"), EModDepno),
                    withButton(EModDepno, "BtnModDepnoKeep", QStringLiteral("Не менять"),
                               [this] { EModDepno->setValue(0); }));
    modForm->addRow(CloudCaption(QStringLiteral("Информационная база"), CmbModDB), CmbModDB);
    modForm->addRow(CloudCaption(QStringLiteral("Доступ"), CmbAccept), CmbAccept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(main);
    layout->addWidget(mod);
    layout->addStretch();
    AddCloudDialogButtons(this, layout);
}

// Starts from the rule the dialog was opened with, so a field that has no editor here keeps its
// value. The combo boxes are read by their data and not by caption, which also covers an entry
// that combo() added for an unlisted value. It changes nothing and can be called repeatedly.
TQXCloud2_Condition TFrmCloud2DepsCondition::Condition() const
{
    TQXCloud2_Condition rule = m_rule;
    rule.filter_company = company(EFilterCompany);
    rule.filter_id_db = CmbFilterDB->currentData().toInt();
    rule.filter_depno = EFilterDepno->value();
    rule.vid = CmbVid->currentData().toInt();
    rule.idx = EIdx->value();
    rule.is_act = ChkAct->isChecked();
    rule.name = EName->text();
    rule.mod_company = company(EModCompany);
    rule.mod_koeff = EModKoeff->value();
    rule.mod_depno = EModDepno->value();
    rule.mod_id_db = CmbModDB->currentData().toInt();
    rule.mod_accept = CmbAccept->currentData().toBool();
    return rule;
}
