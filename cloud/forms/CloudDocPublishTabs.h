#pragma once

#include "cloud/OrdersPayloadPublish.h"

#include <QWidget>

#include <functional>

class GridView;
class QAction;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class TFrmData;

// The tabs of the requests window with which the workshop publishes to the
// web what dealers may order (filling variants, blanks) and who may order
// (departments). Each loads the state from the orders service, is changed
// here and sent back whole on "Сохранить"; nothing of them is stored in the
// database, and unsaved changes are lost on a refresh.

// A list of names, each offered on the web or not.
class TCloudDocOfferTab : public QWidget
{
    Q_OBJECT

public:
    QAction *AAct, *AUnAct, *ASave, *ARefresh, *AHelp;
    GridView *Grd;
    QStandardItemModel *Mem;

    // "Обновить": the list from the service, each row offered or not.
    virtual void Refresh() = 0;
    // "Сохранить": the offered rows to the service (after a load only).
    virtual void Save() = 0;
    // The rows as the grid has them: offered or not.
    bool IsActive(int row) const;
    // Marks the selected rows; with none selected only the focused row,
    // and only when it is offered.
    void MarkRows(bool active);

protected:
    struct Texts
    {
        const char *tab, *grid, *key; // object names
        QString nameCaption;
        const char *act, *unAct, *save, *refresh;
        QString actCaption, unActCaption;
    };
    TCloudDocOfferTab(TFrmData &data, const Texts &texts, QWidget *parent);
    void Fill(const QList<std::pair<int, QString>> &rows, const std::function<bool(int, const QString &)> &active);
    // The key of the focused row; 0 without one.
    int FocusedKey() const;
    // Both rows' texts and keys of the offered rows, in row order.
    QList<std::pair<int, QString>> ActiveRows() const;

    TFrmData &m_data;
    bool m_open = false; // loaded at least once
};

class TCloudDocZapolnTab : public TCloudDocOfferTab
{
    Q_OBJECT

public:
    explicit TCloudDocZapolnTab(TFrmData &data, QWidget *parent = nullptr);
    void Refresh() override;
    void Save() override;
};

class TCloudDocBlankTab : public TCloudDocOfferTab
{
    Q_OBJECT

public:
    explicit TCloudDocBlankTab(TFrmData &data, QWidget *parent = nullptr);
    void Refresh() override;
    void Save() override;
};

class TCloudDocDepsTab : public QWidget
{
    Q_OBJECT

public:
    explicit TCloudDocDepsTab(QWidget *parent = nullptr);

    QAction *ADepAdd, *ADepDel, *ADepMod, *ADepSave, *ADepRefresh, *AHelp;
    GridView *Grd;
    QStandardItemModel *Mem;
    // Edits a department in the dialog "Отдел / дилер"; true on OK.
    std::function<bool(QWidget *parent, TCloudDep &dep)> EditDep;

    QList<TCloudDep> Deps() const;
    void ADepRefreshExecute();
    void ADepAddExecute();
    void ADepModExecute();
    void ADepDelExecute();
    void ADepSaveExecute();

private:
    void setRow(int row, const TCloudDep &dep);
    TCloudDep row(int row) const;
    int currentRow() const;
};

struct TCloudDocPublishTabs
{
    TCloudDocZapolnTab *zapoln = nullptr;
    TCloudDocBlankTab *blank = nullptr;
    TCloudDocDepsTab *deps = nullptr;
};

// Appends "Варианты заполнений", "Бланки" and "Отделы" to the requests
// window's tabs; the window refreshes them when it opens.
TCloudDocPublishTabs AddCloudDocPublishTabs(QTabWidget &tabs, TFrmData &data);
