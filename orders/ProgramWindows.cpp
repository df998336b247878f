#include "orders/ProgramWindows.h"

TProgramWindows ProgramWindows;

const QList<TRefBookAction> &RefBookActions()
{
    using W = TProgramWindows;
    static const QList<TRefBookAction> actions = {
        {"ASprPred", "Контрагенты", TRefBookAction::Books, 45, &W::SprPred},
        {"ASprVal", "Валюты", TRefBookAction::Books, 49, &W::SprVal},
        {"ASprTipDom", "Типы домов, виды готовности", TRefBookAction::Company, 60, &W::SprTipDom},
        {"ASprTipPlat", "Типы оплаты", TRefBookAction::Company, 62, &W::SprTipPlat},
        {"ASprBlank", "Бланки", TRefBookAction::Company, 54, &W::SprBlank},
        {"ASprBrig", "Бригады", TRefBookAction::Company, 56, &W::SprBrig},
        {"ASprBrigMoves", "Движения бригад", TRefBookAction::Company, 58, &W::SprBrigMoves},
        {"ASprDep", "Отделы", TRefBookAction::Company, 52, &W::SprDep},
        {"ASprDiff", "Сложность изделий", TRefBookAction::Company, 64, &W::SprDiff},
        {"ASprStatus", "Статусы", TRefBookAction::Company, 68, &W::SprStatus},
        {"ASprTipIzd", "Типовые изделия", TRefBookAction::Products, 4, &W::SprTipIzd},
        {"ASprAks", "Комплекты аксессуаров", TRefBookAction::Products, 4, &W::SprAks},
        {"ASprSys", "Профили", TRefBookAction::Products, 4, &W::SprSys},
        {"ASprMat", "Материалы", TRefBookAction::Books, 69, &W::SprMat},
        {"ASprParams", "Параметры", TRefBookAction::Products, 4, &W::SprParams},
        {"ASprColor", "Цвета", TRefBookAction::Products, 4, &W::SprColor},
        {"ASprZapoln", "Заполнения", TRefBookAction::Products, 4, &W::SprZapoln},
        {"ASprMosk", "Москитные сетки", TRefBookAction::Products, 4, &W::SprMosk},
        {"ASprKompl", "Комплекты", TRefBookAction::Products, 4, &W::SprKompl},
        {"ASprFurns", "Фурнитура", TRefBookAction::Products, 4, &W::SprFurns},
    };
    return actions;
}
