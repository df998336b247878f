#include "core/Consts.h"
#include "core/Messages.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrmImportMatResult.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/PriceListLoad.h"
#include "refbooks/PriceListXls.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Runs a python3 script with openpyxl or xlwt, another implementation of the
// workbook formats; its standard output.
QString python(const QString &script, const QStringList &args = {})
{
    QProcess p;
    // The system's python, which has the Debian modules.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes a workbook with openpyxl: sheets separated by "##", rows by ";",
// cells by "|"; a cell starting with "#" is a number; "@name:" names a sheet.
void writeXlsx(const QString &file, const QString &sheets)
{
    python(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.remove(wb.active)
for i, sheet in enumerate(sys.argv[2].split('##')):
    name = 'Лист%d' % (i + 1)
    if sheet.startswith('@'):
        name, sheet = sheet[1:].split(':', 1)
    ws = wb.create_sheet(name)
    for r, row in enumerate(sheet.split(';')):
        for c, cell in enumerate(row.split('|')):
            if cell == '':
                continue
            ws.cell(row=r + 1, column=c + 1, value=float(cell[1:]) if cell.startswith('#') else cell)
wb.save(sys.argv[1])
)"),
           {file, sheets});
}

const QString kHeader = QStringLiteral("Артикул|Наименование|Цвет|Единица|Коэффициент|Валюта|Цена");

// The checking build has no xlsx writer (see PriceListXls.cpp).
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_XLSX_WRITER() GTEST_SKIP() << "no xlsx writer under the sanitizers"
#else
#define SKIP_WITHOUT_XLSX_WRITER()
#endif

class PriceList : public RefBookTest
{
protected:
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
        VAL_BASE = 1;
        ASSERT_TRUE(m_dir.isValid());
        exec(QStringLiteral("insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб')"));
        exec(QStringLiteral("insert into spr_color_group1 (id_group, name) values (1, 'ПВХ')"));
        for (const char *row : {"(1, 1, 'Белый')", "(1, 2, 'Ламинация')", "(1, 3, 'Окраска')"})
            exec(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) values %1").arg(QString::fromUtf8(row)));
        exec(QStringLiteral("insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (1, 0, 'Профили', 1.5)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (1, 'P-100', 'Рама ''Классик''', 1, 1, 1, 'м', 1.1, 1)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (2, 'P-200', 'Створка', 1, 1, 1, 'м', 1, 1)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val) "
                            "values (3, 'J-1', 'Монтаж', 8, 0, 0, 'шт', 1, 1)"));
        for (const char *row : {"(1, 1, 1, 10)", "(1, 1, 2, 12)", "(1, 1, 3, 14)", "(2, 1, 1, 20)", "(2, 1, 2, 22)", "(2, 1, 3, 24)"})
            exec(QStringLiteral("insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values %1").arg(QLatin1String(row)));
    }
    void TearDown() override
    {
        m_window.reset();
        for (const char *table : {"spr_mat", "spr_mat_zena", "spr_mat_group", "spr_color_group1", "spr_color_group2"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        RefBookTest::TearDown();
    }
    TFrmSprMat &window()
    {
        if (!m_window) {
            m_window = std::make_unique<TFrmSprMat>(m_data);
            m_window->show();
        }
        return *m_window;
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }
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
        NextModal<TFrmImportMatResult> result([&](TFrmImportMatResult &w) {
            m_shown = w.Grd->gridModel()->rowCount();
            m_results.clear();
            for (int r = 0; r < m_shown; ++r)
                m_results << w.Grd->gridModel()->index(r, 8).data().toString() + QLatin1Char('|') +
                                 w.Grd->gridModel()->index(r, 9).data().toString();
            if (settings) {
                settings(w);
                w.accept();
            } else {
                w.reject();
            }
        });
        return window().LoadPriceFile(fileName);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TFrmSprMat> m_window;
    int m_shown = -1;
    QStringList m_results;
};

} // namespace

TEST_F(PriceList, TheSavedListReadsBackInOpenpyxlAndChangedPricesLoadBack)
{
    SKIP_WITHOUT_XLSX_WRITER();
    const QString saved = file(QStringLiteral("prices.xlsx"));
    EXPECT_EQ(window().SavePriceFile(saved), 6) << "J-1 has no prices";
    // Another reader sees the sheet, its captions and typed cells.
    EXPECT_EQ(python(QStringLiteral(R"(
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
    EXPECT_EQ(m_results.first(), QStringLiteral("Обновить материал и цену|Старая цена 10"));
    EXPECT_EQ(m_shown, 6);
    EXPECT_EQ(prices().size(), 6);
    EXPECT_EQ(prices().first(), QStringLiteral("1/1=10.00"));

    // openpyxl changes two prices in our file and keeps our sheet last.
    python(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['Прайс']
ws['G2'] = 11.5
ws['G7'] = '25,5'
wb.save(sys.argv[1])
)"),
           {saved});
    ASSERT_TRUE(load(saved, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(prices(), (QStringList{"1/1=11.50", "1/2=12.00", "1/3=14.00", "2/1=20.00", "2/2=22.00", "2/3=25.50"}));
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::MaterialsLoadDone));
    EXPECT_TRUE(window().Dirty()) << "the cache is read again when the book closes";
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
    EXPECT_DOUBLE_EQ(read.rows.first().zena, 10 * 1.5 * 1.2);
    window().ECalcKoeff->setValue(0);
    window().SavePriceFile(saved);
    for (const TQXPriceMat &row : LoadPriceListXls(saved).rows)
        EXPECT_EQ(row.zena, 0);

    // Without the right to see purchase prices the box is off.
    m_data.Rights[3] = false;
    m_window.reset();
    EXPECT_FALSE(window().ChkSeb->isEnabled());
    window().SavePriceFile(saved);
    EXPECT_EQ(LoadPriceListXls(saved).rows.first().zena, 10);
}

TEST_F(PriceList, RowsOfUnknownArticlesMakeNewMaterialsOnlyWhenAsked)
{
    const QString sheet = file(QStringLiteral("new.xlsx"));
    writeXlsx(sheet, kHeader + QStringLiteral(";N-1|Новый|Белый|м|#2|руб|#5"
                                              ";N-1|Новый|Ламинация|м|#2|руб|#6"
                                              ";P-100|Рама|Белый|м|#1|руб|#9"
                                              ";N-1|Новый|Окраска|м|#2|руб|#7"
                                              ";P-100|Рама|Синий|м|#1|руб|#8"));
    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &) {}));
    EXPECT_EQ(m_results, (QStringList{"Новый материал|нет артикула", "Новый материал|нет артикула",
                                      "Обновить материал и цену|Старая цена 10", "Новый материал|нет артикула",
                                      "Обновить материал|нет цвета"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where art = 'N-1'")).toInt(), 0);
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=9.00"));

    const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_dir.path();
    ASSERT_TRUE(load(sheet, [&shots](TFrmImportMatResult &w) {
        EXPECT_TRUE(w.grab().save(QDir(shots).filePath(QStringLiteral("price_load_result.png"))));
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
    EXPECT_EQ(prices(QStringLiteral("id_mat >= 4")),
              (QStringList{"4/1=5.50", "4/2=5.50", "4/3=5.50", "5/1=7.70", "5/2=7.70", "5/3=7.70"}));
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=9.90"));

    // "не назначать": no prices for a new material.
    exec(QStringLiteral("delete from spr_mat where art = 'N-1'"));
    exec(QStringLiteral("delete from spr_mat_zena where id_mat >= 4"));
    ASSERT_TRUE(load(sheet, [](TFrmImportMatResult &w) { w.ChkLoadNew->setChecked(true); }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat where art = 'N-1' and id_group_color = 0")).toInt(), 2);
    EXPECT_TRUE(prices(QStringLiteral("id_mat >= 4")).isEmpty());
}

TEST_F(PriceList, BrokenSheetsAreToldAndWriteNothing)
{
    struct Case
    {
        const char *name;
        QString sheets;
        QStringList messages;
        int rows;
    };
    const QString bad = msg(MsgId::PriceListLoadError);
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
        writeXlsx(sheet, c.sheets);
        const TPriceListRead read = LoadPriceListXls(sheet);
        EXPECT_EQ(read.messages, c.messages);
        EXPECT_EQ(read.rows.size(), c.rows);
    }
    // Through the window: the message, then nothing written on Cancel.
    const QString sheet = file(QStringLiteral("broken.xlsx"));
    writeXlsx(sheet, kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|дорого;P-200|Створка|Белый|м|#1|руб|#3"));
    EXPECT_FALSE(load(sheet, nullptr));
    EXPECT_EQ(boxes.texts(), QStringList{bad + QStringLiteral("Рама цвет Белый")});
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(prices(QStringLiteral("id_mat = 2")).first(), QStringLiteral("2/1=20.00"));

    // Not a workbook at all.
    QFile junk(file(QStringLiteral("junk.xlsx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("PK\x03\x04 not really a zip");
    junk.close();
    EXPECT_THROW(LoadPriceListXls(junk.fileName()), TWorkbookError);
    EXPECT_THROW(LoadPriceListXls(file(QStringLiteral("missing.xls"))), TWorkbookError);
}

TEST_F(PriceList, AFailedLoadWritesNothingAtAll)
{
    const QString sheet = file(QStringLiteral("fail.xlsx"));
    // The new material's article is longer than the column takes.
    writeXlsx(sheet, kHeader + QStringLiteral(";P-100|Рама|Белый|м|#1|руб|#99;") + QString(90, QLatin1Char('X')) +
                         QStringLiteral("|Длинный|Белый|м|#1|руб|#1"));
    EXPECT_FALSE(load(sheet, [](TFrmImportMatResult &w) { w.ChkLoadNew->setChecked(true); }));
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_NE(boxes.texts().last(), msg(MsgId::MaterialsLoadDone));
    EXPECT_EQ(prices(QStringLiteral("id_mat = 1")).first(), QStringLiteral("1/1=10.00")) << "the update went with it";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_mat")).toInt(), 3);
}

TEST_F(PriceList, OldXlsWorkbooksAreReadAndSavingKeepsOtherSheets)
{
    SKIP_WITHOUT_XLSX_WRITER();
    const QString xls = file(QStringLiteral("old.xls"));
    python(QStringLiteral(R"(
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
    const TPriceListRead read = LoadPriceListXls(xls);
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows.first(), (TQXPriceMat{QStringLiteral("P-200"), QStringLiteral("Створка"), QStringLiteral("Окраска"),
                                              QStringLiteral("м"), 1, QStringLiteral("руб"), 30.25}));

    const QString xlsx = file(QStringLiteral("book.xlsx"));
    writeXlsx(xlsx, QStringLiteral("заметка|#5##@Прайс:старый прайс"));
    window().SavePriceFile(xlsx);
    const QList<TWorkbookSheet> sheets = ReadWorkbook(xlsx);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.first().name, QStringLiteral("Лист1"));
    EXPECT_EQ(sheets.first().rows.first(), (QVariantList{QStringLiteral("заметка"), 5.0}));
    EXPECT_EQ(sheets.last().name, QStringLiteral("Прайс"));
    EXPECT_EQ(sheets.last().rows.size(), 7);
}
