/*
 * Gives each dialog test a fresh product in an editor controller, on top of a database that a
 * whole test suite shares. The suite setup creates the database, runs the extra rows, opens a
 * transaction and loads the reference books; the per-test setup then builds the window, moves it
 * into the controller, commits a first snapshot and installs counting hooks. A test swaps the
 * controller's dialog runner through ExecScope and ends the dialog through End, so no event loop
 * waits for a user. Afterwards it reads the product, the undo count and the counters.
 */
#pragma once

// The product-level dialogs' tests: the fixture window's database with a few
// more systems (a nested group, a hidden and an ungrouped system, a system
// with other materials on every side) and fittings variants (one more that
// fits the window's sash with a locked parameter, one whose angle limits
// exclude it, one of three sides), its books in the cache and the program's
// engine; each test gets the fixture window in an editor controller.

#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/IzdDialogs.h"
#include "engine/QXSpecEngine.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/SpecEngine.h"
#include "model/SprCache.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dlgtest {

// System 3 sits in group 3, which lies under group 2; system 4 is the hidden one and system 5 has
// group 0. Variant 2/1 slides and turns on side 2, 2/2 accepts 80 to 85 degrees on side 2 and so
// refuses a right angle there, and 2/3 has three sides. Tests quote these ids and names literally,
// so a change here has to be carried into them.
inline const char *ExtraData()
{
    // The closing COMMIT matters: the rows are read back through another transaction, which can
    // see them once they are committed.
    return R"SQL(
INSERT INTO SPR_PR_SYS_GROUP (ID_GROUP, ID_UPPER, NAME) VALUES (2, 0, 'Алюминий');
INSERT INTO SPR_PR_SYS_GROUP (ID_GROUP, ID_UPPER, NAME) VALUES (3, 2, ' Тёплые ');
INSERT INTO SPR_PR_SYS (ID_SYS, ID_GROUP, NAME, VID, IS_HIDE, ID_COLOR_GROUP, ID_COLOR, ID_ZAPOLN, ID_IMP,
                        ID_RAMA1, ID_RAMA2, ID_RAMA3, ID_RAMA4, ID_STV1, ID_STV2, ID_STV3, ID_STV4)
  VALUES (3, 3, 'Алюм 70', 0, 'F', 1, 2, 1, 901, 101, 102, 103, 104, 105, 203, 502, 703);
INSERT INTO SPR_PR_SYS (ID_SYS, ID_GROUP, NAME, VID, IS_HIDE) VALUES (4, 1, 'Архив 58', 0, 'T');
INSERT INTO SPR_PR_SYS (ID_SYS, ID_GROUP, NAME, VID, IS_HIDE) VALUES (5, 0, 'Дерево 68', 0, 'F');
INSERT INTO SPR_PR_SYS_PARAMS (ID_SYS, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 1, 1, 12);
INSERT INTO SPR_PR_SYS_PARAMS (ID_SYS, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 2, 3, 31);
INSERT INTO SPR_RSH_PARAM_PRIM (ID_SYS, VID, ID_OBJ_ZAG, ID_OBJ_CNT, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 1, 1, 1, 1, 1, 11);
INSERT INTO SPR_RSH_PARAM_PRIM (ID_SYS, VID, ID_OBJ_ZAG, ID_OBJ_CNT, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 1, 1, 1, 2, 3, 31);
INSERT INTO SPR_PR_SYS_VST_ZAG (ID_SYS, ID_VST, ID_POR, NAME) VALUES (3, 5, 1, 'Вставка А');
INSERT INTO SPR_PR_SYS_VST_PARAMS (ID_SYS, ID_VST, ID_STR, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (3, 5, 1, 2, 22);
INSERT INTO SPR_RSH_SYS_MONT (ID_SYS, ID_MONT, IDX, NAME) VALUES (3, 7, 1, 'Монтаж А');

INSERT INTO RSH_SPR_TIP_FURN (ID_TIP_FURN, NAME) VALUES (2, 'Поворотная');
INSERT INTO RSH_SPR_TIP_FURN_VAR (ID_TIP_FURN, ID_VAR, NAME, ID_TIP, CNT_STOR, STOR_RUCH, IS_SLIDING, IS_LEFT_RIGHT, ID_PARAM_NAME_SIDE, ID_PARAM_VALUE_LEFT)
  VALUES (2, 1, 'Стандарт', 2, 4, 4, 'T', 'F', 0, 0);
INSERT INTO RSH_SPR_TIP_FURN_VAR (ID_TIP_FURN, ID_VAR, NAME, ID_TIP, CNT_STOR, STOR_RUCH, IS_SLIDING, IS_LEFT_RIGHT, ID_PARAM_NAME_SIDE, ID_PARAM_VALUE_LEFT)
  VALUES (2, 2, 'Трапеция', 2, 4, 4, 'F', 'F', 0, 0);
INSERT INTO RSH_SPR_TIP_FURN_VAR (ID_TIP_FURN, ID_VAR, NAME, ID_TIP, CNT_STOR, STOR_RUCH, IS_SLIDING, IS_LEFT_RIGHT, ID_PARAM_NAME_SIDE, ID_PARAM_VALUE_LEFT)
  VALUES (2, 3, 'Треугольник', 2, 3, 1, 'F', 'F', 0, 0);
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 1, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 2, 0, 3000, 90, 90, 0, 0, 'T');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 3, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 1, 4, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 2, 1, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 2, 2, 0, 3000, 80, 85, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 2, 3, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 2, 4, 0, 3000, 90, 90, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 3, 1, 0, 3000, 0, 360, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 3, 2, 0, 3000, 0, 360, 0, 0, 'F');
INSERT INTO RSH_SPR_TIP_FURN_ELEM (ID_FURN, ID_VAR, N_STOR, W_MIN, W_MAX, ALP_MIN, ALP_MAX, R_MIN, R_MAX, IS_ROTATE) VALUES (2, 3, 3, 0, 3000, 0, 360, 0, 0, 'F');
INSERT INTO RSH_STR_FURNS (ID_FURN, ID_FURN_VAR, IDX, ID_GROUP, ID_UPPER, GROUP_NAME, ID_ELEM, L_MIN, L_MAX, KOL, ID_MAT, ID_COLOR, VID_RSH)
  VALUES (2, 1, 1, 1, 0, 'Ручка', 1, 0, 0, 1, 302, 1, 1);
INSERT INTO RSH_STR_FURNS_PARAMS (ID_FURN, ID_FURN_VAR, IDX, ID, ID_PARAM_NAME, ID_PARAM_VALUE) VALUES (2, 1, 1, 1, 3, 31);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (1, 2, 1, 0);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (1, 2, 2, 2);
INSERT INTO SPR_SYS_FURNS (ID_SYS, ID_TIP_FURN, ID_VAR, IDX) VALUES (1, 2, 3, 3);
COMMIT;
)SQL";
}

// Puts a dialog runner in the editor's place for its lifetime: `run` fills
// the dialog and says how it ends.
class ExecScope
{
public:
    // saved_ is filled in the initialiser list, before the body overwrites ctl.run_dialog, so it
    // holds the runner that was there before.
    ExecScope(TEditorCtl &ctl, TIzdDialogExec run) : ctl_(ctl), saved_(ctl.run_dialog) { ctl.run_dialog = std::move(run); }
    ~ExecScope() { ctl_.run_dialog = saved_; }
    // A copy would put the old runner back a second time, possibly over a newer one.
    ExecScope(const ExecScope &) = delete;
    ExecScope &operator=(const ExecScope &) = delete;

private:
    // Held by reference, so the controller has to outlive the scope.
    TEditorCtl &ctl_;
    TIzdDialogExec saved_;
};

// Ends the dialog as its button would: done() runs its OK check and leaves
// the result as it was when the check refuses.
inline int End(QDialog &dialog, int result)
{
    // Clears the result of an earlier ending, so a refused OK reads 0 even after an accepted one.
    // QDialog::Rejected is 0 too, so a cancel and a refusal give the same value.
    dialog.setResult(0);
    dialog.done(result);
    return dialog.result();
}

// GoogleTest makes a new fixture object for each test but runs the suite setup once per suite, so
// tests may change the product freely while the database and the books are shared.
class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db_ = new TempDatabase(TempDatabase::basaScript(), fixturewindow::Scripts());
        fb::ScriptRunner(db_->connection()).run(QString::fromUtf8(ExtraData()));
        tr_ = new fb::Transaction(db_->connection());
        LoadAllSpr(*tr_, fixturewindow::RateDate());
    }

    static void TearDownTestSuite()
    {
        // The cache is detached first; the transaction then goes before the database whose
        // connection it was opened on.
        SprCache::makeCurrent(nullptr);
        delete tr_;
        delete db_;
    }

    void SetUp() override
    {
        w = fixturewindow::Build();
        // The product changes owner, but the pointers left in w (sash, glass, bars) still refer to
        // its parts, which is how tests reach them.
        ctl.FIzd = std::move(w.izd);
        ctl.settings.auto_zoom = false;
        // Gives the starting snapshot: an untouched product has an undo count of 1, and one
        // confirmed edit makes it 2. It runs before the hooks below are set, so nothing it does is
        // counted.
        TEditScope(ctl).Commit();
        // Counts and still calculates, because tests also check what the calculation leaves on the
        // product, such as the hinge marks.
        ctl.recalc = [this](TQXIzd &izd, bool skip_spec) {
            ++recalcs;
            izd.Recalc(skip_spec);
        };
        ctl.repaint = [this] { ++repaints; };
    }

    TQXIzd &Izd() { return *ctl.FIzd; }
    // The product in its saved form; equal bytes before and after a cancelled dialog show that
    // nothing the document stores has changed.
    QByteArray Doc() const { return SaveIzdDocument(*ctl.FIzd); }

    static fb::Transaction &Tr() { return *tr_; }

    static TempDatabase *db_;
    static fb::Transaction *tr_;

    fixturewindow::Window w;
    TEditorCtl ctl{fixturewindow::Engine()};
    int recalcs = 0;
    int repaints = 0;
};

// Being inline, these definitions may sit in a header that several test sources include; all of
// them share the same two pointers, which each suite sets and frees in turn.
inline TempDatabase *DialogTest::db_ = nullptr;
inline fb::Transaction *DialogTest::tr_ = nullptr;

} // namespace dlgtest
