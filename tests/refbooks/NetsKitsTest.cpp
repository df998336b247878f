/*
 * Drives the mosquito-net window and the kit window against a test database, then checks the rows
 * left in the tables and the message boxes shown. The fixture inserts its rows by SQL; the tests
 * that work on rows build a window on them, open its lists from the main one down, and add, change
 * or delete through the window's books. Callbacks take the place of the user: they fill or inspect
 * the proposed row, and their result decides whether it goes on to be stored. A change from
 * another workstation is made inside such a callback, so that it falls between the start of an
 * edit and its storing. Expected keys are counted from the fixture's rows, so a row added there
 * shifts them.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "refbooks/FrmSprMosk.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprRshKompl2.h"
#include "refbooks/FrmSprSysSelectParam.h"
#include "refbooks/ParamConditions.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

// Net kind 1 with line 1 (two conditions), kind 2 empty; kit 1 with line 1
// (one condition); materials 1 and 2; parameter 1 with value 11.
class NetsKits : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        // All rights are on so that edits are allowed; the test about rights switches one off
        // again before it builds its windows.
        m_data.Rights.fill(true);
        // The two rows of spr_rsh_param_prim differ only in their fifth value, 1 and 2, so the
        // next condition of that net line is number 3. The names are Cyrillic literals, hence
        // fromUtf8 below.
        for (const char *sql : {
                 "insert into spr_mat (id_mat, art, name, unit) values (1, 'P1', 'Полотно', 'м2')",
                 "insert into spr_mat (id_mat, art, name, unit) values (2, 'U2', 'Уголок', 'шт')",
                 "insert into rsh_param_name (id_param_name, name) values (1, 'Сетка')",
                 "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, 'Да')",
                 "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (1, 'Рамочная', -20, -20)",
                 "insert into spr_mosk_zag (id_mosk, name, delta_w, delta_h) values (2, 'Плиссе', 0, 0)",
                 "insert into spr_mosk_cnt (id_mosk, id_mosk_str, id_mat, norma, vid_rash) values (1, 1, 1, 1, 3)",
                 "insert into spr_rsh_param_prim values (0, 7, 1, 1, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (0, 7, 1, 1, 2, 1, 11)",
                 "insert into spr_rsh_kompl_zag (id_kompl, name) values (1, 'Ручка')",
                 "insert into spr_rsh_kompl_cnt (id_kompl, id_kompl_cnt, id_mat, norma, vid_rsh) values (1, 1, 2, 1, 1)",
                 "insert into spr_rsh_kompl_cnt_params values (1, 1, 1, 1, 11)"})
            exec(QString::fromUtf8(sql));
    }
    // Also empties rsh_str_furns_kompl and spr_color, which only single tests fill: TearDown runs
    // after a failed ASSERT too, so rows of a test that stopped halfway do not reach the next one.
    // The windows are locals of the tests and are gone by now.
    void TearDown() override
    {
        for (const char *table : {"spr_mat", "rsh_param_name", "rsh_param_value", "spr_mosk_zag", "spr_mosk_cnt",
                                  "spr_rsh_param_prim", "spr_rsh_kompl_zag", "spr_rsh_kompl_cnt",
                                  "spr_rsh_kompl_cnt_params", "rsh_str_furns_kompl", "spr_color"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
};

} // namespace

// Adds lines by material id through the window and checks both their numbers and the defaults the
// edit callback is offered.
TEST_F(NetsKits, PickedMaterialsBecomeNetLinesNumberedOnWithTheirDefaults)
{
    TMatTreeState materials;
    TFrmSprMosk window(m_data, materials);
    // The main list is opened first, then its lines, then their conditions. Prim has a type of its
    // own, and the braced list needs one common element type, hence the cast.
    for (TRefBook *b : {window.Book, window.Cnt, static_cast<TRefBook *>(window.Prim)})
        b->Open();
    QVariantMap proposed;
    // Takes the place of the line's dialog. Every accepted line overwrites the copy, so the checks
    // below see the last one, material 1.
    window.CntPane->Edit = [&](Dataset &row, bool) {
        proposed = RowValues(row);
        return true;
    };
    ASSERT_TRUE(window.Book->Locate(1));
    ASSERT_TRUE(window.AddMatInSpec(2));
    ASSERT_TRUE(window.AddMatInSpec(1));
    EXPECT_EQ(column(QStringLiteral("select id_mosk_str || ':' || id_mat from spr_mosk_cnt where id_mosk = 1 "
                                    "order by id_mosk_str")),
              (QVariantList{QStringLiteral("1:1"), QStringLiteral("2:2"), QStringLiteral("3:1")}));
    // The shown name is put together from the material's article and name, P1 and Полотно.
    EXPECT_EQ(proposed.value(QStringLiteral("MAT_NAME")), QStringLiteral("(P1) Полотно"));
    EXPECT_EQ(proposed.value(QStringLiteral("VID_RASH")), 100);
    EXPECT_EQ(proposed.value(QStringLiteral("IS_STEP")), QStringLiteral("F"));
    EXPECT_EQ(proposed.value(QStringLiteral("SQRT_MAX")), 100.0);

    // A cancelled line leaves nothing.
    window.CntPane->Edit = [](Dataset &, bool) { return false; };
    EXPECT_FALSE(window.AddMatInSpec(2));
    // One line from the fixture and the two accepted above.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mosk_cnt")), 3);
    exec(QStringLiteral("delete from spr_mosk_zag"));
    window.Book->Refresh();
    EXPECT_FALSE(window.AddMatInSpec(2)) << "no kind, no line";
}

// Deletes the last net kind with all that hangs on it, then checks the defaults and the key of the
// next one.
TEST_F(NetsKits, ADeletedNetKindTakesItsLinesAndConditionsAndANewOneStartsEmpty)
{
    TMatTreeState materials;
    TFrmSprMosk window(m_data, materials);
    for (TRefBook *b : {window.Book, window.Cnt, static_cast<TRefBook *>(window.Prim)})
        b->Open();
    ASSERT_TRUE(window.Book->Locate(1));
    // No line is located first: kind 1 has a single line, and the condition goes to it.
    ASSERT_TRUE(window.Prim->Add([](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
        return true;
    }));
    EXPECT_EQ(window.Prim->CurrentKey(), 3) << "conditions numbered on within their line";
    EXPECT_EQ(window.Prim->List.field(QStringLiteral("PARAM_VALUE")), QStringLiteral("Да"));

    // Kind 2 goes by plain SQL, so deleting kind 1 empties the table. A key taken as the highest
    // one plus 1 would then be 1 again, while the check below wants one above 2.
    exec(QStringLiteral("delete from spr_mosk_zag where id_mosk = 2"));
    window.Book->Refresh();
    ASSERT_TRUE(window.Book->Locate(1));
    // The answer has to be queued before Delete, which asks its question while it runs.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(window.Book->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mosk_cnt")), 0);
    // Three conditions are gone here, two from the fixture and the one added above.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 7")), 0);
    QVariantMap proposed;
    // Accepts the row without setting a field, so the name checked below is the default the book
    // proposed.
    ASSERT_TRUE(window.Book->Add([&](Dataset &row) {
        proposed = RowValues(row);
        return true;
    }));
    EXPECT_EQ(proposed.value(QStringLiteral("NAME")), msg(MsgId::MosquitoNet));
    EXPECT_GT(window.Book->CurrentKey().toInt(), 2) << "the deleted kinds' numbers are not given again";
    EXPECT_EQ(window.Cnt->List.rowCount(), 0);
}

// Another workstation deletes the net line while a condition is being added
// to it here: the condition is not stored under the gone line.
TEST_F(NetsKits, ANetConditionIsNotAddedToALineDeletedElsewhere)
{
    TMatTreeState materials;
    TFrmSprMosk window(m_data, materials);
    for (TRefBook *b : {window.Book, window.Cnt, static_cast<TRefBook *>(window.Prim)})
        b->Open();
    ASSERT_TRUE(window.Book->Locate(1));
    // The line is deleted after the add has begun and before the row is stored, so the window
    // still has it as the current line.
    EXPECT_FALSE(window.Prim->Add([this](Dataset &row) {
        otherWorkstation(QStringLiteral("delete from spr_mosk_cnt where id_mosk = 1 and id_mosk_str = 1"));
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // The fixture's two conditions outlive the plain SQL delete of their line; a third would be
    // the refused one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 7")), 2);
}

// Follows one kit from added lines and conditions through a refused delete to a complete one.
TEST_F(NetsKits, KitLinesAreNumberedPerKitAndADeletedKitLeavesNothing)
{
    TMatTreeState materials;
    TFrmSprRshKompl2 window(m_data, materials);
    for (TRefBook *b : {window.Book, window.Cnt, window.Params})
        b->Open();
    QVariantMap proposed;
    window.CntPane->Edit = [&](Dataset &row, bool) {
        proposed = RowValues(row);
        return true;
    };
    ASSERT_TRUE(window.AddMatInKomplCnt(1));
    ASSERT_TRUE(window.AddMatInKomplCnt(1));
    EXPECT_EQ(column(QStringLiteral("select id_kompl_cnt from spr_rsh_kompl_cnt where id_kompl = 1 order by 1")),
              (QVariantList{1, 2, 3}));
    EXPECT_EQ(proposed.value(QStringLiteral("NORMA")), 1.0);
    EXPECT_EQ(proposed.value(QStringLiteral("VID_RSH")), 1) << "on the sash";

    ASSERT_TRUE(window.Cnt->Locate(3));
    ASSERT_TRUE(window.Params->Add([](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_NAME"), 1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), 11);
        return true;
    }));
    EXPECT_EQ(scalar(QStringLiteral("select id_kompl_str from spr_rsh_kompl_cnt_params where id_kompl_cnt = 3")), 1)
        << "the first condition of the line";

    // A kit that a fittings line brings in stays; otherwise all of it goes.
    exec(QStringLiteral("insert into rsh_str_furns_kompl (id_furn, id_furn_var, idx, id, id_kompl, kol) values (1, 1, 1, 1, 1, 1)"));
    ASSERT_TRUE(window.Book->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(window.Book->Delete());
    // The use is checked only after the user has said yes, so two boxes appear: the question, then
    // the refusal.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}));
    // With the fittings line gone nothing uses the kit, and the same delete goes through.
    exec(QStringLiteral("delete from rsh_str_furns_kompl"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(window.Book->Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_kompl_cnt_params")), 0);
    ASSERT_TRUE(window.Book->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), msg(MsgId::KitsNewKit));
        return true;
    }));
    // Unlike a net kind, a kit gets a freed number again: the table was empty, so the new key is
    // 1. The query also relies on this being its only row.
    EXPECT_EQ(scalar(QStringLiteral("select id_kompl || name from spr_rsh_kompl_zag")), QStringLiteral("1") + msg(MsgId::KitsNewKit));
    EXPECT_EQ(window.Cnt->List.rowCount(), 0);
}

TEST_F(NetsKits, WithoutRightTwoNeitherBookEdits)
{
    // The right is taken away before either window is built.
    m_data.Rights[Right::TechBooksEdit] = false;
    TMatTreeState materials;
    TFrmSprMosk nets(m_data, materials);
    nets.show();
    // Three panes with three actions each; the object name in the message tells which one failed.
    for (TBookPane *pane : {nets.Pane, nets.CntPane, nets.PrimPane})
        for (QAction *a : {pane->AAdd, pane->ADel, pane->AMod})
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    TFrmSprRshKompl2 kits(m_data, materials);
    kits.show();
    for (TBookPane *pane : {kits.Pane, kits.CntPane, kits.ParamsPane})
        for (QAction *a : {pane->AAdd, pane->ADel, pane->AMod})
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    // A direct call does not pass through the hidden actions, so it has to return false by itself.
    EXPECT_FALSE(kits.AddMatInKomplCnt(1));
}

// The calculation skips a kit condition without a parameter or a value, so
// the kit's condition dialog stores what it is given.
TEST_F(NetsKits, AKitConditionIsStoredAsChosenEvenWithoutAParameterOrAValue)
{
    struct Case
    {
        // Ids to choose in the dialog, 0 for none. The expected text joins the stored ids with a
        // slash and writes "-" for null, so parameter 1 without a value is "1/-".
        int name, value;
        const char *stored;
    };
    for (const Case &c : {Case{0, 0, "-/-"}, Case{1, 0, "1/-"}, Case{1, 11, "1/11"}}) {
        SCOPED_TRACE(c.stored);
        boxes.clear();
        TMatTreeState materials;
        TFrmSprRshKompl2 window(m_data, materials);
        window.show();
        for (TRefBook *b : {window.Book, window.Cnt, window.Params})
            b->Open();
        ASSERT_TRUE(window.Cnt->Locate(1));
        QString title;
        QStringList labels;
        bool closed = false;
        // Must be set up before the trigger below, because the modal dialog holds that call until
        // it closes.
        NextModal<TFrmSprSysSelectParam> answer([&](TFrmSprSysSelectParam &dialog) {
            title = dialog.windowTitle();
            for (const QLabel *label : dialog.findChildren<QLabel *>())
                labels << label->text();
            // Entries are found by the id kept as item data, not by text. The parameter is set
            // first, since a value belongs to a parameter.
            dialog.cmbParamName->setCurrentIndex(dialog.cmbParamName->findData(c.name));
            dialog.cmbParamValue->setCurrentIndex(dialog.cmbParamValue->findData(c.value));
            dialog.accept();
            // A dialog still visible after accept has refused the choice. It is then rejected, so
            // that the trigger returns and the test fails instead of hanging.
            closed = !dialog.isVisible();
            if (!closed)
                dialog.reject();
        });
        window.ParamsPane->AAdd->trigger();
        EXPECT_EQ(title, QStringLiteral("Параметр"));
        EXPECT_EQ(labels, (QStringList{QStringLiteral("Параметр:"), QStringLiteral("Значение:")}));
        EXPECT_TRUE(closed) << "OK closes the dialog";
        EXPECT_EQ(boxes.texts(), QStringList{});
        EXPECT_EQ(scalar(QStringLiteral("select coalesce(id_param_name, '-') || '/' || coalesce(id_param_value, '-') "
                                        "from spr_rsh_kompl_cnt_params where id_kompl_cnt = 1 and id_kompl_str = 2")),
                  QString::fromUtf8(c.stored));
        // Frees number 2 again, which the next case expects for its own condition.
        exec(QStringLiteral("delete from spr_rsh_kompl_cnt_params where id_kompl_str = 2"));
    }
}

// Another workstation deletes the material or colour while a net line is
// being stored with it: no line names the gone one, and the user is told.
TEST_F(NetsKits, NoNetLineNamesAMaterialOrColourDeletedElsewhere)
{
    TMatTreeState materials;
    TFrmSprMosk window(m_data, materials);
    for (TRefBook *b : {window.Book, window.Cnt, static_cast<TRefBook *>(window.Prim)})
        b->Open();
    exec(QStringLiteral("insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0)"));
    ASSERT_TRUE(window.Book->Locate(1));
    struct Case {
        const char *what;
        // Chooses between Add and Modify for the same edit.
        bool add;
        int mat;
        int color;
        // The delete run by the other workstation; the query after it counts net lines that name
        // the deleted row.
        const char *elsewhere;
        const char *stored;
    };
    for (const Case &c : {Case{"a new line, material gone", true, 2, 0, "delete from spr_mat where id_mat = 2",
                               "select count(*) from spr_mosk_cnt where id_mat = 2"},
                          Case{"a changed line, colour gone", false, 1, 5, "delete from spr_color where id_color = 5",
                               "select count(*) from spr_mosk_cnt where id_color = 5"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(window.Cnt->Locate(1));
        boxes.clear();
        // Deletes first and then names the deleted row, so the loss can only be noticed when the
        // line is stored.
        auto edit = [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            row.setField(QStringLiteral("ID_MAT"), c.mat);
            row.setField(QStringLiteral("ID_COLOR"), c.color);
            return true;
        };
        EXPECT_FALSE(c.add ? window.Cnt->Add(edit) : window.Cnt->Modify(edit));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // The fixture's line has material 1 and no colour 5, so a count above 0 could only come
        // from the refused edit.
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}
