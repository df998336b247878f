#pragma once

#include "core/BasaConnect.h"
#include "core/forms/MyForm.h"

#include <QString>

#include <optional>

class QLineEdit;
class QTabWidget;
class TFrmData;

// The connection dialog "Подключение к базе". It edits a copy of the
// connection values, validates nothing and writes nothing to the registry:
// OK stores the trimmed texts of the path, the user and the password in the
// copy (Values), Cancel leaves it as it was given.
class TFrmSetupUser : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmSetupUser(const TBasaConnectParams &values, QWidget *parent = nullptr);

    // Puts the three values into the boxes.
    void FormShow() override;
    // Stores the boxes' texts, trimmed, in the three values.
    void StoreValues();
    const TBasaConnectParams &Values() const { return m_values; }
    // Asks for a file and puts its name into the path box.
    void BtnSelectClick();

    QLineEdit *EPath;
    QLineEdit *EUser;
    QLineEdit *EPass;

    // Shows the dialog modally on the values; the edited values on OK,
    // nothing on Cancel.
    static std::optional<TBasaConnectParams> Execute(const TBasaConnectParams &values, QWidget *parent = nullptr);

    // Stores the values when the dialog closes with OK.
    void done(int result) override;

private:
    QTabWidget *m_pages;
    TBasaConnectParams m_values;
};

// Shows the dialog on the data module's connection values; on OK the data
// module takes the edited values and the answer is true.
bool EditBasaConnection(TFrmData &data, QWidget *parent = nullptr);
