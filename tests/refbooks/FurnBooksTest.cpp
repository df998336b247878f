#include "core/Messages.h"
#include "core/forms/RefBook.h"
#include "refbooks/FurnBooks.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/TempDatabase.h"

#include <QFile>
#include <QObject>

#include <memory>

namespace {

// The fittings settings' lists and rules with no window: type 1 with variant
// 1 (two sides) that a profile system offers and variant 2 (no sides, no
// rows); variant 1 holds group 1 (header row 1 with row 2, which has an
// extra material, a kit, a condition and applicability on side 1). Type 2
// has no variants. Materials 7 and 9 are there to be named.
class FurnBooks : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        // New types are numbered as on a new database, whatever types the
        // suite's earlier tests made and deleted.
        exec(QStringLiteral("set generator gen_id_tip_furn to 0"));
        for (const char *sql : {
                 "insert into rsh_spr_tip_furn (id_tip_furn, name) values (1, 'Поворотная')",
                 "insert into rsh_spr_tip_furn (id_tip_furn, name) values (2, 'Раздвижная')",
                 "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 1, 'Левая', 2)",
                 "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (1, 2, 'Правая', 0)",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 1, 100, 1200, 90, 90, 0, 0, 'F')",
                 "insert into rsh_spr_tip_furn_elem values (1, 1, 2, 200, 2000, 85, 95, 0, 0, 'T')",
                 "insert into rsh_str_furns values (1, 1, 1, 1, 0, 'Петли', 1, 0, 0, 0, 0, 0, 0)",
                 "insert into rsh_str_furns values (1, 1, 2, 1, 1, null, 0, 0, 800, 2, 0, 0, 1)",
                 "insert into rsh_str_furns_elems values (1, 1, 2, 1, 0, 0, 1)",
                 "insert into rsh_str_furns_kompl values (1, 1, 2, 1, 0, 2)",
                 "insert into rsh_str_furns_params values (1, 1, 2, 1, 0, 0)",
                 "insert into rsh_str_furns_prim values (1, 1, 2, 1, 400, 1200, 0, 360, 0, 0)",
                 "insert into spr_sys_furns (id_sys, id_tip_furn, id_var) values (1, 1, 1)",
                 "insert into spr_mat (id_mat, art, name) values (7, 'P7', 'Петля')",
                 "insert into spr_mat (id_mat, art, name) values (9, 'Z9', 'Заглушка')"})
            exec(QString::fromUtf8(sql));
        m_types = new TRefBook(m_data, &m_owner);
        m_books = std::make_unique<TFurnBooks>(m_data, *m_types, &m_owner);
        for (TRefBook *b : {m_types, m_books->Var, m_books->Side, m_books->Str, m_books->Elems, m_books->Kompl,
                            m_books->Params, m_books->Prim})
            b->Open();
        ASSERT_TRUE(m_types->Locate(1));
        ASSERT_TRUE(m_books->Var->Locate(1));
    }
    void TearDown() override
    {
        m_books.reset();
        for (const char *table : {"rsh_spr_tip_furn", "rsh_spr_tip_furn_var", "rsh_spr_tip_furn_elem", "rsh_str_furns",
                                  "rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params",
                                  "rsh_str_furns_prim", "spr_sys_furns", "rsh_param_name", "rsh_param_value", "spr_mat", "spr_color",
                                  "spr_rsh_kompl_zag"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    static std::function<bool(Dataset &)> accept()
    {
        return [](Dataset &) { return true; };
    }
    QString rows(const char *table, const char *columns)
    {
        return column(QStringLiteral("select list(r, ' ') from (select %1 r from %2 order by 1)")
                          .arg(QLatin1String(columns), QLatin1String(table)))
            .value(0)
            .toString();
    }

    QObject m_owner;
    TRefBook *m_types = nullptr;
    std::unique_ptr<TFurnBooks> m_books;
};

} // namespace

// New keys are numbered within their owner: variants within the type, rows
// and groups within the variant, details within their row; a new variant's
// side rows follow its side count, and follow it again when it changes.
TEST_F(FurnBooks, KeysAreNumberedWithinTheirOwnerAndSidesFollowTheCount)
{
    ASSERT_TRUE(m_books->Var->Add([](Dataset &row) {
        row.setField(QStringLiteral("NAME"), QStringLiteral("Верхняя"));
        row.setField(QStringLiteral("CNT_STOR"), 3);
        return true;
    }));
    EXPECT_EQ(m_books->CurrentVar(), (TFurnVarKey{1, 3}));
    EXPECT_EQ(rows("rsh_spr_tip_furn_elem where id_furn = 1 and id_var = 3", "n_stor"), QStringLiteral("1 2 3"));
    ASSERT_TRUE(m_books->Var->Modify([](Dataset &row) {
        row.setField(QStringLiteral("CNT_STOR"), 1);
        return true;
    }));
    EXPECT_EQ(rows("rsh_spr_tip_furn_elem where id_furn = 1 and id_var = 3", "n_stor"), QStringLiteral("1"));

    ASSERT_TRUE(m_books->Var->Locate(1));
    ASSERT_TRUE(m_books->AddGroup(accept()));
    EXPECT_TRUE(m_books->StrIsHeader());
    ASSERT_TRUE(m_books->AddMaterialRow(7, accept()));
    EXPECT_FALSE(m_books->StrIsHeader());
    EXPECT_EQ(rows("rsh_str_furns where id_furn = 1 and id_furn_var = 1", "idx || ':' || id_group || ':' || id_upper || ':' || id_mat"),
              QStringLiteral("1:1:0:0 2:1:1:0 3:2:0:0 4:2:3:7"));

    ASSERT_TRUE(m_books->Str->Locate(2));
    ASSERT_TRUE(m_books->AddDetailMaterial(9, accept()));
    EXPECT_EQ(rows("rsh_str_furns_elems", "idx || ':' || id || ':' || id_mat || ':' || kol"),
              QStringLiteral("2:1:0:1.000000000000000 2:2:9:1.000000000000000"));
    EXPECT_TRUE(m_books->TakeRowsStale());
    EXPECT_FALSE(m_books->TakeRowsStale());
}

// A variant that a profile system offers stays, and so does its type; an
// unused variant goes with its content, a deleted header with its group's
// rows and their details.
TEST_F(FurnBooks, DeletesTakeWhatHangsOnTheRowAndOfferedFittingsStay)
{
    EXPECT_FALSE(m_books->Var->Delete());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::FittingsKitInUse)});
    EXPECT_FALSE(m_types->Delete());
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::FittingsInUse));

    // A row takes its details; a header its group's rows.
    ASSERT_TRUE(m_books->Str->Locate(2));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Str->Delete());
    for (const char *table : {"rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params", "rsh_str_furns_prim"})
        EXPECT_EQ(rows(table, "idx"), QString()) << table;
    EXPECT_EQ(rows("rsh_str_furns", "idx"), QStringLiteral("1"));
    exec(QStringLiteral("insert into rsh_str_furns values (1, 1, 3, 1, 1, null, 0, 0, 800, 2, 0, 0, 1)"));
    m_books->Str->Refresh();
    ASSERT_TRUE(m_books->Str->Locate(1));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Str->Delete());
    EXPECT_EQ(rows("rsh_str_furns", "idx"), QString());

    exec(QStringLiteral("delete from spr_sys_furns"));
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_books->Var->Delete());
    EXPECT_EQ(rows("rsh_spr_tip_furn_var", "id_var"), QStringLiteral("2"));
    EXPECT_EQ(rows("rsh_spr_tip_furn_elem", "n_stor"), QString());
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_types->Delete());
    EXPECT_EQ(rows("rsh_spr_tip_furn_var", "id_var"), QString());
    EXPECT_EQ(rows("rsh_spr_tip_furn", "id_tip_furn"), QStringLiteral("2"));
}

// A copied variant shows the source's values under the copy's name and is
// stored with the source's rows and details; a group copied into another
// variant marks the cache changed.
TEST_F(FurnBooks, CopiesCarryTheContentAndMarkTheCacheChanged)
{
    QString shownName;
    ASSERT_TRUE(m_books->CopyVariant([&](Dataset &row) {
        shownName = row.field(QStringLiteral("NAME")).toString();
        EXPECT_EQ(row.field(QStringLiteral("CNT_STOR")).toInt(), 2);
        return true;
    }));
    EXPECT_EQ(shownName, QStringLiteral("Левая ") + msg(MsgId::FittingsCopy));
    EXPECT_EQ(m_books->CurrentVar(), (TFurnVarKey{1, 3}));
    EXPECT_EQ(rows("rsh_str_furns where id_furn_var = 3", "idx"), QStringLiteral("1 2"));
    EXPECT_EQ(rows("rsh_str_furns_elems where id_furn_var = 3", "idx"), QStringLiteral("2"));
    EXPECT_EQ(rows("rsh_spr_tip_furn_elem where id_var = 3", "n_stor"), QStringLiteral("1 2"));
    // The copy's defaults are the source's only while it is made.
    ASSERT_TRUE(m_books->Var->Add([](Dataset &row) {
        EXPECT_EQ(row.field(QStringLiteral("CNT_STOR")).toInt(), 4);
        return true;
    }));
    EXPECT_EQ(rows("rsh_str_furns where id_furn_var = 4", "idx"), QString());

    EXPECT_FALSE(m_books->Changed());
    ASSERT_TRUE(m_books->Var->Locate(1));
    ASSERT_TRUE(m_books->Str->Locate(1));
    m_books->CopyGroupTo(TFurnVarKey{1, 2});
    EXPECT_TRUE(m_books->Changed());
    EXPECT_EQ(rows("rsh_str_furns where id_furn_var = 2", "idx || ':' || id_upper"), QStringLiteral("1:0 2:1"));
}

// Another workstation deletes the owner while a row is being added under it
// (or a side of it changed) here: nothing is stored under the gone owner,
// and the user is told.
TEST_F(FurnBooks, NothingIsStoredUnderAnOwnerDeletedElsewhere)
{
    using Edit = std::function<bool(Dataset &)>;
    struct Case
    {
        const char *what;
        std::function<bool(TFurnBooks &, TRefBook &types, const Edit &)> store;
        const char *elsewhere;
        const char *stored;
    };
    const QList<Case> cases{
        {"a variant of a type",
         [](TFurnBooks &b, TRefBook &types, const Edit &edit) { return types.Locate(2) && b.Var->Add(edit); },
         "delete from rsh_spr_tip_furn where id_tip_furn = 2",
         "select count(*) from rsh_spr_tip_furn_var where id_tip_furn = 2"},
        {"a group of a variant",
         [](TFurnBooks &b, TRefBook &types, const Edit &edit) {
             return types.Locate(1) && b.Var->Locate(2) && b.AddGroup(edit);
         },
         "delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 2",
         "select count(*) from rsh_str_furns where id_furn = 1 and id_furn_var = 2"},
        {"an extra material of a row",
         [](TFurnBooks &b, TRefBook &, const Edit &edit) {
             return b.Var->Locate(1) && b.Str->Locate(2) && b.AddDetailMaterial(9, edit);
         },
         "delete from rsh_str_furns where id_furn = 1 and id_furn_var = 1 and idx = 2",
         "select count(*) from rsh_str_furns_elems where id_mat = 9"},
        {"the applicability of a row",
         [](TFurnBooks &b, TRefBook &, const Edit &edit) { return b.Var->Locate(1) && b.Str->Locate(3) && b.Prim->Add(edit); },
         "delete from rsh_str_furns where id_furn = 1 and id_furn_var = 1 and idx = 3",
         "select count(*) from rsh_str_furns_prim where idx = 3"},
        {"a material row of a group",
         [](TFurnBooks &b, TRefBook &, const Edit &edit) {
             return b.Var->Locate(1) && b.Str->Locate(1) && b.AddMaterialRow(7, edit);
         },
         "delete from rsh_str_furns where id_furn = 1 and id_furn_var = 1 and id_group = 1",
         "select count(*) from rsh_str_furns where id_mat = 7"},
        {"a side of a variant",
         [](TFurnBooks &b, TRefBook &, const Edit &edit) {
             return b.Var->Locate(1) && b.Side->Locate(1) && b.Side->Modify([&](Dataset &row) {
                 row.setField(QStringLiteral("W_MIN"), 555);
                 return edit(row);
             });
         },
         "execute block as begin delete from rsh_spr_tip_furn_elem where id_furn = 1 and id_var = 1; "
         "delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 1; end",
         "select count(*) from rsh_spr_tip_furn_elem where w_min = 555"},
    };
    exec(QStringLiteral("insert into rsh_str_furns values (1, 1, 3, 1, 1, null, 0, 0, 800, 2, 0, 0, 1)"));
    m_books->Str->Refresh();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        EXPECT_FALSE(c.store(*m_books, *m_types, [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            if (row.fieldNames().contains(QStringLiteral("N_STOR")))
                row.setField(QStringLiteral("N_STOR"), 1);
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}

// Another workstation deletes a parameter value, or the whole parameter,
// while a row's condition or a variant's side parameter is being set to it:
// nothing names the gone row and the user is told.
TEST_F(FurnBooks, NothingNamesAParameterOrValueDeletedElsewhere)
{
    using Edit = std::function<bool(Dataset &)>;
    struct Case
    {
        const char *what;
        std::function<bool(TFurnBooks &, const Edit &)> store;
        QVariantMap values;
        const char *elsewhere;
        const char *stored;
    };
    const char *valueGone = "delete from rsh_param_value where id_param_value = 52";
    const char *paramGone = "execute block as begin delete from rsh_param_value where id_param_name = 5; "
                            "delete from rsh_param_name where id_param_name = 5; end";
    const auto condition = [](TFurnBooks &b, const Edit &edit) { return b.Str->Locate(2) && b.Params->Add(edit); };
    const auto side = [](TFurnBooks &b, const Edit &edit) { return b.Var->Modify(edit); };
    const QVariantMap conditionValues{{"ID_PARAM_NAME", 5}, {"ID_PARAM_VALUE", 52}};
    const QVariantMap sideValues{{"ID_PARAM_NAME_SIDE", 5}, {"ID_PARAM_VALUE_LEFT", 51}, {"ID_PARAM_VALUE_RIGHT", 52}};
    const char *conditions = "select count(*) from rsh_str_furns_params where id_param_name = 5";
    const char *sides = "select count(*) from rsh_spr_tip_furn_var where id_param_name_side = 5";
    const QList<Case> cases{
        {"a condition, value gone", condition, conditionValues, valueGone, conditions},
        {"a condition, parameter gone", condition, conditionValues, paramGone, conditions},
        {"a side parameter, right value gone", side, sideValues, valueGone, sides},
        {"a side parameter, parameter gone", side, sideValues, paramGone, sides},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from rsh_param_value"));
        exec(QStringLiteral("delete from rsh_param_name"));
        exec(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (5, 'Сторона')"));
        exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (51, 5, 'Л')"));
        exec(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (52, 5, 'П')"));
        ASSERT_TRUE(m_books->Var->Locate(1));
        boxes.clear();
        EXPECT_FALSE(c.store(*m_books, [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            for (auto it = c.values.begin(); it != c.values.end(); ++it)
                row.setField(it.key(), it.value());
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}

// Another workstation deletes the variant while its copy's dialog is open:
// no empty copy is stored, and the user is told.
TEST_F(FurnBooks, AVariantDeletedElsewhereIsNotCopied)
{
    boxes.clear();
    EXPECT_FALSE(m_books->CopyVariant([this](Dataset &) {
        otherWorkstation(QStringLiteral("execute block as begin "
                                        "delete from rsh_str_furns_elems where id_furn = 1 and id_furn_var = 1; "
                                        "delete from rsh_str_furns where id_furn = 1 and id_furn_var = 1; "
                                        "delete from rsh_spr_tip_furn_elem where id_furn = 1 and id_var = 1; "
                                        "delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = 1; end"));
        return true;
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    EXPECT_EQ(rows("rsh_spr_tip_furn_var", "id_tip_furn || '/' || id_var"), QStringLiteral("1/2"));
    EXPECT_EQ(rows("rsh_spr_tip_furn_elem", "id_var"), QString());
}

// Another workstation deletes the material, colour or kit while a row, an
// extra material or a kit of a row is being stored with it: no row names the
// gone one, and the user is told.
TEST_F(FurnBooks, NoRowNamesAMaterialColourOrKitDeletedElsewhere)
{
    using Edit = std::function<bool(Dataset &)>;
    struct Case
    {
        const char *what;
        std::function<bool(TFurnBooks &, const Edit &)> store;
        QVariantMap values;
        const char *elsewhere;
        const char *stored;
    };
    const QList<Case> cases{
        {"a material row, material gone",
         [](TFurnBooks &b, const Edit &edit) { return b.Str->Locate(1) && b.AddMaterialRow(7, edit); }, {},
         "delete from spr_mat where id_mat = 7", "select count(*) from rsh_str_furns where id_mat = 7"},
        {"a changed row, colour gone",
         [](TFurnBooks &b, const Edit &edit) { return b.Str->Locate(2) && b.Str->Modify(edit); }, {{"ID_COLOR", 5}},
         "delete from spr_color where id_color = 5", "select count(*) from rsh_str_furns where id_color = 5"},
        {"an extra material, material gone",
         [](TFurnBooks &b, const Edit &edit) { return b.Str->Locate(2) && b.AddDetailMaterial(9, edit); }, {},
         "delete from spr_mat where id_mat = 9", "select count(*) from rsh_str_furns_elems where id_mat = 9"},
        {"a kit, kit gone", [](TFurnBooks &b, const Edit &edit) { return b.Str->Locate(2) && b.Kompl->Add(edit); },
         {{"ID_KOMPL", 4}}, "delete from spr_rsh_kompl_zag where id_kompl = 4",
         "select count(*) from rsh_str_furns_kompl where id_kompl = 4"},
    };
    exec(QStringLiteral("insert into spr_color (id_color, name, vid) values (5, 'Бронза', 0)"));
    exec(QStringLiteral("insert into spr_rsh_kompl_zag (id_kompl, name) values (4, 'Ручка')"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        EXPECT_FALSE(c.store(*m_books, [&](Dataset &row) {
            otherWorkstation(QString::fromUtf8(c.elsewhere));
            for (auto it = c.values.begin(); it != c.values.end(); ++it)
                row.setField(it.key(), it.value());
            return true;
        }));
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        EXPECT_EQ(scalar(QString::fromUtf8(c.stored)), 0);
    }
}

// While "Удалить?" waits for an answer on an unused variant or type, another
// workstation's system book offers that variant: either that offer or the
// delete fails, and no system is left offering a gone variant.
TEST_F(FurnBooks, NoSystemIsLeftOfferingAVariantDeletedAfterItsUsageTest)
{
    struct Case {
        const char *what;
        int type;
        int var;
    };
    exec(QStringLiteral("insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor) values (2, 1, 'Двойная', 0)"));
    m_types->Refresh();
    for (const Case &c : {Case{"a variant", 1, 2}, Case{"a type", 2, 1}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_types->Locate(c.type));
        ASSERT_TRUE(m_books->Var->Locate(c.var));
        bool offered = false;
        MsgHandlerScope answer([&](const MsgRequest &) {
            try {
                otherWorkstation(QStringLiteral("execute block as declare v int; begin "
                                                "select id_var from rsh_spr_tip_furn_var where id_tip_furn = %1 "
                                                "and id_var = %2 with lock into :v; "
                                                "insert into spr_sys_furns (id_sys, id_tip_furn, id_var, idx) "
                                                "values (2, %1, %2, 1); end")
                                     .arg(c.type)
                                     .arg(c.var));
                offered = true;
            } catch (const std::exception &) {
            }
            return MsgAnswer::Yes;
        });
        const bool deleted = c.var == 2 ? m_books->Var->Delete() : m_types->Delete();
        EXPECT_NE(deleted, offered);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_sys_furns sf where not exists (select 1 from "
                                        "rsh_spr_tip_furn_var v where v.id_tip_furn = sf.id_tip_furn and "
                                        "v.id_var = sf.id_var)")),
                  0);
    }
}

// A product stored in an order names its sashes' fittings type in its
// document, and a type no system offers is deleted without looking there: a
// type made afterwards, after a delete here or on another workstation, never
// takes that number, so the stored product finds no type rather than the new
// one.
TEST_F(FurnBooks, ANewTypeNeverTakesTheNumberOfADeletedOne)
{
    QFile file(TempDatabase::fixturePath(QStringLiteral("window.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray product = file.readAll();
    ASSERT_TRUE(product.contains("stv_id_furn=\"1\""));
    product.replace("stv_id_furn=\"1\"", "stv_id_furn=\"3\"");
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "deleted here" : "deleted on another workstation");
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from rsh_spr_tip_furn where id_tip_furn > 2"));
        exec(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (3, 'Откидная')"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, scheme2) values (1, 1, 'Окно', 1, :p)"),
             {{QStringLiteral("p"), product}});
        m_types->Refresh();
        if (here) {
            ASSERT_TRUE(m_types->Locate(3));
            boxes.queueAnswer(MsgAnswer::Yes);
            ASSERT_TRUE(m_types->Delete());
        } else {
            otherWorkstation(QStringLiteral("delete from rsh_spr_tip_furn where id_tip_furn = 3"));
            m_types->Refresh();
        }
        ASSERT_TRUE(m_types->Add([](Dataset &row) {
            row.setField(QStringLiteral("NAME"), QStringLiteral("Штульповая"));
            return true;
        }));
        EXPECT_GT(m_types->CurrentKey().toInt(), 3);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from rsh_spr_tip_furn where id_tip_furn = 3")).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("select scheme2 from doc_acc_cnt")).toByteArray(), product);
    }
}
