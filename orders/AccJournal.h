#pragma once

// The order journal of the main window without its widgets: the orders of a
// period (QSpDocAccZag) and the lines of the current order (QSpDocAccCnt) as
// datasets with their events, and the order actions that work on them.

#include "core/HookTable.h"
#include "orders/AccIzd.h"
#include "platform/dataset/Dataset.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

class TFrmData;
struct TEventScriptHooks;
struct TAccZagState;

// Windows of other parts that the order actions open; each is empty until
// that part of the program is there, and its action then stays disabled.
// What the line dialog reports on OK besides the fields it edits.
struct TAccCntDialogResult
{
    bool autoRecalc = true;    // "Автопересчет": the line's prices follow its rows
    bool changeAksCnt = false; // scale the line's accessory rows to the new count
    int oldKol = 0;            // the count when the dialog opened
    QStringList params;        // a net's parameter rows, name=value
};

// The journal's select of the orders of a period (parameters dat_beg,
// dat_end, filter and sotrname) with the given columns of the order rows
// (alias d) and joins; its footer sums the same orders. Without packages
// the rows lack the package columns (IDPACK, DATE_EXP), which are read for
// each order apart and neither add nor drop one.
QString AccJournalSelect(const QString &columns, const QString &joins = {}, bool packages = true);

struct TAccWindows
{
    // The header editor on the journal's row being inserted or edited; true
    // when the user pressed OK. isNew: a new order.
    std::function<bool(Dataset &zag, bool isNew)> EditAccZag;
    // The new-product wizard for an order; nothing when cancelled.
    std::function<std::optional<TIzdWizardResult>(int idDoc)> CreateIzd;
    // The construction editor on a product document, with the scale factors
    // of a typical construction (0: none); nothing when cancelled.
    std::function<std::optional<TIzdEditResult>(const QByteArray &document, double scaleX, double scaleY)> EditIzd;
    // The line dialog on the current line, in edit state; nothing when cancelled.
    std::function<std::optional<TAccCntDialogResult>(Dataset &cnt)> EditAccCnt;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TAccWindows, EditAccZag),
                          ZB_HOOK(TAccWindows, CreateIzd),
                          ZB_HOOK(TAccWindows, EditIzd),
                          ZB_HOOK(TAccWindows, EditAccCnt)};
    }
};

class TAccJournal : public QObject
{
    Q_OBJECT

public:
    // The order actions' event scripts call back into `events`, which
    // outlives the journal.
    TAccJournal(TFrmData &data, const TEventScriptHooks &events, QObject *parent = nullptr);

    Dataset QSpDocAccZag;
    Dataset QSpDocAccCnt;
    TAccWindows Windows;
    // Today, for the tests to set.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // Journal parameters of a login: every user's orders with right 16,
    // else the user's own.
    void SetUser(bool seeAll, const QString &userName);
    // Reads the period's orders anew; the current order stays current when it
    // is still there (else the first one).
    void OpenPeriod(const QDate &dateBeg, const QDate &dateEnd);
    // Closes the lines and the journal (the connection broke: what they
    // showed is no longer known); the next OpenPeriod goes back to the order
    // that was current.
    void Close();
    // Reopens the journal; an order id above 0 in `tag` is located first and
    // cleared when found, else the order that was current.
    void Refresh(int &tag);
    // Reopens the lines and goes back to the current line.
    void RefreshAccCnt();
    // Reads the current journal row again; false when the order is gone
    // (deleted elsewhere) and its row was dropped.
    bool RefreshZagRow();

    // The table the event scripts of this journal's order actions call.
    const TEventScriptHooks &EventScripts() const { return m_events; }

    int CurrentIdDoc() const;
    int CurrentIdStr() const;

    // The order actions; each shows its own refusals and errors and returns
    // whether the order was changed.
    bool AAccAddExecute();
    bool AAccModExecute();
    bool AAccDelExecute();
    // Ready (1) or not ready (0).
    bool SetGotov(int isFact);

    // The product actions on the current order and line; each takes the
    // order's lock for its length.
    bool AIzdAddExecute();
    bool AIzdMakeExecute();
    bool AIzdModExecute();
    bool AIzdDelExecute();

private:
    void zagBeforePost(Dataset &d);
    void zagAfterPost(Dataset &d);
    void zagAfterDelete(Dataset &d);
    // Applies a change of the journal row, writing the new rate through the
    // order first when the user chose so, with the totals; one unit of work.
    void applyZag(bool recalc);
    // Whether the order line exists still; when another workstation deleted
    // it, says so and reads the lines again.
    bool lineStillThere(int idDoc, int idStr);
    // What the order checks need of the current journal row.
    TAccZagState currentZagState() const;

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    int m_closedIdDoc = 0;
    double m_newKurs = 0;
    bool m_writeKurs = false;
};
