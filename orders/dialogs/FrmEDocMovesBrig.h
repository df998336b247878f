#pragma once

#include "core/CloudTasks.h"
#include "core/forms/MyForm.h"

#include <QDateTime>

#include <functional>

class Dataset;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TFrmData;

// "Движение бригады": one crew movement of an order (the current row of the
// caller's dataset, in insert or edit state). A movement kind that is a task
// of the cloud needs its date reserved there, and the dialog shows the
// task's load around the chosen date. The caller posts on OK and cancels
// otherwise.
class TFrmEDocMovesBrig : public TMyForm
{
    Q_OBJECT

public:
    // `cloud` reaches the cloud's task schedule; it outlives the dialog.
    TFrmEDocMovesBrig(TFrmData &data, const TCloudTasksHooks &cloud, Dataset &row, int idDoc,
                      QWidget *parent = nullptr);

    QSpinBox *cxDBSpinEdit1;
    QDateTimeEdit *cxDBDateEdit1;
    QComboBox *cxDBLookupComboBox1;
    QComboBox *cxDBLookupComboBox2;
    QLineEdit *cxDBTextEdit1;
    QLineEdit *cxDBCalcEdit1;
    QPushButton *btnAssignDate;
    QLabel *lblMoveWarning;
    QTreeWidget *GrdDates;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // The kind list closed on a kind: the cloud button and warning follow
    // it, and the day list is emptied.
    void cxDBLookupComboBox1CloseUp();
    // "Получить дату из облака": the task's load from three days before to
    // three days after the dialog's date, positioned on that date or the
    // nearest listed day. Returns at once; the days come with the answer.
    void btnAssignDateClick();
    // The cloud task of the chosen kind; 0 when it is none.
    int CloudTask() const;
    // Writes the fields into the row, reserving the date in the cloud for a
    // cloud task first; false (with its message) keeps the dialog open.
    // Returns at once: `done` hears whether the row was written, at once or
    // when the reservation's answer comes.
    void FormCloseQuery(std::function<void(bool written)> done);
    // OK: the row written, the dialog closes. While a reservation is on its
    // way, OK and Cancel are ignored: its answer must reach the row.
    void accept() override;
    void reject() override;
    // A cloud call is on its way.
    bool CloudCallRunning() const { return m_cloudCall; }

private:
    void dayChosen();
    void showDays(const QList<TCloudTaskDay> &days, const QDate &around);
    void writeRow(const QDateTime &date, const QVariant &cloudDoc);

    TFrmData &m_data;
    const TCloudTasksHooks &m_cloud;
    Dataset &m_row;
    int m_idDoc;
    // What the row held when the dialog opened.
    QDateTime m_openDate;
    QVariant m_openKind;
    bool m_loading = false;
    // A cloud call runs: the window keeps answering meanwhile, and a second
    // OK or load would reserve or ask twice.
    bool m_cloudCall = false;
    bool m_reserving = false;
};
