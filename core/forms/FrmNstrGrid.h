#pragma once

#include "core/forms/MyForm.h"

class QDialogButtonBox;
class QListWidget;
class QPushButton;
class QTabWidget;

// "Настройка": which columns of a grid show (page "Показывать", list CLB) and
// which group it (page "Группировать", list CLBGroup, its tab hidden). The
// caller fills both lists with the columns' captions, checked as the grid
// stands, runs exec() and on Accepted applies the check marks. BtnUp and
// BtnDown (hidden unless the caller shows them) move the chosen item of the
// current page's list one place with its check mark.
class TFrmNstrGrid : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmNstrGrid(QWidget *parent = nullptr);

    QTabWidget *PCMain;
    QListWidget *CLBGroup;
    QListWidget *CLB;
    QPushButton *BtnUp;
    QPushButton *BtnDown;
    QDialogButtonBox *Buttons;

    void BtnUpClick();
    void BtnDownClick();

private:
    void moveCurrent(int step);
};
