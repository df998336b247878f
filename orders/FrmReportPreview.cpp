/*
 * Shows a prepared report as a column of sheets and lets the user page through it, zoom, search,
 * change texts, print and export. The window owns the report in m_report, and ReportPagesView
 * paints from a reference to it, so a text changed by EditTextAt appears on screen, on paper and
 * in exported files alike. The current page is kept in m_current, which follows the scroll bar
 * unless m_scrolling says the code itself is scrolling. Zoom changes pass through SetZoom, which
 * lays the sheets out again and returns to the current page, while m_fit remembers whether the
 * zoom must be recalculated when the viewport changes size.
 */
#include "orders/FrmReportPreview.h"

#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "platform/file/PrivateFile.h"
#include "platform/report/ReportRender.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QThreadPool>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Where a report's file is proposed: the user's documents folder (home when
// there is none), never the folder the program happens to run in.
QString reportFileName(const QString &title)
{
    // A slash in the title would be taken for a folder separator, so "Order 5/7" becomes "Order
    // 5_7".
    return QString(title).replace(QLatin1Char('/'), QLatin1Char('_'));
}

constexpr int PageGap = 12;           // pixels between pages and around them
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 8;
// The fixed steps for the zoom list and for the zoom buttons, in ascending order. The buttons
// search them from either end for the nearest step, so the order matters.
const double ZoomSteps[] = {0.25, 0.5, 0.75, 1, 1.5, 2, 4};

// A text object's box on its sheet, in millimetres from the sheet's corner.
QRectF objectRectMm(const report::PreparedPage &page, const report::PreparedBand &band,
                    const report::PreparedObject &o)
{
    // An object's rect is relative to its band, and the band's top is relative to the area inside
    // the margins. With a left margin of 10 mm, an object at x = 20 * UnitsPerMm starts 30 mm from
    // the sheet's left edge.
    const QRectF units = o.rect.translated(0, band.top);
    return QRectF(page.margins.left() + units.x() / report::UnitsPerMm,
                  page.margins.top() + units.y() / report::UnitsPerMm, units.width() / report::UnitsPerMm,
                  units.height() / report::UnitsPerMm);
}

// The text objects of a page in band order: (band, object) pairs.
QList<std::pair<int, int>> textObjects(const report::PreparedPage &page)
{
    // A position in this list serves Find as its place on the page (m_findObject), and EditTextAt
    // walks the list backwards to meet the topmost object first. Changing the order affects both.
    QList<std::pair<int, int>> list;
    for (int b = 0; b < page.bands.size(); ++b)
        for (int o = 0; o < page.bands.at(b).objects.size(); ++o)
            if (page.bands.at(b).objects.at(o).kind == report::ReportObject::Text)
                list.append({b, o});
    return list;
}

} // namespace

// The sheets one below the other, centred, at the zoom; a found text is
// marked.
class ReportPagesView : public QWidget
{
public:
    // Keeps a reference, not a copy: the report has to stay in place for as long as the view
    // paints.
    ReportPagesView(const report::PreparedReport &report, QWidget *parent) : QWidget(parent), m_report(report)
    {
        setBackgroundRole(QPalette::Dark);
        setAutoFillBackground(true);
    }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom)
    {
        // The zoom asked for may be clamped, so callers that need the real value read zoom()
        // afterwards.
        m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
        relayout();
    }
    // Zoom 1 is natural size at the screen's logical DPI: at 96 DPI a millimetre takes about 3.78
    // pixels, and a sheet 210 mm wide takes 794.
    double pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

    // The sheet of the page in widget pixels.
    QRect pageRect(int page) const
    {
        // Sheets are stacked with a gap before each. With sheets 1123 pixels high, page 0 starts
        // at 12 and page 1 at 12 + 1123 + 12 = 1147.
        int y = PageGap;
        for (int i = 0; i < page; ++i)
            y += sheetSize(i).height() + PageGap;
        const QSize size = sheetSize(page);
        // Centred when the widget is wider than the sheet, but never closer to the left edge than
        // the gap.
        return QRect(QPoint(std::max(PageGap, (width() - size.width()) / 2), y), size);
    }
    // The page at a height of the widget (the last one below all).
    int pageAt(int y) const
    {
        // The gap under a sheet belongs to the sheet above it. With page 0 from 12 to 1134, a
        // height of 1145 still gives page 0 and 1147 gives page 1.
        for (int i = 0; i < m_report.pages.size(); ++i)
            if (y < pageRect(i).bottom() + PageGap)
                return i;
        return std::max(0, int(m_report.pages.size()) - 1);
    }
    void relayout()
    {
        int w = 0;
        // One gap above the first sheet and one below each: three sheets of 1123 pixels need 12 +
        // 3 * 1135 = 3417. TFrmReportPreview::pagesHeight repeats this sum for a zoom not yet set,
        // so the two must stay alike.
        int h = PageGap;
        for (int i = 0; i < m_report.pages.size(); ++i) {
            w = std::max(w, sheetSize(i).width());
            h += sheetSize(i).height() + PageGap;
        }
        setMinimumSize(w + 2 * PageGap, h);
        // Stretched to the width of the viewport when the sheets are narrower, since pageRect
        // centres them within the widget's own width.
        resize(std::max(w + 2 * PageGap, parentWidget() ? parentWidget()->width() : 0), h);
        update();
    }
    void setMark(int page, const QRectF &mm)
    {
        // Page -1 matches no sheet and so removes the mark. The rectangle is kept in millimetres,
        // which lets it stay on its text at another zoom.
        m_markPage = page;
        m_mark = mm;
        update();
    }

    std::function<void(int page, QPointF mm)> onClick;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (int i = 0; i < m_report.pages.size(); ++i) {
            const QRect sheet = pageRect(i);
            // Sheets outside the area to repaint are skipped, which keeps scrolling through a long
            // report cheap.
            if (!sheet.intersects(event->rect()))
                continue;
            painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
            painter.fillRect(sheet, Qt::white);
            // Pictures are decoded in the background by preparePictures, which repaints the view
            // once it has finished.
            report::paintPage(painter, m_report.pages.at(i), sheet, report::PictureDecoding::StoredOnly);
            if (i == m_markPage) {
                // Painted after the page, with a translucent fill, so the found text remains
                // readable under the mark.
                const double k = pixelsPerMm();
                const QRectF mark(sheet.left() + m_mark.x() * k, sheet.top() + m_mark.y() * k, m_mark.width() * k,
                                  m_mark.height() * k);
                painter.setPen(QPen(QColor(220, 0, 0), 2));
                painter.setBrush(QColor(255, 220, 0, 70));
                painter.drawRect(mark);
            }
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int page = pageAt(event->position().toPoint().y());
        const QRect sheet = pageRect(page);
        // Clicks on the gaps and the background are dropped. The point is passed in millimetres
        // from the sheet's corner, the same measure objectRectMm uses, so it can be compared with
        // objects at whatever zoom is set.
        if (onClick && sheet.contains(event->position().toPoint()))
            onClick(page, (event->position() - QPointF(sheet.topLeft())) / pixelsPerMm());
    }

private:
    QSize sheetSize(int page) const
    {
        const QSizeF mm = m_report.pages.at(page).size;
        return QSize(qRound(mm.width() * pixelsPerMm()), qRound(mm.height() * pixelsPerMm()));
    }

    const report::PreparedReport &m_report;
    double m_zoom = 1;
    int m_markPage = -1;
    QRectF m_mark;
};

bool PrintPreparedReport(const report::PreparedReport &report, QPrinter &printer)
{
    // Printed to a PDF file, the report is written as an exported one is:
    // whole or not at all, its owner's alone. The printer's own PDF writer
    // does not see a full disk and leaves a cut file under the name.
    if (!printer.outputFileName().isEmpty() && printer.outputFormat() == QPrinter::PdfFormat) {
        try {
            report::exportPdf(report, printer.outputFileName(), printer.docName());
        } catch (const report::Error &) {
            return false;
        }
        return true;
    }
    // Printed to a file, the report is its owner's alone, as an exported one is.
    if (!printer.outputFileName().isEmpty() && !privatefile::Prepare(printer.outputFileName()).isEmpty())
        return false;
    // The painter gets the whole sheet, as the page's own margins are already part of its layout.
    printer.setFullPage(true);
    QPainter painter;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        const report::PreparedPage &page = report.pages.at(i);
        // Set before begin or newPage, because a layout applies to the sheet that is started next.
        // Pages of different sizes can therefore follow one another in one job. The size already
        // holds the sheet's width and height, so the orientation stays Portrait.
        printer.setPageLayout(QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
        if (i == 0 ? !painter.begin(&printer) : !printer.newPage())
            return false;
        report::paintPage(painter, page, printer.paperRect(QPrinter::DevicePixel));
    }
    // A report without pages never starts the painter and counts as printed. Otherwise end() has
    // the last word on success.
    return !painter.isActive() || painter.end();
}

TFrmReportPreview::TFrmReportPreview(const TFrmData &data, report::PreparedReport report, const QString &title,
                                     QWidget *parent)
    : TMyForm(parent), m_report(std::move(report)), m_title(title)
{
    setWindowTitle(title);
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar"));
    const auto action = [this, tools](const char *name, const QString &text, const QKeySequence &key = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        tools->addAction(a);
        // Also added to the window itself, so that the shortcut does not depend on the toolbar
        // being visible.
        addAction(a);
        return a;
    };
    APrint = action("APrint", QStringLiteral("Печать"), QKeySequence::Print);
    AExport = action("AExport", QStringLiteral("Экспорт"), QKeySequence::Save);
    tools->addSeparator();
    AZoomOut = action("AZoomOut", QStringLiteral("−"), QKeySequence::ZoomOut);
    CmbZoom = new QComboBox(this);
    CmbZoom->setObjectName(QStringLiteral("CmbZoom"));
    // The values -1 and -2 mark the two fitting modes. The other entries carry their zoom factor,
    // which is positive, so they cannot be confused with these.
    CmbZoom->addItem(QStringLiteral("Целая страница"), -1);
    CmbZoom->addItem(QStringLiteral("По ширине"), -2);
    for (double z : ZoomSteps)
        CmbZoom->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    tools->addWidget(CmbZoom);
    AZoomIn = action("AZoomIn", QStringLiteral("+"), QKeySequence::ZoomIn);
    tools->addSeparator();
    AFirst = action("AFirst", QStringLiteral("|<"), Qt::CTRL | Qt::Key_Home);
    APrior = action("APrior", QStringLiteral("<"), Qt::Key_PageUp);
    EPage = new QSpinBox(this);
    EPage->setObjectName(QStringLiteral("EPage"));
    EPage->setRange(1, std::max<int>(1, int(m_report.pages.size())));
    tools->addWidget(EPage);
    LPages = new QLabel(this);
    LPages->setObjectName(QStringLiteral("LPages"));
    tools->addWidget(LPages);
    ANext = action("ANext", QStringLiteral(">"), Qt::Key_PageDown);
    ALast = action("ALast", QStringLiteral(">|"), Qt::CTRL | Qt::Key_End);
    tools->addSeparator();
    EFind = new QLineEdit(this);
    EFind->setObjectName(QStringLiteral("EFind"));
    EFind->setPlaceholderText(QStringLiteral("Найти"));
    EFind->setMaximumWidth(180);
    tools->addWidget(EFind);
    AFind = action("AFind", QStringLiteral("Найти"), QKeySequence::FindNext);
    tools->addSeparator();
    AEdit = action("AEdit", QStringLiteral("Редактировать"));
    AEdit->setCheckable(true);
    // Without the right the button is hidden and stays unchecked, and the click handler below then
    // ignores clicks on the sheets.
    AEdit->setVisible(data.Rights[Right::ReportsEditBeforePrint]);
    AClose = action("AClose", QStringLiteral("Закрыть"));

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setBackgroundRole(QPalette::Dark);
    // The view refers to m_report, which the constructor has already moved into place.
    m_view = new ReportPagesView(m_report, Scroll);
    Scroll->setWidget(m_view);
    Scroll->setAlignment(Qt::AlignHCenter);
    preparePictures();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(Scroll, 1);

    connect(APrint, &QAction::triggered, this, &TFrmReportPreview::APrintExecute);
    connect(AExport, &QAction::triggered, this, &TFrmReportPreview::AExportExecute);
    connect(AZoomIn, &QAction::triggered, this, [this] {
        const double z = Zoom();
        // From a zoom between two steps this goes to the next larger one: 0.6 gives 0.75. The
        // small tolerance keeps a zoom equal to a step from finding itself. Above the last step it
        // multiplies, so 4 becomes 6, and then 8, where the view clamps it.
        const auto next = std::find_if(std::begin(ZoomSteps), std::end(ZoomSteps), [z](double s) { return s > z + 1e-6; });
        SetZoom(next == std::end(ZoomSteps) ? z * 1.5 : *next);
    });
    connect(AZoomOut, &QAction::triggered, this, [this] {
        const double z = Zoom();
        // The mirror of zooming in: searched from the largest step down, 0.6 gives 0.5. Below 0.25
        // it divides by 1.5 until the view's lower limit is reached.
        const auto prior = std::find_if(std::rbegin(ZoomSteps), std::rend(ZoomSteps), [z](double s) { return s < z - 1e-6; });
        SetZoom(prior == std::rend(ZoomSteps) ? z / 1.5 : *prior);
    });
    // A zoom that fits the page follows the room the window gives it.
    // The viewport, not the scroll area: it has its new size only once the
    // area has laid it out.
    Scroll->viewport()->installEventFilter(this);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // SetZoom and the fitting methods do not lead back here.
    connect(CmbZoom, &QComboBox::activated, this, [this](int index) {
        const double z = CmbZoom->itemData(index).toDouble();
        if (z == -1)
            ZoomWholePage();
        else if (z == -2)
            ZoomPageWidth();
        else
            SetZoom(z);
    });
    connect(AFirst, &QAction::triggered, this, [this] { GoToPage(0); });
    // No check for the first or last page is needed here, as GoToPage clamps the number.
    connect(APrior, &QAction::triggered, this, [this] { GoToPage(CurrentPage() - 1); });
    connect(ANext, &QAction::triggered, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(ALast, &QAction::triggered, this, [this] { GoToPage(int(m_report.pages.size()) - 1); });
    connect(EPage, &QSpinBox::editingFinished, this, [this] { GoToPage(EPage->value() - 1); });
    connect(AFind, &QAction::triggered, this, [this] { Find(EFind->text()); });
    connect(EFind, &QLineEdit::returnPressed, this, [this] { Find(EFind->text()); });
    connect(AClose, &QAction::triggered, this, &QDialog::reject);
    // Scrolling by hand makes the page at the top current.
    connect(Scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // GoToPage and Find set m_current themselves. Near the end of the report the bar cannot
        // bring a page to the top, and working the page out from the bar would then give an
        // earlier one.
        if (m_scrolling)
            return;
        // The gap is added because GoToPage scrolls to one gap above the sheet; this turns the
        // same position back into the same page.
        m_current = m_view->pageAt(value + PageGap);
        updatePageControls();
    });
    m_view->onClick = [this](int page, QPointF mm) {
        if (AEdit->isChecked())
            EditTextAt(page, mm);
    };

    resize(900, 760);
    m_view->relayout();
    updatePageControls();
}

TFrmReportPreview::~TFrmReportPreview() = default;

void TFrmReportPreview::preparePictures()
{
    // The pictures are decoded off the GUI thread, once; the pages show
    // them when they are. A window closed meanwhile leaves the work to end
    // on its own.
    m_preparingPictures = true;
    const QPointer<TFrmReportPreview> window(this);
    // The task works on its own copy of the report, so the window may be closed or its texts
    // edited meanwhile.
    QThreadPool::globalInstance()->start([prepared = m_report, window] {
        report::preparePictures(prepared);
        // Queued to the application object, which outlives the window, so the check of the window
        // and the repaint both happen on the GUI thread, where the window is destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window] {
                if (!window)
                    return;
                window->m_preparingPictures = false;
                window->m_view->update();
            },
            Qt::QueuedConnection);
    });
}

int TFrmReportPreview::CurrentPage() const
{
    return m_current;
}

void TFrmReportPreview::GoToPage(int page)
{
    if (m_report.pages.isEmpty())
        return;
    m_current = std::clamp(page, 0, int(m_report.pages.size()) - 1);
    m_scrolling = true;
    // Stops one gap above the sheet, so its upper edge is visible.
    Scroll->verticalScrollBar()->setValue(m_view->pageRect(m_current).top() - PageGap);
    m_scrolling = false;
    updatePageControls();
}

double TFrmReportPreview::Zoom() const
{
    return m_view->zoom();
}

void TFrmReportPreview::SetZoom(double zoom)
{
    // Any zoom set directly ends the fitting mode. ZoomPageWidth and ZoomWholePage call this
    // method too, and therefore set m_fit again only after it returns.
    m_fit = Fit::None;
    // Read before the view is resized: the new size can move the scroll bar, and its handler would
    // then change m_current.
    const int page = CurrentPage();
    m_view->setZoom(zoom);
    // The clamped zoom is looked up, not the one asked for. A zoom that is not among the steps
    // gives index -1 and leaves the list without a selection.
    const int index = CmbZoom->findData(m_view->zoom());
    CmbZoom->setCurrentIndex(index);
    GoToPage(page);
}

// The height of all pages with their gaps at a zoom.
int TFrmReportPreview::pagesHeight(double zoom) const
{
    // The same scale and the same rounding per sheet as in ReportPagesView, so the sum equals the
    // height the view will have at that zoom.
    const double perMm = zoom * logicalDpiX() / 25.4;
    int height = PageGap;
    for (const report::PreparedPage &page : m_report.pages)
        height += qRound(page.size.height() * perMm) + PageGap;
    return height;
}

// The room for the sheets inside the gaps, with the scroll bars as a zoom
// leaves them, not as the last zoom left them: the upright one where the
// pages stand taller than the view, none across (the fits make the sheet
// no wider than the view).
QSize TFrmReportPreview::fitRoom(const std::function<double(QSize)> &zoomFor) const
{
    // Measured on the scroll area, whose contents do not shrink when a bar appears, unlike the
    // viewport. The answer is then the same whichever bars are showing, and refitting on a resize
    // settles instead of swinging between two zooms.
    const QSize whole = Scroll->contentsRect().size() - QSize(2 * PageGap, 2 * PageGap);
    if (pagesHeight(zoomFor(whole)) <= Scroll->contentsRect().height())
        return whole;
    // Example at 96 DPI, fitting the width of a 210 x 297 mm sheet into 900 x 700: the room is 876
    // wide and the zoom 1.10, which makes the sheet 1239 high. That needs the upright bar, so with
    // a bar of 16 pixels the room becomes 860 and the zoom 1.08.
    const int bar = Scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Scroll->verticalScrollBar());
    return whole - QSize(bar, 0);
}

void TFrmReportPreview::ZoomPageWidth()
{
    if (m_report.pages.isEmpty())
        return;
    const double mmWide = m_report.pages.at(CurrentPage()).size.width();
    // Room in pixels divided by the sheet's width in pixels at zoom 1. Passed to fitRoom as a
    // function because the room itself depends on the zoom it would lead to.
    const auto zoomFor = [&](QSize room) { return room.width() / (mmWide * logicalDpiX() / 25.4); };
    SetZoom(zoomFor(fitRoom(zoomFor)));
    // SetZoom has just selected a step or nothing and cleared m_fit, so the list entry and the
    // mode are put back after it.
    CmbZoom->setCurrentIndex(CmbZoom->findData(-2));
    m_fit = Fit::PageWidth;
}

void TFrmReportPreview::ZoomWholePage()
{
    if (m_report.pages.isEmpty())
        return;
    const QSizeF mm = m_report.pages.at(CurrentPage()).size;
    const double perMm = logicalDpiX() / 25.4;
    const auto zoomFor = [&](QSize room) {
        // The tighter side decides. A room of 876 x 676 for a 210 x 297 mm sheet at 96 DPI allows
        // 1.10 across and 0.60 down, so the zoom is 0.60.
        return std::min(room.width() / (mm.width() * perMm), room.height() / (mm.height() * perMm));
    };
    SetZoom(zoomFor(fitRoom(zoomFor)));
    CmbZoom->setCurrentIndex(CmbZoom->findData(-1));
    m_fit = Fit::WholePage;
}

bool TFrmReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // A fitting mode calculates its zoom again for the new size; a fixed zoom only needs the
    // layout below. The event is passed on to the base method in either case.
    if (watched == Scroll->viewport() && event->type() == QEvent::Resize) {
        if (m_fit == Fit::WholePage)
            ZoomWholePage();
        else if (m_fit == Fit::PageWidth)
            ZoomPageWidth();
        // The sheets stay centred in the width the view has now.
        m_view->relayout();
    }
    return TMyForm::eventFilter(watched, event);
}

bool TFrmReportPreview::Find(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Continues behind the last hit: after object 4 on page 2 it starts with object 5 there, then
    // takes each later page from its first text object. EditTextAt changes texts but not their
    // number, so the remembered position remains valid.
    for (int p = m_findPage; p < m_report.pages.size(); ++p) {
        const report::PreparedPage &page = m_report.pages.at(p);
        const QList<std::pair<int, int>> objects = textObjects(page);
        for (int i = p == m_findPage ? m_findObject + 1 : 0; i < objects.size(); ++i) {
            const report::PreparedBand &band = page.bands.at(objects.at(i).first);
            const report::PreparedObject &o = band.objects.at(objects.at(i).second);
            if (!o.text.contains(text, Qt::CaseInsensitive))
                continue;
            m_findPage = p;
            m_findObject = i;
            const QRectF mm = objectRectMm(page, band, o);
            m_view->setMark(p, mm);
            // The page of the hit becomes current even if an earlier page is still at the top of
            // the view, so the scroll bar handler is held off while ensureVisible moves it.
            m_current = p;
            const QRect sheet = m_view->pageRect(p);
            m_scrolling = true;
            // Brings the centre of the hit into view, with a third of the viewport's height as
            // margin, so that the lines around it can be read as well.
            Scroll->ensureVisible(sheet.left() + qRound(mm.center().x() * m_view->pixelsPerMm()),
                                  sheet.top() + qRound(mm.center().y() * m_view->pixelsPerMm()), 50,
                                  Scroll->viewport()->height() / 3);
            m_scrolling = false;
            updatePageControls();
            return true;
        }
    }
    // At the end of the report the position goes back to the start and the mark is removed. The
    // search does not wrap by itself; the next call begins again at the first page.
    m_findPage = 0;
    m_findObject = -1;
    m_view->setMark(-1, {});
    ShowMessage(msg(MsgId::ReportTextNotFound));
    return false;
}

void TFrmReportPreview::APrintExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    // "Print to file" proposes the documents folder; a real printer stays the
    // one chosen by default.
    printer.setOutputFileName(QDir(GetDocumentsFolder()).filePath(reportFileName(m_title) + QStringLiteral(".pdf")));
    // Set after the file name, because a name ending in .pdf switches the printer to PDF output.
    printer.setOutputFormat(QPrinter::NativeFormat);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, int(m_report.pages.size())));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The page range is cut from a copy, so the report on screen keeps its pages.
    report::PreparedReport chosen = m_report;
    // The dialog counts pages from 1: a range of 2 to 4 takes three pages starting at index 1.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        chosen.pages = m_report.pages.mid(printer.fromPage() - 1, printer.toPage() - printer.fromPage() + 1);
    if (!PrintPreparedReport(chosen, printer))
        ShowError(msg(MsgId::ReportPrintFailed));
}

void TFrmReportPreview::AExportExecute()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PDF (*.pdf)"), QStringLiteral("PNG (*.png)"),
                           QStringLiteral("JPEG (*.jpg)"), QStringLiteral("TIFF (*.tif)"),
                           QStringLiteral("BMP (*.bmp)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(GetDocumentsFolder());
    dialog.selectFile(reportFileName(m_title));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        // Takes the extension out of the filter's text: "PNG (*.png)" gives "png)" and, less the
        // bracket, "png". A name typed without an extension then receives the one of the chosen
        // format.
        dialog.setDefaultSuffix(filter.section(QStringLiteral("*."), 1).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        // ExportTo lets its errors through, and they are shown here.
        ExportTo(dialog.selectedFiles().constFirst());
    } catch (const report::Error &e) {
        ShowError(e.message());
    }
}

void TFrmReportPreview::ExportTo(const QString &fileName)
{
    // The format follows the extension of the file name alone, in upper or lower case; anything
    // but pdf goes to the image export.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        report::exportPdf(m_report, fileName, m_title);
    else
        report::exportImages(m_report, fileName);
}

void TFrmReportPreview::EditTextAt(int page, const QPointF &pageMm)
{
    if (page < 0 || page >= m_report.pages.size())
        return;
    report::PreparedPage &p = m_report.pages[page];
    // The last object drawn under the point is the one on top.
    const QList<std::pair<int, int>> objects = textObjects(p);
    // Only the topmost text under the point is offered. The loop ends after its dialog even when
    // that is cancelled, so a text lying beneath it is not opened next.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        report::PreparedBand &band = p.bands[it->first];
        report::PreparedObject &o = band.objects[it->second];
        if (!objectRectMm(p, band, o).contains(pageMm))
            continue;
        TFrmGetStr dialog(this);
        dialog.setWindowTitle(AEdit->text());
        dialog.EStr->setText(o.text);
        if (dialog.exec() == QDialog::Accepted) {
            // Changes the prepared page only, not the template or the data it came from. Later
            // printing, export and searching use the new text.
            o.text = dialog.EStr->text();
            m_view->update();
        }
        return;
    }
}

void TFrmReportPreview::updatePageControls()
{
    const int count = int(m_report.pages.size());
    const int current = CurrentPage();
    LPages->setText(QStringLiteral(" из %1 ").arg(count));
    // A number being typed is not overwritten while the field has the focus. Setting the value
    // does not emit editingFinished, so this does not lead back into GoToPage.
    if (!EPage->hasFocus())
        EPage->setValue(current + 1);
    AFirst->setEnabled(current > 0);
    APrior->setEnabled(current > 0);
    // With no pages the count is 0 and the current page 0, so all four buttons are disabled.
    ANext->setEnabled(current + 1 < count);
    ALast->setEnabled(current + 1 < count);
}
