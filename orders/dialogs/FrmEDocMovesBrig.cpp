/*
 * Edits one brigade movement and, for kinds tied to a cloud task, has its date reserved before the
 * row is written. The constructor loads the row into the controls and remembers the opening date
 * and kind; the row is not touched again until writeRow. OK goes through accept to FormCloseQuery,
 * which may finish later in a cloud callback, and the window closes when that reports success.
 * m_cloudCall admits one cloud request at a time, and m_reserving also blocks closing while a
 * reservation is under way.
 */
#include "orders/dialogs/FrmEDocMovesBrig.h"

#include "core/CloudTasks.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both columns are read by name, so the query may return others in any order, but it must have
// NAME and the given id column.
ComboItems items(fb::Transaction &tr, const QString &sql, const char *idField)
{
    fb::Query q(tr, sql);
    q.execute();
    ComboItems out;
    while (q.next())
        out.append({q.value(QStringLiteral("NAME")).toString(), q.value(QLatin1String(idField))});
    return out;
}

} // namespace

// The controls are made without a parent; the layouts installed on the window adopt them, and it
// then owns them.
TFrmEDocMovesBrig::TFrmEDocMovesBrig(TFrmData &data, const TCloudTasksHooks &cloud, Dataset &row, int idDoc,
                                     QWidget *parent)
    : TMyForm(parent), cxDBSpinEdit1(new QSpinBox), cxDBDateEdit1(new QDateTimeEdit), cxDBLookupComboBox1(new QComboBox),
      cxDBLookupComboBox2(new QComboBox), cxDBTextEdit1(new QLineEdit), cxDBCalcEdit1(new QLineEdit),
      btnAssignDate(new QPushButton(QStringLiteral("Получить дату из облака"))),
      lblMoveWarning(new QLabel(QStringLiteral("Данный вид движения является задачей из облака"))),
      GrdDates(new QTreeWidget), BitBtn1(new QPushButton(QStringLiteral("OK"))),
      BitBtn2(new QPushButton(QStringLiteral("Отмена"))), m_data(data), m_cloud(cloud), m_row(row),
      m_idDoc(idDoc)
{
    setWindowTitle(QStringLiteral("Движение бригады"));
    setMinimumWidth(780);
    const std::pair<QWidget *, const char *> names[] = {
        {cxDBSpinEdit1, "cxDBSpinEdit1"}, {cxDBDateEdit1, "cxDBDateEdit1"},
        {cxDBLookupComboBox1, "cxDBLookupComboBox1"}, {cxDBLookupComboBox2, "cxDBLookupComboBox2"},
        {cxDBTextEdit1, "cxDBTextEdit1"}, {cxDBCalcEdit1, "cxDBCalcEdit1"}, {btnAssignDate, "btnAssignDate"},
        {lblMoveWarning, "lblMoveWarning"}, {GrdDates, "GrdDates"}, {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    cxDBSpinEdit1->setRange(0, 999999999);
    cxDBDateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    cxDBDateEdit1->setCalendarPopup(true);
    MakeNumberEdit(*cxDBCalcEdit1, false);
    // Enabled by cxDBLookupComboBox1CloseUp, once a kind with a cloud task is picked and the cloud
    // login is there.
    btnAssignDate->setEnabled(false);
    lblMoveWarning->hide();
    lblMoveWarning->setStyleSheet(QStringLiteral("color: red"));
    GrdDates->setRootIsDecorated(false);
    GrdDates->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Кол-во заказов"), QStringLiteral("Кол-во изделий"),
                               QStringLiteral("Площадь изделий")});
    // Each column at least as wide as its caption.
    for (int column = 0; column < GrdDates->columnCount(); ++column)
        GrdDates->setColumnWidth(column, std::max(GrdDates->columnWidth(column), GrdDates->header()->sectionSizeHint(column)));
    BitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Номер документа"), cxDBSpinEdit1);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(cxDBDateEdit1, 1);
    dateRow->addWidget(btnAssignDate);
    form->addRow(QStringLiteral("Дата документа"), dateRow);
    form->addRow(QStringLiteral("Вид движения"), cxDBLookupComboBox1);
    form->addRow(QString(), lblMoveWarning);
    form->addRow(QStringLiteral("Бригада"), cxDBLookupComboBox2);
    form->addRow(QStringLiteral("Основание"), cxDBTextEdit1);
    form->addRow(QStringLiteral("Стоимость (справочно)"), cxDBCalcEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GrdDates, 1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEDocMovesBrig::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEDocMovesBrig::reject);
    connect(btnAssignDate, &QPushButton::clicked, this, &TFrmEDocMovesBrig::btnAssignDateClick);
    // activated is sent for the user's choices and not for changes made by code, so filling the
    // list below does not run this handler.
    connect(cxDBLookupComboBox1, &QComboBox::activated, this, &TFrmEDocMovesBrig::cxDBLookupComboBox1CloseUp);
    connect(GrdDates, &QTreeWidget::currentItemChanged, this, &TFrmEDocMovesBrig::dayChosen);

    fb::Transaction &tr = data.IBTransaction1;
    FillCombo(*cxDBLookupComboBox1,
              items(tr, QStringLiteral("select id_move,name,cloud_id_task from SPR_BRIG_MOVES order by name"), "ID_MOVE"),
              row.field(QStringLiteral("ID_VID_MOVE")));
    FillCombo(*cxDBLookupComboBox2, items(tr, QStringLiteral("select * from SPR_BRIG order by name"), "ID_BRIG"),
              row.field(QStringLiteral("ID_BRIG")));
    cxDBSpinEdit1->setValue(row.field(QStringLiteral("DOCNUM")).toInt());
    // Kept as read, even if invalid, because FormCloseQuery compares with it. The edit shows the
    // current time for a row without a date, but that does not count as the opening date.
    m_openDate = row.field(QStringLiteral("FDATE")).toDateTime();
    m_openKind = row.field(QStringLiteral("ID_VID_MOVE"));
    cxDBDateEdit1->setDateTime(m_openDate.isValid() ? m_openDate : QDateTime::currentDateTime());
    cxDBTextEdit1->setText(row.field(QStringLiteral("KOMMENT")).toString());
    cxDBCalcEdit1->setText(NumberText(row.field(QStringLiteral("SYMA"))));
    resize(780, 460);
}

// Returns the cloud task of the chosen kind, or 0 if no kind is chosen, the kind is not found, or
// its task is null or negative. The list items hold just name and id, so the task is queried at
// each call.
int TFrmEDocMovesBrig::CloudTask() const
{
    const QVariant kind = CurrentComboValue(*cxDBLookupComboBox1);
    if (kind.isNull())
        return 0;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select cloud_id_task from SPR_BRIG_MOVES where id_move = :id_move"));
    q.setParam(QStringLiteral("id_move"), kind);
    q.execute();
    const int task = q.next() ? q.value(0).toInt() : 0;
    return task > 0 ? task : 0;
}

void TFrmEDocMovesBrig::cxDBLookupComboBox1CloseUp()
{
    if (cxDBLookupComboBox1->currentIndex() < 0)
        return;
    const bool task = CloudTask() > 0;
    btnAssignDate->setEnabled(task && CloudLoggedIn(m_cloud));
    lblMoveWarning->setVisible(task);
    // The days shown belong to the task of the kind chosen before.
    GrdDates->clear();
}

void TFrmEDocMovesBrig::btnAssignDateClick()
{
    const int task = CloudTask();
    // Nothing is asked without an order, a task or a hook, or while another cloud request is still
    // running.
    if (m_idDoc == 0 || task == 0 || !m_cloud.LoadTaskResourcesAvailability || m_cloudCall)
        return;
    const QDate d = cxDBDateEdit1->date();
    // Set before the call, because the callback may come at once and clear it. Set afterwards, it
    // would stay true and accept would refuse from then on.
    m_cloudCall = true;
    // The later day is passed first: for 10.03 the arguments are 13.03 and 07.03. The callback
    // keeps d, so the search in showDays starts from the date that was asked about even if the
    // edit has changed since.
    m_cloud.LoadTaskResourcesAvailability(m_idDoc, task, d.addDays(3), d.addDays(-3), this,
                                          [this, d](const std::optional<QList<TCloudTaskDay>> &days) {
                                              m_cloudCall = false;
                                              // After a failure the days shown stay.
                                              if (days)
                                                  showDays(*days, d);
                                          });
}

void TFrmEDocMovesBrig::showDays(const QList<TCloudTaskDay> &days, const QDate &d)
{
    // Keeps dayChosen quiet while a row is selected by code; otherwise the nearest day would
    // replace the date the user entered.
    m_loading = true;
    GrdDates->clear();
    for (const TCloudTaskDay &day : days) {
        auto *item = new QTreeWidgetItem(GrdDates, {day.date.toString(QStringLiteral("dd.MM.yyyy")), day.docsCnt,
                                                    day.conCnt, day.conSqr});
        item->setData(0, Qt::UserRole, day.date);
    }
    // The day itself, else the nearest listed day within the week asked for,
    // the earlier one first at equal distance.
    QTreeWidgetItem *found = nullptr;
    // Tries the distances 0 to 3, earlier day first. With d = 10.03 and the days 08.03 and 12.03
    // listed, 10, 09 and 11 fail, then 08.03 is found at distance 2 and 12.03 is not tried. If no
    // listed day is that near, nothing is selected.
    for (int distance = 0; distance <= 3 && !found; ++distance)
        for (int sign : {-1, 1}) {
            const QDate wanted = d.addDays(sign * distance);
            for (int i = 0; i < GrdDates->topLevelItemCount() && !found; ++i)
                if (GrdDates->topLevelItem(i)->data(0, Qt::UserRole).toDate() == wanted)
                    found = GrdDates->topLevelItem(i);
            // At distance 0 both signs give the same date, so one pass is enough.
            if (found || distance == 0)
                break;
        }
    if (found)
        GrdDates->setCurrentItem(found);
    m_loading = false;
}

void TFrmEDocMovesBrig::dayChosen()
{
    // Clearing the list can leave no current item, which must not change the date.
    if (m_loading || !GrdDates->currentItem())
        return;
    const QDate day = GrdDates->currentItem()->data(0, Qt::UserRole).toDate();
    // Only the day is taken over: 10.03 14:30 with 08.03 chosen becomes 08.03 14:30.
    cxDBDateEdit1->setDateTime(QDateTime(day, cxDBDateEdit1->time()));
}

// Calls done once on each path, either before returning or later from the cloud's answer. It gets
// true after the row has been written and false when the row was left as it was, so the user can
// correct the entry and try again.
void TFrmEDocMovesBrig::FormCloseQuery(std::function<void(bool written)> done)
{
    const int task = CloudTask();
    const QDateTime date = cxDBDateEdit1->dateTime();
    const QVariant cloudDoc = m_row.field(QStringLiteral("CLOUD_ID_DOC"));
    // A movement reserved before keeps its reservation while neither its
    // kind nor its date changes: reserving again would book the day twice.
    const bool reserved = cloudDoc.toInt() > 0 && date == m_openDate &&
                          CurrentComboValue(*cxDBLookupComboBox1).toString() == m_openKind.toString();
    // With document 57 stored and the date and kind as at opening, the row is written with 57 and
    // no request is made. Moving the time by an hour is enough to need a new reservation.
    if (task == 0 || reserved) {
        writeRow(date, cloudDoc);
        done(true);
        return;
    }
    if (!CloudLoggedIn(m_cloud)) {
        ShowError(msg(MsgId::MoveDateFromCloud) + QStringLiteral("\n\r") + msg(MsgId::SetUpCloudConnection),
                  msg(MsgId::Error));
        done(false);
        return;
    }
    if (!m_cloud.ReserveDateForTask) {
        ShowError(msg(MsgId::MoveDateNotReserved), msg(MsgId::Error));
        done(false);
        return;
    }
    // Both flags are set before the call, since the answer may arrive before it returns.
    m_cloudCall = true;
    m_reserving = true;
    // The date is captured so that the row gets exactly the one that was reserved, even if the
    // edit is changed during the wait. The other fields are read from the controls when the answer
    // comes.
    m_cloud.ReserveDateForTask(m_idDoc, task, date, this, [this, date, done = std::move(done)](int id) {
        // The flags are cleared before done runs, so a refused reservation, reported as id 0,
        // leaves both OK and Cancel usable.
        m_cloudCall = false;
        m_reserving = false;
        if (id == 0) {
            ShowError(msg(MsgId::MoveDateNotReserved), msg(MsgId::Error));
            done(false);
            return;
        }
        writeRow(date, id);
        done(true);
    });
}

// The one place that changes the row, reached when no reservation is needed or after one has
// succeeded.
void TFrmEDocMovesBrig::writeRow(const QDateTime &date, const QVariant &cloudDoc)
{
    m_row.setField(QStringLiteral("DOCNUM"), cxDBSpinEdit1->value());
    m_row.setField(QStringLiteral("FDATE"), date);
    m_row.setField(QStringLiteral("ID_VID_MOVE"), CurrentComboValue(*cxDBLookupComboBox1));
    m_row.setField(QStringLiteral("ID_BRIG"), CurrentComboValue(*cxDBLookupComboBox2));
    m_row.setField(QStringLiteral("KOMMENT"), cxDBTextEdit1->text());
    m_row.setField(QStringLiteral("SYMA"), NumberValue(cxDBCalcEdit1->text()));
    m_row.setField(QStringLiteral("CLOUD_ID_DOC"), cloudDoc);
}

// Does not close the window itself: the base accept runs from the callback, possibly long after
// this method has returned. While a cloud request is running, OK does nothing.
void TFrmEDocMovesBrig::accept()
{
    if (m_cloudCall)
        return;
    FormCloseQuery([this](bool written) {
        if (written)
            TMyForm::accept();
    });
}

void TFrmEDocMovesBrig::reject()
{
    // Closing now could leave a reservation in the cloud whose id does not reach the row. A
    // running request for the list of days does not hold the window open.
    if (m_reserving)
        return;
    TMyForm::reject();
}
