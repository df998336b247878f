#pragma once

#include <QList>
#include <QString>

namespace fb {
class Transaction;
}
namespace report {
class SimpleEvaluator;
class Variables;
}

// Report kind of order-package documents; every other kind is an order report.
constexpr int ReportKindPackages = 3;

// Fills a report's variable list: the categories " Общие" (user name, id and
// full name) and " Контекстные" (the package id for package reports, else the
// order id and the list of selected orders), each with the placeholder "''"
// that the main window's values replace, then " Пользовательские" with the
// report's own variables from SPR_REP_FORMS_VAL (by name, each with its ID)
// when it has any.
void SetReportVars(int formTip, int idForm, report::Variables &variables, fb::Transaction &transaction);

// What the main window knows when a report asks for a variable's value.
struct ReportContext
{
    int packageId = 0;            // the package whose report menu was opened last
    QString userName;
    QString userFullName;
    int userId = 0;
    int accId = 0;                // the current order of the journal
    QList<int> selectedAccIds;    // the selected orders, in the journal's order
};

// Gives the main window's variables by name, without regard to case:
// "Код_Пакета", "Пользователь_Имя", "Пользователь_ПолноеИмя",
// "Пользователь_Код", "Код_Счета" and "Список_Счетов" (the selected ids
// joined by ",", "0" when none). Other names are left to the list.
void SetReportValueHandler(report::Variables &variables, const ReportContext &context);

// Registers the user functions that need no order: Пропись(number) in words,
// Рубль(number, 'one;few;many') and Копейка(number, forms) picking the word
// form for the number truncated to a whole one.
void RegisterReportFunctions(report::SimpleEvaluator &evaluator);
