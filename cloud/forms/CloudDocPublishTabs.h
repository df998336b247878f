#pragma once

#include "cloud/OrdersPayloadPublish.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>

class GridView;
class QAction;
class QTabWidget;
class TCloudRecordsModel;
class TFrmData;

// The tabs of the requests window with which the workshop publishes to the
// web what dealers may order (filling variants, blanks) and who may order
// (departments). Each loads the state from the orders service, is changed
// here and sent back whole on "Сохранить"; nothing of them is stored in the
// database, and unsaved changes are lost on a refresh.

// A row of a list of names, each offered on the web or not.
struct TCloudOffer
{
    bool is_act = false;
    QString name;
    int id = 0; // the filling variant's running number, the blank's id

    bool operator==(const TCloudOffer &) const = default;
};

class TCloudDocOfferTab : public QWidget
{
    Q_OBJECT

public:
    QAction *AAct, *AUnAct, *ASave, *ARefresh, *AHelp;
    GridView *Grd;

    const QList<TCloudOffer> &Rows() const { return m_rows; }

    // "Обновить": the list from the service, each row offered or not.
    virtual void Refresh() = 0;
    // "Сохранить": the offered rows to the service (after a load only).
    virtual void Save() = 0;
    // Marks the selected rows; with none selected only the focused row,
    // and only when it is offered.
    void MarkRows(bool active);
    // A refresh or a save is running (its action is off until it ends).
    bool Busy() const;

protected:
    struct Texts
    {
        const char *tab, *grid, *key; // object names
        QString nameCaption;
        const char *act, *unAct, *save, *refresh;
        QString actCaption, unActCaption;
    };
    TCloudDocOfferTab(TFrmData &data, const Texts &texts, QWidget *parent);
    // Shows the rows, the one with the focused row's id focused again.
    void Fill(QList<TCloudOffer> rows);
    // The offered rows, in row order.
    QList<TCloudOffer> ActiveRows() const;

    TFrmData &m_data;
    bool m_open = false; // loaded at least once

private:
    QList<TCloudOffer> m_rows;
    TCloudRecordsModel *m_model;
};

class TCloudDocZapolnTab : public TCloudDocOfferTab
{
    Q_OBJECT

public:
    explicit TCloudDocZapolnTab(TFrmData &data, QWidget *parent = nullptr);
    void Refresh() override;
    void Save() override;

private:
    void Received(int code, const QStringList &offered);
};

class TCloudDocBlankTab : public TCloudDocOfferTab
{
    Q_OBJECT

public:
    explicit TCloudDocBlankTab(TFrmData &data, QWidget *parent = nullptr);
    void Refresh() override;
    void Save() override;

private:
    void Received(int code, const QByteArray &stream);
};

class TCloudDocDepsTab : public QWidget
{
    Q_OBJECT

public:
    explicit TCloudDocDepsTab(QWidget *parent = nullptr);

    QAction *ADepAdd, *ADepDel, *ADepMod, *ADepSave, *ADepRefresh, *AHelp;
    GridView *Grd;
    // Edits a department in the dialog "Отдел / дилер"; true on OK.
    std::function<bool(QWidget *parent, TCloudDep &dep)> EditDep;

    const QList<TCloudDep> &Deps() const { return m_deps; }
    void ADepRefreshExecute();
    void ADepAddExecute();
    void ADepModExecute();
    void ADepDelExecute();
    void ADepSaveExecute();
    // A refresh or a save is running (its action is off until it ends).
    bool Busy() const;

private:
    void Received(int code, const QByteArray &stream);
    QList<TCloudDep> m_deps;
    TCloudRecordsModel *m_model;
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
