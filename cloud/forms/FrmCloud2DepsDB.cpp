/*
 * Edits the name and exchange scheme of one information base, with one tab for a dealer and one
 * for a manufacturer or supplier. The constructor builds the editors and then fills them from the
 * scheme's XML; the user list lives in Users, which the grid reads through m_users and the actions
 * change. Name() and Scheme() collect the result, and the caller applies it only after acceptance,
 * so cancelling loses the edits together with the dialog. The chosen tab is itself part of the
 * scheme.
 */
#include "cloud/forms/FrmCloud2DepsDB.h"

#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/CloudPhoneEdit.h"
#include "cloud/forms/FrmECloud2DepsDB.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Field numbers shared by the grid columns and the cell lambda. UserFields must stay last, as its
// value, 7, is the field count given to the model.
enum UserField { FAct, FUser, FNstr, FKoeff, FPack, FDepnoOld, FDepnoNew, UserFields };

} // namespace

TFrmCloud2DepsDB::TFrmCloud2DepsDB(const QString &guidDb, const QString &name, const QString &schemeXml,
                                   QWidget *parent)
    : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmCloud2DepsDB"));
    setWindowTitle(QStringLiteral("Информационная база"));
    resize(640, 440);

    EGuid = new QLineEdit(guidDb, this);
    EGuid->setObjectName(QStringLiteral("EGuid"));
    // The code is shown but cannot be edited: the company window finds a base by it when saving,
    // and a changed code would match nothing.
    EGuid->setReadOnly(true);
    EName = new QLineEdit(name, this);
    EName->setObjectName(QStringLiteral("EName"));
    auto *head = new QFormLayout;
    head->addRow(CloudCaption(QStringLiteral("Код базы"), EGuid), EGuid);
    head->addRow(CloudCaption(QStringLiteral("Наименование"), EName), EName);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto *diler = new QWidget(PageControl);
    diler->setObjectName(QStringLiteral("TabDiler"));
    EDilerNstr = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::AnyCountry), diler);
    EDilerNstr->setObjectName(QStringLiteral("EDilerNstr"));
    EDilerPack = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::AnyCountry), diler);
    EDilerPack->setObjectName(QStringLiteral("EDilerPack"));
    auto *dilerForm = new QFormLayout(diler);
    dilerForm->addRow(CloudCaption(QStringLiteral("Получать настройки"), EDilerNstr), EDilerNstr);
    dilerForm->addRow(CloudCaption(QStringLiteral("Отправлять пакеты"), EDilerPack), EDilerPack);
    // The order of the tabs carries meaning: Scheme() stores the tab index as vid, so the dealer
    // tab has to be added first to be 0 and the factory tab second to be 1.
    PageControl->addTab(diler, QStringLiteral("Дилер"));

    auto *factory = new QWidget(PageControl);
    factory->setObjectName(QStringLiteral("TabFactory"));
    ChkFactoryDefaultLoad = new QCheckBox(QStringLiteral("Предоставлять настройки всем пользователям"), factory);
    ChkFactoryDefaultLoad->setObjectName(QStringLiteral("ChkFactoryDefaultLoad"));
    EFactoryDefaultKoeff = NewCloudKoeffEdit(factory);
    EFactoryDefaultKoeff->setObjectName(QStringLiteral("EFactoryDefaultKoeff"));
    AAdd = CloudGridAction(this, "AAdd", QStringLiteral("Добавить"));
    ADel = CloudGridAction(this, "ADel", QStringLiteral("Удалить"));
    AMod = CloudGridAction(this, "AMod", QStringLiteral("Изменить"));
    connect(AAdd, &QAction::triggered, this, &TFrmCloud2DepsDB::AAddExecute);
    connect(ADel, &QAction::triggered, this, &TFrmCloud2DepsDB::ADelExecute);
    connect(AMod, &QAction::triggered, this, &TFrmCloud2DepsDB::AModExecute);

    // Rows are read from Users at the moment they are asked for, so a change to the list needs a
    // reload() before the grid follows it.
    m_users = new TCloudRecordsModel(
        UserFields, [this] { return int(Users.size()); },
        [this](int row, int field, int role) -> QVariant {
            const TCloud2SchemeUser &u = Users[row];
            // Two switches are needed because the three check columns answer by role through
            // CloudCheckCell(), while the remaining fields have a value only for the display and
            // edit roles.
            switch (field) {
            case FAct:
                return CloudCheckCell(u.is_act, role);
            case FNstr:
                return CloudCheckCell(u.is_nstr, role);
            case FPack:
                return CloudCheckCell(u.is_pack, role);
            default:
                break;
            }
            if (role != Qt::DisplayRole && role != Qt::EditRole)
                return QVariant();
            switch (field) {
            case FUser:
                return u.user_name;
            case FKoeff:
                return u.koeff;
            case FDepnoOld:
                return u.depno_old;
            case FDepnoNew:
                return u.depno_new;
            default:
                return QVariant();
            }
        },
        this);
    GrdUsers = new GridView(this);
    GrdUsers->setObjectName(QStringLiteral("GrdUsers"));
    GrdUsers->setColumns({{QStringLiteral("ColAct"), QStringLiteral("Акт."), FAct, {}},
                          {QStringLiteral("ColUser"), QStringLiteral("Пользователь"), FUser, {}},
                          {QStringLiteral("ColNstr"), QStringLiteral("Настройки"), FNstr, {}},
                          {QStringLiteral("ColKoeff"), QStringLiteral("Коэфф."), FKoeff, {}},
                          {QStringLiteral("ColPack"), QStringLiteral("Пакеты"), FPack, {}},
                          {QStringLiteral("ColDepnoOld"), QStringLiteral("С отдела"), FDepnoOld, {}},
                          {QStringLiteral("ColDepnoNew"), QStringLiteral("На отдел"), FDepnoNew, {}}});
    GrdUsers->setSourceModel(m_users);
    GrdUsers->setColumnWidth(GrdUsers->columnByName(QStringLiteral("ColUser")), 130);
    auto *factoryForm = new QFormLayout;
    factoryForm->addRow(ChkFactoryDefaultLoad);
    factoryForm->addRow(CloudCaption(QStringLiteral("Коэффициент прайса по умолчанию"), EFactoryDefaultKoeff), EFactoryDefaultKoeff);
    auto *factoryLayout = new QVBoxLayout(factory);
    factoryLayout->addLayout(factoryForm);
    factoryLayout->addWidget(NewCloudGridPage(factory, GrdUsers, {AAdd, ADel, AMod}, AMod), 1);
    PageControl->addTab(factory, QStringLiteral("Производитель / поставщик"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(PageControl, 1);
    AddCloudDialogButtons(this, layout);

    // Filling comes last because it needs the editors, both tabs and the grid in place. A base
    // with no scheme yet skips it and opens on the dealer tab with the editors' initial values and
    // no users.
    if (!schemeXml.isEmpty()) {
        const TCloud2Scheme scheme = ReadCloud2Scheme(schemeXml);
        // Only vid 1 opens the factory tab; 0 and any other number fall back to the dealer tab,
        // and Scheme() then returns 0 unless the user switches tabs.
        PageControl->setCurrentIndex(scheme.vid == 1 ? 1 : 0);
        EDilerNstr->setPhone(scheme.diler_nstr);
        EDilerPack->setPhone(scheme.diler_pack);
        ChkFactoryDefaultLoad->setChecked(scheme.default_load);
        EFactoryDefaultKoeff->setValue(scheme.default_koeff);
        // The list is assigned before the reload, so the model counts the new rows, and the cursor
        // is placed only once they exist.
        Users = scheme.users;
        m_users->reload();
        CloudGridGoTo(GrdUsers, 0);
    }
}

TFrmCloud2DepsDB::~TFrmCloud2DepsDB() = default;

QString TFrmCloud2DepsDB::Name() const
{
    return EName->text();
}

// Gathers the values of both tabs whichever is open, so data entered on the other tab is kept in
// the scheme and vid alone tells which side was chosen.
TCloud2Scheme TFrmCloud2DepsDB::Scheme() const
{
    TCloud2Scheme scheme;
    scheme.vid = PageControl->currentIndex();
    scheme.diler_nstr = EDilerNstr->phone();
    scheme.diler_pack = EDilerPack->phone();
    scheme.default_load = ChkFactoryDefaultLoad->isChecked();
    scheme.default_koeff = EFactoryDefaultKoeff->value();
    // Users are written in the order the grid shows them, not in the order of the list: with
    // display records 2, 0, 1 the scheme gets Users[2], Users[0], Users[1]. The display records
    // are indexes into Users, so the model must be in step with the list here.
    for (int record : GrdUsers->gridModel()->displayRecords())
        scheme.users.append(Users[record]);
    return scheme;
}

// Shared by adding and changing. The user is replaced only when the dialog is accepted; false
// tells the list helper that the edit was cancelled.
bool TFrmCloud2DepsDB::editUser(TCloud2SchemeUser &user)
{
    TFrmECloud2DepsDB dialog(user, this);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return false;
    user = dialog.User();
    return true;
}

void TFrmCloud2DepsDB::AAddExecute()
{
    // A new entry starts from a default-constructed user, and the dialog is run on it through
    // editUser().
    CloudListAdd(Users, m_users, GrdUsers, TCloud2SchemeUser{}, [this](TCloud2SchemeUser &u) { return editUser(u); });
}

void TFrmCloud2DepsDB::ADelExecute()
{
    CloudListDelete(Users, m_users, GrdUsers);
}

void TFrmCloud2DepsDB::AModExecute()
{
    // Runs the same editUser() on an entry already in Users, so new and existing users go through
    // one dialog and one acceptance rule.
    CloudListEdit(Users, m_users, GrdUsers, [this](TCloud2SchemeUser &u) { return editUser(u); });
}
