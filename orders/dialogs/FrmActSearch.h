#pragma once

#include "core/forms/MyForm.h"
#include "orders/AccSearch.h"

#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;
class TFrmData;

// "Поиск счета": finds an order by department, number and year and moves the
// main window's journal to it. Not modal; closing hides it, so that it keeps
// its last input for the next time it is shown.
class TFrmActSearch : public TMyForm
{
    Q_OBJECT

public:
    TFrmActSearch(TFrmData &data, QWidget *parent = nullptr);

    // The journal as it stands when "Найти" is pressed.
    std::function<TAccSearchJournal()> Journal;
    // Runs after the journal moved to the order (the main window's
    // ARefreshFocusAccZag).
    std::function<void()> Located;

    // "Найти".
    bool FindExecute();

    QSpinBox *EDepNo;
    QSpinBox *EDocnum;
    QComboBox *cmbYear;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void FormShow() override;

private:
    TFrmData &m_data;
};
