#include "orders/ReportMessages.h"

#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/forms/MTranslate.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportTexts.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The places of a text, in the order they appear.
QStringList places(const QString &text)
{
    static const QRegularExpression place(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto it = place.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

class ReportMessages : public ::testing::Test
{
protected:
    // Without the resource file, which the test of it alone puts beside this program.
    void SetUp() override { InstallReportTexts(QString()); }
    void TearDown() override { report::setReportTexts({}); }
};

// Every text of the report layer comes from the message table, in Russian,
// with the places its English default has.
TEST_F(ReportMessages, EveryReportTextIsTheMessageTablesWithTheSamePlaces)
{
    const report::Text all[] = {
#define REPORT_TEXT(id, text) report::Text::id,
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
    };
    for (report::Text id : all) {
        const QString text = report::reportText(id);
        const QString english = report::defaultReportText(id);
        // A text of places and signs only reads alike in both.
        if (english.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) {
            EXPECT_NE(text, english) << english.toStdString();
        }
        EXPECT_EQ(places(text), places(english)) << text.toStdString();
    }
}

TEST_F(ReportMessages, ARefusedTemplateSaysWhyInTheProgramsLanguage)
{
    try {
        report::Template::parse("<report name=\"x\"/>");
        ADD_FAILURE() << "accepted";
    } catch (const report::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Шаблон отчёта, строка 1: в отчёте нет страниц"));
    }
    EXPECT_EQ(NumberedPlaces(QStringLiteral("%s: %d из 100%%, %s")), QStringLiteral("%1: %2 из 100%%, %3"));
}

// The report resource file beside the program gives its texts in the place of
// the message table's: by name in any case, with the places in order or
// numbered; a text with other places, a second line for a text, other
// sections and unknown names change nothing. In capture mode it is not read.
TEST_F(ReportMessages, TheResourceFileBesideTheProgramGivesItsTexts)
{
    const QString fileName = ReportResourceFileName();
    EXPECT_EQ(fileName, QCoreApplication::applicationDirPath() + QStringLiteral("/test_orders.frc"));
    struct Remove
    {
        QString name;
        ~Remove() { QFile::remove(name); }
    } remove{fileName};
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cp1251::encode(QStringLiteral("REPORT|TemplateLine|Vorlage, Zeile %s: %s\r\n"
                                             "REPORT|NOPAGE|keine Seite | gar keine\n"
                                             "REPORT|TemplateLine|zweite Zeile %1: %2\r\n"
                                             "REPORT|WRONGROOT|Wurzel ohne Platz\r\n"
                                             "REPORT|BANDERROR|Seite %3, Band %1: %2\r\n"
                                             "RESOURCE|NOPAGE|nicht hier\r\n"
                                             "Report|TooManyElements|nicht hier\r\n"
                                             "REPORT|NoSuchText|nichts\r\n"
                                             "REPORT without bars")));
    file.close();

    InstallReportTexts();
    const auto refusal = [](const char *xml) {
        try {
            report::Template::parse(xml);
        } catch (const report::Error &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal("<report name='x'/>"), QStringLiteral("Vorlage, Zeile 1: keine Seite | gar keine"));
    EXPECT_EQ(refusal("<reprt/>"), QStringLiteral("Vorlage, Zeile 1: корневой элемент <reprt>, а не <report>"));
    EXPECT_EQ(report::reportText(report::Text::BandError), QStringLiteral("Seite %3, Band %1: %2"));
    EXPECT_EQ(report::reportText(report::Text::TooManyElements), NumberedPlaces(msg(MsgId::ReportTooManyElements)));

    SetCaptureMode(true);
    InstallReportTexts();
    SetCaptureMode(false);
    EXPECT_EQ(refusal("<report name='x'/>"), QStringLiteral("Шаблон отчёта, строка 1: в отчёте нет страниц"));

    QFile::remove(fileName);
    InstallReportTexts();
    EXPECT_EQ(report::reportText(report::Text::NoPage), QStringLiteral("в отчёте нет страниц"));
}

// A resource file past its bound (read only to the bound and a byte) or
// holding a NUL gives none of its texts, and the log says why.
TEST_F(ReportMessages, AResourceFileTooLargeOrWithANulIsRefusedWithALogLine)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    StartLog();
    const QString fileName = home.filePath(QStringLiteral("resources.frc"));
    const QByteArray line = cp1251::encode(QStringLiteral("REPORT|NoPage|keine Seite\r\n"));
    const struct
    {
        QByteArray content;
        QString logged;
    } refused[] = {
        {line.repeated((4 << 20) / line.size() + 1),
         QStringLiteral("Файл текстов отчётов %1 больше 4194304 байт и не прочитан").arg(fileName)},
        {line + QByteArrayLiteral("REPORT|WrongRoot|Wurzel %s\0\r\n"),
         QStringLiteral("Файл текстов отчётов %1 содержит нулевые байты и не прочитан").arg(fileName)},
    };
    for (const auto &c : refused) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        InstallReportTexts(fileName);
        EXPECT_EQ(report::reportText(report::Text::NoPage), QStringLiteral("в отчёте нет страниц"));
    }
    // The largest file taken: its first text counts.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line + QByteArray((4 << 20) - line.size(), ' '));
    file.close();
    InstallReportTexts(fileName);
    EXPECT_EQ(report::reportText(report::Text::NoPage), QStringLiteral("keine Seite"));

    const QDir folder(GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex/LOG"));
    const QStringList logs = folder.entryList(QDir::Files);
    qputenv("HOME", oldHome);
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder.filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    for (const auto &c : refused)
        EXPECT_TRUE(text.contains(c.logged)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Файл текстов отчётов")), 2) << text.toStdString();
}

} // namespace
