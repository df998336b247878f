/*
 * Tests the report template's exchange file and the footer line added to report pages.
 * WriteReportFile and ReadReportFile are checked as a pair, then the reader alone on sparse,
 * broken and oversized input, where a refusal arrives as a ReportFileError. The footer tests build
 * the text with ReportFooterText, pass it to AddReportFooter and inspect the bands of a parsed
 * template.
 */
#include "orders/ReportFile.h"
#include "orders/ReportFooter.h"
#include "platform/report/ReportTemplate.h"
#include "tests/platform/report/TemplateBombs.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportFile, WrittenFileReadsBackWithItsVariables)
{
    ReportFile r;
    r.name = QStringLiteral("Договоры. Договор <поставки> & \"акт\"");
    // Mixes multi-byte text with bytes that XML cannot carry as they are. The explicit length of 3
    // keeps the zero byte from ending the array at once.
    r.body = QStringLiteral("<report name=\"€ 😀\"/>").toUtf8() + QByteArray("\0\x01\xff", 3);
    r.tip = 3;
    r.idx = 12;
    r.komment = QStringLiteral("Описание\nв две строки");
    r.userLevel = 2;
    r.img = QByteArray("{\\rtf1 x}");
    // The fields are tipVal, id and name. The file also numbers the entries by position in id_val,
    // from 1.
    r.vars = {{1, 40, QStringLiteral("Стекла")}, {1, 30, QStringLiteral("Профили")}};
    const QByteArray file = WriteReportFile(r, QStringLiteral("4.0.0.1"));
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\""));
    const QString text = QString::fromUtf8(file);
    const QStringList order{"Наименование=", "ВерсияПО=\"4.0.0.1\"", "Шаблон=", "Тип=\"3\"", "idx=\"12\"",
                            "komment=",      "user_level=\"2\"",    "img=",    "<var id_val=\"1\" tip_val=\"1\" id=\"40\"",
                            "<var id_val=\"2\""};
    qsizetype at = 0;
    for (const QString &part : order) {
        const qsizetype found = text.indexOf(part, at);
        // Each search starts where the last part was found, so the parts must come in this order.
        // A missing part gives -1, which fails even while `at` is 0.
        EXPECT_GT(found, at - 1) << part.toStdString() << "\n" << file.constData();
        at = found;
    }

    const ReportFile back = ReadReportFile(file);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.body, r.body);
    EXPECT_EQ(back.tip, r.tip);
    EXPECT_EQ(back.idx, r.idx);
    EXPECT_EQ(back.komment, r.komment);
    EXPECT_EQ(back.userLevel, r.userLevel);
    EXPECT_EQ(back.img, r.img);
    ASSERT_EQ(back.vars.size(), 2);
    EXPECT_EQ(back.vars[1].name, QStringLiteral("Профили"));
    EXPECT_EQ(back.vars[1].id, 30);
    EXPECT_EQ(back.vars[1].tipVal, 1);
}

TEST(ReportFile, MissingValuesAreZeroOrEmptyAndOtherElementsIgnored)
{
    // QUJD is Base64 for ABC. The type "x" is not a number and reads as 0, and the empty img is
    // accepted. The var nested in another var is not counted, which leaves two.
    const ReportFile r = ReadReportFile(QStringLiteral(
        "<?xml version=\"1.0\"?><Отчет Наименование=\"Счет\" Шаблон=\"QUJD\" Тип=\"x\" img=\"\">"
        "<other name=\"no\"/><var name=\"a\" id=\"5\"><var name=\"nested\"/></var><var tip_val=\"1\"/></Отчет>").toUtf8());
    EXPECT_EQ(r.name, QStringLiteral("Счет"));
    EXPECT_EQ(r.body, QByteArray("ABC"));
    EXPECT_EQ(r.tip, 0);
    EXPECT_EQ(r.userLevel, 0);
    EXPECT_TRUE(r.komment.isEmpty());
    EXPECT_TRUE(r.img.isEmpty());
    ASSERT_EQ(r.vars.size(), 2);
    EXPECT_EQ(r.vars[0].id, 5);
    EXPECT_EQ(r.vars[0].tipVal, 0);
    EXPECT_TRUE(r.vars[1].name.isEmpty());
}

TEST(ReportFile, BrokenFilesAreRefusedWithTheReadersMessage)
{
    // Messages are compared by their beginning, because the XML reader's own wording follows the
    // line and column. QUJ has three characters, not a multiple of four. A missing template gives
    // the same length error, so the body is required, while an empty img is not.
    const struct
    {
        const char *file;
        const char *message;
    } cases[] = {
        {"not xml", "Строка 1, столбец 1: "},
        {"<Отчет Шаблон=\"QUJD\"><var></Отчет>", "Строка 1, столбец "},
        {"", "Строка 1, столбец 0: "},
        {"<Report Шаблон=\"QUJD\"/>", "Файл не шаблон отчёта: его корень \"Report\", а не \"Отчет\""},
        {"<Отчет Шаблон=\"QUJ\"/>", "Base64ToStr: illegal input length!"},
        {"<Отчет/>", "Base64ToStr: illegal input length!"},
        {"<Отчет Шаблон=\"QU*D\"/>", "Base64ToStr: illegal input character!"},
        {"<Отчет Шаблон=\"QUJD\" img=\"QUJ\"/>", "Base64ToStr: illegal input length!"},
        {"<?xml version=\"1.0\"?><!DOCTYPE Отчет><Отчет Шаблон=\"QUJD\"/>",
         "Файл шаблона отчёта не может содержать объявление типа документа (<!DOCTYPE>)"},
    };
    for (const auto &c : cases) {
        try {
            ReadReportFile(QByteArray(c.file));
            ADD_FAILURE() << c.file << " was read";
        } catch (const ReportFileError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message)))
                << c.file << "\n  gave: " << e.message().toStdString();
        }
    }
}

// An entity that multiplies a small file into gigabytes is refused before it
// is expanded, and a file past the size bound is not parsed at all.
TEST(ReportFile, EntityBombsAndOversizedFilesAreRefusedUnread)
{
    // Taken before the bomb is built, so the difference compared below includes the bomb's own 2
    // MB.
    const qint64 before = reporttest::PeakMemory();
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE Отчет [<!ENTITY e \"" + QByteArray(4000, 'x') +
                      "\">]><Отчет Шаблон=\"QUJD\" komment=\"";
    // Each 3-byte reference stands for 4000 characters. About 715,000 of them fit here and would
    // expand to more than 2.8 billion characters.
    while (bomb.size() < 2100 * 1024)
        bomb += "&e;";
    bomb += "\"/>";
    try {
        ReadReportFile(bomb);
        ADD_FAILURE() << "read";
    } catch (const ReportFileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("<!DOCTYPE>"))) << e.message().toStdString();
    }
    EXPECT_LT(reporttest::PeakMemory() - before, reporttest::RefusalMemoryBound);
    try {
        // One byte past the limit of 64 * 1024 * 1024. The blanks are not XML either, so getting
        // the size message and not a line and column shows that the size is checked first.
        ReadReportFile(QByteArray(kMaxReportFileBytes + 1, ' '));
        ADD_FAILURE() << "read";
    } catch (const ReportFileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл шаблона отчёта больше допустимых 67108864 байт"));
    }
}

TEST(ReportFile, FileNamesLoseSeparators)
{
    // Slashes, backslashes and colons each become an underscore; dots and blanks stay.
    EXPECT_EQ(ReportFileName(QStringLiteral("Акты/Счета\\Итоги: 2026.Год")), QStringLiteral("Акты_Счета_Итоги_ 2026.Год"));
}

TEST(ReportFooter, LineOnEveryReportPage)
{
    // The pages cover three cases: a footer band already there, none at all, and a page that
    // differs from Page2 just by its name, Cover.
    report::Template t = report::Template::parse(R"(<report>
      <page name="Page1"><band type="pageFooter" height="30"><text x="0" y="0" w="10" h="10">n</text></band></page>
      <page name="Page2"><band type="title" height="30"/></page>
      <page name="Cover"><band type="title" height="30"/></page>
    </report>)");
    const QString text = ReportFooterText(QStringLiteral("https://x.example/[a]"), QStringLiteral("4.0.0.1"));
    EXPECT_EQ(text, QStringLiteral("Подготовлено в системе Zelko Bauart https://x.example/[a], версия 4.0.0.1"));
    // An installation without the maker's address leaves no blank before the comma.
    EXPECT_EQ(ReportFooterText(QString(), QStringLiteral("4.0.0.1")),
              QStringLiteral("Подготовлено в системе Zelko Bauart, версия 4.0.0.1"));
    // A blank address counts as none, and an empty version leaves no blank at the end.
    EXPECT_EQ(ReportFooterText(QStringLiteral(" "), QString()), QStringLiteral("Подготовлено в системе Zelko Bauart, версия"));
    AddReportFooter(t, text);
    const report::Band *grown = t.pages[0].band(report::Band::PageFooter);
    EXPECT_EQ(grown->height, 42);
    ASSERT_EQ(grown->objects.size(), 2);
    const report::ReportObject &line = grown->objects[1];
    EXPECT_EQ(line.rect, QRectF(0, 30, 190 * report::UnitsPerMm, 12));
    EXPECT_EQ(line.fontSize, 6);
    // The opening bracket is doubled in the template's text, where a single one would begin an
    // expression; the closing one stays single.
    EXPECT_EQ(line.text, QStringLiteral("Подготовлено в системе Zelko Bauart https://x.example/[[a], версия 4.0.0.1"));
    const report::Band *added = t.pages[1].band(report::Band::PageFooter);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->height, 12);
    EXPECT_EQ(added->objects[0].rect, QRectF(0, 0, 190 * report::UnitsPerMm, 12));
    // Cover is left without a footer, although it had none, just like Page2.
    EXPECT_EQ(t.pages[2].band(report::Band::PageFooter), nullptr);
}

} // namespace
