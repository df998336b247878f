#pragma once

#include "core/forms/MyForm.h"

#include <QString>

class QLabel;
class QPushButton;
class TFrmData;

// What the dialog for a program and database of different versions shows.
struct TOldVerInfo
{
    QString databaseName;
    qint64 basaVersion = 0;
    qint64 expectedVersion = 0;
    // The database holds an installer of its own version.
    bool distrStored = false;
    // A structure upgrade can be run.
    bool canUpdate = false;
};

// "Обратите внимание": the database's structure is newer or older than the
// program. Each numbered button asks for confirmation, then closes the
// dialog with its number as the choice: 0 close the program, 1 choose
// another database, 2 update the program from the database, 3 update the
// database.
class TFrmOldVerDlg : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmOldVerDlg(const TOldVerInfo &info, QWidget *parent = nullptr);

    // Sets the message and enables the buttons that fit the versions.
    void FormShow() override;
    // Asks "Вы уверены, что хотите ...?"; on Yes remembers the choice and
    // closes with OK, on No the dialog stays.
    void ButtonClick(int choice);
    // The remembered choice; 0 until one is made.
    int Choice() const { return m_choice; }

    QLabel *lblMessage;
    QPushButton *btn0;
    QPushButton *btn1;
    QPushButton *btn2;
    QPushButton *btn3;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *button(int choice) const;

    TOldVerInfo m_info;
    int m_choice = 0;
};

// Shows the dialog for the open database of the data module; the choice made,
// or 0 when the dialog was closed otherwise.
int ShowOldVerDlg(TFrmData &data);
