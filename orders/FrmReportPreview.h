#pragma once

#include "core/forms/MyForm.h"
#include "platform/report/ReportEngine.h"

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class ReportPagesView;
class TFrmData;

// Paints the pages on the printer, each at its own paper size; false when the
// printer cannot be started (no printer, a file that cannot be written). A
// file printed to is made its owner's alone first.
bool PrintPreparedReport(const report::PreparedReport &report, QPrinter &printer);

// The preview of a prepared report: its pages one below the other at a zoom,
// page navigation, finding a text, printing through the print dialog and
// exporting to PDF or page images. With the right to edit before printing,
// "Редактировать" lets a click on a text change it; printing and export then
// take the changed pages (the template stays as it is).
class TFrmReportPreview : public TMyForm
{
    Q_OBJECT

public:
    // The right to edit is the data module's user's.
    TFrmReportPreview(const TFrmData &data, report::PreparedReport report, const QString &title,
                      QWidget *parent = nullptr);
    ~TFrmReportPreview() override;

    const report::PreparedReport &Report() const { return m_report; }
    // Whether the report's pictures are still being decoded; until they
    // are, their places on the pages stay empty.
    bool PicturesPreparing() const { return m_preparingPictures; }

    // The page shown at the top of the view, from 0.
    int CurrentPage() const;
    void GoToPage(int page);
    // Zoom 1 shows a millimetre as a millimetre of the screen.
    double Zoom() const;
    void SetZoom(double zoom);
    void ZoomPageWidth();
    void ZoomWholePage();

    // Finds the text (without regard to case) in the texts after the last
    // one found, going on from the first page after the last; the page with
    // it becomes current and the text is marked. Not found: the message says
    // so and false.
    bool Find(const QString &text);

    // Shows the print dialog and prints on the chosen printer.
    void APrintExecute();
    // Asks for a file: a ".pdf" gets the report, an image suffix (png, jpg,
    // tif, bmp) one image per page.
    void AExportExecute();
    // Writes the file by its suffix; throws report::Error when it cannot.
    void ExportTo(const QString &fileName);

    // Changes the text of a text object of a page (edit mode only).
    void EditTextAt(int page, const QPointF &pageMm);

    QAction *APrint;
    QAction *AExport;
    QAction *AFirst;
    QAction *APrior;
    QAction *ANext;
    QAction *ALast;
    QAction *AZoomIn;
    QAction *AZoomOut;
    QAction *AFind;
    QAction *AEdit;
    QAction *AClose;
    QSpinBox *EPage;
    QLabel *LPages;
    QComboBox *CmbZoom;
    QLineEdit *EFind;
    QScrollArea *Scroll;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePageControls();
    // The zoom that follows the window: "Целая страница" or "По ширине".
    enum class Fit { None, WholePage, PageWidth };
    int pagesHeight(double zoom) const;
    QSize fitRoom(const std::function<double(QSize)> &zoomFor) const;
    void preparePictures();

    report::PreparedReport m_report;
    QString m_title;
    ReportPagesView *m_view;
    int m_current = 0;
    bool m_scrolling = false;
    // The preview opens on the whole page, as its zoom box says.
    Fit m_fit = Fit::WholePage;
    bool m_preparingPictures = false;
    // Where the last find stopped: page and object index over the page's bands.
    int m_findPage = 0;
    int m_findObject = -1;
};
