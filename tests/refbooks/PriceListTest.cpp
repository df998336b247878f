/*
 * Checks that the price list of the material book can be saved as .xls and .xlsx, read back, and
 * loaded into the database with either all of its prices written or none. The PriceList fixture
 * seeds a small catalogue, opens TFrmSprMat on demand and answers the result window a load brings
 * up, keeping what its grid showed for later checks. Tests go through that window or straight to
 * LoadPriceListXls, PlanPriceLoad and ApplyPriceLoad, which read a sheet, match its rows to
 * materials and write the outcome. Python's openpyxl, xlwt and xlrd act as independent readers and
 * writers of the workbooks. Modal windows block their caller, so a NextModal handler must be in
 * place before the action that opens one.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/WorkFiles.h"
#include "core/forms/ComboValues.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrmImportMatResult.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/PriceListLoad.h"
#include "refbooks/PriceListXls.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/PriceListFiles.h"
#include "tests/refbooks/RefBookFixture.h"
#include "tests/support/FileModes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The caption row in the notation WriteXlsxWithOpenpyxl takes: '|' parts cells, ';' parts rows,
// '#' marks a numeric cell and '##' starts another sheet. Tests append their data rows to it, so
// each appended row begins with ';'.
const QString kHeader = QStringLiteral("Артикул|Наименование|Цвет|Единица|Коэффициент|Валюта|Цена");

// The checking build has no xlsx writer (see PriceListXls.cpp).
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_XLSX_WRITER() GTEST_SKIP() << "no xlsx writer under the sanitizers"
#else
// Expands to nothing, which leaves an empty statement in the test. In the other branch GTEST_SKIP
// returns from the calling function, so the macro has to stand in the test body itself, ahead of
// the first save.
#define SKIP_WITHOUT_XLSX_WRITER()
#endif

// Seeds two priced materials with three colours each and one without prices, so a full export has
// 2 * 3 = 6 rows. Those keys and prices are written out literally in the expectations below;
// changing a seeded row means changing them as well.
class PriceList : public RefBookTest
{
protected:
    // The base class goes first, since the inserts below need the database it sets up. Every right
    // is granted here, and a test that needs one withheld switches it off itself.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        // New materials are numbered as on a new database, whatever
        // materials the suite's earlier tests made and deleted.
        exec(QStringLiteral("set generator gen_id_mat to 0"));
        ASSERT_TRUE(m_dir.isValid());
        exec(QStringLiteral("insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб')"));
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
        // Three price groups within colour group 1. A new material given that colour group gets
        // one price for each of them, which the tests of new materials count on.
        for (const char *row : {"(1, 1, 'Белый')", "(1, 2, 'Ламинация')", "(1, 3, 'Окраска')"})
            exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values %1").arg(QString::fromUtf8(row)));
        // The markup 1.5 of this group enters only the cost prices: the plain export of P-100 in
        // white gives 10, the cost export gives 10 * 1.5 before the window's own coefficient.
        exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (1, 0, 'Профили', 1.5)"));
        // The doubled quotes are SQL escapes, so the stored name holds single apostrophes. That
        // makes the exports carry a character that needs care in quoting.
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (1, 'P-100', 'Рама ''Классик''', 1, 1, 1, 'м', 1.1, 1)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (2, 'P-200', 'Створка', 1, 1, 1, 'м', 1, 1)"));
        // Gets no rows in spr_mat_zena, so it shows that a material without prices is left out of
        // the saved list.
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (3, 'J-1', 'Монтаж', 8, 0, 0, 'шт', 1, 1)"));
        // Each tuple is material, colour group, price group, price. All six prices differ, so a
        // price written to the wrong material or colour shows up in the comparisons.
        for (const char *row : {"(1, 1, 1, 10)", "(1, 1, 2, 12)", "(1, 1, 3, 14)", "(2, 1, 1, 20)", "(2, 1, 2, 22)", "(2, 1, 3, 24)"})
            exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values %1").arg(QLatin1String(row)));
    }
    void TearDown() override
    {
        // The window goes before its tables are emptied and before the base class tears down the
        // data it was built on.
        m_window.reset();
        for (const char *table : {"spr_mat", "spr_mat_zena", "spr_mat_group", "spr_color_group1", "spr_color_group2"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    // Builds the window at the first call and returns the same one afterwards. A test that changes
    // the rights must reset m_window, so that the next call builds a window which takes them into
    // account.
    TFrmSprMat &window()
    {
        if (!m_window) {
            m_window = std::make_unique<TFrmSprMat>(m_data, m_tree);
            m_window->show();
        }
        return *m_window;
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Gives the stored prices as "material/price group=price" in key order, for example
    // "1/1=10.00". The cast to two decimals fixes the text form, so lists can be compared as
    // strings. The condition is pasted into the SQL as it stands.
    QStringList prices(const QString &where = QStringLiteral("1 = 1"))
    {
        QStringList out;
        for (const QVariant &v : column(QStringLiteral("select id_mat || '/' || id_group_zena || '=' || "
                                                       "cast(zena as numeric(18, 2)) from spr_mat_zena where %1 "
                                                       "order by id_mat, id_group_zena").arg(where)))
            out << v.toString();
        return out;
    }
    // Loads the file through the window; `settings` fills the result window
    // before OK (nothing when null: Cancel).
    bool load(const QString &fileName, const std::function<void(TFrmImportMatResult &)> &settings)
    {
        // Runs while LoadPriceFile is blocked in the result window. The grid is copied before the
        // settings are applied, so m_results and m_figures show the plan as first presented, and
        // they stay readable after the window has closed.
        NextModal<TFrmImportMatResult> result([&](TFrmImportMatResult &w) {
            m_shown = w.Grd->gridModel()->rowCount();
            m_results.clear();
            m_figures.clear();
            for (int r = 0; r < m_shown; ++r) {
                // Columns 8 and 9 hold the planned action and its remark, joined as in "Обновить
                // материал и цену|Старая цена 10".
                m_results << w.Grd->gridModel()->index(r, 8).data().toString() + QLatin1Char('|') +
                                 w.Grd->gridModel()->index(r, 9).data().toString();
                m_figures << w.Grd->gridModel()->index(r, 5).data().toString() + QLatin1Char('|') +
                                 w.Grd->gridModel()->index(r, 7).data().toString();
            }
            // An empty lambda still means OK with the window's default settings; only a null
            // function cancels.
            if (settings) {
                settings(w);
                w.accept();
            } else {
                w.reject();
            }
        });
        // The result is true when the load was carried out and false when it was cancelled or
        // failed, so callers can assert on it directly.
        return window().LoadPriceFile(fileName);
    }

    // The base currency of the settings: the rouble.
    const TSettingsScope m_settings{[](TSettings &s) { s.VAL_BASE = 1; }};
    QTemporaryDir m_dir;
    TMatTreeState m_tree;
    // Declared after m_tree, which the window is built with, so that it is destroyed before it
    // even if TearDown did not reset it.
    std::unique_ptr<TFrmSprMat> m_window;
    // Starts at -1 so that a result window which never opened can be told from one that opened
    // with no rows.
    int m_shown = -1;
    // The coefficient and the price of each shown row, as the grid shows them.
    QStringList m_figures;
    // The planned action and its remark for each shown row, joined with '|'. Like m_figures, it is
    // cleared when the next result window opens, so it describes the latest load only.
    QStringList m_results;
};

} // namespace

TEST_F(PriceList, TheSavedListReadsBackInOpenpyxlAndChangedPricesLoadBack)
{
    SKIP_WITHOUT_XLSX_WRITER();
    const QString saved = file(QStringLiteral("prices.xlsx"));
    // The return value is the number of price rows written, without the caption row.
    EXPECT_EQ(window().SavePriceFile(saved), 6) << "J-1 has no prices";
    // Another reader sees the sheet, its captions and typed cells.
    EXPECT_EQ(RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
for row in wb['Прайс'].iter_rows(values_only=True):
    print('|'.join(repr(c) for c in row))
)"),
                     {saved}),
              QStringLiteral("['Прайс']\n"
                             "'Артикул'|'Наименование'|'Цвет'|'Единица'|'Коэффициент'|'Валюта'|'Цена'\n"
                             "'P-100'|\"Рама 'Классик'\"|'Белый'|'м'|1.1|'руб'|10\n"
                             "'P-100'|\"Рама 'Классик'\"|'Ламинация'|'м'|1.1|'руб'|12\n"
                             "'P-100'|\"Рама 'Классик'\"|'Окраска'|'м'|1.1|'руб'|14\n"
                             "'P-200'|'Створка'|'Белый'|'м'|1|'руб'|20\n"
                             "'P-200'|'Створка'|'Ламинация'|'м'|1|'руб'|22\n"
                             "'P-200'|'Створка'|'Окраска'|'м'|1|'руб'|24\n"));

    // Unchanged, it plans a price update for every row.
    ASSERT_TRUE(load(saved, [](TFrmImportMatResult &) {}));
    // The first line must find P-100 in white by its article and colour and quote the price now
    // stored, 10. Loading the same value over it leaves the table as it was.
    EXPECT_EQ(m_results.first(), QStringLiteral("Обновить материал и цену|Старая цена 10"));
    EXPECT_EQ(m_shown, 6);
    EXPECT_EQ(prices().size(), 6);
    EXPECT_EQ(prices().first(), QStringLiteral("1/1=10.00"));

    // openpyxl changes two prices in our file and keeps our sheet last.
    RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['Прайс']
ws['G2'] = 11.5
ws['G7'] = '25,5'
wb.save(sys.argv[1])
)"),
           {saved});
    // Row 1 holds the captions, so G2 is the first price (1/1) and G7 the sixth (2/3). G7 was
    // written as text with a decimal comma, and "25,5" must still load as 25.50; the four
    // untouched prices must keep their values.
    ASSERT_TRUE(load(saved, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(prices(), (QStringList{"1/1=11.50", "1/2=12.00", "1/3=14.00", "2/1=20.00", "2/2=22.00", "2/3=25.50"}));
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::MaterialsLoadDone));
    EXPECT_TRUE(window().Dirty()) << "the cache is read again when the book closes";
}

// A price list holds the workshop's purchase prices: both forms are their
// owner's alone whatever the umask, also where they replace a file that was
// open to others.
TEST_F(PriceList, BothFormsOfTheListAreTheirOwnersAlone)
{
    SKIP_WITHOUT_XLSX_WRITER();
    // Makes the umask permissive for the whole test, so that the mode 0600 can only come from the
    // save and not from the environment.
    const ScopedUmask permissive;
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther;
    for (const QString &suffix : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString path = file(QStringLiteral("new") + suffix);
        EXPECT_EQ(window().SavePriceFile(path), 6);
        EXPECT_EQ(FileMode(path), 0600u);
        const QString earlier = file(QStringLiteral("old") + suffix);
        ASSERT_TRUE(QFile::copy(path, earlier));
        // QFile::copy carries the mode of its source over, so the copy starts at 0600. It is
        // opened to others here, because otherwise the check after the second save would hold even
        // if saving left the old mode alone.
        ASSERT_TRUE(QFile::setPermissions(earlier, open));
        EXPECT_EQ(window().SavePriceFile(earlier), 6);
        EXPECT_EQ(FileMode(earlier), 0600u);
    }
    // Two names times two suffixes make four files; a fifth would be a temporary one left behind
    // by a save.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 4) << "nothing left beside them";
}

// An .xlsx is written in pieces beside it whose names carry their writer:
// a file of the user's named like a piece stays as it is, and what a writer
// of this computer that was killed left there goes at the next save; another
// computer's pieces are left alone.
TEST_F(PriceList, AnXlsxSaveTouchesNoFileBesideItButWhatAKilledSaveLeft)
{
    SKIP_WITHOUT_XLSX_WRITER();
    const QString path = file(QStringLiteral("prices.xlsx"));
    const QByteArray mine("мой файл");
    // Plain names close to those of the writer's pieces but without the writer's mark, so the save
    // must neither reuse nor delete them.
    const QStringList users{path + QStringLiteral(".part"), path + QStringLiteral(".part2")};
    for (const QString &name : users) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    // A process that has ended, and a name it would have given a piece.
    QProcess gone;
    // The process id is taken between waitForStarted and waitForFinished, because QProcess reports
    // 0 once the process has ended. Waiting for the end then gives an id that belonged to a real
    // process which no longer runs.
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QString killed = OwnedNameBeside(path, QStringLiteral("part"));
    // Swaps the two numbers before the final hex group for the ended process's id and 1, keeping
    // the rest of the name. With id 4242 a tail "_900_3-0123abcd" becomes "_4242_1-0123abcd". The
    // part naming this computer stays, which is what marks the file as one to clear away.
    killed.replace(QRegularExpression(QStringLiteral("_\\d+_\\d+(-[0-9a-f]{8})$")), QStringLiteral("_%1_1\\1").arg(pid));
    // Has the same shape as a piece but names another computer. Whether process 4242 still runs
    // there cannot be told from here, so the file must survive.
    const QString foreign = path + QStringLiteral(".part-elsewhere.example_4242_17-0123abcd");
    for (const QString &name : {killed, foreign}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }

    EXPECT_EQ(window().SavePriceFile(path), 6);

    // The killed writer's piece is deliberately absent from this list: the save has to remove it,
    // while the workbook, the foreign piece and both user files remain.
    QStringList expected{QFileInfo(path).fileName(), QFileInfo(foreign).fileName()};
    for (const QString &name : users) {
        expected << QFileInfo(name).fileName();
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), mine) << name.toStdString();
    }
    expected.sort();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), expected);
    // Seven columns times one caption row and six price rows, which shows that the saved workbook
    // is complete.
    EXPECT_EQ(ReadWorkbook(path).last().cells.size(), 7 * 7);
}

// The result's coefficient and price read as the other figures do, however
// small the coefficient.
TEST_F(PriceList, TheResultsFiguresReadAsTheOthers)
{
    SKIP_WITHOUT_XLSX_WRITER();
    // Copies the current default locale. The guard below puts it back however the test ends, a
    // failed ASSERT included, so that later tests in the same process do not format numbers the
    // Russian way.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    const QString sheet = file(QStringLiteral("small.xlsx"));
    WriteXlsxWithOpenpyxl(sheet, kHeader + QStringLiteral(";P-100|Рама|Белый|м|#0.000001|руб|#35038.33"));
    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &) {}));
    // A general format with six significant digits would turn these into "1e-06" and "35038.3".
    // The grid has to show plain decimals with the locale's comma and a no-break space between the
    // thousands.
    EXPECT_EQ(m_figures, QStringList{QStringLiteral("0,000001|35\u00a0038,33")});
}

TEST_F(PriceList, CostPricesTakeTheMarkupAndTheCoefficient)
{
    SKIP_WITHOUT_XLSX_WRITER();
    window().ChkSeb->setChecked(true);
    window().ECalcKoeff->setValue(1.2);
    const QString saved = file(QStringLiteral("cost.xlsx"));
    window().SavePriceFile(saved);
    const TPriceListRead read = LoadPriceListXls(saved);
    ASSERT_EQ(read.rows.size(), 6);
    // Stored price times the markup of the group times the window's coefficient: 10 * 1.5 * 1.2 =
    // 18. The product is compared as a double, since it need not be exact.
    EXPECT_DOUBLE_EQ(read.rows.first().zena, 10 * 1.5 * 1.2);
    // A coefficient of zero is taken literally and gives zero prices; it does not fall back to 1.
    window().ECalcKoeff->setValue(0);
    window().SavePriceFile(saved);
    for (const TQXPriceMat &row : LoadPriceListXls(saved).rows)
        EXPECT_EQ(row.zena, 0);

    // Without the right to see purchase prices the box is off.
    m_data.Rights[Right::ViewPurchasePrices] = false;
    // The rights are changed while the window is closed, and the next window() call builds one
    // that honours them. Its cost box is unticked again, so the save that follows writes the plain
    // price 10.
    m_window.reset();
    EXPECT_FALSE(window().ChkSeb->isEnabled());
    window().SavePriceFile(saved);
    EXPECT_EQ(LoadPriceListXls(saved).rows.first().zena, 10);
}

TEST_F(PriceList, RowsOfUnknownArticlesMakeNewMaterialsOnlyWhenAsked)
{
    const QString sheet = file(QStringLiteral("new.xlsx"));
    // The two leading N-1 rows stand together, and a third follows after a P-100 row, to show how
    // rows are grouped into new materials. The last row has a known article with a colour the
    // price list lacks.
    WriteXlsxWithOpenpyxl(sheet, kHeader + QStringLiteral(";N-1|Новый|Белый|м|#2|руб|#5"
                                                          ";N-1|Новый|Ламинация|м|#2|руб|#6"
                                                          ";P-100|Рама|Белый|м|#1|руб|#9"
                                                          ";N-1|Новый|Окраска|м|#2|руб|#7"
                                                          ";P-100|Рама|Синий|м|#1|руб|#8"));
    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(m_results, (QStringList{"Новый материал|нет артикула", "Новый материал|нет артикула",
                                      "Обновить материал и цену|Старая цена 10", "Новый материал|нет артикула",
                                      "Обновить материал|нет цвета"}));
    // With the default settings N-1 is only reported, while the known article's price is loaded in
    // the same run.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where art = 'N-1'")).toInt(), 0);
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=9.00"));

    // Screenshots go to ZB_SHOTS_DIR when it is set, otherwise to the temporary directory, which
    // disappears with the test.
    const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_dir.path();
    ASSERT_TRUE(load(sheet, [&shots](TFrmImportMatResult &w) {
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("price_load_result.png"))));
        // The settings are on the second page. New materials need the tick, and the coefficient
        // multiplies every loaded price, those of existing materials included: P-100 goes from the
        // file's 9 to 9.90.
        w.Pages->setCurrentIndex(1);
        w.ChkLoadNew->setChecked(true);
        w.EKoeff->setValue(1.1);
        SelectComboValue(*w.CmbColorGroup, 1);
        SelectComboValue(*w.CmbGroup, 1);
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("price_load_settings.png"))));
    }));
    // Separated by another article's row, N-1 makes two materials.
    EXPECT_EQ(column(QStringLiteral("select id_mat || '|' || name || '|' || id_val || '|' || id_group || '|' || "
                                    "cast(zena as numeric(18, 2)) from spr_mat where art = 'N-1' order by id_mat")),
              (QVariantList{QStringLiteral("4|Новый|1|1|5.50"), QStringLiteral("5|Новый|1|1|7.70")}));
    // Adjacent rows of one article make one material, priced by the first of them: 5 * 1.1 = 5.50,
    // and the 6 of the second row is not used. The separate third row makes material 5 at 7 * 1.1
    // = 7.70. Each price is repeated for all three price groups of the chosen colour group.
    EXPECT_EQ(prices(QStringLiteral("id_mat >= 4")),
              (QStringList{"4/1=5.50", "4/2=5.50", "4/3=5.50", "5/1=7.70", "5/2=7.70", "5/3=7.70"}));
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=9.90"));

    // "не назначать": no prices for a new material.
    exec(QStringLiteral("delete from spr_mat where art = 'N-1'"));
    // Both deletions make N-1 unknown again. Otherwise the next load would find the article and
    // plan updates instead of new materials.
    exec(QStringLiteral("delete from spr_mat_zena where id_mat >= 4"));
    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &w) { w.ChkLoadNew->setChecked(true); }));
    // The group boxes were left alone, so both materials are made with colour group 0 and have
    // nothing to hang a price on.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where art = 'N-1' and id_group_color = 0")).toInt(), 2);
    EXPECT_TRUE(prices(QStringLiteral("id_mat >= 4")).isEmpty());
}

TEST_F(PriceList, BrokenSheetsAreToldAndWriteNothing)
{
    // One workbook in the notation of kHeader, the messages the reader must give for it and the
    // number of rows that must survive.
    struct Case
    {
        const char *name;
        QString sheets;
        QStringList messages;
        int rows;
    };
    const QString bad = msg(MsgId::PriceListLoadError);
    // A broken row is dropped with a message naming it, and the rows after it are still read. A
    // row with the caption "Цена" in its price cell is passed over without a message, and columns
    // beyond the seventh are ignored. In the last case the good first sheet does not count,
    // because the two-column sheet after it is the one read.
    const QList<Case> cases{
        {"six columns", QStringLiteral("Артикул|Наименование|Цвет|Единица|Коэффициент|Валюта;P-100|Рама|Белый|м|#1|руб"),
         {msg(MsgId::PriceListBadFormat)}, 0},
        {"captions only", kHeader + QStringLiteral(";;") + kHeader, {msg(MsgId::PriceListNoData)}, 0},
        {"text in the price", kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|дорого;P-200|Створка|Белый|м|#1|руб|#3"),
         {bad + QStringLiteral("Рама цвет Белый")}, 1},
        {"text in the coefficient", kHeader + QStringLiteral(";P-100|Рама|Белый|м|один|руб|#2"),
         {bad + QStringLiteral("Рама цвет Белый")}, 0},
        {"a caption inside, extra columns", kHeader + QStringLiteral("|Примечание;P-100|Рама|Белый|м|#1|руб|Цена;P-200|Створка|Белый|м|#1|руб|#3|x"),
         {}, 1},
        {"the last sheet is read", kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|#1##a|b"),
         {msg(MsgId::PriceListBadFormat)}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sheet = file(QStringLiteral("broken.xlsx"));
        QFile::remove(sheet);
        WriteXlsxWithOpenpyxl(sheet, c.sheets);
        const TPriceListRead read = LoadPriceListXls(sheet);
        EXPECT_EQ(read.messages, c.messages);
        EXPECT_EQ(read.rows.size(), c.rows);
    }
    // Through the window: the message, then nothing written on Cancel.
    const QString sheet = file(QStringLiteral("broken.xlsx"));
    WriteXlsxWithOpenpyxl(sheet,
                          kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|дорого;P-200|Створка|Белый|м|#1|руб|#3"));
    // The unreadable P-100 row is reported, the P-200 row still reaches the result window, and
    // Cancel makes the load return false. P-200 keeps its price of 20 although the sheet offers 3.
    EXPECT_FALSE(load(sheet, nullptr));
    EXPECT_EQ(boxes.texts(), QStringList{bad + QStringLiteral("Рама цвет Белый")});
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(prices(QStringLiteral("id_mat = 2")).first(), QStringLiteral("2/1=20.00"));

    // Not a workbook at all.
    QFile junk(file(QStringLiteral("junk.xlsx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Begins like a zip archive but has nothing valid behind it, so a check of the first bytes
    // alone would accept it. The file is closed before the read so that its buffered bytes are on
    // disk.
    junk.write("PK\x03\x04 not really a zip");
    junk.close();
    // A file that cannot be opened as a workbook ends in an exception, unlike a readable workbook
    // with bad contents, which comes back as messages.
    EXPECT_THROW(LoadPriceListXls(junk.fileName()), TWorkbookError);
    EXPECT_THROW(LoadPriceListXls(file(QStringLiteral("missing.xls"))), TWorkbookError);
}

TEST_F(PriceList, AFailedLoadWritesNothingAtAll)
{
    const QString sheet = file(QStringLiteral("fail.xlsx"));
    // The new material's article is longer than the column takes.
    WriteXlsxWithOpenpyxl(sheet, kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|#99;") +
                                     QString(90, QLatin1Char('X')) + QStringLiteral("|Длинный|Белый|м|#1|руб|#1"));
    // New materials must be allowed here, or the overlong article would be skipped and nothing
    // would fail. The valid P-100 row stands before it, so the load has a change to undo when the
    // insert is refused.
    EXPECT_FALSE(load(sheet, [](TFrmImportMatResult &w) { w.ChkLoadNew->setChecked(true); }));
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_NE(boxes.texts().last(), msg(MsgId::MaterialsLoadDone));
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=10.00")) << "the update went with it";
    // The three seeded materials and no fourth.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat")).toInt(), 3);
}

// The price list is written as an Excel 97-2003 workbook by default: xlrd
// and our own reader read its captions and values, an old workbook written
// by xlwt keeps its other sheet, and the file loads back unchanged.
TEST_F(PriceList, TheXlsWrittenIsReadByXlrdAndOurReaderAndKeepsOtherSheets)
{
    // No skip here: the .xls writer is exercised under the sanitizers too.
    const QString xls = file(QStringLiteral("old.xls"));
    RunPython(QStringLiteral(R"(
import sys, xlwt
wb = xlwt.Workbook()
wb.add_sheet('Заметки').write(0, 0, 'прочее')
ws = wb.add_sheet('Прайс')
for c, v in enumerate(['Артикул', 'Наименование', 'Цвет', 'Единица', 'Коэффициент', 'Валюта', 'Цена']):
    ws.write(0, c, v)
for c, v in enumerate(["P-200", "Створка", "Окраска", "м", 1, "руб", 30.25]):
    ws.write(1, c, v)
wb.save(sys.argv[1])
)"),
              {xls});
    // Reads a workbook made by another program, to show that the reader does not depend on how our
    // own writer lays out a file. The price sheet is the last of the two, which is where the
    // reader looks.
    const TPriceListRead old = LoadPriceListXls(xls);
    ASSERT_EQ(old.rows.size(), 1);
    EXPECT_EQ(old.rows.first(), (TQXPriceMat{QStringLiteral("P-200"), QStringLiteral("Створка"), QStringLiteral("Окраска"),
                                             QStringLiteral("м"), 1, QStringLiteral("руб"), 30.25}));

    // Saves over the xlwt workbook: the contents of its price sheet are replaced, so the 30.25 row
    // must be gone, while the other sheet stays in front with its cell.
    EXPECT_EQ(window().SavePriceFile(xls), 6);
    // Written as Python's repr prints the cells. xlrd returns every number as a float, hence 10.0
    // and 1.0 where openpyxl gave 10 and 1, and a text with an apostrophe comes in double quotes.
    const QString expected = QStringLiteral("#Заметки\n'прочее'\n#Прайс\n"
                                            "'Артикул'|'Наименование'|'Цвет'|'Единица'|'Коэффициент'|'Валюта'|'Цена'\n"
                                            "'P-100'|\"Рама 'Классик'\"|'Белый'|'м'|1.1|'руб'|10.0\n"
                                            "'P-100'|\"Рама 'Классик'\"|'Ламинация'|'м'|1.1|'руб'|12.0\n"
                                            "'P-100'|\"Рама 'Классик'\"|'Окраска'|'м'|1.1|'руб'|14.0\n"
                                            "'P-200'|'Створка'|'Белый'|'м'|1.0|'руб'|20.0\n"
                                            "'P-200'|'Створка'|'Ламинация'|'м'|1.0|'руб'|22.0\n"
                                            "'P-200'|'Створка'|'Окраска'|'м'|1.0|'руб'|24.0\n");
    EXPECT_EQ(RunPython(QStringLiteral(R"(
import sys, xlrd
for sheet in xlrd.open_workbook(sys.argv[1]).sheets():
    print('#' + sheet.name)
    for r in range(sheet.nrows):
        print('|'.join(repr(v) for v in sheet.row_values(r)))
)"),
                        {xls}),
              expected);
    // The program's own reader of old workbooks.
    QString ours;
    // Rebuilds the same text from our reader, so that one expectation serves both. The local
    // variable xls does not hide the namespace here, since a name before '::' is looked up only
    // among namespaces, types and templates.
    for (const xls::Sheet &sheet : ReadWorkbook(xls)) {
        ours += QLatin1Char('#') + sheet.name + QLatin1Char('\n');
        int row = 0;
        QStringList cells;
        for (const xls::Cell &cell : sheet.cells) {
            // Cells come as a flat list, so a change of row number closes the line collected so
            // far. The last line has no such change after it and is added once the loop is over.
            if (cell.row != row) {
                ours += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
                cells.clear();
                row = cell.row;
            }
            // Imitates repr: double quotes round a text that has an apostrophe, single quotes
            // otherwise. One decimal is enough for the numbers here, 1.1 and whole values such as
            // 10.0.
            cells << (cell.isText ? (cell.text.contains(QLatin1Char('\'')) ? QLatin1Char('"') + cell.text + QLatin1Char('"')
                                                                           : QLatin1Char('\'') + cell.text + QLatin1Char('\''))
                                  : QString::number(cell.number, 'f', 1));
        }
        ours += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    EXPECT_EQ(ours, expected);

    // Loaded back unchanged: a price update for every row.
    ASSERT_TRUE(load(xls, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(m_shown, 6);
    EXPECT_EQ(m_results.first(), QStringLiteral("Обновить материал и цену|Старая цена 10"));
    // P-200 in its third colour is 24.00 again, from the saved list and not the 30.25 of the
    // workbook it replaced.
    EXPECT_EQ(prices(), (QStringList{"1/1=10.00", "1/2=12.00", "1/3=14.00", "2/1=20.00", "2/2=22.00", "2/3=24.00"}));
}

TEST_F(PriceList, AnXlsxKeepsItsOtherSheetsToo)
{
    SKIP_WITHOUT_XLSX_WRITER();
    const QString xlsx = file(QStringLiteral("book.xlsx"));
    // Two sheets parted by '##': the first has no name of its own and becomes "Лист1", the second
    // is named by the "@Прайс:" prefix. Its single old cell must give way to the full table of 49
    // cells.
    WriteXlsxWithOpenpyxl(xlsx, QStringLiteral("заметка|#5##@Прайс:старый прайс"));
    window().SavePriceFile(xlsx);
    const QList<xls::Sheet> sheets = ReadWorkbook(xlsx);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.first().name, QStringLiteral("Лист1"));
    ASSERT_EQ(sheets.first().cells.size(), 2);
    EXPECT_EQ(sheets.first().cells.at(0).text, QStringLiteral("заметка"));
    EXPECT_EQ(sheets.first().cells.at(1).number, 5.0);
    EXPECT_EQ(sheets.last().name, QStringLiteral("Прайс"));
    EXPECT_EQ(sheets.last().cells.size(), 7 * 7);
}

// "Выгрузить прайс" offers both formats, Excel 97-2003 first; a name the
// user types with ".xls" stays as typed whichever filter is chosen, and a
// name without an extension takes the chosen filter's.
TEST_F(PriceList, TheSaveDialogOffersBothFormatsAndKeepsATypedName)
{
    // A name typed into the dialog, whether the second filter is chosen, the file that must result
    // and the bytes it must begin with.
    struct Case
    {
        const char *typed;
        bool xlsxFilter;
        const char *written;
        QByteArray magic;
    };
    // The first case sets the typed ".xls" against the xlsx filter, and the extension must win in
    // both the name and the format. The second leaves the default filter on, which supplies
    // ".xls".
    const QList<Case> cases{
        {"price.xls", true, "price.xls", QByteArray::fromHex("D0CF11E0A1B11AE1")},
        {"plain", false, "plain.xls", QByteArray::fromHex("D0CF11E0A1B11AE1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList filters;
        NextModal<QFileDialog> save([&](QFileDialog &d) {
            filters = d.nameFilters();
            if (c.xlsxFilter)
                d.selectNameFilter(filters.value(1));
            d.selectFile(file(QString::fromUtf8(c.typed)));
            // QFileDialog::accept is protected while QDialog::accept is public. The call through
            // the base class is still virtual, so the file dialog's own handling of the typed name
            // runs.
            static_cast<QDialog &>(d).accept();
        });
        // Drops the message of the previous case, since the check below expects exactly one.
        boxes.clear();
        window().ASavePrice->trigger();
        EXPECT_EQ(filters, (QStringList{QStringLiteral("Microsoft Excell (*.xls)"), QStringLiteral("Microsoft Excel (*.xlsx)")}));
        QFile written(file(QString::fromUtf8(c.written)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.read(8), c.magic);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral(".xlsx")), QStringList());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Выгружено: [6]")});
    }
}

// Two rows of one article and colour: the second is named in the result
// window before anything is written, and the first row's price is loaded.
TEST_F(PriceList, ARepeatedArticleAndColourIsNamedBeforeAnythingIsWritten)
{
    const QString sheet = file(QStringLiteral("repeat.xlsx"));
    WriteXlsxWithOpenpyxl(sheet, kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|#9"
                                                          ";P-200|Створка|Белый|м|#1|руб|#21"
                                                          ";P-100|Рама|Белый|м|#1|руб|#11"
                                                          ";N-1|Новый|Белый|м|#1|руб|#5"
                                                          ";P-200|Створка|Ламинация|м|#1|руб|#23"
                                                          ";N-1|Новый|Белый|м|#1|руб|#6"));
    // The row number in a remark counts data rows from 1, without the captions: the third row
    // repeats row 1 and the sixth repeats row 4. The two P-200 rows differ in colour and so are no
    // repeat.
    const QStringList shown{"Обновить материал и цену|Старая цена 10",
                            "Обновить материал и цену|Старая цена 20",
                            "Обновить материал и цену|Повтор артикула и цвета строки 1: цена не загружается",
                            "Новый материал|нет артикула",
                            "Обновить материал и цену|Старая цена 22",
                            "Новый материал|Повтор артикула и цвета строки 4"};
    const QStringList before = prices();
    // The same sheet is first cancelled, which shows that the remarks come from the plan alone and
    // that planning changes no price.
    EXPECT_FALSE(load(sheet, nullptr));
    EXPECT_EQ(m_results, shown);
    EXPECT_EQ(prices(), before);

    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(m_results, shown);
    // The first of the repeated rows wins: P-100 takes 9 and not the later 11. N-1 is not created
    // because new materials were not asked for.
    EXPECT_EQ(prices(), (QStringList{"1/1=9.00", "1/2=12.00", "1/3=14.00", "2/1=21.00", "2/2=23.00", "2/3=24.00"}));
}

// "Загрузить прайс" reads off the GUI thread under a progress window;
// "Отмена" ends the read, no result window opens and nothing is written.
TEST_F(PriceList, CancellingTheReadLeavesEverythingAsItWas)
{
    QByteArray rows = SheetRow(1, {TextCell(QStringLiteral("Артикул"))});
    // Almost twenty thousand rows keep the read going long enough for the progress window to
    // report something and for the cancel to arrive in the middle of it.
    for (int r = 2; r < 20000; ++r)
        rows += SheetRow(r, {TextCell(QStringLiteral("P-100")), TextCell(QStringLiteral("Рама")),
                             TextCell(QStringLiteral("Белый")), TextCell(QStringLiteral("м")), NumberCell("1"),
                             TextCell(QStringLiteral("руб")), NumberCell(QByteArray::number(r))});
    const QString sheet = file(QStringLiteral("long.xlsx"));
    QFile out(sheet);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(XlsxWithSheetData(rows));
    out.close();

    bool progressShown = false;
    // The handlers are tied to their windows by class, so they need not be declared in the order
    // the windows open: the file dialog comes first, then the progress window.
    NextModal<TFrmPriceListProgress> progress([&](TFrmPriceListProgress &w) {
        progressShown = true;
        // qWaitFor keeps events running, so progress from the reading thread can arrive. Waiting
        // for a value above 0 makes sure that a read under way is cancelled, not one that has yet
        // to start.
        EXPECT_TRUE(QTest::qWaitFor([&w] { return w.Bar->value() > 0; }, 30000)) << "the read reports how far it has come";
        const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_dir.path();
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("price_list_progress.png"))));
        w.BtnCancel->click();
    });
    bool resultShown = false;
    // Answers a result window should one open after all, so that a broken cancel fails the check
    // below instead of leaving the test blocked in a modal window.
    NextModal<TFrmImportMatResult> result([&](TFrmImportMatResult &w) {
        resultShown = true;
        w.reject();
    });
    NextModal<QFileDialog> choose([&](QFileDialog &d) {
        d.selectFile(sheet);
        static_cast<QDialog &>(d).accept();
    });
    const QStringList before = prices();
    window().ALoadPrice->trigger();
    // Without this check the test would also pass if the load never began.
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(resultShown);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(prices(), before);
}

// An article several materials share names the one with the lowest key, and
// a colour several price groups of a material share names the first by
// colour group and price group, wherever the rows lie in their tables.
TEST_F(PriceList, SharedArticlesAndColourNamesPlanTheLowestKeys)
{
    // The rows with the lower keys are inserted after the fixture's own, so a lookup that took the
    // first stored match would pick the wrong ones.
    exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                        "values (0, 'P-200', 'Створка (старая)', 1, 1, 1, 'м', 1, 1)"));
    exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values (0, 7, 'Ламинация')"));
    exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values (1, 9, 'Белый')"));
    for (const char *row : {"(0, 1, 1, 30)", "(1, 1, 9, 90)", "(1, 0, 7, 70)"})
        exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values %1").arg(QLatin1String(row)));
    // Only article and colour vary. The name "x" matches no material, which shows that materials
    // are found by their article and not by their name.
    const auto row = [](const char *art, const char *color) {
        return TQXPriceMat{QString::fromUtf8(art), QStringLiteral("x"), QString::fromUtf8(color), QStringLiteral("м"), 1,
                           QStringLiteral("руб"), 5};
    };
    // One price row and the plan line expected for it. The three keys stay 0 where no price is
    // matched.
    struct Case
    {
        TQXPriceMat row;
        TPriceOp op;
        int idMat, idGroupColor, idGroupZena;
    };
    const Case cases[] = {
        {row("P-200", "Белый"), TPriceOp::UpdatePrice, 0, 1, 1},     // material 0 before 2
        {row("P-100", "Белый"), TPriceOp::UpdatePrice, 1, 1, 1},     // group (1, 1) before (1, 9)
        {row("P-100", "Ламинация"), TPriceOp::UpdatePrice, 1, 0, 7}, // group (0, 7) before (1, 2)
        {row("P-200", "Окраска"), TPriceOp::NoColor, 0, 0, 0},       // material 0 has no such price
        {row("Z-1", "Белый"), TPriceOp::NewMaterial, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Each row is planned on its own, so the plan has exactly one line and no row can count as
        // a repeat of another.
        const TPricePlan plan = PlanPriceLoad(m_data.IBTransaction1, {c.row});
        ASSERT_EQ(plan.lines.size(), 1) << c.row.art.toStdString() << ' ' << c.row.color.toStdString();
        const TPriceLoadLine &line = plan.lines.first();
        EXPECT_EQ(line.kind, c.op) << c.row.art.toStdString() << ' ' << c.row.color.toStdString();
        EXPECT_EQ(std::tuple(line.idMat, line.idGroupColor, line.idGroupZena),
                  std::tuple(c.idMat, c.idGroupColor, c.idGroupZena))
            << c.row.art.toStdString() << ' ' << c.row.color.toStdString();
    }
}

// A list of many prices writes each of them whatever the number of rows,
// with new materials and rows of unknown colours among them, and a price
// that overflows late in the list leaves every price as it was.
TEST_F(PriceList, EveryPriceOfALongListIsWrittenOrNone)
{
    // 45 materials with three colours make 135 price updates. Their keys start at 10, clear of the
    // fixture's 1 to 3, and each price starts at 1, so a price that was skipped stands out from
    // the doubled values expected, the lowest of which is 202.
    constexpr int kMaterials = 45;
    const char *colors[] = {"Белый", "Ламинация", "Окраска"};
    for (int m = 10; m < 10 + kMaterials; ++m) {
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (%1, 'B-%1', 'Брус %1', 1, 1, 1, 'м', 1, 1)").arg(m));
        for (int g = 1; g <= 3; ++g)
            exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (%1, 1, %2, 1)")
                     .arg(m)
                     .arg(g));
    }
    // The price of the 100th row, an update after the first hundred, times
    // the load's coefficient 2 is refused past the bound of every import
    // (1e12), and so is a negative one.
    struct Case
    {
        const char *what;
        double late; // the 100th row's price; 0: left as it is
        bool written;
    };
    // Only the first case overflows a double; 6e11 is within the bound by itself and passes it
    // only when doubled to 1.2e12. The successful case must come last, since it creates N-20 and
    // changes the prices, after which the plan expected below would no longer hold.
    const Case cases[] = {{"an overflow late in the list", 1e308, false},
                          {"a price the coefficient takes past the bound", 6e11, false},
                          {"a negative price", -5, false},
                          {"every price", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = prices();
        TQXPriceMatArr rows;
        QStringList expected;
        for (int m = 10; m < 10 + kMaterials; ++m) {
            for (int g = 1; g <= 3; ++g) {
                rows.append({QStringLiteral("B-%1").arg(m), QStringLiteral("Брус"), QString::fromUtf8(colors[g - 1]),
                             QStringLiteral("м"), 1, QStringLiteral("руб"), m * 10.0 + g});
                // The price in the file is m * 10 + g and the load doubles it: material 10 in its
                // first colour goes from 101 to 202.00.
                expected << QStringLiteral("%1/%2=%3.00").arg(m).arg(g).arg((m * 10 + g) * 2);
            }
            if (m == 20) // a new material and a colour the material has no price for
                rows.append({QStringLiteral("N-20"), QStringLiteral("Новый"), QStringLiteral("Белый"), QStringLiteral("м"),
                             1, QStringLiteral("руб"), 7});
            if (m == 30)
                rows.append({QStringLiteral("B-30"), QStringLiteral("Брус"), QStringLiteral("Синий"), QStringLiteral("м"),
                             1, QStringLiteral("руб"), 8});
        }
        // Index 99 is past both extra rows and falls on B-42 in its second colour, normally 422.
        // It is an ordinary update, so what fails is the price and not the kind of row.
        if (c.late != 0)
            rows[99].zena = c.late;
        const TPricePlan plan = PlanPriceLoad(m_data.IBTransaction1, rows);
        ASSERT_EQ(plan.results.size(), rows.size());
        // Materials 10 to 20 fill indexes 0 to 32, so the new material is at 33. Thirty more rows
        // up to material 30 put the unknown colour at 64. Both stand before row 100, so a refused
        // load has handled each kind already.
        EXPECT_EQ(plan.results.op(33), TPriceOp::NewMaterial);
        EXPECT_EQ(plan.results.op(64), TPriceOp::NoColor);
        // The coefficient applies to every price, while the group, colour group and currency are
        // for the new material. Colour group 1 has three price groups, which gives N-20 its three
        // prices.
        TPriceLoadOptions options;
        options.koeff = 2;
        options.loadNew = true;
        options.idGroup = 1;
        options.idGroupColor = 1;
        options.idVal = 1;
        if (!c.written) {
            // A try block instead of EXPECT_THROW, because the text matters as well: it must name
            // the 100th row, the one whose price was refused.
            try {
                ApplyPriceLoad(m_data.IBTransaction1, plan.lines, options);
                ADD_FAILURE() << "loaded";
            } catch (const TWorkbookError &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), PriceRowError(rows[99]));
            }
            // Neither the valid updates before the refused row nor the new material may remain.
            EXPECT_EQ(prices(), before);
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where art = 'N-20'")).toInt(), 0);
            continue;
        }
        const TPriceLoadCount count = ApplyPriceLoad(m_data.IBTransaction1, plan.lines, options);
        // The row with the unknown colour is not counted as an updated price, so the figure is 135
        // and not 136.
        EXPECT_EQ(count.updated, 3 * kMaterials);
        EXPECT_EQ(count.created, 1);
        // The key range keeps the prices of the fixture's materials 1 and 2 out of the comparison.
        EXPECT_EQ(prices(QStringLiteral("id_mat >= 10 and id_mat < %1").arg(10 + kMaterials)), expected);
        // The new material has the file's 7 times 2 in each of the three price groups.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat_zena z join spr_mat m on m.id_mat = z.id_mat "
                                        "where m.art = 'N-20' and z.zena = 14"))
                      .toInt(),
                  3);
    }
}
