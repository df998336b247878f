#include "platform/text/NumberFormat.h"
#include "ExchangeFixture.h"

#include "core/StoredNumber.h"
#include "exchange/TableReplace.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/rtf/RtfText.h"

#include "tests/core/TableDigest.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/platform/rtf/RtfSamples.h"

#include <gtest/gtest.h>

#include <optional>

using namespace exchange;
using namespace exchangetest;

namespace {

// The source database, made once: every test that changes it makes its own.
class SettingsExchange : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_source = SourceDatabase().release(); }
    static void TearDownTestSuite()
    {
        delete s_source;
        s_source = nullptr;
    }
    static TempDatabase &source() { return *s_source; }

    // The source's archive after a trip through XML and zip.
    static SettingsDocument sourceArchive(bool movePred = true)
    {
        return ReadArchive(PackArchive(WriteDocument(ExportAll(source(), movePred))));
    }

    static ArchiveElement &elementOf(SettingsDocument &document, const char *name)
    {
        ArchiveElement *element = document.find(*FindArchiveTable(QString::fromLatin1(name)));
        EXPECT_NE(element, nullptr) << name;
        return *element;
    }

    // The source's archive, zipped, with every letterhead's text replaced.
    static QByteArray archiveWithLetterheads(const QByteArray &rtf)
    {
        SettingsDocument archive = sourceArchive();
        ArchiveElement &letterheads = elementOf(archive, "spr_blank");
        const int body = letterheads.table().attrIndex(u"body");
        for (int row = 0; row < letterheads.rowCount(); ++row)
            letterheads.set(row, body, QString::fromLatin1(rtf.toBase64()));
        return PackArchive(WriteDocument(archive));
    }

private:
    static TempDatabase *s_source;
};
TempDatabase *SettingsExchange::s_source = nullptr;

TEST_F(SettingsExchange, ExportWritesEveryTableWithItsSpecialRows)
{
    SettingsDocument document = ExportAll(source());
    EXPECT_EQ(document.elements.size(), 73u);
    const QByteArray xml = WriteDocument(document);
    // 75 elements in the file, the copies included.
    EXPECT_EQ(xml.count("<spr_rskl_zag>"), 2);
    EXPECT_EQ(xml.count("<spr_rskl_cnt"), 2);

    const ArchiveElement &consts = elementOf(document, "spr_const");
    QStringList names;
    for (int row = 0; row < consts.rowCount(); ++row)
        names << consts.value(row, 0);
    EXPECT_FALSE(names.contains(QStringLiteral("DEPNO")));
    EXPECT_FALSE(names.contains(QStringLiteral("ADMIN_PERIOD_BACKUP")));
    EXPECT_TRUE(names.contains(QStringLiteral("NSTR_VER")));
    EXPECT_TRUE(names.contains(QStringLiteral("GUID_DATABASE")));
    EXPECT_TRUE(xml.contains("d_value=\"06.05.2024 07:08:09\""));

    // Suppliers: a name, no attribute for a supplier that is gone, empty without one.
    const ArchiveElement &materials = elementOf(document, "spr_mat");
    const int pred = materials.table().attrIndex(u"pred_name");
    for (int row = 0; row < materials.rowCount(); ++row) {
        const int id = materials.value(row, 0).toInt();
        if (id == 101 || id == 102 || id == 103)
            EXPECT_EQ(materials.value(row, pred), QStringLiteral("Профиль-Сервис"));
        else if (id == 201)
            EXPECT_FALSE(materials.has(row, pred));
        else
            EXPECT_TRUE(materials.has(row, pred) && materials.value(row, pred).isEmpty()) << id;
    }
    // Without supplier sync every name is empty; without reports they are left out.
    fb::Transaction tr(source().connection());
    const SettingsDocument bare = ExportSettings(tr, {false, false, QString()});
    const ArchiveElement *bareMaterials = bare.find(materials.table());
    for (int row = 0; row < bareMaterials->rowCount(); ++row)
        EXPECT_TRUE(bareMaterials->has(row, pred) && bareMaterials->value(row, pred).isEmpty());
    EXPECT_EQ(bare.find(*FindArchiveTable(u"spr_rep_forms")), nullptr);
    EXPECT_EQ(bare.find(*FindArchiveTable(u"spr_rep_forms_val")), nullptr);
    EXPECT_FALSE(WriteDocument(bare).contains("spr_rep_forms"));
}

TEST_F(SettingsExchange, ExportThenImportGivesTheSameSettings)
{
    const SettingsDocument archive = sourceArchive();
    auto target = EmptyDatabase();
    Exec(*target, QStringLiteral("insert into SPR_CONST (NAME, VID_VALUE, I_VALUE) values ('DEPNO', 'I', 9)"));
    Exec(*target, QStringLiteral("insert into SPR_CONST (NAME, VID_VALUE, S_VALUE) values ('GUID_DATABASE', 'S', '{target}')"));
    ImportOptions options;
    options.trusted = true;
    int steps = 0;
    ImportSettings(target->connection(), archive, options, [&](int position, const QString &) {
        EXPECT_GE(position, 0);
        EXPECT_LE(position, ProgressSteps);
        ++steps;
    });
    EXPECT_EQ(steps, 75);

    // Row for row, pictures and scripts byte for byte (their Base64 compares so).
    SettingsDocument again = ExportAll(*target);
    // The receiver's own identity stays.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select I_VALUE from SPR_CONST where NAME = 'DEPNO'")).toInt(), 9);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select S_VALUE from SPR_CONST where NAME = 'GUID_DATABASE'")).toString(),
              QStringLiteral("{target}"));
    const QStringList expected = Comparable(archive);
    const QStringList actual = Comparable(again);
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString());

    // Straight from the tables: a picture of every byte value, and the kept-back values.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select IMAGE_COLOR from SPR_COLOR where ID_COLOR = 1")).toByteArray(),
              Scalar(source(), QStringLiteral("select IMAGE_COLOR from SPR_COLOR where ID_COLOR = 1")).toByteArray());
    EXPECT_EQ(Scalar(*target, QStringLiteral("select FORM_BODY from SPR_REP_FORMS")).toByteArray(),
              Scalar(source(), QStringLiteral("select FORM_BODY from SPR_REP_FORMS")).toByteArray());
    EXPECT_EQ(Scalar(*target, QStringLiteral("select KOD_SO from SPR_MAT where ID_MAT = 101")).toString(),
              QStringLiteral("SO-101"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select RAZMER from SPR_RSKL_ZAG")).toDouble(), 18);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select TYP_IZD from SPR_DIFF")).toInt(), 2);
    // A NULL number arrives as 0.
    EXPECT_EQ(Scalar(*target, QStringLiteral("select COLOR from SPR_STATUS where ID_STATUS = 2")).toInt(), 0);
    // The columns older archives left out, a one-letter text and an empty flag.
    const char *const same[] = {
        "select RSKL_VID_BASA from SPR_PR_SYS where ID_SYS = 2",
        "select KOEFF from SPR_MOSK_CNT where ID_MOSK = 1 and ID_MOSK_STR = 2",
        "select W_MIN || '/' || W_MAX || '/' || H_MIN || '/' || H_MAX || '/' || KOL_SIDE || '/' || IS_ARCHED "
        "from RSH_SPR_TIP_FURN_VAR",
        "select ZENA || '/' || ART_ARM || '/' || IS_PRECISION_ARM || '/' || OPT_KANT || '/' || UNIT2 from SPR_MAT "
        "where ID_MAT = 101",
        "select coalesce(IS_MONT, 'null') from SPR_MAT where ID_MAT = 101",
        "select RATING from SPR_REP_FORMS",
        "select KURS from SPR_VAL where ID_VAL = 2",
    };
    for (const char *sql : same)
        EXPECT_EQ(Scalar(*target, QString::fromUtf8(sql)), Scalar(source(), QString::fromUtf8(sql))) << sql;
}

// An archive of an older writer, without the further columns: the rows that
// stay keep the receiver's values in them, new rows take the columns'
// defaults.
TEST_F(SettingsExchange, OlderArchiveLeavesTheColumnsItDoesNotCarry)
{
    SettingsDocument archive = sourceArchive();
    for (ArchiveElement &element : archive.elements)
        for (int attr = 0; attr < element.width(); ++attr)
            if (element.table().attrs[size_t(attr)].further)
                for (int row = 0; row < element.rowCount(); ++row)
                    element.unset(row, attr);
    // A new system and a new net line.
    for (const auto &[name, key] : {std::pair{"spr_pr_sys", "id_sys"}, std::pair{"spr_mosk_cnt", "id_mosk_str"}}) {
        ArchiveElement &element = elementOf(archive, name);
        const int row = element.appendRow();
        for (int attr = 0; attr < element.width(); ++attr)
            if (element.has(0, attr))
                element.set(row, attr, element.value(0, attr));
        element.set(row, element.table().attrIndex(QString::fromLatin1(key)), QStringLiteral("9"));
    }
    auto target = SourceDatabase();
    ImportSettings(target->connection(), archive, {});

    // A table replaced in place, one emptied and filled (a trigger of its own).
    EXPECT_EQ(Scalar(*target, QStringLiteral("select RSKL_VID_BASA from SPR_PR_SYS where ID_SYS = 2")).toInt(), 1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select KOEFF from SPR_MOSK_CNT where ID_MOSK_STR = 2")).toDouble(), 1.5);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select W_MIN || '/' || H_MAX || '/' || KOL_SIDE from RSH_SPR_TIP_FURN_VAR"))
                  .toString(),
              QStringLiteral("400/2000/2"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select ZENA || '/' || ART_ARM from SPR_MAT where ID_MAT = 101")).toString(),
              QStringLiteral("12.50000000000000/A-1"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select RATING from SPR_REP_FORMS")).toInt(), 4);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PR_SYS where ID_SYS = 9 and RSKL_VID_BASA is null"))
                  .toInt(),
              1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_MOSK_CNT where ID_MOSK_STR = 9 and KOEFF is null"))
                  .toInt(),
              1);
}

TEST_F(SettingsExchange, ImportMapsSuppliersKeepsReportsAndLetterheadsByItsSwitches)
{
    SettingsDocument archive = sourceArchive();
    auto target = EmptyDatabase();
    Exec(*target, QStringLiteral("insert into SPR_PRED (ID_PRED, ID_GROUP, NAME) values (40, 2, 'Профиль-Сервис')"));
    Exec(*target, QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME) values (7, 'Свой отчет')"));
    Exec(*target, QStringLiteral("insert into SPR_BLANK (ID_BLANK, NAME) values (8, 'Свой бланк')"));
    // A material of a supplier unknown to the receiver, twice.
    ArchiveElement &materials = elementOf(archive, "spr_mat");
    const int pred = materials.table().attrIndex(u"pred_name");
    for (int row = 0; row < materials.rowCount(); ++row)
        if (materials.value(row, 0) == QLatin1String("202") || materials.value(row, 0) == QLatin1String("301"))
            materials.set(row, pred, QStringLiteral("Новый поставщик"));

    ImportOptions options;
    options.moveRep = false;
    options.moveBlank = false;
    const ImportResult result = ImportSettings(target->connection(), archive, options);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select list(distinct ID_PRED) from SPR_MAT where ID_MAT in (101, 102, 103)")).toString(),
              QStringLiteral("40"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select list(distinct ID_PRED) from SPR_MAT where ID_MAT in (202, 301)")).toInt(), 41);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED where NAME = 'Новый поставщик'")).toInt(), 1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select ID_GROUP from SPR_PRED where NAME = 'Новый поставщик'")).toInt(), 0);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select ID_PRED from SPR_MAT where ID_MAT = 201")).toInt(), 0);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select list(FORM_NAME) from SPR_REP_FORMS")).toString(),
              QStringLiteral("Свой отчет"));
    EXPECT_EQ(Scalar(*target, QStringLiteral("select list(NAME) from SPR_BLANK")).toString(), QStringLiteral("Свой бланк"));
    // Event scripts from outside arrive switched off.
    EXPECT_EQ(result.eventsSwitchedOff, 1);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select IS_ACT from SPR_EVENTS")).toString(), QStringLiteral("F"));

    // Suppliers off: no material has one. Reports on, but a file without any leaves the receiver's.
    auto second = EmptyDatabase();
    Exec(*second, QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME) values (7, 'Свой отчет')"));
    elementOf(archive, "spr_rep_forms") = ArchiveElement(*FindArchiveTable(u"spr_rep_forms"));
    options = {};
    options.movePred = false;
    ImportSettings(second->connection(), archive, options);
    EXPECT_EQ(Scalar(*second, QStringLiteral("select count(*) from SPR_MAT where ID_PRED <> 0")).toInt(), 0);
    EXPECT_EQ(Scalar(*second, QStringLiteral("select count(*) from SPR_PRED")).toInt(), 0);
    EXPECT_EQ(Scalar(*second, QStringLiteral("select list(FORM_NAME) from SPR_REP_FORMS")).toString(),
              QStringLiteral("Свой отчет"));
    EXPECT_EQ(Scalar(*second, QStringLiteral("select list(NAME) from SPR_BLANK")).toString(), QStringLiteral("Бланк"));
}

TEST_F(SettingsExchange, ImportRescalesCloudPricesAndFillsMissingFlags)
{
    SettingsDocument archive = sourceArchive();
    ArchiveElement &systems = elementOf(archive, "spr_pr_sys");
    systems.unset(0, systems.table().attrIndex(u"is_hide"));
    auto target = EmptyDatabase();
    ImportOptions options;
    options.cloudCoefficient = 1.1;
    ImportSettings(target->connection(), archive, options);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PR_SYS where IS_HIDE <> 'F'")).toInt(), 0);
    // Glass of group 2 (factor 2) at 500: 1.1 * 500 * 2; every group's factor is 1 afterwards.
    EXPECT_NEAR(Scalar(*target, QStringLiteral("select ZENA from SPR_MAT_ZENA where ID_MAT = 201")).toDouble(), 1100, 1e-9);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_MAT_GROUP where PRC_UNIT <> 1")).toInt(), 0);
    // A seal of group 4, which has no row: its price keeps the factor 1.
    EXPECT_NEAR(Scalar(*target, QStringLiteral("select ZENA from SPR_MAT_ZENA where ID_MAT = 501")).toDouble(), 22, 1e-9);
}

// Numbers as other writers wrote them go in as the format reads them,
// whether plain ASCII or not.
TEST_F(SettingsExchange, NumbersGoInAsTheFormatReadsThem)
{
    struct Case
    {
        const char *attr;
        const char *column;
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"w", "W", " 42 ", 42},
        {"w", "W", "+7", 7},
        {"l", "L", "007", 7},
        {"w", "W", "\u00a0-3\u00a0", -3},
        {"h_prof", "H_PROF", "12,5", 12.5},
        {"h_prof", "H_PROF", " 1e2\t", 100},
        {"massa", "MASSA", "\u00a02,25", 2.25},
        {"massa", "MASSA", "", 0},
    };
    SettingsDocument archive = sourceArchive();
    ArchiveElement &materials = elementOf(archive, "spr_mat");
    ASSERT_GE(materials.rowCount(), int(std::size(cases)));
    for (int row = 0; row < int(std::size(cases)); ++row)
        materials.set(row, materials.table().attrIndex(QString::fromLatin1(cases[row].attr)),
                      QString::fromUtf8(cases[row].text));
    auto target = EmptyDatabase();
    ImportSettings(target->connection(), archive, {});
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case &c = cases[row];
        const QVariant stored = Scalar(*target, QStringLiteral("select %1 from SPR_MAT where ID_MAT = %2")
                                                    .arg(QLatin1String(c.column), materials.value(row, 0)));
        EXPECT_NEAR(stored.toDouble(), c.expected, 1e-9) << c.attr << " '" << c.text << "'";
    }
}

// A workshop's archive from the program before: 2,000 materials with the 24
// attributes its records carried, short names and articles ("Ручка N",
// "RN"), which a bound counting each record at today's 38 attributes took
// for a document of empty records.
TEST_F(SettingsExchange, APreviousFormatArchiveOfAWorkshopLoads)
{
    SettingsDocument archive = ExportAll(*EmptyDatabase());
    ArchiveElement &materials = elementOf(archive, "spr_mat");
    const ArchiveTable &table = materials.table();
    const std::pair<const char *, const char *> carried[] = {
        {"id_group", "1"}, {"unit", "шт"}, {"typel", "0"}, {"w", "0"}, {"h_prof", "0"}, {"komment", ""},
        {"is_mont", "F"}, {"tip_mat", "2"}, {"vid_tip_mat", "0"}, {"koeff", "1"}, {"l", "0"}, {"unit2", ""},
        {"pred_name", ""}, {"tip_razmer", "0"}, {"id_val", "1"}, {"id_group_color", "1"}, {"duble_raskr", "0"},
        {"naplav", "0"}, {"kod_so", ""}, {"id_pred", "0"}, {"massa", "0"}};
    for (int n = 1; n <= 2000; ++n) {
        const int row = materials.appendRow();
        materials.set(row, table.attrIndex(u"id_mat"), QString::number(n));
        materials.set(row, table.attrIndex(u"name"), QStringLiteral("Ручка %1").arg(n));
        materials.set(row, table.attrIndex(u"art"), QStringLiteral("R%1").arg(n));
        for (const auto &[name, value] : carried)
            materials.set(row, table.attrIndex(QString::fromLatin1(name)), QString::fromUtf8(value));
    }
    const QByteArray xml = WriteDocument(archive);
    qint64 held = 0;
    for (const ArchiveElement &element : archive.elements)
        held += qint64(element.rowCount()) * element.width();
    ASSERT_GT(held, xml.size() / MinBytesPerValue) << "a record counted at today's width would refuse the archive";

    const SettingsDocument read = ReadArchive(PackArchive(xml));
    auto target = EmptyDatabase();
    ImportSettings(target->connection(), read, {});
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_MAT")).toInt(), 2000);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select NAME || '/' || ART || '/' || UNIT from SPR_MAT where ID_MAT = 2000"))
                  .toString(),
              QStringLiteral("Ручка 2000/R2000/шт"));
}

// Numbers that are no prices, rates or quantities are refused by the rule
// of every import, naming the table, the record and the column, before
// anything changes; a column that may be negative takes a negative number.
TEST_F(SettingsExchange, NumbersOutsideTheirColumnsRangeAreRefusedAndNothingChanges)
{
    auto target = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*target));
    struct Case
    {
        const char *element;
        const char *attr;
        const char *text;
        std::optional<double> stored; // none: refused
    };
    const Case cases[] = {
        {"spr_mat_zena", "zena", "NaN", {}},
        {"spr_mat_zena", "zena", "inf", {}},
        {"spr_mat_zena", "zena", "-5", {}},
        {"spr_mat_zena", "zena", "1e308", {}},
        {"spr_mat_zena", "zena", "1000000000001", {}},
        {"spr_val_kurs", "kurs", "-0,5", {}},
        {"spr_mat_group", "prc_unit", "-1", {}},
        {"spr_rsh_soed_spec", "kol", "-2", -2},
        {"spr_rsh_zapoln_spec", "kol", "-1,5", -1.5},
        {"spr_rsh_soed_spec", "razmer", "-1e13", {}},
        {"spr_rsh_soed_spec", "razmer", "-Infinity", {}},
        {"spr_mat_zena", "zena", "1e12", 1e12},
        {"spr_rsh_soed_spec", "razmer", "-5,25", -5.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.element) + "." + c.attr + " = " + c.text);
        SettingsDocument archive = sourceArchive();
        ArchiveElement &element = elementOf(archive, c.element);
        const int attr = element.table().attrIndex(QString::fromLatin1(c.attr));
        ASSERT_GE(attr, 0);
        const int row = element.rowCount() - 1;
        element.set(row, attr, QString::fromUtf8(c.text));
        if (c.stored) {
            auto accepting = SourceDatabase();
            ImportSettings(accepting->connection(), archive, {});
            const QString column = QString::fromLatin1(c.attr).toUpper();
            EXPECT_EQ(Scalar(*accepting, QStringLiteral("select count(*) from %1 where %2 = %3")
                                             .arg(element.table().tableName(), column, QString::number(*c.stored, 'g', 17)))
                          .toInt(),
                      1);
            continue;
        }
        try {
            ImportSettings(target->connection(), archive, {});
            ADD_FAILURE() << "imported";
        } catch (const ArchiveError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      NumberRefusal(QString::fromLatin1(c.element), RecordText(row + 1), QString::fromLatin1(c.attr),
                                    QString::fromUtf8(c.text),
                                    ColumnSign(QString::fromLatin1(c.element), QString::fromLatin1(c.attr))));
        }
        EXPECT_EQ(Comparable(ExportAll(*target)), before);
    }
}

// Every number a window may make negative (quantities, norms, sizes,
// coefficients...) goes in negative and comes out of the program's own
// archive again as it went in.
TEST_F(SettingsExchange, NegativeNumbersTheBooksTakeLoadBackEqual)
{
    SettingsDocument archive = sourceArchive();
    int negated = 0;
    for (ArchiveElement &element : archive.elements) {
        const ArchiveTable &table = element.table();
        if (table.isCopy())
            continue;
        for (int attr = 0; attr < element.width(); ++attr) {
            if (table.attrs[size_t(attr)].kind != AttrKind::N ||
                ColumnSign(table.tableName(), QString::fromLatin1(table.attrs[size_t(attr)].name)) != NumberSign::Any)
                continue;
            for (int row = 0; row < element.rowCount(); ++row) {
                const QString text = element.value(row, attr);
                if (text.isEmpty() || text.startsWith(u'-') || text.toDouble() == 0)
                    continue;
                element.set(row, attr, QLatin1Char('-') + text);
                ++negated;
            }
        }
    }
    ASSERT_GT(negated, 50);
    ImportOptions options;
    options.trusted = true;
    auto first = EmptyDatabase();
    ImportSettings(first->connection(), archive, options);
    ASSERT_GT(Scalar(*first, QStringLiteral("select count(*) from SPR_RSH_SOED_SPEC where KOL < 0")).toInt(), 0);

    // The program's own archive of them loads back equal.
    const SettingsDocument written = ReadArchive(PackArchive(WriteDocument(ExportAll(*first))));
    auto second = EmptyDatabase();
    ImportSettings(second->connection(), written, options);
    const QStringList expected = Comparable(written);
    const QStringList actual = Comparable(ExportAll(*second));
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString());
}

// A column of floating type that the format carries as a whole number (the
// radius limits of a profile's lines, for one) holds a large radius the
// window takes: the program's own archive writes it in digits and loads it
// back equal.
TEST_F(SettingsExchange, WholeNumbersOfFloatColumnsLoadBackEqual)
{
    auto target = SourceDatabase();
    int changed = 0;
    for (const ArchiveTable &table : ArchiveTables()) {
        if (table.isCopy())
            continue;
        for (const ArchiveAttr &attr : table.attrs) {
            if (attr.kind != AttrKind::I)
                continue;
            const QString column = QString::fromLatin1(attr.name).toUpper();
            const QString floating = QStringLiteral(
                                         "select count(*) from rdb$relation_fields r join rdb$fields f on "
                                         "f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = '%1' "
                                         "and r.rdb$field_name = '%2' and f.rdb$field_type in (10, 27)")
                                         .arg(table.tableName(), column);
            if (Scalar(*target, floating).toInt() == 0)
                continue;
            if (Scalar(*target, QStringLiteral("select count(*) from %1").arg(table.tableName())).toInt() == 0)
                continue;
            Exec(*target, QStringLiteral("update %1 set %2 = 100000").arg(table.tableName(), column));
            ++changed;
        }
    }
    ASSERT_GT(changed, 0);
    ASSERT_EQ(Scalar(*target, QStringLiteral("select max(R_MAX) from SPR_SYSPROFILS_SPEC")).toDouble(), 100000);

    const SettingsDocument written = ReadArchive(PackArchive(WriteDocument(ExportAll(*target))));
    ImportOptions options;
    options.trusted = true;
    auto second = EmptyDatabase();
    ASSERT_NO_THROW(ImportSettings(second->connection(), written, options));
    EXPECT_EQ(Scalar(*second, QStringLiteral("select min(R_MAX) from SPR_SYSPROFILS_SPEC")).toDouble(), 100000);
    const QStringList expected = Comparable(written);
    const QStringList actual = Comparable(ExportAll(*second));
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString());
}

// A broken archive or a row the database refuses leaves every table as it was.
TEST_F(SettingsExchange, FailedImportLeavesEveryTableAsBefore)
{
    auto target = SourceDatabase();
    Exec(*target, QStringLiteral("update SPR_MAT set NAME = 'Своя рама' where ID_MAT = 101"));
    const QStringList before = Comparable(ExportAll(*target));
    const qint64 suppliers = Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toLongLong();

    struct Case
    {
        const char *what;
        const char *element;
        const char *attr;
        const char *value; // null: the attribute left out
        bool archiveError;
    };
    const Case cases[] = {
        {"no integer", "spr_mat_zena", "id_mat", "12a", true},
        {"no number", "spr_status", "COLOR", "1,2,3", true},
        {"no date", "spr_val_kurs", "fdate", "31.02.2024", true},
        {"empty Base64", "spr_events", "body", "", true},
        {"absent Base64", "spr_plugins", "SCRIPT_BODY", nullptr, true},
        {"bad Base64", "spr_blank", "body", "@@@@", true},
        // The last table repeats a key: the database refuses the row after
        // every other table was emptied and filled.
        {"duplicate key", "spr_status", "ID_STATUS", "1", false},
        // A text too long for its column.
        {"too long", "spr_mat", "name", nullptr, false},
    };
    for (const Case &c : cases) {
        SettingsDocument archive = sourceArchive();
        ArchiveElement &element = elementOf(archive, c.element);
        const int attr = element.table().attrIndex(QString::fromLatin1(c.attr));
        ASSERT_GE(attr, 0) << c.attr;
        const int row = element.rowCount() - 1;
        if (QByteArray(c.what) == "too long")
            element.set(row, attr, QString(400, QLatin1Char('x')));
        else if (c.value)
            element.set(row, attr, QString::fromUtf8(c.value));
        else
            element.unset(row, attr);
        if (c.archiveError)
            EXPECT_THROW(ImportSettings(target->connection(), archive, {}), ArchiveError) << c.what;
        else
            EXPECT_THROW(ImportSettings(target->connection(), archive, {}), fb::Error) << c.what;
        EXPECT_EQ(Comparable(ExportAll(*target)), before) << c.what;
        EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_PRED")).toLongLong(), suppliers) << c.what;
    }
}

// The export writes every table but the reports: an archive without one is
// no settings archive and is refused before anything is deleted, while a
// table written without records is emptied.
TEST_F(SettingsExchange, ArchiveWithoutATableIsRefusedAndATableWithoutRecordsEmptied)
{
    auto target = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*target));
    struct Case
    {
        const char *what;
        const char *dropped; // null: every element
        const char *named;
    };
    const Case cases[] = {
        {"without materials", "spr_mat", "spr_mat"},
        {"root only", nullptr, "rsh_param_name"},
    };
    for (const Case &c : cases) {
        SettingsDocument archive = sourceArchive();
        std::erase_if(archive.elements, [&c](const ArchiveElement &element) {
            return !c.dropped || QLatin1String(element.table().element) == QLatin1String(c.dropped);
        });
        try {
            ImportSettings(target->connection(), archive, {});
            ADD_FAILURE() << c.what;
        } catch (const ArchiveError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Файл настроек не содержит таблицы ") +
                                                       QLatin1String(c.named))
                << c.what;
        }
        EXPECT_EQ(Comparable(ExportAll(*target)), before) << c.what;
    }

    SettingsDocument archive = sourceArchive();
    elementOf(archive, "spr_status") = ArchiveElement(*FindArchiveTable(u"spr_status"));
    std::erase_if(archive.elements, [](const ArchiveElement &element) {
        return element.table().tableName().startsWith(QLatin1String("SPR_REP_FORMS"));
    });
    ImportSettings(target->connection(), archive, {});
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_STATUS")).toInt(), 0);
    EXPECT_EQ(Scalar(*target, QStringLiteral("select count(*) from SPR_REP_FORMS")).toInt(), 1);
}

// A letterhead of ten pictures that would take more than a gigabyte drawn
// comes in a small archive and is refused with it before anything is
// written; one within its pictures' budget comes in.
TEST_F(SettingsExchange, ALetterheadWhosePicturesTakeTooMuchMemoryIsRefusedWithTheArchive)
{
    auto target = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*target));
    const QByteArray zip = archiveWithLetterheads(rtfsamples::tenLargePictures());
    EXPECT_LT(zip.size(), 64 << 10);
    try {
        ImportSettings(target->connection(), ReadArchive(zip), {});
        ADD_FAILURE() << "imported";
    } catch (const ArchiveError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), msgFormat(MsgId::ExchangeLetterheadPicturesTooLarge, QStringLiteral("Бланк"),
                                                         formatFloat(1196.3, QStringLiteral("###,##0.0"), QLocale()), formatFloat(64.0, QStringLiteral("###,##0.0"), QLocale())));
    }
    EXPECT_EQ(Comparable(ExportAll(*target)), before);

    ImportSettings(target->connection(), ReadArchive(archiveWithLetterheads(rtfsamples::letterhead())), {});
    EXPECT_EQ(Scalar(*target, QStringLiteral("select body from SPR_BLANK")).toByteArray(), rtfsamples::letterhead());
}

// A letterhead whose picture declares little memory but takes minutes to
// decode (a progressive JPEG whose one small scan stands 20,000 times) comes
// in a small archive and is refused with it before anything is written; the
// largest pictures the program writes into a letterhead come in.
TEST_F(SettingsExchange, ALetterheadWithAPictureCostlyToDecodeIsRefusedWithTheArchive)
{
    const auto letterhead = [](const QByteArray &data, const char *format, QSize pixels) {
        return "{\\rtf1\\ansi \\'c1\\'eb\\'e0\\'ed\\'ea " + RtfPictureGroup(data, format, pixels, pixels) + "}";
    };
    auto target = SourceDatabase();
    const QStringList before = Comparable(ExportAll(*target));
    const QByteArray costly = letterhead(costlypictures::repeatedScanJpeg(3000, 3000, 20000), "jpeg", {3000, 3000});
    ASSERT_LE(RtfPictureBytes(costly), rtftext::PictureBudget);
    const QByteArray zip = archiveWithLetterheads(costly);
    EXPECT_LT(zip.size(), 64 << 10);
    try {
        ImportSettings(target->connection(), ReadArchive(zip), {});
        ADD_FAILURE() << "imported";
    } catch (const ArchiveError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), msgFormat(MsgId::ExchangeLetterheadPictureCostly, QStringLiteral("Бланк")));
    }
    EXPECT_EQ(Comparable(ExportAll(*target)), before);

    const QSize largest(costlypictures::PageWidth, costlypictures::TallestOnPage);
    for (const char *format : {"png", "jpeg"}) {
        const QByteArray own = letterhead(costlypictures::largestOwnPicture(format), format, largest);
        ImportSettings(target->connection(), ReadArchive(archiveWithLetterheads(own)), {});
        EXPECT_EQ(Scalar(*target, QStringLiteral("select body from SPR_BLANK")).toByteArray(), own) << format;
    }
}

// The tables an import rewrote: those with a row version newer than the
// transaction counter read before it.
std::string RewrittenTables(TempDatabase &db, qint64 since)
{
    QStringList rewritten;
    for (const ArchiveTable *table : ImportOrder()) {
        // Table names come from the program's own list.
        fb::Transaction tr(db.connection());
        fb::Query q(tr, QStringLiteral("select count(*) from %1 where rdb$record_version > :since").arg(table->tableName()));
        q.setParam(QStringLiteral("since"), since);
        q.execute();
        if (q.next() && q.toLongLong(0) > 0)
            rewritten << table->tableName();
    }
    return rewritten.join(QLatin1Char(',')).toStdString();
}

qint64 TransactionCounter(TempDatabase &db)
{
    return Scalar(db, QStringLiteral("select current_transaction from rdb$database")).toLongLong();
}

// An import over earlier settings leaves the tables exactly as an import
// into an empty database would, and writes only the rows that changed.
TEST_F(SettingsExchange, ImportOverEarlierSettingsEndsAsIntoAnEmptyDatabase)
{
    const SettingsDocument earlierArchive = sourceArchive();
    SettingsDocument archive = sourceArchive();
    ArchiveElement &prices = elementOf(archive, "spr_mat_zena");
    prices.set(0, prices.table().attrIndex(u"zena"), QStringLiteral("10.25"));
    // A price under a key of its own: the old row goes and a new one comes.
    prices.set(prices.rowCount() - 1, prices.table().attrIndex(u"id_group_zena"), QStringLiteral("9"));
    ArchiveElement &materials = elementOf(archive, "spr_mat");
    for (int row = 0; row < materials.rowCount(); ++row) {
        // A trailing blank counts in a VARCHAR; the CHAR flag changes.
        if (materials.value(row, 0) == QLatin1String("101"))
            materials.set(row, materials.table().attrIndex(u"name"), QStringLiteral("Рама 60 "));
        if (materials.value(row, 0) == QLatin1String("102"))
            materials.set(row, materials.table().attrIndex(u"is_mont"), QStringLiteral("T"));
    }
    ArchiveElement &events = elementOf(archive, "spr_events");
    events.set(0, events.table().attrIndex(u"body"), QString::fromLatin1(QByteArray("function run() { return 2; }").toBase64()));

    auto earlier = EmptyDatabase();
    ImportSettings(earlier->connection(), earlierArchive, {});
    // A value changed since, which the archive carries again.
    Exec(*earlier, QStringLiteral("update SPR_MAT set ZENA = 5 where ID_MAT = 103"));
    // A material of this database alone, which the archive does not carry.
    Exec(*earlier, QStringLiteral("insert into SPR_MAT (ID_MAT, ART, NAME) values (900, 'X-900', 'Своя')"));
    const qint64 before = TransactionCounter(*earlier);
    ImportSettings(earlier->connection(), archive, {});
    auto fresh = EmptyDatabase();
    ImportSettings(fresh->connection(), archive, {});
    const auto expected = DigestTables(fresh->connection());
    const auto actual = DigestTables(earlier->connection());
    for (const auto &[table, digest] : expected)
        EXPECT_TRUE(actual.at(table) == digest) << table.toStdString();

    const auto sinceBefore = [&](const char *sql) {
        return Scalar(*earlier, QString::fromLatin1(sql).arg(before)).toString();
    };
    // The changed price and the moved one; the two changed materials and the
    // one changed since; the new script.
    EXPECT_EQ(sinceBefore("select count(*) from SPR_MAT_ZENA where rdb$record_version > %1"), QStringLiteral("2"));
    EXPECT_EQ(sinceBefore("select list(ID_MAT) from (select ID_MAT from SPR_MAT where rdb$record_version > %1 order by 1)"),
              QStringLiteral("101,102,103"));
    // The material the archive lacks is gone, and its number is not given
    // to a material made here afterwards.
    EXPECT_EQ(Scalar(*earlier, QStringLiteral("select count(*) from SPR_MAT where ID_MAT = 900")).toInt(), 0);
    EXPECT_GE(Scalar(*earlier, QStringLiteral("select gen_id(GEN_ID_MAT, 0) from rdb$database")).toLongLong(), 900);
    EXPECT_EQ(sinceBefore("select count(*) from SPR_EVENTS where rdb$record_version > %1"), QStringLiteral("1"));
    EXPECT_EQ(RewrittenTables(*earlier, before),
              (QStringList{QStringLiteral("SPR_CONST"), QStringLiteral("SPR_MAT"), QStringLiteral("SPR_MAT_ZENA"),
                           QStringLiteral("SPR_PR_SYS"), QStringLiteral("SPR_VAL_KURS"), QStringLiteral("SPR_EVENTS")})
                  .join(QLatin1Char(','))
                  .toStdString());
}

// The same settings again write nothing but the tables that cannot be
// replaced in place: the constants (a text key), the exchange rates (a date
// in the key) and the profile systems (a trigger of their own). The books
// whose after-delete triggers keep deleted numbers (colours, net kinds,
// fillings, materials) are replaced in place.
TEST_F(SettingsExchange, SameSettingsAgainRewriteOnlyWhatCannotBeComparedRowByRow)
{
    const SettingsDocument archive = sourceArchive();
    auto target = EmptyDatabase();
    ImportSettings(target->connection(), archive, {});
    const auto first = DigestTables(target->connection());
    const qint64 before = TransactionCounter(*target);
    ImportSettings(target->connection(), archive, {});
    EXPECT_EQ(RewrittenTables(*target, before),
              (QStringList{QStringLiteral("SPR_CONST"), QStringLiteral("SPR_PR_SYS"), QStringLiteral("SPR_VAL_KURS")})
                  .join(QLatin1Char(','))
                  .toStdString());
    EXPECT_TRUE(DigestTables(target->connection()) == first);
}

TEST_F(SettingsExchange, OtherAttachmentsAreCounted)
{
    auto db = EmptyDatabase();
    fb::Transaction tr(db->connection());
    EXPECT_EQ(OtherAttachments(tr), 0);
    fb::Connection other(db->params());
    EXPECT_EQ(OtherAttachments(tr), 1);
    other.detach();
    EXPECT_EQ(OtherAttachments(tr), 0);
}

// The program counts on its long-lived transaction, active from before the
// first count: an attachment that came or went between two counts is seen
// as it is now, not as the transaction's first look found it.
TEST_F(SettingsExchange, OtherAttachmentsAreCountedAsTheyAreNowInAnActiveTransaction)
{
    auto db = EmptyDatabase();
    fb::Transaction tr(db->connection());
    tr.start();
    auto other = std::make_unique<fb::Connection>(db->params());
    EXPECT_EQ(OtherAttachments(tr), 1);
    other->detach();
    EXPECT_EQ(OtherAttachments(tr), 0) << "an attachment that went";
    other = std::make_unique<fb::Connection>(db->params());
    EXPECT_EQ(OtherAttachments(tr), 1) << "an attachment that came";
    EXPECT_TRUE(tr.isActive());
}

} // namespace
