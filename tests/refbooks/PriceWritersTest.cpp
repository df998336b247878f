// The materials' purchase prices have one way into the database, TMatPrices,
// which compares a price with the one its writer saw. The program's sources
// are read and every other statement that writes the price table is named.

#include "tests/support/ProgramSources.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <iterator>

namespace {

// The one way in; the settings import, which scales every price of a
// database being replaced by an archive's, and the database check, which
// removes the rows of materials that no longer exist: neither goes over a
// price a user is looking at.
const char *const Writers[] = {"refbooks/MatPrices.cpp", "exchange/SettingsImport.cpp", "core/CheckDB.cpp"};

// The statements of one source text that write the price table, by line.
QStringList PriceTableWrites(const QString &source)
{
    // A statement split over several literals is read as one text.
    static const QRegularExpression joins(QStringLiteral("\"\\s*(?:\\)\\s*\\+\\s*QStringLiteral\\(\\s*)?\""));
    QString text = source;
    text.replace(joins, QString());
    static const QRegularExpression write(
        QStringLiteral("\\b(?:insert\\s+into|update(?:\\s+or\\s+insert\\s+into)?|delete\\s+from|merge\\s+into)\\s+(?:\\\\?\")?"
                       "spr_mat_zena\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto m = write.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        found << QStringLiteral("%1: %2").arg(text.left(hit.capturedStart()).count(u'\n') + 1).arg(hit.captured(0));
    }
    return found;
}

TEST(PriceWriters, EveryStatementThatWritesThePriceTableIsNamed)
{
    const char *const writing[] = {
        "QStringLiteral(\"insert into SPR_MAT_ZENA (id_mat, id_group_color) values (1, 2)\")",
        "\"update spr_mat_zena z set z.zena = 0\"",
        "\"delete from \"\n    \"spr_mat_zena where id_mat = :id\"",
        "QStringLiteral(\"delete from \") + QStringLiteral(\"SPR_MAT_ZENA where id_mat = 1\")",
        "\"UPDATE OR INSERT INTO spr_mat_zena (id_mat) values (1) matching (id_mat)\"",
        "\"merge into \\\"SPR_MAT_ZENA\\\" z using spr_mat m on m.id_mat = z.id_mat\"",
    };
    for (const char *text : writing)
        EXPECT_EQ(PriceTableWrites(QString::fromUtf8(text)).size(), 1) << text;

    const char *const reading[] = {
        "\"select zena from spr_mat_zena where id_mat = :id\"",
        "\"update spr_mat set zena = 1 where exists (select 1 from spr_mat_zena z)\"",
        "\"delete from spr_mat_zena_old\"",
        "{\"SPR_MAT_ZENA\", \"ID_GROUP_COLOR\"}",
        "TMatPrices(tr).DeleteOfMaterial(idMat);",
    };
    for (const char *text : reading)
        EXPECT_EQ(PriceTableWrites(QString::fromUtf8(text)), QStringList()) << text;
}

TEST(PriceWriters, NoStatementOfTheProgramWritesPricesAroundTheOneWayIn)
{
    const QStringList allowed(std::begin(Writers), std::end(Writers));
    const std::vector<ProgramSource> sources = ProgramSources();
    for (const ProgramSource &source : sources) {
        const QStringList found = PriceTableWrites(source.text);
        if (allowed.contains(source.path))
            EXPECT_FALSE(found.isEmpty()) << source.path.toStdString() << " writes no prices now";
        else
            EXPECT_TRUE(found.isEmpty()) << source.path.toStdString() << ": "
                                         << found.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_GT(sources.size(), 300u);
}

} // namespace
