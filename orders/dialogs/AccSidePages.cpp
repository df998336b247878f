/*
 * Builds the bottom tabs for an order's accessories, works, payments, movements and files, and
 * ties their actions to TAccSidePages. WireAccSidePages has to run first: it makes the widgets and
 * the disabled actions. OpenAccSidePages then creates the pages object, hands it the dialogs it
 * may call, opens it and binds the grids and cards to its datasets; later calls only reopen it.
 * ApplyAccSideRights enables the actions by user right and by what is available. The parts find
 * each other by object name under the main window, so a name changed in one place must change in
 * the others.
 */
#include "orders/dialogs/AccSidePages.h"


#include "core/FrmData.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccSide.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/FrmAksAddKompl.h"
#include "orders/dialogs/FrmEDocAccCntAks.h"
#include "orders/dialogs/FrmEDocAccPlat.h"
#include "orders/dialogs/FrmEDocMovesBrig.h"
#include "orders/dialogs/FrmEJobDocAcc.h"
#include "orders/dialogs/FrmFileView.h"

#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// One grid column as the tables in OpenAccSidePages write it; money, false unless given, selects
// the money display.
struct ColumnDef
{
    const char *name;
    const char *caption;
    const char *field;
    bool money = false;
};

// The action is a child of the main window, where ApplyAccSideRights finds it by name. It starts
// disabled because there are no pages to act on yet.
QAction *makeAction(TFrmMainBauart &w, const char *name, const char *text)
{
    auto *action = new QAction(QString::fromUtf8(text), &w);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(false);
    return action;
}

// Adds a tab with a toolbar above a grid that has neither columns nor data yet; bindGrid later
// finds the grid by gridName and fills it.
GridView *makePage(TFrmMainBauart &w, const char *gridName, const char *caption, const char *pageName,
                   std::initializer_list<QAction *> actions)
{
    auto *page = new QWidget(&w);
    page->setObjectName(QLatin1String(pageName));
    auto *tools = new QToolBar(page);
    for (QAction *action : actions)
        tools->addAction(action);
    auto *grid = new GridView(page);
    grid->setObjectName(QLatin1String(gridName));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(grid, 1);
    w.PCBottom->addTab(page, QString::fromUtf8(caption));
    return grid;
}

// Fills a grid made by makePage. The field positions are looked up once, here, so the dataset has
// to be open with its fields known.
void bindGrid(TFrmMainBauart &w, const char *gridName, Dataset &dataset, const char *key,
              std::initializer_list<ColumnDef> defs)
{
    auto *grid = w.findChild<GridView *>(QLatin1String(gridName));
    QList<GridColumn> columns;
    for (const ColumnDef &d : defs)
        columns.append({QLatin1String(d.name), QString::fromUtf8(d.caption), dataset.fieldIndex(QLatin1String(d.field)), {}});
    grid->setColumns(columns);
    int column = 0;
    for (const ColumnDef &d : defs) {
        if (d.money)
            grid->gridModel()->setColumnDisplay(column, [](const QVariant &v) { return AccMoneyText(v.toDouble()); });
        // Counts along with defs, because a column's position in the grid is its position in that
        // list.
        ++column;
    }
    grid->setKeyField(dataset.fieldIndex(QLatin1String(key)));
    grid->setSourceModel(new DatasetModel(&dataset, grid));
    BindGridToDataset(grid, &dataset);
}

// An attached file as a card: its preview over its name.
class FileCardDelegate : public QStyledItemDelegate
{
public:
    FileCardDelegate(int nameColumn, QObject *parent) : QStyledItemDelegate(parent), m_nameColumn(nameColumn) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The empty index lets the base class draw the item without its data, so the preview's raw
        // bytes are not painted as text.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // Leaves a margin of 6 on each side and one text line below. With a font height of 16, a
        // card of 160 x 156 gets a preview box of 148 x 128.
        const QRect box = option.rect.adjusted(6, 6, -6, -6 - option.fontMetrics.height());
        QImage preview;
        // The view's model column is PREVIEW, so this index holds the image bytes. Bytes that are
        // missing or cannot be decoded leave an empty frame.
        if (preview.loadFromData(index.data(Qt::EditRole).toByteArray())) {
            const QImage scaled = preview.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Half the scaled size is taken off the centre, because keeping the proportions can
            // leave the image narrower or lower than the box.
            painter->drawImage(box.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        } else {
            painter->drawRect(box);
        }
        // The name is in another column of the same row.
        const QString name = index.siblingAtColumn(m_nameColumn).data(Qt::DisplayRole).toString();
        const QRect text(option.rect.left() + 2, box.bottom() + 2, option.rect.width() - 4, option.fontMetrics.height());
        // Cutting in the middle keeps both the start of a long name and its extension readable.
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(name, Qt::ElideMiddle, text.width()));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The size does not depend on the row, which the list's uniform item sizes rely on.
        return QSize(160, 140 + option.fontMetrics.height());
    }

private:
    int m_nameColumn;
};

// Returns the main window's viewer if it already has one, so opening another file reuses that
// window.
TFrmFileView *fileView(TFrmMainBauart &w)
{
    if (auto *existing = w.findChild<TFrmFileView *>(QStringLiteral("FrmFileView")))
        return existing;
    return new TFrmFileView(&w);
}

// Shows the current row of the files dataset, so the caller has to make the wanted file current
// first. When CanViewFile refuses, an open viewer is left as it was.
void showFile(TFrmMainBauart &w, TAccSidePages &pages)
{
    if (!pages.CanViewFile())
        return;
    TFrmFileView *view = fileView(w);
    view->LoadBody(pages.QSpDocAccFiles.field(QStringLiteral("BODY")).toByteArray());
    view->show();
    view->raise();
}

} // namespace

// To be run once for each window, since a second call would add the tabs and connect the actions
// again.
void WireAccSidePages(TFrmMainBauart &w)
{
    QAction *aksAdd = makeAction(w, "AAksAdd", "Добавить");
    QAction *aksKompl = makeAction(w, "AAksAddKompl", "Комплект");
    QAction *aksMod = makeAction(w, "AAksMod", "Изменить");
    QAction *aksDel = makeAction(w, "AAksDel", "Удалить");
    QAction *jobAdd = makeAction(w, "AJobAdd", "Добавить");
    QAction *jobMod = makeAction(w, "AJobMod", "Изменить");
    QAction *jobDel = makeAction(w, "AJobDel", "Удалить");
    QAction *platAdd = makeAction(w, "APlatAdd", "Добавить");
    QAction *platMod = makeAction(w, "APlatMod", "Изменить");
    QAction *platDel = makeAction(w, "APlatDel", "Удалить");
    QAction *moveAdd = makeAction(w, "AReklZagAdd", "Добавить");
    QAction *moveMod = makeAction(w, "AReklZagMod", "Изменить");
    QAction *moveDel = makeAction(w, "AReklZagDel", "Удалить");
    // From here on this name means the action and hides the fileView function, which showFile
    // still calls.
    QAction *fileView = makeAction(w, "AFileView", "Просмотреть");
    QAction *rotateLeft = makeAction(w, "ARotateLeft", "Повернуть влево");
    QAction *rotateRight = makeAction(w, "ARotateRight", "Повернуть вправо");

    GridView *aks = makePage(w, "TVAks", "Аксессуары", "cxTabSheet4", {aksAdd, aksKompl, aksMod, aksDel});
    aks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    aks->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Going through the action keeps the rights in force: a disabled action ignores the trigger.
    QObject::connect(aks, &QAbstractItemView::doubleClicked, aksMod, &QAction::trigger);
    makePage(w, "TVJob", "Работы", "cxTabSheet5", {jobAdd, jobMod, jobDel});
    makePage(w, "TVPlat", "Оплаты", "cxTabSheet6", {platAdd, platMod, platDel});
    makePage(w, "TVMoves", "Движения по счету", "cxTabSheet7", {moveAdd, moveMod, moveDel});

    // Built by hand rather than by makePage, because files are shown as cards in a list view and
    // not in a grid.
    auto *filesPage = new QWidget(&w);
    filesPage->setObjectName(QStringLiteral("cxTabSheet8"));
    auto *fileTools = new QToolBar(filesPage);
    fileTools->addAction(fileView);
    fileTools->addAction(rotateLeft);
    fileTools->addAction(rotateRight);
    auto *cards = new QListView(filesPage);
    cards->setObjectName(QStringLiteral("CardFiles"));
    cards->setViewMode(QListView::IconMode);
    cards->setResizeMode(QListView::Adjust);
    cards->setMovement(QListView::Static);
    cards->setSpacing(4);
    cards->setUniformItemSizes(true);
    QObject::connect(cards, &QAbstractItemView::doubleClicked, fileView, &QAction::trigger);
    auto *filesLayout = new QVBoxLayout(filesPage);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(fileTools);
    filesLayout->addWidget(cards, 1);
    w.PCBottom->addTab(filesPage, QStringLiteral("Файлы сопровождения"));

    // Ties an action to a method of the pages object. The object is looked up at each trigger and
    // not captured, as it does not exist yet while this runs; until it does, the action has no
    // effect.
    const auto run = [&w](QAction *action, bool (TAccSidePages::*fn)()) {
        QObject::connect(action, &QAction::triggered, &w, [&w, fn] {
            if (TAccSidePages *pages = AccSidePagesOf(w))
                (pages->*fn)();
        });
    };
    run(aksAdd, &TAccSidePages::AAksAddExecute);
    run(aksKompl, &TAccSidePages::AAksAddKomplExecute);
    run(aksMod, &TAccSidePages::AAksModExecute);
    run(aksDel, &TAccSidePages::AAksDelExecute);
    run(jobAdd, &TAccSidePages::AJobAddExecute);
    run(jobMod, &TAccSidePages::AJobModExecute);
    run(jobDel, &TAccSidePages::AJobDelExecute);
    run(platAdd, &TAccSidePages::APlatAddExecute);
    run(platMod, &TAccSidePages::APlatModExecute);
    run(platDel, &TAccSidePages::APlatDelExecute);
    run(moveAdd, &TAccSidePages::AReklZagAddExecute);
    run(moveMod, &TAccSidePages::AReklZagModExecute);
    run(moveDel, &TAccSidePages::AReklZagDelExecute);
    QObject::connect(fileView, &QAction::triggered, &w, [&w] {
        if (TAccSidePages *pages = AccSidePagesOf(w))
            showFile(w, *pages);
    });
    for (auto [action, right] : {std::pair{rotateLeft, false}, std::pair{rotateRight, true}}) {
        // The init capture copies the flag, since C++17 does not let a lambda capture a structured
        // binding by its plain name.
        QObject::connect(action, &QAction::triggered, &w, [&w, right = right] {
            TAccSidePages *pages = AccSidePagesOf(w);
            // Only a successful turn refreshes the viewer, and only a visible one, so turning a
            // file does not open a window.
            if (pages && pages->ARotateExecute(right)) {
                auto *view = w.findChild<TFrmFileView *>(QStringLiteral("FrmFileView"));
                if (view && view->isVisible())
                    showFile(w, *pages);
            }
        });
    }
    // A net or a filling line opens its line dialog, a constructed product the editor.
    QObject::disconnect(w.GrdCnt, &QAbstractItemView::doubleClicked, w.AIzdMake, &QAction::trigger);
    // Relies on the direct link to AIzdMake having been removed just above; with both in place,
    // one double click on a filling would trigger two actions. TYP_IZD 0 goes to AIzdMake, any
    // other value, such as 2 for a net, to AIzdMod.
    QObject::connect(w.GrdCnt, &QAbstractItemView::doubleClicked, &w, [&w] {
        if (!w.Journal || w.Journal->CurrentIdStr() == 0)
            return;
        (w.Journal->QSpDocAccCnt.field(QStringLiteral("TYP_IZD")).toInt() != 0 ? w.AIzdMod : w.AIzdMake)->trigger();
    });
}

// Null until OpenAccSidePages has run with a journal, so callers have to test the result.
TAccSidePages *AccSidePagesOf(TFrmMainBauart &w)
{
    return w.findChild<TAccSidePages *>(QStringLiteral("AccSidePages"));
}

// Does nothing without a journal. The dialogs, models and connections are set up on the first call
// only; after that the same datasets are reopened and the grids stay bound to them.
void OpenAccSidePages(TFrmMainBauart &w)
{
    if (!w.Journal)
        return;
    TAccSidePages *pages = AccSidePagesOf(w);
    if (pages) {
        pages->Reopen();
        return;
    }
    pages = new TAccSidePages(w.Data(), *w.Journal, &w);
    // AccSidePagesOf searches for this name; without it each call would build another set of
    // pages.
    pages->setObjectName(QStringLiteral("AccSidePages"));
    // Without this hook ChooseMat stays empty, and ApplyAccSideRights then keeps the adding of
    // accessories and works disabled.
    if (w.Hooks().Windows.ChooseMat)
        pages->Windows.ChooseMat = [&w](int tipMat, const std::function<void(int)> &choose) {
            w.Hooks().Windows.ChooseMat(&w, tipMat, choose, false);
        };
    // The dialog is modal and lives only for this call. It edits the row it is given, and the
    // result tells the pages whether the user accepted; the work, movement and payment dialogs
    // follow the same pattern.
    pages->Windows.EditAks = [&w](Dataset &row, int idDoc) {
        TFrmEDocAccCntAks dialog(w.Data(), row, idDoc, w.Hooks().Windows, &w);
        return dialog.exec() == QDialog::Accepted;
    };
    pages->Windows.EditJob = [&w](Dataset &row) {
        TFrmEJobDocAcc dialog(w.Data(), row, w.Hooks().Windows, &w);
        return dialog.exec() == QDialog::Accepted;
    };
    pages->Windows.EditMove = [&w](Dataset &row, int idDoc, bool fromCloud) {
        TFrmEDocMovesBrig dialog(w.Data(), w.Hooks().CloudTasks, row, idDoc, &w);
        if (fromCloud) {
            // The cloud's movement keeps its date and kind.
            for (QWidget *field : std::initializer_list<QWidget *>{dialog.cxDBDateEdit1, dialog.cxDBLookupComboBox1,
                                                                   dialog.btnAssignDate, dialog.GrdDates})
                field->setEnabled(false);
            dialog.lblMoveWarning->show();
        }
        return dialog.exec() == QDialog::Accepted;
    };
    // Calls the free function of this name, not the method of TAccSidePages that the action
    // triggers.
    pages->Windows.AddKompl = [&w](int idDoc, int idStr) {
        return AAksAddKomplExecute(w.Data(), w.Hooks().EventScripts, idDoc, idStr, &w);
    };
    pages->Windows.EditPlat = [&w](Dataset &row, int idDoc) {
        TFrmEDocAccPlat dialog(w.Data(), row, idDoc, &w);
        return dialog.exec() == QDialog::Accepted;
    };
    // Comes after the callbacks are set and before the binding, which takes its field positions
    // from the opened datasets.
    pages->Open();

    // ApplyAccSideRights looks for ColSymaSeb by name to hide the cost, so the name must stay the
    // same in both places.
    bindGrid(w, "TVAks", pages->QSpDocAccAks, "ID_OPER",
             {{"ColOrdNo", "№ изд.", "ORDNO"},          {"ColArt", "Артикул", "ART"},
              {"ColName", "Наименование", "MAT_NAME"},  {"ColColor", "Цвет", "COLOR_NAME"},
              {"ColCnt", "Кол-во шт.", "CNT"},          {"ColW", "Длина", "W"},
              {"ColH", "Ширина", "H"},                  {"ColKol", "Количество", "KOL"},
              {"ColUnit", "Ед. изм.", "UNIT2"},         {"ColZenaExp", "Цена", "ZENA_EXP", true},
              {"ColSymaSeb", "Себестоимость", "SYMA_SEB_VAL", true},
              {"ColSymaExp", "Стоимость", "SYMA_EXP_VAL", true},
              {"ColNabor", "Комплект", "NABOR_NAME"},   {"ColIsCad", "CAD", "IS_CAD"}});
    bindGrid(w, "TVJob", pages->QSpDocAccJob, "ID_OPER",
             {{"ColArt", "Артикул", "ART"},             {"ColName", "Наименование", "MAT_NAME"},
              {"ColUnit", "Ед. изм.", "UNIT"},          {"ColColor", "Цвет", "COLOR_NAME"},
              {"ColKol", "Количество", "KOL"},          {"ColZenaExp", "Цена", "ZENA_EXP", true},
              {"ColSymaExp", "Стоимость", "SYMA_EXP_VAL", true}});
    // ID_PLAT is both the key and a visible column, shown as the document number.
    bindGrid(w, "TVPlat", pages->QSpDocAccPlat, "ID_PLAT",
             {{"ColDocDate", "Дата оплаты", "DOCDATE"}, {"ColIdPlat", "Номер документа", "ID_PLAT"},
              {"ColDocNum", "Номер документа входящий", "DOCNUM"},
              {"ColSyma", "Сумма", "SYMA", true},       {"ColVid", "Вид оплаты", "VID_NAME"},
              {"ColNotAct", "Неактивна", "NOT_ACT"},    {"ColKomment", "Комментарий", "KOMMENT"},
              {"ColUser", "Пользователь", "USER_NAME"}});
    bindGrid(w, "TVMoves", pages->QSpDocMovesBrig, "ID_MOVE",
             {{"ColFDate", "Дата", "FDATE"},            {"ColVidMove", "Движение", "VID_MOVE_NAME"},
              {"ColBrig", "Бригада", "BRIG_NAME"},      {"ColDocNum", "Номер", "DOCNUM"},
              {"ColSyma", "Сумма", "SYMA", true},       {"ColKomment", "Комментарий", "KOMMENT"},
              {"ColCloud", "Код (облако)", "CLOUD_ID_DOC"}});

    auto *cards = w.findChild<QListView *>(QStringLiteral("CardFiles"));
    Dataset &files = pages->QSpDocAccFiles;
    cards->setModel(new DatasetModel(&files, cards));
    // Hands the delegate the image column; the delegate takes the file name from the same row by
    // the position given to it below.
    cards->setModelColumn(files.fieldIndex(QStringLiteral("PREVIEW")));
    cards->setItemDelegate(new FileCardDelegate(files.fieldIndex(QStringLiteral("FILE_NAME")), cards));
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    QObject::connect(cards->selectionModel(), &QItemSelectionModel::currentChanged, pages,
                     [&files](const QModelIndex &index) {
                         // The dataset moves only while browsing, so picking another card does not
                         // leave a row that is being inserted or edited.
                         if (index.isValid() && files.state() == Dataset::Browse)
                             files.setCurrentRow(index.row());
                     });
    // The viewer follows the current file.
    QObject::connect(&files, &Dataset::currentRowChanged, pages, [&w, pages] {
        // A hidden or missing viewer is skipped; showFile loads the body when the user opens it.
        auto *view = w.findChild<TFrmFileView *>(QStringLiteral("FrmFileView"));
        if (view && view->isVisible() && pages->CanViewFile())
            view->LoadBody(pages->QSpDocAccFiles.field(QStringLiteral("BODY")).toByteArray());
    });
    // Comes last, because the actions can be enabled only once the pages and their callbacks
    // exist.
    ApplyAccSideRights(w);
}

// Can also run before the pages exist. When they are missing, or the journal is not showing an
// order, pages is null and every action below is disabled.
void ApplyAccSideRights(TFrmMainBauart &w)
{
    // The side pages' actions act on the current order's own rows.
    TAccSidePages *pages = w.journalShowsOrder() ? AccSidePagesOf(w) : nullptr;
    const auto &rights = w.Data().Rights;
    // A name without an action is passed over, so this may run before the wiring.
    const auto enable = [&w](const char *name, bool on) {
        if (auto *action = w.findChild<QAction *>(QLatin1String(name)))
            action->setEnabled(on);
    };
    // True only when pages is set, which is why the lines that test chooser first can use pages
    // without testing it again.
    const bool chooser = pages && bool(pages->Windows.ChooseMat);
    // Adding needs the material chooser as well as the dialog, changing needs only the dialog, and
    // deleting needs neither.
    enable("AAksAdd", rights[13] && chooser && pages->Windows.EditAks);
    enable("AAksAddKompl", pages && bool(pages->Windows.AddKompl));
    enable("AAksMod", rights[13] && pages && bool(pages->Windows.EditAks));
    enable("AAksDel", rights[13] && pages);
    enable("AJobAdd", rights[13] && chooser && pages->Windows.EditJob);
    enable("AJobMod", rights[13] && pages && bool(pages->Windows.EditJob));
    enable("AJobDel", rights[13] && pages);
    // Adding a payment has its own right: a user with 22 but not 11 can enter payments but not
    // change or delete them.
    enable("APlatAdd", rights[22] && pages && bool(pages->Windows.EditPlat));
    enable("APlatMod", rights[11] && pages && bool(pages->Windows.EditPlat));
    enable("APlatDel", rights[11] && pages);
    enable("AReklZagAdd", pages && bool(pages->Windows.EditMove));
    enable("AReklZagMod", pages && bool(pages->Windows.EditMove));
    enable("AReklZagDel", pages);
    for (const char *name : {"AFileView", "ARotateLeft", "ARotateRight"})
        enable(name, pages);
    // Cost prices only for users who may see them.
    if (auto *aks = w.findChild<GridView *>(QStringLiteral("TVAks"))) {
        // Negative while the grid has no such column, as before the first binding;
        // OpenAccSidePages applies the rights again once the columns are there.
        const int cost = aks->columnByName(QStringLiteral("ColSymaSeb"));
        if (cost >= 0)
            aks->setColumnHidden(cost, !rights[3]);
    }
}
