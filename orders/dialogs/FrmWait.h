#pragma once

#include "core/forms/MyForm.h"

class QPushButton;

// "Ожидание": shown, not modally, while the main window waits for the cloud
// login run to end; "Отмена" gives up the wait and leaves the run going.
class TFrmWait : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmWait(QWidget *parent = nullptr);

    bool Cancelled = false;
    QPushButton *BtnCancel;

signals:
    void cancelled();

protected:
    // Escape and the window's close button cancel the wait as "Отмена" does.
    void reject() override;
};
