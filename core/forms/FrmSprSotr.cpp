/*
 * Keeps the staff list: its rows, each user's rights and passwords, and sees to it that an edit or
 * deletion leaves some user with right 1. TFrmSprSotr sets up the book and pane of TFrmRefBook
 * with callbacks, and for an edit opens TFrmESprSotr over the current row. The rights travel as a
 * text of 0 and 1: LawToFlags spreads it over the check boxes of the tree, Law() collects them
 * again through FlagsToLaw, and the edit callback puts the result into the row. Passwords take a
 * separate road, from TFrmModPass through SetPassword straight to the table. Checks and password
 * updates share the data module's IBTransaction1.
 */
#include "core/forms/FrmSprSotr.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/PasswordHash.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds a right's number on its tree node; group nodes carry none.
constexpr int kIdRole = Qt::UserRole;

const QStringList kColumns = {
    QStringLiteral("NAME"),         QStringLiteral("FULL_NAME"),    QStringLiteral("DOLJ"),
    QStringLiteral("LAW"),          QStringLiteral("USER_LEVEL"),   QStringLiteral("MAX_SALE"),
    QStringLiteral("MAX_SALE_IZD"), QStringLiteral("MAX_SALE_AKS"), QStringLiteral("MAX_SALE_JOB"),
    QStringLiteral("MIN_SALE"),     QStringLiteral("MIN_SALE_IZD"), QStringLiteral("MIN_SALE_AKS"),
    QStringLiteral("MIN_SALE_JOB")};

// Whether another staff user than `idSotr` may distribute rights; says why
// not. Another workstation may at the same moment take the right from that
// user, counting on this one: the user counted on is held until this
// workstation's change is stored, and one being changed elsewhere is not
// counted on.
bool keepsAnAdministrator(fb::Transaction &tr, const QVariant &idSotr)
{
    // Candidates are collected first and locked afterwards, so that only users who seem to hold
    // right 1 are locked, not the whole staff.
    QList<int> administrators;
    {
        fb::Query q(tr, QStringLiteral("select id_sotr, law from spr_sotr where id_sotr <> :id_sotr"));
        // A new row has no key yet, and a comparison with null would match no row at all; -1
        // stands in so that the other users are still found.
        q.setParam(QStringLiteral("id_sotr"), idSotr.isNull() ? QVariant(-1) : idSotr);
        q.execute();
        while (q.next())
            if (UserLawToRights(q.value(1).toString())[1])
                administrators << q.value(0).toInt();
    }
    bool changing = false;
    for (const int id : std::as_const(administrators)) {
        // With candidates 4 and 9, where 4 is locked elsewhere, the conflict is noted and 9 is
        // tried; if 9 still has the right the answer is true. With 4 alone the loop ends
        // empty-handed and the lock conflict is what the user is told.
        try {
            fb::Query held(tr, QStringLiteral("select law from spr_sotr where id_sotr = :id_sotr with lock"));
            held.setParam(QStringLiteral("id_sotr"), id);
            held.execute();
            // The law is read again under the lock, because the right may have been withdrawn
            // since the first query. The first user confirmed is enough.
            if (held.next() && UserLawToRights(held.value(0).toString())[1])
                return true;
        } catch (const fb::Error &e) {
            // Only a lock conflict means "try the next one"; any other database error goes up to
            // the caller.
            if (e.kind() != fb::ErrorKind::LockConflict)
                throw;
            changing = true;
        }
    }
    ShowMessage(msg(changing ? MsgId::DbErrorLockConflict : MsgId::StaffLastAdministrator));
    return false;
}

// One discount bound, a percentage from 0 to 100, placed in the discounts group of the main page.
TEditField sale(const char *field, const QString &caption)
{
    return {QLatin1String(field), caption, TEditField::Float, {}, QStringLiteral("Основные"), QStringLiteral("Скидки"), 0, 100};
}

// Derives a group's box from its children: of three, 3 checked gives Checked, 0 Unchecked, 1 or 2
// PartiallyChecked. A group without children also ends as PartiallyChecked.
void setGroupState(QTreeWidgetItem *group)
{
    int checked = 0;
    for (int i = 0; i < group->childCount(); ++i)
        checked += group->child(i)->checkState(0) == Qt::Checked;
    const int n = group->childCount();
    group->setCheckState(0, n > 0 && checked == n ? Qt::Checked : n > 0 && checked == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
}

} // namespace

// Character n-1 of the text is flag n. Positions past the end of a short text stay set: "10" gives
// flag 1 on, flag 2 off and 3 onwards on, and an empty text sets them all. Flag 0 belongs to no
// right and is always off.
TLawFlags LawToFlags(const QString &law)
{
    TLawFlags flags;
    flags.fill(true);
    for (int n = 1; n <= qMin(int(law.size()), kUserLawLength); ++n)
        flags[size_t(n)] = law.at(n - 1) == QLatin1Char('1');
    flags[0] = false;
    return flags;
}

// Builds the text at full length from pairs of number and state. A position without a pair becomes
// 1, so {2, false} alone gives "1011..."; numbers outside 1 to kUserLawLength are ignored.
QString FlagsToLaw(const QList<QPair<int, bool>> &catalogued)
{
    QString law(kUserLawLength, QLatin1Char('1'));
    for (const auto &[id, on] : catalogued)
        if (id >= 1 && id <= kUserLawLength)
            law[id - 1] = on ? QLatin1Char('1') : QLatin1Char('0');
    return law;
}

TFrmSprSotr::TFrmSprSotr(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник сотрудников"));
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("ОК"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Отмена"));
    SelectNeedsRow = true;
    // The password column is never read into the list.
    Book->SetTable(QStringLiteral("SPR_SOTR"), QStringLiteral("ID_SOTR"), kColumns, QStringLiteral("name"));
    Book->NewKey = MaxKey(*Book, IdTable::SPR_SOTR, IdColumn::ID_SOTR);
    Book->Defaults = [](Dataset &row) { row.setField(QStringLiteral("USER_LEVEL"), 0); };
    // The first user needs no right; every other change needs right 1.
    Book->EditAllowed = [this] { return Data.Rights[Right::StaffRights] || Book->IsEmpty(); };
    Book->IsUnused = [this](const Dataset &row) {
        return keepsAnAdministrator(Data.IBTransaction1, row.field(QStringLiteral("ID_SOTR")));
    };
    // keepsAnAdministrator shows its own reason when it refuses.
    Book->UsageMessage = false;
    // The last administrator is kept back before anything is asked.
    Book->UsageTestFirst = true;
    Pane->SetColumns({{QStringLiteral("FULL_NAME"), QStringLiteral("Полное ФИО"), 240},
                      {QStringLiteral("NAME"), QStringLiteral("Кратко"), 140},
                      {QStringLiteral("DOLJ"), QStringLiteral("Должность"), 160}});
    Pane->Edit = [this](Dataset &row, bool) {
        TFrmESprSotr dialog(row, this);
        // If the edited user keeps right 1, the test ends there and no other user's row is queried
        // or locked. Otherwise someone else must hold the right before the dialog may close.
        dialog.CanClose = [this, &dialog, &row] {
            return UserLawToRights(dialog.Law())[1] ||
                   keepsAnAdministrator(Data.IBTransaction1, row.field(QStringLiteral("ID_SOTR")));
        };
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // LAW is not among the fields the dialog is given, so it has to be carried into the row
        // here, once the dialog is accepted.
        row.setField(QStringLiteral("LAW"), dialog.Law());
        return true;
    };

    ASetPass = new QAction(QStringLiteral("Пароль"), this);
    ASetPass->setObjectName(QStringLiteral("ASetPass"));
    addAction(ASetPass);
    Pane->Tools->insertAction(ARefresh, ASetPass);
    connect(ASetPass, &QAction::triggered, this, [this] {
        // Exceptions must not leave a slot, since Qt does not support them passing through its
        // event loop.
        try {
            ASetPassExecute();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });
    resize(620, 400);
}

void TFrmSprSotr::FormShow()
{
    TFrmRefBook::FormShow();
    Pane->EnableActions();
    ASetPass->setEnabled(Data.Rights[Right::StaffRights]);
}

// Reopens the shared staff table only when something changed here and the table was in use. A
// failure is reported and does not stop the form from closing.
void TFrmSprSotr::FormClose()
{
    TFrmRefBook::FormClose();
    // The login lists the staff from the data module's table.
    if (Book->Changed() && Data.QSprSotr.Active()) {
        try {
            Data.QSprSotr.Open();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    }
}

void TFrmSprSotr::ASetPassExecute()
{
    if (Book->IsEmpty() || !Data.Rights[Right::StaffRights])
        return;
    TFrmModPass dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int idSotr = Book->CurrentKey().toInt();
    SetPassword(idSotr, dialog.EPass1->text());
    // The list is read anew after the update, then the same person is found again by key.
    Book->Refresh();
    Book->Locate(idSotr);
}

// Stores only the hash, in a unit of work of its own. If hashing or the update throws, Commit is
// not reached.
void TFrmSprSotr::SetPassword(int idSotr, const QString &password)
{
    TUnitOfWork unit(Data.IBTransaction1);
    fb::Query q(Data.IBTransaction1, QStringLiteral("update spr_sotr set pass = :pass where id_sotr = :id_sotr"));
    q.setParam(QStringLiteral("pass"), HashPassword(password));
    q.setParam(QStringLiteral("id_sotr"), idSotr);
    q.execute();
    unit.Commit();
}

TFrmESprSotr::TFrmESprSotr(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Сотрудник"),
                  {{QStringLiteral("NAME"), QStringLiteral("Краткое ФИО"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("DOLJ"), QStringLiteral("Должность"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("FULL_NAME"), QStringLiteral("Полное ФИО"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("USER_LEVEL"), QStringLiteral("Уровень доступа"), TEditField::Int, {}, QStringLiteral("Основные"),
                    {}, 0, 1000},
                   sale("MIN_SALE", QStringLiteral("На счет (%) с")), sale("MAX_SALE", QStringLiteral("по")),
                   sale("MIN_SALE_IZD", QStringLiteral("На изделия (%) с")), sale("MAX_SALE_IZD", QStringLiteral("по")),
                   sale("MIN_SALE_AKS", QStringLiteral("На аксессуары (%) с")), sale("MAX_SALE_AKS", QStringLiteral("по")),
                   sale("MIN_SALE_JOB", QStringLiteral("На работы (%) c")), sale("MAX_SALE_JOB", QStringLiteral("по"))},
                  parent),
      VSTLaws(new QTreeWidget(this))
{
    VSTLaws->setObjectName(QStringLiteral("VSTLaws"));
    VSTLaws->setHeaderHidden(true);
    Pages->addTab(VSTLaws, QStringLiteral("Права пользователя"));

    // A new row opens with every flag set.
    const TLawFlags flags = LawToFlags(row.state() == Dataset::Edit ? row.field(QStringLiteral("LAW")).toString() : QString());
    QHash<int, QTreeWidgetItem *> groups;
    // A group has to come before its rights in UserLaws(): a right whose group is not yet known
    // gets no node, and Law() then leaves its position at 1.
    for (const TQXUserLawItem &item : std::as_const(UserLaws())) {
        if (item.isGroup) {
            auto *node = new QTreeWidgetItem(VSTLaws);
            node->setText(0, item.name.trimmed());
            // With auto-tristate, ticking a group ticks or clears all its rights, and ticking a
            // right updates the group.
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            groups.insert(item.id, node);
        } else if (QTreeWidgetItem *group = groups.value(item.parent)) {
            auto *node = new QTreeWidgetItem(group);
            node->setText(0, item.name.trimmed());
            node->setData(0, kIdRole, item.id);
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            // The range test comes before the indexing, as a catalogue number may lie outside the
            // flags.
            node->setCheckState(0, item.id >= 1 && item.id <= kUserLawLength && flags[size_t(item.id)] ? Qt::Checked
                                                                                                       : Qt::Unchecked);
        }
    }
    // Runs after all children have their states. Qt passes a group's Checked or Unchecked down to
    // its children, which changes nothing here because they already agree.
    for (QTreeWidgetItem *group : std::as_const(groups))
        setGroupState(group);
    VSTLaws->expandAll();
    resize(520, 520);
}

// Reads the tree as it stands now, so it also serves the closing test before the dialog is
// accepted. Top-level nodes are groups, not rights, and are skipped.
QString TFrmESprSotr::Law() const
{
    QList<QPair<int, bool>> rights;
    for (QTreeWidgetItemIterator it(VSTLaws); *it; ++it)
        if ((*it)->parent())
            rights.append({(*it)->data(0, kIdRole).toInt(), (*it)->checkState(0) == Qt::Checked});
    return FlagsToLaw(rights);
}

TFrmModPass::TFrmModPass(QWidget *parent) : TMyForm(parent), EPass1(new QLineEdit(this)), EPass2(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Ввод пароля"));
    EPass1->setObjectName(QStringLiteral("EPass1"));
    EPass2->setObjectName(QStringLiteral("EPass2"));
    EPass1->setEchoMode(QLineEdit::Password);
    EPass2->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Введите пароль"), EPass1);
    form->addRow(QStringLiteral("Подтвердите пароль"), EPass2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmModPass::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(320, 130);
}

// Closes the dialog only when both entries match; otherwise it stays open with the entries kept,
// and the caller never sees Accepted.
void TFrmModPass::accept()
{
    if (EPass1->text() != EPass2->text()) {
        ShowMessage(msg(MsgId::PasswordsDiffer));
        return;
    }
    TMyForm::accept();
}
