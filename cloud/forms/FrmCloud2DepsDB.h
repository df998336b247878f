#pragma once

#include "cloud/Cloud2Scheme.h"
#include "core/forms/MyForm.h"

#include <functional>

class GridView;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QTabWidget;
class TCloudPhoneEdit;
class TCloudRecordsModel;

// "Информационная база": the exchange scheme of one information base of the
// company, either as a dealer (whose settings it receives, where it sends
// its packages) or as a manufacturer or supplier (which users get its
// settings at which coefficient, whose packages it takes).
class TFrmCloud2DepsDB : public TMyForm
{
    Q_OBJECT

public:
    TFrmCloud2DepsDB(const QString &guidDb, const QString &name, const QString &schemeXml, QWidget *parent = nullptr);
    ~TFrmCloud2DepsDB() override;

    // The base's name and scheme as edited; the users in the grid's order.
    QString Name() const;
    TCloud2Scheme Scheme() const;
    QString SchemeXml() const { return WriteCloud2Scheme(Scheme()); }

    QLineEdit *EGuid, *EName;
    QTabWidget *PageControl;
    TCloudPhoneEdit *EDilerNstr, *EDilerPack;
    QCheckBox *ChkFactoryDefaultLoad;
    QDoubleSpinBox *EFactoryDefaultKoeff;
    GridView *GrdUsers;
    QAction *AAdd, *ADel, *AMod;

    // The user rows as the grid keeps them.
    QList<TCloud2SchemeUser> Users;

    void AAddExecute();
    void ADelExecute();
    void AModExecute();

    // Runs the user dialog modally (tests answer it in its place).
    std::function<int(QDialog &)> ExecDialog = [](QDialog &dialog) { return dialog.exec(); };

private:
    // The user dialog over `user`; true when it closed with OK.
    bool editUser(TCloud2SchemeUser &user);

    TCloudRecordsModel *m_users;
};
