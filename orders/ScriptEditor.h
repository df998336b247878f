#pragma once

#include "core/forms/MyForm.h"
#include "orders/EventScriptsModule.h"

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
struct TEventScriptHooks;

// The text a new script starts with.
QString EventScriptTemplate();

// "Параматеры задачи": the order and the line a debug run works on. Only
// "Счет" and "Изделие" are read; OK needs both to be whole numbers.
class TFrmEnterValueFromDebugEvent : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEnterValueFromDebugEvent(QWidget *parent = nullptr);

    // The order id and line id, or nothing while either is not a whole number.
    std::optional<std::pair<int, int>> Values() const;

    QLineEdit *Eid_part;
    QLineEdit *EId_Doc_Acc;
    QLineEdit *EId_Doc_Zad;
    QLineEdit *EId_Izd;
    QDialogButtonBox *Buttons;

protected:
    void done(int result) override;
};

// "Обработка события": edits one script. OK writes the row (SaveEventScript:
// making it active needs its right) and closes; "Отладка" runs the editor's
// text at once for an order and a line; its refresh call goes to `events`,
// which outlives the window.
class TFrmEEventsScript : public TMyForm
{
    Q_OBJECT

public:
    TFrmEEventsScript(TFrmData &data, const TEventScriptHooks &events, TEventScriptRow &row, QWidget *parent = nullptr);

    // Copies the fields into the row and writes it; false (the window stays
    // open) when the write was refused.
    bool Post();
    // Runs the editor's text as the runner would, for the order and line,
    // inside a savepoint: a script that does not compile is shown with its
    // message and position and changes nothing; a script that ran is kept
    // (and published) only when the user confirms, otherwise undone, and so
    // is the work of one that failed.
    void DebugRun(int idDocAcc, int idStr);

    QSpinBox *EIdx;
    QLineEdit *EName;
    QCheckBox *CbIsAct;
    QComboBox *CmbVid;
    QPlainTextEdit *fsBody;
    QTreeWidget *fsTree1;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
    QPushButton *BtnDebug;

protected:
    void FormShow() override;

private:
    void FillTree();
    void BtnDebugClick();

    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TEventScriptRow &m_row;
};
