#pragma once

#include "core/MyForm.h"

#include <QString>

class QLineEdit;
class QTabWidget;

// The database this workstation connects to: a local file, or a server, a
// colon and the path on the server ("host:/data/furns.gdb"); the database
// user and password. Empty until LoadBasaConnectParams.
extern QString BasaPath;
extern QString BasaUser;
extern QString BasaPass;

// Fills the three values from the registry; absent values take their
// defaults (the data folder's "furns.gdb", the installation's user and
// password). A password stored in clear by an earlier installation is read
// as it is.
void LoadBasaConnectParams();
// Writes the three values to the registry, the password sealed. Called only
// after a successful login, so a failed attempt keeps the last working values.
void SaveBasaConnectParams();

// The connection dialog "Подключение к базе". It validates nothing and
// writes nothing to the registry: OK stores the trimmed texts in the three
// values, Cancel leaves them.
class TFrmSetupUser : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmSetupUser(QWidget *parent = nullptr);

    // Puts the three values into the boxes.
    void FormShow() override;
    // Stores the boxes' texts, trimmed, in the three values.
    void StoreValues();
    // Asks for a file and puts its name into the path box.
    void BtnSelectClick();

    QLineEdit *EPath;
    QLineEdit *EUser;
    QLineEdit *EPass;

    // Shows the dialog modally; true (and the values stored) on OK.
    static bool Execute(QWidget *parent = nullptr);

    // Stores the values when the dialog closes with OK.
    void done(int result) override;

private:
    QTabWidget *m_pages;
};
