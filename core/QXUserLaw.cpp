#include "core/QXUserLaw.h"

#include "core/Messages.h"

namespace {

struct LawRow
{
    int id;
    MsgId name;
};

struct RightRow
{
    int id;
    int parent;
    MsgId name;
};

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
const RightRow kRights[] = {
    {45, -11, MsgId::RightCounterpartiesView},
    {46, -11, MsgId::RightCounterpartiesEditGroups},
    {47, -11, MsgId::RightCounterpartiesEditDetails},
    {48, -11, MsgId::RightCounterpartiesEdit},
    {36, -11, MsgId::RightCounterpartiesEditFromAccount},
    {1, -11, MsgId::RightStaffRights},
    {49, -11, MsgId::RightCurrenciesView},
    {50, -11, MsgId::RightCurrenciesEdit},
    {51, -11, MsgId::RightCurrenciesEditRates},
    {52, -11, MsgId::RightDepartmentsView},
    {53, -11, MsgId::RightDepartmentsEdit},
    {54, -11, MsgId::RightLetterheadsView},
    {55, -11, MsgId::RightLetterheadsEdit},
    {56, -11, MsgId::RightBrigadesView},
    {57, -11, MsgId::RightBrigadesEdit},
    {58, -11, MsgId::RightBrigadeMovesView},
    {59, -11, MsgId::RightBrigadeMovesEdit},
    {60, -11, MsgId::RightHouseTypesView},
    {61, -11, MsgId::RightHouseTypesEdit},
    {62, -11, MsgId::RightPaymentTypesView},
    {63, -11, MsgId::RightPaymentTypesEdit},
    {64, -11, MsgId::RightDifficultyView},
    {65, -11, MsgId::RightDifficultyEdit},
    {66, -11, MsgId::RightReportsViewBook},
    {67, -11, MsgId::RightReportsEditBook},
    {9, -11, MsgId::RightReportsEditBeforePrint},
    {68, -11, MsgId::RightStatusesView},
    {42, -11, MsgId::RightStatusesEdit},
    {4, -2, MsgId::RightTechnologySettings},
    {38, -2, MsgId::RightEventSetup},
    {69, -2, MsgId::RightMaterialsView},
    {70, -2, MsgId::RightMaterialsEditGroups},
    {71, -2, MsgId::RightMaterialsMarkupAllGroups},
    {72, -2, MsgId::RightMaterialsEditGroupingTypes},
    {73, -2, MsgId::RightMaterialsEditPrices},
    {74, -2, MsgId::RightMaterialsEdit},
    {75, -2, MsgId::RightMaterialsExportPrice},
    {76, -2, MsgId::RightMaterialsLoadPrice},
    {77, -2, MsgId::RightMaterialsAssignSupplier},
    {89, -2, MsgId::RightChangeMatTypeFilter},
    {23, -7, MsgId::RightAddToPackage},
    {26, -7, MsgId::RightPackAccountWithoutReadyDate},
    {84, -7, MsgId::RightPackageJournal},
    {37, -7, MsgId::RightManagePackages},
    {91, -7, MsgId::RightCancelPackageSend},
    {20, -5, MsgId::RightSettingsExchange},
    {82, -5, MsgId::RightLoadPackageFromFile},
    {83, -5, MsgId::RightMail},
    {78, -10, MsgId::RightChangeDatabase},
    {79, -10, MsgId::RightChangeUser},
    {43, -10, MsgId::RightCreateBackup},
    {44, -10, MsgId::RightRestoreBackup},
    {80, -10, MsgId::RightUpdateReferenceBooks},
    {27, -10, MsgId::RightWorkstationSetup},
    {81, -10, MsgId::RightFullDatabaseCheck},
    {39, -4, MsgId::RightLoginSetup},
    {40, -4, MsgId::RightCompanySetup},
    {41, -4, MsgId::RightLoadUpdatedSettings},
    {90, -4, MsgId::RightReceiveCloudOrders},
    {5, -1, MsgId::RightEditProductPrice},
    {6, -1, MsgId::RightEditProductSpec},
    {7, -1, MsgId::RightViewProductSpec},
    {8, -1, MsgId::RightEditReadyAccount},
    {22, -1, MsgId::RightEnterPayments},
    {11, -1, MsgId::RightChangePayments},
    {13, -1, MsgId::RightEditAccounts},
    {14, -1, MsgId::RightSetReadyStatus},
    {15, -1, MsgId::RightEditOthersAccounts},
    {16, -1, MsgId::RightSeeAllAccounts},
    {18, -1, MsgId::RightChangeAccountRate},
    {24, -1, MsgId::RightChangeAccountDate},
    {28, -1, MsgId::RightEditPaidAccounts},
    {29, -1, MsgId::RightPackAccountNotReady},
    {30, -1, MsgId::RightClearReadyStatus},
    {31, -1, MsgId::RightEditPaymentsNotReady},
    {33, -1, MsgId::RightAccountWithoutClient},
    {34, -1, MsgId::RightAddAccessoriesInCad},
    {92, -1, MsgId::RightAccessoryPriceManual},
    {93, -1, MsgId::RightJobPriceManual},
    {94, -1, MsgId::RightAnyPaymentDate},
    {95, -1, MsgId::RightEditPackedAccountHeader},
    {12, -9, MsgId::RightUnlimitedDiscounts},
    {17, -9, MsgId::RightEditDiscounts},
    {32, -9, MsgId::RightAssignClientDiscounts},
    {35, -9, MsgId::RightHeaderDiscountSum},
    {3, -9, MsgId::RightViewPurchasePrices},
    {85, -9, MsgId::RightAccountDiscountPercent},
    {86, -9, MsgId::RightProductDiscountPercent},
    {87, -9, MsgId::RightAccessoryDiscountPercent},
    {88, -9, MsgId::RightJobDiscountPercent},
};

} // namespace

QList<TQXUserLawItem> &UserLaws()
{
    static QList<TQXUserLawItem> laws;
    return laws;
}

void AddUserLaw(int id, int parent, const QString &name, bool isGroup)
{
    UserLaws().append(TQXUserLawItem{id, name, parent, isGroup});
}

void BuildUserLaws()
{
    UserLaws().clear();
    for (const LawRow &g : kGroups)
        AddUserLaw(g.id, 0, msg(g.name), true);
    for (const RightRow &r : kRights)
        AddUserLaw(r.id, r.parent, msg(r.name), false);
}

QString CompleteUserLaw(const QString &law)
{
    if (law.size() >= kUserLawLength)
        return law.left(kUserLawLength);
    return law + QString(kUserLawLength - law.size(), QLatin1Char('1'));
}

std::array<bool, kUserLawLength + 1> UserLawToRights(const QString &law)
{
    const QString full = CompleteUserLaw(law);
    std::array<bool, kUserLawLength + 1> rights{};
    for (int n = 1; n <= kUserLawLength; ++n)
        rights[n] = full.at(n - 1) == QLatin1Char('1');
    return rights;
}
