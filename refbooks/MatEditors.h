#pragma once

// The editors of a material that the material dialog and the bulk edit
// dialog share: the name and article on top, the page "Основные" and the
// page "Дополнительно" with its four inner pages, of which only the one of
// the material's type is shown.

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class RadioGroup;

namespace fb {
class Transaction;
}

// The inner page of "Дополнительно" for a material type: 1 profile, 3 sheet,
// 5 accessory, anything else piece goods.
enum class TMatExtraPage { Profile = 0, Sheet = 1, Piece = 2, Accessory = 3 };
TMatExtraPage MatExtraPageOf(int tipMat);

class TMatEditors : public QObject
{
    Q_OBJECT

public:
    // Builds the editors into `layout`; the lists come from the transaction.
    // `bulk`: "Кроить" takes three states.
    TMatEditors(QWidget *owner, QVBoxLayout *layout, fb::Transaction &tr, bool bulk);

    QLineEdit *EName;
    QLineEdit *EArt;
    QLabel *LArtWarning;
    QTabWidget *Pages;
    QTabWidget *ExtraPages;
    QComboBox *CmbTipMat;
    QLineEdit *EUnit;
    QLineEdit *EUnit2;
    QLineEdit *EKoeff;
    QLineEdit *EKodSo;
    QComboBox *CmbColorGroup;
    QComboBox *CmbVal;
    QLineEdit *EKomment;
    QLineEdit *EMassa;
    RadioGroup *RgIsMont;
    RadioGroup *RgTipRazmer;
    QCheckBox *ChkRaskr;
    QComboBox *CmbPred;
    // Profile page.
    QLineEdit *EHProf;
    QLineEdit *ELProf;
    QLineEdit *ENaplav;
    RadioGroup *RgVidProfil;
    // Sheet page.
    RadioGroup *RgVidSheet;
    QLineEdit *ELSheet;
    // Accessory page.
    RadioGroup *RgVidAcc;
    QLineEdit *EHAcc;
    QLineEdit *ELAcc;

    // The type the type box shows; null when none.
    QVariant TipMat() const;
    // Shows only the inner page of the type (nothing while no type is shown).
    void ShowExtraPage(const QVariant &tipMat);
    TMatExtraPage ShownExtraPage() const;

    // A column's value as its editor shows it (numbers and ids null when
    // empty); TYPEL, H_PROF and L from the inner page of the type shown.
    QVariant Value(const QString &column) const;
    // Into the column's editor; TYPEL, H_PROF and L into every inner page.
    void SetValue(const QString &column, const QVariant &value);

    // Runs on every change the user makes: the column and the editor's value.
    std::function<void(const QString &column, const QVariant &value)> Changed;
    // Changes made while loading are not the user's.
    bool Loading = false;

private:
    // The constructor's steps.
    void addNameRow(QWidget *owner, QVBoxLayout *layout);
    QWidget *mainPage(fb::Transaction &tr, bool bulk);
    QWidget *profilePage();
    QWidget *sheetPage();
    QWidget *accessoryPage();
    void watchColumns();
    void watch(QObject *editor, const QString &column);
};
