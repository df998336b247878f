/*
 * Lets report expressions change orders. Register() puts each function on the evaluator behind
 * once(), which answers a repeated call from m_done; a first call converts its arguments with
 * number(), integer() and text() and goes to the public method. That method hands its work to
 * change(), which tests the line and the right to edit, takes the order's lock and commits the
 * work as one unit. Bad arguments throw report::Error and so stop the report, while refusals come
 * back as values the report can test. Direct calls of the public methods bypass once() and run
 * each time.
 */
#include "orders/ReportOrderFuncs.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "orders/AccIzd.h"
#include "orders/AccLock.h"
#include "orders/AccOperations.h"
#include "orders/AccSums.h"
#include "orders/IzdScript.h"
#include "orders/SaveLineIzd.h"
#include "platform/fb/Query.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Arguments as the declarations type them; a text that is no number stops
// the report with the function's name, as a conversion error would.
double number(const QString &function, const QVariantList &args, int index)
{
    if (index >= args.size())
        throw report::Error(msgFormat(MsgId::ReportFunctionArgumentMissing, function));
    const QVariant &v = args.at(index);
    bool ok = true;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                      : (v.isNull() ? 0 : v.toDouble(&ok));
    if (!ok || !std::isfinite(d))
        throw report::Error(msgFormat(MsgId::ReportFunctionNotNumber, function, v.toString()));
    return d;
}

int integer(const QString &function, const QVariantList &args, int index)
{
    const double d = number(function, args, index);
    // The range is tested before the cast, since converting a double beyond int is undefined
    // behaviour. The fraction is then cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (std::fabs(d) > 2147483647.0)
        throw report::Error(msgFormat(MsgId::ReportFunctionBeyondInteger, function, QString::number(d)));
    return int(std::trunc(d));
}

QString text(const QString &function, const QVariantList &args, int index)
{
    if (index >= args.size())
        throw report::Error(msgFormat(MsgId::ReportFunctionArgumentMissing, function));
    return args.at(index).toString();
}

} // namespace

bool TReportOrderFunctions::lineOfOrder(int idDoc, int idStr)
{
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select ID_DOC from DOC_ACC_CNT where ID_STR = :id_str"));
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    // A line id without a row answers false too, just like a line of another order.
    return q.next() && q.value(0).toInt() == idDoc;
}

// An idStr of 0 means there is no line to test. The lock is declared outside the try block and the
// unit inside it, so when the work throws, the unit ends before the error is reported and the lock
// is held until the function returns. Commit() is skipped only by an exception; otherwise the
// work's own answer is passed on.
int TReportOrderFunctions::change(int idDoc, int idStr, int refused, const std::function<int()> &work)
{
    if (idStr != 0 && !lineOfOrder(idDoc, idStr))
        return refused;
    if (!CanEditAcc(m_data.IBTransaction1, idDoc, m_data.Rights, m_data.UserName))
        return refused;
    const TAccLock lock(m_data, idDoc);
    if (!lock.locked())
        return refused;
    try {
        TUnitOfWork unit(m_data.IBTransaction1);
        const int result = work();
        unit.Commit();
        return result;
    } catch (const std::exception &e) {
        ReportError(e);
        return refused;
    }
}

int TReportOrderFunctions::RecalcLine(int idDoc, int idStr)
{
    // Refused here because change() would take 0 as "no line to test" and go on to run the work.
    if (idStr == 0)
        return -1;
    return change(idDoc, idStr, -1, [&] {
        RecalcAccCntZena(m_data.IBTransaction1, m_events, idDoc, idStr);
        return 0;
    });
}

int TReportOrderFunctions::RecalcOrder(int idDoc)
{
    return change(idDoc, 0, -1, [&] {
        RecalcAccZagSyma(m_data.IBTransaction1, m_events, idDoc);
        return 0;
    });
}

int TReportOrderFunctions::AddAksNabor(int idDoc, int idStr, int idNabor, int count, double w, double h, int alp,
                                       const QString &params, int idColor, int sNot)
{
    if (idStr == 0)
        return -1;
    return change(idDoc, idStr, -1, [&] {
        fb::Transaction &tr = m_data.IBTransaction1;
        // The parameters arrive as one text with an entry on each line; any line ending separates
        // them and blank lines are dropped, so "a\r\n\r\nb" gives two entries. The rate is read
        // from the order itself, under its lock.
        AddAksNaborToAcc(tr, m_events, idDoc, idStr, idNabor, count, w, h, QStringLiteral("F"), alp,
                         params.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts), idColor,
                         GetAccKurs(tr, idDoc), sNot);
        return 0;
    });
}

int TReportOrderFunctions::AddMosk(int idDoc, int idMosk, int idDiff, int count, double w, double h,
                                   const QString &komment, const QString &params)
{
    return change(idDoc, 0, -1, [&] {
        fb::Transaction &tr = m_data.IBTransaction1;
        const int idStr = SaveIzdToAcc(tr, idDoc, 0, idMosk, idDiff, count, 0, w, h, GetAccKurs(tr, idDoc), komment, params);
        // Success answers the positive id from SaveIzdToAcc(), not 0 as the repricing functions
        // do; anything else becomes -1, so a report has one refusal value to test.
        return idStr > 0 ? idStr : -1;
    });
}

int TReportOrderFunctions::AddZapoln(int idDoc, int idZapoln, int idDiff, int count, double w, double h,
                                     const QString &komment)
{
    return change(idDoc, 0, -1, [&] {
        fb::Transaction &tr = m_data.IBTransaction1;
        const int idStr = SaveZapolnIzdToAcc(tr, idDoc, 0, idZapoln, idDiff, count, 0, w, h, GetAccKurs(tr, idDoc), komment);
        return idStr > 0 ? idStr : -1;
    });
}

int TReportOrderFunctions::CreateIzd(int idDoc, int idStr, const QString &script)
{
    // A line id of another order would be overwritten under this order's lock.
    if (idStr != 0) {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select ID_DOC from DOC_ACC_CNT where ID_STR = :id_str"));
        q.setParam(QStringLiteral("id_str"), idStr);
        q.execute();
        if (q.next() && q.value(0).toInt() != idDoc)
            return 1;
    }
    // Passes 0 instead of idStr because change() would refuse a line id that has no row, whereas
    // the test above lets such an id through to StoreIzdByScript().
    return change(idDoc, 0, 1, [&] {
        StoreIzdByScript(m_data.IBTransaction1, m_events, m_engine, idDoc, idStr, script);
        return 0;
    });
}

QVariant TReportOrderFunctions::once(const QString &name, const QVariantList &args,
                                     const std::function<QVariant()> &call)
{
    // The key is the name and the arguments as text, with a separator that keeps ("1", "23") apart
    // from ("12", "3"). The number 5 and the text "5" therefore count as the same argument.
    // Refusals are remembered like successes, but a call that throws stores nothing and would run
    // again.
    QString key = name;
    for (const QVariant &a : args)
        key += QLatin1Char('\x1f') + a.toString();
    const auto it = m_done.constFind(key);
    if (it != m_done.constEnd())
        return *it;
    const QVariant result = call();
    m_done.insert(key, result);
    return result;
}

void TReportOrderFunctions::Register(report::SimpleEvaluator &evaluator)
{
    // The registered function keeps copies of the name and the body but a plain pointer to this
    // object, whose m_done it uses. Conversion happens inside the body, so a remembered call skips
    // it.
    const auto add = [this, &evaluator](const QString &name, std::function<QVariant(const QVariantList &)> body) {
        evaluator.addFunction(name, [this, name, body](const QVariantList &args) {
            return once(name, args, [&] { return body(args); });
        });
    };
    add(QStringLiteral("ПересчетСуммыИзделия"), [this](const QVariantList &a) -> QVariant {
        const QString f = QStringLiteral("ПересчетСуммыИзделия");
        return RecalcLine(integer(f, a, 0), integer(f, a, 1));
    });
    add(QStringLiteral("ПересчетСуммыСчета"), [this](const QVariantList &a) -> QVariant {
        return RecalcOrder(integer(QStringLiteral("ПересчетСуммыСчета"), a, 0));
    });
    add(QStringLiteral("ДобавитьКомплектАксессуаров"), [this](const QVariantList &a) -> QVariant {
        const QString f = QStringLiteral("ДобавитьКомплектАксессуаров");
        // The indexes follow the order in which a report writes the arguments. Surplus arguments
        // are ignored by the body, yet they still count in the key of once().
        return AddAksNabor(integer(f, a, 0), integer(f, a, 1), integer(f, a, 2), integer(f, a, 3), number(f, a, 4),
                           number(f, a, 5), integer(f, a, 6), text(f, a, 7), integer(f, a, 8), integer(f, a, 9));
    });
    add(QStringLiteral("ДобавитьМоскитнуюСетку"), [this](const QVariantList &a) -> QVariant {
        const QString f = QStringLiteral("ДобавитьМоскитнуюСетку");
        return AddMosk(integer(f, a, 0), integer(f, a, 1), integer(f, a, 2), integer(f, a, 3), number(f, a, 4),
                       number(f, a, 5), text(f, a, 6), text(f, a, 7));
    });
    add(QStringLiteral("ДобавитьЗаполнение"), [this](const QVariantList &a) -> QVariant {
        const QString f = QStringLiteral("ДобавитьЗаполнение");
        return AddZapoln(integer(f, a, 0), integer(f, a, 1), integer(f, a, 2), integer(f, a, 3), number(f, a, 4),
                         number(f, a, 5), text(f, a, 6));
    });
    add(QStringLiteral("СоздатьИзделиеСкриптом"), [this](const QVariantList &a) -> QVariant {
        const QString f = QStringLiteral("СоздатьИзделиеСкриптом");
        return CreateIzd(integer(f, a, 0), integer(f, a, 1), text(f, a, 2));
    });
}
