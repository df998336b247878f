/*
 * Tests the functions that copy an entry of one system, with its lines and conditions, into
 * another system or the same one. The calls take the transaction, the target system, the source
 * system and the entry id; AddSysFurnVar instead takes one system, a furniture type and a variant.
 * The fixture fills the source rows, each test copies inside m_data.IBTransaction1, and the
 * results are read back as strings joined with colons. The conditions of all kinds share the table
 * spr_rsh_param_prim, where vid tells the kinds apart.
 */
#include "core/DbUtils.h"
#include "platform/fb/Error.h"
#include "refbooks/SysEntryCopy.h"
#include "tests/refbooks/RefBookFixture.h"

namespace {

// System 1 holds one entry of each kind; system 2 has an installation 1 and
// the parameter 1 of its own.
class SysEntryCopy : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        // Line numbers have gaps and some rows go in out of order, so the tests can tell kept
        // numbers from new ones, and order by number from order of insertion. The values for
        // spr_rsh_param_prim are system, kind, entry, line, condition number, parameter and value;
        // those for spr_pr_sys_params are system, line, parameter and value.
        for (const char *sql : {
                 "insert into spr_pr_sys_params values (1, 1, 1, 11)",
                 "insert into spr_pr_sys_params values (1, 2, 2, 21)",
                 "insert into spr_pr_sys_params values (2, 5, 1, 12)",
                 "insert into spr_sys_furns (id_sys, id_tip_furn, id_var) values (2, 1, 1)",
                 // Installation 3 of system 1, lines 2 and 7; a condition on the header and one on line 7.
                 "insert into spr_rsh_sys_mont (id_sys, id_mont, idx, name) values (1, 3, 1, 'Монтаж')",
                 "insert into spr_rsh_sys_mont (id_sys, id_mont, idx, name) values (2, 1, 1, 'Свой')",
                 "insert into spr_rsh_sys_mont_spec (id_sys, id_mont, id_str, id_mat, kol, koeff) values (1, 3, 2, 501, 2, 1)",
                 "insert into spr_rsh_sys_mont_spec (id_sys, id_mont, id_str, id_mat, kol, koeff) values (1, 3, 7, 502, 1, 1)",
                 "insert into spr_rsh_param_prim values (1, 5, 3, 0, 1, 1, 11)",
                 "insert into spr_rsh_param_prim values (1, 5, 3, 7, 1, 2, 21)",
                 // Filling setting 4: lines 1 and 3 (a fraction), conditions on line 3 and on a line that is gone.
                 "insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln, name, razmer) values (1, 4, 'Штапик', 1.5)",
                 "insert into spr_rsh_zapoln_elem (id_sys, id_soed_zapoln, id_str, id_mat) values (1, 4, 1, 301)",
                 "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, kol) values (1, 4, 1, 601, 1)",
                 "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, kol) values (1, 4, 3, 602, 2.5)",
                 "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, kol) values (1, 0, 1, 603, 1)",
                 "insert into spr_rsh_param_prim values (1, 1, 4, 3, 4, 1, 11)",
                 "insert into spr_rsh_param_prim values (1, 1, 4, 9, 1, 1, 11)",
                 // Adjacency 2: lines 4 and 6, line 6 with conditions 3 and 5.
                 "insert into spr_rsh_pril_zag (id_sys, id_pril, name, delta_w) values (1, 2, 'Примыкание', 0.5)",
                 "insert into spr_rsh_pril_mat (id_sys, id_pril, id, vid, id_mat) values (1, 2, 8, 1, 101)",
                 "insert into spr_rsh_pril_cnt (id_sys, id_pril, id_str, id_mat, kol) values (1, 2, 6, 702, 1.5)",
                 "insert into spr_rsh_pril_cnt (id_sys, id_pril, id_str, id_mat, kol) values (1, 2, 4, 701, 1)",
                 "insert into spr_rsh_param_prim values (1, 2, 2, 6, 3, 1, 11)",
                 "insert into spr_rsh_param_prim values (1, 2, 2, 6, 5, 2, 21)",
                 // Joint 5: content rows 3 and 8, lines 2, 5 and 9; line 5 with conditions 4 and 7.
                 "insert into spr_rsh_soed_zag (id_sys, id_soed, name, tip) values (1, 5, 'Угол', 0)",
                 "insert into spr_rsh_soed_cnt (id_sys, id_soed, id_str, id_mat) values (1, 5, 8, 102)",
                 "insert into spr_rsh_soed_cnt (id_sys, id_soed, id_str, id_mat) values (1, 5, 3, 101)",
                 "insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat, kol) values (1, 5, 9, 803, 0.25)",
                 "insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat, kol) values (1, 5, 2, 801, 1)",
                 "insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat, kol) values (1, 5, 5, 802, 2)",
                 "insert into spr_rsh_param_prim values (1, 3, 5, 5, 7, 2, 21)",
                 "insert into spr_rsh_param_prim values (1, 3, 5, 5, 4, 1, 11)",
                 // Profile entry 6: lines 10 and 20, line 20 with a profile colour and a condition.
                 "insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, name, id_color) values (1, 6, 101, 'Рама', 1)",
                 "insert into spr_sysprofils_spec (id_sys, id_sys_str, id_oper, id_mat, kol) values (1, 6, 10, 901, 1)",
                 "insert into spr_sysprofils_spec (id_sys, id_sys_str, id_oper, id_mat, id_color_prof, kol) "
                 "values (1, 6, 20, 902, 7, 0.5)",
                 "insert into spr_rsh_param_prim values (1, 8, 6, 20, 9, 1, 12)"})
            exec(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        // Empties each table that SetUp fills, for all systems, so the copies made by a test go
        // too and the next SetUp does not collide with leftover keys.
        for (const char *table : {"spr_pr_sys_params", "spr_sys_furns", "spr_rsh_sys_mont", "spr_rsh_sys_mont_spec",
                                  "spr_rsh_param_prim", "spr_rsh_zapoln_zag", "spr_rsh_zapoln_elem", "spr_rsh_zapoln_spec",
                                  "spr_rsh_pril_zag", "spr_rsh_pril_mat", "spr_rsh_pril_cnt", "spr_rsh_soed_zag",
                                  "spr_rsh_soed_cnt", "spr_rsh_soed_spec", "spr_pr_sys_profils", "spr_sysprofils_spec"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }

    // The conditions of kind `vid` of system 2 as "header:line:number:parameter:value".
    QVariantList conditions(int vid)
    {
        return column(QStringLiteral("select id_obj_zag || ':' || id_obj_cnt || ':' || id_str || ':' || id_param_name || "
                                     "':' || id_param_value from spr_rsh_param_prim where id_sys = 2 and vid = %1 "
                                     "order by id_obj_zag, id_obj_cnt, id_str")
                          .arg(vid));
    }
};

} // namespace

TEST_F(SysEntryCopy, AParameterOrVariantTheTargetHasStaysAndNeitherPublishes)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    {
        // The copies in this scope do happen and are then rolled back. If either function
        // committed on its own, its row would survive and the counts below would be 2.
        TUnitOfWork drop(tr);
        EXPECT_FALSE(CopySysParam(tr, 2, 1, 1)) << "system 2 has parameter 1";
        EXPECT_TRUE(CopySysParam(tr, 2, 1, 2));
        // Type 1 with variant 1 is already in system 2 from SetUp, so nothing is added.
        EXPECT_FALSE(AddSysFurnVar(tr, 2, 1, 1));
        EXPECT_TRUE(AddSysFurnVar(tr, 2, 1, 2));
        // Left without Commit: the drop is undone.
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pr_sys_params where id_sys = 2")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_sys_furns where id_sys = 2")), 1);

    // The same calls succeed again, which also shows that nothing was left of the dropped ones.
    EXPECT_TRUE(CopySysParam(tr, 2, 1, 2));
    EXPECT_TRUE(AddSysFurnVar(tr, 2, 1, 2));
    m_data.CommitWork();
    EXPECT_EQ(column(QStringLiteral("select id_str || ':' || id_param_name || ':' || id_param_value from spr_pr_sys_params "
                                    "where id_sys = 2 order by id_str")),
              (QVariantList{QStringLiteral("5:1:12"), QStringLiteral("6:2:21")}));
    EXPECT_EQ(column(QStringLiteral("select id_tip_furn || ':' || id_var from spr_sys_furns where id_sys = 2 order by id_var")),
              (QVariantList{QStringLiteral("1:1"), QStringLiteral("1:2")}));
    EXPECT_FALSE(CopySysParam(tr, 2, 1, 99)) << "a missing source line copies nothing";
}

TEST_F(SysEntryCopy, InstallationsAndFillingSettingsKeepTheirLineNumbers)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    // The id is one above the highest in any system: system 1 has 3, so the copy becomes 4.
    // Counting system 2 alone, which has 1, would give 2.
    EXPECT_EQ(CopySysMont(tr, 2, 1, 3), 4) << "above every installation id, which products keep";
    EXPECT_EQ(column(QStringLiteral("select id_mont || ':' || name || ':' || id_str || ':' || id_mat || ':' || kol from "
                                    "spr_rsh_sys_mont_spec s join spr_rsh_sys_mont m using (id_sys, id_mont) "
                                    "where id_sys = 2 order by id_str")),
              (QVariantList{QStringLiteral("4:Монтаж:2:501:2"), QStringLiteral("4:Монтаж:7:502:1")}));
    // Entry 3 becomes 4 in both rows, while line, condition number, parameter and value stay as
    // they were.
    EXPECT_EQ(conditions(5), (QVariantList{QStringLiteral("4:0:1:1:11"), QStringLiteral("4:7:1:2:21")}))
        << "the header's own condition travels too";

    // Unlike installations, filling settings are numbered within the target: system 2 has none, so
    // the copy gets 1 although system 1 already has a 4.
    EXPECT_EQ(CopySysZapolnZag(tr, 2, 1, 4), 1);
    // Scaling and casting to an integer keeps the comparison free of how the database prints
    // fractions: 1.5 becomes 15.
    EXPECT_EQ(scalar(QStringLiteral("select name || ':' || cast(razmer * 10 as integer) from spr_rsh_zapoln_zag where id_sys = 2")),
              QStringLiteral("Штапик:15"));
    EXPECT_EQ(scalar(QStringLiteral("select id_str || ':' || id_mat from spr_rsh_zapoln_elem where id_sys = 2")),
              QStringLiteral("1:301"));
    EXPECT_EQ(column(QStringLiteral("select id_soed_zapoln || ':' || id_str || ':' || id_mat || ':' || "
                                    "cast(kol * 100 as integer) from spr_rsh_zapoln_spec where id_sys = 2 order by id_str")),
              (QVariantList{QStringLiteral("1:1:601:100"), QStringLiteral("1:3:602:250")}))
        << "the lines of every setting (header 0) stay behind; quantities keep their fraction";
    EXPECT_EQ(conditions(1), QVariantList{QStringLiteral("1:3:4:1:11")}) << "a condition of a line that is gone stays";

    // Onto its own system: a second entry under the next id.
    EXPECT_EQ(CopySysMont(tr, 1, 1, 3), 5);
    // Two source lines and their two copies; the source entry keeps its own.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont_spec where id_sys = 1")), 4);
    // Zero is the result for a source entry that does not exist, so it cannot be mistaken for a
    // new id.
    EXPECT_EQ(CopySysMont(tr, 2, 1, 99), 0) << "nothing of a missing entry";
    // The system's own installation 1 and the copy 4; the failed call added no empty header.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont where id_sys = 2")), 2);
}

TEST_F(SysEntryCopy, AdjacencyJointAndProfileLinesAreRenumberedWithTheirConditions)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    EXPECT_EQ(CopySysPrilZag(tr, 2, 1, 2), 1);
    // Only the lines are renumbered; the material row keeps its id 8.
    EXPECT_EQ(scalar(QStringLiteral("select id || ':' || vid || ':' || id_mat from spr_rsh_pril_mat where id_sys = 2")),
              QStringLiteral("8:1:101"));
    EXPECT_EQ(column(QStringLiteral("select id_str || ':' || id_mat || ':' || cast(kol * 100 as integer) from spr_rsh_pril_cnt where id_sys = 2 "
                                    "order by id_str")),
              (QVariantList{QStringLiteral("1:701:100"), QStringLiteral("2:702:150")}));
    EXPECT_EQ(conditions(2), (QVariantList{QStringLiteral("1:2:3:1:11"), QStringLiteral("1:2:5:2:21")}))
        << "they follow their line and keep their numbers";

    EXPECT_EQ(CopySysSoedZag(tr, 2, 1, 5), 1);
    // Content rows 3 and 8 become 1 and 2, counted separately from the joint's operation lines.
    EXPECT_EQ(column(QStringLiteral("select id_str || ':' || id_mat from spr_rsh_soed_cnt where id_sys = 2 order by id_str")),
              (QVariantList{QStringLiteral("1:101"), QStringLiteral("2:102")}));
    // Operations 2, 5 and 9 become 1, 2 and 3, each with its own material and quantity; 0.25 reads
    // as 25.
    EXPECT_EQ(column(QStringLiteral("select id_oper || ':' || id_mat || ':' || cast(kol * 100 as integer) from spr_rsh_soed_spec where id_sys = 2 "
                                    "order by id_oper")),
              (QVariantList{QStringLiteral("1:801:100"), QStringLiteral("2:802:200"), QStringLiteral("3:803:25")}));
    EXPECT_EQ(conditions(3), (QVariantList{QStringLiteral("1:2:1:1:11"), QStringLiteral("1:2:2:2:21")}));

    // System 2 has no profile entry, yet the copy gets 7, because the 6 in system 1 counts too.
    EXPECT_EQ(CopySysProfil(tr, 2, 1, 6), 7) << "above every profile entry id, which products keep";
    EXPECT_EQ(scalar(QStringLiteral("select name || ':' || id_mat || ':' || id_color from spr_pr_sys_profils "
                                    "where id_sys = 2")),
              QStringLiteral("Рама:101:1"));
    EXPECT_EQ(column(QStringLiteral("select id_oper || ':' || id_mat || ':' || coalesce(id_color_prof, 0) || ':' || cast(kol * 100 as integer) "
                                    "from spr_sysprofils_spec where id_sys = 2 order by id_oper")),
              (QVariantList{QStringLiteral("1:901:0:100"), QStringLiteral("2:902:7:50")}));
    EXPECT_EQ(conditions(8), QVariantList{QStringLiteral("7:2:1:1:12")});
}

TEST_F(SysEntryCopy, ACopyThatFailsHalfWayLeavesNothing)
{
    // The joint's second line collides with a row another writer left under
    // the key the copy will take.
    exec(QStringLiteral("insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat) values (2, 1, 2, 1)"));
    fb::Transaction &tr = m_data.IBTransaction1;
    // System 2 has no joint header, so the copy takes id 1 and numbers its operations 1 to 3;
    // number 2 hits the row inserted above.
    EXPECT_THROW(CopySysSoedZag(tr, 2, 1, 5), fb::Error);
    // Committing after the failure would make permanent whatever the copy had left in the
    // transaction. The zero counts below therefore show that the copy undid its own rows and did
    // not leave that to the caller.
    m_data.CommitWork();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_soed_zag where id_sys = 2")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_soed_cnt where id_sys = 2")), 0);
    // The one row is the colliding one inserted by this test, which the undo must not take away.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_soed_spec where id_sys = 2")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_rsh_param_prim where id_sys = 2")), 0);
}
