#pragma once

// The order header editor without its widgets: the discounts and the total
// it shows, the counterparty it puts into the order, the number's uniqueness
// and the checks before OK. It works on the journal's row in insert or edit
// state; the caller posts or cancels that row. Counterparty rows it writes
// are published at once.

#include "orders/AccMoney.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Dataset;
class TFrmData;

namespace fb {
class Transaction;
}

// The four discount categories of an order.
enum class TDiscount { Acc, Izd, Aks, Job };

// The order total the editor shows: the stored total's rule (see AccMoney)
// over the order's rows with the window's terms, to cents.
double AccZagTotal(fb::Transaction &transaction, int idDoc, const TAccZagTerms &terms);

// Whether no other order has the number in the department and year.
bool IsAccNumberUnique(fb::Transaction &transaction, int idDoc, int depno, int docnum, int year);

// A counterparty as its dialog edits it.
struct TPredValues
{
    int id_group = 0;
    QString name, adres, phone, inn, passport;
    double s_acc_prc = 0, s_izd_prc = 0, s_aks_prc = 0, s_job_prc = 0;
    // Requisites: name id and value.
    QList<QPair<int, QString>> requisites;
};

// Inserts a counterparty under the next free id (trimmed texts, requisites
// with a value) and publishes it; returns the id. Stores nothing and returns
// none when its group or a requisite's name is gone.
std::optional<int> InsertPred(fb::Transaction &transaction, const TPredValues &values);

struct TProgramWindows;

class TAccZagEdit
{
public:
    // `idDoc` 0 for a new order. The counterparty dialog is the one of
    // `windows`, which outlives the editor.
    TAccZagEdit(TFrmData &data, Dataset &zag, int idDoc, const TProgramWindows &windows);

    // Loads the discount state from the header (an existing order) and
    // computes the total; the reaction to edits starts.
    void Open();
    double Total() const { return m_total; }
    const TAccZagTerms &Discounts() const { return m_discounts; }
    // Recomputes the total from the discount state.
    void RefreshDiscount();

    // A confirmed percent or sum of a category clears the other; a null value
    // changes nothing.
    void SetPercent(TDiscount kind, const QVariant &value);
    void SetSum(TDiscount kind, const QVariant &value);
    // The "X" of a category.
    void ClearDiscount(TDiscount kind);
    void SetOnlyBauart(bool on);
    // "Не делать скидку на монтажные материалы изделий".
    void SetNotMont(bool on);
    // The mounting percent edited: the total follows.
    void SetPrcMont(const QVariant &value);

    // The counterparty in ID_PRED was chosen: offers (or, without right 17,
    // announces) its default discounts when the order's differ.
    void PredChanged();
    // The counterparty picked from the list ("Выбрать"): into the order,
    // then as PredChanged.
    void ChoosePred(int idPred);
    // "Новый", "Изменить" through the counterparty dialog of the windows.
    void NewPred();
    void ModifyPred();

    // A change of number, department (renumbering a new order) or date: the
    // number's uniqueness as the OK button shows it.
    bool NumberChanged(bool fromDepartment);
    bool NumberUnique() const { return m_unique; }

    // The checks of OK, in order; the first failure shows its message.
    bool CanClose();

    // Called after the editor changed header fields itself, so that a
    // window shows them.
    std::function<void()> FieldsChanged;

private:
    // The chosen counterparty is there and held until the order is written.
    bool predStillThere();
    // So are the status, house type, letterhead and currency chosen in the
    // window (those it opened with are the order's own or the defaults).
    bool booksStillThere();
    void setDiscount(TDiscount kind, double prc, double syma);
    void loadFromHeader();
    void applyPredPercents(const double percents[4]);
    void fieldsChanged();

    TFrmData &m_data;
    Dataset &m_zag;
    int m_idDoc;
    const TProgramWindows &m_windows;
    TAccZagTerms m_discounts;
    double m_total = 0;
    bool m_react = false;
    bool m_unique = true;
    // The book fields as the window opened with them.
    QVariantList m_openBooks;
};
