/*
 * Builds the catalogue of staff rights and decodes the strings that store them. BuildUserLaws
 * turns two constant tables, groups and rights, into one flat list in which a right points to its
 * group by id; the names are looked up in the message table at that moment, so a later change of
 * texts shows only after another build. Decoding does not use the catalogue: UserLawToRights first
 * brings the string to its full length through CompleteUserLaw and then reads one flag per
 * character.
 */
#include "core/QXUserLaw.h"

#include "core/Messages.h"

namespace {

// A group's row. It holds the message identifier instead of the text, so the table can stay
// constant while the name follows the translation.
struct LawRow
{
    int id;
    MsgId name;
};

// A right's row: its id, the id of the group it is listed under, and the identifier of its name.
struct RightRow
{
    int id;
    int parent;
    MsgId name;
};

// The order here is the order of the groups in the catalogue, not that of their ids. The ids are
// negative, so they cannot collide with flag numbers, which start at 1, nor with 0, which as a
// parent marks a group.
const LawRow kGroups[] = {
    {-11, MsgId::RightGroupReferenceBooks},
    {-2, MsgId::RightGroupSettings},
    {-7, MsgId::RightGroupPackages},
    {-5, MsgId::GroupExchange},
    {-10, MsgId::GroupAdministration},
    {-4, MsgId::RightGroupCloud},
    {-1, MsgId::RightGroupAccounts},
    {-9, MsgId::RightGroupDiscounts},
};
// The parent in each row has to be an id from kGroups; nothing checks this, and a right with
// another parent would belong to no group in the list. The blocks follow the order of kGroups, so
// a new right goes into its group's block to keep the catalogue ordered group by group. Moving a
// row changes only its place in the list: which character of a rights string counts is decided by
// the flag number, not by the row.
const RightRow kRights[] = {
    {Right::CounterpartiesView, -11, MsgId::RightCounterpartiesView},
    {Right::CounterpartiesEditGroups, -11, MsgId::RightCounterpartiesEditGroups},
    {Right::CounterpartiesEditDetails, -11, MsgId::RightCounterpartiesEditDetails},
    {Right::CounterpartiesEdit, -11, MsgId::RightCounterpartiesEdit},
    {Right::CounterpartiesEditFromAccount, -11, MsgId::RightCounterpartiesEditFromAccount},
    {Right::StaffRights, -11, MsgId::RightStaffRights},
    {Right::CurrenciesView, -11, MsgId::RightCurrenciesView},
    {Right::CurrenciesEdit, -11, MsgId::RightCurrenciesEdit},
    {Right::CurrenciesEditRates, -11, MsgId::RightCurrenciesEditRates},
    {Right::DepartmentsView, -11, MsgId::RightDepartmentsView},
    {Right::DepartmentsEdit, -11, MsgId::RightDepartmentsEdit},
    {Right::LetterheadsView, -11, MsgId::RightLetterheadsView},
    {Right::LetterheadsEdit, -11, MsgId::RightLetterheadsEdit},
    {Right::BrigadesView, -11, MsgId::RightBrigadesView},
    {Right::BrigadesEdit, -11, MsgId::RightBrigadesEdit},
    {Right::BrigadeMovesView, -11, MsgId::RightBrigadeMovesView},
    {Right::BrigadeMovesEdit, -11, MsgId::RightBrigadeMovesEdit},
    {Right::HouseTypesView, -11, MsgId::RightHouseTypesView},
    {Right::HouseTypesEdit, -11, MsgId::RightHouseTypesEdit},
    {Right::PaymentTypesView, -11, MsgId::RightPaymentTypesView},
    {Right::PaymentTypesEdit, -11, MsgId::RightPaymentTypesEdit},
    {Right::DifficultyView, -11, MsgId::RightDifficultyView},
    {Right::DifficultyEdit, -11, MsgId::RightDifficultyEdit},
    {Right::ReportsViewBook, -11, MsgId::RightReportsViewBook},
    {Right::ReportsEditBook, -11, MsgId::RightReportsEditBook},
    {Right::ReportsEditBeforePrint, -11, MsgId::RightReportsEditBeforePrint},
    {Right::StatusesView, -11, MsgId::RightStatusesView},
    {Right::StatusesEdit, -11, MsgId::RightStatusesEdit},
    {Right::TechnologySettings, -2, MsgId::RightTechnologySettings},
    {Right::EventSetup, -2, MsgId::RightEventSetup},
    {Right::MaterialsView, -2, MsgId::RightMaterialsView},
    {Right::MaterialsEditGroups, -2, MsgId::RightMaterialsEditGroups},
    {Right::MaterialsMarkupAllGroups, -2, MsgId::RightMaterialsMarkupAllGroups},
    {Right::MaterialsEditGroupingTypes, -2, MsgId::RightMaterialsEditGroupingTypes},
    {Right::MaterialsEditPrices, -2, MsgId::RightMaterialsEditPrices},
    {Right::MaterialsEdit, -2, MsgId::RightMaterialsEdit},
    {Right::MaterialsExportPrice, -2, MsgId::RightMaterialsExportPrice},
    {Right::MaterialsLoadPrice, -2, MsgId::RightMaterialsLoadPrice},
    {Right::MaterialsAssignSupplier, -2, MsgId::RightMaterialsAssignSupplier},
    {Right::ChangeMatTypeFilter, -2, MsgId::RightChangeMatTypeFilter},
    {Right::AddToPackage, -7, MsgId::RightAddToPackage},
    {Right::PackAccountWithoutReadyDate, -7, MsgId::RightPackAccountWithoutReadyDate},
    {Right::PackageJournal, -7, MsgId::RightPackageJournal},
    {Right::ManagePackages, -7, MsgId::RightManagePackages},
    {Right::CancelPackageSend, -7, MsgId::RightCancelPackageSend},
    {Right::SettingsExchange, -5, MsgId::RightSettingsExchange},
    {Right::LoadPackageFromFile, -5, MsgId::RightLoadPackageFromFile},
    {Right::Mail, -5, MsgId::RightMail},
    {Right::ChangeDatabase, -10, MsgId::RightChangeDatabase},
    {Right::ChangeUser, -10, MsgId::RightChangeUser},
    {Right::CreateBackup, -10, MsgId::RightCreateBackup},
    {Right::RestoreBackup, -10, MsgId::RightRestoreBackup},
    {Right::UpdateReferenceBooks, -10, MsgId::RightUpdateReferenceBooks},
    {Right::WorkstationSetup, -10, MsgId::RightWorkstationSetup},
    {Right::FullDatabaseCheck, -10, MsgId::RightFullDatabaseCheck},
    {Right::LoginSetup, -4, MsgId::RightLoginSetup},
    {Right::CompanySetup, -4, MsgId::RightCompanySetup},
    {Right::LoadUpdatedSettings, -4, MsgId::RightLoadUpdatedSettings},
    {Right::ReceiveCloudOrders, -4, MsgId::RightReceiveCloudOrders},
    {Right::EditProductPrice, -1, MsgId::RightEditProductPrice},
    {Right::EditProductSpec, -1, MsgId::RightEditProductSpec},
    {Right::ViewProductSpec, -1, MsgId::RightViewProductSpec},
    {Right::EditReadyAccount, -1, MsgId::RightEditReadyAccount},
    {Right::EnterPayments, -1, MsgId::RightEnterPayments},
    {Right::ChangePayments, -1, MsgId::RightChangePayments},
    {Right::EditAccounts, -1, MsgId::RightEditAccounts},
    {Right::SetReadyStatus, -1, MsgId::RightSetReadyStatus},
    {Right::EditOthersAccounts, -1, MsgId::RightEditOthersAccounts},
    {Right::SeeAllAccounts, -1, MsgId::RightSeeAllAccounts},
    {Right::ChangeAccountRate, -1, MsgId::RightChangeAccountRate},
    {Right::ChangeAccountDate, -1, MsgId::RightChangeAccountDate},
    {Right::EditPaidAccounts, -1, MsgId::RightEditPaidAccounts},
    {Right::PackAccountNotReady, -1, MsgId::RightPackAccountNotReady},
    {Right::ClearReadyStatus, -1, MsgId::RightClearReadyStatus},
    {Right::EditPaymentsNotReady, -1, MsgId::RightEditPaymentsNotReady},
    {Right::AccountWithoutClient, -1, MsgId::RightAccountWithoutClient},
    {Right::AddAccessoriesInCad, -1, MsgId::RightAddAccessoriesInCad},
    {Right::AccessoryPriceManual, -1, MsgId::RightAccessoryPriceManual},
    {Right::JobPriceManual, -1, MsgId::RightJobPriceManual},
    {Right::AnyPaymentDate, -1, MsgId::RightAnyPaymentDate},
    {Right::EditPackedAccountHeader, -1, MsgId::RightEditPackedAccountHeader},
    {Right::UnlimitedDiscounts, -9, MsgId::RightUnlimitedDiscounts},
    {Right::EditDiscounts, -9, MsgId::RightEditDiscounts},
    {Right::AssignClientDiscounts, -9, MsgId::RightAssignClientDiscounts},
    {Right::HeaderDiscountSum, -9, MsgId::RightHeaderDiscountSum},
    {Right::ViewPurchasePrices, -9, MsgId::RightViewPurchasePrices},
    {Right::AccountDiscountPercent, -9, MsgId::RightAccountDiscountPercent},
    {Right::ProductDiscountPercent, -9, MsgId::RightProductDiscountPercent},
    {Right::AccessoryDiscountPercent, -9, MsgId::RightAccessoryDiscountPercent},
    {Right::JobDiscountPercent, -9, MsgId::RightJobDiscountPercent},
};

} // namespace

// Hands out the one shared list itself, not a copy. References to its items do not survive
// BuildUserLaws, which empties and refills it.
QList<TQXUserLawItem> &UserLaws()
{
    static QList<TQXUserLawItem> laws;
    return laws;
}

// Appends without looking for an equal id, so adding the same right twice gives two items. The
// item's fields are ordered id, name, parent, isGroup, unlike the parameters here.
void AddUserLaw(int id, int parent, const QString &name, bool isGroup)
{
    UserLaws().append(TQXUserLawItem{id, name, parent, isGroup});
}

void BuildUserLaws()
{
    // Without this, building again after the translation is loaded would leave the old names in
    // the list and append the new ones behind them. It also drops items added through AddUserLaw
    // from elsewhere.
    UserLaws().clear();
    // Groups go in first with parent 0, so a reader going through the list from the front has met
    // all of them before the first right refers to one.
    for (const LawRow &g : kGroups)
        AddUserLaw(g.id, 0, msg(g.name), true);
    for (const RightRow &r : kRights)
        AddUserLaw(r.id, r.parent, msg(r.name), false);
}

// The result is exactly 100 characters long whatever comes in. "010" becomes "010" followed by 97
// ones, and an empty or null string becomes 100 ones; a string of 120 characters keeps its first
// 100. The characters themselves are not checked.
QString CompleteUserLaw(const QString &law)
{
    if (law.size() >= kUserLawLength)
        return law.left(kUserLawLength);
    return law + QString(kUserLawLength - law.size(), QLatin1Char('1'));
}

// For "01" flag 1 is false, flag 2 is true, and flags 3 to 100 are true through the completion. A
// character other than '1' counts as not granted, be it '0', a blank or a letter.
std::array<bool, kUserLawLength + 1> UserLawToRights(const QString &law)
{
    const QString full = CompleteUserLaw(law);
    // One element more than there are rights, so that a right's number is its index; the braces
    // set index 0 to false, and the loop leaves it so.
    std::array<bool, kUserLawLength + 1> rights{};
    // Right n sits at position n - 1 of the string. Reading up to 100 stays within bounds only
    // because the string was completed first.
    for (int n = 1; n <= kUserLawLength; ++n)
        rights[n] = full.at(n - 1) == QLatin1Char('1');
    return rights;
}
