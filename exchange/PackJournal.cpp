/*
 * Adds, changes, deletes and queries packages in DOC_PACK_ZAG and their members in DOC_PACK_CNT,
 * and builds the names of package files. A change opens a TUnitOfWork, sends its statement through
 * run and commits; where it may meet a missing package, the row count becomes the answer. Deleting
 * a package or removing a member first goes through LockPackageSent, so the sent state cannot
 * change between the check and the delete. The plain queries open no unit of their own and see
 * what the caller's transaction sees.
 */
#include "exchange/PackJournal.h"

#include "core/DbUtils.h"
#include "core/Messages.h"
#include "orders/AccPackActions.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QFileInfo>

namespace exchange {

namespace {

// The rows written.
qint64 run(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    // Values are bound by name, so the order in the map is irrelevant, but its keys must match the
    // statement's parameters, written without the colon.
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    return q.rowsAffected();
}

} // namespace

int InsertPackage(fb::Transaction &transaction, const PackValues &values)
{
    TUnitOfWork unit(transaction);
    // The id is drawn before the insert because it is both the row's key and the result.
    // Generators stand outside transaction control, so an insert that fails leaves a gap in the
    // numbers.
    const int id = NextGenId(transaction, Generator::GEN_ID_DOC);
    // VID_SEND 0 is PackNotSent, and DATE_SEND is left out, so a new package starts unsent.
    run(transaction,
        QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCNUM, DOCDATE, KOMMENT, CNT_IZD_MAX, VID_SEND) "
                       "values (:id, :n, :d, :k, :m, 0)"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("n"), values.docnum},
         {QStringLiteral("d"), values.docdate},
         {QStringLiteral("k"), values.komment},
         {QStringLiteral("m"), values.cntIzdMax}});
    unit.Commit();
    return id;
}

int CreatePackageForChoice(fb::Transaction &transaction, const QDate &today)
{
    TUnitOfWork unit(transaction);
    const int id = NextGenId(transaction, Generator::GEN_ID_DOC);
    // With id 41 the package gets number 42. The product limit of 0 means none, and KOMMENT is
    // left out.
    run(transaction,
        QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCNUM, DOCDATE, CNT_IZD_MAX, VID_SEND) "
                       "values (:id, :n, :d, 0, 0)"),
        {{QStringLiteral("id"), id}, {QStringLiteral("n"), id + 1}, {QStringLiteral("d"), today}});
    unit.Commit();
    return id;
}

bool UpdatePackage(fb::Transaction &transaction, int idPack, const PackValues &values)
{
    TUnitOfWork unit(transaction);
    // The row count tells whether the package was there: the key matches one row or, after a
    // deletion elsewhere, none. That is not an error here, and the unit is committed either way.
    const bool there = run(transaction,
        QStringLiteral("update DOC_PACK_ZAG set DOCNUM = :n, DOCDATE = :d, KOMMENT = :k, CNT_IZD_MAX = :m "
                       "where ID_DOC = :id"),
        {{QStringLiteral("id"), idPack},
         {QStringLiteral("n"), values.docnum},
         {QStringLiteral("d"), values.docdate},
         {QStringLiteral("k"), values.komment},
         {QStringLiteral("m"), values.cntIzdMax}}) > 0;
    unit.Commit();
    return there;
}

bool PackageExists(fb::Transaction &transaction, int idPack)
{
    fb::Query q(transaction, QStringLiteral("select 1 from DOC_PACK_ZAG where ID_DOC = :id"));
    q.setParam(QStringLiteral("id"), idPack);
    q.execute();
    return q.next();
}

std::optional<bool> LockPackageSent(fb::Transaction &transaction, int idPack)
{
    // The lock lasts as long as the surrounding transaction work, so a caller that acts on the
    // answer must do so in the same unit of work.
    fb::Query q(transaction, QStringLiteral("select DATE_SEND, VID_SEND from DOC_PACK_ZAG where ID_DOC = :id with lock"));
    q.setParam(QStringLiteral("id"), idPack);
    q.execute();
    if (!q.next())
        return std::nullopt;
    // The arguments follow the column order of the select: DATE_SEND first, then VID_SEND.
    return PackageIsSent(q.value(0), q.value(1));
}

PackChange DeletePackage(fb::Transaction &transaction, int idPack)
{
    TUnitOfWork unit(transaction);
    // Read in the same unit: a package sent meanwhile stays.
    if (LockPackageSent(transaction, idPack).value_or(false))
        return PackChange::Sent;
    // The members go with it (the schema cascades), and their orders leave the package.
    const qint64 deleted =
        run(transaction, QStringLiteral("delete from DOC_PACK_ZAG where ID_DOC = :id"), {{QStringLiteral("id"), idPack}});
    unit.Commit();
    // A missing package gives no value from the lock, which value_or turns into "not sent"; the
    // delete then hits no row and the answer is Gone.
    return deleted > 0 ? PackChange::Done : PackChange::Gone;
}

PackChange RemoveFromPackage(fb::Transaction &transaction, int idPack, int idStr)
{
    TUnitOfWork unit(transaction);
    // The lock is taken on the package row, not on the member, because the sent state is kept
    // there. Returning here leaves the unit without a commit, and nothing has been written.
    if (LockPackageSent(transaction, idPack).value_or(false))
        return PackChange::Sent;
    // Both keys are required, so a member row of another package is not touched. Gone therefore
    // means either that the package is missing or that it has no such row.
    const qint64 deleted = run(transaction, QStringLiteral("delete from DOC_PACK_CNT where ID_DOC = :id and ID_STR = :s"),
                               {{QStringLiteral("id"), idPack}, {QStringLiteral("s"), idStr}});
    unit.Commit();
    return deleted > 0 ? PackChange::Done : PackChange::Gone;
}

bool MarkPackageSent(fb::Transaction &transaction, int idPack, PackSendKind kind, const QDateTime &when,
                     const std::optional<QString> &guid)
{
    TUnitOfWork unit(transaction);
    const bool there =
        run(transaction, QStringLiteral("update DOC_PACK_ZAG set DATE_SEND = :t, VID_SEND = :v where ID_DOC = :id"),
            {{QStringLiteral("id"), idPack}, {QStringLiteral("t"), when}, {QStringLiteral("v"), int(kind)}}) > 0;
    // Only a sending that brings a GUID writes PACK_GUID; otherwise the stored value stays as it
    // was. Both updates share one unit, so kind, time and GUID are committed together.
    if (guid && there)
        run(transaction, QStringLiteral("update DOC_PACK_ZAG set PACK_GUID = :g where ID_DOC = :id"),
            {{QStringLiteral("id"), idPack}, {QStringLiteral("g"), *guid}});
    unit.Commit();
    return there;
}

bool MarkPackageUnsent(fb::Transaction &transaction, int idPack)
{
    TUnitOfWork unit(transaction);
    // Date and kind are reset together, since LockPackageSent judges by both. PACK_GUID is not
    // cleared.
    const bool there =
        run(transaction, QStringLiteral("update DOC_PACK_ZAG set DATE_SEND = NULL, VID_SEND = 0 where ID_DOC = :id"),
            {{QStringLiteral("id"), idPack}}) > 0;
    unit.Commit();
    return there;
}

QString PackFileName(const QString &lastPath, const QString &defaultFolder, int idPack, int depno)
{
    // The remembered folder may have been removed or be on a drive that is no longer connected, so
    // it is used only if it exists now.
    const QString folder = !lastPath.isEmpty() && QFileInfo(lastPath).isDir() ? lastPath : defaultFolder;
    return QDir(folder).filePath(QStringLiteral("Pack № %1 dep %2.zip").arg(idPack).arg(depno));
}

QString PackInfoText(int idPack, int depno)
{
    // The words come from the message table, so the text, and the file name PackFileFileName makes
    // from it, follow the wording there.
    return msg(MsgId::PackageNumber) + QLatin1Char(' ') + QString::number(idPack) + QLatin1Char(' ') +
           msg(MsgId::Department) + QLatin1Char(' ') + QString::number(depno);
}

QString PackFileFileName(const QString &folder, int idPack, int depno)
{
    return QDir(folder).filePath(PackInfoText(idPack, depno) + QStringLiteral(".zip"));
}

int PackageDepno(fb::Transaction &transaction, int idPack)
{
    // Grouping gives one row per department, however many orders the package holds.
    fb::Query q(transaction, QStringLiteral("select z.DEPNO from DOC_PACK_CNT c join DOC_ACC_ZAG z on z.ID_DOC = "
                                            "c.ID_DOC_ACC where c.ID_DOC = :id group by z.DEPNO"));
    q.setParam(QStringLiteral("id"), idPack);
    q.execute();
    int depno = 0, rows = 0;
    // Stops at the second department. One row leaves rows at 1 and returns its number; two rows,
    // say 3 and 5, leave rows at 2 and give 0; an empty package leaves 0 and also gives 0.
    while (q.next() && ++rows < 2)
        depno = q.toInt(0);
    return rows == 1 ? depno : 0;
}

} // namespace exchange
