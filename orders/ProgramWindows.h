#pragma once

// The windows of the libraries above the order code (reference books, the
// settings exchange, the cloud) that the main window and the order dialogs
// open. The order code only declares them; the program's root (app/Program)
// owns the table, fills it once and hands it to the main window, which passes
// it on to the dialogs it opens; the wiring test there names every member
// left empty. An action whose window is empty stays disabled.
//
// Adding a window: a member here and in Hooks(), the action that calls it in
// the order code (enabled while the member is set), one line in the root.

#include "core/HookTable.h"
#include "orders/AccZagEdit.h"

#include <QDate>
#include <QList>

#include <functional>
#include <optional>

class QWidget;

// Creates a book's window over `parent`, shows it modally and frees it.
using TBookWindow = std::function<void(QWidget *parent)>;

struct TProgramWindows
{
    // The counterparty list; the chosen id, nothing when cancelled.
    std::function<std::optional<int>()> SelectPred;
    // The counterparty dialog filled with `values`; the requisites page only
    // for a new counterparty. The values on OK, nothing when cancelled.
    std::function<std::optional<TPredValues>(const TPredValues &values, bool withRequisites)> EditPred;

    // The reference books of the main window's menus.
    TBookWindow SprPred;
    TBookWindow SprVal;
    TBookWindow SprTipDom;
    TBookWindow SprTipPlat;
    TBookWindow SprBlank;
    TBookWindow SprBrig;
    TBookWindow SprBrigMoves;
    TBookWindow SprDep;
    TBookWindow SprDiff;
    TBookWindow SprStatus;
    TBookWindow SprTipIzd;
    TBookWindow SprAks;
    // The profile-system book; the reference cache is read again after it.
    TBookWindow SprSys;
    TBookWindow SprMat;
    TBookWindow SprFurns;

    // The materials book in choose mode over `parent`: `choose` runs with each
    // material chosen while the book stays open, or only with the one chosen
    // when it closes (`once`). `tipMat` above 0 filters the book to that type.
    std::function<void(QWidget *parent, int tipMat, const std::function<void(int idMat)> &choose, bool once)> ChooseMat;
    TBookWindow SprParams;
    TBookWindow SprColor;
    TBookWindow SprZapoln;
    TBookWindow SprMosk;
    TBookWindow SprKompl;

    // The settings exchange window, modally, in its manual mode.
    TBookWindow ObmenAll;
    // The same window loading the settings published in the cloud.
    TBookWindow ObmenCloud;

    // The package journal on the journal's period.
    std::function<void(QWidget *parent, const QDate &beg, const QDate &end)> JurnPackAcc;
    // The choice of an open package for `productCount` products: its id, nothing when cancelled.
    std::function<std::optional<int>(QWidget *parent, int productCount)> SelectPack;
    // The inbox of received packages; `journalChanged` after an import.
    std::function<void(QWidget *parent, const std::function<void()> &journalChanged)> MailObmen;
    // The batch import of the package files; true after an import run.
    std::function<bool(QWidget *parent, const QStringList &files)> LoadPackMulti;

    // The cloud windows, each modal over `parent`: the cloud user account,
    // the company and its departments, the cloud requests and measurements,
    // and the online processing conveyor.
    TBookWindow CloudUser;
    TBookWindow CloudDeps;
    TBookWindow CloudDoc;
    TBookWindow CloudOnline;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TProgramWindows, SelectPred),
                          ZB_HOOK(TProgramWindows, EditPred),
                          ZB_HOOK(TProgramWindows, SprPred),
                          ZB_HOOK(TProgramWindows, SprVal),
                          ZB_HOOK(TProgramWindows, SprTipDom),
                          ZB_HOOK(TProgramWindows, SprTipPlat),
                          ZB_HOOK(TProgramWindows, SprBlank),
                          ZB_HOOK(TProgramWindows, SprBrig),
                          ZB_HOOK(TProgramWindows, SprBrigMoves),
                          ZB_HOOK(TProgramWindows, SprDep),
                          ZB_HOOK(TProgramWindows, SprDiff),
                          ZB_HOOK(TProgramWindows, SprStatus),
                          ZB_HOOK(TProgramWindows, SprTipIzd),
                          ZB_HOOK(TProgramWindows, SprAks),
                          ZB_HOOK(TProgramWindows, SprSys),
                          ZB_HOOK(TProgramWindows, SprMat),
                          ZB_HOOK(TProgramWindows, SprFurns),
                          ZB_HOOK(TProgramWindows, ChooseMat),
                          ZB_HOOK(TProgramWindows, SprParams),
                          ZB_HOOK(TProgramWindows, SprColor),
                          ZB_HOOK(TProgramWindows, SprZapoln),
                          ZB_HOOK(TProgramWindows, SprMosk),
                          ZB_HOOK(TProgramWindows, SprKompl),
                          ZB_HOOK(TProgramWindows, ObmenAll),
                          ZB_HOOK(TProgramWindows, ObmenCloud),
                          ZB_HOOK(TProgramWindows, JurnPackAcc),
                          ZB_HOOK(TProgramWindows, SelectPack),
                          ZB_HOOK(TProgramWindows, MailObmen),
                          ZB_HOOK(TProgramWindows, LoadPackMulti),
                          ZB_HOOK(TProgramWindows, CloudUser),
                          ZB_HOOK(TProgramWindows, CloudDeps),
                          ZB_HOOK(TProgramWindows, CloudDoc),
                          ZB_HOOK(TProgramWindows, CloudOnline)};
    }
};

// The main window's reference-book actions: the action's name and caption,
// the menu it stands in, the right that opens the book and its window.
struct TRefBookAction
{
    enum Menu { Books, Company, Products };
    const char *name;
    const char *caption;
    Menu menu;
    int right;
    TBookWindow TProgramWindows::*window;
};
const QList<TRefBookAction> &RefBookActions();
