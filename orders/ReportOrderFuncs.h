#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

namespace report {
class SimpleEvaluator;
}

// The report functions that change orders: ПересчетСуммыИзделия,
// ПересчетСуммыСчета, ДобавитьКомплектАксессуаров, ДобавитьМоскитнуюСетку,
// ДобавитьЗаполнение and СоздатьИзделиеСкриптом. Each is an order action
// like any other: the may-edit test of the session's user (rights, owner,
// ready state, package, payments), the order's record lock, the change as
// one unit of work in the transaction, unlock. A refusal answers -1 (1 for
// СоздатьИзделиеСкриптом), as does a line id that belongs to another order.
// One call with the same arguments runs once per preparation of a report,
// even when the report is laid out twice (to number its pages), so that a
// report never adds the same line twice.
class TReportOrderFunctions
{
public:
    // The session and the lock come from the data module, the work is done
    // in its transaction; the event scripts of the repricing call `events`;
    // a product made by script calculates with `engine`.
    TReportOrderFunctions(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine)
        : m_data(data), m_events(events), m_engine(engine)
    {
    }

    // Registers the functions on the evaluator; it must not outlive this.
    void Register(report::SimpleEvaluator &evaluator);

    int RecalcLine(int idDoc, int idStr);
    int RecalcOrder(int idDoc);
    int AddAksNabor(int idDoc, int idStr, int idNabor, int count, double w, double h, int alp,
                    const QString &params, int idColor, int sNot);
    int AddMosk(int idDoc, int idMosk, int idDiff, int count, double w, double h, const QString &komment,
                const QString &params);
    int AddZapoln(int idDoc, int idZapoln, int idDiff, int count, double w, double h, const QString &komment);
    int CreateIzd(int idDoc, int idStr, const QString &script);

private:
    // Runs the change under the may-edit test and the lock; the change's
    // answer, or `refused`.
    int change(int idDoc, int idStr, int refused, const std::function<int()> &work);
    bool lineOfOrder(int idDoc, int idStr);
    QVariant once(const QString &name, const QVariantList &args, const std::function<QVariant()> &call);

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TSpecEngine *const m_engine;
    QHash<QString, QVariant> m_done;
};
