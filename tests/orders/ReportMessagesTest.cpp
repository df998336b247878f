#include "orders/ReportMessages.h"

#include "core/Messages.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportTexts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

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
    void SetUp() override { InstallReportTexts(); }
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

} // namespace
