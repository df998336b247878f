#pragma once

#include "core/forms/MyForm.h"
#include "exchange/PackBatch.h"

class QAction;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

// "Загрузка пакетов заказов": the orders of several package files, each with
// its decision, imported as the user marked them. The event scripts of the
// import call `events`, which outlives the window.
class TFrmActLoadPackMulti : public TMyForm
{
    Q_OBJECT

public:
    TFrmActLoadPackMulti(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                         const QStringList &files, QWidget *parent = nullptr);
    ~TFrmActLoadPackMulti() override;

    enum Column { ColLoad, ColFile, ColDate, ColNum, ColDep, ColYear, ColResult };
    QStandardItemModel *Model;
    QTreeView *Grd;
    QAction *AAct, *AUnAct;
    QPushButton *BtnLoad;
    QProgressBar *ProgressBar;

    void BtnLoadClick();

protected:
    void done(int result) override;

private:
    struct Row
    {
        int file;
        int order;
        int decision;
    };
    void mark(bool on);

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TSpecEngine *const m_engine;
    exchange::BatchSettings m_settings;
    std::vector<exchange::BatchFile> m_files;
    std::vector<Row> m_rows;
};
