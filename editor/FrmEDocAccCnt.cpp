/*
 * Builds the editor window, fills its widgets from the settings and joins them to the controller
 * `ctl`, which holds the product and makes the decisions. Mouse and wheel events arrive from the
 * GL view as signals, are turned into controller calls together with a pick result, and come back
 * as action states and repaints. Toolbar buttons, the pop-up menu and the controller's states
 * share one set of QAction objects, found by object name. The construction steps depend on each
 * other's widgets, and signals are connected after the starting values are set. The product is
 * opened after the window is shown, and a normal close goes through `done`, where the controller
 * may refuse it.
 */
#include "editor/FrmEDocAccCnt.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "editor/CmdGeomWire.h"
#include "editor/CmdObjectsWire.h"
#include "editor/EditScope.h"
#include "editor/EditorGlView.h"
#include "editor/EditorView.h"
#include "editor/RsklCommands.h"
#include "editor/dialogs/IzdDialogs.h"
#include "editor/dialogs/PropDialogs.h"
#include "editor/inspector/InspCalc.h"
#include "editor/inspector/Inspector.h"
#include "model/IzdHeader.h"
#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/text/NumberFormat.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

bool HasPriceEventScripts(fb::Transaction &transaction)
{
    // At most one row is asked for, because only its existence matters: the answer is whether
    // `next` finds one. The statement runs inside the caller's transaction.
    fb::Query query(transaction,
                    QStringLiteral("select first 1 * from spr_events where vid = 101 and is_act = 'T'"));
    query.execute();
    return query.next();
}

TFrmEDocAccCnt::TFrmEDocAccCnt(TSpecEngine *engine, TFrmData *data, QWidget *parent)
    : TMyForm(parent), ctl(engine), m_data(data)
{
    setObjectName(QStringLiteral("FrmEDocAccCnt"));
    setWindowTitle(QStringLiteral("САПР Orvanex"));
    resize(1200, 800);

    // Settings first: the view and the pages show them.
    if (m_data && m_data->Connected())
        ctl.settings = LoadEditorSettings(m_data->IBTransaction1, Settings().RAZMER_WMF);
    else
        ctl.settings = EditorSettingsFrom([](const QString &) { return TEditorConst(); }, Settings().RAZMER_WMF);

    m_view = new TEditorGlView(ctl, this);
    m_view->setObjectName(QStringLiteral("PnlDraw"));
    m_view->drawProduct = EditorDrawProduct(ctl, *m_view);

    // The order is binding. The bars and the colour button use actions from createCommands, layOut
    // needs both bars and Pnl3, and wireController sets combo boxes and a slider that must exist
    // but not yet be connected. The Wire functions come last because they receive the complete
    // window.
    createCommands();
    buildToolBars();
    buildPages();
    layOut();
    wireController();
    connectCommands();
    connectView();
    applySettings();
    WireIzdDialogs(*this);
    WireCmdGeom(*this);
    WireObjectCommands(*this);
    WireRskl(*this);
}

// The window's own commands.
void TFrmEDocAccCnt::createCommands()
{
    AOk = addCommand("AOk", QStringLiteral("ОК"),
                     QStringLiteral("Выход из режима проектирования с сохранением текущего изделия"));
    ACancel = addCommand("ACancel", QStringLiteral("Отмена"));
    ACancel->setShortcut(Qt::Key_Escape);
    // Neither this command nor ARepaintNew, AClearAnimate and ARefreshAfterSelect gets a toolbar
    // button here; they are reached by triggering the action.
    AAddInUndo = addCommand("AAddInUndo", QStringLiteral("Добавить в стек Undo-Redo"));
    AUndo = addCommand("AUndo", QStringLiteral("Отменить"), QStringLiteral("Отмена последнего действия"));
    AUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ARshIzd = addCommand("ARshIzd", QStringLiteral("Рассчитать изделие"));
    ARshIzd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    AAutoZoom = addCommand("AAutoZoom", QStringLiteral("Автомасштаб"));
    ARepaintNew = addCommand("ARepaintNew", QStringLiteral("Перерисовать"));
    AColorBack = addCommand("AColorBack", QStringLiteral("Сменить цвет фона"));
    ASelectGabar = addCommand("ASelectGabar", QStringLiteral("Выделить габариты"),
                              QStringLiteral("Выделение всех контурных элементов изделия"));
    ASelectP = addCommand("ASelectP", QStringLiteral("Выделить П"),
                          QStringLiteral("Выделение всех контурных элементов изделия (кроме нижней рамы)"));
    AClearAnimate = addCommand("AClearAnimate", QStringLiteral("Очистить анимацию"));
    ARefreshAfterSelect = addCommand("ARefreshAfterSelect", QStringLiteral("Обновить после выделения"));
}

// The top tool bar with the construction commands, the side one with the glazing bars'
// and the view's pop-up menu.
void TFrmEDocAccCnt::buildToolBars()
{
    ToolBar1 = new TToolFlow(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    for (QAction *a : {AOk, ACancel, AUndo, ARshIzd, AAutoZoom, ASelectGabar, ASelectP})
        ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    // The construction commands; what each does is its own command's.
    const std::pair<const char *, const char *> construction[] = {
        {"AZSplitH", "Деление по вертикали"}, {"AZSplitB", "Деление по горизонтали"},
        {"AZStvIns", "Вставить створку"},      {"AInsRazdv", "Раздвижка"},
        {"ADelElem", "Удалить"},               {"AInsSoed", "Разделить"},
        {"ALinkElem", "Соединить аксессуары"}, {"ASplitLevel", "Разделение по уровню"},
        {"ASinhronize", "Уровнять"},           {"ASinhronize2", "Уровнять 2"},
        {"AAddAks", "Вст. акс."},              {"ASelectMosk", "Москитная сетка"},
        {"APropFurn", "Свойства фурнитуры"},   {"APropSoed", "Свойства соединения"},
        {"ASelectProperty", "Свойства"},
    };
    // These actions have no member of their own. The object name given here is the key by which
    // other code and ApplyStates find them, so renaming an entry breaks each lookup of the old
    // name.
    for (auto [name, caption] : construction)
        ToolBar1->addAction(addCommand(name, QString::fromUtf8(caption)));
    // findChild gives null for an unknown name and the result is used unchecked, so this line must
    // follow the loop and match its table.
    findChild<QAction *>(QStringLiteral("ADelElem"))->setShortcut(Qt::Key_Delete);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::pair<const char *, const char *> glazing[] = {
        {"ARasklNew", "Вставка раскладки"},
        {"ARsklDelAll", "Удалить раскладку"},
        {"ARasklLine", "Линия"},
        {"ARasklDel", "Удалить"},
        {"ARasklElemSplit", "Разделить"},
        {"ARsklStar", "Раскладка. Звезда"},
        {"ARsklNewElemCoord", "Ввод нового элемента по координатам"},
        {"AUnionRsklElem", "Объединение раскладки"},
        {"ARsklSoedSplit", "Разделение раскладки"},
        {"AAlingRskl", "Выровнять раскладку"},
    };
    for (auto [name, caption] : glazing)
        ToolBar2->addAction(addCommand(name, QString::fromUtf8(caption)));

    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));
    // The menu takes the same action objects as the bars, so enabling or disabling a command shows
    // in both places. ARasklNew comes from the second table, which is why the menu is built after
    // both bars.
    for (const char *name : {"AZSplitH", "AZSplitB", "AZStvIns", "ADelElem", "APropFurn", "ASelectMosk",
                             "APropSoed", "ASelectProperty", "ARasklNew", "ASplitLevel"})
        PM->addAction(findChild<QAction *>(QLatin1String(name)));
}

// The tool bar above the side tool bar, the view and the pages.
void TFrmEDocAccCnt::layOut()
{
    cxSplitter100 = new QSplitter(Qt::Horizontal, this);
    cxSplitter100->setObjectName(QStringLiteral("cxSplitter100"));
    cxSplitter100->addWidget(m_view);
    cxSplitter100->addWidget(Pnl3);
    // Only the view has a stretch factor, so widening the window enlarges the drawing and leaves
    // the pages at their width. The starting 850 and 350 add up to the window's 1200 and serve as
    // proportions of the room really available.
    cxSplitter100->setStretchFactor(0, 1);
    cxSplitter100->setStretchFactor(1, 0);
    cxSplitter100->setSizes({850, 350});

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(ToolBar2);
    middle->addWidget(cxSplitter100, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(middle, 1);
}

// The starting states, and what the controller and the pages call back.
void TFrmEDocAccCnt::wireController()
{
    // Both glazing bar commands start disabled and stay so until a later setEnabled, for instance
    // when ApplyStates finds their names in the controller's map.
    findChild<QAction *>(QStringLiteral("AUnionRsklElem"))->setEnabled(false);
    findChild<QAction *>(QStringLiteral("ARsklSoedSplit"))->setEnabled(false);
    bAlfa->setValue(0);
    ctl.DimMode = 2;
    // The stored number is limited to the five entries, so 7 selects entry 4 and -1 selects entry
    // 0. As connectView has not run yet, the change starts no recalculation and writes no setting.
    CmbRazmer->setCurrentIndex(std::clamp(Settings().CAD_RAZMER, 0, 4));
    CmbLevelLine->setCurrentIndex(std::clamp(Settings().CAD_LEVEL_LINE, 0, 2));

    ctl.panels = m_insp;
    // The colours are queried at each call, not once here. The lambda holds the data module's
    // pointer, so that module must outlive the inspector's use of it. Without a connection the
    // callback is left as the inspector has it.
    if (m_data && m_data->Connected())
        m_insp->product_colors = [data = m_data](int group) { return LoadProductColors(data->IBTransaction1, group); };
    m_insp->refresh_after_select = [this] { ARefreshAfterSelect->trigger(); };
    m_insp->changed = [this] {
        ApplyStates();
        m_view->update();
    };
    m_insp->prop_furn = [this] { findChild<QAction *>(QStringLiteral("APropFurn"))->trigger(); };
    // Gives the controller the window's way of making the picture; false tells it that none could
    // be made.
    ctl.save_picture = [this] { return ASaveIzdExecute(); };
    ctl.resize = [this] { m_view->Resize(); };
    ctl.repaint = [this] { m_view->update(); };
    WirePropertyDialogs(*this);
}

void TFrmEDocAccCnt::connectCommands()
{
    connect(AOk, &QAction::triggered, this, &TFrmEDocAccCnt::AOkExecute);
    connect(ACancel, &QAction::triggered, this, &TFrmEDocAccCnt::ACancelExecute);
    connect(AAddInUndo, &QAction::triggered, this, [this] {
        // The scope is a temporary that ends with this statement, so it is already closed when
        // ApplyStates reads the controller's states.
        TEditScope(ctl).Commit();
        ApplyStates();
    });
    connect(AUndo, &QAction::triggered, this, [this] {
        ctl.Undo();
        ApplyStates();
        m_view->update();
    });
    connect(ARshIzd, &QAction::triggered, this, [this] {
        ctl.RshIzd();
        m_view->update();
    });
    connect(AAutoZoom, &QAction::triggered, this, [this] {
        ctl.AutoZoom();
        // The controller has changed its view by now, and the two widgets follow. A setter whose
        // value differs fires its handler, which writes the value back to `ctl.view` and resizes
        // the view. setChecked emits toggled but not clicked, so the turn to the 3D angle is not
        // started.
        TBAngle->setValue(int(ctl.view.angle));
        Chk3D->setChecked(ctl.view.view_3d);
    });
    connect(ARepaintNew, &QAction::triggered, m_view, qOverload<>(&QWidget::update));
    connect(AColorBack, &QAction::triggered, this, [this] {
        const TCadBackground background = Settings().CAD_BACKGROUND;
        const QColor c = QColorDialog::getColor(QColor::fromRgbF(background.red, background.green, background.blue), this);
        // A cancelled dialog returns an invalid colour; leaving here keeps the settings and the
        // view as they were.
        if (!c.isValid())
            return;
        // The setting has to change before applySettings runs, because that method copies the
        // background from Settings() and not from a widget.
        ChangeSettings([&](TSettings &s) {
            s.CAD_BACKGROUND = {float(c.redF()), float(c.greenF()), float(c.blueF())};
        });
        applySettings();
    });
    connect(ASelectGabar, &QAction::triggered, this, [this] { ctl.ASelectGabar(); ApplyStates(); });
    connect(ASelectP, &QAction::triggered, this, [this] { ctl.ASelectP(); ApplyStates(); });
    connect(AClearAnimate, &QAction::triggered, this, [this] {
        ctl.ClearAnimate();
        m_view->unsetCursor();
        m_view->update();
    });
    connect(ARefreshAfterSelect, &QAction::triggered, this, [this] {
        ctl.RefreshAfterSelect();
        ApplyStates();
    });
}

TFrmEDocAccCnt::~TFrmEDocAccCnt()
{
    // The inspector reads the controller, which goes before the widgets do.
    ctl.panels = nullptr;
    delete m_insp;
}

// Creates an action owned by the window and names it for findChild. Without a hint the tool tip
// stays unset, and Qt then shows the caption instead.
QAction *TFrmEDocAccCnt::addCommand(const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    // Adding the action to the window itself makes its shortcut work there, whether or not a bar
    // or menu also shows it.
    addAction(a);
    return a;
}

// The inspector creates the tree, the grids, the message and accessory lists and two labels; this
// method copies their pointers into the window's members and puts them into the pages. Widgets
// made here without a parent get one when addTab or addRow takes them in.
void TFrmEDocAccCnt::buildPages()
{
    Pnl3 = new QWidget(this);
    Pnl3->setObjectName(QStringLiteral("Pnl3"));
    m_insp = new TInspector(ctl, this);
    Label4 = m_insp->Label4;
    QFont bold = Label4->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    Label4->setFont(bold);
    // Stays hidden until FormShow finds an active event script that may change the price.
    LZenaCheck = new QLabel(QStringLiteral("Проверьте цену изделия после сохранения"), Pnl3);
    LZenaCheck->setObjectName(QStringLiteral("LZenaCheck"));
    LZenaCheck->setVisible(false);

    cxPageControl3 = new QTabWidget(Pnl3);
    cxPageControl3->setObjectName(QStringLiteral("cxPageControl3"));
    m_insp->cxPageControl3 = cxPageControl3;
    TVH = m_insp->TVH;
    GrdProp = m_insp->GrdProp;
    grd2 = m_insp->grd2;
    grd2Model = m_insp->grd2Model;
    LBMessage = m_insp->LBMessage;
    LBAks = m_insp->LBAks;
    L0 = m_insp->L0;
    cxPageControl3->addTab(m_insp->PageInspector, QStringLiteral("Инспектор"));
    cxPageControl3->addTab(LBMessage, QStringLiteral("Сообщения"));

    auto *extra = new QWidget;
    extra->setObjectName(QStringLiteral("TabExtra"));
    auto *form = new QFormLayout(extra);
    ERazmer_WMF = new QSpinBox;
    ERazmer_WMF->setObjectName(QStringLiteral("ERazmer_WMF"));
    ERazmer_WMF->setRange(1, 100);
    form->addRow(QStringLiteral("Размер текста в чертеже, %"), ERazmer_WMF);
    ERazmer_CAD = new QSpinBox;
    ERazmer_CAD->setObjectName(QStringLiteral("ERazmer_CAD"));
    ERazmer_CAD->setRange(1, 100);
    form->addRow(QStringLiteral("Размер текста в CAD, %"), ERazmer_CAD);
    EStepGrid = new QLineEdit;
    EStepGrid->setObjectName(QStringLiteral("EStepGrid"));
    form->addRow(QStringLiteral("Шаг сетки, мм:"), EStepGrid);
    // This box is not added to the form, so it is given its parent directly; that parent then owns
    // and deletes it.
    ChkSnapGrid = new QCheckBox(QStringLiteral("Привязка к сетке"), extra);
    ChkSnapGrid->setObjectName(QStringLiteral("ChkSnapGrid"));
    ChkSnapGrid->setVisible(false);
    ChkShowGrid = new QCheckBox(QStringLiteral("Показать сетку"));
    ChkShowGrid->setObjectName(QStringLiteral("ChkShowGrid"));
    form->addRow(ChkShowGrid);
    bAlfa = new QSlider(Qt::Horizontal);
    bAlfa->setObjectName(QStringLiteral("bAlfa"));
    bAlfa->setRange(0, 100);
    bAlfa->setTickInterval(5);
    form->addRow(QStringLiteral("Прозрачность"), bAlfa);
    Chk3D = new QCheckBox(QStringLiteral("3D"));
    Chk3D->setObjectName(QStringLiteral("Chk3D"));
    form->addRow(Chk3D);
    ChkSmootch = new QCheckBox(QStringLiteral("Сглаживание"));
    ChkSmootch->setObjectName(QStringLiteral("ChkSmootch"));
    form->addRow(ChkSmootch);
    ChkAutoZoom = new QCheckBox(QStringLiteral("Автомасштаб"));
    ChkAutoZoom->setObjectName(QStringLiteral("ChkAutoZoom"));
    form->addRow(ChkAutoZoom);
    ChkShowHints = new QCheckBox(QStringLiteral("Показывать подсказки"));
    ChkShowHints->setObjectName(QStringLiteral("ChkShowHints"));
    form->addRow(ChkShowHints);
    CmbRazmer = new QComboBox;
    CmbRazmer->setObjectName(QStringLiteral("CmbRazmer"));
    // The position in this list is the dimension mode: the index goes unchanged into `ctl.DimMode`
    // and from there into the product picture. Reordering the entries would change what a stored
    // setting means.
    CmbRazmer->addItems({QStringLiteral("Без размерных линий"), QStringLiteral("Габаритные размеры"),
                         QStringLiteral("Сокращённые"), QStringLiteral("Полные"), QStringLiteral("Раскладка")});
    form->addRow(CmbRazmer);
    CmbLevelLine = new QComboBox;
    CmbLevelLine->setObjectName(QStringLiteral("CmbLevelLine"));
    // The index is stored as CAD_LEVEL_LINE and passed to the view as its level line mode, so 0
    // must remain the entry without lines.
    CmbLevelLine->addItems({QStringLiteral("Без линий уровня"), QStringLiteral("Абсолютные"),
                            QStringLiteral("Относительные")});
    form->addRow(CmbLevelLine);
    TBAngle = new QSlider(Qt::Horizontal);
    TBAngle->setObjectName(QStringLiteral("TBAngle"));
    TBAngle->setRange(-180, 180);
    TBAngle->setTickInterval(10);
    form->addRow(TBAngle);
    auto *colour = new QToolButton;
    colour->setObjectName(QStringLiteral("BtnColorBack"));
    // The button borrows the caption and the click from the action, which must therefore exist
    // before the pages are built.
    colour->setDefaultAction(AColorBack);
    form->addRow(colour);
    form->addRow(L0);
    L1 = new QLabel;
    L1->setObjectName(QStringLiteral("L1"));
    form->addRow(L1);
    cxPageControl3->addTab(extra, QStringLiteral("Дополнительно"));

    cxPageControl3->addTab(LBAks, QStringLiteral("Аксессуары"));

    auto *right = new QVBoxLayout(Pnl3);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(Label4);
    right->addWidget(LZenaCheck);
    right->addWidget(cxPageControl3, 1);

    // The values are set before connectView, so none of these changes reaches a handler;
    // applySettings at the end of construction carries them to the view.
    ERazmer_WMF->setValue(ctl.settings.razmer_wmf);
    ERazmer_CAD->setValue(ctl.settings.razmer_cad);
    EStepGrid->setText(ctl.settings.grid_step_text);
    FGridStep = ctl.settings.grid_step;
    ChkSnapGrid->setChecked(ctl.settings.snap_grid);
    ChkShowGrid->setChecked(ctl.settings.show_grid);
    bAlfa->setValue(ctl.settings.alfa);
    Chk3D->setChecked(false);
    ChkSmootch->setChecked(ctl.settings.smooth);
    ChkAutoZoom->setChecked(ctl.settings.auto_zoom);
}

// Copies the current values into the view and repaints. Grid, smoothing and text sizes come from
// the widgets, whereas the level line mode and the background come from Settings(), so a handler
// for those two must change the settings first.
void TFrmEDocAccCnt::applySettings()
{
    m_view->showGrid = ChkShowGrid->isChecked();
    m_view->smooth = ChkSmootch->isChecked();
    m_view->gridStep = FGridStep;
    m_view->razmerCad = ERazmer_CAD->value();
    m_view->razmerWmf = ERazmer_WMF->value();
    m_view->levelLineMode = Settings().CAD_LEVEL_LINE;
    m_view->backColor[0] = Settings().CAD_BACKGROUND.red;
    m_view->backColor[1] = Settings().CAD_BACKGROUND.green;
    m_view->backColor[2] = Settings().CAD_BACKGROUND.blue;
    ctl.settings.auto_zoom = ChkAutoZoom->isChecked();
    m_view->update();
}

// Runs after the starting values are in place. From here on, a changed value in a connected widget
// acts on the view or the controller, even when code and not the user changes it.
void TFrmEDocAccCnt::connectView()
{
    connect(m_view, &TEditorGlView::pressed, this, &TFrmEDocAccCnt::onPress);
    connect(m_view, &TEditorGlView::moved, this, &TFrmEDocAccCnt::onMove);
    connect(m_view, &TEditorGlView::released, this, &TFrmEDocAccCnt::onRelease);
    connect(m_view, &TEditorGlView::doubleClicked, this, [this](QMouseEvent *) { ctl.DblClick(); });
    connect(m_view, &TEditorGlView::wheelTurned, this, &TFrmEDocAccCnt::onWheel);
    connect(m_view, &TEditorGlView::entered, this, [this] { ctl.view.mouse_in_view = true; });
    connect(m_view, &TEditorGlView::left, AClearAnimate, &QAction::trigger);
    connect(m_view, &TEditorGlView::focusLost, this, [this] { ctl.CancelMouse(); });
    connect(m_view, &TEditorGlView::framePainted, this, [this](double seconds) {
        L1->setText(msg(MsgId::EditorDrawing) + u' ' + SecondsText(seconds) + u' ' +
                    msg(MsgId::Seconds));
    });
    connect(m_view, &TEditorGlView::glFailed, this, [this](const QString &reason) {
        // Without a usable context nothing can be drawn or picked: the window
        // closes without saving.
        ShowError(msgFormat(MsgId::EditorNoOpenGL, reason));
        // Closing waits for the next turn of the event loop, so the view can first return from the
        // code that emitted the signal. Calling the base class directly skips this class's `done`,
        // so the controller is neither asked nor told about the close.
        QTimer::singleShot(0, this, [this] { TMyForm::done(ResultNone); });
    });

    connect(ChkShowGrid, &QCheckBox::toggled, this, &TFrmEDocAccCnt::applySettings);
    connect(ChkSmootch, &QCheckBox::toggled, this, &TFrmEDocAccCnt::applySettings);
    connect(bAlfa, &QSlider::valueChanged, this, [this](int value) {
        // Turns percent of transparency into opacity: 0 gives 1, 30 gives 0.7 and 100 gives 0.
        // Dividing by 100.0 keeps the fraction that an integer division would drop.
        m_view->fillAlpha = 1 - value / 100.0;
        m_view->update();
    });
    connect(Chk3D, &QCheckBox::toggled, this, [this](bool on) {
        ctl.ClearAnimate();
        ctl.view.view_3d = on;
        m_view->Resize();
    });
    // Seen straight from the front the perspective looks as flat as the 2D
    // view: the user's tick turns a front view so that the depth shows, and
    // taking it off goes back to the front. (Ctrl and the wheel tick it too,
    // turning by their own steps.)
    connect(Chk3D, &QCheckBox::clicked, this, [this](bool on) {
        // Qt emits toggled before clicked, so `view_3d` already has its new value here. Moving the
        // slider passes the angle on: a tick at angle 0 turns the view to 30, a tick at 45 leaves
        // 45, and removing the tick returns to 0.
        if (on && ctl.view.angle == 0)
            TBAngle->setValue(int(View3DAngle));
        else if (!on)
            TBAngle->setValue(0);
    });
    connect(ChkAutoZoom, &QCheckBox::toggled, this, [this](bool on) {
        ctl.settings.auto_zoom = on;
        if (on)
            AAutoZoom->trigger();
    });
    connect(CmbLevelLine, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Stays in force for the program's run, until the settings are read again.
        ChangeSettings([index](TSettings &s) { s.CAD_LEVEL_LINE = index; });
        applySettings();
    });
    connect(CmbRazmer, &QComboBox::currentIndexChanged, this, [this](int index) {
        ctl.DimMode = index;
        ctl.RshIzd();
        // Other dimension chains need other room beside the product, so the flat view is fitted
        // again. With 3D ticked no fit is triggered from here.
        if (!Chk3D->isChecked())
            AAutoZoom->trigger();
        m_view->update();
    });
    connect(ERazmer_CAD, &QSpinBox::valueChanged, this, [this] {
        // The new text size must reach the view before the zoom is fitted, since the room for the
        // dimension bands depends on the height of the digits.
        applySettings();
        AAutoZoom->trigger();
    });
    // This size matters for the saved picture, where ASaveIzdExecute reads it from the box, so the
    // zoom is left alone.
    connect(ERazmer_WMF, &QSpinBox::valueChanged, this, &TFrmEDocAccCnt::applySettings);
    connect(TBAngle, &QSlider::valueChanged, this, [this](int value) {
        ctl.view.angle = value;
        m_view->Resize();
    });
    connect(EStepGrid, &QLineEdit::editingFinished, this, &TFrmEDocAccCnt::EStepGridExit);
}

void TFrmEDocAccCnt::EStepGridExit()
{
    int step = FGridStep;
    // Anything but a whole number above 0 is refused and the field goes back to the step in force:
    // with a step of 50, typing 0 or letters shows the message and then 50 again.
    if (!ParseGridStep(EStepGrid->text(), step)) {
        ShowMessage(msg(MsgId::EditorBadGridStep));
        EStepGrid->setText(QString::number(FGridStep));
    } else {
        FGridStep = step;
    }
    applySettings();
}

void TFrmEDocAccCnt::FormShow()
{
    TMyForm::FormShow();
    ctl.DimMode = Settings().CAD_RAZMER;
    {
        // Without the blocker a changed index would run the combo box's handler, which
        // recalculates the product and may refit the zoom while the window is still being
        // prepared.
        const QSignalBlocker keep(CmbRazmer);
        CmbRazmer->setCurrentIndex(std::clamp(Settings().CAD_RAZMER, 0, 4));
    }
    ctl.last_impost = {};
    ChkShowHints->setChecked(Settings().CAD_SHOW_HINT);
    ctl.shown = true;
    // Without a data module the right counts as missing, and the command for adding accessories is
    // disabled.
    ctl.right_aks = m_data && m_data->Rights[Right::AddAccessoriesInCad];
    findChild<QAction *>(QStringLiteral("AAddAks"))->setEnabled(ctl.right_aks);
    ctl.FToolMode = 0;
    // The conditions are tested from left to right, so the query runs only with a connected data
    // module.
    LZenaCheck->setVisible(m_data && m_data->Connected() && HasPriceEventScripts(m_data->IBTransaction1));
    cxPageControl3->setCurrentIndex(0);
}

void TFrmEDocAccCnt::showEvent(QShowEvent *event)
{
    TMyForm::showEvent(event);
    // The call is queued so that the show event finishes before the product is built. Two shows in
    // quick succession may queue it twice; the test at the start of FormActivate makes the second
    // call harmless.
    if (!m_activated)
        QTimer::singleShot(0, this, &TFrmEDocAccCnt::FormActivate);
}

void TFrmEDocAccCnt::FormActivate()
{
    if (m_activated)
        return;
    // Set before Open, so that a second call arriving while Open or its error message is running
    // returns at once. A failed opening is not tried again either: the window closes through the
    // base class, without asking the controller.
    m_activated = true;
    QString message;
    if (!ctl.Open(message)) {
        ShowError(message);
        TMyForm::done(ResultNone);
        return;
    }
    ApplyStates();
    m_view->update();
}

void TFrmEDocAccCnt::ApplyStates()
{
    const QMap<QString, bool> &states = ctl.States();
    // A name in the map without a matching action is passed over, and an action the map does not
    // mention keeps its present state.
    for (auto it = states.begin(); it != states.end(); ++it)
        if (QAction *a = findChild<QAction *>(it.key()))
            a->setEnabled(it.value());
}

void TFrmEDocAccCnt::SetValName(const QString &val_name)
{
    m_insp->val_name = val_name;
}

// Needs an opened product, as `ctl.FIzd` is dereferenced. An empty byte array means failure: the
// error is shown and `m_picture` keeps its earlier content, because it is replaced only after
// success.
bool TFrmEDocAccCnt::ASaveIzdExecute()
{
    // The picture's text height follows the product alone, not the drawing
    // area: "Пересчет" of the stored product draws it again the same way.
    QString error;
    QByteArray picture =
        MakeIzdPicture(*ctl.FIzd, ctl.DimMode, IzdPictureTextHeight(*ctl.FIzd, ERazmer_WMF->value()), &error);
    if (picture.isEmpty()) {
        ShowError(error);
        return false;
    }
    m_picture = std::move(picture);
    return true;
}

void TFrmEDocAccCnt::AOkExecute()
{
    // Any other result leaves the window open. After ResultOk the close still passes through
    // `done` and its CloseQuery.
    if (ctl.Ok() == ResultOk)
        done(ResultOk);
}

void TFrmEDocAccCnt::ACancelExecute()
{
    done(ResultCancel);
}

void TFrmEDocAccCnt::reject()
{
    // Escape and the close box end like Cancel.
    done(ResultCancel);
}

// OK, Cancel, Escape and the close box meet here. CloseQuery may refuse, and then nothing has
// changed in the window. Otherwise the mouse action is cancelled first, the controller is told the
// result, and the base class closes last.
void TFrmEDocAccCnt::done(int result)
{
    if (m_closing)
        return;
    if (!ctl.CloseQuery(result))
        return;
    // Stops a nested call while the controller and the base class finish closing. It is cleared at
    // the end, so the same window object can be shown and closed again.
    m_closing = true;
    ctl.CancelMouse();
    ctl.Closed(result);
    TMyForm::done(result);
    m_closing = false;
}

void TFrmEDocAccCnt::onPress(QMouseEvent *event)
{
    // There is no product before a successful Open, so earlier presses are dropped before picking.
    if (!ctl.FIzd)
        return;
    const QPoint p = event->position().toPoint();
    QList<qint32> names;
    TCadPoint world;
    m_view->Pick(p.x(), p.y(), names, world);
    // Buttons other than the right and the middle one are handled as the left button.
    const TMouseButton button = event->button() == Qt::RightButton ? TMouseButton::Right
        : event->button() == Qt::MiddleButton                     ? TMouseButton::Middle
                                                                  : TMouseButton::Left;
    ctl.Press(button, event->modifiers() & Qt::ShiftModifier, p.x(), p.y(), names, world);
    ApplyStates();
}

void TFrmEDocAccCnt::onMove(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Compares the whole set of held buttons, so right together with left does not count, nor does
    // right with a modifier key.
    const bool right_only = event->buttons() == Qt::RightButton && event->modifiers() == Qt::NoModifier;
    QString hint = m_hint;
    ctl.FMoveShift = event->modifiers() & Qt::ShiftModifier;
    // Picking is passed as a callback, so the controller decides whether this move needs it. The
    // lambda refers to local variables and must be called before Move returns. `hint` starts as
    // the last text shown; if the controller leaves it alone, the tool tip is not touched.
    ctl.Move(
        right_only, p.x(), p.y(),
        [&](QList<qint32> &names, TCadPoint &world) { m_view->Pick(p.x(), p.y(), names, world); },
        ChkShowHints->isChecked(), hint);
    if (hint != m_hint) {
        m_hint = hint;
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), hint, m_view);
    }
    // One frame per paint cycle, however many moves arrive.
    m_view->update();
}

void TFrmEDocAccCnt::onRelease(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    TCadPoint world = ctl.FMousePoint;
    // Only a running drag needs the exact model point under the cursor; otherwise the controller's
    // last mouse point is used. The flags are read before Release is called, and the picked names
    // are not used.
    if (ctl.FDragElem || ctl.FDragSoed || ctl.FDragRsklSoed) {
        QList<qint32> names;
        m_view->Pick(p.x(), p.y(), names, world);
    }
    ctl.Release(p.x(), p.y(), world);
    if (event->button() == Qt::RightButton && ctl.PopupAllowed())
        PM->popup(event->globalPosition().toPoint());
    ApplyStates();
}

void TFrmEDocAccCnt::onWheel(QWheelEvent *event)
{
    if (!ctl.view.mouse_in_view) {
        // An ignored event goes on to the parent widget, so the wheel turns nothing here until the
        // mouse has entered the view.
        event->ignore();
        return;
    }
    event->accept();
    const bool down = event->angleDelta().y() < 0;
    if (event->modifiers() & Qt::ControlModifier) {
        // Turning shows only in 3D, so the box is ticked first. This emits toggled but not
        // clicked, so the angle does not jump to 30 before the step: from 0, a turn down gives 10.
        Chk3D->setChecked(true);
        ctl.view.angle = WheelAngle(ctl.view.angle, down);
        // The slider's handler would write the rounded integer back into `ctl.view.angle` and
        // resize once more. With its signals blocked the slider only displays the angle, rounded
        // to the nearest degree, and the one Resize below serves both branches.
        const QSignalBlocker keep(TBAngle);
        TBAngle->setValue(int(std::lround(ctl.view.angle)));
    } else {
        ctl.view.zoom = WheelZoom(ctl.view.zoom, down);
    }
    m_view->Resize();
}
