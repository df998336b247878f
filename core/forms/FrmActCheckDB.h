#pragma once

#include "core/forms/MyForm.h"

class QPlainTextEdit;
class QPushButton;
class TFrmData;

// "Проверка базы данных": runs the database check after a confirmation and
// shows its progress; the check can be run again in the same window, each run
// clearing the log first. A failed run is reported and changes nothing.
class TFrmActCheckDB : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmActCheckDB(TFrmData &data, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void BitBtn1Click();

private:
    TFrmData &m_data;
};
