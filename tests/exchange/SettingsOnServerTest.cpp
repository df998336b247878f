/*
 * Fills a source database through the embedded engine, exports its settings there as the
 * reference, then copies the database files to a Firebird server and repeats the export over a
 * connection to it. That export goes through the packed archive into a second, empty database,
 * whose own export must match the reference too. The large texts are then read back one by one.
 */
#include "ExchangeFixture.h"

#include "exchange/SettingsArchive.h"
#include "exchange/SettingsExport.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/CyrillicText.h"
#include "tests/support/FbServer.h"
#include "tests/support/OwnTransaction.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace exchange;
using namespace exchangetest;

namespace {

using owntransaction::scalar;

// The transaction lives only for this call, so the returned document is complete before the caller
// goes on to import or compare.
SettingsDocument exportOver(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    ExportOptions options;
    options.version = QStringLiteral("4.0.0.1");
    return ExportSettings(tr, options);
}

// The settings of a workshop with a report template of 1 MB, an event script
// and texts at their columns' limit, exported from a server's database and
// imported into another one there over the program's connection: the
// archive and what arrives are what the same books give embedded.
TEST(SettingsOnServer, ExportAndImportOnAServerGiveWhatTheyGiveEmbedded)
{
    // A machine without a usable server skips the test, while a server that is available but does
    // not start fails it.
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    const std::unique_ptr<TempDatabase> source = SourceDatabase();
    // 512 * 1024 letters at two UTF-8 bytes each make the 1 MB template.
    const QByteArray form = cyrillic(512 * 1024).toUtf8();
    const QByteArray script = (QStringLiteral("// событие\n") + cyrillic(100 * 1024)).toUtf8();
    // With no where clause every template gets the same texts. 70000 letters exceed any Firebird
    // varchar, so KOMMENT has to travel as a blob.
    Exec(*source, QStringLiteral("update SPR_REP_FORMS set FORM_BODY = :b, FORM_NAME = :n, KOMMENT = :k"),
         {form, cyrillic(250), cyrillic(70000)});
    Exec(*source, QStringLiteral("update SPR_EVENTS set BODY = :b, NAME = :n"), {script, cyrillic(100)});
    Exec(*source, QStringLiteral("update SPR_MAT set NAME = :n where ID_MAT = 101"), {cyrillic(100)});
    // An update of an empty table succeeds silently; without these checks the large texts might
    // never be in the test.
    ASSERT_GT(Scalar(*source, QStringLiteral("select count(*) from SPR_REP_FORMS")).toInt(), 0);
    ASSERT_GT(Scalar(*source, QStringLiteral("select count(*) from SPR_EVENTS")).toInt(), 0);
    const SettingsDocument embedded = ExportAll(*source);
    // The database is copied as a plain file, so its connection is let go first; a copy taken
    // while attached could miss pages not yet written.
    source->connection().detach();
    ASSERT_TRUE(QFile::copy(source->path(), server.serverPath(QStringLiteral("source.fdb"))));
    const std::unique_ptr<TempDatabase> empty = EmptyDatabase();
    empty->connection().detach();
    ASSERT_TRUE(QFile::copy(empty->path(), server.serverPath(QStringLiteral("target.fdb"))));

    fb::Connection from(FbServer::asProgram(server.params(QStringLiteral("source.fdb"))));
    const QByteArray zip = PackArchive(WriteDocument(exportOver(from)));
    const SettingsDocument archive = ReadArchive(zip);
    EXPECT_EQ(Comparable(archive), Comparable(embedded));

    fb::Connection to(FbServer::asProgram(server.params(QStringLiteral("target.fdb"))));
    ImportOptions options;
    options.trusted = true;
    ImportSettings(to, archive, options);
    EXPECT_EQ(Comparable(exportOver(to)), Comparable(embedded));
    // Any row will do, as all templates were given one body.
    const QByteArray stored = scalar(to, QStringLiteral("select FORM_BODY from SPR_REP_FORMS")).toByteArray();
    EXPECT_EQ(stored.size(), form.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte; the size check
    // above gives the readable hint.
    EXPECT_TRUE(stored == form);
    EXPECT_TRUE(scalar(to, QStringLiteral("select BODY from SPR_EVENTS")).toByteArray() == script);
    EXPECT_EQ(scalar(to, QStringLiteral("select KOMMENT from SPR_REP_FORMS")).toString(), cyrillic(70000));
    EXPECT_EQ(scalar(to, QStringLiteral("select NAME from SPR_MAT where ID_MAT = 101")).toString(), cyrillic(100));
}

} // namespace
