/*
 * Lists the years for which orders exist and finds one order by department, number and year,
 * making it the journal's current row. The database is asked first, so the user's rights and the
 * order's date are known before the loaded rows are searched. If the order lies outside the shown
 * period, the user is asked to move the period, and the rows are searched once more.
 */
#include "orders/AccSearch.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"
#include "orders/AccLock.h"

#include "platform/fb/Query.h"

#include <QLocale>

QList<int> AccSearchYears(fb::Transaction &transaction, const QDate &today)
{
    fb::Query q(transaction, QStringLiteral("select min(docdate) date_min, max(docdate) date_max from doc_acc_zag"));
    q.execute();
    QList<int> years;
    // min and max over an empty table still return one row, with both values NULL, so the NULL
    // tests are what catch that case.
    if (q.next() && !q.isNull(0) && !q.isNull(1)) {
        for (int year = q.value(0).toDate().year(); year <= q.value(1).toDate().year(); ++year)
            years << year;
    }
    if (years.isEmpty())
        years << today.year();
    return years;
}

bool AccSearchFind(TFrmData &data, const TAccSearchJournal &journal, int depno, int docnum, int year)
{
    fb::Query q(data.IBTransaction1, QStringLiteral("select id_doc, docdate, sotr_name from doc_acc_zag "
                                                    "where depno = :depno and docnum = :docnum and DOCYEAR = :DOCYEAR"));
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docnum"), docnum);
    q.setParam(QStringLiteral("DOCYEAR"), year);
    q.execute();
    // A user who sees only his own orders learns nothing of the others'.
    if (!q.next() || (!data.Rights[Right::SeeAllAccounts] && !IsOwnAcc(q.value(2).toString(), data.UserName))) {
        ShowMessage(msg(MsgId::SearchAccountNotFound));
        return false;
    }
    const int idDoc = q.value(0).toInt();
    const QDate date = q.value(1).toDate();
    q.close();

    Dataset &zag = journal.journal->QSpDocAccZag;
    if (zag.isActive() && zag.locate(QStringLiteral("ID_DOC"), idDoc))
        return true;
    if (date >= journal.periodBeg && date <= journal.periodEnd) {
        ShowMessage(msg(MsgId::SearchDisableFilter));
        return false;
    }
    const QString breakLine = QStringLiteral("\n\r");
    const QString question = msg(MsgId::SearchAccountIssued) + QLatin1Char(' ')
                             + QLocale().toString(date, QLocale::ShortFormat) + breakLine + msg(MsgId::SearchPeriodNeeded)
                             + breakLine + msg(MsgId::SearchAskChangePeriod);
    if (AskQuestion(question) != MsgAnswer::Yes)
        return false;
    journal.SetPeriod(date);
    // The new period may still leave the order hidden, so the result comes from a second search
    // and not from the user's Yes.
    return zag.isActive() && zag.locate(QStringLiteral("ID_DOC"), idDoc);
}
