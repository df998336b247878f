/*
 * Keeps five datasets that follow the journal's current order and runs the actions that change
 * their rows. An added or edited row goes through runDialog, while a deleted row or a turned
 * picture goes straight to afterChange; both ways meet in apply, which writes in one unit of work.
 * Inserting an accessory set is the exception, as its window does the writing and the page is only
 * read again. Changes to accessories, jobs and payments recalculate the order's totals, while crew
 * movements and files do not. The pages hold references to the journal, so it must outlive them.
 */
#include "orders/AccSide.h"

#include "core/DbError.h"
#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QBuffer>
#include <QImage>
#include <QTransform>

#include <algorithm>

namespace {

// Quality of a turned picture: the turn itself loses nothing, so the new
// encoding should lose little.
constexpr int kRotateQuality = 90;

} // namespace

// The datasets and the recalculation work on the one transaction of TFrmData, which lets apply put
// both into a single unit. RecalcZag is a replaceable member, filled here with the real
// recalculation; its lambda holds the journal by reference.
TAccSidePages::TAccSidePages(TFrmData &data, TAccJournal &journal, QObject *parent)
    : QObject(parent), QSpDocAccAks(data.IBTransaction1), QSpDocAccJob(data.IBTransaction1),
      QSpDocAccPlat(data.IBTransaction1), QSpDocMovesBrig(data.IBTransaction1), QSpDocAccFiles(data.IBTransaction1),
      RecalcZag([&journal](fb::Transaction &tr, int idDoc) { RecalcAccZagSyma(tr, journal.EventScripts(), idDoc); }),
      m_data(data), m_journal(journal)
{
    // A new row of the order takes the order's id and the next number among
    // the order's rows.
    const auto numberedInOrder = [this](IdTable table, IdColumn column, const QString &field) {
        // An edited row leaves at once, so it keeps its key. The number is taken when the row is
        // posted and not when it is appended, so a cancelled dialog asks for none. The lambda is
        // called long after this constructor has returned, which is why it holds its own copies of
        // the table, column and field name.
        return [this, table, column, field](Dataset &d) {
            if (d.state() != Dataset::Insert)
                return;
            d.setField(QStringLiteral("ID_DOC"), idDoc());
            d.setField(field, NextMaxId(m_data.IBTransaction1, table, column, {{IdColumn::ID_DOC, idDoc()}}));
        };
    };

    QSpDocAccAks.setObjectName(QStringLiteral("QSpDocAccAks"));
    // A written row is read again through its joins, so that it shows its
    // names as the page read anew would.
    const QString aks = QStringLiteral(
        "select a.id_doc, a.id_oper, a.id_str, a.id_mat, a.id_color, a.kol, a.cnt, a.w, a.h, a.koeff, a.zena_seb, "
        "a.zena_exp, a.kurs, a.massa, a.is_cad, a.id_nabor, a.id_aks_nabor, a.s_not, a.syma_seb_val, a.syma_exp_val, "
        "m.name mat_name, m.art, m.unit2, col.name color_name, c.ordno, n.name nabor_name "
        "from doc_acc_cnt_aks a "
        "left join spr_mat m on m.id_mat = a.id_mat "
        "left join spr_color col on col.id_color = a.id_color "
        "left join doc_acc_cnt c on c.id_doc = a.id_doc and c.id_str = a.id_str "
        "left join aks_nabor_zag n on n.id_nabor = a.id_nabor ");
    // The shared text ends in a space so that either where clause can follow it. Both queries
    // therefore return the same columns, and a row read again fills the same fields as the whole
    // page does.
    QSpDocAccAks.setSelectSql(aks + QStringLiteral("where a.id_doc = :id_doc order by a.id_oper"));
    QSpDocAccAks.setRefreshSql(aks + QStringLiteral("where a.id_doc = :id_doc and a.id_oper = :id_oper"));
    // A width of 0 and a count of 0 are stored as NULL.
    QSpDocAccAks.setInsertSql(QStringLiteral(
        "insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, id_color, kol, cnt, w, h, koeff, zena_seb, "
        "zena_exp, kurs, massa, is_cad, id_nabor, id_aks_nabor, s_not) values (:id_doc, :id_oper, :id_str, :id_mat, "
        ":id_color, :kol, nullif(cast(:cnt as integer), 0), nullif(cast(:w as double precision), 0), :h, :koeff, "
        ":zena_seb, :zena_exp, :kurs, :massa, :is_cad, :id_nabor, :id_aks_nabor, :s_not)"));
    // The casts fix the parameter types, so a width of 0.5 reaches nullif as a double and only an
    // exact 0 becomes NULL. id_nabor and id_aks_nabor are left out on purpose of the key and the
    // values alike: an edited line stays tied to the set it came from. The old_ parameters find
    // the row by its stored key.
    QSpDocAccAks.setModifySql(QStringLiteral(
        "update doc_acc_cnt_aks set id_str = :id_str, id_mat = :id_mat, id_color = :id_color, kol = :kol, "
        "cnt = nullif(cast(:cnt as integer), 0), w = nullif(cast(:w as double precision), 0), h = :h, koeff = :koeff, "
        "zena_seb = :zena_seb, zena_exp = :zena_exp, kurs = :kurs, massa = :massa, is_cad = :is_cad, s_not = :s_not "
        "where id_doc = :old_id_doc and id_oper = :old_id_oper"));
    QSpDocAccAks.setDeleteSql(
        QStringLiteral("delete from doc_acc_cnt_aks where id_doc = :old_id_doc and id_oper = :old_id_oper"));
    QSpDocAccAks.beforePost = numberedInOrder(IdTable::DOC_ACC_CNT_AKS, IdColumn::ID_OPER, QStringLiteral("ID_OPER"));

    QSpDocAccJob.setObjectName(QStringLiteral("QSpDocAccJob"));
    const QString job = QStringLiteral(
        "select j.id_doc, j.id_oper, j.id_mat, j.id_color, j.kol, j.zena_seb, j.zena_exp, j.kurs, j.massa, "
        "j.syma_seb_val, j.syma_exp_val, m.art, m.name mat_name, m.unit, col.name color_name "
        "from doc_acc_job j "
        "left join spr_mat m on m.id_mat = j.id_mat "
        "left join spr_color col on col.id_color = j.id_color ");
    QSpDocAccJob.setSelectSql(job + QStringLiteral("where j.id_doc = :id_doc order by j.id_oper"));
    QSpDocAccJob.setRefreshSql(job + QStringLiteral("where j.id_doc = :id_doc and j.id_oper = :id_oper"));
    QSpDocAccJob.setInsertSql(QStringLiteral(
        "insert into doc_acc_job (id_doc, id_oper, id_mat, id_color, kol, zena_seb, zena_exp, kurs, massa) "
        "values (:id_doc, :id_oper, :id_mat, :id_color, :kol, :zena_seb, :zena_exp, :kurs, :massa)"));
    QSpDocAccJob.setModifySql(QStringLiteral(
        "update doc_acc_job set id_mat = :id_mat, id_color = :id_color, kol = :kol, zena_seb = :zena_seb, "
        "zena_exp = :zena_exp, kurs = :kurs, massa = :massa where id_doc = :old_id_doc and id_oper = :old_id_oper"));
    QSpDocAccJob.setDeleteSql(
        QStringLiteral("delete from doc_acc_job where id_doc = :old_id_doc and id_oper = :old_id_oper"));
    QSpDocAccJob.beforePost = numberedInOrder(IdTable::DOC_ACC_JOB, IdColumn::ID_OPER, QStringLiteral("ID_OPER"));

    QSpDocAccPlat.setObjectName(QStringLiteral("QSpDocAccPlat"));
    QSpDocAccPlat.setSelectSql(QStringLiteral(
        "select p.id_doc, p.id_plat, p.docdate, p.docnum, p.syma, p.vid, p.not_act, p.komment, p.user_name, "
        "t.name vid_name from doc_acc_plat p left join spr_tip_plat t on t.id_tip_plat = p.vid "
        "where p.id_doc = :id_doc order by p.docdate, p.id_plat"));
    QSpDocAccPlat.setInsertSql(QStringLiteral(
        "insert into doc_acc_plat (id_doc, id_plat, docdate, docnum, syma, vid, not_act, komment) "
        "values (:id_doc, :id_plat, :docdate, :docnum, :syma, :vid, :not_act, :komment)"));
    QSpDocAccPlat.setModifySql(QStringLiteral(
        "update doc_acc_plat set docdate = :docdate, docnum = :docnum, syma = :syma, vid = :vid, not_act = :not_act, "
        "komment = :komment where id_doc = :old_id_doc and id_plat = :old_id_plat"));
    QSpDocAccPlat.setDeleteSql(
        QStringLiteral("delete from doc_acc_plat where id_doc = :old_id_doc and id_plat = :old_id_plat"));
    QSpDocAccPlat.setRefreshSql(QStringLiteral(
        "select p.id_doc, p.id_plat, p.docdate, p.docnum, p.syma, p.vid, p.not_act, p.komment, p.user_name, "
        "t.name vid_name from doc_acc_plat p left join spr_tip_plat t on t.id_tip_plat = p.vid "
        "where p.id_doc = :id_doc and p.id_plat = :id_plat"));
    // Accessory, job and movement rows are numbered within their order, but a payment takes its id
    // from a database generator. A generator does not step back on a rollback, so a payment that
    // failed to be written can leave a gap in the ids.
    QSpDocAccPlat.beforePost = [this](Dataset &d) {
        if (d.state() != Dataset::Insert)
            return;
        d.setField(QStringLiteral("ID_DOC"), idDoc());
        d.setField(QStringLiteral("ID_PLAT"), NextGenId(m_data.IBTransaction1, Generator::GEN_ID_PLAT));
    };

    QSpDocMovesBrig.setObjectName(QStringLiteral("QSpDocMovesBrig"));
    const QString moves = QStringLiteral(
        "select m.id_doc, m.id_move, m.fdate, m.docnum, m.id_brig, m.id_vid_move, m.syma, m.komment, "
        "m.cloud_id_doc, v.name vid_move_name, b.name brig_name from doc_moves_brig m "
        "left join spr_brig_moves v on v.id_move = m.id_vid_move "
        "left join spr_brig b on b.id_brig = m.id_brig ");
    QSpDocMovesBrig.setSelectSql(moves + QStringLiteral("where m.id_doc = :id_doc order by m.fdate, m.id_move"));
    QSpDocMovesBrig.setRefreshSql(moves + QStringLiteral("where m.id_doc = :id_doc and m.id_move = :id_move"));
    // cloud_id_doc is read by the select but left out of both the insert and the update, so
    // editing a movement here leaves its tie to the cloud as it was.
    QSpDocMovesBrig.setInsertSql(QStringLiteral(
        "insert into doc_moves_brig (id_doc, id_move, fdate, docnum, id_brig, id_vid_move, syma, komment) "
        "values (:id_doc, :id_move, :fdate, :docnum, :id_brig, :id_vid_move, :syma, :komment)"));
    QSpDocMovesBrig.setModifySql(QStringLiteral(
        "update doc_moves_brig set fdate = :fdate, docnum = :docnum, id_brig = :id_brig, id_vid_move = :id_vid_move, "
        "syma = :syma, komment = :komment where id_doc = :old_id_doc and id_move = :old_id_move"));
    QSpDocMovesBrig.setDeleteSql(
        QStringLiteral("delete from doc_moves_brig where id_doc = :old_id_doc and id_move = :old_id_move"));
    QSpDocMovesBrig.beforePost = numberedInOrder(IdTable::DOC_MOVES_BRIG, IdColumn::ID_MOVE, QStringLiteral("ID_MOVE"));

    QSpDocAccFiles.setObjectName(QStringLiteral("QSpDocAccFiles"));
    QSpDocAccFiles.setSelectSql(QStringLiteral(
        "select id_doc, id_file, file_name, file_ext, file_guid, body, preview, komment from doc_acc_files "
        "where id_doc = :id_doc order by id_file"));
    // This page has no insert, delete or refresh statement. Rows are only read and have their two
    // pictures replaced, so the name, extension and comment of a file stay untouched.
    QSpDocAccFiles.setModifySql(QStringLiteral(
        "update doc_acc_files set body = :body, preview = :preview where id_doc = :old_id_doc and id_file = :old_id_file"));

    // The journal's order dataset becomes the master of all five, so their :id_doc follows its
    // current row. This comes last, when each page has its SQL and its hooks.
    for (Dataset *d : {&QSpDocAccAks, &QSpDocAccJob, &QSpDocAccPlat, &QSpDocMovesBrig, &QSpDocAccFiles})
        d->setMaster(&m_journal.QSpDocAccZag);
}

// Pages that are already open are passed over, so a repeated call does not read them again.
void TAccSidePages::Open()
{
    for (Dataset *d : {&QSpDocAccPlat, &QSpDocAccFiles, &QSpDocMovesBrig, &QSpDocAccJob, &QSpDocAccAks}) {
        if (!d->isActive())
            d->open();
    }
}

// Unlike Open, this does not test whether a page is active: reopen is called on each of the five.
void TAccSidePages::Reopen()
{
    for (Dataset *d : {&QSpDocAccAks, &QSpDocAccJob, &QSpDocAccPlat, &QSpDocMovesBrig, &QSpDocAccFiles})
        d->reopen();
}

void TAccSidePages::Close()
{
    for (Dataset *d : {&QSpDocAccAks, &QSpDocAccJob, &QSpDocAccPlat, &QSpDocMovesBrig, &QSpDocAccFiles})
        d->close();
}

int TAccSidePages::idDoc() const
{
    return m_journal.CurrentIdDoc();
}

int TAccSidePages::idStr() const
{
    return m_journal.CurrentIdStr();
}

// A line id of 0 means that no order line is chosen, and the count is then 1. With a line of 3
// pieces chosen, a new accessory starts with CNT 3 and KOL 3; with none chosen it starts with 1
// and 1.
int TAccSidePages::lineKol() const
{
    return idStr() != 0 ? m_journal.QSpDocAccCnt.field(QStringLiteral("KOL")).toInt() : 1;
}

// The rows are written first, so that the recalculation, running on the same transaction, works
// with the changed rows. If either step throws, Commit is not reached. The unit is local to the
// try block, so it has already been destroyed when the handler drops the pending changes, and the
// exception then goes on to the caller.
void TAccSidePages::apply(Dataset &d, bool recalc)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    try {
        TUnitOfWork unit(tr);
        d.applyUpdates();
        if (recalc)
            RecalcZag(tr, idDoc());
        unit.Commit();
    } catch (...) {
        // Nothing of the change stays, in the database or on the page.
        d.cancelUpdates();
        throw;
    }
}

// The journal's row is read again only after the commit, when the new totals are in the database.
// If apply throws, this step is skipped and the journal keeps the row it had.
void TAccSidePages::afterChange(Dataset &d, bool recalc)
{
    apply(d, recalc);
    if (recalc)
        m_journal.RefreshZagRow();
}

// The guard of accessory and job lines. Payments go through platGuard and crew movements through
// ownOrder instead.
bool TAccSidePages::canEdit()
{
    return CanEditAcc(m_data.IBTransaction1, idDoc(), m_data.Rights, m_data.UserName);
}

// The right is tested first, so the author's name matters only to users who lack it. The refusal
// message is shown here, and callers just return false.
bool TAccSidePages::ownOrder()
{
    if (m_data.Rights[Right::EditOthersAccounts]
        || IsOwnAcc(m_journal.QSpDocAccZag.field(QStringLiteral("SOTR_NAME")).toString(), m_data.UserName))
        return true;
    ShowMessage(msg(MsgId::MainOwnAccountsOnly));
    return false;
}

// Adding needs EnterPayments; changing and deleting need ChangePayments on top of it. A user with
// EnterPayments alone passes platGuard(false) and is refused by platGuard(true). The order's state
// and its author are tested after that, and each refusal shows its own message.
bool TAccSidePages::platGuard(bool change)
{
    if (!m_data.Rights[Right::EnterPayments] || (change && !m_data.Rights[Right::ChangePayments])) {
        ShowMessage(msg(change ? MsgId::MainNoRightEditPayments : MsgId::MainNoRightEnterPayments));
        return false;
    }
    // An empty IS_FACT also reads as 0 and so counts as not ready.
    if (!m_data.Rights[Right::EditPaymentsNotReady] && m_journal.QSpDocAccZag.field(QStringLiteral("IS_FACT")).toInt() == 0) {
        ShowMessage(msg(MsgId::MainPaymentsNeedReady));
        return false;
    }
    // Payments belong to the order: only its author changes them, unless the
    // user may edit other users' orders.
    return ownOrder();
}

bool TAccSidePages::rowStillThere(Dataset &d)
{
    if (d.refreshRow())
        return true;
    ShowMessage(msg(MsgId::MainRowNotFound));
    d.reopen();
    return false;
}

// The row must already be in insert or edit state, through append() or edit(). Cancelling on each
// early way out matters because the same dataset serves the next action, which would otherwise
// meet a half-filled row. An error after the post is a different case: the row is then a pending
// change, and apply undoes it with cancelUpdates.
bool TAccSidePages::runDialog(Dataset &d, const std::function<bool()> &dialog, bool recalc)
{
    bool ok = false;
    try {
        ok = dialog();
    } catch (...) {
        d.cancel();
        throw;
    }
    if (!ok) {
        d.cancel();
        return false;
    }
    // Posting also runs beforePost, which gives a new row its key and may query the database, so a
    // failure there has to cancel the row too.
    try {
        d.post();
    } catch (...) {
        d.cancel();
        throw;
    }
    afterChange(d, recalc);
    // The dialog and the write statements do not supply everything the page shows. Joined names
    // such as mat_name, and sums such as syma_seb_val, come only from reading the row back.
    d.refreshRow();
    return true;
}

bool TAccSidePages::AAksAddExecute()
{
    if (!Windows.ChooseMat || m_journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked())
            return false;
        // The lock object is local to this lambda, so the order stays locked while the materials
        // book runs, and AAksAddMat counts on that instead of locking by itself. The result of
        // each AAksAddMat call is dropped: a cancelled line dialog does not stop the user from
        // choosing further materials.
        Windows.ChooseMat(Settings().AUTO_FILTER_MAT ? kTipMatAks : 0, [this](int idMat) { AAksAddMat(idMat); });
        // True means that the book was opened, not that a line was added.
        return true;
    });
}

bool TAccSidePages::AAksAddMat(int idMat)
{
    if (!Windows.EditAks)
        return false;
    return RunReported([this, idMat] {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("select massa, h_prof, tip_razmer from spr_mat where id_mat = :id_mat"));
        q.setParam(QStringLiteral("id_mat"), idMat);
        q.execute();
        // A material that is not in spr_mat ends the action before append(), so no empty row is
        // left on the page.
        if (!q.next())
            return false;
        const QVariant massa = q.value(0);
        const double hProf = q.isNull(1) ? 0.0 : q.value(1).toDouble();
        const int tipRazmer = q.value(2).toInt();
        Dataset &a = QSpDocAccAks;
        a.append();
        a.setField(QStringLiteral("ID_STR"), idStr());
        a.setField(QStringLiteral("W"), 0);
        // The material's h_prof is proposed only if the setting is on, the value is not 0 and
        // tip_razmer is 2. With h_prof 600 and tip_razmer 2 the line starts with H 600; with
        // tip_razmer 1 it starts with 0.
        a.setField(QStringLiteral("H"), Settings().AKS_DEFAULT_WIDTH && hProf != 0 && tipRazmer == 2 ? hProf : 0.0);
        a.setField(QStringLiteral("S_NOT"), 0);
        a.setField(QStringLiteral("CNT"), lineKol());
        a.setField(QStringLiteral("KOL"), lineKol());
        a.setField(QStringLiteral("ID_MAT"), idMat);
        a.setField(QStringLiteral("MASSA"), massa);
        // The line stores its own copy of the order's KURS, taken at the moment it is added.
        a.setField(QStringLiteral("KURS"), m_journal.QSpDocAccZag.field(QStringLiteral("KURS")));
        a.setField(QStringLiteral("IS_CAD"), QStringLiteral("F"));
        return runDialog(a, [&] {
            if (!Windows.EditAks(a, idDoc()))
                return false;
            // Set once more after the dialog, so that the line is stored with F whatever the
            // dialog did to the row. AAksModExecute refuses lines marked T, so this value keeps
            // the line editable.
            a.setField(QStringLiteral("IS_CAD"), QStringLiteral("F"));
            return true;
        }, true);
    });
}

bool TAccSidePages::AAksAddKomplExecute()
{
    if (!Windows.AddKompl || m_journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        // The window writes and recalculates by itself, so nothing is pending here and apply is
        // not needed. On success the page and the journal's row are read again to show the result;
        // on false they stay as they are.
        if (!Windows.AddKompl(idDoc(), idStr()))
            return false;
        QSpDocAccAks.reopen();
        m_journal.RefreshZagRow();
        return true;
    });
}

bool TAccSidePages::AAksModExecute()
{
    if (!Windows.EditAks || QSpDocAccAks.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        // A line marked T is refused before the lock is taken, so the order is not held just to
        // show a message.
        if (QSpDocAccAks.field(QStringLiteral("IS_CAD")).toString() == QLatin1String("T")) {
            ShowMessage(msg(MsgId::MainAccessoryFromCad));
            return false;
        }
        TAccLock lock(m_data, idDoc());
        // The order of these steps matters. The row is read again only once the lock is held, and
        // edit() comes after that, so the dialog starts from the fresh values and a vanished row
        // is never put into edit state.
        if (!lock.locked() || !rowStillThere(QSpDocAccAks))
            return false;
        Dataset &a = QSpDocAccAks;
        a.edit();
        return runDialog(a, [&] {
            if (!Windows.EditAks(a, idDoc()))
                return false;
            a.setField(QStringLiteral("IS_CAD"), QStringLiteral("F"));
            return true;
        }, true);
    });
}

bool TAccSidePages::AAksDelExecute()
{
    if (QSpDocAccAks.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked())
            return false;
        Dataset &a = QSpDocAccAks;
        // Ids are collected instead of row numbers because removing a row can shift those behind
        // it: once row 2 is gone, the former row 5 is row 4.
        QList<int> ids;
        for (int row : a.selectedRows())
            ids << a.value(row, QStringLiteral("ID_OPER")).toInt();
        if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        if (ids.size() < 2) {
            a.remove();
        } else {
            // With ids 4 and 7 selected, each is located anew and removed, and an id that is no
            // longer on the page is passed over. The removals stay pending until afterChange, so
            // they are written together or not at all.
            for (int id : std::as_const(ids)) {
                if (a.locate(QStringLiteral("ID_OPER"), id))
                    a.remove();
            }
        }
        afterChange(a, true);
        a.reopen();
        return true;
    });
}

bool TAccSidePages::AJobAddExecute()
{
    if (!Windows.ChooseMat || m_journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked())
            return false;
        // As with accessories, the lock spans the whole stay in the materials book, and AAddJobAcc
        // runs under it.
        Windows.ChooseMat(Settings().AUTO_FILTER_MAT ? kTipMatJob : 0, [this](int idMat) { AAddJobAcc(idMat); });
        return true;
    });
}

bool TAccSidePages::AAddJobAcc(int idMat)
{
    if (!Windows.EditJob)
        return false;
    return RunReported([this, idMat] {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select massa from spr_mat where id_mat = :id_mat"));
        q.setParam(QStringLiteral("id_mat"), idMat);
        q.execute();
        if (!q.next())
            return false;
        Dataset &j = QSpDocAccJob;
        j.append();
        j.setField(QStringLiteral("ID_MAT"), idMat);
        j.setField(QStringLiteral("MASSA"), q.value(0));
        // The job statements have no id_str, so a job belongs to the order and not to one of its
        // lines. Its quantity therefore starts at 1 and not at the chosen line's count.
        j.setField(QStringLiteral("KOL"), 1);
        j.setField(QStringLiteral("KURS"), m_journal.QSpDocAccZag.field(QStringLiteral("KURS")));
        return runDialog(j, [&] { return Windows.EditJob(j); }, true);
    });
}

bool TAccSidePages::AJobModExecute()
{
    if (!Windows.EditJob || QSpDocAccJob.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked() || !rowStillThere(QSpDocAccJob))
            return false;
        QSpDocAccJob.edit();
        return runDialog(QSpDocAccJob, [&] { return Windows.EditJob(QSpDocAccJob); }, true);
    });
}

bool TAccSidePages::AJobDelExecute()
{
    if (QSpDocAccJob.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!canEdit())
            return false;
        TAccLock lock(m_data, idDoc());
        // The question is asked with the lock already held, so that the order does not pass to
        // another user between the answer and the deletion. After a No, leaving the lambda ends
        // the lock object.
        if (!lock.locked() || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        QSpDocAccJob.remove();
        afterChange(QSpDocAccJob, true);
        return true;
    });
}

bool TAccSidePages::APlatAddExecute()
{
    if (!Windows.EditPlat || m_journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        if (!platGuard(false))
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked())
            return false;
        // The debt as it stands now, not as the journal read it.
        m_journal.RefreshZagRow();
        Dataset &p = QSpDocAccPlat;
        p.append();
        p.setField(QStringLiteral("KOMMENT"), QString());
        p.setField(QStringLiteral("VID"), 0);
        p.setField(QStringLiteral("DOCDATE"), Today());
        // Taken from the row refreshed just above, which is why the refresh has to come first.
        // With a SYMA_DOLG of 1500 the dialog opens on a payment of 1500, the whole remaining
        // debt.
        p.setField(QStringLiteral("SYMA"), m_journal.QSpDocAccZag.field(QStringLiteral("SYMA_DOLG")));
        p.setField(QStringLiteral("NOT_ACT"), 0);
        return runDialog(p, [&] { return Windows.EditPlat(p, idDoc()); }, true);
    });
}

bool TAccSidePages::APlatModExecute()
{
    if (!Windows.EditPlat || QSpDocAccPlat.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!platGuard(true))
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked() || !rowStillThere(QSpDocAccPlat))
            return false;
        Dataset &p = QSpDocAccPlat;
        p.edit();
        return runDialog(p, [&] { return Windows.EditPlat(p, 0); }, true);
    });
}

bool TAccSidePages::APlatDelExecute()
{
    if (QSpDocAccPlat.currentRow() < 0)
        return false;
    return RunReported([this] {
        // Deleting counts as a change, so it needs both payment rights.
        if (!platGuard(true))
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked() || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        QSpDocAccPlat.remove();
        afterChange(QSpDocAccPlat, true);
        return true;
    });
}

bool TAccSidePages::AReklZagAddExecute()
{
    if (!Windows.EditMove || m_journal.QSpDocAccZag.isEmpty())
        return false;
    return RunReported([this] {
        if (!ownOrder())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked())
            return false;
        Dataset &m = QSpDocMovesBrig;
        m.append();
        // FDATE carries a time as well, so midnight is given explicitly and a new movement holds
        // the bare day.
        m.setField(QStringLiteral("FDATE"), QDateTime(Today(), QTime(0, 0)));
        m.setField(QStringLiteral("ID_VID_MOVE"), 0);
        // The last argument is false because movements have no part in the order's totals; the
        // journal's row is not read again either.
        return runDialog(m, [&] { return Windows.EditMove(m, idDoc(), false); }, false);
    });
}

bool TAccSidePages::AReklZagModExecute()
{
    if (!Windows.EditMove || QSpDocMovesBrig.currentRow() < 0)
        return false;
    return RunReported([this] {
        if (!ownOrder())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked() || !rowStillThere(QSpDocMovesBrig))
            return false;
        Dataset &m = QSpDocMovesBrig;
        // An empty CLOUD_ID_DOC reads as 0 and marks a local movement. The value is taken after
        // rowStillThere, so it comes from the row as just read again.
        const bool fromCloud = m.field(QStringLiteral("CLOUD_ID_DOC")).toInt() > 0;
        m.edit();
        return runDialog(m, [&] { return Windows.EditMove(m, idDoc(), fromCloud); }, false);
    });
}

bool TAccSidePages::AReklZagDelExecute()
{
    if (QSpDocMovesBrig.currentRow() < 0)
        return false;
    return RunReported([this] {
        // Tested before ownership and the lock because no right lifts this refusal.
        if (QSpDocMovesBrig.field(QStringLiteral("CLOUD_ID_DOC")).toInt() > 0) {
            ShowWarning(msg(MsgId::MainCloudMoveNoDelete), msg(MsgId::MainWarningCaption));
            return false;
        }
        if (!ownOrder())
            return false;
        TAccLock lock(m_data, idDoc());
        if (!lock.locked() || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return false;
        QSpDocMovesBrig.remove();
        afterChange(QSpDocMovesBrig, false);
        return true;
    });
}

// The current row is tested before its field is read. Only the extension is judged here; whether
// the bytes really hold a picture shows when ARotateExecute decodes them.
bool TAccSidePages::CanViewFile() const
{
    return QSpDocAccFiles.isActive() && QSpDocAccFiles.currentRow() >= 0
           && IsJpgFileExt(QSpDocAccFiles.field(QStringLiteral("FILE_EXT")).toString());
}

bool TAccSidePages::ARotateExecute(bool right)
{
    if (!CanViewFile())
        return false;
    return RunReported([this, right] {
        Dataset &f = QSpDocAccFiles;
        // Both pictures are turned in memory before edit(), so a body that cannot be decoded ends
        // the action with the row untouched.
        const QByteArray body = RotateJpeg(f.field(QStringLiteral("BODY")).toByteArray(), right);
        if (body.isEmpty()) {
            ShowMessage(msg(MsgId::MainFileNotPicture));
            return false;
        }
        // A missing or broken preview stays as it is.
        const QByteArray preview = RotateJpeg(f.field(QStringLiteral("PREVIEW")).toByteArray(), right);
        f.edit();
        if (!preview.isEmpty())
            f.setField(QStringLiteral("PREVIEW"), preview);
        f.setField(QStringLiteral("BODY"), body);
        f.post();
        // Body and preview go out in one update, and the totals are left alone.
        afterChange(f, false);
        return true;
    });
}

// The sum does not look at not_act, so inactive payments reduce the debt too: a total of 1000 with
// payments of 300 and an inactive 200 gives 500. Without the inner coalesce an order with no
// payments would give NULL instead of its total. An unknown order gives 0, the same as one fully
// paid.
double AccDebtWithInactive(fb::Transaction &transaction, int idDoc)
{
    fb::Query q(transaction,
                QStringLiteral("select coalesce(z.syma, 0) - coalesce((select sum(p.syma) from doc_acc_plat p "
                               "where p.id_doc = z.id_doc), 0) from doc_acc_zag z where z.id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    return q.next() ? q.value(0).toDouble() : 0.0;
}

// Decodes the picture, turns it and encodes it again, so 800 by 600 becomes 600 by 800. JPEG
// encoding is lossy: four turns to the right restore the position but not the exact bytes. The
// result is also empty when the encoding fails, so callers must test it before they store it.
QByteArray RotateJpeg(const QByteArray &jpeg, bool right)
{
    QImage image;
    if (jpeg.isEmpty() || !image.loadFromData(jpeg, "JPG"))
        return {};
    const QImage turned = image.transformed(QTransform().rotate(right ? 90 : -90));
    QByteArray out;
    // The buffer writes straight into out, which must therefore live at least as long, and it has
    // to be open before save can use it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!turned.save(&buffer, "JPG", kRotateQuality))
        return {};
    return out;
}

// "jpg" and "Jpg" match, while "jpeg" and ".jpg" with its dot do not.
bool IsJpgFileExt(const QString &fileExt)
{
    return fileExt.toUpper() == QLatin1String("JPG");
}
