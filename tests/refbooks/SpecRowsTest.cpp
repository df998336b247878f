/*
 * Puts specification lines into a TSysCopyPaste buffer with CopySpecRows and writes them under
 * other headers with PasteSpecRows, then reads the tables back with SQL. The source and target
 * kinds may differ, so the tests check which fields survive, how lines are numbered under the
 * target, and that their conditions follow them. Failure cases check that a paste is all or
 * nothing, both when a value does not fit and when a row the buffer names has gone.
 * DeleteParamConditions is tested on the same rows, since conditions are keyed by system, kind,
 * header and line.
 */
#include "platform/fb/Error.h"
#include "refbooks/ParamConditions.h"
#include "refbooks/SysCopyPaste.h"
#include "tests/refbooks/RefBookFixture.h"

namespace {

// Lines of three books: an adjacency setting of system 5 (header 1: two
// lines, the first with three conditions and a fractional quantity), a
// filling setting of system 5 (header 7 with one line, header 8 empty) and
// an accessory set (set 3, one line). The headers that lines are pasted
// under: adjacencies 21 and 24 and installation 2 of system 5.
class SpecRows : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        for (const char *sql : {
                 "insert into spr_rsh_pril_cnt (id_sys, id_pril, id_str, id_mat, id_color, vid_rash, kol, razmer, koeff, ugol) "
                 "values (5, 1, 1, 10, -30, 2, 2.5, 15, 1.1, 45)",
                 "insert into spr_rsh_pril_cnt (id_sys, id_pril, id_str, id_mat, id_color, vid_rash, kol, razmer, koeff, ugol) "
                 "values (5, 1, 4, 11, 0, 0, 1, 0, 1, 0)",
                 "insert into spr_rsh_param_prim values (5, 2, 1, 1, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (5, 2, 1, 1, 2, 2, 21)",
                 "insert into spr_rsh_param_prim values (5, 2, 1, 1, 3, 3, 31)",
                 "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, id_color, vid_rash, kol, ugol, "
                 "alp_min, alp_max, id_mat_prof, delta_step) values (5, 7, 3, 12, 0, 0, 1, 0, 10, 80, 99, 5)",
                 "insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, step_round, vid_rsh, "
                 "alp_min, alp_max) values (3, 1, 13, -31, 4, 20, 1, 100, 2, 0, 90)",
                 "insert into spr_rsh_pril_zag (id_sys, id_pril) values (5, 1)",
                 "insert into spr_rsh_pril_zag (id_sys, id_pril) values (5, 21)",
                 "insert into spr_rsh_pril_zag (id_sys, id_pril) values (5, 24)",
                 "insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln) values (5, 7)",
                 "insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln) values (5, 8)",
                 "insert into spr_rsh_sys_mont (id_sys, id_mont) values (5, 2)",
                 "insert into aks_nabor_zag (id_nabor) values (3)"})
            exec(QString::fromUtf8(sql));
        // What the lines name.
        exec(QStringLiteral("insert into spr_mat (id_mat, art) select id, 'M' || id from (select 10 id from rdb$database "
                            "union all select 11 from rdb$database union all select 12 from rdb$database "
                            "union all select 13 from rdb$database union all select 99 from rdb$database)"));
        // The value ids are p * 10 + 1, giving 11, 21 and 31 for parameters 1 to 3. They must
        // match the last column of the conditions above, because a paste is refused when a
        // parameter or value it names does not exist.
        for (int p = 1; p <= 3; ++p) {
            exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (%1, 'P%1')").arg(p));
            exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (%1, %2, 'V')")
                     .arg(p * 10 + 1)
                     .arg(p));
        }
    }
    // Rows written through exec outlive a rollback, as the last check of the conditions test
    // shows, so they have to be deleted here. A test that fills another table must add it to this
    // list, or its rows reach the next test.
    void TearDown() override
    {
        for (const char *table : {"spr_rsh_pril_cnt", "spr_rsh_zapoln_spec", "spr_rsh_sys_mont_spec", "aks_nabor_cnt",
                                  "spr_rsh_param_prim", "spr_rsh_pril_zag", "spr_rsh_zapoln_zag", "spr_rsh_sys_mont",
                                  "aks_nabor_zag", "spr_mat", "spr_color", "rsh_param_name", "rsh_param_value"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
};

} // namespace

TEST_F(SpecRows, AdjacencyLinesPastedIntoFillingSettingsKeepWhatBothHaveAndNumberOnPerHeader)
{
    TSysCopyPaste buffer;
    // The last two arguments are the header and the id_str numbers of the lines under it, not
    // positions in a list.
    CopySpecRows(buffer, TSpecKind::Adjacency, m_data.IBTransaction1, 5, 1, {1, 4});
    ASSERT_EQ(buffer.size(), 2);
    EXPECT_EQ(buffer[0].kol, 2.5) << "the fraction stays";
    EXPECT_EQ(buffer[0].params.size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_zapoln_spec")), 1) << "copy writes nothing";

    PasteSpecRows(buffer, TSpecKind::Filling, m_data.IBTransaction1, 5, {7, 8});
    EXPECT_EQ(column(QStringLiteral("select id_soed_zapoln || '/' || id_str || '/' || id_mat || '/' || id_color || '/' || "
                                    "vid_rash || '/' || cast(kol as numeric(9, 2)) || '/' || ugol || '/' || alp_min || '/' || alp_max "
                                    "|| '/' || id_mat_prof || '/' || cast(delta_step as integer) from spr_rsh_zapoln_spec order by id_soed_zapoln, id_str")),
              (QVariantList{QStringLiteral("7/3/12/0/0/1.00/0/10/80/99/5"),
                            QStringLiteral("7/4/10/-30/2/2.50/45/0/0/0/0"),
                            QStringLiteral("7/5/11/0/0/1.00/0/0/0/0/0"),
                            QStringLiteral("8/1/10/-30/2/2.50/45/0/0/0/0"),
                            QStringLiteral("8/2/11/0/0/1.00/0/0/0/0/0")}));
    // The conditions change their key along with the line: vid goes from 2 to 1, and id_obj_cnt
    // becomes the new line number, 4 under header 7 and 1 under header 8. Their own numbers
    // restart at 0, so 1, 2, 3 become 0, 1, 2.
    EXPECT_EQ(column(QStringLiteral("select id_sys || '/' || id_obj_zag || '/' || id_obj_cnt || '/' || id_str || '/' || "
                                    "id_param_value from spr_rsh_param_prim where vid = 1 order by id_obj_zag, id_str")),
              (QVariantList{QStringLiteral("5/7/4/0/11"), QStringLiteral("5/7/4/1/21"), QStringLiteral("5/7/4/2/31"),
                            QStringLiteral("5/8/1/0/11"), QStringLiteral("5/8/1/1/21"), QStringLiteral("5/8/1/2/31")}));
}

TEST_F(SpecRows, AccessorySetLinesGoToAnInstallationAndBackIntoTheirOwnSet)
{
    TSysCopyPaste buffer;
    CopySpecRows(buffer, TSpecKind::AccessorySet, m_data.IBTransaction1, 77, 3, {1});
    PasteSpecRows(buffer, TSpecKind::Mounting, m_data.IBTransaction1, 5, {2});
    // The set's step_round of 100 lands in delta_step, so the two columns must stay mapped to each
    // other although their names differ.
    EXPECT_EQ(scalar(QStringLiteral("select id_mat || '/' || id_color || '/' || kol || '/' || cast(delta_step as integer) || '/' || alp_max "
                                    "from spr_rsh_sys_mont_spec where id_sys = 5 and id_mont = 2 and id_str = 1")),
              QStringLiteral("13/-31/4/100/90"));
    PasteSpecRows(buffer, TSpecKind::AccessorySet, m_data.IBTransaction1, 77, {3});
    EXPECT_EQ(column(QStringLiteral("select id_str from aks_nabor_cnt where id_nabor = 3 order by id_str")),
              (QVariantList{1, 2}))
        << "a duplicate after the set's own line";
}

TEST_F(SpecRows, APasteThatFailsHalfWayLeavesNothing)
{
    // The first line fits and carries a condition, so by the time the second one fails there is
    // something to undo in both the line table and the condition table.
    TSysCopyPaste buffer(2);
    buffer[0].kol = 1;
    buffer[0].params = {{1, 11}};
    buffer[1].kol = 1e12; // no room in the installation's whole-number quantity
    EXPECT_THROW(PasteSpecRows(buffer, TSpecKind::Mounting, m_data.IBTransaction1, 5, {2}), fb::Error);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont_spec")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where vid = 5")), 0);
    // Rows left pending in the transaction would become permanent with this commit. Counting again
    // after it shows that the paste undid its work rather than leaving that to the caller.
    m_data.IBTransaction1.commitRetaining();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont_spec")), 0) << "nor later";
}

TEST_F(SpecRows, TheListsGiveTheFocusedOwnerAndTheSelectedRows)
{
    Dataset lines(m_data.IBTransaction1);
    lines.setSelectSql(QStringLiteral("select * from spr_rsh_pril_cnt order by id_str"));
    lines.open();
    lines.setCurrentRow(1);
    lines.setSelectedRows({1});
    TSysCopyPaste buffer;
    CopySpecRows(buffer, TSpecKind::Adjacency, lines, m_data.IBTransaction1);
    ASSERT_EQ(buffer.size(), 1);
    EXPECT_EQ(buffer[0].id_mat, 11);

    // The current row is still set, but it does not stand in for a missing selection. The old
    // contents must go too, or a later paste would write lines the user no longer has selected.
    lines.setSelectedRows({});
    CopySpecRows(buffer, TSpecKind::Adjacency, lines, m_data.IBTransaction1);
    EXPECT_TRUE(buffer.isEmpty()) << "nothing selected empties the buffer";

    lines.setSelectedRows({0});
    CopySpecRows(buffer, TSpecKind::Adjacency, lines, m_data.IBTransaction1);
    Dataset headers(m_data.IBTransaction1);
    // Header keys are made from the two stored lines: 20 + 1 = 21 and 20 + 4 = 24, both of which
    // SetUp created. The query needs the lines as they are before the paste adds more.
    headers.setSelectSql(QStringLiteral("select 5 id_sys, 20 + id_str id_pril from spr_rsh_pril_cnt order by id_str"));
    headers.open();
    headers.setSelectedRows({});
    PasteSpecRows(buffer, TSpecKind::Adjacency, headers, m_data.IBTransaction1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_pril_cnt")), 2) << "no header selected";
    headers.setSelectedRows({1, 0});
    PasteSpecRows(buffer, TSpecKind::Adjacency, headers, m_data.IBTransaction1);
    EXPECT_EQ(column(QStringLiteral("select id_pril from spr_rsh_pril_cnt where id_pril > 20 order by id_pril")),
              (QVariantList{21, 24}));
}

TEST_F(SpecRows, ConditionsGoWithTheirLineOrTheirWholeHeader)
{
    exec(QStringLiteral("insert into spr_rsh_param_prim values (5, 2, 2, 1, 1, 1, 11)"));
    exec(QStringLiteral("insert into spr_rsh_param_prim values (6, 2, 1, 1, 1, 1, 11)"));
    exec(QStringLiteral("insert into spr_rsh_param_prim values (5, 3, 1, 1, 1, 1, 11)"));
    exec(QStringLiteral("insert into spr_rsh_param_prim values (5, 2, 1, 4, 1, 1, 11)"));
    DeleteParamConditions(m_data.IBTransaction1, 5, TConditionKind::AdjacencyLine, 4, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim")), 6);
    DeleteParamConditions(m_data.IBTransaction1, 5, TConditionKind::AdjacencyLine, 0, 1);
    EXPECT_EQ(column(QStringLiteral("select id_sys || '/' || vid || '/' || id_obj_zag from spr_rsh_param_prim order by 1")),
              (QVariantList{QStringLiteral("5/2/2"), QStringLiteral("5/3/1"), QStringLiteral("6/2/1")}));
    // Both deletes are undone, so the count is back to 7. The caller has to commit, which lets it
    // delete the conditions together with their lines in one transaction.
    m_data.IBTransaction1.rollbackRetaining();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim")), 7) << "it does not commit";
}

// Lines copied earlier are pasted after another workstation deleted a
// material, colour, parameter or value they name: nothing is pasted, and
// the paste says so as the lists do.
TEST_F(SpecRows, NothingIsPastedNamingARowDeletedSinceTheCopy)
{
    struct Case {
        const char *what;
        const char *elsewhere;
    };
    const Case cases[] = {
        {"a material", "delete from spr_mat where id_mat = 11"},
        {"a profile material", "delete from spr_mat where id_mat = 99"},
        {"a colour", "delete from spr_color where id_color = 4"},
        {"a parameter value", "delete from rsh_param_value where id_param_value = 21"},
        {"a parameter", "execute block as begin delete from rsh_param_value where id_param_name = 3; "
                        "delete from rsh_param_name where id_param_name = 3; end"},
    };
    // Gives the filling line a real colour. The copied lines otherwise use 0 or a negative colour
    // number, so the colour case would have nothing to hit.
    exec(QStringLiteral("update spr_rsh_zapoln_spec set id_color = 4 where id_str = 3"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the colour at the start of a pass, before the copy. The other rows are restored
        // at the end, so a new case that deletes something else needs its own restoring statement.
        exec(QStringLiteral("update or insert into spr_color (id_color, name, vid) values (4, 'Бронза', 0) matching (id_color)"));
        TSysCopyPaste buffer;
        CopySpecRows(buffer, TSpecKind::Filling, m_data.IBTransaction1, 5, 7, {3});
        ASSERT_EQ(buffer.size(), 1);
        TSysCopyPaste both;
        CopySpecRows(both, TSpecKind::Adjacency, m_data.IBTransaction1, 5, 1, {1, 4});
        // Together the three lines name what each case deletes: material 11 and values 21 and 31
        // come from the adjacency lines, profile material 99 and colour 4 from the filling line.
        both += buffer;
        // The deletion has to fall between copy and paste. Earlier, the copy would already see the
        // gap; later, the paste would find everything in place.
        otherWorkstation(QString::fromUtf8(c.elsewhere));
        EXPECT_THROW(PasteSpecRows(both, TSpecKind::Filling, m_data.IBTransaction1, 5, {8}), TBookConflict);
        // Header 8 starts without lines, so zero means that even the lines whose own references
        // still exist were held back.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_zapoln_spec where id_soed_zapoln = 8")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_obj_zag = 8")), 0);
        exec(QStringLiteral("update or insert into spr_mat (id_mat, art) values (11, 'M11') matching (id_mat)"));
        exec(QStringLiteral("update or insert into spr_mat (id_mat, art) values (99, 'M99') matching (id_mat)"));
        exec(QStringLiteral("update or insert into rsh_param_name (id_param_name, name) values (3, 'P3') matching (id_param_name)"));
        exec(QStringLiteral("update or insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (21, 2, 'V') "
                            "matching (id_param_value)"));
        exec(QStringLiteral("update or insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (31, 3, 'V') "
                            "matching (id_param_value)"));
    }
}
