// The main window's views: the product cards of "Изделия", the right-click
// menus, the interface modes, the grid styles and page layout, the column
// choice and the Ins key.

#include "core/QXUserLawRights.h"
#include "orders/FrmMainBauart.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/forms/FrmNstrGrid.h"
#include "core/forms/FrmRefEdit.h"
#include "orders/AccMoney.h"
#include "orders/dialogs/AccSidePages.h"
#include "platform/dataset/Dataset.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "platform/wmf/WmfPlayer.h"

#include <QAction>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Creates the view actions, the product card list and the context menus, and applies the stored
// look to the grids. buildViews needs the grids and the order and product actions to exist, and
// must run before the handlers below, which use the actions and card list it makes. The cards take
// their fields straight from the journal's QSpDocAccCnt by row number. InterfaceFull and
// IzdPictureLines are the state the handlers change: the first is also stored as a setting, the
// second calls for a new card layout. Refreshing the styles also moves the journal between the
// splitter and the first bottom tab, and either place can be the starting point.
const QString kFormsDefault = QStringLiteral("Forms\\default");

// The card rows under the picture: caption and field of the line.
struct CardRow
{
    // UTF-8 bytes, so they have to go through fromUtf8 before being drawn; the field names go
    // through QLatin1String and must stay plain ASCII.
    const char *caption;
    const char *field;
    bool money;
};
// The order here is the order on the card, and a row added here also makes the card taller,
// because paint and sizeHint both walk this table. ZENA_SEB and ZENA_EXP are also compared by name
// in the delegate, so renaming them here alone would lose the rights check and the red price.
const CardRow kCardRows[] = {
    {"№", "ORDNO", false},           {"Система", "SYS_NAME", false},   {"Цвет", "COLOR_NAME", false},
    {"Кол.", "KOL", false},          {"Наименование", "NAME", false},  {"Стоимость", "SYMA_EXP", true},
    {"Цена себ", "ZENA_SEB", true},  {"Цена отп", "ZENA_EXP", true},   {"Цена монтажа", "ZENA_MONT", true},
    {"Сложность", "DIFF_NAME", false}, {"Пл. м2", "F_SQRT", false},    {"Периметр", "PERIMETR", false},
    {"Монтаж", "MONT_NAME", false},  {"Комментарий", "KOMMENT", false}, {"Фурнитура", "FURN_NAME", false},
    {"Заполнения", "ZAPOLN_NAME", false}, {"Москитки", "MOSK_NAME", false}, {"Масса", "MASSA", false},
};

// Prices with two decimals, other numbers with up to three, as the locale
// writes them.
QString cardText(const QVariant &value, bool money)
{
    // Only doubles are formatted as numbers. A money field that arrives as an integer, for
    // instance, is shown as it is, without the two decimals.
    if (value.isNull() || value.typeId() != QMetaType::Double)
        return value.toString();
    if (money)
        return AccMoneyText(value.toDouble(), QStringLiteral(",0.00"));
    // Three decimals are written first and the needless zeros cut after: 2.5 becomes 2.500 and
    // then 2.5, while 12.3456 is rounded to 12.346.
    QString text = QLocale().toString(value.toDouble(), 'f', 3);
    const QChar point = QLocale().decimalPoint().at(0);
    // Zeros are cut only when there is a decimal point to stop them: 100.000 shrinks to "100." and
    // then loses the point, giving 100 and not 1.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

// A product card: the line's picture, as tall as the window's number of
// text lines, over its fields. The cost price only for users who may see it;
// the selling price red when it was set by hand.
// The product cards, in as many columns as their page's width takes. Qt
// lays out a list view that adjusts to its size a tenth of a second after a
// resize; a page shown for the first time would then be painted twice, the
// second time with the cards moved and the scroll bar changed. These cards
// are laid out when the events so far are handled (an order has few), also
// when the page's width changes again while they are: a layout that waited
// for a timer would then be left for the next round of events.
class CardListView : public QListView
{
public:
    using QListView::QListView;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // A change of height alone does not alter how many cards fit in a row, so it takes the
        // ordinary path.
        if (resizeMode() == Adjust && event->size().width() != event->oldSize().width()) {
            // Skips QListView's own handler on purpose, as that is what starts the delayed layout;
            // the base class still adjusts the view's geometry.
            QAbstractItemView::resizeEvent(event);
            // Several width changes before the queued call runs share one layout, which uses the
            // width reached by then.
            if (!m_layoutPosted) {
                m_layoutPosted = true;
                QMetaObject::invokeMethod(this, [this] {
                    // Cleared before the layout starts, so that a width change the layout itself
                    // causes, such as a scroll bar appearing, can post another one.
                    m_layoutPosted = false;
                    doItemsLayout();
                }, Qt::QueuedConnection);
            }
            return;
        }
        QListView::resizeEvent(event);
    }

private:
    bool m_layoutPosted = false;
};

// Draws a card and tells its size. Both must agree on the rows shown and on the line height, so
// both use shows() and the height of the option's font; a change to one needs the same change in
// the other.
class IzdCardDelegate : public QStyledItemDelegate
{
public:
    IzdCardDelegate(TFrmMainBauart &window, QObject *parent) : QStyledItemDelegate(parent), m_window(window) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number of the view's model is used directly as the record number of the dataset,
        // so the two must list the products in the same order.
        const Dataset &cnt = m_window.Journal->QSpDocAccCnt;
        const int row = index.row();
        painter->save();
        painter->fillRect(option.rect.adjusted(1, 1, -1, -1), option.palette.base());
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlight().color()
                                                               : option.palette.mid().color());
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
        // smaller rectangle: the frame lands on the outermost pixels of the filled area.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        const int line = option.fontMetrics.height();
        QRect picture(option.rect.left() + 4, option.rect.top() + 4, option.rect.width() - 8,
                      line * m_window.IzdPictureLines);
        WmfPlayer player;
        // Without a picture that can be played the space stays blank, and the fields still begin
        // at the same height as on the other cards.
        if (player.load(cnt.value(row, QStringLiteral("SCHEME")).toByteArray()) && !player.bounds().isEmpty()) {
            // The picture keeps its proportions: bounds of 400 by 200 in a box of 232 by 160 give
            // 232 by 116, centred with 22 pixels free above and below.
            const QSizeF size = QSizeF(player.bounds().size()).scaled(picture.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(QRectF(picture).center());
            // The metafile paints just its own shapes, so the ground is white whatever the
            // palette; otherwise dark lines could vanish on a dark theme.
            painter->fillRect(target, Qt::white);
            player.play(*painter, target);
        }
        // QRect's bottom() is the last pixel inside, so the rows start 7 pixels plus the picture's
        // height below the top of the card. Of the 16 extra pixels in sizeHint, 9 are left under
        // the last row.
        int y = picture.bottom() + 4;
        for (const CardRow &r : kCardRows) {
            if (!shows(r))
                continue;
            const QVariant value = cnt.value(row, QLatin1String(r.field));
            const QString text = cardText(value, r.money);
            const QRect box(option.rect.left() + 6, y, option.rect.width() - 12, line);
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(r.caption));
            // The flag is looked up for the selling price alone. The pen is set again for each
            // row, so the red does not carry over to the next one.
            const bool manual = std::strcmp(r.field, "ZENA_EXP") == 0
                                && cnt.value(row, QStringLiteral("IS_MANUAL")).toString() == QLatin1String("T");
            painter->setPen(manual ? QColor(Qt::red) : option.palette.color(QPalette::Text));
            // The value takes the right half of the row: a card 240 wide has a box of 228, so the
            // text starts 114 pixels in and is elided to 114.
            painter->drawText(box.adjusted(box.width() / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, box.width() / 2));
            y += line;
        }
        painter->restore();
    }

    // The size does not depend on the index, which the view's uniform item sizes require. With a
    // font height of 16, 5 picture lines and all 18 rows it is 16 * 23 + 16 = 384 high; without
    // the cost price, 368.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        int rows = 0;
        for (const CardRow &r : kCardRows)
            rows += shows(r) ? 1 : 0;
        return QSize(240, option.fontMetrics.height() * (m_window.IzdPictureLines + rows) + 16);
    }

private:
    // The cost price stays hidden while the window has no data yet; HasData() is asked first
    // because the rights are reached through Data().
    bool shows(const CardRow &r) const
    {
        return std::strcmp(r.field, "ZENA_SEB") != 0 ||
               (m_window.HasData() && m_window.Data().Rights[Right::ViewPurchasePrices]);
    }

    TFrmMainBauart &m_window;
};

// The action starts disabled and does nothing when triggered until it is enabled elsewhere. The
// object name is what findChild looks for, so it is more than a label.
QAction *viewAction(QObject *parent, const char *name, const QString &text)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(false);
    return action;
}

} // namespace

void TFrmMainBauart::buildViews(QWidget *pageIzd)
{
    ACntRecalc = viewAction(this, "ACntRecalc", QStringLiteral("Пересчет"));
    AInterFull = viewAction(this, "AInterFull", QStringLiteral("Полный интерфейс"));
    AInterCompact = viewAction(this, "AInterCompact", QStringLiteral("Компактный интерфейс"));
    AIzdZoomInc = viewAction(this, "AIzdZoomInc", QStringLiteral("Больше"));
    AIzdZoomDec = viewAction(this, "AIzdZoomDec", QStringLiteral("Меньше"));
    AStyleRefresh = viewAction(this, "AStyleRefresh", QStringLiteral("Обновить стили"));
    ANstrVid = viewAction(this, "ANstrVid", QStringLiteral("Вид"));
    ACntNstr = viewAction(this, "ACntNstr", QStringLiteral("Настройка"));
    AButtonIns = viewAction(this, "AButtonIns", QStringLiteral("Добавить"));
    AButtonIns->setShortcut(QKeySequence(Qt::Key_Insert));
    AButtonIns->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that belongs to a widget; this one is in none of the
    // menus built here, so the window itself takes it.
    addAction(AButtonIns);
    for (QAction *mode : {AInterFull, AInterCompact})
        mode->setCheckable(true);
    connect(ACntRecalc, &QAction::triggered, this, &TFrmMainBauart::ACntRecalcExecute);
    connect(AInterFull, &QAction::triggered, this, &TFrmMainBauart::AInterFullExecute);
    connect(AInterCompact, &QAction::triggered, this, &TFrmMainBauart::AInterCompactExecute);
    connect(AIzdZoomInc, &QAction::triggered, this, &TFrmMainBauart::AIzdZoomIncExecute);
    connect(AIzdZoomDec, &QAction::triggered, this, &TFrmMainBauart::AIzdZoomDecExecute);
    connect(AStyleRefresh, &QAction::triggered, this, &TFrmMainBauart::AStyleRefreshExecute);
    connect(ANstrVid, &QAction::triggered, this, &TFrmMainBauart::ANstrVidExecute);
    connect(ACntNstr, &QAction::triggered, this, &TFrmMainBauart::ACntNstrExecute);
    connect(AButtonIns, &QAction::triggered, this, &TFrmMainBauart::AButtonInsExecute);

    // The product cards and the product table share the page.
    CardIzd = new CardListView(pageIzd);
    CardIzd->setObjectName(QStringLiteral("cxGrid6DBCardView1"));
    CardIzd->setViewMode(QListView::IconMode);
    CardIzd->setResizeMode(QListView::Adjust);
    CardIzd->setMovement(QListView::Static);
    CardIzd->setSpacing(4);
    // The view measures one card and uses that size for the rest, so whatever changes the card's
    // height must be followed by doItemsLayout().
    CardIzd->setUniformItemSizes(true);
    CardIzd->setItemDelegate(new IzdCardDelegate(*this, CardIzd));
    // With no current order the double click does nothing. The type is read from the dataset's
    // current record, not from the clicked index: non-zero triggers AIzdMod, zero AIzdMake.
    connect(CardIzd, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Journal || Journal->CurrentIdStr() == 0)
            return;
        (Journal->QSpDocAccCnt.field(QStringLiteral("TYP_IZD")).toInt() != 0 ? AIzdMod : AIzdMake)->trigger();
    });
    // The stack takes over both widgets as pages, the cards first. Its object name is the one the
    // Ins key looks up, so the key works the same on either page.
    cxGrid6 = new QStackedWidget(pageIzd);
    cxGrid6->setObjectName(QStringLiteral("cxGrid6"));
    cxGrid6->addWidget(CardIzd);
    cxGrid6->addWidget(GrdCnt);

    PMAcc = new QMenu(this);
    PMAcc->setObjectName(QStringLiteral("PMAcc"));
    // The menus share the window's own action objects, so enabling or disabling an action shows in
    // them with no further code.
    PMAcc->addActions({AAccAdd, AAccDel, AAccMod, AAccCopy});
    PMAcc->addSeparator();
    // The package journal under its long caption, enabled with its action.
    QAction *jurnPack = PMAcc->addAction(QStringLiteral("Журнал пакетов заказов"), AJurnPackAcc, &QAction::trigger);
    jurnPack->setObjectName(QStringLiteral("NJurnPackAcc"));
    connect(AJurnPackAcc, &QAction::enabledChanged, jurnPack, &QAction::setEnabled);
    PMAcc->addAction(ADocAccZagSetStatus);
    PMCnt = new QMenu(this);
    PMCnt->setObjectName(QStringLiteral("PMCnt"));
    PMCnt->addAction(AIzdMake);
    PMCnt->addSeparator();
    PMCnt->addActions({AIzdAdd, AIzdDel, AIzdMod});
    PMCnt->addSeparator();
    PMCnt->addActions({AIzdCopy, AIzdPaste, AIzdPaste2});
    PMCnt->addSeparator();
    PMCnt->addActions({ASaveAsTipBauart, AIzdModSpec});
    PMCnt->addSeparator();
    PMCnt->addAction(ACntRecalc);
    const auto popup = [this](QAbstractItemView *view, QMenu *menu) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scrolling view the position arrives in viewport coordinates, so it is mapped from
        // the viewport; mapping from the view would shift the menu by the header.
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, menu](const QPoint &pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
    };
    popup(GrdSpisok, PMAcc);
    popup(GrdCnt, PMCnt);
    popup(CardIzd, PMCnt);
}

void TFrmMainBauart::AIzdZoomIncExecute()
{
    ++IzdPictureLines;
    CardIzd->doItemsLayout();
}

void TFrmMainBauart::AIzdZoomDecExecute()
{
    // Two lines are the smallest picture: 3 goes down to 2, and at 2 the call changes nothing.
    // Zooming in has no upper limit.
    if (IzdPictureLines <= 2)
        return;
    --IzdPictureLines;
    CardIzd->doItemsLayout();
}

void TFrmMainBauart::AInterFullExecute()
{
    // Set before applyInterface(), which takes the mode from this field. The setting holds 1 for
    // the full interface and 0 for the compact one.
    InterfaceFull = true;
    CheckSettingsSaved(RegWriteSubkeyInt(QString(), QStringLiteral("Interface"), 1));
    applyInterface();
}

void TFrmMainBauart::AInterCompactExecute()
{
    InterfaceFull = false;
    CheckSettingsSaved(RegWriteSubkeyInt(QString(), QStringLiteral("Interface"), 0));
    applyInterface();
}

void TFrmMainBauart::applyInterface()
{
    // The two actions are not in an exclusive group. Choosing the mode already in force unchecks
    // its action first, and setting both here puts the mark back.
    AInterFull->setChecked(InterfaceFull);
    AInterCompact->setChecked(!InterfaceFull);
    // The compact interface gives the rows one more line: the period moves
    // into the order tool bar, and the tool bars show small buttons.
    if (InterfaceFull && m_periodInTools) {
        // m_periodInTools is non-null exactly while the period sits in the tool bar, so applying
        // the same mode twice moves nothing.
        m_accTools->removeAction(m_periodInTools);
        m_periodInTools = nullptr;
        auto *box = static_cast<QVBoxLayout *>(layout());
        // Inserting at the tool bar's own index pushes the bar down, which puts the period back
        // directly above it. The cast relies on the window's layout being a QVBoxLayout.
        box->insertWidget(box->indexOf(m_accTools), m_period);
        m_period->show();
    } else if (!InterfaceFull && !m_periodInTools) {
        // On an empty bar value(0) is null, and inserting before null appends.
        m_periodInTools = m_accTools->insertWidget(m_accTools->actions().value(0), m_period);
    }
    const int icon = style()->pixelMetric(InterfaceFull ? QStyle::PM_ToolBarIconSize : QStyle::PM_SmallIconSize);
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        bar->setIconSize(QSize(icon, icon));
        bar->setToolButtonStyle(InterfaceFull ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

void TFrmMainBauart::AStyleRefreshExecute()
{
    QList<GridView *> grids = findChildren<GridView *>();
    // -1 stands for a colour that is not stored and leaves the grid's own in place; black is 0 and
    // therefore counts as a colour. The key names must match the stored ones letter for letter.
    const int even = RegReadSubkeyInt(kFormsDefault, QStringLiteral("table_color_event"), -1);
    const int odd = RegReadSubkeyInt(kFormsDefault, QStringLiteral("table_color_odd"), -1);
    const int selected = RegReadSubkeyInt(kFormsDefault, QStringLiteral("table_color_select"), -1);
    const QString fontName = RegReadSubkeyStr(kFormsDefault, QStringLiteral("table_font_name"), QString());
    const int fontSize = RegReadSubkeyInt(kFormsDefault, QStringLiteral("table_font_size"), 0);
    for (GridView *grid : grids) {
        // Starts from the grid's present palette, so a colour with no stored value keeps what an
        // earlier refresh gave it.
        QPalette palette = grid->palette();
        if (even >= 0)
            grid->setRowColor(WinColorToQColor(even));
        if (odd >= 0)
            palette.setColor(QPalette::AlternateBase, WinColorToQColor(odd));
        if (selected >= 0)
            palette.setColor(QPalette::Highlight, WinColorToQColor(selected));
        grid->setPalette(palette);
        grid->setAlternatingRowColors(odd >= 0);
        QFont font = grid->font();
        if (!fontName.isEmpty())
            font.setFamily(fontName);
        if (fontSize > 0)
            font.setPointSize(fontSize);
        grid->setFont(font);
    }
    // Has to come before the arrangement below, which reads form_vid and izd_vid back through
    // Settings(). Without a stored value izd_vid keeps its present setting, form_vid falls back to
    // 0 and cad_super_draw to on.
    ChangeSettings([](TSettings &s) {
        s.form_vid = RegReadSubkeyInt(kFormsDefault, QStringLiteral("form_vid"), 0);
        s.izd_vid = RegReadSubkeyInt(kFormsDefault, QStringLiteral("izd_vid"), s.izd_vid);
        s.cad_super_draw = RegReadSubkeyInt(kFormsDefault, QStringLiteral("cad_super_draw"), 1) != 0;
    });

    CardIzd->setFlow(Settings().izd_vid == 1 ? QListView::TopToBottom : QListView::LeftToRight);
    QWidget *accounts = PCBottom->widget(0);
    // The journal with its footer.
    QWidget *panel = GrdSpisok;
    // Climbs from the grid to the widget that sits directly in the splitter or on the accounts
    // page, so that the whole panel moves and the footer is not left behind.
    while (panel->parentWidget() && panel->parentWidget() != m_splitter && panel->parentWidget() != accounts)
        panel = panel->parentWidget();
    if (Settings().form_vid == 1) {
        // The journal fills the page "Счета" above its pictures.
        if (panel->parentWidget() != accounts) {
            // The layout hands back the splitter's item, no longer its own.
            delete layout()->replaceWidget(m_splitter, PCBottom);
            // Goes in at the top with a stretch of 1. The panel's parent now is the accounts page,
            // so the next refresh finds the move already done.
            static_cast<QVBoxLayout *>(accounts->layout())->insertWidget(0, panel, 1);
            // The splitter has given up both its widgets but is kept, hidden, because the other
            // arrangement puts it back.
            m_splitter->hide();
            // Moved widgets come out hidden.
            PCBottom->show();
            panel->show();
        }
        PCBottom->setTabVisible(0, true);
        PCBottom->setCurrentIndex(0);
        return;
    }
    if (panel->parentWidget() != m_splitter) {
        delete layout()->replaceWidget(PCBottom, m_splitter);
        // The journal must be first and the tabs second, since setSizes() below hands out the
        // widths in that order.
        m_splitter->insertWidget(0, panel);
        m_splitter->insertWidget(1, PCBottom);
        m_splitter->show();
        PCBottom->show();
        panel->show();
    }
    // The journal is not on the first page in this arrangement, so its tab is hidden and the
    // second page chosen.
    PCBottom->setTabVisible(0, false);
    PCBottom->setCurrentIndex(1);
    // The halves are set only when the tabs take more than seven tenths of the window, so other
    // widths stay as they were. At 1001 pixels the limit is 700, and the split is 501 for the
    // journal and 500 for the tabs.
    if (PCBottom->width() > width() * 7 / 10)
        m_splitter->setSizes({width() - width() / 2, width() / 2});
}

void TFrmMainBauart::chooseColumns(GridView *grid, bool withGrouping)
{
    TFrmNstrGrid nstr(this);
    nstr.PCMain->setTabVisible(0, withGrouping);
    const QList<int> grouping = grid->grouping();
    for (int c = 0; c < grid->columnCount(); ++c) {
        // A column that is not offered gets no entry, so its visibility is left untouched when the
        // choice is applied.
        if (!columnOffered(grid, c))
            continue;
        auto *item = new QListWidgetItem(grid->columnCaption(c), nstr.CLB);
        // Skipped columns make list rows and column numbers differ: if column 1 is not offered,
        // row 1 of the list is column 2. The number is therefore kept with the item.
        item->setData(Qt::UserRole, c);
        item->setCheckState(grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
        auto *group = new QListWidgetItem(grid->columnCaption(c), nstr.CLBGroup);
        group->setCheckState(grouping.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    // Until here the ticks live in the dialog alone, so cancelling needs nothing undone.
    if (nstr.exec() != QDialog::Accepted)
        return;
    for (int i = 0; i < nstr.CLB->count(); ++i) {
        const QListWidgetItem *item = nstr.CLB->item(i);
        grid->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    }
}

void TFrmMainBauart::ANstrVidExecute()
{
    chooseColumns(GrdSpisok, true);
}

void TFrmMainBauart::ACntNstrExecute()
{
    chooseColumns(GrdCnt, false);
}

void TFrmMainBauart::AButtonInsExecute()
{
    // Pairs a grid's object name with the action that adds to it. An action that findChild does
    // not find is null, and the key then does nothing in that grid.
    const std::pair<const char *, QAction *> byGrid[] = {
        {"cxGrid6", AIzdAdd},
        {"GrdSpisok", AAccAdd},
        {"TVAks", findChild<QAction *>(QStringLiteral("AAksAddKompl"))},
        {"TVJob", findChild<QAction *>(QStringLiteral("AJobAdd"))},
        {"TVPlat", findChild<QAction *>(QStringLiteral("APlatAdd"))},
        {"TVMoves", findChild<QAction *>(QStringLiteral("AReklZagAdd"))},
    };
    // The window's focus, also while another window is active.
    QWidget *focus = focusWidget();
    for (const auto &[name, action] : byGrid) {
        QWidget *grid = findChild<QWidget *>(QLatin1String(name));
        // The focus may be on the grid itself or on something inside it, such as a cell editor;
        // both count as being in the grid.
        if (!grid || !focus || (focus != grid && !grid->isAncestorOf(focus)))
            continue;
        if (action && action->isVisible() && action->isEnabled() && grid->isVisible())
            action->trigger();
        // The first grid that holds the focus ends the search, even when its action could not be
        // triggered, so the key never adds to a different grid.
        return;
    }
}
