#pragma once

#include "core/forms/LoginUser.h"

#include "core/forms/MyForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TFrmData;

// The login window "Авторизация": a staff user's full name and password.
// Closing it with the change-of-database button gives ResultChangeDatabase.
class TFrmEnterPass : public TMyForm
{
    Q_OBJECT

public:
    enum { ResultChangeDatabase = 2 };

    explicit TFrmEnterPass(TFrmData &data, QWidget *parent = nullptr);

    // Changes the password of the chosen user: the change window checks the
    // old password, the new one is stored protected and put into EPass.
    void AChangePassExecute();

    QComboBox *CmbUser;
    QLineEdit *EPass;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnChangeDatabase;
    QPushButton *btnChangePass;

private:
    TFrmData &m_data;
};

// The login window as LoginUser shows it.
TEnterPassWindow EnterPassWindow(TFrmData &data);
