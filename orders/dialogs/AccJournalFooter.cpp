#include "orders/dialogs/AccJournalFooter.h"

#include "core/Messages.h"
#include "core/forms/FrmRefEdit.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccJournalTotalsReader.h"
#include "orders/FrmMainBauart.h"

#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "platform/report/ReportExpression.h"
#include "platform/wmf/WmfPlayer.h"

#include <QColor>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives the named columns of a grid a display text.
void setDisplay(GridView *grid, std::initializer_list<const char *> names,
                const std::function<QString(const QVariant &)> &display)
{
    for (const char *name : names) {
        const int column = grid->columnByName(QLatin1String(name));
        if (column >= 0)
            grid->gridModel()->setColumnDisplay(column, display);
    }
}

// A number as the product cards write it: up to three decimals.
QString cardNumber(const QVariant &value)
{
    return value.isNull() ? QString() : report::formatFloat(value.toDouble(), QStringLiteral("###,##0.###"), QLocale());
}

void showTotals(GridFooter *footer, const TAccJournalTotals &t)
{
    footer->setText(QStringLiteral("ColDocNum"), QString::number(t.count));
    footer->setText(QStringLiteral("ColDocDate"), QString::number(t.count));
    footer->setText(QStringLiteral("ColIsFact"), AccCountText(t.is_fact));
    footer->setText(QStringLiteral("ColKolIzd"), AccQuantityText(t.kol_izd));
    footer->setText(QStringLiteral("ColSquare"), AccQuantityText(t.square));
    footer->setText(QStringLiteral("ColPerim"), AccQuantityText(t.perim));
    footer->setText(QStringLiteral("ColSyma"), AccMoneyText(t.syma));
    footer->setText(QStringLiteral("ColSymaDolg"), AccMoneyText(t.syma_dolg));
}

// A green check mark, for flags that are set.
QPixmap checkMark()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 140, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return pixmap;
}

// A line's picture shrunk into a table cell; nothing without one.
QVariant schemeThumbnail(const QVariant &scheme)
{
    WmfPlayer player;
    if (!player.load(scheme.toByteArray()) || player.bounds().isEmpty())
        return QVariant();
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF target(QPointF(0, 0), QSizeF(player.bounds().size()).scaled(QSizeF(22, 22), Qt::KeepAspectRatio));
    target.moveCenter(QPointF(12, 12));
    player.play(painter, target);
    return pixmap;
}

// A small blue cloud, for orders that came from the cloud.
QIcon cloudMark()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cloud;
    cloud.addEllipse(QRectF(1, 7, 6, 6));
    cloud.addEllipse(QRectF(4, 3, 8, 8));
    cloud.addEllipse(QRectF(9, 6, 6, 7));
    cloud.addRect(QRectF(4, 9, 8, 4));
    painter.setPen(QPen(QColor(40, 90, 170), 1));
    painter.setBrush(QColor(120, 175, 235));
    painter.drawPath(cloud.simplified());
    return QIcon(pixmap);
}

} // namespace

void WireAccJournalFooter(TFrmMainBauart &w)
{
    GridView *grid = w.GrdSpisok;
    // "Готов" and "Оплачен": a check mark for a set flag, nothing for 0.
    const QPixmap check = checkMark();
    for (const char *name : {"ColIsFact", "ColIsPlat"}) {
        const int column = grid->columnByName(QLatin1String(name));
        if (column >= 0)
            grid->gridModel()->setColumnImage(
                column, [check](const QVariant &v) { return v.toInt() == 1 ? QVariant(check) : QVariant(); });
    }
    // "Статус (цв)": a swatch of the status's colour, nothing without one.
    const int statusColour = grid->columnByName(QStringLiteral("ColStatusColor"));
    if (statusColour >= 0)
        grid->gridModel()->setColumnImage(statusColour, [](const QVariant &v) {
            return v.isNull() ? QVariant() : QVariant(WinColorToQColor(v.toInt()));
        });
    // "Облако": the cloud state, as a picture with its meaning beside it. An
    // order is given state 1 when it is taken in from the cloud.
    const int cloudState = grid->columnByName(QStringLiteral("ColCloudStatus"));
    if (cloudState >= 0) {
        grid->gridModel()->setColumnImage(
            cloudState, [cloud = cloudMark()](const QVariant &v) { return v.toInt() == 1 ? QVariant(cloud) : QVariant(); });
        grid->gridModel()->setColumnToolTip(cloudState, [](const QVariant &v) {
            return v.toInt() == 1 ? msg(MsgId::MailLoadedFromCloud) : QString();
        });
    }
    setDisplay(grid, {"ColSyma", "ColSymaDolg"}, [](const QVariant &v) { return AccMoneyText(v.toDouble()); });
    // Area and perimeter as their footer sums them; the mass as the product
    // cards show it.
    setDisplay(grid, {"ColSquare", "ColPerim"},
               [](const QVariant &v) { return v.isNull() ? QString() : AccQuantityText(v.toDouble()); });
    setDisplay(grid, {"ColMassa"}, cardNumber);
    // The lines' table: the picture, and a check mark on a specification
    // changed by hand.
    if (const int scheme = w.GrdCnt->columnByName(QStringLiteral("ColScheme")); scheme >= 0)
        w.GrdCnt->gridModel()->setColumnImage(scheme, schemeThumbnail);
    if (const int spec = w.GrdCnt->columnByName(QStringLiteral("ColSpec")); spec >= 0)
        w.GrdCnt->gridModel()->setColumnImage(spec, [check](const QVariant &v) {
            return v.toString() == QLatin1String("T") ? QVariant(check) : QVariant();
        });
    // The lines' area, perimeter and money as the cards show them.
    setDisplay(w.GrdCnt, {"ColFSqrt", "ColPerimetr"}, cardNumber);
    setDisplay(w.GrdCnt, {"ColSymaExp", "ColZenaSeb", "ColZenaExp", "ColSymaSeb"}, [](const QVariant &v) {
        return AccMoneyText(v.toDouble(), QStringLiteral(",0.00"));
    });
    // A price set by hand shows red.
    const int zenaExp = w.GrdCnt->columnByName(QStringLiteral("ColZenaExp"));
    if (zenaExp >= 0) {
        w.GrdCnt->gridModel()->setColumnForeground(zenaExp, [&w](int record) -> QVariant {
            const bool manual =
                w.Journal->QSpDocAccCnt.value(record, QStringLiteral("IS_MANUAL")).toString() == QLatin1String("T");
            return QColor(manual ? Qt::red : Qt::black);
        });
    }

    Dataset &zag = w.Journal->QSpDocAccZag;
    grid->gridModel()->setGroupSummary([&zag](const QList<int> &records) {
        return AccGroupSummaryText(SumAccJournalRows(zag, records));
    });

    // The footer under the journal, in the journal's place in the splitter.
    auto *splitter = qobject_cast<QSplitter *>(grid->parentWidget());
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("PnlJournal"));
    auto *footer = new GridFooter(grid, box);
    footer->setObjectName(QStringLiteral("GrdSpisokFooter"));
    if (splitter)
        splitter->replaceWidget(splitter->indexOf(grid), box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    layout->addWidget(footer);

    // The sums follow the journal: after a reading, a changed row or a change
    // of the filter row, once; over the orders the grid shows, by the grid's
    // own filter. They are summed beside the window; until they come, the
    // footer shows no sums, only its note that they are being summed.
    auto *reader = new TAccJournalTotalsReader(w.Data(), footer);
    QObject::connect(reader, &TAccJournalTotalsReader::Summed, footer, [footer](const TAccJournalTotals &t) {
        footer->setPending(false);
        footer->setNote(QString());
        showTotals(footer, t);
    });
    QObject::connect(reader, &TAccJournalTotalsReader::Failed, footer, [footer](const QString &text) {
        footer->clear();
        footer->setNote(text);
    });
    auto *timer = new QTimer(footer);
    timer->setObjectName(QStringLiteral("TmrJournalTotals"));
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, footer, [footer, reader, grid, &zag] {
        if (!zag.isActive()) {
            // No journal (closed, or the database is changing): no sums, and
            // no attachment of the reader left.
            reader->Release();
            footer->clear();
            return;
        }
        reader->Request(AccJournalQueryOf(zag), grid->gridModel()->rowFilter());
        if (!reader->Pending()) {
            footer->clear();
            return;
        }
        footer->setPending(true);
        footer->setNote(msg(MsgId::JournalTotalsPending));
    });
    QObject::connect(&zag, &Dataset::reset, timer, qOverload<>(&QTimer::start));
    QObject::connect(&zag, &Dataset::rowChanged, timer, qOverload<>(&QTimer::start));
    QObject::connect(&zag, &Dataset::rowRemoved, timer, qOverload<>(&QTimer::start));
    QObject::connect(grid->gridModel(), &GroupingProxyModel::filterChanged, timer, qOverload<>(&QTimer::start));
    // A journal read before the footer was made is summed as well.
    if (zag.isActive())
        timer->start();
}
