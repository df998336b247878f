#pragma once

// The current order's side pages without their widgets: accessory lines,
// job lines, payments, crew movements and attached files as datasets bound
// to the journal's current order, and the actions that change them.
//
// Every change runs the same way: the right or ownership test, the order's
// record lock, the line's dialog, and then one unit of work that writes the
// rows and, for priced rows and payments, the order's totals; a failure
// part-way leaves the order as it was and the pages as they were read.

#include "platform/dataset/Dataset.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>

#include <functional>

class TAccJournal;
class TFrmData;

namespace fb {
class Transaction;
}

// Material types of the materials book's type filter that the pages check.
constexpr int kTipMatAks = 5; // "Аксессуар"
constexpr int kTipMatJob = 8; // "Работа"

// The windows the side pages open; an action whose window is missing does
// nothing.
struct TAccSideWindows
{
    // The materials book in choosing mode: tipMat the one type its filter
    // shows (0: every type); `choose` runs for each material the user
    // chooses while the book is open.
    std::function<void(int tipMat, const std::function<void(int idMat)> &choose)> ChooseMat;
    // The accessory line dialog on the row being inserted or edited; true on OK.
    std::function<bool(Dataset &row, int idDoc)> EditAks;
    // The job line dialog likewise.
    std::function<bool(Dataset &row)> EditJob;
    // The payment dialog; idDoc is the order's for a new payment and 0 for an
    // existing one (its "С учетом неактивных оплат" only works for a new one).
    std::function<bool(Dataset &row, int idDoc)> EditPlat;
    // The crew movement dialog; a movement from the cloud keeps its date and kind.
    std::function<bool(Dataset &row, int idDoc, bool fromCloud)> EditMove;
    // The accessory set insertion for the order and the line chosen at
    // first; it tests, locks, writes and recomputes on its own. True when
    // rows were written.
    std::function<bool(int idDoc, int idStr)> AddKompl;
};

class TAccSidePages : public QObject
{
    Q_OBJECT

public:
    TAccSidePages(TFrmData &data, TAccJournal &journal, QObject *parent = nullptr);

    Dataset QSpDocAccAks;
    Dataset QSpDocAccJob;
    Dataset QSpDocAccPlat;
    Dataset QSpDocMovesBrig;
    Dataset QSpDocAccFiles;
    TAccSideWindows Windows;
    // Today, for the tests to set.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // The order totals' recalculation (the tests count its runs).
    std::function<void(fb::Transaction &, int idDoc)> RecalcZag;

    // Opens the pages' queries on the journal's current order.
    void Open();
    // Reopens them all (the journal's refresh).
    void Reopen();
    // Closes them all, before the journal they follow.
    void Close();

    // Accessories.
    bool AAksAddExecute();
    // A new accessory line of the chosen material, through its dialog.
    bool AAksAddMat(int idMat);
    bool AAksAddKomplExecute();
    bool AAksModExecute();
    // Deletes the selected accessory lines (the current one when fewer than
    // two are selected) after one question, with one recalculation.
    bool AAksDelExecute();

    // Jobs.
    bool AJobAddExecute();
    bool AAddJobAcc(int idMat);
    bool AJobModExecute();
    bool AJobDelExecute();

    // Payments.
    bool APlatAddExecute();
    bool APlatModExecute();
    bool APlatDelExecute();

    // Crew movements.
    bool AReklZagAddExecute();
    bool AReklZagModExecute();
    bool AReklZagDelExecute();

    // Attached files: whether the current file is a JPEG picture, and
    // turning it (its preview and its body) a quarter to the left or right.
    bool CanViewFile() const;
    bool ARotateExecute(bool right);

private:
    int idDoc() const;
    int idStr() const;
    int lineKol() const;
    // Writes the dataset's pending changes, with the order's totals when
    // `recalc`, as one published unit; undone and re-read on an error.
    void apply(Dataset &d, bool recalc);
    void afterChange(Dataset &d, bool recalc);
    bool canEdit();
    bool ownOrder();
    bool platGuard(bool change);
    // Reads the current row again under the order's lock, so that its dialog
    // shows it as it is now; when another workstation deleted it, says so and
    // reads the page again.
    bool rowStillThere(Dataset &d);
    // Runs the dialog on the row, then posts and applies the row and reads
    // it again, or cancels it when the dialog is cancelled or fails.
    bool runDialog(Dataset &d, const std::function<bool()> &dialog, bool recalc);

    TFrmData &m_data;
    TAccJournal &m_journal;
};

// "С учетом неактивных оплат": the order's total less every payment it has,
// counted or not.
double AccDebtWithInactive(fb::Transaction &transaction, int idDoc);

// A JPEG picture turned a quarter to the right (clockwise) or to the left;
// empty when the bytes are no picture.
QByteArray RotateJpeg(const QByteArray &jpeg, bool right);

// Whether a file of that extension is shown and turned: "JPG" in any case.
bool IsJpgFileExt(const QString &fileExt);

