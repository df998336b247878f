/*
 * Connects the object commands to the window's actions and rebuilds the accessory list's page with
 * a row of buttons. An action's handler does nothing without a product; otherwise it runs the
 * command, then refreshes the action states and the view. Commands that ask the user share one
 * dialogs object. The accessory buttons pass the selected rows to the list commands by position,
 * so the rows must match the order those commands work with.
 */
#include "editor/CmdObjectsWire.h"

#include "editor/CmdAks.h"
#include "editor/CmdDelete.h"
#include "editor/CmdLevel.h"
#include "editor/CmdRazdv.h"
#include "editor/CmdSplitElem.h"
#include "editor/EditorGlView.h"
#include "editor/EditorPick.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/WindowObjectDialogs.h"
#include "model/QXIzd.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// One flag per row in row order: with three rows and the second selected it gives false, true,
// false.
QList<bool> EntrySelection(const QListWidget &list)
{
    QList<bool> out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.item(i)->isSelected());
    return out;
}

} // namespace

void WireObjectCommands(TFrmEDocAccCnt &w)
{
    // The handlers capture this pointer by value, so the dialogs object lives on after this
    // function returns, as long as one of those connections exists.
    auto dialogs = std::make_shared<TWindowObjectDialogs>(w.Data(), &w);
    TEditorCtl &ctl = w.ctl;
    auto wire = [&w](const char *name, std::function<void()> command) {
        QAction *a = w.findChild<QAction *>(QLatin1String(name));
        // A missing action is created under the name and also put on the toolbar; an existing one
        // keeps its place. Either way it is returned, so that the caller can set its texts.
        if (!a) {
            a = new QAction(&w);
            a->setObjectName(QLatin1String(name));
            w.addAction(a);
            w.ToolBar1->addAction(a);
        }
        QObject::connect(a, &QAction::triggered, &w, [&w, command] {
            // This test covers the commands that are called without a check of their own, such as
            // turning the view.
            if (!w.ctl.FIzd)
                return;
            command();
            w.ApplyStates();
            w.View()->update();
        });
        return a;
    };

    wire("ADelElem", [&w, &ctl] {
        // In glazing-bar editing the glazing-bar deletion takes over.
        if (ctl.FPickMode == PickRskl) {
            // The action is looked up at the moment of the click, so it may be created after this
            // wiring. Ordinary deletion is skipped in this mode even when no such action is found.
            if (QAction *rskl = w.findChild<QAction *>(QStringLiteral("ARasklDel")))
                rskl->trigger();
            return;
        }
        ADelElemExecute(ctl);
    })->setToolTip(QStringLiteral("Удаление выделенного элемента или соединения изделия"));
    wire("AInsSoed", [&ctl] { AInsSoedExecute(ctl); })
        ->setToolTip(QStringLiteral("Деление элемента на две части (если выбран элемент)"));
    wire("AInsRazdv", [&ctl, dialogs] { AInsRazdvExecute(ctl, *dialogs); })
        ->setToolTip(QStringLiteral("Установка раздвижки"));
    wire("ASplitLevel", [&ctl, dialogs] { ASplitLevelExecute(ctl, *dialogs); });
    wire("ASinhronize", [&ctl] { ASinhronizeExecute(ctl); })
        ->setToolTip(QStringLiteral("Уравнивание по световому проему"));
    wire("ASinhronize2", [&ctl] { ASinhronize2Execute(ctl); })
        ->setToolTip(QStringLiteral("Уравнивание по геометрии (импостам / соединителям)"));
    wire("AAddAks", [&ctl, dialogs] { AAddAksExecute(ctl, *dialogs); })
        ->setToolTip(QStringLiteral("Установка аксессуара к выделенному элементу изделия"));
    wire("ALinkElem", [&ctl] { ALinkElemExecute(ctl); })->setToolTip(QStringLiteral("Объединение аксессуаров"));
    wire("ASelectMosk", [&ctl, dialogs] { ASelectMoskExecute(ctl, *dialogs); })
        ->setToolTip(QStringLiteral("Установка / изменение параметров москитной сетки"));
    QAction *mirror = wire("AMirror", [&ctl] { AMirrorExecute(ctl); });
    mirror->setText(QStringLiteral("Отразить"));
    mirror->setToolTip(QStringLiteral("Зеркальное отражение конструкции по вертикальной оси"));
    // The pan is worked out inside the handler, so each click uses the extent and zoom of that
    // moment.
    wire("ARotate180",
         [&w, &ctl] { ARotate180Execute(ctl, TurnedViewPanX(w.View()->extent, ctl.view.zoom, ctl.view.view_3d)); })
        ->setText(QStringLiteral("Развернуть"));

    // The accessory list's page gets the buttons under the list.
    QListWidget *list = w.LBAks;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The index has to be read before the list moves into the holder, because moving it takes it
    // out of the tab widget. It is -1 when the list is not a page there.
    const int page = w.cxPageControl3->indexOf(list);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("TabAks"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    if (page >= 0) {
        // Caption and index are kept so that the holder takes the same place under the same title.
        const QString caption = w.cxPageControl3->tabText(page);
        w.cxPageControl3->removeTab(page);
        column->addWidget(list, 1);
        // The tab widget hid the list as a page not shown; in the holder it shows with it.
        list->show();
        w.cxPageControl3->insertTab(page, holder, caption);
    } else if (list->parentWidget() && list->parentWidget()->layout()) {
        // Here the list stays where it is, and the holder brings only the buttons into its
        // parent's layout.
        list->parentWidget()->layout()->addWidget(holder);
    }
    auto *row = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {
        {"btnBtnAksSetCad", "Привязать"}, {"btnBtnAksUnCad", "Отвязать"},     {"btnBtnDelAks", "Удалить"},
        {"btnBtnDelAksAll", "Удалить все"}, {"btnBtnSelectAll", "Выделить все"},
    };
    for (auto [name, text] : buttons) {
        auto *b = new QPushButton(QString::fromUtf8(text), holder);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        // The name is captured as a QByteArray so that the comparisons below test its characters;
        // two plain char pointers would be compared by address.
        QObject::connect(b, &QPushButton::clicked, &w, [&w, list, name = QByteArray(name)] {
            TEditorCtl &c = w.ctl;
            // Selecting all rows changes nothing but the list, so it needs neither a product nor a
            // refresh.
            if (name == "btnBtnSelectAll") {
                list->selectAll();
                return;
            }
            if (!c.FIzd)
                return;
            // The last branch takes whatever name is left, at present the button that deletes all.
            // A new button needs its own branch before it, or a click on it would delete all
            // accessories.
            if (name == "btnBtnAksSetCad")
                AksListBind(c, EntrySelection(*list), true);
            else if (name == "btnBtnAksUnCad")
                AksListBind(c, EntrySelection(*list), false);
            else if (name == "btnBtnDelAks")
                AksListDelete(c, EntrySelection(*list));
            else
                AksListDeleteAll(c, list->count());
            w.ApplyStates();
            w.View()->update();
        });
    }
    column->addLayout(row);
}
