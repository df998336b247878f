/*
 * Tests the functions that keep a fitting type's tables in step: fitting side rows to a count,
 * copying a variant's content or one group, deleting groups, row details and whole types, and
 * listing copy targets. SetUp writes a fixed set of rows, a test calls a function on
 * m_data.IBTransaction1, and sides, rowsOf and detailsOf read the tables back as colon-joined
 * strings, so one comparison covers a whole variant. TearDown empties the tables that SetUp
 * filled, so the numbers expected in one test do not depend on another.
 */
#include "core/DbUtils.h"
#include "refbooks/FurnSettings.h"
#include "tests/refbooks/RefBookFixture.h"

namespace {

// Type 1 with variant 1 (4 sides; group 1 "Петли": header 1 on side 1 with
// rows 2 and 3; group 2 "Ручка": header 4) and variant 2 (one group 5,
// header 7 with row 8). Row 2 has two extra materials, a kit, a condition
// and applicability on side 2.
class FurnSettings : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        // Most of these inserts name no columns, so the values follow the table's column order and
        // a column added to the table breaks them. In rsh_str_furns, (1, 1, 2, 1, 1, null, 0, 0,
        // 800, 2, 301, 1, 1) is type 1, variant 1, row 2, group 1 under header 1, no name, side 0,
        // l from 0 to 800, quantity 2 of material 301.
        for (const char *sql : {
                 "insert into rsh_spr_tip_furn (id_tip_furn, name) values (1, 'Поворотно-откидная')",
                 "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 1, 'Левая', 4)",
                 "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 2, 'Правая', 4)",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 1, 100, 1200, 90, 90, 0, 0, 'F')",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 2, 200, 2000, 85, 95, 0, 0, 'T')",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 3, 300, 1200, 90, 90, 0, 0, 'F')",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 4, 400, 2000, 90, 90, 0, 0, 'F')",
                 "insert into rsh_str_furns values (1, 1, 1, 1, 0, 'Петли', 1, 0, 0, 0, 0, 0, 0)",
                 "insert into rsh_str_furns values (1, 1, 2, 1, 1, null, 0, 0, 800, 2, 301, 1, 1)",
                 "insert into rsh_str_furns values (1, 1, 3, 1, 1, null, 0, 801, 0, 3, 301, 1, -1)",
                 "insert into rsh_str_furns values (1, 1, 4, 2, 0, 'Ручка', 2, 0, 0, 1, 302, 1, 1)",
                 "insert into rsh_str_furns_elems values (1, 1, 2, 1, 601, 1, 1)",
                 "insert into rsh_str_furns_elems values (1, 1, 2, 2, 401, 0, 0.5)",
                 "insert into rsh_str_furns_kompl values (1, 1, 2, 1, 1, 2)",
                 "insert into rsh_str_furns_params values (1, 1, 2, 1, 1, 11)",
                 "insert into rsh_str_furns_prim values (1, 1, 2, 2, 400, 1200, 0, 360, 0, 0)",
                 "insert into rsh_str_furns values (1, 2, 7, 5, 0, 'Запор', 3, 0, 0, 1, 303, 1, 0)",
                 "insert into rsh_str_furns values (1, 2, 8, 5, 7, null, 0, 0, 0, 1, 304, 1, 0)"})
            exec(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        // The tables are emptied without a where clause, so rows that a test added under other
        // numbers, such as variant 3 or type 2, go as well.
        for (const char *table : {"rsh_spr_tip_furn", "rsh_spr_tip_furn_var", "rsh_spr_tip_furn_elem", "rsh_str_furns",
                                  "rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params", "rsh_str_furns_prim"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }

    // Side rows of a variant as "side:w_min-w_max:alp_min-alp_max:r_min-r_max:axis".
    QVariantList sides(int idVar)
    {
        // Sorting by side number lets a test compare lists by position. Side 2 of variant 1 reads
        // "2:200-2000:85-95:0-0:T".
        return column(QStringLiteral("select n_stor || ':' || w_min || '-' || w_max || ':' || alp_min || '-' || alp_max || "
                                     "':' || r_min || '-' || r_max || ':' || is_rotate from rsh_spr_tip_furn_elem "
                                     "where id_furn = 1 and id_var = %1 order by n_stor")
                          .arg(idVar));
    }
    // Calculation rows as "idx:group:upper:name:side:l_min-l_max:kol:mat:colour:fixing".
    QVariantList rowsOf(int idVar)
    {
        // A null joined with || makes the whole string null, so coalesce turns a missing group
        // name into an empty part. Row 3 of variant 1 reads "3:1:1::0:801-0:3:301:1:-1", with
        // nothing between the two colons after its header.
        return column(QStringLiteral("select idx || ':' || id_group || ':' || id_upper || ':' || coalesce(group_name, '') "
                                     "|| ':' || id_elem || ':' || l_min || '-' || l_max || ':' || kol || ':' || id_mat || "
                                     "':' || id_color || ':' || vid_rsh from rsh_str_furns where id_furn = 1 and "
                                     "id_furn_var = %1 order by idx")
                          .arg(idVar));
    }
    // The details of a variant's rows as "table idx:id:...".
    QVariantList detailsOf(int idVar)
    {
        // One arg call fills all the %1 markers. Quantities are multiplied by ten and cast to
        // whole numbers, so 0.5 reads 5 and 2 reads 20 whatever way the database prints decimals.
        // The order is that of the text: elems, kompl, params, prim, and row 10 would come before
        // row 2.
        return column(QStringLiteral(
                          "select 'elems ' || idx || ':' || id || ':' || id_mat || ':' || id_color || ':' || "
                          "cast(kol * 10 as integer) from rsh_str_furns_elems where id_furn = 1 and id_furn_var = %1 "
                          "union all select 'kompl ' || idx || ':' || id || ':' || id_kompl || ':' || "
                          "cast(kol * 10 as integer) from rsh_str_furns_kompl where id_furn = 1 and id_furn_var = %1 "
                          "union all select 'params ' || idx || ':' || id || ':' || id_param_name || ':' || "
                          "id_param_value from rsh_str_furns_params where id_furn = 1 and id_furn_var = %1 "
                          "union all select 'prim ' || idx || ':' || n_stor || ':' || w_min || '-' || w_max || ':' || "
                          "alp_min || '-' || alp_max || ':' || r_min || '-' || r_max from rsh_str_furns_prim "
                          "where id_furn = 1 and id_furn_var = %1 order by 1")
                          .arg(idVar));
    }
};

} // namespace

TEST_F(FurnSettings, SideRowsFollowTheSideCount)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const QVariantList four = sides(1);
    // The count passed in decides, not the 4 that SetUp stored in cnt_stor. Going from 4 to 6 adds
    // sides 5 and 6 with default limits and leaves the first four as they were.
    SyncFurnVarSides(tr, {1, 1}, 6);
    EXPECT_EQ(sides(1), four + QVariantList({QStringLiteral("5:0-10000:90-90:0-0:F"), QStringLiteral("6:0-10000:90-90:0-0:F")}));
    // Going from 6 to 3 drops sides 4 to 6, so a side with its own values is lost along with the
    // default ones.
    SyncFurnVarSides(tr, {1, 1}, 3);
    EXPECT_EQ(sides(1), four.mid(0, 3)) << "sides 1 to 3 keep their values";
    SyncFurnVarSides(tr, {1, 2}, 2);
    EXPECT_EQ(sides(2), (QVariantList{QStringLiteral("1:0-10000:90-90:0-0:F"), QStringLiteral("2:0-10000:90-90:0-0:F")}))
        << "a variant without sides gets them all";
    EXPECT_EQ(sides(1).size(), 3) << "another variant's sides are not touched";
}

TEST_F(FurnSettings, AVariantsContentIsCopiedWithItsNumbers)
{
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 3, 'Копия', 4)"));
    // The target starts with one default side under number 1, the number of a source side. The
    // copy has to remove it first, or side 1 would clash or appear twice.
    exec(QStringLiteral("insert into rsh_spr_tip_furn_elem values (1, 3, 1, 0, 10000, 90, 90, 0, 0, 'F')"));
    CopyFurnVarContent(m_data.IBTransaction1, 1, 1, 3);
    EXPECT_EQ(sides(3), sides(1)) << "the source's sides replace the target's defaults";
    // Row and group numbers stay the same because rows are told apart by type and variant as well.
    // The id_upper links therefore need no change: rows 2 and 3 still point to header 1.
    EXPECT_EQ(rowsOf(3), (QVariantList{QStringLiteral("1:1:0:Петли:1:0-0:0:0:0:0"), QStringLiteral("2:1:1::0:0-800:2:301:1:1"),
                                       QStringLiteral("3:1:1::0:801-0:3:301:1:-1"),
                                       QStringLiteral("4:2:0:Ручка:2:0-0:1:302:1:1")}));
    EXPECT_EQ(detailsOf(3), (QVariantList{QStringLiteral("elems 2:1:601:1:10"), QStringLiteral("elems 2:2:401:0:5"),
                                          QStringLiteral("kompl 2:1:1:20"), QStringLiteral("params 2:1:1:11"),
                                          QStringLiteral("prim 2:2:400-1200:0-360:0-0")}));
    EXPECT_EQ(rowsOf(1).size(), 4) << "the source stays";
    EXPECT_EQ(rowsOf(2).size(), 2) << "the other variant is not touched";
}

TEST_F(FurnSettings, AGroupIsCopiedUnderTheTargetsNextNumbersWithoutApplicability)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    // The result is the new group's number, the target's highest plus one: 5 gives 6. Rows go on
    // from the highest idx in the same way, so 8 gives 9, 10 and 11.
    EXPECT_EQ(CopyGroupTo(tr, {1, 1}, 1, {1, 2}), 6);
    // Here id_upper must be renumbered too: the copied rows point to the new header 9, not to the
    // source's header 1.
    EXPECT_EQ(rowsOf(2), (QVariantList{QStringLiteral("7:5:0:Запор:3:0-0:1:303:1:0"), QStringLiteral("8:5:7::0:0-0:1:304:1:0"),
                                       QStringLiteral("9:6:0:Петли:1:0-0:0:0:0:0"), QStringLiteral("10:6:9::0:0-800:2:301:1:1"),
                                       QStringLiteral("11:6:9::0:801-0:3:301:1:-1")}));
    // Materials, kit and condition follow row 2 to its new number 10. There is no "prim" entry,
    // since applicability is left behind.
    EXPECT_EQ(detailsOf(2), (QVariantList{QStringLiteral("elems 10:1:601:1:10"), QStringLiteral("elems 10:2:401:0:5"),
                                          QStringLiteral("kompl 10:1:1:20"), QStringLiteral("params 10:1:1:11")}));

    // Into its own variant: a second group after the others.
    EXPECT_EQ(CopyGroupTo(tr, {1, 1}, 2, {1, 1}), 3);
    // With source and target the same variant, the highest numbers are its own: groups 1 and 2
    // give 3, rows 1 to 4 give 5.
    EXPECT_EQ(rowsOf(1).last(), QStringLiteral("5:3:0:Ручка:2:0-0:1:302:1:1"));
    // Zero stands for "nothing copied", so a caller can tell it from a new group number.
    EXPECT_EQ(CopyGroupTo(tr, {1, 1}, 99, {1, 2}), 0) << "an empty group copies nothing";
}

TEST_F(FurnSettings, DeletesTakeWhatHangsOnTheirRows)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    {
        // The deletes run inside a unit of work, and the block commits it before the tables are
        // read back.
        TUnitOfWork unit(tr);
        DeleteFurnGroupRows(tr, {1, 1}, 1);
        unit.Commit();
    }
    // Headers 1 and 4 are left, while rows 2 and 3 are gone. All of variant 1's details hung on
    // row 2, so detailsOf must come back empty.
    EXPECT_EQ(rowsOf(1).size(), 2) << "the header stays for the window to delete";
    EXPECT_TRUE(detailsOf(1).isEmpty());

    // Rows 7 and 8 get the same material, so the check below shows that the delete goes by row
    // number and spares the neighbour.
    exec(QStringLiteral("insert into rsh_str_furns_elems values (1, 2, 8, 1, 601, 1, 1)"));
    exec(QStringLiteral("insert into rsh_str_furns_elems values (1, 2, 7, 1, 601, 1, 1)"));
    {
        TUnitOfWork unit(tr);
        DeleteFurnRowDetails(tr, {1, 2}, 8);
        unit.Commit();
    }
    EXPECT_EQ(detailsOf(2), QVariantList{QStringLiteral("elems 7:1:601:1:10")});
    {
        // Variants, sides, rows and the material on row 7 are still there at this point, so the
        // zero counts below prove that this call removed them.
        TUnitOfWork unit(tr);
        DeleteTipFurnContent(tr, 1);
        unit.Commit();
    }
    for (const char *table : {"rsh_spr_tip_furn_var", "rsh_spr_tip_furn_elem", "rsh_str_furns", "rsh_str_furns_elems"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
}

TEST_F(FurnSettings, TheCopyMenuCarriesTypeAndVariantApart)
{
    exec(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (2, 'Раздвижная')"));
    // Packed into one number as type * 1000 + variant, type 2 with variant 1500 would give 3500
    // and read back as type 3, variant 500. A key with two fields keeps them apart.
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, id_tip) values (2, 1500, 'Большой', 3)"));
    const QList<TFurnCopyTarget> targets = FurnCopyTargets(m_data.IBTransaction1);
    // Two variants of type 1 from SetUp and one of type 2: the list runs over all types, not just
    // one.
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets.at(0).caption, QStringLiteral("... в Поворотно-откидная - Левая"));
    EXPECT_EQ(targets.at(2).caption, QStringLiteral("... в Раздвижная - Большой"));
    EXPECT_EQ(targets.at(2).var, (TFurnVarKey{2, 1500})) << "a variant number above 999 still names its own variant";
    EXPECT_EQ(targets.at(2).idTip, 3);
}
