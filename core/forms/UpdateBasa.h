#pragma once

#include "core/forms/MyForm.h"

#include <exception>

class QLabel;
class QProgressBar;
class TFrmData;

// The structure upgrade's window: shows the stage and the progress while
// BtnCompareClick runs. The database is backed up before the first statement
// runs; when a statement fails, the upgrade stops there, the failure is shown,
// and the database goes back to the backup, so it stays as it was.
class TFrmUpdateBasa : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmUpdateBasa(TFrmData &data, QWidget *parent = nullptr);

    void BtnCompareClick();
    bool UpdateFailed = false;

    QLabel *Label1;
    QLabel *LInfo;
    QProgressBar *ProgressBar1;

private:
    void setInfo(const QString &text);
    void fail(const std::exception &error, const QString &action);

    TFrmData &m_data;
};

// Fills the data module's structure upgrade with this window.
void InstallStructureUpgrade(TFrmData &data);
