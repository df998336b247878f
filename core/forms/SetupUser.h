#pragma once

#include "core/BasaConnect.h"
#include "core/forms/MyForm.h"

#include <QString>

class QLineEdit;
class QTabWidget;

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
