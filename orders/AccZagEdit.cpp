/*
 * Runs the order header window: keeps discounts, client and order number consistent while the user
 * edits, and decides whether the window may close. Header values live in the m_zag dataset, with a
 * working copy of the discount terms in m_discounts, from which the shown total is computed
 * without storing anything. Open() must come first, as it loads that copy. The flag m_react stops
 * changes made by this code from coming back in as user input. Clients are created and changed in
 * units of work of their own, and closing locks the chosen client and newly chosen book rows.
 */
#include "orders/AccZagEdit.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "orders/AccOperations.h"
#include "orders/AccSums.h"
#include "orders/ProgramWindows.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <iterator>

namespace {

// Ids tried past the first when another workstation takes the same one.
constexpr int kPredIdAttempts = 100;

struct Columns
{
    const char *prc;
    const char *syma;
};

// The Job case leaves the switch for the final return, which gives the function a result on every
// path.
Columns columnsOf(TDiscount kind)
{
    switch (kind) {
    case TDiscount::Acc:
        return {"S_ACC_PRC", "S_ACC_SYMA"};
    case TDiscount::Izd:
        return {"S_IZD_PRC", "S_IZD_SYMA"};
    case TDiscount::Aks:
        return {"S_AKS_PRC", "S_AKS_SYMA"};
    case TDiscount::Job:
        break;
    }
    return {"S_JOB_PRC", "S_JOB_SYMA"};
}

// This order is shared by the select and the text lines in PredChanged and by the percents arrays
// in NewPred and ModifyPred. Changing it in one place would put a client's percents on the wrong
// discounts.
constexpr TDiscount kKinds[] = {TDiscount::Acc, TDiscount::Izd, TDiscount::Aks, TDiscount::Job};

// NULL, blank text, 0 and text that is not a number all count as no client.
bool noPred(const QVariant &idPred)
{
    return idPred.isNull() || idPred.toString().trimmed().isEmpty() || idPred.toInt() == 0;
}

// Fifteen significant digits without trailing zeros: 12.5 prints as 12.5, and a sum such as 0.1 +
// 0.2 prints as 0.3.
QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

// The dialog's values as the counterparty's columns take them.
void bindPredValues(fb::Query &q, const TPredValues &v)
{
    // Sets every parameter that the insert and the update share; id_pred is left to the caller, so
    // a new column has to be added here and in both statements.
    q.setParam(QStringLiteral("id_group"), v.id_group);
    q.setParam(QStringLiteral("name"), v.name.trimmed());
    q.setParam(QStringLiteral("adres"), v.adres.trimmed());
    q.setParam(QStringLiteral("phone"), v.phone.trimmed());
    q.setParam(QStringLiteral("inn"), v.inn.trimmed());
    q.setParam(QStringLiteral("passport"), v.passport.trimmed());
    q.setParam(QStringLiteral("s_acc_prc"), v.s_acc_prc);
    q.setParam(QStringLiteral("s_izd_prc"), v.s_izd_prc);
    q.setParam(QStringLiteral("s_aks_prc"), v.s_aks_prc);
    q.setParam(QStringLiteral("s_job_prc"), v.s_job_prc);
}

// Another workstation may have deleted the group chosen in the client's
// dialog since the dialog listed it; the lock keeps it until the client is
// written. "Все" (0) is no row.
bool holdPredGroup(fb::Transaction &transaction, int idGroup)
{
    return idGroup == 0 || HoldBookRow(transaction, QStringLiteral("spr_pred_group"), QStringLiteral("id_group"), idGroup);
}

// Only Written means that something was stored; the other two results tell the caller which row
// has disappeared.
enum class PredUpdate { Written, ClientGone, GroupGone };

// Writes the dialog's values over counterparty `idPred` and publishes them.
// Throws fb::Error (a lock conflict when another workstation is changing the
// counterparty or deleting the group); stores nothing unless written.
PredUpdate UpdatePred(fb::Transaction &tr, int idPred, const TPredValues &v)
{
    TUnitOfWork unit(tr);
    // The group is locked before the client is written, so it cannot disappear between the check
    // and the commit. Returning here or below without Commit() stores nothing.
    if (!holdPredGroup(tr, v.id_group))
        return PredUpdate::GroupGone;
    fb::Query update(tr, QStringLiteral("update spr_pred set id_group = :id_group, name = :name, adres = :adres, "
                                        "phone = :phone, inn = :inn, passport = :passport, s_acc_prc = :s_acc_prc, "
                                        "s_izd_prc = :s_izd_prc, s_aks_prc = :s_aks_prc, s_job_prc = :s_job_prc "
                                        "where id_pred = :id_pred"));
    bindPredValues(update, v);
    update.setParam(QStringLiteral("id_pred"), idPred);
    update.execute();
    if (update.rowsAffected() == 0)
        return PredUpdate::ClientGone; // deleted elsewhere while the dialog was open
    unit.Commit();
    return PredUpdate::Written;
}

} // namespace

double AccZagTotal(fb::Transaction &transaction, int idDoc, const TAccZagTerms &terms)
{
    // The lines, accessories and jobs come from the database, but the header terms are replaced by
    // the ones being edited, so the user sees the effect of a discount before it is saved. For an
    // order without a header there are no lines and the total is that of an empty order.
    TAccOrder order = ReadAccOrder(transaction, idDoc);
    order.terms = terms;
    return AccShownTotal(AccZagSums(order).syma_exp);
}

bool IsAccNumberUnique(fb::Transaction &transaction, int idDoc, int depno, int docnum, int year)
{
    fb::Query q(transaction, QStringLiteral("select count(*) from doc_acc_zag where id_doc <> :id_doc and depno = :depno "
                                            "and docnum = :docnum and docyear = :docyear"));
    // Leaves the order itself out of the count, or saving an existing order under its own number
    // would be refused.
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docnum"), docnum);
    q.setParam(QStringLiteral("docyear"), year);
    q.execute();
    return !q.next() || q.value(0).toInt() == 0;
}

// Returns the new id, or nothing when the group or a requisite name has been deleted meanwhile. In
// that case the client row already inserted is not kept either, because the unit is committed only
// at the end.
std::optional<int> InsertPred(fb::Transaction &transaction, const TPredValues &v)
{
    TUnitOfWork unit(transaction);
    if (!holdPredGroup(transaction, v.id_group))
        return std::nullopt;
    fb::Query max(transaction, QStringLiteral("select max(id_pred) from spr_pred"));
    max.execute();
    // An empty table gives NULL for the maximum, and numbering then starts at 1.
    int idPred = (max.next() && !max.isNull(0) ? max.value(0).toInt() : 0) + 1;
    max.close();
    fb::Query insert(transaction,
                     QStringLiteral("insert into spr_pred (id_pred, id_group, name, adres, phone, inn, passport, s_acc_prc, "
                                    "s_izd_prc, s_aks_prc, s_job_prc) values (:id_pred, :id_group, :name, :adres, :phone, "
                                    ":inn, :passport, :s_acc_prc, :s_izd_prc, :s_aks_prc, :s_job_prc)"));
    // Another workstation may take the same id first: its key turns this
    // insert away, and the next id is tried.
    for (int attempt = 0;; ++attempt, ++idPred) {
        // A savepoint for each try lets a refused insert be undone alone, keeping the lock on the
        // group and the unit itself. With a highest id of 41 the first try is 42, and if that is
        // taken the next is 43.
        fb::Savepoint step(transaction);
        try {
            insert.setParam(QStringLiteral("id_pred"), idPred);
            bindPredValues(insert, v);
            insert.execute();
            step.release();
            break;
        } catch (const fb::Error &e) {
            step.rollback();
            // A lock conflict is treated like a duplicate key, since the other workstation's
            // insert of the same id may not be committed yet.
            const bool taken = e.kind() == fb::ErrorKind::UniqueKey || e.kind() == fb::ErrorKind::LockConflict;
            // The attempt number starts at 0, so the error is passed on after 101 tries: starting
            // at 42, the last id tried is 142. Errors of other kinds are passed on at once.
            if (!taken || attempt >= kPredIdAttempts)
                throw;
        }
    }
    fb::Query rekv(transaction, QStringLiteral("insert into spr_pred_rekv_value (id_rekv_name, fvalue, id_pred) "
                                               "values (:id_rekv_name, :fvalue, :id_pred)"));
    for (const auto &[idRekvName, value] : v.requisites) {
        // Requisites left blank get no row, so their names need no lock either.
        if (value.trimmed().isEmpty() || idRekvName == 0)
            continue;
        // Another workstation may have deleted a requisite name since the
        // dialog listed it; the lock keeps it until the values are written.
        if (!HoldBookRow(transaction, QStringLiteral("spr_pred_rekv_name"), QStringLiteral("id_rekv"), idRekvName))
            return std::nullopt;
        rekv.setParam(QStringLiteral("id_rekv_name"), idRekvName);
        rekv.setParam(QStringLiteral("fvalue"), value.trimmed());
        rekv.setParam(QStringLiteral("id_pred"), idPred);
        rekv.execute();
    }
    // The client and its requisites are published together; an exception or early return before
    // this point leaves neither.
    unit.Commit();
    return idPred;
}

TAccZagEdit::TAccZagEdit(TFrmData &data, Dataset &zag, int idDoc, const TProgramWindows &windows)
    : m_data(data), m_zag(zag), m_idDoc(idDoc), m_windows(windows)
{
}

namespace {

// The header's fields that hold a row of a small book.
struct TBookField
{
    const char *field, *table, *key;
};
// Open() stores the starting values in this order and booksStillThere() compares them by the same
// index.
const TBookField kBookFields[] = {
    {"STATUS", "SPR_STATUS", "ID_STATUS"},
    {"TYP_DOMA", "SPR_TIP_DOMS", "ID_TIP"},
    {"ID_BLANK", "SPR_BLANK", "ID_BLANK"},
    {"ID_VAL", "SPR_VAL", "ID_VAL"},
};

} // namespace

void TAccZagEdit::Open()
{
    // Needed before anything else, because the setters ignore input while this is false.
    m_react = true;
    m_discounts = TAccZagTerms();
    if (m_idDoc != 0) {
        loadFromHeader();
        // Loaded here and not in loadFromHeader, so that later reloads after a change of client
        // keep the mounting percent set through SetPrcMont.
        m_discounts.prc_mont = m_zag.field(QStringLiteral("PRC_MONT")).toDouble();
    }
    RefreshDiscount();
    // Taken as unique until NumberChanged looks it up.
    m_unique = true;
    // Remembers which book rows the header referred to at the start, so that closing checks only
    // those the user has changed.
    m_openBooks.clear();
    for (const TBookField &book : kBookFields)
        m_openBooks << m_zag.field(QLatin1String(book.field));
}

// Overwrites the discounts and both switches in m_discounts with the header's values, dropping
// what was set only in the copy. Callers must write the header fields first and refresh the total
// afterwards.
void TAccZagEdit::loadFromHeader()
{
    const auto value = [this](const char *field) { return m_zag.field(QLatin1String(field)).toDouble(); };
    m_discounts.acc_prc = value("S_ACC_PRC");
    m_discounts.acc_syma = value("S_ACC_SYMA");
    m_discounts.izd_prc = value("S_IZD_PRC");
    m_discounts.izd_syma = value("S_IZD_SYMA");
    m_discounts.aks_prc = value("S_AKS_PRC");
    m_discounts.aks_syma = value("S_AKS_SYMA");
    m_discounts.job_prc = value("S_JOB_PRC");
    m_discounts.job_syma = value("S_JOB_SYMA");
    m_discounts.only_bauart = m_zag.field(QStringLiteral("S_ONLY_BAUART")).toString() == QLatin1String("T");
    m_discounts.not_mont = m_zag.field(QStringLiteral("S_NOT_MONT")).toInt() == 1;
}

// Reads the whole order from the database on each call, so it belongs after a completed change,
// not between two halves of one.
void TAccZagEdit::RefreshDiscount()
{
    m_total = AccZagTotal(m_data.IBTransaction1, m_idDoc, m_discounts);
}

void TAccZagEdit::setDiscount(TDiscount kind, double prc, double syma)
{
    switch (kind) {
    case TDiscount::Acc:
        m_discounts.acc_prc = prc;
        m_discounts.acc_syma = syma;
        break;
    case TDiscount::Izd:
        m_discounts.izd_prc = prc;
        m_discounts.izd_syma = syma;
        break;
    case TDiscount::Aks:
        m_discounts.aks_prc = prc;
        m_discounts.aks_syma = syma;
        break;
    case TDiscount::Job:
        m_discounts.job_prc = prc;
        m_discounts.job_syma = syma;
        break;
    }
}

void TAccZagEdit::fieldsChanged()
{
    if (FieldsChanged)
        FieldsChanged();
}

// A percent and a fixed sum exclude each other: entering 10 percent sets the percent to 10 and the
// sum to 0, in the header and in m_discounts alike. NULL is ignored, and ClearDiscount is the way
// to remove a discount.
void TAccZagEdit::SetPercent(TDiscount kind, const QVariant &value)
{
    if (!m_react || value.isNull())
        return;
    // Writing the fields and calling FieldsChanged can lead back into these setters. While the
    // flag is down such calls return at once; otherwise zeroing the sum could be taken for a typed
    // sum and erase the new percent.
    m_react = false;
    const Columns c = columnsOf(kind);
    m_zag.setField(QLatin1String(c.prc), value.toDouble());
    m_zag.setField(QLatin1String(c.syma), 0);
    setDiscount(kind, value.toDouble(), 0);
    RefreshDiscount();
    fieldsChanged();
    m_react = true;
}

void TAccZagEdit::SetSum(TDiscount kind, const QVariant &value)
{
    if (!m_react || value.isNull())
        return;
    m_react = false;
    const Columns c = columnsOf(kind);
    m_zag.setField(QLatin1String(c.syma), value.toDouble());
    // A percent of 0 is what marks the discount as a fixed sum, which RecalcAccZagSyma then stores
    // as typed.
    m_zag.setField(QLatin1String(c.prc), 0);
    setDiscount(kind, 0, value.toDouble());
    RefreshDiscount();
    fieldsChanged();
    m_react = true;
}

void TAccZagEdit::ClearDiscount(TDiscount kind)
{
    // Unlike the two setters this works even while reactions are off, so it puts the earlier state
    // back instead of switching them on.
    const bool react = m_react;
    m_react = false;
    const Columns c = columnsOf(kind);
    m_zag.setField(QLatin1String(c.prc), 0);
    m_zag.setField(QLatin1String(c.syma), 0);
    setDiscount(kind, 0, 0);
    RefreshDiscount();
    fieldsChanged();
    m_react = react;
}

void TAccZagEdit::SetOnlyBauart(bool on)
{
    if (!m_react)
        return;
    // Changes only the working copy and the total; the header field is not written here. The same
    // holds for SetNotMont and SetPrcMont.
    m_discounts.only_bauart = on;
    RefreshDiscount();
}

void TAccZagEdit::SetNotMont(bool on)
{
    if (!m_react)
        return;
    m_discounts.not_mont = on;
    RefreshDiscount();
}

void TAccZagEdit::SetPrcMont(const QVariant &value)
{
    if (!m_react || value.isNull())
        return;
    m_discounts.prc_mont = value.toDouble();
    RefreshDiscount();
}

// Writes only the header, with the sums set to 0 so that the percents take effect. The caller
// switches m_react off beforehand and calls loadFromHeader and RefreshDiscount afterwards, or the
// total would still show the old discounts.
void TAccZagEdit::applyPredPercents(const double percents[4])
{
    for (int i = 0; i < 4; ++i) {
        const Columns c = columnsOf(kKinds[i]);
        m_zag.setField(QLatin1String(c.prc), percents[i]);
        m_zag.setField(QLatin1String(c.syma), 0);
    }
}

void TAccZagEdit::PredChanged()
{
    const QVariant idPred = m_zag.field(QStringLiteral("ID_PRED"));
    // The dataset state is tested because the client's discounts are written into the record,
    // which must be open for inserting or editing.
    if (!m_react || noPred(idPred) || (m_zag.state() != Dataset::Insert && m_zag.state() != Dataset::Edit))
        return;
    fb::Query q(m_data.IBTransaction1,
                QStringLiteral("select s_acc_prc, s_izd_prc, s_aks_prc, s_job_prc from spr_pred where id_pred = :id_pred"));
    q.setParam(QStringLiteral("id_pred"), idPred.toInt());
    q.execute();
    if (!q.next())
        return;
    double percents[4];
    for (int i = 0; i < 4; ++i)
        percents[i] = q.value(i).toDouble();
    q.close();

    bool differs = false;
    for (int i = 0; i < 4; ++i) {
        const Columns c = columnsOf(kKinds[i]);
        // A fixed sum counts as a difference even when the percent matches: with a client at 5
        // percent, a header with 5 and sum 0 is equal, one with 5 and sum 100 is not.
        if (m_zag.field(QLatin1String(c.syma)).toDouble() != 0 || m_zag.field(QLatin1String(c.prc)).toDouble() != percents[i])
            differs = true;
    }
    if (differs) {
        static const char *const kLines[] = {"на счет: %1 ", "на изделия: %1 ", "на аксессуары: %1 ", "на работы: %1 "};
        QString text = QStringLiteral("Скидки по счету отличаются от скидок для клиента и будут заменены");
        for (int i = 0; i < 4; ++i)
            text += QLatin1Char('\n') + QString::fromUtf8(kLines[i]).arg(percents[i], 0, 'f', 2) + QLatin1Char('%');
        // Without the right to edit discounts the user is only told, and the client's percents are
        // put in. With it the user may answer no and keep the present ones.
        bool replace = true;
        if (m_data.Rights[Right::EditDiscounts])
            replace = AskQuestion(text + QStringLiteral("\nИзменить скидки на скидки по умолчанию?")) == MsgAnswer::Yes;
        else
            ShowMessage(text);
        m_react = false;
        if (replace)
            applyPredPercents(percents);
        m_react = true;
    }
    // Done also when nothing was replaced, so that m_discounts and the total match the header in
    // either case.
    loadFromHeader();
    RefreshDiscount();
    fieldsChanged();
}

void TAccZagEdit::ChoosePred(int idPred)
{
    // The field has to be set first, because PredChanged takes the client from the header.
    m_zag.setField(QStringLiteral("ID_PRED"), idPred);
    fieldsChanged();
    PredChanged();
}

void TAccZagEdit::NewPred()
{
    if (!m_windows.EditPred)
        return;
    std::optional<TPredValues> values = m_windows.EditPred(TPredValues(), true);
    int idPred = 0;
    // Refused: the dialog opens again with what the user entered.
    for (; values; values = m_windows.EditPred(*values, true)) {
        // Two failures can be mended by the user and lead back to the dialog: a group or requisite
        // name that has gone, and a lock held elsewhere. Other database errors leave the method,
        // with the header untouched.
        try {
            const std::optional<int> stored = InsertPred(m_data.IBTransaction1, *values);
            if (stored) {
                idPred = *stored;
                break;
            }
            ShowMessage(msg(MsgId::MainRowNotFound));
        } catch (const fb::Error &e) {
            if (e.kind() != fb::ErrorKind::LockConflict)
                throw;
            ShowMessage(msg(MsgId::DbErrorLockConflict));
        }
    }
    // The user cancelled, at once or after a refusal; the order keeps its client and discounts.
    if (!values)
        return;
    const bool react = m_react;
    // With reactions off, setting ID_PRED does not start PredChanged, which would compare and ask
    // about percents that have just been entered. The new client's percents go in without a
    // question.
    m_react = false;
    const double percents[4] = {values->s_acc_prc, values->s_izd_prc, values->s_aks_prc, values->s_job_prc};
    applyPredPercents(percents);
    m_zag.setField(QStringLiteral("ID_PRED"), idPred);
    loadFromHeader();
    RefreshDiscount();
    fieldsChanged();
    m_react = react;
}

void TAccZagEdit::ModifyPred()
{
    const QVariant current = m_zag.field(QStringLiteral("ID_PRED"));
    if (noPred(current)) {
        NewPred();
        return;
    }
    if (!m_windows.EditPred)
        return;
    const int idPred = current.toInt();
    fb::Transaction &tr = m_data.IBTransaction1;
    fb::Query q(tr, QStringLiteral("select id_group, name, adres, phone, inn, passport, s_acc_prc, s_izd_prc, s_aks_prc, "
                                   "s_job_prc from spr_pred where id_pred = :id_pred"));
    q.setParam(QStringLiteral("id_pred"), idPred);
    q.execute();
    if (!q.next()) {
        ShowMessage(msg(MsgId::HeaderClientNotFound));
        return;
    }
    // Kept unchanged beside the edited copy, so that after saving it can be seen whether a
    // discount percent was altered.
    TPredValues stored;
    stored.id_group = q.value(0).toInt();
    stored.name = q.value(1).toString();
    stored.adres = q.value(2).toString();
    stored.phone = q.value(3).toString();
    stored.inn = q.value(4).toString();
    stored.passport = q.value(5).toString();
    stored.s_acc_prc = q.value(6).toDouble();
    stored.s_izd_prc = q.value(7).toDouble();
    stored.s_aks_prc = q.value(8).toDouble();
    stored.s_job_prc = q.value(9).toDouble();
    q.close();

    // Reactions stay off while the dialog is open and the client is written, and each return from
    // here on has to put the earlier value back.
    const bool react = m_react;
    m_react = false;
    std::optional<TPredValues> edited = m_windows.EditPred(stored, false);
    // Refused: the dialog opens again with what the user entered.
    for (; edited; edited = m_windows.EditPred(*edited, false)) {
        try {
            const PredUpdate result = UpdatePred(tr, idPred, *edited);
            if (result == PredUpdate::Written)
                break;
            // Opening the dialog again would not help here, since the client row itself is gone. A
            // missing group falls through to the message below and another round.
            if (result == PredUpdate::ClientGone) {
                ShowMessage(msg(MsgId::HeaderClientNotFound));
                m_react = react;
                return;
            }
            ShowMessage(msg(MsgId::MainRowNotFound));
        } catch (const fb::Error &e) {
            if (e.kind() != fb::ErrorKind::LockConflict)
                throw;
            ShowMessage(msg(MsgId::DbErrorLockConflict));
        }
    }
    if (edited) {
        const double percents[4] = {edited->s_acc_prc, edited->s_izd_prc, edited->s_aks_prc, edited->s_job_prc};
        // The order is offered new discounts only when the client's percents changed in this
        // dialog. If the order already differed from the client and only the phone was edited, no
        // question is asked.
        const bool changed = percents[0] != stored.s_acc_prc || percents[1] != stored.s_izd_prc
                             || percents[2] != stored.s_aks_prc || percents[3] != stored.s_job_prc;
        if (changed && AskQuestion(msg(MsgId::HeaderAskUpdateDiscounts)) == MsgAnswer::Yes) {
            applyPredPercents(percents);
            loadFromHeader();
            RefreshDiscount();
        }
        // Called also when the discounts stay, because the client's name or other shown details
        // may have changed.
        fieldsChanged();
    }
    m_react = react;
}

bool TAccZagEdit::NumberChanged(bool fromDepartment)
{
    const int depno = m_zag.field(QStringLiteral("DEPNO")).toInt();
    const QDate date = m_zag.field(QStringLiteral("DOCDATE")).toDate();
    fb::Transaction &tr = m_data.IBTransaction1;
    // Only a new order takes the next free number when its department changes; a stored order
    // keeps its number and is just checked for uniqueness in the new department.
    if (fromDepartment && m_zag.state() == Dataset::Insert) {
        m_zag.setField(QStringLiteral("DOCNUM"), NextAccDocNum(tr, depno, date));
        fieldsChanged();
    }
    m_unique = IsAccNumberUnique(tr, m_idDoc, depno, m_zag.field(QStringLiteral("DOCNUM")).toInt(), date.year());
    return m_unique;
}

// Checks run from missing fields to limits and end with the row locks, so a window that stays open
// for a simple reason has locked nothing here. Each refusal shows its own message.
bool TAccZagEdit::CanClose()
{
    const auto empty = [this](const char *field) { return m_zag.field(QLatin1String(field)).isNull(); };
    if (empty("DEPNO")) {
        ShowMessage(msg(MsgId::HeaderEnterDepartment));
        return false;
    }
    if (empty("DOCNUM")) {
        ShowMessage(msg(MsgId::HeaderEnterNumber));
        return false;
    }
    if (empty("DOCDATE") || !m_zag.field(QStringLiteral("DOCDATE")).toDate().isValid()) {
        ShowMessage(msg(MsgId::HeaderEnterDate));
        return false;
    }
    const int depno = m_zag.field(QStringLiteral("DEPNO")).toInt();
    const int docnum = m_zag.field(QStringLiteral("DOCNUM")).toInt();
    const int year = m_zag.field(QStringLiteral("DOCDATE")).toDate().year();
    // Looked up again instead of trusting m_unique, since another workstation may have stored the
    // same number after NumberChanged ran.
    if (!IsAccNumberUnique(m_data.IBTransaction1, m_idDoc, depno, docnum, year)) {
        ShowMessage(msg(MsgId::HeaderNumberExists));
        return false;
    }
    if (!m_data.Rights[Right::AccountWithoutClient] && noPred(m_zag.field(QStringLiteral("ID_PRED")))) {
        ShowMessage(msg(MsgId::HeaderClientRequired));
        return false;
    }
    // A new order takes the base currency's rate of today; without one every
    // price written into the order would come out 0.
    if (m_idDoc == 0 && !(m_zag.field(QStringLiteral("KURS")).toDouble() > 0)) {
        ShowMessage(msg(MsgId::HeaderRateMissing));
        return false;
    }
    // This right waives only the discount limits; the client and the book rows must still exist.
    if (m_data.Rights[Right::UnlimitedDiscounts])
        return predStillThere() && booksStillThere();
    // A limit of 0 means that there is none. With a maximum of 10, a percent of 10 passes and 12
    // is refused.
    struct Limit
    {
        const char *field;
        double max;
        MsgId maxMessage;
        double min;
        MsgId minMessage;
    };
    const Limit limits[] = {
        {"S_ACC_PRC", m_data.MaxSale, MsgId::HeaderAccountDiscountAboveMax, m_data.MinSale, MsgId::HeaderAccountDiscountBelowMin},
        {"S_IZD_PRC", m_data.MaxSaleIzd, MsgId::HeaderProductDiscountAboveMax, m_data.MinSaleIzd,
         MsgId::HeaderProductDiscountBelowMin},
        {"S_AKS_PRC", m_data.MaxSaleAks, MsgId::HeaderAccessoryDiscountAboveMax, m_data.MinSaleAks,
         MsgId::HeaderAccessoryDiscountBelowMin},
        {"S_JOB_PRC", m_data.MaxSaleJob, MsgId::HeaderJobDiscountAboveMax, m_data.MinSaleJob, MsgId::HeaderJobDiscountBelowMin},
    };
    for (const Limit &l : limits) {
        const double percent = m_zag.field(QLatin1String(l.field)).toDouble();
        if (l.max != 0 && percent > l.max) {
            ShowMessage(msg(l.maxMessage) + QStringLiteral(" ( ") + shortest(l.max) + QStringLiteral("% )"));
            return false;
        }
        if (l.min != 0 && percent < l.min) {
            ShowMessage(msg(l.minMessage) + QStringLiteral(" ( ") + shortest(l.min) + QStringLiteral("% )"));
            return false;
        }
    }
    // The client is locked first, and the books are not touched if that fails.
    return predStillThere() && booksStillThere();
}

bool TAccZagEdit::booksStillThere()
{
    for (size_t i = 0; i < std::size(kBookFields); ++i) {
        const TBookField &book = kBookFields[i];
        const QVariant value = m_zag.field(QLatin1String(book.field));
        // Skips empty fields, ids of 0 or below, and values unchanged since Open(). If the status
        // was 2 and is still 2 it is not looked up; changed to 3, its row is locked and must
        // exist.
        if (value.isNull() || value.toInt() <= 0 || (int(i) < m_openBooks.size() && value == m_openBooks[int(i)]))
            continue;
        // Another workstation may have deleted the row since the window
        // read its list: its book sees no order of it until this one is
        // written. The lock keeps it there until then.
        try {
            fb::Query q(m_data.IBTransaction1, QStringLiteral("select 1 from %1 where %2 = :id with lock")
                                                   .arg(QLatin1String(book.table), QLatin1String(book.key)));
            q.setParam(QStringLiteral("id"), value.toInt());
            q.execute();
            if (q.next())
                continue;
        } catch (const fb::Error &e) {
            // A lock conflict means that another workstation is changing or deleting the row just
            // now, so the window stays open and the user can try again. Other errors are passed
            // on.
            if (e.kind() != fb::ErrorKind::LockConflict)
                throw;
            ShowMessage(msg(MsgId::DbErrorLockConflict));
            return false;
        }
        ShowMessage(msg(MsgId::MainRowNotFound));
        return false;
    }
    return true;
}

// Unlike the books, the client is locked even when it has not changed since the window opened. No
// client at all is accepted, because CanClose has already settled whether one is required.
bool TAccZagEdit::predStillThere()
{
    const QVariant idPred = m_zag.field(QStringLiteral("ID_PRED"));
    if (noPred(idPred))
        return true;
    // Another workstation may have deleted the counterparty since it was
    // chosen: its book sees no order of it until this one is written. The
    // lock keeps it there until then.
    try {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select id_pred from spr_pred where id_pred = :id_pred with lock"));
        q.setParam(QStringLiteral("id_pred"), idPred.toInt());
        q.execute();
        if (q.next())
            return true;
    } catch (const fb::Error &e) {
        if (e.kind() != fb::ErrorKind::LockConflict)
            throw;
        ShowMessage(msg(MsgId::DbErrorLockConflict));
        return false;
    }
    // Reached only when the statement ran but found no row, so the client has been deleted and
    // another must be chosen.
    ShowMessage(msg(MsgId::HeaderClientNotFound));
    return false;
}
