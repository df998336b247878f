/*
 * Puts the journal's selected orders into a package in two stages. The journal action rereads the
 * rows, checks the user's rights and lets the user choose a package; AddAccsToPack then checks
 * package and orders again under a row lock, because both may have changed while the chooser was
 * open. Its outcome comes back as a PackAddition, which the action turns into a message and a yes
 * or no.
 */
#include "orders/AccPackActions.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

// Filling the package exactly is allowed: with a maximum of 10 and 7 inside, 3 more fit and 4 do
// not.
bool PackageHasRoom(int cntIzdMax, int current, int adding)
{
    return cntIzdMax == 0 || cntIzdMax >= current + adding;
}

// A NULL kind reads as 0, so a row with both columns NULL counts as not sent.
bool PackageIsSent(const QVariant &dateSend, const QVariant &vidSend)
{
    return !dateSend.isNull() || vidSend.toInt() != 0;
}

// The opposite of PackageIsSent in SQL, so a change to one needs the same change in the other. The
// alias is put into the text as it stands and must be the one the surrounding query uses; without
// coalesce, a NULL kind would make the condition unknown instead of true.
QString PackageOpenSql(const QString &alias)
{
    return QStringLiteral("(%1.DATE_SEND is null and coalesce(%1.VID_SEND, 0) = 0)").arg(alias);
}

// Checks everything first and inserts only afterwards, so the early returns leave the unit
// uncommitted with no row written.
PackAddition AddAccsToPack(fb::Transaction &transaction, int idPack, const QList<int> &idDocs)
{
    TUnitOfWork unit(transaction);
    // The chooser read the package a while ago; it may have been sent or
    // filled since. The lock keeps what is read here true until the commit.
    fb::Query package(transaction, QStringLiteral("select DATE_SEND, VID_SEND, coalesce(CNT_IZD_MAX, 0) "
                                                  "from DOC_PACK_ZAG where ID_DOC = :p with lock"));
    package.setParam(QStringLiteral("p"), idPack);
    package.execute();
    if (!package.next())
        return {PackAddition::Gone};
    if (PackageIsSent(package.value(0), package.value(1)))
        return {PackAddition::Sent};
    const int cntIzdMax = package.toInt(2);
    package.close();
    // Yields no row both for an order that is in some package, this one included, and for one that
    // no longer exists, so a single test leaves out both.
    fb::Query free(transaction, QStringLiteral("select 1 from DOC_ACC_ZAG z where z.ID_DOC = :a and not exists "
                                              "(select 1 from DOC_PACK_CNT c where c.ID_DOC_ACC = z.ID_DOC)"));
    // An order without lines sums to NULL, which coalesce makes 0; the query therefore always
    // returns a row to read.
    fb::Query products(transaction,
                       QStringLiteral("select coalesce(cast(sum(KOL) as integer), 0) from DOC_ACC_CNT where ID_DOC = :a"));
    QList<int> freeDocs;
    int adding = 0;
    for (int idDoc : idDocs) {
        free.setParam(QStringLiteral("a"), idDoc);
        free.execute();
        const bool isFree = free.next();
        free.close();
        if (!isFree)
            continue;
        freeDocs << idDoc;
        products.setParam(QStringLiteral("a"), idDoc);
        products.execute();
        products.next();
        adding += products.toInt(0);
        products.close();
    }
    if (cntIzdMax != 0) {
        // Counted as the chooser's "В пакете" counts.
        fb::Query current(transaction, QStringLiteral("select count(a.ID_STR) from DOC_PACK_CNT c "
                                                      "join DOC_ACC_CNT a on a.ID_DOC = c.ID_DOC_ACC where c.ID_DOC = :p"));
        current.setParam(QStringLiteral("p"), idPack);
        current.execute();
        current.next();
        // Too many products refuse the whole addition; there is no attempt to fit in some of the
        // orders.
        if (!PackageHasRoom(cntIzdMax, current.toInt(0), adding))
            return {PackAddition::Full};
    }
    fb::Query next(transaction, QStringLiteral("select coalesce(max(ID_STR), 0) + 1 from DOC_PACK_CNT where ID_DOC = :p"));
    fb::Query insert(transaction, QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (:p, :s, :a)"));
    // The line number is read again after each insert: with 4 as the highest, two orders get 5 and
    // 6, and an empty package starts at 1.
    for (int idDoc : freeDocs) {
        next.setParam(QStringLiteral("p"), idPack);
        next.execute();
        next.next();
        const int idStr = next.toInt(0);
        next.close();
        insert.setParam(QStringLiteral("p"), idPack);
        insert.setParam(QStringLiteral("s"), idStr);
        insert.setParam(QStringLiteral("a"), idDoc);
        insert.execute();
    }
    unit.Commit();
    // The count can be 0 with the outcome Added, when every order was packed or deleted in the
    // meantime.
    return {PackAddition::Added, int(freeDocs.size())};
}

bool ADocAccZagSetStatusExecute(TFrmData &data, TAccJournal &journal, const QList<int> &selectedRecords,
                                const std::function<std::optional<int>(int productCount)> &choosePack)
{
    Dataset &zag = journal.QSpDocAccZag;
    if (!data.Rights[Right::AddToPackage]) {
        ShowMessage(msg(MsgId::MainNoRightPack));
        return false;
    }
    if (zag.isEmpty() || selectedRecords.isEmpty())
        return false;
    // The rows as they are now: another workstation may have packed or
    // deleted an order since the journal read it.
    const int focused = journal.CurrentIdDoc();
    // Record positions are turned into order ids before anything moves the dataset, since the loop
    // below changes the current record and finds the rows by id.
    QList<int> selected;
    for (int record : selectedRecords)
        selected << zag.value(record, QStringLiteral("ID_DOC")).toInt();
    QList<int> ids;
    int products = 0;
    // The order of the tests matters: IS_PACK is read only after the row was found and refreshed.
    // Orders that fail any test are skipped without a message.
    for (int idDoc : selected)
        if (zag.locate(QStringLiteral("ID_DOC"), idDoc) && zag.refreshRow() &&
            zag.field(QStringLiteral("IS_PACK")).toInt() == 0) {
            ids << idDoc;
            products += qRound(zag.field(QStringLiteral("KOL_IZD")).toDouble());
        }
    // Returns to the record the user stood on, as the rights checks below read its FINDATE and
    // IS_FACT. It is refreshed here only when it was not among the selected ones, which the loop
    // has already refreshed.
    if (!zag.locate(QStringLiteral("ID_DOC"), focused) || (!selected.contains(focused) && !zag.refreshRow())) {
        ShowMessage(msg(MsgId::CanEditAccountNotFound));
        return false;
    }
    if (!data.Rights[Right::PackAccountWithoutReadyDate] && zag.field(QStringLiteral("FINDATE")).isNull()) {
        ShowMessage(msg(MsgId::MainNoRightPackNoReadyDate));
        return false;
    }
    if (!data.Rights[Right::PackAccountNotReady] && zag.field(QStringLiteral("IS_FACT")).toInt() != 1) {
        ShowMessage(msg(MsgId::MainNoRightPackNotReady));
        return false;
    }
    if (ids.isEmpty()) {
        ShowMessage(msg(MsgId::MainAllInPackages));
        return false;
    }
    // No value means that no package was chosen; the action then ends without a message.
    const std::optional<int> idPack = choosePack(products);
    if (!idPack)
        return false;
    return RunReported([&] {
        int current = journal.CurrentIdDoc();
        const PackAddition result = AddAccsToPack(data.IBTransaction1, *idPack, ids);
        // Done before the outcome is looked at, so the journal also shows fresh rows when the
        // package was gone, sent or full.
        journal.Refresh(current);
        switch (result.outcome) {
        case PackAddition::Gone:
            ShowMessage(msg(MsgId::MainRowNotFound));
            break;
        case PackAddition::Sent:
            ShowMessage(msg(MsgId::PackageAlreadySent));
            break;
        case PackAddition::Full:
            ShowMessage(msg(MsgId::SelectPackageTooManyProducts));
            break;
        case PackAddition::Added:
            if (result.added == 0)
                ShowMessage(msg(MsgId::MainAllInPackages));
            break;
        }
        // The three refusals leave added at 0, so they give false just as an addition of no orders
        // does.
        return result.added > 0;
    });
}
