#pragma once

#include "cloud/Branch.h"
#include "cloud/CloudMeasures.h"
#include "cloud/OrdersPayloadDocs.h"
#include "cloud/forms/CloudDocPublishTabs.h"
#include "core/forms/MyForm.h"

#include <functional>
#include <optional>
#include <vector>

class GridView;
class QAction;
class QProgressBar;
class QTabWidget;
class TFrmData;
struct TEventScriptHooks;
class TMemTableModel;

// What the requests window tells the main window.
struct TCloudDocHooks
{
    // The numbers of waiting measurements and requests, for the main
    // window's "Заявки" action.
    std::function<void(int measurements, int requests)> ShowCloudDocCounts;
    // Orders were made or changed: the journal is read again and goes to
    // the order.
    std::function<void(int idDoc)> JournalChanged;
};

// "Заявки": the work that arrives through the cloud. Requests for fillings
// that dealers place on the web become orders priced by the workshop's own
// calculation, confirmed back with their prices; measurements that crews
// finished on site go into orders with their customers and files. The
// tabs that publish filling variants, blanks and departments to the web
// stand beside them. The window fetches every list when it is made.
class TFrmCloudDoc : public TMyForm
{
    Q_OBJECT

public:
    // The new orders' event scripts call `events`, which outlives the window.
    TFrmCloudDoc(TFrmData &data, const TEventScriptHooks &events, TCloudDocHooks hooks, QWidget *parent = nullptr);

    QTabWidget *PageControl;
    QWidget *TabDocs;
    QWidget *TabMeasures;

    // "Новые заявки": the requests and the lines of the current one.
    GridView *GrdDocs;
    GridView *GrdDocCnt;
    TMemTableModel *MemDocs;
    TMemTableModel *MemDocCnt;
    // The lines of every request, in received order.
    std::vector<TCloudDocLine> CloudDocLines;
    QAction *ADocLoad, *ADocReject, *ADocRefresh;

    // "Новые замеры": the measurements and the files of the current one.
    GridView *GrdMeasures;
    GridView *GrdFiles;
    TMemTableModel *MemMeasures;
    TMemTableModel *MemFiles;
    // The last answer to the list of measurements.
    TBranch MeasurementsInfo;
    QProgressBar *ProgressBar;
    QAction *AMeasureLoad, *AMeasureReject, *AMeasureRefresh;

    // "Варианты заполнений", "Бланки" and "Отделы".
    TCloudDocPublishTabs Publish;

    void ADocRefreshExecute();
    void ADocLoadExecute();
    void ADocRejectExecute();
    void AMeasureRefreshExecute();
    void AMeasureLoadExecute();
    // A call of the window is running.
    bool Busy() const;

protected:
    void FormShow() override;

private:
    void showDocLines();
    void showFiles();
    void showCounts();
    void setMeasureColumns();
    // The selected records in the order of the list.
    static QList<int> selectedRecords(const GridView *grid);

    void docsReceived(std::optional<std::vector<TCloudDoc>> docs);
    void measuresReceived(std::optional<TCloudMeasures> measures);
    // The tab the lists call for: requests, else measurements, else the
    // departments.
    void choosePage();
    // One of the lists the window opens with came.
    void opened();

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TCloudDocHooks m_hooks;
    std::vector<TCloudDoc> m_docs;
    bool m_docsRefreshing = false, m_docsRefreshAgain = false, m_docsLoading = false, m_docsRejecting = false;
    bool m_measuresRefreshing = false, m_measuresRefreshAgain = false, m_measuresLoading = false;
    int m_opening = 0; // the lists the window opened with still to come
    bool m_shown = false;
};
