#pragma once

#include "core/forms/MyForm.h"
#include "exchange/PackJournal.h"
#include "platform/dataset/Dataset.h"

#include <functional>

class GridView;
class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

// "Пакет заказов": the header of a package; the caller stores the values on OK.
class TFrmEDocPackAccZag : public TMyForm
{
    Q_OBJECT

public:
    TFrmEDocPackAccZag(const exchange::PackValues &values, const QString &figures, QWidget *parent = nullptr);
    exchange::PackValues Values() const;

    QSpinBox *EDocNum;
    QDateEdit *EDocDate;
    QLineEdit *EKomment;
    QSpinBox *ECntIzdMax;
};

// "Журнал пакетов заказов": the packages of a period with their orders;
// creating, changing, deleting, sending and taking back a sending. The
// event scripts of its reports' order functions call `events`, which
// outlives the window.
class TFrmJurnPackAccZag : public TMyForm
{
    Q_OBJECT

public:
    TFrmJurnPackAccZag(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, const QDate &beg,
                       const QDate &end, QWidget *parent = nullptr);

    // Sends the package of that id by the export windows: its kind on success.
    std::function<std::optional<exchange::PackSendKind>(QWidget *parent, int idPack, bool toFileOnly, bool byMail)>
        SendPackage;

    Dataset QSpDocPackZag;
    Dataset QSpDocPackCnt;
    GridView *GrdZag;
    GridView *GrdCnt;
    QDateEdit *CalBeg;
    QDateEdit *CalEnd;
    QMenu *PMReport;
    QAction *AZagAdd, *AZagDel, *AZagMod, *ACloudExport, *AUnSend, *ACntAdd, *ACntDel, *ASavePack, *ASendToMail,
        *ARefresh, *AClose;

    void ARefreshExecute();
    int CurrentId() const;
    // Whether the current package was sent (PackageIsSent).
    bool CurrentSent() const;
    void EnableActions();

private:
    void Send(bool toFileOnly, bool byMail);
    // The constructor's steps, in its order.
    void openDatasets(const QDate &beg, const QDate &end);
    void createActions();
    void createGrids();
    void layOut();
    void connectActions();
    void AZagAddExecute();
    void AZagModExecute();
    void AZagDelExecute();
    void ACntDelExecute();
    void AUnSendExecute();
    void Run(const std::function<void()> &work);
    // Runs `work` and refreshes the list; when `work` answers that the package
    // (or its order row) is not there, says that another user deleted it.
    // False then and after a database error.
    bool StillThere(const std::function<bool()> &work);
    // The same for a change refused on a sent package, which says that the
    // package is sent (another user may have sent it meanwhile).
    void StillOpen(const std::function<exchange::PackChange()> &change);

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TSpecEngine *const m_engine;
};

// "Выбор пакета": an open package for the orders the main window puts into
// one, or a new package. On OK ChosenId() is the package.
class TFrmSelectPack : public TMyForm
{
    Q_OBJECT

public:
    TFrmSelectPack(TFrmData &data, int productCount, QWidget *parent = nullptr);
    int ChosenId() const;

    Dataset QSpPack;
    GridView *Grd;
    QLabel *LInfo;
    QAction *AAddInPack, *ACreateNewPack;

    void done(int result) override;

private:
    TFrmData &m_data;
    int m_count;
};
