/*
 * Builds the fixed table behind the reference-book menus, in which each row ties an action to its
 * menu, the right it needs and the TProgramWindows member that holds its window.
 */
#include "core/QXUserLawRights.h"
#include "orders/ProgramWindows.h"

// The list is a function-local static, built on the first call; later calls answer the same
// object, so the reference stays good until the program ends.
const QList<TRefBookAction> &RefBookActions()
{
    using W = TProgramWindows;
    // A row holds a pointer to a member, not the window itself, so the table does not depend on
    // when a TProgramWindows is filled; a caller applies the pointer to its own instance. Row
    // order does not group the menus: ASprMat stands among the Products rows but belongs to Books
    // and has its own right, while the Products rows share TechnologySettings.
    static const QList<TRefBookAction> actions = {
        {"ASprPred", "Контрагенты", TRefBookAction::Books, Right::CounterpartiesView, &W::SprPred},
        {"ASprVal", "Валюты", TRefBookAction::Books, Right::CurrenciesView, &W::SprVal},
        {"ASprTipDom", "Типы домов, виды готовности", TRefBookAction::Company, Right::HouseTypesView, &W::SprTipDom},
        {"ASprTipPlat", "Типы оплаты", TRefBookAction::Company, Right::PaymentTypesView, &W::SprTipPlat},
        {"ASprBlank", "Бланки", TRefBookAction::Company, Right::LetterheadsView, &W::SprBlank},
        {"ASprBrig", "Бригады", TRefBookAction::Company, Right::BrigadesView, &W::SprBrig},
        {"ASprBrigMoves", "Движения бригад", TRefBookAction::Company, Right::BrigadeMovesView, &W::SprBrigMoves},
        {"ASprDep", "Отделы", TRefBookAction::Company, Right::DepartmentsView, &W::SprDep},
        {"ASprDiff", "Сложность изделий", TRefBookAction::Company, Right::DifficultyView, &W::SprDiff},
        {"ASprStatus", "Статусы", TRefBookAction::Company, Right::StatusesView, &W::SprStatus},
        {"ASprTipIzd", "Типовые изделия", TRefBookAction::Products, Right::TechnologySettings, &W::SprTipIzd},
        {"ASprAks", "Комплекты аксессуаров", TRefBookAction::Products, Right::TechnologySettings, &W::SprAks},
        {"ASprSys", "Профили", TRefBookAction::Products, Right::TechnologySettings, &W::SprSys},
        {"ASprMat", "Материалы", TRefBookAction::Books, Right::MaterialsView, &W::SprMat},
        {"ASprParams", "Параметры", TRefBookAction::Products, Right::TechnologySettings, &W::SprParams},
        {"ASprColor", "Цвета", TRefBookAction::Products, Right::TechnologySettings, &W::SprColor},
        {"ASprZapoln", "Заполнения", TRefBookAction::Products, Right::TechnologySettings, &W::SprZapoln},
        {"ASprMosk", "Москитные сетки", TRefBookAction::Products, Right::TechnologySettings, &W::SprMosk},
        {"ASprKompl", "Комплекты", TRefBookAction::Products, Right::TechnologySettings, &W::SprKompl},
        {"ASprFurns", "Фурнитура", TRefBookAction::Products, Right::TechnologySettings, &W::SprFurns},
    };
    return actions;
}
