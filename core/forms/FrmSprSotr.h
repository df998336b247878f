#pragma once

#include "core/QXUserLaw.h"
#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QTabWidget;
class QTreeWidget;

// The 100 right flags of a staff row, index 1 to 100 (0 unused).
using TLawFlags = std::array<bool, kUserLawLength + 1>;

// The flags a stored rights string opens with: all true, then flag n is
// character n == '1' for every character the string has.
TLawFlags LawToFlags(const QString &law);
// The string a row is stored with: every flag true, then each catalogued
// right as given; 100 characters '1' and '0', right 1 first.
QString FlagsToLaw(const QList<QPair<int, bool>> &catalogued);

// "Справочник сотрудников": the staff users, their rights and their
// passwords. Anyone may add the first user; otherwise adding, changing,
// deleting and setting a password need right 1. Passwords are stored only
// in their protected form. A change that would leave no user with right 1
// is refused, so that the rights can always be distributed again.
class TFrmSprSotr : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprSotr(TFrmData &data, QWidget *parent = nullptr);

    QAction *ASetPass;

    // "Пароль": the password window, then the row's protected password.
    void ASetPassExecute();
    // Stores the protected form of the password for the staff row.
    void SetPassword(int idSotr, const QString &password);

protected:
    void FormShow() override;
    void FormClose() override;
};

// "Сотрудник": the row's fields and its rights as a tree of the catalogue.
class TFrmESprSotr : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSotr(Dataset &row, QWidget *parent = nullptr);

    QTreeWidget *VSTLaws;
    // The stored rights string that OK writes.
    QString Law() const;
};

// "Ввод пароля": the password twice; OK is refused while they differ.
class TFrmModPass : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmModPass(QWidget *parent = nullptr);

    QLineEdit *EPass1;
    QLineEdit *EPass2;

    void accept() override;
};
